#include "platform/qt-quick/karaoke_zip_preparation.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/playback_preparation_work.h"
#include "platform/qt-quick/zip_member_extraction.h"

#include "platform/qt-quick/tests/karaoke_zip_fixtures.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/work_queue_test_support.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <thread>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace fenk::qtquick::testing;
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

const QString& archivePath();

// Points the system temporary folder at a folder of the test's own. The
// shared fixtures are made first, so that only staging folders can appear in it.
class PrivateTemp {
public:
    PrivateTemp() : m_previous(qgetenv("TMPDIR"))
    {
        archivePath();
        qputenv("TMPDIR", m_root.path().toUtf8());
    }
    ~PrivateTemp() { qputenv("TMPDIR", m_previous); }
    PrivateTemp(const PrivateTemp&) = delete;
    PrivateTemp& operator=(const PrivateTemp&) = delete;
    QStringList staging() const { return stagingFoldersIn(m_root.path()); }

private:
    QTemporaryDir m_root;
    QByteArray m_previous;
};

// An archive of a 2 s MP3 and about 2.4 MB of CD+G, deflated.
const KaraokeParts& parts()
{
    static const KaraokeParts made(2.0, 100'000);
    return made;
}

const QString& archivePath()
{
    static const QString path = parts().archive(u"song.zip"_s);
    return path;
}

// Runs `work` on a thread of its own while this thread sets the flag after a
// random pause of up to `maxPause`; returns what `work` gave.
template <typename Work>
auto cancelAtRandom(Work work, std::chrono::microseconds maxPause, std::mt19937& random)
{
    const CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
    decltype(work(cancel)) result{};
    std::thread worker([&] { result = work(cancel); });
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<long>(0, maxPause.count())(random)));
    cancel->store(true);
    worker.join();
    return result;
}

TEST(ArchivePreparationThreads, ExtractionNoticesACancelFromAnotherThread)
{
    const core::KaraokeZipPair pair = readPair(archivePath());
    std::mt19937 random(1);
    for (int round = 0; round < 30; ++round) {
        const QString error = cancelAtRandom(
            [&](const CancelFlag& cancel) {
                QFile archive(archivePath());
                EXPECT_TRUE(archive.open(QIODevice::ReadOnly));
                QBuffer target;
                target.open(QIODevice::WriteOnly);
                return fenkExtractZipMember(archive, target, pair.graphics, cancel);
            },
            std::chrono::microseconds(20'000), random);
        EXPECT_TRUE(error.isNull() || error == u"ZIP extraction cancelled"_s) << error.toStdString();
    }
}

TEST(ArchivePreparationThreads, PreparationLeavesNoStagingWhenCancelled)
{
    const std::set<QString> allowed{QString(), u"ZIP preparation cancelled"_s, u"ZIP extraction cancelled"_s,
                                    u"ZIP inspection cancelled"_s};
    std::mt19937 random(2);
    PrivateTemp temp;
    for (int round = 0; round < 30; ++round) {
        {
            const FenkZipPreparation p = cancelAtRandom(
                [&](const CancelFlag& cancel) { return fenkPrepareKaraokeZip(archivePath(), cancel, {}); },
                std::chrono::microseconds(30'000), random);
            EXPECT_EQ(allowed.count(p.error), 1u) << p.error.toStdString();
            EXPECT_EQ(p.stagingDirectory != nullptr, p.error.isEmpty());
        }
        EXPECT_TRUE(temp.staging().isEmpty()) << "round " << round;
    }
}

TEST(ArchivePreparationThreads, AudioReadAndQualificationStopOnCancel)
{
    const std::set<QString> allowed{QString(), u"ZIP preparation cancelled"_s, u"ZIP extraction cancelled"_s,
                                    u"ZIP inspection cancelled"_s, u"ZIP playback preparation cancelled"_s};
    std::mt19937 random(3);
    PrivateTemp temp;
    for (int round = 0; round < 20; ++round) {
        {
            FenkZipPreparation preparation;
            const QVariantMap result = cancelAtRandom(
                [&](const CancelFlag& cancel) { return archivePlaybackWork(archivePath(), cancel, preparation, {}); },
                std::chrono::microseconds(100'000), random);
            const QString error = result.value(u"error"_s).toString();
            const bool cancelled = result.value(u"cancelled"_s).toBool();
            EXPECT_TRUE(cancelled || allowed.count(error) == 1) << error.toStdString();
            if (error.isEmpty() && !cancelled) {
                EXPECT_EQ(result.value(u"bytes"_s).toByteArray(), readFile(parts().mp3));
            }
        }
        EXPECT_TRUE(temp.staging().isEmpty()) << "round " << round;
    }
    for (int round = 0; round < 20; ++round) {
        const PlaybackAudioRead read = cancelAtRandom(
            [&](const CancelFlag& cancel) {
                return readBoundedPlaybackAudio(parts().cdg, PlaybackAudioSource::UltraStarSong, cancel);
            },
            std::chrono::microseconds(3'000), random);
        EXPECT_TRUE(read.error.isEmpty() || read.error == u"UltraStar preparation cancelled"_s)
            << read.error.toStdString();
    }
}

// The operator state sets the job's flag whenever another song becomes
// current; whatever the moment, nothing stale is published and every staging
// folder goes.
TEST(ArchivePreparationThreads, SwitchingSongsAtRandomMomentsLeavesNoStaging)
{
    using Access = FenkOperatorStateTestAccess;
    std::mt19937 random(4);
    // The shared fixtures are made before the private temporary folder, so
    // that only staging folders can appear in it.
    const QString archive = archivePath();
    const QString other = parts().mp3;
    PrivateTemp temp;
    {
        FenkQtQuickOperatorState state;
        for (int round = 0; round < 10; ++round) {
            Access::transport(state).currentPath = archive;
            state.activateCurrentMediaBufferForPath(archive);
            test::spinFor(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 60)(random)));
            Access::transport(state).currentPath = other;
            state.activateCurrentMediaBufferForPath(other);
        }
        ASSERT_TRUE(test::spinUntil([&] { return Access::pendingMediaWorkCount(state) == 0; },
                                    std::chrono::seconds(60)));
        test::spinFor(std::chrono::milliseconds(50));
        EXPECT_NE(Access::mediaBuffers(state).activeMediaBufferPath, archive);
        EXPECT_TRUE(temp.staging().isEmpty());
    }
    EXPECT_TRUE(temp.staging().isEmpty());
}

} // namespace
} // namespace fenk::qtquick
