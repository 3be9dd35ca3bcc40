#include "platform/qt-quick/ffmpeg_audio_reader.h"

#include "platform/qt-quick/tests/generated_media.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace fenk::qtquick {
namespace {

using testing::kToneFormats;
using testing::makeMedia;
using testing::makeTone;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

struct Drained {
    AudioReadResult last;
    std::int64_t frames = 0;
    std::int64_t firstStartMicroseconds = -1;
    float peak = 0;
    int blocks = 0;
    bool geometryConsistent = true;
};

Drained drain(FfmpegAudioReader& reader)
{
    Drained drained;
    DecodedAudioBlock block;
    for (;;) {
        drained.last = reader.readBlock(block);
        if (drained.last.status != AudioReadStatus::Ok)
            return drained;
        if (drained.firstStartMicroseconds < 0)
            drained.firstStartMicroseconds = block.startMicroseconds;
        drained.geometryConsistent = drained.geometryConsistent &&
                                     block.samples.size() ==
                                         static_cast<std::size_t>(block.frameCount * block.channelCount) &&
                                     block.sampleRate == reader.sampleRate() &&
                                     block.channelCount == reader.channelCount();
        drained.frames += block.frameCount;
        ++drained.blocks;
        for (const float sample : block.samples)
            drained.peak = std::max(drained.peak, std::abs(sample));
    }
}

// A 3 s tone at 44.1 kHz decodes to its length within one codec frame of
// padding, from memory and from an open file alike, at the amplitude of the
// sine source (1/8) spread over two channels (1/8 / sqrt 2).
TEST(FfmpegAudioReader, DecodesEachFormatWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& format : kToneFormats) {
        const QString path = makeTone(dir, QString::fromUtf8(format.fileName), 3, 44'100, 2, format.codec);
        ASSERT_FALSE(path.isEmpty()) << format.name;
        for (const bool fromBytes : {true, false}) {
            SCOPED_TRACE(std::string(format.name) + (fromBytes ? " from bytes" : " from file"));
            FfmpegAudioReader reader;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const AudioReadResult opened = fromBytes ? reader.openBytes(fileBytes(path)) : reader.openDevice(file);
            ASSERT_EQ(opened.status, AudioReadStatus::Ok) << opened.message.toStdString();
            EXPECT_EQ(reader.sampleRate(), 44'100);
            EXPECT_EQ(reader.channelCount(), 2);
            EXPECT_NEAR(static_cast<double>(reader.durationMicroseconds()), 3e6, 60'000);
            const Drained drained = drain(reader);
            EXPECT_EQ(drained.last.status, AudioReadStatus::EndOfStream) << drained.last.message.toStdString();
            EXPECT_NEAR(static_cast<double>(drained.frames), 3 * 44'100.0, 2'048);
            EXPECT_TRUE(drained.geometryConsistent);
            EXPECT_EQ(drained.firstStartMicroseconds, 0);
            EXPECT_NEAR(drained.peak, 0.125 / std::sqrt(2.0), 0.01);
            // Reading past the end keeps saying so.
            DecodedAudioBlock block;
            EXPECT_EQ(reader.readBlock(block).status, AudioReadStatus::EndOfStream);
        }
    }
}

// The decoder's own sample width is reported whatever the conversion to
// float made of it.
TEST(FfmpegAudioReader, ReportsTheSourceSampleWidth)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        const char* codec;
        int bytesPerSample;
    };
    const Case kCases[] = {
        {"unsigned 8-bit", "pcm_u8", 1},   {"signed 16-bit", "pcm_s16le", 2}, {"signed 24-bit", "pcm_s24le", 4},
        {"32-bit float", "pcm_f32le", 4}, {"64-bit float", "pcm_f64le", 0},
    };
    for (const Case& c : kCases) {
        const QString path = makeTone(dir, QStringLiteral("%1.wav").arg(QString::fromUtf8(c.codec)), 0.5, 8'000, 1,
                                      {QStringLiteral("-c:a"), QString::fromUtf8(c.codec)});
        FfmpegAudioReader reader;
        ASSERT_EQ(reader.openBytes(fileBytes(path)).status, AudioReadStatus::Ok) << c.name;
        DecodedAudioBlock block;
        ASSERT_EQ(reader.readBlock(block).status, AudioReadStatus::Ok) << c.name;
        EXPECT_EQ(block.sourceBytesPerSample, c.bytesPerSample) << c.name;
        EXPECT_EQ(block.sampleRate, 8'000) << c.name;
        EXPECT_EQ(block.channelCount, 1) << c.name;
    }
}

// After a seek the next block begins at the asked position and the rest of
// the stream follows.
TEST(FfmpegAudioReader, SeeksToAPosition)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& format : kToneFormats) {
        SCOPED_TRACE(format.name);
        const QString path = makeTone(dir, QString::fromUtf8(format.fileName), 3, 44'100, 2, format.codec);
        FfmpegAudioReader reader;
        ASSERT_EQ(reader.openBytes(fileBytes(path)).status, AudioReadStatus::Ok);
        DecodedAudioBlock block;
        ASSERT_EQ(reader.readBlock(block).status, AudioReadStatus::Ok);
        ASSERT_EQ(reader.seek(1'500'000).status, AudioReadStatus::Ok);
        const Drained rest = drain(reader);
        EXPECT_EQ(rest.last.status, AudioReadStatus::EndOfStream);
        EXPECT_EQ(rest.firstStartMicroseconds, 1'500'000);
        EXPECT_NEAR(static_cast<double>(rest.frames), 1.5 * 44'100, 2'048);
        ASSERT_EQ(reader.seek(0).status, AudioReadStatus::Ok);
        EXPECT_NEAR(static_cast<double>(drain(reader).frames), 3 * 44'100.0, 2'048);
    }
}

// A device is read from where its position stands.
TEST(FfmpegAudioReader, ReadsADeviceFromItsPosition)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = makeTone(dir, QStringLiteral("tone.flac"), 1, 22'050, 1, {QStringLiteral("-c:a"), QStringLiteral("flac")});
    QByteArray bytes = QByteArrayLiteral("not audio at all, skipped by the caller");
    const qint64 skip = bytes.size();
    bytes += fileBytes(path);
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    ASSERT_TRUE(buffer.seek(skip));
    FfmpegAudioReader reader;
    ASSERT_EQ(reader.openDevice(buffer).status, AudioReadStatus::Ok);
    const Drained drained = drain(reader);
    EXPECT_EQ(drained.last.status, AudioReadStatus::EndOfStream);
    EXPECT_EQ(drained.frames, 22'050);
}

TEST(FfmpegAudioReader, OpenFailuresAreValues)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString video = testing::makeSilentVideo(dir, QStringLiteral("video.mp4"));
    const QString emptyWav = makeMedia(dir, QStringLiteral("empty.wav"),
                                       {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                        QStringLiteral("anullsrc=sample_rate=8000"), QStringLiteral("-frames:a"),
                                        QStringLiteral("0"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")});
    struct Case {
        const char* name;
        QByteArray bytes;
        AudioReadStatus open;
        AudioReadStatus firstRead; // when the open succeeded
        const char* message;
    };
    const Case kCases[] = {
        {"text is not media", QByteArrayLiteral("This is a text file named like a song.\n"), AudioReadStatus::Failed,
         AudioReadStatus::Failed, "Invalid data found when processing input"},
        {"a video without audio has no audio stream", fileBytes(video), AudioReadStatus::EndOfStream,
         AudioReadStatus::Failed, ""},
        {"a WAV without samples ends at once", fileBytes(emptyWav), AudioReadStatus::Ok, AudioReadStatus::EndOfStream,
         ""},
    };
    for (const Case& c : kCases) {
        FfmpegAudioReader reader;
        const AudioReadResult opened = reader.openBytes(c.bytes);
        EXPECT_EQ(opened.status, c.open) << c.name << ": " << opened.message.toStdString();
        if (opened.status != AudioReadStatus::Ok) {
            EXPECT_EQ(opened.message, QString::fromUtf8(c.message)) << c.name;
            continue;
        }
        DecodedAudioBlock block;
        EXPECT_EQ(reader.readBlock(block).status, c.firstRead) << c.name;
    }
}

TEST(FfmpegAudioReader, StopsWhenCancelledOrLate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray tone = fileBytes(makeTone(dir, QStringLiteral("tone.mp3"), 3, 44'100, 2, {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}));
    const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);

    struct Case {
        const char* name;
        int cancelAfterChecks; // -1 never
        bool late;
        AudioReadStatus open;
        AudioReadStatus read;
    };
    const Case kCases[] = {
        {"cancelled before opening", 0, false, AudioReadStatus::Cancelled, AudioReadStatus::Cancelled},
        {"deadline already passed", -1, true, AudioReadStatus::DeadlineExpired, AudioReadStatus::DeadlineExpired},
        {"cancelled while decoding", 200, false, AudioReadStatus::Ok, AudioReadStatus::Cancelled},
    };
    for (const Case& c : kCases) {
        int checks = 0;
        AudioReaderStop stop;
        stop.cancelled = [&checks, &c] { return c.cancelAfterChecks >= 0 && checks++ >= c.cancelAfterChecks; };
        if (c.late)
            stop.deadline = past;
        FfmpegAudioReader reader(stop);
        const AudioReadResult opened = reader.openBytes(tone);
        EXPECT_EQ(opened.status, c.open) << c.name;
        EXPECT_TRUE(opened.message.isEmpty()) << c.name;
        const Drained drained = drain(reader);
        EXPECT_EQ(drained.last.status, c.read) << c.name;
        EXPECT_TRUE(drained.last.message.isEmpty()) << c.name;
        EXPECT_LT(drained.frames, 3 * 44'100) << c.name;
    }
}

} // namespace
} // namespace fenk::qtquick
