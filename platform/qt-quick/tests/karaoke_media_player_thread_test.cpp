// The karaoke player's track lists, read on its own probe thread.
#include "platform/qt-quick/karaoke_media_player.h"

#include "platform/qt-quick/tests/generated_media.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::makeMediaThroughFork;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A video with audio and one English timed-text track, an MPEG program
// stream (read until its packets name its streams) and an MP3, made through
// the fork the thread sanitizer sees.
struct Media {
    QTemporaryDir dir;
    QString mp4;
    QString mpg;
    QString mp3;

    Media()
    {
        const QString subtitles = dir.filePath(u"lines.srt"_s);
        QFile srt(subtitles);
        EXPECT_TRUE(srt.open(QIODevice::WriteOnly));
        srt.write("1\n00:00:00,000 --> 00:00:00,800\nFirst line\n\n");
        srt.close();
        mp4 = makeMediaThroughFork(dir, u"video.mp4"_s,
                        {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=duration=2:size=64x48:rate=10"_s, u"-f"_s,
                         u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=2"_s, u"-i"_s, subtitles, u"-map"_s,
                         u"0"_s, u"-map"_s, u"1"_s, u"-map"_s, u"2"_s, u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s,
                         u"yuv420p"_s, u"-c:a"_s, u"aac"_s, u"-c:s"_s, u"mov_text"_s, u"-metadata:s:s:0"_s,
                         u"language=eng"_s});
        mpg = makeMediaThroughFork(dir, u"video.mpg"_s,
                        {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=duration=1:size=64x48:rate=10"_s, u"-f"_s,
                         u"lavfi"_s, u"-i"_s, u"sine=duration=1"_s, u"-c:v"_s, u"mpeg2video"_s, u"-c:a"_s, u"mp2"_s,
                         u"-f"_s, u"vob"_s});
        mp3 = makeMediaThroughFork(dir, u"tone.mp3"_s,
                                   {u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=1"_s, u"-ac"_s, u"2"_s,
                                    u"-c:a"_s, u"libmp3lame"_s});
    }
};

const Media& media()
{
    static const Media shared;
    return shared;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST(KaraokeMediaPlayerTracks, FollowEachAttachedSource)
{
    const Media& m = media();
    ASSERT_FALSE(m.mp4.isEmpty() || m.mp3.isEmpty());
    FenkKaraokeMediaPlayer player;
    int changes = 0;
    QObject::connect(&player, &FenkKaraokeMediaPlayer::tracksChanged, &player, [&] { ++changes; });

    // A stand-alone video by its file URL.
    player.setSourceDevice(nullptr, QUrl::fromLocalFile(m.mp4));
    ASSERT_TRUE(waitFor([&] { return !player.videoTracks().isEmpty(); }, 10000));
    EXPECT_EQ(player.videoTracks().size(), 1);
    ASSERT_EQ(player.subtitleTracks().size(), 1);
    EXPECT_EQ(player.subtitleTracks()[0].toMap().value(u"language"_s).toString(), u"eng"_s);
    EXPECT_EQ(changes, 1);

    // An MP3 from memory: the video's tracks go at once, none come back.
    QBuffer mp3;
    mp3.setData(fileBytes(m.mp3));
    ASSERT_TRUE(mp3.open(QIODevice::ReadOnly));
    player.setSourceDevice(&mp3, QUrl::fromLocalFile(m.mp3));
    EXPECT_TRUE(player.videoTracks().isEmpty());
    EXPECT_TRUE(player.subtitleTracks().isEmpty());
    EXPECT_EQ(changes, 2);

    // The video again from memory, then detached before its probe could
    // report: the late result of the older source is not applied.
    QBuffer video;
    video.setData(fileBytes(m.mp4));
    ASSERT_TRUE(video.open(QIODevice::ReadOnly));
    player.setSourceDevice(&video, QUrl::fromLocalFile(m.mp4));
    ASSERT_TRUE(waitFor([&] { return player.videoTracks().size() == 1; }, 10000));
    player.setSourceDevice(&video, QUrl::fromLocalFile(m.mp4));
    player.setSourceDevice(nullptr, QUrl());
    QCoreApplication::processEvents();
    EXPECT_FALSE(waitFor([&] { return !player.videoTracks().isEmpty(); }, 500));
}

// Under the sanitizers this also proves that no probe outlives its player
// and that a result posted just before the end reaches no freed object.
TEST(KaraokeMediaPlayerTracks, APlayerDestroyedWhileProbingEndsItsProbeAtOnce)
{
    const Media& m = media();
    ASSERT_FALSE(m.mpg.isEmpty() || m.mp4.isEmpty());
    const QByteArray mpg = fileBytes(m.mpg);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        auto player = std::make_unique<FenkKaraokeMediaPlayer>();
        QBuffer device;
        device.setData(mpg);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        if (round % 2 == 0)
            player->setSourceDevice(&device, QUrl::fromLocalFile(m.mpg));
        else
            player->setSourceDevice(nullptr, QUrl::fromLocalFile(m.mp4));
        if (round % 3 == 0)
            QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        player.reset();
        // The cancel is asked between reads; loose for a loaded machine.
        EXPECT_LT(timer.elapsed(), 2000);
    }
    QCoreApplication::processEvents();
}

} // namespace
} // namespace fenk::qtquick
