#include "platform/qt-quick/media_work_queue.h"

#include <QCoreApplication>
#include <QString>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fenk::qtquick {
namespace {

using namespace std::chrono_literals;
using Queue = FenkMediaWorkQueue;

// Work blocks on a gate until the test opens it. The destructor opens it too,
// so a test that fails early never leaves a worker waiting while the queue's
// destructor waits for that worker: declare gates after the queue.
class Gate {
public:
    Gate() = default;
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    ~Gate() { open(); }

    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Runs the GUI event loop until `done` holds; false after the time limit.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Runs the GUI event loop for a while, for checks that something does not happen.
void spinFor(std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
}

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

Queue::CancelFlag newFlag()
{
    return std::make_shared<std::atomic<bool>>(false);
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
        Queue queue;
        Gate gate;
        Concurrency concurrency;
        std::vector<int> completed;
        std::vector<QVariantMap> refusals;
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

} // namespace
} // namespace fenk::qtquick
