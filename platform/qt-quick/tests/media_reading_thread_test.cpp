#include "platform/qt-quick/audio_probe.h"
#include "platform/qt-quick/ffmpeg_audio_reader.h"
#include "platform/qt-quick/media_preload.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/generated_media.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;

// A one-second 440 Hz tone through the fork the thread sanitizer sees.
QString makeTone(const QTemporaryDir& dir, const QString& name, const QString& codec)
{
    return testing::makeMediaThroughFork(
        dir, name,
        {u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=1:sample_rate=44100"_s, u"-ac"_s, u"2"_s,
         u"-c:a"_s, codec});
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Probes share nothing: several at once, of every format, each decode the
// first buffer of their own bytes or file.
TEST(MediaReadingThreads, ProbesRunAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<QString> paths;
    for (const auto& format : testing::kToneFormats)
        paths.push_back(makeTone(dir, QString::fromUtf8(format.fileName), format.codec.at(1)));
    std::vector<QByteArray> bytes;
    for (const QString& path : paths)
        bytes.push_back(fileBytes(path));

    std::atomic<int> decoded{0};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < paths.size(); ++i) {
                const std::size_t which = (t + i) % paths.size();
                const AudioProbeResult fromBytes = probeAudioBytes(bytes[which], {});
                const AudioProbeResult fromFile = probeAudioFile(paths[which], {});
                decoded += (fromBytes.status == AudioProbeStatus::Decoded) + (fromFile.status == AudioProbeStatus::Decoded);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(decoded.load(), 6 * 2 * static_cast<int>(paths.size()));
}

// Flags set from another thread while reads and probes run: every result is
// the cancelled shape or a whole success, never a torn one.
TEST(MediaReadingThreads, CancellationsDuringReads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString big = dir.filePath(u"big.mp3"_s);
    {
        const int fd = ::open(QFile::encodeName(big).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 32 * 1'048'576), 0);
        ::close(fd);
    }
    const QString tone = makeTone(dir, u"tone.flac"_s, u"flac"_s);

    for (int round = 0; round < 4; ++round) {
        std::vector<MediaCancelFlag> flags;
        for (int i = 0; i < 4; ++i)
            flags.push_back(std::make_shared<std::atomic<bool>>(false));
        std::atomic<int> legal{0};
        std::vector<std::thread> readers;
        for (int i = 0; i < 4; ++i) {
            readers.emplace_back([&, i] {
                const QVariantMap result = i % 2 == 0 ? readMediaPreload(big, kMediaPreloadLimitBytes, flags[i])
                                                      : readQualifiedAudioPreload(tone, kMediaPreloadLimitBytes, flags[i]);
                const bool cancelled = result == QVariantMap{{u"cancelled"_s, true}};
                const bool whole = result.value(u"ok"_s).toBool() && !result.value(u"bytes"_s).toByteArray().isEmpty();
                legal += cancelled || whole;
            });
        }
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1 + round));
            for (const MediaCancelFlag& flag : flags)
                flag->store(true);
        });
        for (std::thread& reader : readers)
            reader.join();
        canceller.join();
        EXPECT_EQ(legal.load(), 4) << "round " << round;
    }
}

// A deck's decoder reads its own shared copy of the bytes on its thread
// while the GUI thread publishes new devices for the deck again and again.
TEST(MediaReadingThreads, DeckBuffersRepublishedWhileAReaderHoldsTheBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString track = makeTone(dir, u"deck.mp3"_s, u"libmp3lame"_s);
    // The deck writes the session trace: into the test's folder.
    ::setenv("FENK_UI_SMOKE_DATA_ROOT", dir.path().toUtf8().constData(), 1);
    FenkQtQuickOperatorState state;
    using Access = FenkOperatorStateTestAccess;
    Access::filler(state).fillerTracks = {track};
    Access::filler(state).fillerDeckAIndex = 0;
    state.rememberFillerMediaPreload(track, fileBytes(track));
    state.activateFillerMediaBufferForDeck(true, false);
    ASSERT_NE(state.fillerDeckAMediaDevice(), nullptr);

    // Each reader gets its copy of the bytes the deck plays at that moment,
    // then the deck is given a new device while the reader is still busy.
    std::atomic<std::int64_t> frames{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 12; ++i) {
        const QByteArray held = Access::mediaBuffers(state).fillerDeckAMediaBytes;
        readers.emplace_back([held, &frames] {
            FfmpegAudioReader reader;
            if (reader.openBytes(held).status != AudioReadStatus::Ok)
                return;
            DecodedAudioBlock block;
            while (reader.readBlock(block).status == AudioReadStatus::Ok)
                frames += block.frameCount;
        });
        state.activateFillerMediaBufferForDeck(true, true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_GT(frames.load(), 0);
    EXPECT_NE(state.fillerDeckAMediaDevice(), nullptr);
}

} // namespace
} // namespace fenk::qtquick
