#include "platform/qt-quick/media_preflight.h"

#include "helper_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace fenk::qtquick {
namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// A short tone MP3 made once per run with ffmpeg.
QByteArray toneMp3()
{
    static const QByteArray bytes = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"tone.mp3"_s);
        QProcess ffmpeg;
        ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                   u"sine=frequency=440:duration=0.5:sample_rate=44100"_s, u"-c:a"_s, u"libmp3lame"_s,
                                   u"-y"_s, path});
        ffmpeg.waitForFinished(60000);
        return readFile(path);
    }();
    return bytes;
}

// CD+G packets as the disc writes them: each a graphics command with a
// memory preset.
QByteArray cdgBytes(int packets)
{
    QByteArray bytes(packets * 24, '\0');
    for (int i = 0; i < packets; ++i) {
        bytes[i * 24] = 9;
        bytes[i * 24 + 1] = 1;
    }
    return bytes;
}

void writeMp3(const QString& path)
{
    ASSERT_FALSE(toneMp3().isEmpty()) << "ffmpeg made no MP3";
    writeFile(path, toneMp3());
}

// An MP3 whose ID3 tag holds the mutagen frame given as a Python expression.
void writeTaggedMp3(const QString& path, const QString& frame)
{
    writeMp3(path);
    run(u"/usr/bin/python3"_s,
        {u"-c"_s, u"import sys\nfrom mutagen.id3 import ID3, SYLT\ntag = ID3()\ntag.add("_s + frame
                      + u")\ntag.save(sys.argv[1], v2_version=4)\n"_s,
         path});
}

// A karaoke ZIP of an MP3 and its CD+G file, written with Python's zipfile.
void writeKaraokeZip(const QDir& dir, const QString& name)
{
    writeMp3(dir.filePath(u"work/song.mp3"_s));
    writeFile(dir.filePath(u"work/song.cdg"_s), cdgBytes(300));
    run(u"/usr/bin/python3"_s, {u"-c"_s,
                                u"import sys, zipfile\n"
                                "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                "    z.write(sys.argv[2], 'song.mp3')\n"
                                "    z.write(sys.argv[3], 'song.cdg')\n"_s,
                                dir.filePath(name), dir.filePath(u"work/song.mp3"_s), dir.filePath(u"work/song.cdg"_s)});
}

QByteArray ultraStarText(const char* audio)
{
    return QByteArray("#TITLE:T\n#ARTIST:A\n#MP3:") + audio + "\n#BPM:15\n: 0 1 0 la\nE\n";
}

QVariantMap songAt(const QString& path, const QString& format = {}, const QString& cdgPath = {})
{
    return {{u"songId"_s, 7},       {u"title"_s, u"Title"_s}, {u"artist"_s, u"Artist"_s},
            {u"path"_s, path},      {u"format"_s, format},    {u"cdgPath"_s, cdgPath}};
}

const QString kSymlinkDetail =
    u"Playback does not follow symbolic links. Copy the file into the library folder or replace the link with the file itself."_s;

TEST(MediaPreflight, FixtureLibrary)
{
    struct Case {
        const char* name;
        QVariantMap (*arrange)(const QDir& dir);
        QString issue; // empty: the song is fine
        QString detail;
        const char* cdgName; // the row's "cdgPath" inside the folder; null: not compared
        int decoded;         // finished test decodes
    };
    const Case kCases[] = {
        {"an MP3 with one matching CD+G file",
         [](const QDir& d) {
             writeMp3(d.filePath(u"song.mp3"_s));
             writeFile(d.filePath(u"song.cdg"_s), cdgBytes(300));
             return songAt(d.filePath(u"song.mp3"_s), u"mp3"_s);
         },
         {}, {}, nullptr, 1},
        {"an MP3 without CD+G, lyric companion or embedded lyrics",
         [](const QDir& d) {
             writeMp3(d.filePath(u"song.mp3"_s));
             return songAt(d.filePath(u"song.mp3"_s), u"mp3"_s);
         },
         u"Missing CDG"_s, {}, "", 0},
        {"an MP3 with one matching LRC needs no CD+G file",
         [](const QDir& d) {
             writeMp3(d.filePath(u"song.mp3"_s));
             writeFile(d.filePath(u"song.lrc"_s), "[00:00.10]Hello\n[00:00.30]World\n");
             return songAt(d.filePath(u"song.mp3"_s), u"mp3"_s);
         },
         {}, {}, nullptr, 1},
        {"an MP3 with two matching CD+G files",
         [](const QDir& d) {
             writeMp3(d.filePath(u"song.mp3"_s));
             writeFile(d.filePath(u"song.cdg"_s), cdgBytes(300));
             writeFile(d.filePath(u"SONG.CDG"_s), cdgBytes(300));
             return songAt(d.filePath(u"song.mp3"_s), u"mp3"_s);
         },
         u"Ambiguous CDG companions"_s,
         u"More than one recognized companion matches this song. Keep one matching CDG companion in this folder."_s, "",
         0},
        {"an MP3 with two matching LRC files",
         [](const QDir& d) {
             writeMp3(d.filePath(u"song.mp3"_s));
             writeFile(d.filePath(u"song.lrc"_s), "[00:00.10]Hello\n");
             writeFile(d.filePath(u"SONG.lrc"_s), "[00:00.10]Hello\n");
             writeFile(d.filePath(u"song.cdg"_s), cdgBytes(300));
             return songAt(d.filePath(u"song.mp3"_s), u"mp3"_s);
         },
         u"Invalid lyric companion"_s, u"Ambiguous lyric companions for LRC"_s, "", 0},
        {"an MP3 with an unusable SYLT record",
         [](const QDir& d) {
             writeTaggedMp3(d.filePath(u"song.mp3"_s),
                            u"SYLT(encoding=3, lang='eng', format=1, type=1, desc='', text=[('one', 10), ('two', 20)])"_s);
             writeFile(d.filePath(u"song.cdg"_s), cdgBytes(300));
             return songAt(d.filePath(u"song.mp3"_s), u"mp3"_s);
         },
         u"Invalid embedded lyrics"_s, u"MPEG-frame timestamps require explicit time conversion"_s, "", 0},
        {"a listed CD+G path that is gone skips the lyric check and the lookup",
         [](const QDir& d) {
             writeMp3(d.filePath(u"song.mp3"_s));
             // Both would count if they were looked at.
             writeFile(d.filePath(u"song.cdg"_s), cdgBytes(300));
             writeFile(d.filePath(u"song.lrc"_s), "[00:00.10]Hello\n");
             return songAt(d.filePath(u"song.mp3"_s), u"mp3"_s, d.filePath(u"gone.cdg"_s));
         },
         u"Missing CDG"_s, {}, "gone.cdg", 0},
        {"a path that does not exist",
         [](const QDir& d) { return songAt(d.filePath(u"absent.mp3"_s), u"mp3"_s); }, u"Missing media"_s, {}, "", 0},
        {"a folder in place of the file",
         [](const QDir& d) {
             d.mkpath(u"folder.mp3"_s);
             return songAt(d.filePath(u"folder.mp3"_s), u"mp3"_s);
         },
         u"Missing media"_s, {}, "", 0},
        {"a dangling symbolic link",
         [](const QDir& d) {
             QFile::link(d.filePath(u"absent.mp3"_s), d.filePath(u"link.mp3"_s));
             return songAt(d.filePath(u"link.mp3"_s), u"mp3"_s);
         },
         u"Missing media"_s, {}, "", 0},
        {"a symbolic link to a valid MP3 has its own title",
         [](const QDir& d) {
             writeMp3(d.filePath(u"real.mp3"_s));
             writeFile(d.filePath(u"link.cdg"_s), cdgBytes(300));
             QFile::link(d.filePath(u"real.mp3"_s), d.filePath(u"link.mp3"_s));
             return songAt(d.filePath(u"link.mp3"_s), u"mp3"_s);
         },
         u"Symbolic link not supported"_s, kSymlinkDetail, "", 0},
        {"an unknown extension without an MP3 or MP4 signature",
         [](const QDir& d) {
             writeFile(d.filePath(u"song.xyz"_s), "plain words, no media here\n");
             return songAt(d.filePath(u"song.xyz"_s), u"xyz"_s);
         },
         u"Unsupported media"_s,
         u"This file does not match a supported media extension or recognized MP3/MP4 signature."_s, "", 0},
        {"the same bytes named .mp3 are judged as an MP3, which needs a CD+G file",
         [](const QDir& d) {
             writeFile(d.filePath(u"song.mp3"_s), "plain words, no media here\n");
             return songAt(d.filePath(u"song.mp3"_s), u"mp3"_s);
         },
         u"Missing CDG"_s, {}, "", 0},
        {"MP3 bytes without an extension are judged by their signature",
         [](const QDir& d) {
             writeMp3(d.filePath(u"song"_s));
             writeFile(d.filePath(u"song.cdg"_s), cdgBytes(300));
             return songAt(d.filePath(u"song"_s));
         },
         {}, {}, nullptr, 1},
        {"a karaoke ZIP only gets its directory validated",
         [](const QDir& d) {
             writeKaraokeZip(d, u"song.zip"_s);
             return songAt(d.filePath(u"song.zip"_s), u"zip"_s);
         },
         {}, {}, nullptr, 0},
        {"a karaoke ZIP with a damaged directory",
         [](const QDir& d) {
             writeKaraokeZip(d, u"song.zip"_s);
             QByteArray bytes = readFile(d.filePath(u"song.zip"_s));
             const qsizetype directory = bytes.lastIndexOf("PK\x01\x02");
             EXPECT_GT(directory, 0);
             bytes[directory + 2] = 'X';
             writeFile(d.filePath(u"song.zip"_s), bytes);
             return songAt(d.filePath(u"song.zip"_s), u"zip"_s);
         },
         u"Invalid karaoke archive"_s, u"Invalid ZIP directory signature/count"_s, "", 0},
        {"an UltraStar song is test-decoded through its audio file",
         [](const QDir& d) {
             writeMp3(d.filePath(u"star/song.mp3"_s));
             writeFile(d.filePath(u"star/song.txt"_s), ultraStarText("song.mp3"));
             return songAt(d.filePath(u"star/song.txt"_s), u"txt"_s);
         },
         {}, {}, nullptr, 1},
        {"an UltraStar text whose audio leaves its folder",
         [](const QDir& d) {
             writeMp3(d.filePath(u"outside.mp3"_s));
             writeFile(d.filePath(u"star/song.txt"_s), ultraStarText("../outside.mp3"));
             return songAt(d.filePath(u"star/song.txt"_s), u"txt"_s);
         },
         u"Invalid UltraStar song"_s, u"UltraStar audio escapes asset root"_s, "", 0},
        {"a text file named .mp3 next to a CD+G file",
         [](const QDir& d) {
             writeFile(d.filePath(u"song.mp3"_s), "plain words, no media here\n");
             writeFile(d.filePath(u"song.cdg"_s), cdgBytes(300));
             return songAt(d.filePath(u"song.mp3"_s), u"mp3"_s);
         },
         u"Audio cannot be decoded"_s, u"Invalid data found when processing input"_s, "song.cdg", 1},
        {"an MP4 video gets the existence and readability tests only",
         [](const QDir& d) {
             run(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=duration=1:size=64x48:rate=10"_s,
                               u"-an"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-y"_s, d.filePath(u"clip.mp4"_s)});
             return songAt(d.filePath(u"clip.mp4"_s), u"mp4"_s);
         },
         {}, {}, nullptr, 0},
    };
    for (const Case& c : kCases) {
        QTemporaryDir temporary;
        const QDir dir(temporary.path());
        const QVariantMap song = c.arrange(dir);
        const QVariantMap result = buildMediaPreflightResult({song}, 10, {}, {}, {});
        EXPECT_EQ(result.value(u"checked"_s).toInt(), 1) << c.name;
        EXPECT_EQ(result.value(u"decoderChecked"_s).toInt(), c.decoded) << c.name;
        EXPECT_EQ(result.value(u"decoderTotalMs"_s).toDouble() > 0, c.decoded > 0) << c.name;
        EXPECT_EQ(result.value(u"issueCount"_s).toInt(), c.issue.isEmpty() ? 0 : 1) << c.name;
        EXPECT_FALSE(result.value(u"capped"_s).toBool()) << c.name;
        const QVariantList issues = result.value(u"issues"_s).toList();
        ASSERT_EQ(issues.size(), c.issue.isEmpty() ? 0 : 1) << c.name;
        if (issues.isEmpty())
            continue;
        const QVariantMap row = issues.first().toMap();
        EXPECT_EQ(row.value(u"issue"_s).toString(), c.issue) << c.name;
        EXPECT_EQ(row.contains(u"detail"_s), !c.detail.isEmpty()) << c.name;
        EXPECT_EQ(row.value(u"detail"_s).toString(), c.detail) << c.name;
        EXPECT_EQ(row.value(u"mediaPath"_s).toString(), song.value(u"path"_s).toString()) << c.name;
        if (c.cdgName != nullptr) {
            EXPECT_EQ(row.value(u"cdgPath"_s).toString(), *c.cdgName ? dir.filePath(QString::fromUtf8(c.cdgName)) : QString())
                << c.name;
        }
        // The rest of the row is the song's own map.
        EXPECT_EQ(row.value(u"songId"_s).toInt(), 7) << c.name;
        EXPECT_EQ(row.value(u"title"_s).toString(), u"Title"_s) << c.name;
        EXPECT_EQ(row.value(u"artist"_s).toString(), u"Artist"_s) << c.name;
        EXPECT_EQ(row.value(u"format"_s).toString(), song.value(u"format"_s).toString()) << c.name;
    }
}

// Counting, the row limit and cancellation over a small library: two healthy
// MP3+G pairs, a WAV without companions and two missing files.
TEST(MediaPreflight, CountsRowLimitAndCancellation)
{
    QTemporaryDir temporary;
    const QDir dir(temporary.path());
    for (const QString& stem : {u"one"_s, u"two"_s}) {
        writeMp3(dir.filePath(stem + u".mp3"_s));
        writeFile(dir.filePath(stem + u".cdg"_s), cdgBytes(300));
    }
    run(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=0.3"_s, u"-y"_s,
                      dir.filePath(u"plain.wav"_s)});
    const QVariant one = songAt(dir.filePath(u"one.mp3"_s), u"mp3"_s);
    const QVariant two = songAt(dir.filePath(u"two.mp3"_s), u"mp3"_s);
    const QVariant wav = songAt(dir.filePath(u"plain.wav"_s), u"wav"_s);
    QVariantMap firstGone = songAt(dir.filePath(u"gone-1.mp3"_s), u"mp3"_s);
    firstGone.insert(u"songId"_s, 1);
    QVariantMap secondGone = songAt(dir.filePath(u"gone-2.mp3"_s), u"mp3"_s);
    secondGone.insert(u"songId"_s, 2);

    // The probe of a row: each call is counted and answers with the row's
    // verdicts in turn; a call past them fails the test.
    struct Verdict {
        AudioProbeStatus status;
        const char* message;
        double elapsedMs;
    };
    const Verdict kDecoded{AudioProbeStatus::Decoded, "", 10};
    const QString kTimeout = u"Audio decoder did not produce a buffer within five seconds"_s;
    struct Case {
        const char* name;
        QList<QVariant> songs;
        int rowLimit;
        int cancelAtProbeCall; // the cancel predicate answers true from this probe call on; 0: never, -1: at once
        bool pairWav;
        std::vector<Verdict> verdicts;
        int checked, decoderChecked, issueCount;
        double totalMs, maxMs;
        bool capped;
        std::vector<int> rowIds; // "songId" of each kept row
    };
    const Case kCases[] = {
        {"an empty snapshot", {}, 10, 0, false, {}, 0, 0, 0, 0, 0, false, {}},
        {"cancellation before the first song", {one, firstGone}, 10, -1, false, {}, 0, 0, 0, 0, 0, false, {}},
        {"a row limit of 0 keeps no rows", {firstGone}, 0, 0, false, {}, 1, 0, 1, 0, 0, true, {}},
        {"a negative row limit counts as 0", {firstGone}, -3, 0, false, {}, 1, 0, 1, 0, 0, true, {}},
        {"rows stop at the limit, the count goes on", {firstGone, secondGone}, 1, 0, false, {}, 2, 0, 2, 0, 0, true, {1}},
        {"rows at exactly the limit are not capped", {firstGone, one, secondGone}, 2, 0, false, {kDecoded}, 3, 1, 2, 10, 10,
         false, {1, 2}},
        {"decode times add up and the longest is kept, failures among them",
         {one, two},
         10,
         0,
         false,
         {{AudioProbeStatus::Failed, "Audio decoder did not produce a buffer within five seconds", 5000}, kDecoded},
         2,
         2,
         1,
         5010,
         5000,
         false,
         {7}},
        {"cancellation during the second decode keeps the first song's counts", {one, two}, 10, 2, false,
         {kDecoded, kDecoded}, 1, 1, 0, 10, 10, false, {}},
        {"a cancelled probe ends the run without counting the song", {one, two}, 10, 0, false,
         {kDecoded, {AudioProbeStatus::Cancelled, "", 3}}, 1, 1, 0, 10, 10, false, {}},
        {"a WAV without lyrics plays alone", {wav}, 10, 0, false, {kDecoded}, 1, 1, 0, 10, 10, false, {}},
        {"a WAV needs a CD+G file when its format pairs", {wav}, 10, 0, true, {}, 1, 0, 1, 0, 0, false, {7}},
    };
    for (const Case& c : kCases) {
        std::size_t calls = 0;
        const auto cancelled = [&c, &calls] {
            return c.cancelAtProbeCall < 0 || (c.cancelAtProbeCall > 0 && calls >= std::size_t(c.cancelAtProbeCall));
        };
        const auto probe = [&c, &calls](const QString&, const std::function<bool()>&) {
            AudioProbeResult result;
            EXPECT_LT(calls, c.verdicts.size()) << c.name;
            if (calls < c.verdicts.size()) {
                const Verdict& verdict = c.verdicts[calls];
                result.status = verdict.status;
                result.message = QString::fromUtf8(verdict.message);
                result.elapsedMilliseconds = verdict.elapsedMs;
            }
            ++calls;
            return result;
        };
        const auto pairing = [&c](const QString& format) { return c.pairWav && format == u"wav"_s; };
        const QVariantMap result = buildMediaPreflightResult(c.songs, c.rowLimit, cancelled, pairing, probe);
        EXPECT_EQ(result.keys(), (QStringList{u"capped"_s, u"checked"_s, u"decoderChecked"_s, u"decoderMaxMs"_s,
                                              u"decoderTotalMs"_s, u"issueCount"_s, u"issues"_s}))
            << c.name;
        EXPECT_EQ(result.value(u"checked"_s).toInt(), c.checked) << c.name;
        EXPECT_EQ(result.value(u"decoderChecked"_s).toInt(), c.decoderChecked) << c.name;
        EXPECT_EQ(result.value(u"issueCount"_s).toInt(), c.issueCount) << c.name;
        EXPECT_DOUBLE_EQ(result.value(u"decoderTotalMs"_s).toDouble(), c.totalMs) << c.name;
        EXPECT_DOUBLE_EQ(result.value(u"decoderMaxMs"_s).toDouble(), c.maxMs) << c.name;
        EXPECT_EQ(result.value(u"capped"_s).toBool(), c.capped) << c.name;
        std::vector<int> ids;
        for (const QVariant& row : result.value(u"issues"_s).toList())
            ids.push_back(row.toMap().value(u"songId"_s).toInt());
        EXPECT_EQ(ids, c.rowIds) << c.name;
        EXPECT_EQ(calls, c.cancelAtProbeCall < 0 ? 0 : c.verdicts.size()) << c.name;
    }

    // The timed-out decode's row carries the probe's message.
    const QVariantMap timedOut = buildMediaPreflightResult(
        {one}, 10, {}, {}, [&kTimeout](const QString&, const std::function<bool()>&) {
            AudioProbeResult result;
            result.message = kTimeout;
            result.elapsedMilliseconds = 5001;
            return result;
        });
    const QVariantMap row = timedOut.value(u"issues"_s).toList().value(0).toMap();
    EXPECT_EQ(row.value(u"issue"_s).toString(), u"Audio cannot be decoded"_s);
    EXPECT_EQ(row.value(u"detail"_s).toString(), kTimeout);
    EXPECT_EQ(row.value(u"cdgPath"_s).toString(), dir.filePath(u"one.cdg"_s)) << "the companion the lookup found";
    EXPECT_DOUBLE_EQ(timedOut.value(u"decoderMaxMs"_s).toDouble(), 5001);
}

// Root reads anything, so the unreadable file is checked as nobody.
TEST(MediaPreflight, AFileTheUserCannotReadIsUnreadableMedia)
{
    QTemporaryDir temporary;
    const QDir dir(temporary.path());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    writeMp3(dir.filePath(u"open.mp3"_s));
    writeFile(dir.filePath(u"open.cdg"_s), cdgBytes(300));
    writeMp3(dir.filePath(u"closed.mp3"_s));
    writeFile(dir.filePath(u"closed.cdg"_s), cdgBytes(300));
    for (const char* name : {"open.mp3", "open.cdg", "closed.cdg"})
        ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(QString::fromUtf8(name))).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(u"closed.mp3"_s)).constData(), ::geteuid() == 0 ? 0600 : 0000), 0);
    struct Case {
        const char* name;
        const char* file;
        QByteArray issue;
    };
    const Case kCases[] = {
        {"a file nobody may read", "open.mp3", "ok"},
        {"a file only its owner may read", "closed.mp3", "Unreadable media"},
    };
    for (const Case& c : kCases) {
        const QString path = dir.filePath(QString::fromUtf8(c.file));
        QStringList arguments{QStringLiteral(FENK_CHILD_HELPER), u"preflight"_s, path};
        QString program = arguments.takeFirst();
        if (::geteuid() == 0) {
            arguments.prepend(program);
            arguments = QStringList{u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s} + arguments;
            program = u"setpriv"_s;
        }
        HelperProcess helper(program, arguments);
        ASSERT_TRUE(helper.started()) << c.name;
        EXPECT_EQ(helper.readLine(QProcess::StandardOutput), c.issue) << c.name;
        EXPECT_TRUE(helper.finish()) << c.name;
    }
}

} // namespace
} // namespace fenk::qtquick
