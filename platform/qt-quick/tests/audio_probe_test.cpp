#include "platform/qt-quick/audio_probe.h"

#include "platform/qt-quick/media_preload.h"
#include "platform/qt-quick/tests/generated_media.h"
#include "platform/qt-quick/tests/slow_device.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace fenk::qtquick {
namespace {

using testing::kToneFormats;
using testing::makeMedia;
using testing::makeTone;
using Clock = std::chrono::steady_clock;

const QString kUnreadableFile =
    QStringLiteral("Audio must be a readable regular nonsymlink file within the 256 MiB playback limit");

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

QString sparseFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    return path;
}

// Every format the generator makes decodes; the first buffer is the codec's
// first frame (MP3 1152 samples less the encoder delay of 1105 the
// container announces, AAC 1024, FLAC's block of 4608 at 44.1 kHz, WAV's
// 4096-byte packets of 16-bit stereo, Vorbis's first overlap of a short and a
// long window: 256 / 4 + 2048 / 4).
TEST(AudioProbe, DecodesEachGeneratedFormat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int kFirstFrames[] = {47, 1024, 4608, 1024, 576};
    int row = 0;
    for (const auto& format : kToneFormats) {
        const QString path = makeTone(dir, QString::fromUtf8(format.fileName), 2, 44'100, 2, format.codec);
        for (const bool fromBytes : {false, true}) {
            SCOPED_TRACE(std::string(format.name) + (fromBytes ? " bytes" : " file"));
            const AudioProbeResult result = fromBytes ? probeAudioBytes(fileBytes(path), {}) : probeAudioFile(path, {});
            EXPECT_EQ(result.status, AudioProbeStatus::Decoded) << result.message.toStdString();
            EXPECT_TRUE(result.message.isEmpty());
            EXPECT_EQ(result.sampleRate, 44'100);
            EXPECT_EQ(result.channelCount, 2);
            EXPECT_EQ(result.frameCount, kFirstFrames[row]);
            EXPECT_GT(result.elapsedMilliseconds, 0.0);
            EXPECT_LT(result.elapsedMilliseconds, 5'000.0);
        }
        ++row;
    }
    // A mono 8 kHz tone keeps its own geometry (FLAC picks 576-sample blocks
    // at that rate).
    const QString mono = makeTone(dir, QStringLiteral("mono.flac"), 1, 8'000, 1, {QStringLiteral("-c:a"), QStringLiteral("flac")});
    const AudioProbeResult result = probeAudioFile(mono, {});
    EXPECT_EQ(result.status, AudioProbeStatus::Decoded);
    EXPECT_EQ(result.sampleRate, 8'000);
    EXPECT_EQ(result.channelCount, 1);
    EXPECT_EQ(result.frameCount, 576);
}

TEST(AudioProbe, RefusesWhatItCannotUse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mp3 = makeTone(dir, QStringLiteral("tone.mp3"), 1, 44'100, 2, {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")});
    const QString link = dir.filePath(QStringLiteral("link.mp3"));
    ASSERT_TRUE(QFile::link(mp3, link));
    QDir(dir.path()).mkdir(QStringLiteral("folder.mp3"));
    const QString video = testing::makeSilentVideo(dir, QStringLiteral("video.mp4"));
    const QString emptyWav = makeMedia(dir, QStringLiteral("empty.wav"),
                                       {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                        QStringLiteral("anullsrc=sample_rate=8000"), QStringLiteral("-frames:a"),
                                        QStringLiteral("0"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")});
    // One FLAC frame of 65,535 samples at 8 kHz lasts 8.2 s.
    const QString longFrame = makeMedia(dir, QStringLiteral("long-frame.flac"),
                                        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                         QStringLiteral("sine=frequency=440:duration=10:sample_rate=8000"),
                                         QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-frame_size"),
                                         QStringLiteral("65535")});
    const QString doubles = makeTone(dir, QStringLiteral("doubles.wav"), 1, 8'000, 1, {QStringLiteral("-c:a"), QStringLiteral("pcm_f64le")});
    const QString text = writeFile(dir, QStringLiteral("notes.mp3"), QByteArrayLiteral("These are the words, not the song.\n"));

    struct Case {
        const char* name;
        QString path;     // probeAudioFile when set
        QByteArray bytes; // probeAudioBytes otherwise
        const char* message;
    };
    const Case kCases[] = {
        {"zero-byte file", writeFile(dir, QStringLiteral("empty.mp3"), {}), {}, kUnreadableFile.toUtf8().constData()},
        {"directory", dir.filePath(QStringLiteral("folder.mp3")), {}, kUnreadableFile.toUtf8().constData()},
        {"symbolic link to a valid MP3", link, {}, kUnreadableFile.toUtf8().constData()},
        {"missing file", dir.filePath(QStringLiteral("gone.mp3")), {}, kUnreadableFile.toUtf8().constData()},
        {"one byte over 256 MiB", sparseFile(dir, QStringLiteral("over.mp3"), kMediaPreloadLimitBytes + 1), {},
         kUnreadableFile.toUtf8().constData()},
        {"exactly 256 MiB passes the size rule and reaches the decoder",
         sparseFile(dir, QStringLiteral("exact.mp3"), kMediaPreloadLimitBytes), {},
         "Invalid data found when processing input"},
        {"empty byte array", {}, {}, "Prepared audio must be nonempty and within the 256 MiB playback limit"},
        {"video without audio", video, {}, "Audio contains no decodable PCM frames"},
        {"WAV without samples", {}, fileBytes(emptyWav), "Audio contains no decodable PCM frames"},
        {"first buffer over two seconds", longFrame, {}, "Decoded audio has unsupported or over-limit PCM geometry"},
        {"64-bit float samples", {}, fileBytes(doubles), "Decoded audio has unsupported or over-limit PCM geometry"},
        {"text named .mp3", text, {}, "Invalid data found when processing input"},
    };
    for (const Case& c : kCases) {
        const AudioProbeResult result = c.path.isEmpty() ? probeAudioBytes(c.bytes, {}) : probeAudioFile(c.path, {});
        EXPECT_EQ(result.status, AudioProbeStatus::Failed) << c.name;
        EXPECT_EQ(result.message, QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(result.sampleRate, 0) << c.name;
        EXPECT_EQ(result.frameCount, 0) << c.name;
    }
}

TEST(AudioProbe, CancelledBeforeStartingCostsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mp3 = makeTone(dir, QStringLiteral("tone.mp3"), 1, 44'100, 2, {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")});
    const auto yes = [] { return true; };
    testing::SlowDevice device;
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    const AudioProbeResult results[] = {probeAudioFile(mp3, yes), probeAudioBytes(fileBytes(mp3), yes),
                                        probeAudioDevice(device, yes),
                                        // Cancellation wins over the refusals that would follow.
                                        probeAudioBytes({}, yes)};
    for (const AudioProbeResult& result : results) {
        EXPECT_EQ(result.status, AudioProbeStatus::Cancelled);
        EXPECT_TRUE(result.message.isEmpty());
        EXPECT_EQ(result.elapsedMilliseconds, 0.0);
    }
    EXPECT_EQ(device.reads(), 0);
}

TEST(AudioProbe, CancelDuringDecodingIsNoticedWithin25Milliseconds)
{
    testing::SlowDevice device;
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    std::atomic<bool> cancel{false};
    std::atomic<Clock::rep> cancelledAt{0};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        cancelledAt = Clock::now().time_since_epoch().count();
        cancel = true;
    });
    const AudioProbeResult result = probeAudioDevice(device, [&] { return cancel.load(); });
    const auto returned = Clock::now();
    canceller.join();
    EXPECT_EQ(result.status, AudioProbeStatus::Cancelled);
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_GE(result.elapsedMilliseconds, 150.0);
    EXPECT_LE(returned - Clock::time_point(Clock::duration(cancelledAt.load())), std::chrono::milliseconds(25));
    EXPECT_GT(device.reads(), 10);
}

TEST(AudioProbe, ADeviceThatNeverDeliversTimesOutAfterFiveSeconds)
{
    testing::SlowDevice device;
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    const AudioProbeResult result = probeAudioDevice(device, {});
    EXPECT_EQ(result.status, AudioProbeStatus::Failed);
    EXPECT_EQ(result.message, QStringLiteral("Audio decoder did not produce a buffer within five seconds"));
    EXPECT_GE(result.elapsedMilliseconds, 5'000.0);
    EXPECT_LT(result.elapsedMilliseconds, 5'100.0);
}

TEST(AudioProbe, AFileThatGrowsWhileProbedHasChanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mp3 = makeTone(dir, QStringLiteral("tone.mp3"), 1, 44'100, 2, {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")});
    int calls = 0;
    // The predicate runs on the probe's thread while it reads: the third
    // call is inside the decode.
    const AudioProbeResult result = probeAudioFile(mp3, [&] {
        if (++calls == 3) {
            QFile file(mp3);
            EXPECT_TRUE(file.open(QIODevice::Append));
            file.write(QByteArray(4096, '\0'));
        }
        return false;
    });
    EXPECT_GT(calls, 3);
    EXPECT_EQ(result.status, AudioProbeStatus::Failed);
    EXPECT_EQ(result.message, QStringLiteral("Audio changed during decoder qualification"));
    // What the decode found is kept.
    EXPECT_EQ(result.sampleRate, 44'100);
    EXPECT_EQ(result.channelCount, 2);
}

} // namespace
} // namespace fenk::qtquick
