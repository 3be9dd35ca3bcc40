// The bounded task executor with real worker threads. Built into the threaded
// test program, so it also runs under ThreadSanitizer.

#include "core/session/task_executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fenk::core {
namespace {

using namespace std::chrono_literals;

// Holds the workers that run `blocker()` tasks until it is opened. Tests wait
// for `started` before they rely on a worker being busy.
class Gate {
public:
    Gate() : m_open(m_opener.get_future().share()) {}
    ~Gate() { open(); }

    BoundedTaskExecutor::Work blocker()
    {
        return [this](std::stop_token) {
            m_started.fetch_add(1);
            m_open.wait();
        };
    }
    void waitStarted(int count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (m_started.load() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_GE(m_started.load(), count) << "workers did not start the blocking tasks";
    }
    void open()
    {
        if (!m_opened) {
            m_opened = true;
            m_opener.set_value();
        }
    }

private:
    std::promise<void> m_opener;
    std::shared_future<void> m_open;
    std::atomic<int> m_started{0};
    bool m_opened = false;
};

std::uint64_t rejections(const TaskExecutorDiagnostics& d, QueueRejection kind)
{
    return d.admission.rejections[static_cast<std::size_t>(kind)];
}

// The threads of this process, from the kernel's own list.
std::size_t processThreads()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

template <typename Error>
std::string refusal(BoundedTaskExecutor& executor, BoundedTaskExecutor::Work task)
{
    try {
        executor.submit(std::move(task));
    } catch (const Error& error) {
        return error.what();
    } catch (...) {
        return "wrong kind of error";
    }
    return "accepted";
}

auto noop = [](std::stop_token) {};

TEST(TaskExecutor, DefaultsStartTheHardwareWorkersAndAccept256WaitingTasks)
{
    BoundedTaskExecutor executor(0, 0);
    const std::uint64_t hardware = std::thread::hardware_concurrency();
    const std::uint64_t expected = hardware == 0 ? 2 : std::min<std::uint64_t>(hardware, 8);
    const TaskExecutorDiagnostics initial = executor.diagnostics();
    EXPECT_EQ(initial.workers, expected);
    EXPECT_TRUE(initial.accepting);
    EXPECT_EQ(initial.submitted, 0u);

    Gate gate;
    std::vector<std::future<void>> futures;
    for (std::uint64_t i = 0; i < expected; ++i) {
        futures.push_back(executor.submit(gate.blocker()));
    }
    gate.waitStarted(static_cast<int>(expected));
    for (int i = 0; i < 256; ++i) {
        futures.push_back(executor.submit(noop));
    }
    EXPECT_EQ(refusal<std::runtime_error>(executor, noop), "TaskExecutor queue is full");
    const TaskExecutorDiagnostics full = executor.diagnostics();
    EXPECT_EQ(full.pending, 256u);
    EXPECT_EQ(full.admission.highWater, 256u);
    gate.open();
    for (auto& future : futures) {
        future.get();
    }
}

TEST(TaskExecutor, WorkerLimitRefusedBeforeAnyThreadStarts)
{
    const std::size_t before = processThreads();
    try {
        BoundedTaskExecutor executor(9, 1);
        FAIL() << "nine workers were accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "TaskExecutor worker limit exceeded");
    }
    EXPECT_EQ(processThreads(), before);

    BoundedTaskExecutor eight(8, 1);
    EXPECT_EQ(eight.diagnostics().workers, 8u);
    EXPECT_EQ(processThreads(), before + 8);
}

TEST(TaskExecutor, FullListRefusesWhileRunningTasksDoNotCount)
{
    BoundedTaskExecutor executor(1, 2);
    Gate gate;
    std::future<void> running = executor.submit(gate.blocker());
    gate.waitStarted(1);
    std::future<void> second = executor.submit(noop);
    std::future<void> third = executor.submit(noop);
    EXPECT_EQ(refusal<std::runtime_error>(executor, noop), "TaskExecutor queue is full");

    const TaskExecutorDiagnostics d = executor.diagnostics();
    EXPECT_EQ(rejections(d, QueueRejection::Full), 1u);
    EXPECT_EQ(d.admission.lastRejection, QueueRejection::Full);
    EXPECT_EQ(d.admission.highWater, 2u);
    EXPECT_EQ(d.pending, 2u);
    EXPECT_EQ(d.submitted, 3u);

    gate.open();
    running.get();
    second.get();
    third.get();
    // Room again once the waiting tasks have run.
    executor.submit(noop).get();
    EXPECT_EQ(executor.diagnostics().submitted, 4u);
}

TEST(TaskExecutor, EmptyTaskIsCountedUnderItsOwnKindOnly)
{
    BoundedTaskExecutor executor(1, 4);
    EXPECT_EQ(refusal<std::invalid_argument>(executor, BoundedTaskExecutor::Work()), "TaskExecutor task is empty");
    const TaskExecutorDiagnostics d = executor.diagnostics();
    EXPECT_EQ(rejections(d, QueueRejection::EmptyTask), 1u);
    EXPECT_EQ(d.admission.lastRejection, QueueRejection::EmptyTask);
    EXPECT_EQ(d.submitted, 0u);
    EXPECT_EQ(d.completed, 0u);
    EXPECT_EQ(d.failed, 0u);
    EXPECT_EQ(d.pending, 0u);
    EXPECT_EQ(d.admission.highWater, 0u);
    for (std::size_t kind = 2; kind < kQueueRejectionKinds; ++kind) {
        EXPECT_EQ(d.admission.rejections[kind], 0u) << "kind " << kind;
    }

    // The hook-taking step refuses an empty work too but counts nothing.
    try {
        executor.enqueue(BoundedTaskExecutor::PendingTask{});
        FAIL() << "an empty pending task was accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "TaskExecutor task is empty");
    }
    EXPECT_EQ(rejections(executor.diagnostics(), QueueRejection::EmptyTask), 1u);
}

TEST(TaskExecutor, CloseRefusesNewTasksAndStillRunsWaitingOnes)
{
    BoundedTaskExecutor executor(1, 4);
    Gate gate;
    std::future<void> running = executor.submit(gate.blocker());
    gate.waitStarted(1);
    std::atomic<bool> waitingRan{false};
    std::future<void> waiting = executor.submit([&](std::stop_token) { waitingRan = true; });

    executor.close();
    executor.close();
    EXPECT_EQ(refusal<std::runtime_error>(executor, noop), "TaskExecutor is closed");
    const TaskExecutorDiagnostics closed = executor.diagnostics();
    EXPECT_FALSE(closed.accepting);
    EXPECT_EQ(rejections(closed, QueueRejection::Closed), 1u);
    EXPECT_EQ(closed.pending, 1u);

    gate.open();
    running.get();
    EXPECT_EQ(waiting.wait_for(10s), std::future_status::ready);
    waiting.get();
    EXPECT_TRUE(waitingRan);
    EXPECT_EQ(executor.diagnostics().completed, 2u);
}

TEST(TaskExecutor, ThrowingTaskFailsItsFutureAndTheNextTaskStillRuns)
{
    BoundedTaskExecutor executor(1, 4);
    // Shared futures, which keep their state while the exception is looked
    // at: future::get() drops the state before the handler runs, and the
    // exception's own reference count lives in the uninstrumented runtime,
    // so ThreadSanitizer would take the worker's later release of that
    // state for a race with the handler's reads.
    const std::shared_future<void> throwing =
        executor.submit([](std::stop_token) { throw std::out_of_range("bad row 7"); }).share();
    std::atomic<bool> nextRan{false};
    std::future<void> next = executor.submit([&](std::stop_token) { nextRan = true; });

    try {
        throwing.get();
        FAIL() << "the task's exception was lost";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "bad row 7");
    }
    next.get();
    EXPECT_TRUE(nextRan);
    const TaskExecutorDiagnostics d = executor.diagnostics();
    EXPECT_EQ(d.failed, 1u);
    EXPECT_EQ(d.completed, 1u);
    EXPECT_EQ(d.submitted, 2u);
}

TEST(TaskExecutor, DestructionRunsEveryWaitingTaskWithStopRequested)
{
    constexpr int kWaiting = 5;
    std::vector<std::future<void>> futures;
    std::vector<int> order;
    std::mutex orderMutex;
    std::atomic<int> sawStop{0};
    auto executor = std::make_unique<BoundedTaskExecutor>(1, kWaiting);

    // Busy until the destructor requests stop on the worker's token, so the
    // other tasks are still waiting when destruction begins.
    std::promise<void> started;
    futures.push_back(executor->submit([&started](std::stop_token stop) {
        started.set_value();
        std::mutex mutex;
        std::condition_variable_any stopped;
        std::unique_lock lock(mutex);
        stopped.wait(lock, stop, [] { return false; });
    }));
    started.get_future().wait();
    for (int i = 0; i < kWaiting; ++i) {
        futures.push_back(executor->submit([&, i](std::stop_token stop) {
            if (stop.stop_requested()) {
                sawStop.fetch_add(1);
            }
            std::lock_guard lock(orderMutex);
            order.push_back(i);
        }));
    }
    EXPECT_EQ(executor->diagnostics().pending, static_cast<std::uint64_t>(kWaiting));

    executor.reset();
    for (auto& future : futures) {
        EXPECT_EQ(future.wait_for(0s), std::future_status::ready);
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(sawStop.load(), kWaiting);
}

TEST(TaskExecutor, LastRejectionFollowsTheLatestRefusal)
{
    BoundedTaskExecutor executor(1, 1);
    Gate gate;
    std::future<void> running = executor.submit(gate.blocker());
    gate.waitStarted(1);
    std::future<void> waiting = executor.submit(noop);
    EXPECT_EQ(refusal<std::runtime_error>(executor, noop), "TaskExecutor queue is full");
    executor.close();
    EXPECT_EQ(refusal<std::runtime_error>(executor, noop), "TaskExecutor is closed");

    const TaskExecutorDiagnostics d = executor.diagnostics();
    EXPECT_EQ(d.admission.lastRejection, QueueRejection::Closed);
    EXPECT_EQ(rejections(d, QueueRejection::Full), 1u);
    EXPECT_EQ(rejections(d, QueueRejection::Closed), 1u);
    EXPECT_EQ(d.submitted, 2u);
    gate.open();
    running.get();
    waiting.get();
}

TEST(TaskExecutor, OneWorkerRunsTasksOneAtATimeInSubmissionOrder)
{
    constexpr int kTasks = 64;
    BoundedTaskExecutor executor(1, kTasks);
    std::vector<int> order;
    std::mutex orderMutex;
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::vector<std::future<void>> futures;
    for (int i = 0; i < kTasks; ++i) {
        futures.push_back(executor.submit([&, i](std::stop_token) {
            const int now = running.fetch_add(1) + 1;
            int seen = mostAtOnce.load();
            while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
            }
            {
                std::lock_guard lock(orderMutex);
                order.push_back(i);
            }
            running.fetch_sub(1);
        }));
    }
    for (auto& future : futures) {
        future.get();
    }
    std::vector<int> expected(kTasks);
    for (int i = 0; i < kTasks; ++i) {
        expected[static_cast<std::size_t>(i)] = i;
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(mostAtOnce.load(), 1);
}

TEST(TaskExecutor, SeveralWorkersRunTasksConcurrently)
{
    BoundedTaskExecutor executor(3, 8);
    Gate gate;
    std::vector<std::future<void>> futures;
    for (int i = 0; i < 3; ++i) {
        futures.push_back(executor.submit(gate.blocker()));
    }
    // Three tasks blocked at once prove three workers run side by side.
    gate.waitStarted(3);
    EXPECT_EQ(executor.diagnostics().pending, 0u);
    gate.open();
    for (auto& future : futures) {
        future.get();
    }
}

TEST(TaskExecutor, HooksRunOnTheWorkerBeforeTheFutureIsReady)
{
    BoundedTaskExecutor executor(1, 4);
    std::atomic<bool> succeeded{false};
    BoundedTaskExecutor::PendingTask fine;
    fine.work = noop;
    fine.onSuccess = [&] { succeeded = true; };
    executor.enqueue(std::move(fine)).get();
    EXPECT_TRUE(succeeded);

    std::string seen;
    BoundedTaskExecutor::PendingTask failing;
    failing.work = [](std::stop_token) { throw std::runtime_error("disk gone"); };
    failing.onFailure = [&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            seen = e.what();
        }
    };
    // Shared for the reason given in the test of a throwing task.
    const std::shared_future<void> failed = executor.enqueue(std::move(failing)).share();
    EXPECT_THROW(failed.get(), std::runtime_error);
    EXPECT_EQ(seen, "disk gone");

    // A hook that throws reaches the future instead of ending the worker.
    BoundedTaskExecutor::PendingTask badHook;
    badHook.work = noop;
    badHook.onSuccess = [] { throw std::logic_error("hook broke"); };
    const std::shared_future<void> hookFailed = executor.enqueue(std::move(badHook)).share();
    EXPECT_THROW(hookFailed.get(), std::logic_error);
    executor.submit(noop).get();
    const TaskExecutorDiagnostics d = executor.diagnostics();
    EXPECT_EQ(d.completed, 3u);
    EXPECT_EQ(d.failed, 1u);
}

TEST(TaskExecutor, TaskMaySubmitMoreWork)
{
    BoundedTaskExecutor executor(1, 4);
    std::promise<std::future<void>> inner;
    executor.submit([&](std::stop_token) { inner.set_value(executor.submit(noop)); }).get();
    EXPECT_EQ(inner.get_future().get().wait_for(10s), std::future_status::ready);
}

TEST(TaskExecutor, ConcurrentSubmittersAreCountedExactly)
{
    constexpr int kThreads = 6;
    constexpr int kPerThread = 400;
    std::atomic<int> ran{0};
    std::atomic<int> refusedFull{0};
    std::atomic<int> accepted{0};
    {
        BoundedTaskExecutor executor(4, 16);
        std::vector<std::thread> submitters;
        for (int t = 0; t < kThreads; ++t) {
            submitters.emplace_back([&] {
                for (int i = 0; i < kPerThread; ++i) {
                    try {
                        executor.submit([&](std::stop_token) { ran.fetch_add(1); });
                        accepted.fetch_add(1);
                    } catch (const std::runtime_error&) {
                        refusedFull.fetch_add(1);
                    }
                    if (i % 50 == 0) {
                        const TaskExecutorDiagnostics d = executor.diagnostics();
                        EXPECT_LE(d.pending, 16u);
                    }
                }
            });
        }
        for (std::thread& thread : submitters) {
            thread.join();
        }
        const TaskExecutorDiagnostics d = executor.diagnostics();
        EXPECT_EQ(d.submitted, static_cast<std::uint64_t>(accepted.load()));
        EXPECT_EQ(rejections(d, QueueRejection::Full), static_cast<std::uint64_t>(refusedFull.load()));
        EXPECT_LE(d.admission.highWater, 16u);
    }
    EXPECT_EQ(accepted.load() + refusedFull.load(), kThreads * kPerThread);
    EXPECT_EQ(ran.load(), accepted.load());
}

} // namespace
} // namespace fenk::core
