#include "platform/qt-quick/media_stream_probe.h"

#include "platform/qt-quick/tests/generated_media.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::makeMedia;
using testing::makeTone;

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
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

QStringList languagesOf(const std::vector<MediaStreamTrack>& tracks)
{
    QStringList languages;
    for (const MediaStreamTrack& track : tracks)
        languages << track.language;
    return languages;
}

// The media the rows read, made once: a video with audio and timed text in
// the two containers karaoke videos come in, an MPEG program stream (which
// has no header and states its streams only in its packets), and MP3s.
struct Media {
    QTemporaryDir dir;
    QString subtitles;
    QString mp4;
    QString mkv;
    QString mpg;
    QString mp3;
    QString coverMp3;

    Media()
    {
        subtitles = writeFile(dir, u"lines.srt"_s,
                              "1\n00:00:00,000 --> 00:00:00,800\nFirst line\n\n"
                              "2\n00:00:01,000 --> 00:00:01,800\nSecond line\n\n");
        const QStringList inputs{u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=duration=2:size=64x48:rate=10"_s,
                                 u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=2"_s,
                                 u"-i"_s, subtitles};
        mp4 = makeMedia(dir, u"video.mp4"_s,
                        inputs + QStringList{u"-map"_s, u"0"_s, u"-map"_s, u"1"_s, u"-map"_s, u"2"_s,
                                             u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s,
                                             u"-c:a"_s, u"aac"_s, u"-c:s"_s, u"mov_text"_s,
                                             u"-metadata:s:s:0"_s, u"language=eng"_s});
        mkv = makeMedia(dir, u"video.mkv"_s,
                        inputs + QStringList{u"-map"_s, u"0"_s, u"-map"_s, u"1"_s, u"-map"_s, u"2"_s,
                                             u"-map"_s, u"2"_s, u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s,
                                             u"libvorbis"_s, u"-c:s"_s, u"srt"_s, u"-metadata:s:s:0"_s,
                                             u"language=eng"_s, u"-metadata:s:s:1"_s, u"language=deu"_s,
                                             u"-metadata:s:s:1"_s, u"title=Deutsch"_s});
        mpg = makeMedia(dir, u"video.mpg"_s,
                        {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=duration=1:size=64x48:rate=10"_s, u"-f"_s,
                         u"lavfi"_s, u"-i"_s, u"sine=duration=1"_s, u"-c:v"_s, u"mpeg2video"_s, u"-c:a"_s,
                         u"mp2"_s, u"-f"_s, u"vob"_s});
        mp3 = makeTone(dir, u"tone.mp3"_s, 1.0, 44100, 2, {u"-c:a"_s, u"libmp3lame"_s});
        const QString cover = makeMedia(dir, u"cover.png"_s,
                                        {u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=red:size=32x32"_s,
                                         u"-frames:v"_s, u"1"_s});
        coverMp3 = makeMedia(dir, u"cover.mp3"_s,
                             {u"-i"_s, mp3, u"-i"_s, cover, u"-map"_s, u"0"_s, u"-map"_s, u"1"_s, u"-c"_s,
                              u"copy"_s, u"-id3v2_version"_s, u"3"_s, u"-disposition:v"_s,
                              u"attached_pic"_s});
    }
};

const Media& media()
{
    static const Media shared;
    return shared;
}

TEST(MediaStreamProbe, ListsTheVideoAndSubtitleStreamsOfTheFile)
{
    const Media& m = media();
    ASSERT_FALSE(m.mp4.isEmpty() || m.mkv.isEmpty() || m.mpg.isEmpty() || m.coverMp3.isEmpty());
    struct Row {
        const char* name;
        QString path;
        int video;
        QStringList subtitleLanguages;
    };
    const Row kRows[] = {
        {"an MP4 with video and a mov_text track", m.mp4, 1, {u"eng"_s}},
        {"an MKV with two subtitle languages", m.mkv, 1, {u"eng"_s, u"deu"_s}},
        {"an MPEG program stream, known only from its packets", m.mpg, 1, {}},
        {"an MP3 has neither", m.mp3, 0, {}},
        {"the cover art of an MP3 is no video track", m.coverMp3, 0, {}},
        {"a text file named .mp4", writeFile(m.dir, u"text.mp4"_s, "not a movie at all\n"), 0, {}},
        {"a zero-byte file", writeFile(m.dir, u"empty.mp4"_s, {}), 0, {}},
        // The MP4's index sits at its end, so its first half holds no streams.
        {"the first half of the MP4", writeFile(m.dir, u"half.mp4"_s, fileBytes(m.mp4).left(fileBytes(m.mp4).size() / 2)),
         0, {}},
        {"the first 100 bytes of the MKV", writeFile(m.dir, u"head.mkv"_s, fileBytes(m.mkv).left(100)), 0, {}},
        {"a file that is not there", m.dir.filePath(u"missing.mp4"_s), 0, {}},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const MediaStreamTracks fromFile = probeMediaStreamsOfFile(row.path, {});
        EXPECT_EQ(static_cast<int>(fromFile.video.size()), row.video);
        EXPECT_EQ(languagesOf(fromFile.subtitle), row.subtitleLanguages);
        // The same media from memory, as the player gets most of it.
        const MediaStreamTracks fromBytes = probeMediaStreamsOfBytes(QFile::exists(row.path) ? fileBytes(row.path) : QByteArray(), {});
        EXPECT_EQ(static_cast<int>(fromBytes.video.size()), row.video);
        EXPECT_EQ(languagesOf(fromBytes.subtitle), row.subtitleLanguages);
    }
    const MediaStreamTracks mkv = probeMediaStreamsOfFile(m.mkv, {});
    ASSERT_EQ(mkv.subtitle.size(), 2u);
    EXPECT_EQ(mkv.subtitle[0].title, QString());
    EXPECT_EQ(mkv.subtitle[1].title, u"Deutsch"_s);
}

TEST(MediaStreamProbe, ACancelledProbeListsNothing)
{
    const Media& m = media();
    ASSERT_FALSE(m.mp4.isEmpty());
    int asked = 0;
    const auto cancelled = [&] { return ++asked > 0; };
    EXPECT_TRUE(probeMediaStreamsOfFile(m.mp4, cancelled).video.empty());
    EXPECT_TRUE(probeMediaStreamsOfBytes(fileBytes(m.mpg), cancelled).video.empty());
    EXPECT_GT(asked, 0);
}

} // namespace
} // namespace fenk::qtquick
