#include "platform/qt-quick/deck_decoder.h"

#include "platform/qt-quick/tests/generated_media.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fenk::qtquick {
namespace {

using testing::makeMedia;
using testing::makeTone;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

struct HandedBlock {
    qint64 startMicroseconds;
    qint64 frames;
    int sampleRate;
    int channels;
    bool isFloat;
};

// Collects what the decoder hands over, on its own thread, as the deck's
// admission would.
struct Tap {
    std::mutex mutex;
    std::vector<HandedBlock> blocks;
    int endOfMedia = 0;
    QStringList errors;

    explicit Tap(FenkDeckDecoder& decoder)
    {
        QObject::connect(&decoder, &FenkDeckDecoder::audioBufferReceived, &decoder,
                         [this](const QAudioBuffer& buffer) {
                             std::lock_guard lock(mutex);
                             blocks.push_back({buffer.startTime(), buffer.frameCount(),
                                               buffer.format().sampleRate(),
                                               buffer.format().channelCount(),
                                               buffer.format().sampleFormat() == QAudioFormat::Float});
                         },
                         Qt::DirectConnection);
        QObject::connect(&decoder, &FenkDeckDecoder::endOfMedia, &decoder,
                         [this] {
                             std::lock_guard lock(mutex);
                             ++endOfMedia;
                         },
                         Qt::DirectConnection);
        QObject::connect(&decoder, &FenkDeckDecoder::errorOccurred, &decoder,
                         [this](const QString& message) {
                             std::lock_guard lock(mutex);
                             errors << message;
                         },
                         Qt::DirectConnection);
    }

    template <typename Predicate>
    bool waitFor(Predicate done, std::chrono::milliseconds limit = std::chrono::milliseconds(20'000))
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            {
                std::lock_guard lock(mutex);
                if (done())
                    return true;
            }
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    qint64 totalFrames()
    {
        qint64 frames = 0;
        for (const HandedBlock& block : blocks)
            frames += block.frames;
        return frames;
    }
};

// Each source the deck meets is decoded whole into float blocks of 20..50 ms
// (the last may be shorter) whose start times follow each other.
TEST(FenkDeckDecoder, HandsOverTheWholeMediaInShortFloatBlocks)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        const char* fileName;
        int sampleRate;
        QStringList codec;
        bool fromBuffer;
        qint64 slackFrames;
    };
    const Case cases[] = {
        {"MP3 from memory", "tone.mp3", 48'000, {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}, true, 2'400},
        {"FLAC blocks are cut to 50 ms", "tone.flac", 44'100, {QStringLiteral("-c:a"), QStringLiteral("flac")}, true, 0},
        {"WAV read from its file", "tone.wav", 44'100, {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = makeTone(dir, QString::fromUtf8(c.fileName), 3, c.sampleRate, 2, c.codec);
        QByteArray bytes = fileBytes(path);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);

        FenkDeckDecoder decoder;
        Tap tap(decoder);
        decoder.setSource(c.fromBuffer ? &buffer : nullptr, QUrl::fromLocalFile(path));
        decoder.play();
        ASSERT_TRUE(tap.waitFor([&] { return tap.endOfMedia > 0; }));

        std::lock_guard lock(tap.mutex);
        EXPECT_EQ(tap.endOfMedia, 1);
        EXPECT_TRUE(tap.errors.isEmpty());
        ASSERT_FALSE(tap.blocks.empty());
        const qint64 expected = 3LL * c.sampleRate;
        EXPECT_GE(tap.totalFrames(), expected);
        EXPECT_LE(tap.totalFrames(), expected + c.slackFrames);
        EXPECT_NEAR(decoder.duration(), 3'000, 30);
        qint64 nextStart = tap.blocks.front().startMicroseconds;
        for (std::size_t i = 0; i < tap.blocks.size(); ++i) {
            const HandedBlock& block = tap.blocks[i];
            EXPECT_TRUE(block.isFloat);
            EXPECT_EQ(block.sampleRate, c.sampleRate);
            EXPECT_EQ(block.channels, 2);
            EXPECT_LE(block.frames, c.sampleRate * 50 / 1000) << "block " << i;
            if (i + 1 < tap.blocks.size()) {
                EXPECT_GE(block.frames, c.sampleRate * 20 / 1000) << "block " << i;
            }
            EXPECT_NEAR(block.startMicroseconds, nextStart, 50) << "block " << i;
            nextStart = block.startMicroseconds + block.frames * 1'000'000 / c.sampleRate;
        }
    }
}

// A seek resets the deck before any block of the new position is handed over,
// and the first block after it starts at the target.
TEST(FenkDeckDecoder, SeekResetsFirstAndStartsAtTheTarget)
{
    QTemporaryDir dir;
    const QString path = makeTone(dir, QStringLiteral("tone.flac"), 5, 48'000, 2,
                                  {QStringLiteral("-c:a"), QStringLiteral("flac")});
    QByteArray bytes = fileBytes(path);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);

    FenkDeckDecoder decoder;
    Tap tap(decoder);
    std::size_t blocksAtReset = 0;
    int resets = 0;
    decoder.setBeforeSeek([&] {
        std::lock_guard lock(tap.mutex);
        blocksAtReset = tap.blocks.size();
        ++resets;
    });
    decoder.setSource(&buffer, QUrl::fromLocalFile(path));
    decoder.play();
    ASSERT_TRUE(tap.waitFor([&] { return tap.blocks.size() >= 3; }));
    int endsBeforeSeek = 0;
    {
        std::lock_guard lock(tap.mutex);
        endsBeforeSeek = tap.endOfMedia;
    }
    decoder.seek(3'500);
    ASSERT_TRUE(tap.waitFor([&] { return tap.endOfMedia > endsBeforeSeek; }));

    std::lock_guard lock(tap.mutex);
    EXPECT_EQ(resets, 1);
    ASSERT_LT(blocksAtReset, tap.blocks.size());
    const HandedBlock& first = tap.blocks[blocksAtReset];
    EXPECT_NEAR(first.startMicroseconds, 3'500'000, 1'000);
    EXPECT_NEAR(tap.totalFrames() - [&] {
        qint64 before = 0;
        for (std::size_t i = 0; i < blocksAtReset; ++i)
            before += tap.blocks[i].frames;
        return before;
    }(), 1.5 * 48'000, 48);
}

// An end already on its way when the operator moves on belongs to what was
// playing: a new source, a seek or a stop drops it, so the next song is not
// finished the moment it starts.
TEST(FenkDeckDecoder, AnEndOnItsWayIsDroppedByANewSourceASeekOrAStop)
{
    QTemporaryDir dir;
    const QString path = makeTone(dir, QStringLiteral("tone.wav"), 1, 48'000, 2,
                                  {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")});
    struct Case {
        const char* name;
        std::function<void(FenkDeckDecoder&)> moveOn;
        int ends;
    };
    const Case cases[] = {
        {"nothing happens: the end arrives", [](FenkDeckDecoder&) {}, 1},
        {"a new source", [](FenkDeckDecoder& d) { d.setSource(nullptr, QUrl()); }, 0},
        {"a seek while paused", [](FenkDeckDecoder& d) { d.pause(); d.seek(0); }, 0},
        {"a stop", [](FenkDeckDecoder& d) { d.stop(); }, 0},
        {"a pause alone keeps the end", [](FenkDeckDecoder& d) { d.pause(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FenkDeckDecoder decoder;
        Tap tap(decoder);
        decoder.setSource(nullptr, QUrl::fromLocalFile(path));
        decoder.play();
        // No events run here, so the end is decoded and posted but not yet
        // delivered, as while the GUI thread is busy with a click.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool decoded = false;
        while (!decoded && std::chrono::steady_clock::now() < until) {
            {
                std::lock_guard lock(tap.mutex);
                decoded = tap.totalFrames() == 48'000;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(decoded);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        c.moveOn(decoder);
        tap.waitFor([] { return false; }, std::chrono::milliseconds(300));
        std::lock_guard lock(tap.mutex);
        EXPECT_EQ(tap.endOfMedia, c.ends);
    }
}

// With 100 ms or more not yet played the decoder waits; once the deck has
// taken audio out and woken it, it goes on.
TEST(FenkDeckDecoder, WaitsWhileTheDeckHoldsItsHeadroom)
{
    QTemporaryDir dir;
    const QString path = makeTone(dir, QStringLiteral("tone.wav"), 2, 48'000, 2,
                                  {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")});
    auto handoff = std::make_shared<AudioHandoff>();
    FenkDeckDecoder decoder;
    decoder.setHandoff(handoff);
    Tap tap(decoder);
    // Queue what is handed over, as the admission does.
    QObject::connect(&decoder, &FenkDeckDecoder::audioBufferReceived, &decoder,
                     [handoff](const QAudioBuffer& buffer) {
                         std::lock_guard lock(handoff->mutex);
                         handoff->queuedDurationMicroseconds += buffer.duration();
                     },
                     Qt::DirectConnection);
    decoder.playout()->workerPendingMicroseconds.store(FenkDeckDecoder::kHeadroomMicroseconds);
    decoder.setSource(nullptr, QUrl::fromLocalFile(path));
    decoder.play();
    EXPECT_FALSE(tap.waitFor([&] { return !tap.blocks.empty(); }, std::chrono::milliseconds(300)));

    // 99 ms unplayed: one more block fits, then the headroom is full again.
    decoder.playout()->workerPendingMicroseconds.store(99'000);
    decoder.playout()->notifyDecoder();
    ASSERT_TRUE(tap.waitFor([&] { return !tap.blocks.empty(); }, std::chrono::milliseconds(2'000)));
    EXPECT_FALSE(tap.waitFor([&] { return tap.blocks.size() > 1; }, std::chrono::milliseconds(300)));

    // The worker took everything out: decoding runs to the end.
    decoder.playout()->workerPendingMicroseconds.store(0);
    {
        std::lock_guard lock(handoff->mutex);
        handoff->queuedDurationMicroseconds = -10'000'000;
    }
    decoder.playout()->notifyDecoder();
    ASSERT_TRUE(tap.waitFor([&] { return tap.endOfMedia > 0; }));
    std::lock_guard lock(tap.mutex);
    EXPECT_EQ(tap.totalFrames(), 2 * 48'000);
}

// Sources that hold no decodable audio are reported, not played.
TEST(FenkDeckDecoder, ReportsSourcesItCannotRead)
{
    QTemporaryDir dir;
    const QString video = testing::makeSilentVideo(dir, QStringLiteral("video.mp4"));
    struct Case {
        const char* name;
        QUrl url;
        QByteArray bytes;
        bool expectError;
    };
    const Case cases[] = {
        {"bytes that are no media", {}, QByteArray("not a media file at all, just text", 34), true},
        {"a missing file", QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.mp3"))), {}, true},
        {"a video without sound ends at once", QUrl::fromLocalFile(video), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        FenkDeckDecoder decoder;
        Tap tap(decoder);
        decoder.setSource(bytes.isEmpty() ? nullptr : &buffer, c.url);
        decoder.play();
        if (c.expectError) {
            EXPECT_TRUE(tap.waitFor([&] { return !tap.errors.isEmpty(); }, std::chrono::milliseconds(5'000)));
        } else {
            EXPECT_FALSE(tap.waitFor([&] { return !tap.errors.isEmpty() || !tap.blocks.empty(); },
                                     std::chrono::milliseconds(500)));
        }
        std::lock_guard lock(tap.mutex);
        EXPECT_TRUE(tap.blocks.empty());
    }
}

} // namespace
} // namespace fenk::qtquick
