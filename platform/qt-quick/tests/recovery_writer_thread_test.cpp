#include "platform/qt-quick/recovery_writer.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace fenk::qtquick {
namespace {

using namespace std::chrono_literals;
using Result = FenkRecoveryWriter::Result;

bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s)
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

QJsonObject documentOf(int serial)
{
    return QJsonObject{
        {QStringLiteral("schemaVersion"), 2},
        {QStringLiteral("sessionName"), QStringLiteral("save %1").arg(serial)},
        {QStringLiteral("singers"), QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("name"), QStringLiteral("Ann")}}}},
        {QStringLiteral("queue"), QJsonArray()},
        {QStringLiteral("history"), QJsonArray()},
        {QStringLiteral("current"), QJsonObject()},
    };
}

struct Delivered {
    qint64 generation = 0;
    bool ok = false;
    bool onOwnerThread = false;
};

TEST(RecoveryWriterThreads, ABurstOfResultsArrivesOnTheOwnerThread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QObject owner;
    std::vector<Delivered> delivered;
    const QThread* ownerThread = QThread::currentThread();
    constexpr int kSubmits = 300;
    qint64 lastGeneration = 0;
    {
        FenkRecoveryWriter writer(dir.path() + QStringLiteral("/event-recovery.json"), dir.path() + QStringLiteral("/event-recovery.backup.json"),
                                  fenkQueuedRecoveryResults(&owner, [&delivered, ownerThread](const Result& r) {
                                      delivered.push_back({r.generation, r.ok, QThread::currentThread() == ownerThread});
                                  }));
        ASSERT_TRUE(writer.ownsLock());
        for (int i = 1; i <= kSubmits; ++i) {
            lastGeneration = writer.submit(documentOf(i), true);
            ASSERT_EQ(lastGeneration, i);
            // Now and then the thread gets time to take one, so the burst is
            // written in several requests rather than coalesced into one.
            if (i % 25 == 0)
                std::this_thread::sleep_for(2ms);
        }
        EXPECT_EQ(writer.flush().generation, lastGeneration);
        // Posted, not called: nothing has run on this thread yet.
        EXPECT_TRUE(delivered.empty());
        ASSERT_TRUE(spinUntil([&] { return !delivered.empty() && delivered.back().generation == lastGeneration; }));
    }
    QCoreApplication::processEvents();
    ASSERT_GE(delivered.size(), 2u) << "the burst was written as more than one request";
    EXPECT_LE(delivered.size(), std::size_t(kSubmits));
    for (std::size_t i = 0; i < delivered.size(); ++i) {
        EXPECT_TRUE(delivered[i].onOwnerThread) << i;
        EXPECT_TRUE(delivered[i].ok) << i;
        if (i > 0) {
            EXPECT_GT(delivered[i].generation, delivered[i - 1].generation) << i;
        }
    }
}

TEST(RecoveryWriterThreads, ResultsStillQueuedForAGoneReceiverAreDropped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int applied = 0;
    {
        auto owner = std::make_unique<QObject>();
        {
            FenkRecoveryWriter writer(dir.path() + QStringLiteral("/event-recovery.json"), dir.path() + QStringLiteral("/event-recovery.backup.json"),
                                      fenkQueuedRecoveryResults(owner.get(), [&applied](const Result&) { ++applied; }));
            writer.submit(documentOf(1), true);
            EXPECT_TRUE(writer.flush().ok);
        }
        owner.reset();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(applied, 0);
}

// The owner goes on changing the event and its tables while the writer
// builds documents from snapshots and shared copies of those tables.
TEST(RecoveryWriterThreads, TheOwnerChangesTheEventWhileTheWriterBuildsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::unique_ptr<fenk_core, decltype(&fenk_core_destroy)> core(fenk_core_create(), &fenk_core_destroy);
    ASSERT_NE(core, nullptr);
    const int song = fenk_add_song(core.get(), "/media/one.mp3", "One", "", "mp3");
    QHash<int, QString> states;
    QHash<int, qint64> enteredAt;
    QHash<int, qint64> queuedAt;
    QObject owner;
    qint64 newestApplied = 0;
    int applied = 0;
    int lastSingers = 0;
    FenkRecoveryWriter writer(dir.path() + QStringLiteral("/event-recovery.json"), dir.path() + QStringLiteral("/event-recovery.backup.json"),
                              fenkQueuedRecoveryResults(&owner, [&](const Result& r) {
                                  ++applied;
                                  EXPECT_TRUE(r.ok) << r.error.toStdString();
                                  newestApplied = std::max(newestApplied, r.generation);
                                  lastSingers = r.singers;
                              }));
    const QJsonObject header = documentOf(0);
    qint64 last = 0;
    for (int round = 1; round <= 200; ++round) {
        const int singer = fenk_add_singer(core.get(), "Singer");
        const int entry = fenk_enqueue_for_singer(core.get(), song, singer);
        std::shared_ptr<fenk_event_snapshot> snapshot(fenk_event_snapshot_create(core.get()), &fenk_event_snapshot_destroy);
        ASSERT_NE(snapshot, nullptr);
        last = writer.submitEvent({std::move(snapshot), header, states, enteredAt, queuedAt}, round % 2 == 0);
        // Changed after the hand-over: the writer reads its own copies.
        states.insert(singer, QStringLiteral("Away"));
        enteredAt.insert(singer, round);
        queuedAt.insert(entry, round);
        if (round % 50 == 0) {
            EXPECT_EQ(writer.flush().generation, last);
        }
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(writer.flush().generation, last);
    ASSERT_TRUE(spinUntil([&] { return newestApplied == last; }));
    EXPECT_GE(applied, 4);
    EXPECT_EQ(lastSingers, 200);
}

} // namespace
} // namespace fenk::qtquick
