// The operation job queue with its real worker threads and handlers written
// here. Built into the threaded test program, so it also runs under
// ThreadSanitizer.

#include "core/session/operation_job_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fenk::core {
namespace {

using namespace std::chrono_literals;
using Handler = OperationJobQueue::Handler;

OperationRequest request(std::string name)
{
    OperationRequest built;
    built.name = std::move(name);
    return built;
}

OperationResult resultWith(std::int32_t statusCode, std::string status, std::string message)
{
    OperationResult result;
    result.statusCode = statusCode;
    result.status = std::move(status);
    result.message = std::move(message);
    result.json = "{\"status\":\"" + result.status + "\"}";
    return result;
}

Handler answering(OperationResult result)
{
    return [result](const OperationRequest&, std::stop_token) { return result; };
}

const Handler kOk = answering(resultWith(200, "ok", "done"));

// Holds the handlers made by `blocker()` until opened or destroyed. The
// handlers share the gate's state, so a gate may go before the queue whose
// worker it holds. Tests wait for `started` before they rely on the worker
// being busy.
class Gate {
public:
    Gate() : m_open(m_opener.get_future().share()) {}
    ~Gate() { open(); }

    Handler blocker()
    {
        return [open = m_open, started = m_started](const OperationRequest&, std::stop_token) {
            started->fetch_add(1);
            open.wait();
            return resultWith(200, "ok", "released");
        };
    }
    void waitStarted(int count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (m_started->load() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_GE(m_started->load(), count) << "the worker did not start the blocking job";
    }
    void open()
    {
        std::call_once(m_once, [this] { m_opener.set_value(); });
    }

private:
    std::promise<void> m_opener;
    std::shared_future<void> m_open;
    std::shared_ptr<std::atomic<int>> m_started = std::make_shared<std::atomic<int>>(0);
    std::once_flag m_once;
};

bool finished(OperationJobState state)
{
    return state == OperationJobState::Succeeded || state == OperationJobState::Failed;
}

// The job once it has finished; fails the test after ten seconds.
OperationJobSnapshot finishedJob(const OperationJobQueue& queue, std::uint64_t jobId)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
        std::optional<OperationJobSnapshot> job = queue.snapshot(jobId);
        if (job && finished(job->state)) {
            return *job;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "job " << jobId << " did not finish";
            return job.value_or(OperationJobSnapshot{});
        }
        std::this_thread::sleep_for(1ms);
    }
}

void waitIdle(const OperationJobQueue& queue)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (queue.diagnostics().active != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(queue.diagnostics().active, 0u) << "jobs still active";
}

std::uint64_t rejections(const OperationJobQueueDiagnostics& d, QueueRejection kind)
{
    return d.admission.rejections[static_cast<std::size_t>(kind)];
}

// The refusal's kind and text, "accepted" when the job was taken.
template <typename Error>
std::string refusal(OperationJobQueue& queue, Handler handler)
{
    try {
        queue.submit(request("refused"), std::move(handler));
    } catch (const Error& error) {
        return error.what();
    } catch (...) {
        return "wrong kind of error";
    }
    return "accepted";
}

TEST(OperationJobQueue, ZeroSizesGiveOneWorkerEightActiveAndSixtyFourRetained)
{
    OperationJobQueue queue(0, 0, 0);
    const OperationJobQueueDiagnostics d = queue.diagnostics();
    EXPECT_EQ(d.workers, 1u);
    EXPECT_TRUE(d.accepting);
    EXPECT_EQ(d.active, 0u);
    EXPECT_EQ(d.retained, 0u);

    Gate gate;
    queue.submit(request("hold"), gate.blocker());
    gate.waitStarted(1);
    for (int i = 0; i < 7; ++i) {
        queue.submit(request("wait"), kOk);
    }
    EXPECT_EQ(refusal<std::runtime_error>(queue, kOk), "OperationJobQueue is full");
    gate.open();
    waitIdle(queue);
    for (int i = 0; i < 64; ++i) {
        finishedJob(queue, queue.submit(request("fill"), kOk));
    }
    EXPECT_EQ(queue.diagnostics().retained, 64u);
}

TEST(OperationJobQueue, MoreThanEightWorkersAreRefused)
{
    try {
        OperationJobQueue queue(9, 8, 64);
        FAIL() << "nine workers were accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "TaskExecutor worker limit exceeded");
    }
}

TEST(OperationJobQueue, NinthActiveJobIsRefusedWhileOneRunsAndSevenWait)
{
    OperationJobQueue queue(1, 8, 64);
    Gate gate;
    queue.submit(request("hold"), gate.blocker());
    gate.waitStarted(1);
    for (int i = 0; i < 7; ++i) {
        queue.submit(request("wait"), kOk);
    }
    EXPECT_EQ(refusal<std::runtime_error>(queue, kOk), "OperationJobQueue is full");

    const OperationJobQueueDiagnostics d = queue.diagnostics();
    EXPECT_EQ(d.active, 8u);
    EXPECT_EQ(d.pending, 7u);
    EXPECT_EQ(d.rejected, 1u);
    EXPECT_EQ(d.submitted, 8u);
    EXPECT_EQ(rejections(d, QueueRejection::Full), 1u);
    EXPECT_EQ(d.admission.lastRejection, QueueRejection::Full);
    EXPECT_EQ(d.admission.highWater, 8u);

    // A finished job makes room again: only active jobs count.
    gate.open();
    waitIdle(queue);
    EXPECT_EQ(queue.submit(request("after"), kOk), 9u);
}

TEST(OperationJobQueue, RefusalsAreCountedByKindAndUseNoId)
{
    struct Case {
        const char* name;
        std::function<std::string(OperationJobQueue&)> refuse;
        std::string error;
        QueueRejection kind;
    };
    const Case cases[] = {
        {"an empty handler is an invalid argument",
         [](OperationJobQueue& q) { return refusal<std::invalid_argument>(q, Handler{}); },
         "OperationJobQueue handler is empty", QueueRejection::EmptyTask},
        {"a closed queue refuses with a runtime error",
         [](OperationJobQueue& q) {
             q.close();
             return refusal<std::runtime_error>(q, kOk);
         },
         "OperationJobQueue is closed", QueueRejection::Closed},
        {"a queue at capacity refuses with a runtime error",
         [](OperationJobQueue& q) {
             q.submit(request("second"), kOk);
             return refusal<std::runtime_error>(q, kOk);
         },
         "OperationJobQueue is full", QueueRejection::Full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Capacity 2: one job held running leaves room for one more.
        OperationJobQueue queue(1, 2, 64);
        Gate gate;
        EXPECT_EQ(queue.submit(request("first"), gate.blocker()), 1u);
        gate.waitStarted(1);
        const OperationJobQueueDiagnostics before = queue.diagnostics();

        EXPECT_EQ(c.refuse(queue), c.error);
        const OperationJobQueueDiagnostics d = queue.diagnostics();
        EXPECT_EQ(d.rejected, 1u);
        EXPECT_EQ(rejections(d, c.kind), 1u);
        EXPECT_EQ(d.admission.lastRejection, c.kind);
        std::uint64_t otherKinds = 0;
        for (std::size_t kind = 0; kind < kQueueRejectionKinds; ++kind) {
            otherKinds += kind == static_cast<std::size_t>(c.kind) ? 0 : d.admission.rejections[kind];
        }
        EXPECT_EQ(otherKinds, 0u);
        EXPECT_EQ(d.submitted, before.submitted + (c.kind == QueueRejection::Full ? 1 : 0));

        gate.open();
        waitIdle(queue);
        if (d.accepting) {
            // The refused submission used no id: the next job continues
            // right after the accepted ones.
            EXPECT_EQ(queue.submit(request("next"), kOk), before.submitted + 1 +
                                                              (c.kind == QueueRejection::Full ? 1 : 0));
        }
    }
}

TEST(OperationJobQueue, LatestRefusalWinsWhileEveryKindKeepsItsCount)
{
    OperationJobQueue queue(1, 1, 64);
    Gate gate;
    queue.submit(request("hold"), gate.blocker());
    gate.waitStarted(1);
    EXPECT_EQ(refusal<std::runtime_error>(queue, kOk), "OperationJobQueue is full");
    EXPECT_EQ(refusal<std::invalid_argument>(queue, Handler{}), "OperationJobQueue handler is empty");
    queue.close();
    EXPECT_EQ(refusal<std::runtime_error>(queue, kOk), "OperationJobQueue is closed");
    const OperationJobQueueDiagnostics d = queue.diagnostics();
    EXPECT_EQ(d.rejected, 3u);
    EXPECT_EQ(rejections(d, QueueRejection::Full), 1u);
    EXPECT_EQ(rejections(d, QueueRejection::EmptyTask), 1u);
    EXPECT_EQ(rejections(d, QueueRejection::Closed), 1u);
    EXPECT_EQ(d.admission.lastRejection, QueueRejection::Closed);
}

TEST(OperationJobQueue, OutcomeOfAJobFollowsWhatItsHandlerDid)
{
    struct Case {
        const char* name;
        Handler handler;
        OperationJobState state;
        std::int32_t statusCode;
        std::string status;
        std::string message;
        std::string failureText;
        std::string json;
        std::uint64_t completed;
        std::uint64_t failed;
    };
    const Case cases[] = {
        {"a result with status 200 is a success", answering(resultWith(200, "ok", "fine")),
         OperationJobState::Succeeded, 200, "ok", "fine", "", R"({"status":"ok"})", 1, 0},
        {"a result with status 404 is still a success", answering(resultWith(404, "error", "Unknown operation: x")),
         OperationJobState::Succeeded, 404, "error", "Unknown operation: x", "", R"({"status":"error"})", 1, 0},
        {"a standard exception fails the job with its message",
         [](const OperationRequest&, std::stop_token) -> OperationResult {
             throw std::runtime_error("disk \"gone\"");
         },
         OperationJobState::Failed, 500, "error", "disk \"gone\"", "disk \"gone\"",
         R"({"status":"error","message":"Operation job failed"})", 0, 1},
        {"any other thrown value fails the job with a fixed text",
         [](const OperationRequest&, std::stop_token) -> OperationResult { throw 7; }, OperationJobState::Failed, 500,
         "error", "Unknown operation job failure", "Unknown operation job failure",
         R"({"status":"error","message":"Operation job failed"})", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OperationJobQueue queue(1, 8, 64);
        const OperationJobSnapshot job = finishedJob(queue, queue.submit(request("op"), c.handler));
        EXPECT_EQ(job.state, c.state);
        EXPECT_EQ(job.result.statusCode, c.statusCode);
        EXPECT_EQ(job.result.status, c.status);
        EXPECT_EQ(job.result.message, c.message);
        EXPECT_EQ(job.failureText, c.failureText);
        EXPECT_EQ(job.result.json, c.json);
        EXPECT_TRUE(job.result.fields.empty());
        EXPECT_EQ(job.request.name, "op");
        const OperationJobQueueDiagnostics d = queue.diagnostics();
        EXPECT_EQ(d.completed, c.completed);
        EXPECT_EQ(d.failed, c.failed);
        EXPECT_EQ(d.submitted, 1u);
        EXPECT_EQ(d.active, 0u);
        EXPECT_EQ(d.retained, 1u);
    }
}

TEST(OperationJobQueue, HandlerGetsACopyOfTheRequestAndTheRecordKeepsIt)
{
    OperationJobQueue queue(1, 8, 64);
    OperationRequest submitted = request("add_singer");
    submitted.parameters = {{"name", "Ana"}, {"insert", "end"}};
    std::promise<OperationRequest> seen;
    const std::uint64_t id = queue.submit(submitted, [&seen](const OperationRequest& r, std::stop_token) {
        seen.set_value(r);
        return OperationResult{};
    });
    const OperationRequest handed = seen.get_future().get();
    EXPECT_EQ(handed.name, "add_singer");
    EXPECT_EQ(handed.parameters, submitted.parameters);
    const OperationJobSnapshot job = finishedJob(queue, id);
    EXPECT_EQ(job.request.parameters, submitted.parameters);
}

TEST(OperationJobQueue, StatesAndTimesMoveFromQueuedToRunningToFinished)
{
    OperationJobQueue queue(1, 8, 64);
    Gate gate;
    const std::uint64_t running = queue.submit(request("hold"), gate.blocker());
    gate.waitStarted(1);
    const std::uint64_t queued = queue.submit(request("wait"), kOk);

    const OperationJobSnapshot runningJob = *queue.snapshot(running);
    EXPECT_EQ(runningJob.state, OperationJobState::Running);
    EXPECT_NE(runningJob.startedTime, 0);
    EXPECT_GE(runningJob.startedTime, runningJob.submittedTime);
    EXPECT_EQ(runningJob.finishedTime, 0);
    // Until it finishes a job holds the default result.
    EXPECT_EQ(runningJob.result.statusCode, 200);
    EXPECT_EQ(runningJob.result.status, "ok");
    EXPECT_TRUE(runningJob.result.json.empty());

    const OperationJobSnapshot queuedJob = *queue.snapshot(queued);
    EXPECT_EQ(queuedJob.state, OperationJobState::Queued);
    EXPECT_NE(queuedJob.submittedTime, 0);
    EXPECT_EQ(queuedJob.startedTime, 0);
    EXPECT_EQ(queuedJob.finishedTime, 0);

    gate.open();
    const OperationJobSnapshot done = finishedJob(queue, queued);
    EXPECT_EQ(done.state, OperationJobState::Succeeded);
    EXPECT_GE(done.startedTime, done.submittedTime);
    EXPECT_GE(done.finishedTime, done.startedTime);
    EXPECT_FALSE(queue.snapshot(0).has_value());
    EXPECT_FALSE(queue.snapshot(99).has_value());
}

TEST(OperationJobQueue, OneWorkerRunsJobsOneAtATimeInSubmissionOrder)
{
    OperationJobQueue queue(1, 8, 64);
    Gate gate;
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    queue.submit(request("hold"), gate.blocker());
    gate.waitStarted(1);
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < 7; ++i) {
        ids.push_back(queue.submit(request("job"), [&, i](const OperationRequest&, std::stop_token) {
            if (running.fetch_add(1) != 0) {
                overlaps.fetch_add(1);
            }
            std::this_thread::sleep_for(1ms);
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            running.fetch_sub(1);
            return OperationResult{};
        }));
    }
    gate.open();
    waitIdle(queue);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{2, 3, 4, 5, 6, 7, 8}));
}

TEST(OperationJobQueue, OldestFinishedRecordGoesWhenTheSixtyFifthFinishes)
{
    OperationJobQueue queue(1, 8, 64);
    for (int i = 0; i < 64; ++i) {
        finishedJob(queue, queue.submit(request("job"), kOk));
    }
    EXPECT_TRUE(queue.snapshot(1).has_value());
    EXPECT_EQ(queue.diagnostics().retained, 64u);

    finishedJob(queue, queue.submit(request("job"), kOk));
    EXPECT_FALSE(queue.snapshot(1).has_value());
    EXPECT_TRUE(queue.snapshot(2).has_value());
    EXPECT_TRUE(queue.snapshot(65).has_value());
    EXPECT_EQ(queue.diagnostics().retained, 64u);
}

TEST(OperationJobQueue, PruningFollowsFinishOrderAndNeverTakesActiveJobs)
{
    // Two workers: job 1 is held while 2 and 3 finish, so finish order is
    // 2, 3, 1 and the retained limit of 1 drops 2 first.
    OperationJobQueue queue(2, 8, 1);
    Gate gate;
    const std::uint64_t held = queue.submit(request("hold"), gate.blocker());
    gate.waitStarted(1);
    const std::uint64_t second = queue.submit(request("b"), kOk);
    finishedJob(queue, second);
    const std::uint64_t third = queue.submit(request("c"), kOk);
    finishedJob(queue, third);

    EXPECT_FALSE(queue.snapshot(second).has_value());
    EXPECT_TRUE(queue.snapshot(third).has_value());
    ASSERT_TRUE(queue.snapshot(held).has_value());
    EXPECT_EQ(queue.snapshot(held)->state, OperationJobState::Running);
    EXPECT_EQ(queue.diagnostics().retained, 2u);

    gate.open();
    finishedJob(queue, held);
    EXPECT_FALSE(queue.snapshot(third).has_value());
    EXPECT_TRUE(queue.snapshot(held).has_value());
    EXPECT_EQ(queue.diagnostics().retained, 1u);
}

TEST(OperationJobQueue, ForgetDropsOnlyFinishedRecordsOnce)
{
    OperationJobQueue queue(1, 8, 64);
    Gate gate;
    const std::uint64_t running = queue.submit(request("hold"), gate.blocker());
    gate.waitStarted(1);
    const std::uint64_t queued = queue.submit(request("wait"), kOk);
    EXPECT_FALSE(queue.forget(running));
    EXPECT_FALSE(queue.forget(queued));
    EXPECT_FALSE(queue.forget(77));
    EXPECT_EQ(queue.diagnostics().retained, 2u);

    gate.open();
    finishedJob(queue, queued);
    EXPECT_TRUE(queue.forget(running));
    EXPECT_FALSE(queue.forget(running));
    EXPECT_FALSE(queue.snapshot(running).has_value());
    EXPECT_EQ(queue.diagnostics().retained, 1u);
}

TEST(OperationJobQueue, ForgottenRecordLeavesRoomInTheRetainedCount)
{
    // Retained 2: after job 1 is forgotten, jobs 2 and 3 both stay.
    OperationJobQueue queue(1, 8, 2);
    finishedJob(queue, queue.submit(request("a"), kOk));
    EXPECT_TRUE(queue.forget(1));
    finishedJob(queue, queue.submit(request("b"), kOk));
    finishedJob(queue, queue.submit(request("c"), kOk));
    EXPECT_TRUE(queue.snapshot(2).has_value());
    EXPECT_TRUE(queue.snapshot(3).has_value());
    finishedJob(queue, queue.submit(request("d"), kOk));
    EXPECT_FALSE(queue.snapshot(2).has_value());
    EXPECT_EQ(queue.diagnostics().retained, 2u);
}

TEST(OperationJobQueue, CloseRefusesNewJobsWhileAcceptedOnesFinishAndStayReadable)
{
    OperationJobQueue queue(1, 8, 64);
    Gate gate;
    const std::uint64_t running = queue.submit(request("hold"), gate.blocker());
    gate.waitStarted(1);
    const std::uint64_t waiting = queue.submit(request("wait"), kOk);
    queue.close();
    queue.close();
    EXPECT_EQ(refusal<std::runtime_error>(queue, kOk), "OperationJobQueue is closed");
    EXPECT_FALSE(queue.diagnostics().accepting);

    gate.open();
    EXPECT_EQ(finishedJob(queue, running).result.message, "released");
    EXPECT_EQ(finishedJob(queue, waiting).result.message, "done");
    const OperationJobQueueDiagnostics d = queue.diagnostics();
    EXPECT_EQ(d.completed, 2u);
    EXPECT_EQ(d.retained, 2u);
    EXPECT_EQ(d.rejected, 1u);
}

TEST(OperationJobQueue, SnapshotsListEveryRecordInAscendingIdOrder)
{
    OperationJobQueue queue(1, 8, 64);
    std::vector<std::uint64_t> finishedIds;
    for (int i = 0; i < 5; ++i) {
        finishedIds.push_back(queue.submit(request("done"), kOk));
    }
    for (std::uint64_t id : finishedIds) {
        finishedJob(queue, id);
    }
    Gate gate;
    queue.submit(request("hold"), gate.blocker());
    gate.waitStarted(1);
    queue.submit(request("wait"), kOk);
    queue.submit(request("wait"), kOk);

    const std::vector<OperationJobSnapshot> all = queue.snapshots();
    std::vector<std::uint64_t> ids;
    std::vector<OperationJobState> states;
    for (const OperationJobSnapshot& job : all) {
        ids.push_back(job.jobId);
        states.push_back(job.state);
    }
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(states[4], OperationJobState::Succeeded);
    EXPECT_EQ(states[5], OperationJobState::Running);
    EXPECT_EQ(states[7], OperationJobState::Queued);
}

TEST(OperationJobQueue, DestructionRunsEveryWaitingJobWithStopRequested)
{
    std::mutex mutex;
    std::vector<std::string> ran;
    std::vector<bool> sawStop;
    std::promise<void> holdStarted;
    auto record = [&](const OperationRequest& r, std::stop_token stop) {
        std::lock_guard lock(mutex);
        ran.push_back(r.name);
        sawStop.push_back(stop.stop_requested());
        return OperationResult{};
    };
    {
        OperationJobQueue queue(1, 8, 64);
        // The running job ends only when the queue's destruction asks its
        // token to stop.
        queue.submit(request("hold"), [&](const OperationRequest& r, std::stop_token stop) {
            holdStarted.set_value();
            std::mutex waitMutex;
            std::condition_variable_any wake;
            std::unique_lock lock(waitMutex);
            wake.wait(lock, stop, [] { return false; });
            return record(r, stop);
        });
        holdStarted.get_future().wait();
        for (int i = 1; i <= 5; ++i) {
            queue.submit(request("wait " + std::to_string(i)), record);
        }
        EXPECT_EQ(queue.diagnostics().pending, 5u);
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"hold", "wait 1", "wait 2", "wait 3", "wait 4", "wait 5"}));
    EXPECT_EQ(sawStop, std::vector<bool>(6, true));
}

TEST(OperationJobQueue, ManyThreadsSubmitReadAndForgetAtOnce)
{
    OperationJobQueue queue(2, 8, 16);
    std::atomic<std::uint64_t> accepted{0};
    std::atomic<std::uint64_t> refusedFull{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                try {
                    const std::uint64_t id = queue.submit(request("job"), kOk);
                    accepted.fetch_add(1);
                    if (std::optional<OperationJobSnapshot> job = queue.snapshot(id); job && finished(job->state)) {
                        queue.forget(id);
                    }
                } catch (const std::runtime_error&) {
                    refusedFull.fetch_add(1);
                }
                queue.diagnostics();
                queue.snapshots();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    waitIdle(queue);
    const OperationJobQueueDiagnostics d = queue.diagnostics();
    EXPECT_EQ(d.submitted, accepted.load());
    EXPECT_EQ(d.rejected, refusedFull.load());
    EXPECT_EQ(d.completed, accepted.load());
    EXPECT_EQ(accepted.load() + refusedFull.load(), 800u);
    EXPECT_LE(d.retained, 16u);
    EXPECT_LE(d.admission.highWater, 8u);
}

} // namespace
} // namespace fenk::core
