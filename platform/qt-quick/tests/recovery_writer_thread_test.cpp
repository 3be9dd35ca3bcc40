#include "platform/qt-quick/recovery_writer.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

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

TEST(RecoveryWriterThreads, SubmitsFromTheOwnerWhileTheWriterWrites)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QObject owner;
    qint64 newestApplied = 0;
    int applied = 0;
    FenkRecoveryWriter writer(dir.path() + QStringLiteral("/event-recovery.json"), dir.path() + QStringLiteral("/event-recovery.backup.json"),
                              fenkQueuedRecoveryResults(&owner, [&](const Result& r) {
                                  ++applied;
                                  newestApplied = std::max(newestApplied, r.generation);
                              }));
    qint64 last = 0;
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 10; ++i)
            last = writer.submit(documentOf(round * 10 + i), round % 2 == 0);
        QCoreApplication::processEvents();
        if (round % 5 == 4) {
            EXPECT_EQ(writer.flush().generation, last);
        }
    }
    EXPECT_EQ(writer.flush().generation, last);
    ASSERT_TRUE(spinUntil([&] { return newestApplied == last; }));
    EXPECT_GE(applied, 4);
}

} // namespace
} // namespace fenk::qtquick
