// Allocation failures swept through job and runtime submissions: every
// allocation a submission makes on the submitting thread is made to fail in
// turn. This program replaces the global allocation functions, so it is a
// program of its own; the workers' allocations never fail.

#include "core/session/operation_job_queue.h"
#include "core/session/operation_runtime.h"
#include "core/session/tests/fail_nth_allocation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace fenk::core {
namespace {

using namespace std::chrono_literals;

std::uint64_t storageFailures(const QueueDiagnostics& admission)
{
    return admission.rejections[static_cast<std::size_t>(QueueRejection::StorageFailure)];
}

OperationRequest jobRequest()
{
    OperationRequest request;
    request.name = "job";
    request.parameters.emplace("text", std::string(64, 'x'));
    return request;
}

void waitIdle(const OperationJobQueue& queue)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (queue.diagnostics().active != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(queue.diagnostics().active, 0u);
}

TEST(OperationQueueFaults, FailedJobSubmissionLeavesNoRecordAndCountsAStorageFailure)
{
    OperationJobQueue queue(1, 8, 64);
    const OperationJobQueue::Handler handler = [](const OperationRequest&, std::stop_token) {
        return OperationResult{};
    };
    std::uint64_t lastId = 0;
    int recordFailures = 0;
    int executorFailures = 0;
    for (long n = 0;; ++n) {
        SCOPED_TRACE("failing allocation " + std::to_string(n));
        const OperationJobQueueDiagnostics before = queue.diagnostics();
        const std::size_t recordsBefore = queue.snapshots().size();
        OperationRequest request = jobRequest();
        OperationJobQueue::Handler copy = handler;
        bool threw = false;
        bool triggered = false;
        std::uint64_t id = 0;
        {
            FailNthAllocation fail(n);
            try {
                id = queue.submit(std::move(request), std::move(copy));
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            triggered = fail.triggered();
        }
        if (!triggered) {
            ASSERT_FALSE(threw);
            EXPECT_EQ(id, lastId + 1);
            break;
        }
        ASSERT_TRUE(threw);
        const OperationJobQueueDiagnostics after = queue.diagnostics();
        EXPECT_EQ(after.rejected, before.rejected + 1);
        EXPECT_EQ(storageFailures(after.admission), storageFailures(before.admission) + 1);
        EXPECT_EQ(after.admission.lastRejection, QueueRejection::StorageFailure);
        EXPECT_EQ(after.submitted, before.submitted);
        EXPECT_EQ(after.active, before.active);
        EXPECT_EQ(queue.snapshots().size(), recordsBefore);

        // A failure while the record was stored uses no id; one after it,
        // while the task was handed to the executor, does.
        const std::uint64_t next = queue.submit(jobRequest(), handler);
        if (next == lastId + 1) {
            ++recordFailures;
        } else {
            EXPECT_EQ(next, lastId + 2);
            ++executorFailures;
        }
        lastId = next;
        waitIdle(queue);
    }
    EXPECT_GT(recordFailures, 0);
    EXPECT_GT(executorFailures, 0);
}

TEST(OperationQueueFaults, FailedRuntimeAppendIsCountedAndUsesNoGeneration)
{
    std::promise<void> release;
    std::shared_future<void> open = release.get_future().share();
    std::promise<void> holding;
    OperationHostHandlers handlers;
    handlers["hold"] = [open, &holding](const OperationRequest&) {
        holding.set_value();
        open.wait();
        return OperationResult{};
    };
    OperationRuntime runtime(std::move(handlers));
    OperationRequest hold;
    hold.name = "hold";
    std::vector<std::future<OperationResult>> futures;
    futures.push_back(runtime.submit(hold, OperationPriority::Urgent));
    holding.get_future().wait();

    // Enough operations to one priority that its list has to grow more than
    // once while the worker is held.
    std::uint64_t counted = 0;
    for (int submission = 0; submission < 40; ++submission) {
        for (long n = 0;; ++n) {
            const OperationRuntimeDiagnostics before = runtime.diagnostics();
            OperationRequest request = jobRequest();
            bool threw = false;
            bool triggered = false;
            std::future<OperationResult> future;
            {
                FailNthAllocation fail(n);
                try {
                    future = runtime.submit(std::move(request), OperationPriority::Background);
                } catch (const std::bad_alloc&) {
                    threw = true;
                }
                triggered = fail.triggered();
            }
            if (!triggered) {
                ASSERT_FALSE(threw);
                futures.push_back(std::move(future));
                break;
            }
            ASSERT_TRUE(threw);
            const OperationRuntimeDiagnostics after = runtime.diagnostics();
            EXPECT_EQ(after.generation, before.generation);
            EXPECT_EQ(after.submitted, before.submitted);
            EXPECT_EQ(after.pending, before.pending);
            counted += storageFailures(after.admission) - storageFailures(before.admission);
            if (storageFailures(after.admission) != storageFailures(before.admission)) {
                EXPECT_EQ(after.admission.lastRejection, QueueRejection::StorageFailure);
            }
        }
    }
    EXPECT_GT(counted, 0u);
    release.set_value();
    EXPECT_EQ(futures.front().get().statusCode, 200);
    for (std::size_t i = 1; i < futures.size(); ++i) {
        EXPECT_EQ(futures[i].get().statusCode, 404);
    }
    const OperationRuntimeDiagnostics d = runtime.diagnostics();
    EXPECT_EQ(d.generation, 41u);
    EXPECT_EQ(d.completed, 41u);
}

} // namespace
} // namespace fenk::core
