#include "platform/qt-quick/media_work_queue.h"
#include "platform/qt-quick/tests/work_queue_test_support.h"

#include <QCoreApplication>
#include <QString>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fenk::qtquick {
namespace {

using namespace std::chrono_literals;
using test::Gate;
using test::newFlag;
using test::spinFor;
using test::spinUntil;
using Queue = FenkMediaWorkQueue;

// Declared after the queue, so that a test that stops early opens its gates
// before the queue's destructor waits for the workers blocked on them. What
// the work touches is declared before the queue and outlives the workers.
class OpenAtExit {
public:
    explicit OpenAtExit(std::initializer_list<Gate*> gates) : m_gates(gates) {}
    OpenAtExit(const OpenAtExit&) = delete;
    OpenAtExit& operator=(const OpenAtExit&) = delete;
    ~OpenAtExit()
    {
        for (Gate* gate : m_gates)
            gate->open();
    }

private:
    std::vector<Gate*> m_gates;
};

// Counts the jobs running at once on the worker threads.
struct Concurrency {
    std::atomic<int> running{0};
    std::atomic<int> started{0};
    std::atomic<int> highest{0};

    void enter()
    {
        const int now = running.fetch_add(1) + 1;
        started.fetch_add(1);
        int seen = highest.load();
        while (now > seen && !highest.compare_exchange_weak(seen, now)) {
        }
    }
    void leave() { running.fetch_sub(1); }
};

QVariantMap numbered(int number)
{
    return QVariantMap{{QStringLiteral("number"), number}};
}

const QVariantMap kFull{{QStringLiteral("error"), QStringLiteral("Media work queue is full")},
                        {QStringLiteral("cancelled"), false}};
const QVariantMap kCancelled{{QStringLiteral("cancelled"), true}};

struct LaneCase {
    const char* name;
    int lane;
    int threads;
    int waiting;
};

const LaneCase kLaneCases[] = {
    {"active media: one runs, four wait, the sixth is refused", Queue::ActiveMedia, 1, 4},
    {"general: two run, thirty-two wait, the next is refused", Queue::General, 2, 32},
    {"preload: one runs, twenty wait, the next is refused", Queue::Preload, 1, 20},
};

TEST(FenkMediaWorkQueueTest, LaneRunsItsThreadLimitQueuesItsWaitingLimitAndRefusesTheRest)
{
    for (const LaneCase& row : kLaneCases) {
        SCOPED_TRACE(row.name);
        Gate gate;
        Concurrency concurrency;
        std::vector<int> completed;
        std::vector<QVariantMap> refusals;
        Queue queue;
        const OpenAtExit opener{&gate};
        const int accepted = row.threads + row.waiting;

        for (int number = 0; number < accepted; ++number) {
            queue.submit(
                [&, number] {
                    concurrency.enter();
                    gate.wait();
                    concurrency.leave();
                    return numbered(number);
                },
                [&](const QVariantMap& result) { completed.push_back(result.value(QStringLiteral("number")).toInt()); },
                row.lane, newFlag());
        }
        queue.submit([] { return numbered(-1); }, [&](const QVariantMap& result) { refusals.push_back(result); },
                     row.lane, newFlag());
        // A refusal is never reported from inside submit.
        EXPECT_TRUE(refusals.empty());

        ASSERT_TRUE(spinUntil([&] { return concurrency.started.load() == row.threads && refusals.size() == 1; }));
        spinFor(50ms);
        EXPECT_EQ(concurrency.started.load(), row.threads);
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_EQ(refusals.front(), kFull);
        EXPECT_TRUE(completed.empty());

        gate.open();
        ASSERT_TRUE(spinUntil([&] { return static_cast<int>(completed.size()) == accepted; }));
        EXPECT_EQ(concurrency.highest.load(), row.threads);
        if (row.threads == 1) {
            for (int number = 0; number < accepted; ++number)
                EXPECT_EQ(completed[static_cast<std::size_t>(number)], number);
        }
        EXPECT_EQ(refusals.size(), 1u);
    }
}

struct CancelCase {
    const char* name;
    bool submitAfterCancelling;
};

const CancelCase kCancelCases[] = {
    {"swept at the next submission on the lane", true},
    {"skipped when it reaches the front", false},
};

TEST(FenkMediaWorkQueueTest, WaitingJobWhoseFlagIsSetIsCancelledWithoutRunning)
{
    for (const CancelCase& row : kCancelCases) {
        SCOPED_TRACE(row.name);
        Gate gate;
        std::atomic<int> firstStarted{0};
        std::atomic<int> cancelledRuns{0};
        std::vector<QVariantMap> cancelledResults;
        std::vector<int> completed;
        Queue queue;
        const OpenAtExit opener{&gate};
        const auto complete = [&](const QVariantMap& result) {
            completed.push_back(result.value(QStringLiteral("number")).toInt());
        };

        queue.submit(
            [&] {
                firstStarted.store(1);
                gate.wait();
                return numbered(1);
            },
            complete, Queue::ActiveMedia, newFlag());
        const Queue::CancelFlag flag = newFlag();
        queue.submit(
            [&] {
                cancelledRuns.fetch_add(1);
                return numbered(2);
            },
            [&](const QVariantMap& result) { cancelledResults.push_back(result); }, Queue::ActiveMedia, flag);
        queue.submit([] { return numbered(3); }, complete, Queue::ActiveMedia, newFlag());
        ASSERT_TRUE(spinUntil([&] { return firstStarted.load() == 1; }));

        flag->store(true);
        if (row.submitAfterCancelling) {
            queue.submit([] { return numbered(4); }, complete, Queue::ActiveMedia, newFlag());
            // Delivered on a later turn of the event loop, not from submit.
            EXPECT_TRUE(cancelledResults.empty());
            ASSERT_TRUE(spinUntil([&] { return cancelledResults.size() == 1; }));
            // Swept while the first job still holds the lane's thread.
            EXPECT_TRUE(completed.empty());
        }
        gate.open();
        const std::vector<int> expected = row.submitAfterCancelling ? std::vector<int>{1, 3, 4} : std::vector<int>{1, 3};
        ASSERT_TRUE(spinUntil([&] { return completed.size() == expected.size() && cancelledResults.size() == 1; }));
        EXPECT_EQ(completed, expected);
        ASSERT_EQ(cancelledResults.size(), 1u);
        EXPECT_EQ(cancelledResults.front(), kCancelled);
        EXPECT_EQ(cancelledRuns.load(), 0);
    }
}

TEST(FenkMediaWorkQueueTest, CancelledWaitingJobsDoNotCountAgainstTheLimit)
{
    Gate gate;
    std::atomic<int> firstStarted{0};
    std::vector<QVariantMap> results;
    Queue queue;
    const OpenAtExit opener{&gate};
    const auto record = [&](const QVariantMap& result) { results.push_back(result); };

    queue.submit(
        [&] {
            firstStarted.store(1);
            gate.wait();
            return numbered(0);
        },
        record, Queue::ActiveMedia, newFlag());
    std::vector<Queue::CancelFlag> flags;
    for (int number = 1; number <= 4; ++number) {
        flags.push_back(newFlag());
        queue.submit([number] { return numbered(number); }, record, Queue::ActiveMedia, flags.back());
    }
    ASSERT_TRUE(spinUntil([&] { return firstStarted.load() == 1; }));
    flags[1]->store(true);
    queue.submit([] { return numbered(5); }, record, Queue::ActiveMedia, newFlag());
    ASSERT_TRUE(spinUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results.front(), kCancelled);

    gate.open();
    ASSERT_TRUE(spinUntil([&] { return results.size() == 6; }));
    const std::vector<QVariantMap> expected{kCancelled, numbered(0), numbered(1), numbered(3), numbered(4), numbered(5)};
    EXPECT_EQ(results, expected);
}

struct ThrowCase {
    const char* name;
    std::function<void()> raise;
    QVariantMap expected;
};

TEST(FenkMediaWorkQueueTest, WorkThatThrowsReportsAnErrorAndTheLaneGoesOn)
{
    const ThrowCase cases[] = {
        {"standard exception: its text", [] { throw std::runtime_error("x"); },
         QVariantMap{{QStringLiteral("error"), QStringLiteral("x")}}},
        {"standard exception: its text read as UTF-8", [] { throw std::logic_error("Gr\xc3\xbc\xc3\x9f" "e"); },
         QVariantMap{{QStringLiteral("error"), QStringLiteral("Gr\u00fc\u00dfe")}}},
        {"anything else", [] { throw 7; }, QVariantMap{{QStringLiteral("error"), QStringLiteral("Media check failed")}}},
    };
    for (const ThrowCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<QVariantMap> results;
        Queue queue;
        const auto record = [&](const QVariantMap& result) { results.push_back(result); };
        queue.submit(
            [&row]() -> QVariantMap {
                row.raise();
                return numbered(0);
            },
            record, Queue::ActiveMedia, newFlag());
        queue.submit([] { return numbered(1); }, record, Queue::ActiveMedia, newFlag());
        ASSERT_TRUE(spinUntil([&] { return results.size() == 2; }));
        EXPECT_EQ(results[0], row.expected);
        EXPECT_EQ(results[1], numbered(1));
    }
}

TEST(FenkMediaWorkQueueTest, JobCancelledWhileRunningDeliversWhatItsWorkReturns)
{
    Gate gate;
    std::atomic<int> started{0};
    std::vector<QVariantMap> results;
    Queue queue;
    const OpenAtExit opener{&gate};
    const Queue::CancelFlag flag = newFlag();
    queue.submit(
        [&, flag] {
            started.store(1);
            gate.wait();
            return QVariantMap{{QStringLiteral("sawFlag"), flag->load()}};
        },
        [&](const QVariantMap& result) { results.push_back(result); }, Queue::General, flag);
    ASSERT_TRUE(spinUntil([&] { return started.load() == 1; }));
    flag->store(true);
    gate.open();
    ASSERT_TRUE(spinUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results.front(), (QVariantMap{{QStringLiteral("sawFlag"), true}}));
}

TEST(FenkMediaWorkQueueTest, JobWithoutAFlagRunsAndDeliversItsResult)
{
    std::vector<QVariantMap> results;
    Queue queue;
    queue.submit([] { return numbered(9); }, [&](const QVariantMap& result) { results.push_back(result); },
                 Queue::Preload, nullptr);
    ASSERT_TRUE(spinUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results.front(), numbered(9));
}

struct OverlapCase {
    const char* name;
    int finishesFirst;
    int finishesSecond;
};

const OverlapCase kOverlapCases[] = {
    {"the first job finishes first", 0, 1},
    {"the second job finishes first", 1, 0},
};

TEST(FenkMediaWorkQueueTest, GeneralLaneRunsTwoLongJobsAndStartsTheThirdAfterACompletion)
{
    for (const OverlapCase& row : kOverlapCases) {
        SCOPED_TRACE(row.name);
        std::array<Gate, 3> gates;
        std::array<std::atomic<int>, 3> started{};
        std::vector<int> completed;
        std::vector<int> startedWhenCompleted;
        Queue queue;
        const OpenAtExit opener{&gates[0], &gates[1], &gates[2]};

        for (int number = 0; number < 3; ++number) {
            const auto index = static_cast<std::size_t>(number);
            queue.submit(
                [&, index, number] {
                    started[index].store(1);
                    gates[index].wait();
                    return numbered(number);
                },
                [&](const QVariantMap& result) {
                    completed.push_back(result.value(QStringLiteral("number")).toInt());
                    startedWhenCompleted.push_back(started[2].load());
                },
                Queue::General, newFlag());
        }
        ASSERT_TRUE(spinUntil([&] { return started[0].load() == 1 && started[1].load() == 1; }));
        spinFor(50ms);
        EXPECT_EQ(started[2].load(), 0);

        gates[static_cast<std::size_t>(row.finishesFirst)].open();
        ASSERT_TRUE(spinUntil([&] { return started[2].load() == 1; }));
        ASSERT_EQ(completed, std::vector<int>{row.finishesFirst});
        // The third job was not started before that completion had run.
        EXPECT_EQ(startedWhenCompleted, std::vector<int>{0});

        gates[2].open();
        gates[static_cast<std::size_t>(row.finishesSecond)].open();
        ASSERT_TRUE(spinUntil([&] { return completed.size() == 3; }));
        std::vector<int> sorted = completed;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2}));
    }
}

TEST(FenkMediaWorkQueueTest, LanesDoNotWaitForEachOther)
{
    Gate gate;
    std::atomic<int> blocked{0};
    std::vector<QVariantMap> activeResults;
    Queue queue;
    const OpenAtExit opener{&gate};
    for (const int lane : {Queue::General, Queue::General, Queue::Preload}) {
        queue.submit(
            [&blocked, &gate, lane] {
                blocked.fetch_add(1);
                gate.wait();
                return numbered(lane);
            },
            [](const QVariantMap&) {}, lane, newFlag());
    }
    ASSERT_TRUE(spinUntil([&] { return blocked.load() == 3; }));
    queue.submit([] { return numbered(0); }, [&](const QVariantMap& result) { activeResults.push_back(result); },
                 Queue::ActiveMedia, newFlag());
    ASSERT_TRUE(spinUntil([&] { return activeResults.size() == 1; }));
    EXPECT_EQ(activeResults.front(), numbered(0));
}

TEST(FenkMediaWorkQueueTest, CompletionThatSubmitsFindsItsThreadFree)
{
    std::vector<QVariantMap> results;
    Queue queue;
    queue.submit(
        [] { return numbered(1); },
        [&](const QVariantMap& result) {
            results.push_back(result);
            queue.submit([] { return numbered(2); }, [&](const QVariantMap& next) { results.push_back(next); },
                         Queue::ActiveMedia, newFlag());
        },
        Queue::ActiveMedia, newFlag());
    ASSERT_TRUE(spinUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results, (std::vector<QVariantMap>{numbered(1), numbered(2)}));
}

// Runs until its flag is set, then says so.
struct FlagWatcher {
    std::atomic<int> started{0};
    std::atomic<int> sawFlag{0};

    Queue::Work work(const Queue::CancelFlag& flag)
    {
        return [this, flag] {
            started.store(1);
            while (!flag->load())
                std::this_thread::sleep_for(1ms);
            sawFlag.store(1);
            return numbered(0);
        };
    }
};

TEST(FenkMediaWorkQueueTest, CloseDropsWaitingJobsStopsRunningOnesAndDeliversNothing)
{
    FlagWatcher active;
    FlagWatcher general;
    std::atomic<int> waitingRuns{0};
    std::atomic<int> lateRuns{0};
    int completions = 0;
    Queue queue;
    const auto count = [&](const QVariantMap&) { ++completions; };

    const Queue::CancelFlag activeFlag = newFlag();
    const Queue::CancelFlag generalFlag = newFlag();
    queue.submit(active.work(activeFlag), count, Queue::ActiveMedia, activeFlag);
    queue.submit(general.work(generalFlag), count, Queue::General, generalFlag);
    std::vector<Queue::CancelFlag> waitingFlags;
    for (int number = 0; number < 4; ++number) {
        waitingFlags.push_back(newFlag());
        queue.submit(
            [&] {
                waitingRuns.fetch_add(1);
                return numbered(1);
            },
            count, Queue::ActiveMedia, waitingFlags.back());
    }
    ASSERT_TRUE(spinUntil([&] { return active.started.load() == 1 && general.started.load() == 1; }));
    // Refused: its completion is already posted when the queue closes.
    queue.submit([] { return numbered(2); }, count, Queue::ActiveMedia, newFlag());

    queue.close();
    for (const Queue::CancelFlag& flag : waitingFlags)
        EXPECT_TRUE(flag->load());
    EXPECT_TRUE(activeFlag->load());
    EXPECT_TRUE(generalFlag->load());
    ASSERT_TRUE(spinUntil([&] { return active.sawFlag.load() == 1 && general.sawFlag.load() == 1; }));

    queue.submit(
        [&] {
            lateRuns.fetch_add(1);
            return numbered(3);
        },
        count, Queue::General, newFlag());
    queue.close();
    spinFor(100ms);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(waitingRuns.load(), 0);
    EXPECT_EQ(lateRuns.load(), 0);
}

TEST(FenkMediaWorkQueueTest, DestructorReturnsOnlyAfterRunningWorkReturned)
{
    std::atomic<int> returned{0};
    std::atomic<int> started{0};
    std::atomic<int> waitingRuns{0};
    int completions = 0;
    {
        Queue queue;
        const Queue::CancelFlag flag = newFlag();
        queue.submit(
            [&, flag] {
                started.store(1);
                while (!flag->load())
                    std::this_thread::sleep_for(1ms);
                // Still busy for a while after the flag: the destructor must wait.
                std::this_thread::sleep_for(100ms);
                returned.store(1);
                return numbered(0);
            },
            [&](const QVariantMap&) { ++completions; }, Queue::Preload, flag);
        queue.submit(
            [&] {
                waitingRuns.fetch_add(1);
                return numbered(1);
            },
            [&](const QVariantMap&) { ++completions; }, Queue::Preload, newFlag());
        ASSERT_TRUE(spinUntil([&] { return started.load() == 1; }));
    }
    EXPECT_EQ(returned.load(), 1);
    spinFor(50ms);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(waitingRuns.load(), 0);
}

} // namespace
} // namespace fenk::qtquick
