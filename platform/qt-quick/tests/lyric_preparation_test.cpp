#include "platform/qt-quick/embedded_lyrics.h"
#include "platform/qt-quick/lyric_preparation.h"
#include "platform/qt-quick/lyric_selection_settings.h"
#include "platform/qt-quick/lyric_timeline_job.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/ultrastar_preparation.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/wait_for.h"

#include "core/media/media_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

using namespace Qt::StringLiterals;

// Failure messages show texts as text.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a short Python program with mutagen (Debian's python3-mutagen, hence
// the system interpreter); the media path is its argument.
void runPython(const QString& program, const QStringList& arguments)
{
    QProcess python;
    python.start(u"/usr/bin/python3"_s, QStringList{u"-c"_s, program} + arguments);
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

// A short silent MP3 made once per run with ffmpeg.
QByteArray silentMp3()
{
    static const QByteArray bytes = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"silence.mp3"_s);
        QProcess ffmpeg;
        ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"anullsrc=r=44100:cl=mono"_s,
                                   u"-t"_s, u"0.2"_s, u"-c:a"_s, u"libmp3lame"_s, u"-y"_s, path});
        ffmpeg.waitForFinished(30000);
        return readFile(path);
    }();
    return bytes;
}

// Writes an MP3 and tags it with the frames the Python expression lists
// (ID3, SYLT and USLT of mutagen.id3 are in scope).
void writeTaggedMp3(const QString& path, const QString& frames)
{
    ASSERT_FALSE(silentMp3().isEmpty()) << "ffmpeg made no MP3";
    writeFile(path, silentMp3());
    runPython(u"import sys\nfrom mutagen.id3 import ID3, SYLT, USLT\ntag = ID3()\nfor frame in ["_s + frames
                  + u"]:\n    tag.add(frame)\ntag.save(sys.argv[1], v2_version=4)\n"_s,
              {path});
}

QString sylt(const char* language, int format, int type, const char* description = "")
{
    return u"SYLT(encoding=3, lang='%1', format=%2, type=%3, desc='%4', text=[('one', 1000), ('two', 2000)])"_s
        .arg(QString::fromLatin1(language))
        .arg(format)
        .arg(type)
        .arg(QString::fromLatin1(description));
}

QString uslt(const char* language, const char* text)
{
    return u"USLT(encoding=3, lang='%1', desc='', text='%2')"_s.arg(QString::fromLatin1(language), QString::fromLatin1(text));
}

QString profileOf(const FenkLyricPreparation& preparation)
{
    return QString::fromUtf8(fenk_lyric_timeline_profile(preparation.timeline.get()));
}

QString firstCueText(const FenkLyricPreparation& preparation)
{
    fenk_lyric_cue cue{};
    if (fenk_lyric_timeline_cue(preparation.timeline.get(), 0, &cue) == 0)
        return {};
    return QString::fromUtf8(cue.text);
}

const QString kOversized = u"Lyrics must be a regular file within the 256 KiB limit"_s;

// Each test gets its own settings store in a folder of its own.
class LyricSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_settingsDir.isValid());
        QCoreApplication::setOrganizationName(u"fenk-lyric-tests"_s);
        QCoreApplication::setApplicationName(u"Preparation"_s);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QSettings().clear();
    }

    QTemporaryDir m_settingsDir;
};

} // namespace

// ---- companion files

TEST(ExternalLyrics, CompanionSearchAndBoundedRead)
{
    const QByteArray kLrc = "[00:01.00]Hello\n[00:02.00]World\n";
    struct Case {
        const char* name;
        void (*arrange)(const QDir& dir, const QByteArray& lrc);
        const char* media;
        QString profile; // empty: no timeline
        QString error;
        const char* source; // file name of the expected source, or empty
    };
    const Case kCases[] = {
        {"the LRC wins over the SRT, which is never read",
         [](const QDir& d, const QByteArray& lrc) {
             writeFile(d.filePath(u"song.lrc"_s), lrc);
             // A folder as the SRT would fail if it were read.
             d.mkdir(u"song.srt"_s);
         },
         "song.mp3", u"lrc-line"_s, {}, "song.lrc"},
        {"two LRC names that differ in case are ambiguous",
         [](const QDir& d, const QByteArray& lrc) {
             writeFile(d.filePath(u"song.lrc"_s), lrc);
             writeFile(d.filePath(u"SONG.lrc"_s), lrc);
         },
         "song.mp3", {}, u"Ambiguous lyric companions for LRC"_s, ""},
        {"an upper-case suffix and name still match",
         [](const QDir& d, const QByteArray& lrc) { writeFile(d.filePath(u"Song.LRC"_s), lrc); }, "song.mp3",
         u"lrc-line"_s, {}, "Song.LRC"},
        {"a language-tagged name is no companion",
         [](const QDir& d, const QByteArray& lrc) { writeFile(d.filePath(u"song.en.lrc"_s), lrc); }, "song.mp3", {}, {},
         ""},
        {"only a WebVTT companion",
         [](const QDir& d, const QByteArray&) {
             writeFile(d.filePath(u"song.vtt"_s), "WEBVTT\n\n00:01.000 --> 00:02.000\nHello\n");
         },
         "song.mp3", u"webvtt-cue-inline"_s, {}, "song.vtt"},
        {"a WAV with a WebVTT companion",
         [](const QDir& d, const QByteArray&) {
             writeFile(d.filePath(u"song.vtt"_s), "WEBVTT\n\n00:01.000 --> 00:02.000\nHello\n");
         },
         "song.wav", u"webvtt-cue-inline"_s, {}, "song.vtt"},
        {"an SRT companion",
         [](const QDir& d, const QByteArray&) {
             writeFile(d.filePath(u"song.srt"_s), "1\n00:00:01,000 --> 00:00:02,000\nHello\n");
         },
         "song.flac", u"srt-plain"_s, {}, "song.srt"},
        {"a companion of exactly 256 KiB is read",
         [](const QDir& d, const QByteArray& lrc) {
             writeFile(d.filePath(u"song.lrc"_s), lrc + QByteArray(262144 - lrc.size(), '\n'));
         },
         "song.mp3", u"lrc-line"_s, {}, "song.lrc"},
        {"one byte more is refused",
         [](const QDir& d, const QByteArray& lrc) {
             writeFile(d.filePath(u"song.lrc"_s), lrc + QByteArray(262145 - lrc.size(), '\n'));
         },
         "song.mp3", {}, kOversized, "song.lrc"},
        {"a symbolic link to a small file is refused",
         [](const QDir& d, const QByteArray& lrc) {
             writeFile(d.filePath(u"target.txt"_s), lrc);
             QFile::link(d.filePath(u"target.txt"_s), d.filePath(u"song.lrc"_s));
         },
         "song.mp3", {}, kOversized, "target.txt"},
        {"a folder named like the companion is refused",
         [](const QDir& d, const QByteArray&) { d.mkdir(u"song.lrc"_s); }, "song.mp3", {}, kOversized, "song.lrc"},
        {"an LRC that parses only with word timing",
         [](const QDir& d, const QByteArray&) {
             writeFile(d.filePath(u"song.lrc"_s), "[00:01.00]<00:01.00>Hel<00:01.40>lo<00:02.00>\n");
         },
         "song.mp3", u"lrc-angle-word"_s, {}, "song.lrc"},
        {"an empty LRC gives the parser's error",
         [](const QDir& d, const QByteArray&) { writeFile(d.filePath(u"song.lrc"_s), {}); }, "song.mp3", {},
         u"Invalid lyric input buffer/size"_s, "song.lrc"},
        {"no companion at all", [](const QDir&, const QByteArray&) {}, "song.mp3", {}, {}, ""},
    };
    for (const Case& c : kCases) {
        QTemporaryDir temporary;
        const QDir dir(temporary.path());
        const QString media = dir.filePath(QString::fromLatin1(c.media));
        writeFile(media, "media");
        c.arrange(dir, kLrc);
        const FenkLyricPreparation result = fenkPrepareExternalLyrics(media, nullptr, {});
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(profileOf(result), c.profile) << c.name;
        EXPECT_EQ(result.timeline != nullptr, !c.profile.isEmpty()) << c.name;
        const QString source = *c.source ? QFileInfo(dir.filePath(QString::fromLatin1(c.source))).canonicalFilePath() : QString();
        EXPECT_EQ(result.source, source) << c.name;
    }
}

TEST(ExternalLyrics, DirectoryEntryLimit)
{
    struct Case {
        const char* name;
        int entries; // the media and the companion included
        QString error;
        bool timeline;
    };
    const Case kCases[] = {
        {"10000 entries are searched completely", 10000, {}, true},
        {"the 10001st entry fails the lookup", 10001, u"Lyric companion lookup exceeds the 10000-entry directory limit"_s,
         false},
    };
    for (const Case& c : kCases) {
        QTemporaryDir temporary;
        const QDir dir(temporary.path());
        writeFile(dir.filePath(u"song.mp3"_s), "media");
        writeFile(dir.filePath(u"song.lrc"_s), "[00:01.00]Hello\n");
        for (int i = 2; i < c.entries; ++i) {
            const QByteArray name = QFile::encodeName(dir.filePath(u"other-%1.txt"_s.arg(i)));
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
        const FenkLyricPreparation result = fenkPrepareExternalLyrics(dir.filePath(u"song.mp3"_s), nullptr, {});
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(result.timeline != nullptr, c.timeline) << c.name;
    }
}

TEST(ExternalLyrics, CancelledOrEmptyGivesTheEmptyRecord)
{
    QTemporaryDir temporary;
    const QDir dir(temporary.path());
    writeFile(dir.filePath(u"song.mp3"_s), "media");
    writeFile(dir.filePath(u"song.lrc"_s), "[00:01.00]Hello\n");
    int calls = 0;
    struct Case {
        const char* name;
        QString media;
        std::shared_ptr<std::atomic_bool> flag;
        std::function<bool()> test;
    };
    const Case kCases[] = {
        {"an empty media path", QString(), nullptr, {}},
        {"the flag set before the call", dir.filePath(u"song.mp3"_s), std::make_shared<std::atomic_bool>(true), {}},
        // Answers true from the second question on: during the directory walk.
        {"cancelled while the folder is read", dir.filePath(u"song.mp3"_s), nullptr, [&calls] { return ++calls > 1; }},
    };
    for (const Case& c : kCases) {
        const FenkLyricPreparation result = fenkPrepareExternalLyrics(c.media, c.flag, c.test);
        EXPECT_EQ(result.timeline, nullptr) << c.name;
        EXPECT_TRUE(result.source.isEmpty()) << c.name;
        EXPECT_TRUE(result.error.isEmpty()) << c.name;
    }
    EXPECT_GT(calls, 1) << "the cancel test was asked during the walk";
}

// ---- lyric cue maps

namespace {

FenkLyricPreparation parsed(int profile, const QByteArray& text)
{
    FenkLyricPreparation preparation;
    preparation.timeline =
        fenkOwnedLyricTimeline(fenk_lyric_timeline_parse(profile, text.constData(), static_cast<std::size_t>(text.size())));
    EXPECT_EQ(fenk_lyric_timeline_ok(preparation.timeline.get()), 1) << fenk_lyric_timeline_error(preparation.timeline.get());
    return preparation;
}

std::vector<std::pair<qint64, qint64>> wordRanges(const QVariantMap& cue)
{
    std::vector<std::pair<qint64, qint64>> ranges;
    for (const QVariant& word : cue.value(u"words"_s).toList())
        ranges.emplace_back(word.toMap().value(u"displayStart"_s).toLongLong(), word.toMap().value(u"displayEnd"_s).toLongLong());
    return ranges;
}

} // namespace

TEST(PreparedLyricsProjection, WordRangesSnapToGraphemeClusters)
{
    using Ranges = std::vector<std::pair<qint64, qint64>>;
    struct Case {
        const char* name;
        QByteArray lrc;
        QString line;
        Ranges ranges;
    };
    const Case kCases[] = {
        {"hello world with two combining marks, two words",
         "[00:01.00]<00:01.00>he\xcc\x81llo <00:02.00>wo\xcc\x88rld", u"he\u0301llo wo\u0308rld"_s, {{0, 7}, {7, 13}}},
        {"a word boundary inside a combining sequence moves outward", "[00:01.00]<00:01.00>he<00:02.00>\xcc\x81llo",
         u"he\u0301llo"_s, {{0, 3}, {1, 6}}},
        {"plain ASCII words", "[00:01.00]<00:01.00>abc<00:01.50>def<00:02.00>ghijk", u"abcdefghijk"_s,
         {{0, 3}, {3, 6}, {6, 11}}},
    };
    for (const Case& c : kCases) {
        const QVariantMap result = fenkProjectPreparedLyrics(parsed(2, c.lrc));
        const QVariantList cues = result.value(u"cues"_s).toList();
        ASSERT_EQ(cues.size(), 1) << c.name;
        const QVariantMap cue = cues.front().toMap();
        EXPECT_EQ(cue.value(u"text"_s).toString(), c.line) << c.name;
        EXPECT_EQ(wordRanges(cue), c.ranges) << c.name;
        EXPECT_EQ(result.value(u"profile"_s).toString(), u"lrc-angle-word"_s) << c.name;
    }
}

TEST(PreparedLyricsProjection, CueMapsCarryEveryKey)
{
    const QVariantMap result = fenkProjectPreparedLyrics(parsed(1, "[00:01.00]One\n[00:02.50]Two\n[00:04.00]Three\n"));
    const QVariantList cues = result.value(u"cues"_s).toList();
    ASSERT_EQ(cues.size(), 3);
    const QVariantMap first = cues.at(0).toMap();
    EXPECT_EQ(first.value(u"startMs"_s).toLongLong(), 1000);
    EXPECT_EQ(first.value(u"text"_s).toString(), u"One"_s);
    EXPECT_TRUE(first.contains(u"endMs"_s) && first.contains(u"hasEnd"_s) && first.contains(u"voice"_s));
    EXPECT_TRUE(first.value(u"words"_s).toList().isEmpty());
    EXPECT_EQ(cues.at(1).toMap().value(u"startMs"_s).toLongLong(), 2500);
    EXPECT_EQ(cues.at(2).toMap().value(u"text"_s).toString(), u"Three"_s);
    EXPECT_EQ(result.value(u"profile"_s).toString(), u"lrc-line"_s);
    EXPECT_EQ(result.value(u"error"_s).toString(), QString());

    FenkLyricPreparation failed;
    failed.error = u"Lyrics require decoded UTF-8 without NUL"_s;
    const QVariantMap empty = fenkProjectPreparedLyrics(failed);
    EXPECT_EQ(empty.keys(), (QStringList{u"cues"_s, u"error"_s, u"profile"_s}));
    EXPECT_TRUE(empty.value(u"cues"_s).toList().isEmpty());
    EXPECT_TRUE(empty.value(u"profile"_s).toString().isEmpty());
    EXPECT_EQ(empty.value(u"error"_s).toString(), failed.error);
}

// ---- embedded records

namespace {

FenkEmbeddedLyricRecords recordsOf(const char* json)
{
    FenkEmbeddedLyricRecords records;
    records.records = QJsonDocument::fromJson(QByteArray(json)).array();
    EXPECT_FALSE(records.records.isEmpty()) << json;
    return records;
}

FenkEmbeddedLyricSelection chosen(const char* kind, const char* language, const char* description = "")
{
    return {true, QString::fromLatin1(kind), QString::fromLatin1(language), QString::fromLatin1(description)};
}

} // namespace

TEST(EmbeddedLyrics, InspectionOfTaggedFiles)
{
    struct Case {
        const char* name;
        QString frames; // mutagen frames; empty: the raw bytes below
        QByteArray raw;
        FenkEmbeddedLyricSelection selection;
        QString inspectError;
        int records;
        QString profile;
        QString selectError;
        QString firstText;
    };
    const Case kCases[] = {
        {"no ID3 tag: no records, no error", {}, "\xff\xfb\x90\x00 not a tag", {}, {}, 0, {}, {}, {}},
        {"no tag but a saved choice", {}, "\xff\xfb\x90\x00 not a tag", chosen("plain", "deu"), {}, 0, {},
         u"Selected embedded lyric record is missing"_s, {}},
        {"a header announcing more than the file", {}, QByteArray("ID3\x04\x00\x00\x00\x00\x7f\x7f", 10) + "short", {},
         u"Invalid or over-limit leading ID3 tag"_s, 0, {}, {}, {}},
        {"a tag of exactly 10 bytes", {}, QByteArray("ID3\x04\x00\x00\x00\x00\x00\x00", 10), {}, {}, 0, {}, {}, {}},
        {"one plain record", uslt("eng", "Hello there"), {}, {}, {}, 1, u"id3-uslt-untimed"_s, {}, u"Hello there"_s},
        {"plain and synchronized: the synchronized one", uslt("eng", "Plain") + u", "_s + sylt("eng", 2, 1), {}, {}, {}, 2,
         u"id3-sylt-milliseconds"_s, {}, u"onetwo"_s},
        {"two plain without a choice", uslt("eng", "English") + u", "_s + uslt("deu", "Deutsch"), {}, {}, {}, 2, {},
         u"Select an embedded lyric language and description; records are ambiguous"_s, {}},
        {"two plain with deu saved", uslt("eng", "English") + u", "_s + uslt("deu", "Deutsch"), {}, chosen("plain", "deu"),
         {}, 2, u"id3-uslt-untimed"_s, {}, u"Deutsch"_s},
        // The tag library lists such a frame as read-only with its own reason.
        {"SYLT with MPEG-frame timestamps", sylt("eng", 1, 1), {}, {}, {}, 1, {},
         u"MPEG-frame timestamps require explicit time conversion"_s, {}},
        {"SYLT with content type 2", sylt("eng", 2, 2), {}, {}, {}, 1, {}, u"Only SYLT lyric content is supported"_s, {}},
    };
    for (const Case& c : kCases) {
        QTemporaryDir temporary;
        const QString media = temporary.filePath(u"song.mp3"_s);
        if (c.frames.isEmpty())
            writeFile(media, c.raw);
        else
            writeTaggedMp3(media, c.frames);
        const FenkEmbeddedLyricRecords records = fenkInspectEmbeddedLyrics(media, nullptr, {});
        EXPECT_EQ(records.error, c.inspectError) << c.name;
        EXPECT_EQ(records.records.size(), c.records) << c.name;
        if (!c.inspectError.isEmpty())
            continue;
        const FenkLyricPreparation prepared = fenkSelectEmbeddedLyrics(records, c.selection);
        EXPECT_EQ(prepared.error, c.selectError) << c.name;
        EXPECT_EQ(profileOf(prepared), c.profile) << c.name;
        EXPECT_EQ(firstCueText(prepared), c.firstText) << c.name;
        EXPECT_TRUE(prepared.source.isEmpty()) << c.name;
    }
}

TEST(EmbeddedLyrics, InspectionFailuresAndCancel)
{
    QTemporaryDir temporary;
    const QString media = temporary.filePath(u"song.mp3"_s);
    writeTaggedMp3(media, uslt("eng", "Hello"));
    const FenkEmbeddedLyricRecords missing = fenkInspectEmbeddedLyrics(temporary.filePath(u"absent.mp3"_s), nullptr, {});
    EXPECT_EQ(missing.error, u"Unable to read embedded lyrics"_s);
    const FenkEmbeddedLyricRecords cancelled =
        fenkInspectEmbeddedLyrics(media, std::make_shared<std::atomic_bool>(true), {});
    EXPECT_TRUE(cancelled.records.isEmpty());
    EXPECT_TRUE(cancelled.error.isEmpty());
    int calls = 0;
    const FenkEmbeddedLyricRecords late = fenkInspectEmbeddedLyrics(media, nullptr, [&calls] { return ++calls > 2; });
    EXPECT_TRUE(late.records.isEmpty()) << "cancelled after the tag was read";
    EXPECT_TRUE(late.error.isEmpty());
}

TEST(EmbeddedLyrics, SelectionOfListedRecords)
{
    // Built as bytes: GCC 12 warns falsely inside chained std::string sums at -O3.
    const std::string manySegments = [] {
        QByteArray json = "[{\"kind\":\"synchronized\",\"language\":\"eng\",\"description\":\"\",\"readOnly\":false,"
                          "\"timestampFormat\":2,\"contentType\":1,\"cues\":[";
        for (int i = 0; i < 4097; ++i)
            json += (i ? "," : "") + QByteArray("{\"time\":") + QByteArray::number(i) + ",\"text\":\"x\"}";
        json += "]}]";
        return json.toStdString();
    }();
    const std::string oneSegment =
        "[{\"kind\":\"synchronized\",\"language\":\"eng\",\"description\":\"\","
        "\"timestampFormat\":2,\"contentType\":1,\"cues\":[{\"time\":4294967295,\"text\":\"last\"}]}]";
    struct Case {
        const char* name;
        std::string json;
        FenkEmbeddedLyricSelection selection;
        QString error;
        QString profile;
    };
    auto segment = [](const char* cue) {
        return (QByteArray("[{\"kind\":\"synchronized\",\"language\":\"eng\",\"description\":\"\","
                           "\"timestampFormat\":2,\"contentType\":1,\"cues\":[")
                + cue + "]}]")
            .toStdString();
    };
    const Case kCases[] = {
        {"a segment time of 1.5", segment("{\"time\":1.5,\"text\":\"a\"}"), {}, u"Invalid embedded lyric segment"_s, {}},
        {"a segment time of -1", segment("{\"time\":-1,\"text\":\"a\"}"), {}, u"Invalid embedded lyric segment"_s, {}},
        {"a segment time of 2^32", segment("{\"time\":4294967296,\"text\":\"a\"}"), {}, u"Invalid embedded lyric segment"_s,
         {}},
        {"a numeric segment text", segment("{\"time\":10,\"text\":5}"), {}, u"Invalid embedded lyric segment"_s, {}},
        {"the largest segment time", oneSegment, {}, {}, u"id3-sylt-milliseconds"_s},
        {"4097 segments", manySegments, {}, u"Too many embedded lyric segments"_s, {}},
        {"no segments", segment(""), {}, u"Invalid SYLT segment count"_s, {}},
        {"a read-only record gives its reason",
         "[{\"kind\":\"plain\",\"language\":\"eng\",\"description\":\"\",\"readOnly\":true,\"reason\":\"Duplicate lyric "
         "identity\",\"text\":\"a\"}]",
         {}, u"Duplicate lyric identity"_s, {}},
        {"a read-only record without a reason",
         "[{\"kind\":\"plain\",\"language\":\"eng\",\"description\":\"\",\"readOnly\":true,\"text\":\"a\"}]", {},
         u"Embedded lyric record is unsupported"_s, {}},
        {"MPEG-frame timestamps on a record that is not read-only",
         "[{\"kind\":\"synchronized\",\"language\":\"eng\",\"description\":\"\",\"readOnly\":false,"
         "\"timestampFormat\":1,\"contentType\":1,\"cues\":[]}]",
         {}, u"MPEG-frame SYLT timing requires explicit conversion"_s, {}},
        {"another timestamp format",
         "[{\"kind\":\"synchronized\",\"language\":\"eng\",\"description\":\"\",\"timestampFormat\":3,\"contentType\":1,"
         "\"cues\":[]}]",
         {}, u"Unsupported SYLT timestamp format"_s, {}},
        {"another kind chosen by its saved key",
         "[{\"kind\":\"chapter\",\"language\":\"eng\",\"description\":\"\"}]", chosen("chapter", "eng"),
         u"Embedded lyric record kind is unsupported"_s, {}},
        {"a saved choice for an absent language", "[{\"kind\":\"plain\",\"language\":\"eng\",\"description\":\"\",\"text\":\"a\"}]",
         chosen("plain", "deu"), u"Selected embedded lyric record is missing"_s, {}},
    };
    for (const Case& c : kCases) {
        const FenkLyricPreparation prepared = fenkSelectEmbeddedLyrics(recordsOf(c.json.c_str()), c.selection);
        EXPECT_EQ(prepared.error, c.error) << c.name;
        EXPECT_EQ(profileOf(prepared), c.profile) << c.name;
    }

    FenkEmbeddedLyricRecords failedInspection;
    failedInspection.error = u"Unable to read complete ID3 tag"_s;
    EXPECT_EQ(fenkSelectEmbeddedLyrics(failedInspection, {}).error, failedInspection.error);
    FenkEmbeddedLyricRecords tooMany;
    for (int i = 0; i < 65; ++i)
        tooMany.records.append(QJsonObject{{u"kind"_s, u"plain"_s}, {u"language"_s, u"l%1"_s.arg(i)}});
    EXPECT_EQ(fenkSelectEmbeddedLyrics(tooMany, {}).error, u"Embedded lyrics exceed the 64-record limit"_s);
}

TEST(EmbeddedLyrics, MediaWithoutExtensionIsRecognisedByContent)
{
    QTemporaryDir temporary;
    const QString media = temporary.filePath(u"song"_s);
    writeTaggedMp3(media, uslt("eng", "Tagged"));
    writeFile(temporary.filePath(u"song.lrc"_s), "[00:01.00]Companion\n");
    const QByteArray path = media.toUtf8();
    const fenk::core::MediaCapability* row = fenk::core::mediaCapabilityForPath(path.toStdString());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->extension, "mp3");
    EXPECT_EQ(firstCueText(fenkPrepareExternalLyrics(media, nullptr, {})), u"Companion"_s);
    EXPECT_EQ(firstCueText(fenkSelectEmbeddedLyrics(fenkInspectEmbeddedLyrics(media, nullptr, {}), {})), u"Tagged"_s);
}

TEST_F(LyricSettings, SelectionKeysAndSavedSelections)
{
    EXPECT_EQ(fenkEmbeddedLyricSelectionKey(u"/m/./a/../song.mp3"_s), fenkEmbeddedLyricSelectionKey(u"/m/song.mp3"_s));
    EXPECT_NE(fenkEmbeddedLyricSelectionKey(u"/m/song.mp3"_s), fenkEmbeddedLyricSelectionKey(u"/m/Song.mp3"_s));
    const QString key = fenkEmbeddedLyricSelectionKey(u"/m/song.mp3"_s);
    EXPECT_TRUE(key.startsWith(u"lyrics/records/"_s));
    EXPECT_EQ(key.size(), 15 + 64);

    struct Case {
        const char* name;
        QByteArray stored; // empty: no entry
        FenkEmbeddedLyricSelection want;
    };
    const QByteArray compact = R"({"description":"Live","kind":"synchronized","language":"deu"})";
    const Case kCases[] = {
        {"no entry", {}, {false, {}, {}, {}}},
        {"a stored choice", compact, {true, u"synchronized"_s, u"deu"_s, u"Live"_s}},
        {"8192 bytes are still parsed", compact + QByteArray(8192 - compact.size(), ' '),
         {true, u"synchronized"_s, u"deu"_s, u"Live"_s}},
        {"8193 bytes read as saved with empty fields", compact + QByteArray(8193 - compact.size(), ' '), {true, {}, {}, {}}},
        {"text that is no JSON", "not json", {true, {}, {}, {}}},
    };
    for (const Case& c : kCases) {
        {
            QSettings settings;
            settings.clear();
            if (!c.stored.isEmpty())
                settings.setValue(key, c.stored);
        }
        const FenkEmbeddedLyricSelection read = fenkSavedEmbeddedLyricSelection(u"/m/song.mp3"_s);
        EXPECT_EQ(read.saved, c.want.saved) << c.name;
        EXPECT_EQ(read.kind, c.want.kind) << c.name;
        EXPECT_EQ(read.language, c.want.language) << c.name;
        EXPECT_EQ(read.description, c.want.description) << c.name;
    }
}

// ---- the store of chosen records

TEST(LyricSelectionStore, EncodeAdmitsOnlySelectionRecords)
{
    auto selection = [](QJsonValue kind, QJsonValue language, QJsonValue description) {
        return QJsonObject{{u"kind"_s, kind}, {u"language"_s, language}, {u"description"_s, description}};
    };
    const qsizetype emptyRecordBytes =
        QJsonDocument(selection(u"plain"_s, u"deu"_s, u""_s)).toJson(QJsonDocument::Compact).size();
    const QString longDescription(8192 - emptyRecordBytes, u'x');
    struct Case {
        const char* name;
        QJsonObject object;
        QByteArray want;
    };
    const Case kCases[] = {
        {"a synchronized record", selection(u"synchronized"_s, u"eng"_s, u"Live"_s),
         R"({"description":"Live","kind":"synchronized","language":"eng"})"},
        {"an empty description", selection(u"plain"_s, u"deu"_s, u""_s), R"({"description":"","kind":"plain","language":"deu"})"},
        {"kind with a capital letter", selection(u"Plain"_s, u"deu"_s, u""_s), {}},
        {"an empty language", selection(u"plain"_s, u""_s, u""_s), {}},
        {"a numeric description", selection(u"plain"_s, u"deu"_s, 3), {}},
        {"a fourth member", [&] {
             QJsonObject o = selection(u"plain"_s, u"deu"_s, u""_s);
             o.insert(u"extra"_s, 1);
             return o;
         }(), {}},
        {"8192 bytes of compact JSON", selection(u"plain"_s, u"deu"_s, longDescription),
         QJsonDocument(selection(u"plain"_s, u"deu"_s, longDescription)).toJson(QJsonDocument::Compact)},
        {"8193 bytes of compact JSON", selection(u"plain"_s, u"deu"_s, longDescription + u'x'), {}},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(fenk::qtquick::fenkEncodeLyricSelection(c.object), c.want) << c.name;
    EXPECT_EQ(QJsonDocument(selection(u"plain"_s, u"deu"_s, longDescription)).toJson(QJsonDocument::Compact).size(), 8192);
}

TEST_F(LyricSettings, SaveStoresRemovesAndRollsBack)
{
    using fenk::qtquick::fenkSaveLyricSelection;
    const QString key = u"lyrics/records/"_s + QString(64, u'a');
    const QJsonObject deu{{u"kind"_s, u"plain"_s}, {u"language"_s, u"deu"_s}, {u"description"_s, u""_s}};
    const QJsonObject eng{{u"kind"_s, u"plain"_s}, {u"language"_s, u"eng"_s}, {u"description"_s, u""_s}};
    const QByteArray deuText = fenk::qtquick::fenkEncodeLyricSelection(deu);
    const QByteArray engText = fenk::qtquick::fenkEncodeLyricSelection(eng);
    auto yes = [] { return true; };
    auto no = [] { return false; };
    auto throws = []() -> bool { throw std::runtime_error("portable document unavailable"); };
    struct Case {
        const char* name;
        QByteArray before; // empty: no entry
        QString key;
        std::optional<QJsonObject> selection;
        std::function<bool()> commit;
        bool result;
        QByteArray after; // empty: no entry
        bool committed;
    };
    const Case kCases[] = {
        {"a new choice is stored", {}, key, deu, yes, true, deuText, true},
        {"a changed choice replaces the old", engText, key, deu, yes, true, deuText, true},
        {"an equal choice still commits", deuText, key, deu, yes, true, deuText, true},
        {"no selection removes the entry", deuText, key, std::nullopt, yes, true, {}, true},
        {"a refused commit restores the old value", engText, key, deu, no, false, engText, true},
        {"a refused commit removes a new entry", {}, key, deu, no, false, {}, true},
        {"a throwing commit restores the old value", engText, key, deu, throws, false, engText, true},
        {"a refused removal keeps the entry", engText, key, std::nullopt, no, false, engText, true},
        {"no commit function", {}, key, deu, {}, false, {}, false},
        {"a key of 63 digits", {}, u"lyrics/records/"_s + QString(63, u'a'), deu, yes, false, {}, false},
        {"a key of 65 digits", {}, u"lyrics/records/"_s + QString(65, u'a'), deu, yes, false, {}, false},
        {"an upper-case digit", {}, u"lyrics/records/"_s + QString(63, u'a') + u'A', deu, yes, false, {}, false},
        {"another prefix", {}, u"lyrics/other/"_s + QString(64, u'a'), deu, yes, false, {}, false},
        {"a selection that does not encode", {}, key,
         QJsonObject{{u"kind"_s, u"Plain"_s}, {u"language"_s, u"deu"_s}, {u"description"_s, u""_s}}, yes, false, {}, false},
    };
    for (const Case& c : kCases) {
        QSettings settings;
        settings.clear();
        if (!c.before.isEmpty())
            settings.setValue(key, c.before);
        settings.sync();
        bool committed = false;
        std::function<bool()> commit;
        if (c.commit)
            commit = [&] {
                committed = true;
                return c.commit();
            };
        EXPECT_EQ(fenkSaveLyricSelection(settings, c.key, c.selection, commit), c.result) << c.name;
        EXPECT_EQ(committed, c.committed) << c.name;
        QSettings reread;
        EXPECT_EQ(reread.contains(key), !c.after.isEmpty()) << c.name;
        EXPECT_EQ(reread.value(key).toByteArray(), c.after) << c.name;
    }
}

TEST_F(LyricSettings, SaveKeepsAtMost4096Entries)
{
    using fenk::qtquick::fenkSaveLyricSelection;
    const QJsonObject deu{{u"kind"_s, u"plain"_s}, {u"language"_s, u"deu"_s}, {u"description"_s, u""_s}};
    QSettings settings;
    for (int i = 0; i < 4096; ++i)
        settings.setValue(u"lyrics/records/%1"_s.arg(i, 64, 16, QChar(u'0')), QByteArray("{}"));
    settings.sync();
    auto yes = [] { return true; };
    const QString stored = u"lyrics/records/%1"_s.arg(7, 64, 16, QChar(u'0'));
    const QString fresh = u"lyrics/records/"_s + QString(64, u'f');
    EXPECT_FALSE(fenkSaveLyricSelection(settings, fresh, deu, yes)) << "a new key beyond 4096 is refused";
    EXPECT_FALSE(settings.contains(fresh));
    EXPECT_TRUE(fenkSaveLyricSelection(settings, stored, deu, yes)) << "a stored key can be replaced";
    EXPECT_TRUE(fenkSaveLyricSelection(settings, stored, std::nullopt, yes)) << "and removed";
    EXPECT_FALSE(settings.contains(stored));
    EXPECT_TRUE(fenkSaveLyricSelection(settings, fresh, deu, yes)) << "4095 entries leave room";
}

TEST_F(LyricSettings, CaptureKeepsOnlyValidRecords)
{
    const QString a = QString(64, u'a');
    const QString b = QString(64, u'b');
    const QByteArray deu = R"({"description":"","kind":"plain","language":"deu"})";
    struct Case {
        const char* name;
        QList<std::pair<QString, QByteArray>> stored; // key inside "lyrics/records", value
        QStringList captured;
    };
    const Case kCases[] = {
        {"nothing stored", {}, {}},
        {"valid records are captured", {{a, deu}, {b, R"({"description":"x","kind":"synchronized","language":"eng"})"}},
         {a, b}},
        {"a value that is no JSON is skipped", {{a, deu}, {b, "{not json"}}, {a}},
        {"a record with an extra member is skipped",
         {{a, deu}, {b, R"({"description":"","kind":"plain","language":"deu","extra":1})"}}, {a}},
        {"a key of 63 digits is skipped", {{a, deu}, {QString(63, u'b'), deu}}, {a}},
        {"an upper-case key is skipped", {{a, deu}, {QString(63, u'b') + u'B', deu}}, {a}},
    };
    for (const Case& c : kCases) {
        QSettings settings;
        settings.clear();
        for (const auto& [key, value] : c.stored)
            settings.setValue(u"lyrics/records/"_s + key, value);
        const QJsonObject captured = fenk::qtquick::fenkCaptureLyricSelections(settings);
        EXPECT_EQ(captured.keys(), c.captured) << c.name;
        for (const auto& [key, value] : c.stored) {
            if (c.captured.contains(key)) {
                EXPECT_EQ(captured.value(key).toObject(), QJsonDocument::fromJson(value).object()) << c.name;
            }
        }
    }
}

TEST_F(LyricSettings, CaptureOfMoreThan4096EntriesIsEmpty)
{
    QSettings settings;
    for (int i = 0; i < 4097; ++i)
        settings.setValue(u"lyrics/records/%1"_s.arg(i, 64, 16, QChar(u'0')),
                          QByteArray(R"({"description":"","kind":"plain","language":"deu"})"));
    EXPECT_TRUE(fenk::qtquick::fenkCaptureLyricSelections(settings).isEmpty());
    settings.remove(u"lyrics/records/%1"_s.arg(0, 64, 16, QChar(u'0')));
    EXPECT_EQ(fenk::qtquick::fenkCaptureLyricSelections(settings).size(), 4096);
}

TEST_F(LyricSettings, ApplyReplacesTheStoredRecordsOrChangesNothing)
{
    const QString a = QString(64, u'a');
    const QString b = QString(64, u'b');
    const QString c = QString(64, u'c');
    const QJsonObject deu{{u"kind"_s, u"plain"_s}, {u"language"_s, u"deu"_s}, {u"description"_s, u""_s}};
    const QJsonObject eng{{u"kind"_s, u"synchronized"_s}, {u"language"_s, u"eng"_s}, {u"description"_s, u"Sync"_s}};
    auto records = [](std::initializer_list<std::pair<QString, QJsonValue>> members) {
        QJsonObject object;
        for (const auto& [key, value] : members)
            object.insert(key, value);
        return QJsonValue(object);
    };
    // Stored before every row, sorted: a and b, and a key of the group that is no record key.
    const QStringList before{a, b, QString(63, u'z')};
    struct Case {
        const char* name;
        QJsonValue value;
        bool result;
        QStringList after;         // child keys of "lyrics/records", sorted
        QString changedKey;        // a key whose stored record becomes `eng`
    };
    QJsonObject tooMany;
    for (int i = 0; i < 4097; ++i)
        tooMany.insert(u"%1"_s.arg(i, 64, 16, QChar(u'0')), deu);
    const Case kCases[] = {
        {"a document without lyric choices leaves the store alone", QJsonValue(QJsonValue::Undefined), true, before, {}},
        {"an empty object removes every entry", QJsonObject(), true, {}, {}},
        {"the document's records replace the store's", records({{b, eng}, {c, deu}}), true, {b, c}, b},
        {"one upper-case key changes nothing", records({{c, deu}, {QString(63, u'd') + u'D', deu}}), false, before, {}},
        {"one record that does not admit changes nothing",
         records({{c, deu}, {a, QJsonObject{{u"kind"_s, u"Plain"_s}, {u"language"_s, u"deu"_s}, {u"description"_s, u""_s}}}}),
         false, before, {}},
        {"a member that is no object changes nothing", records({{c, deu}, {a, 5}}), false, before, {}},
        {"a value that is no object changes nothing", QJsonArray{deu}, false, before, {}},
        {"more than 4096 members change nothing", tooMany, false, before, {}},
    };
    for (const Case& row : kCases) {
        QSettings settings;
        settings.clear();
        for (const QString& key : before)
            settings.setValue(u"lyrics/records/"_s + key, fenk::qtquick::fenkEncodeLyricSelection(deu));
        settings.setValue(u"other/kept"_s, 1);
        settings.sync();
        EXPECT_EQ(fenk::qtquick::fenkApplyLyricSelections(settings, row.value), row.result) << row.name;
        QSettings reread;
        reread.beginGroup(u"lyrics/records"_s);
        QStringList after = reread.childKeys();
        reread.endGroup();
        after.sort();
        EXPECT_EQ(after, row.after) << row.name;
        if (!row.changedKey.isEmpty()) {
            EXPECT_EQ(reread.value(u"lyrics/records/"_s + row.changedKey).toByteArray(),
                      fenk::qtquick::fenkEncodeLyricSelection(eng))
                << row.name;
        }
        EXPECT_TRUE(reread.contains(u"other/kept"_s)) << row.name;
    }
}

// ---- UltraStar song folders

namespace {

QByteArray ultraStarText(const char* audio)
{
    return QByteArray("#TITLE:T\n#ARTIST:A\n#MP3:") + audio + "\n#BPM:15\n: 0 1 0 la\nE\n";
}

} // namespace

TEST(UltraStarPreparation, SongFolders)
{
    QTemporaryDir temporary;
    const QDir root(temporary.path());
    root.mkdir(u"song"_s);
    const QDir dir(root.filePath(u"song"_s));
    writeFile(dir.filePath(u"song.mp3"_s), "audio");
    writeFile(root.filePath(u"outside.mp3"_s), "audio");
    const QByteArray refused = "#TITLE:T\n#ARTIST:A\n#MP3:song.mp3\n#BPM:abc\n: 0 1 0 la\nE\n";
    std::shared_ptr<fenk_lyric_timeline> parseOfRefused =
        fenkOwnedLyricTimeline(fenk_lyric_timeline_parse(5, refused.constData(), static_cast<std::size_t>(refused.size())));
    const QString parserError = QString::fromUtf8(fenk_lyric_timeline_error(parseOfRefused.get()));
    ASSERT_FALSE(parserError.isEmpty());

    struct Case {
        const char* name;
        QByteArray text;
        QString error;
        bool timeline;
    };
    const Case kCases[] = {
        {"a song with its audio", ultraStarText("song.mp3"), {}, true},
        {"text over 256 KiB", ultraStarText("song.mp3") + QByteArray(262145, '\n'), u"UltraStar exceeds text limit"_s, false},
        // The song-text parser refuses a ".." component before the reader walks the folder.
        {"audio outside the folder", ultraStarText("../outside.mp3"), u"UltraStar audio escapes asset root"_s, false},
        {"a text the parser refuses", refused, parserError, false},
        {"a missing audio file", ultraStarText("absent.mp3"), u"UltraStar audio is missing"_s, false},
    };
    for (const Case& c : kCases) {
        writeFile(dir.filePath(u"song.txt"_s), c.text);
        // A non-canonical form of the path: the source is canonical all the same.
        const FenkUltraStarPreparation result = fenkPrepareUltraStar(dir.filePath(u"../song/./song.txt"_s), nullptr);
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(result.timeline != nullptr, c.timeline) << c.name;
        EXPECT_EQ(result.source, c.timeline ? QFileInfo(dir.filePath(u"song.txt"_s)).canonicalFilePath() : QString()) << c.name;
        EXPECT_EQ(result.audioPath, c.timeline ? QFileInfo(dir.filePath(u"song.mp3"_s)).canonicalFilePath() : QString())
            << c.name;
    }
    const FenkUltraStarPreparation cancelled =
        fenkPrepareUltraStar(dir.filePath(u"song.txt"_s), std::make_shared<std::atomic_bool>(true));
    EXPECT_EQ(cancelled.timeline, nullptr);
    EXPECT_TRUE(cancelled.error.isEmpty() && cancelled.source.isEmpty() && cancelled.audioPath.isEmpty());
}

// A cancel that arrives while the reader is inside the song folder: a
// fanotify permission watch holds the reader's open of the song text until
// the test has set the flag, so the reader's next check stops it with its
// own cancel message. The record then carries no error, and nothing else.
TEST(UltraStarPreparation, ACancelWhileTheReaderRunsLeavesNoError)
{
    QTemporaryDir temporary;
    const QDir dir(temporary.path());
    writeFile(dir.filePath(u"song.mp3"_s), "audio");
    const QString text = dir.filePath(u"song.txt"_s);
    writeFile(text, ultraStarText("song.mp3"));
    const int watch = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
    if (watch < 0)
        GTEST_SKIP() << "fanotify permission events need CAP_SYS_ADMIN: " << std::strerror(errno);
    ASSERT_EQ(fanotify_mark(watch, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, QFile::encodeName(text).constData()), 0)
        << std::strerror(errno);
    const auto cancel = std::make_shared<std::atomic_bool>(false);
    FenkUltraStarPreparation result;
    std::thread reader([&] { result = fenkPrepareUltraStar(text, cancel); });
    pollfd waiting{watch, POLLIN, 0};
    const bool opened = ::poll(&waiting, 1, 10'000) == 1;
    EXPECT_TRUE(opened) << "the reader never opened the song text";
    if (opened) {
        fanotify_event_metadata event{};
        EXPECT_EQ(::read(watch, &event, sizeof event), static_cast<ssize_t>(sizeof event));
        cancel->store(true);
        const fanotify_response allow{event.fd, FAN_ALLOW};
        EXPECT_EQ(::write(watch, &allow, sizeof allow), static_cast<ssize_t>(sizeof allow));
        ::close(event.fd);
    }
    reader.join();
    ::close(watch);
    EXPECT_EQ(result.timeline, nullptr);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_TRUE(result.source.isEmpty());
    EXPECT_TRUE(result.audioPath.isEmpty());
}

// ---- the lane-0 job of a lyric timeline preparation

TEST(LyricTimelineJob, SourcesChoicesAndSongsWithPictures)
{
    struct Case {
        const char* name;
        const char* media;
        QString frames; // ID3 frames of an MP3 media file; empty: plain bytes
        QStringList companions;
        FenkEmbeddedLyricSelection saved;
        QString profile;
        QString error;
        QStringList labels;
        int choice;
        QString firstText;
    };
    const QString twoSylt = sylt("eng", 2, 1) + u", "_s + u"SYLT(encoding=3, lang='deu', format=2, type=1, desc='', text=[('eins', 500)])"_s;
    // mutagen writes the frames sorted, so deu comes first in the tag.
    const QStringList twoLabels{u"Automatic"_s, u"deu · Default · Timed"_s, u"eng · Default · Timed"_s};
    const Case kCases[] = {
        {"an MP3 with a companion never reads its tag", "song.mp3", twoSylt, {u"song.lrc"_s}, {}, u"lrc-line"_s, {}, {}, 0,
         u"Companion"_s},
        {"two companions: that error, no embedded fallback", "song.mp3", twoSylt, {u"song.lrc"_s, u"SONG.lrc"_s}, {}, {},
         u"Ambiguous lyric companions for LRC"_s, {}, 0, {}},
        {"two SYLT records without a choice", "song.mp3", twoSylt, {}, {}, {},
         u"Select an embedded lyric language and description; records are ambiguous"_s, twoLabels, 0, {}},
        {"two SYLT records with eng chosen", "song.mp3", twoSylt, {}, chosen("synchronized", "eng"),
         u"id3-sylt-milliseconds"_s, {}, twoLabels, 2, u"onetwo"_s},
        {"two SYLT records with deu chosen", "song.mp3", twoSylt, {}, chosen("synchronized", "deu"),
         u"id3-sylt-milliseconds"_s, {}, twoLabels, 1, u"eins"_s},
        {"a read-only record cannot be chosen", "song.mp3", sylt("eng", 1, 1, "Live"), {}, {}, {},
         u"MPEG-frame timestamps require explicit time conversion"_s,
         {u"Automatic"_s, u"eng · Live · Timed (unsupported)"_s}, 0, {}},
        {"a video gets nothing", "song.mp4", {}, {u"song.lrc"_s}, {}, {}, {}, {}, 0, {}},
        {"a karaoke ZIP gets nothing", "song.zip", {}, {u"song.lrc"_s}, {}, {}, {}, {}, 0, {}},
        {"a WAV with a WebVTT companion", "song.wav", {}, {u"song.vtt"_s}, {}, u"webvtt-cue-inline"_s, {}, {}, 0,
         u"Companion"_s},
        {"a FLAC without companion: no lyrics, no error", "song.flac", {}, {}, {}, {}, {}, {}, 0, {}},
        {"an MP3 without extension gets its embedded lyrics", "song", uslt("eng", "Tagged"), {}, {},
         u"id3-uslt-untimed"_s, {}, {u"Automatic"_s, u"eng · Default · Untimed"_s}, 0, u"Tagged"_s},
    };
    for (const Case& c : kCases) {
        QTemporaryDir temporary;
        const QDir dir(temporary.path());
        const QString media = dir.filePath(QString::fromLatin1(c.media));
        if (c.frames.isEmpty())
            writeFile(media, "media");
        else
            writeTaggedMp3(media, c.frames);
        for (const QString& companion : c.companions)
            writeFile(dir.filePath(companion), companion.endsWith(u".vtt"_s)
                                                   ? QByteArray("WEBVTT\n\n00:01.000 --> 00:02.000\nCompanion\n")
                                                   : QByteArray("[00:01.00]Companion\n"));
        const QVariantMap result = fenkLyricTimelineJobResult(media, std::make_shared<std::atomic_bool>(false), c.saved);
        EXPECT_EQ(result.value(u"profile"_s).toString(), c.profile) << c.name;
        EXPECT_EQ(result.value(u"error"_s).toString(), c.error) << c.name;
        QStringList labels;
        for (const QVariant& row : result.value(u"embeddedChoices"_s).toList())
            labels.append(row.toMap().value(u"label"_s).toString());
        EXPECT_EQ(labels, c.labels) << c.name;
        EXPECT_EQ(result.value(u"embeddedChoice"_s).toInt(), c.choice) << c.name;
        const QVariantList cues = result.value(u"cues"_s).toList();
        EXPECT_EQ(cues.isEmpty() ? QString() : cues.front().toMap().value(u"text"_s).toString(), c.firstText) << c.name;
        if (QString::fromLatin1(c.media).endsWith(u".mp4"_s) || QString::fromLatin1(c.media).endsWith(u".zip"_s)) {
            EXPECT_EQ(result.keys(), (QStringList{u"cues"_s, u"error"_s, u"profile"_s})) << c.name;
        }
    }
}

// ---- the lyric timeline on the operator state

namespace {

using State = fenk::qtquick::FenkQtQuickOperatorState;
using Access = fenk::qtquick::FenkOperatorStateTestAccess;
using fenk::qtquick::testing::spinFor;
using fenk::qtquick::testing::waitFor;

// Points the state at a song as the transport does, then prepares its lyrics.
void prepareFor(State& state, const QString& path, const QString& cdgPath = {})
{
    Access::transport(state).currentPath = path;
    Access::transport(state).loadedCdgPath = cdgPath;
    state.prepareLyricTimeline();
}

// Every publication of the state, with the first cue's text at that moment.
struct Publications {
    explicit Publications(State& state)
    {
        QObject::connect(&state, &State::lyricTimelineChanged, &state, [this, &state] {
            const QVariantList cues = state.lyricCues();
            firstTexts.append(cues.isEmpty() ? QString() : cues.front().toMap().value(u"text"_s).toString());
        });
    }
    QStringList firstTexts;
};

QString cueText(const State& state)
{
    const QVariantList cues = state.lyricCues();
    return cues.isEmpty() ? QString() : cues.front().toMap().value(u"text"_s).toString();
}

QStringList choiceLabels(const State& state)
{
    QStringList labels;
    for (const QVariant& row : state.embeddedLyricChoices())
        labels.append(row.toMap().value(u"label"_s).toString());
    return labels;
}

// The state's settings store named as the program names it; the folder is
// the test's own.
class LyricTimelineOnTheState : public ::testing::Test {
protected:
    void SetUp() override
    {
        QCoreApplication::setOrganizationName(u"Ostrand Digital"_s);
        QCoreApplication::setApplicationName(u"Fenk Karaoke"_s);
    }
};

} // namespace

TEST_F(LyricTimelineOnTheState, SongsWithoutAJobClearWhatWasPublished)
{
    QTemporaryDir temporary;
    const QDir dir(temporary.path());
    const QString song = dir.filePath(u"song.mp3"_s);
    writeFile(song, "media");
    writeFile(dir.filePath(u"song.lrc"_s), "[00:01.00]Companion\n");
    struct Case {
        const char* name;
        QString path;
        QString cdgPath;
        QString mediaPreparationError;
        bool shutdown;
    };
    const Case kCases[] = {
        {"a CD+G companion", song, dir.filePath(u"song.cdg"_s), {}, false},
        {"no song", {}, {}, {}, false},
        {"a media preparation error", song, {}, u"Media file is unreadable"_s, false},
        {"a prepared shutdown", song, {}, {}, true},
    };
    for (const Case& c : kCases) {
        for (const bool published : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (published ? ", lyrics published" : ", nothing published"));
            State state;
            if (published) {
                Access::lyrics(state).lyricCues = {QVariantMap{{u"text"_s, u"Earlier song"_s}}};
                Access::lyrics(state).lyricProfile = u"lrc-line"_s;
            }
            Access::lyrics(state).mediaPreparationError = c.mediaPreparationError;
            Access::shutdownPrepared(state) = c.shutdown;
            int changes = 0;
            QObject::connect(&state, &State::lyricTimelineChanged, &state, [&] { ++changes; });
            prepareFor(state, c.path, c.cdgPath);
            EXPECT_EQ(changes, published ? 1 : 0);
            EXPECT_TRUE(state.lyricCues().isEmpty());
            EXPECT_TRUE(state.lyricProfile().isEmpty());
            // A job would publish the companion's cues when it completes.
            spinFor(300);
            EXPECT_EQ(changes, published ? 1 : 0);
            EXPECT_TRUE(state.lyricCues().isEmpty());
            Access::shutdownPrepared(state) = false;
        }
    }
}

TEST_F(LyricTimelineOnTheState, TwoQuickSongChangesPublishOnlyTheNewest)
{
    QTemporaryDir temporary;
    const QDir dir(temporary.path());
    for (const char* name : {"first", "second"}) {
        writeFile(dir.filePath(QString::fromLatin1(name) + u".mp3"_s), "media");
        writeFile(dir.filePath(QString::fromLatin1(name) + u".lrc"_s),
                  QByteArray("[00:01.00]") + name + " song\n");
    }
    struct Case {
        const char* name;
        QStringList songs;
        QString shown;
    };
    const Case kCases[] = {
        {"to another song", {u"first.mp3"_s, u"second.mp3"_s}, u"second song"_s},
        // The first job prepared the song that is current again: only the
        // generation tells its completion from the newest one's.
        {"away and back again", {u"first.mp3"_s, u"second.mp3"_s, u"first.mp3"_s}, u"first song"_s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        State state;
        const Publications publications(state);
        for (const QString& song : c.songs)
            prepareFor(state, dir.filePath(song));
        ASSERT_TRUE(waitFor([&] { return !state.lyricCues().isEmpty(); }));
        spinFor(300);
        EXPECT_EQ(cueText(state), c.shown);
        EXPECT_EQ(state.lyricProfile(), u"lrc-line"_s);
        // The earlier jobs ran or were skipped; either way their completions
        // published nothing.
        EXPECT_EQ(publications.firstTexts, QStringList{c.shown});
    }
}

TEST_F(LyricTimelineOnTheState, EmbeddedChoicesAreStoredAndPreparedAgain)
{
    QTemporaryDir temporary;
    const QDir dir(temporary.path());
    const QString song = dir.filePath(u"two.mp3"_s);
    writeTaggedMp3(song, sylt("eng", 2, 1) + u", "_s +
                             u"SYLT(encoding=3, lang='deu', format=2, type=1, desc='', text=[('eins', 500)])"_s);
    const QString key = fenkEmbeddedLyricSelectionKey(song);
    const QString ambiguous = u"Select an embedded lyric language and description; records are ambiguous"_s;
    State state;
    int changes = 0;
    QObject::connect(&state, &State::lyricTimelineChanged, &state, [&] { ++changes; });
    const auto prepared = [&](int before) { return waitFor([&] { return changes > before; }); };

    prepareFor(state, song);
    ASSERT_TRUE(prepared(0));
    // mutagen writes the frames sorted, so deu comes first in the tag.
    EXPECT_EQ(choiceLabels(state), (QStringList{u"Automatic"_s, u"deu · Default · Timed"_s, u"eng · Default · Timed"_s}));
    EXPECT_EQ(state.embeddedLyricChoice(), 0);
    EXPECT_EQ(state.lyricLoadError(), ambiguous);
    EXPECT_TRUE(state.lyricCues().isEmpty());

    struct Step {
        const char* name;
        int index;
        bool stored;
        int choice;
        QString error;
        QString firstText;
        bool savedEntry;
    };
    const Step kSteps[] = {
        {"row 2 stores eng and publishes its cues", 2, true, 2, {}, u"onetwo"_s, true},
        {"the row already chosen is stored and prepared again", 2, true, 2, {}, u"onetwo"_s, true},
        {"row 1 switches to deu", 1, true, 1, {}, u"eins"_s, true},
        {"row 0 removes the stored entry", 0, true, 0, ambiguous, {}, false},
        {"a row past the end", 3, false, 0, ambiguous, {}, false},
        {"a negative row", -1, false, 0, ambiguous, {}, false},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        // A publication to clear the previous lyrics, then the job's.
        const int before = changes;
        EXPECT_EQ(state.selectEmbeddedLyricChoice(step.index), step.stored);
        if (step.stored) {
            ASSERT_TRUE(waitFor([&] { return changes >= before + 2; }));
        } else {
            spinFor(200);
            EXPECT_EQ(changes, before);
        }
        EXPECT_EQ(state.embeddedLyricChoice(), step.choice);
        EXPECT_EQ(state.lyricLoadError(), step.error);
        EXPECT_EQ(cueText(state), step.firstText);
        EXPECT_EQ(QSettings().contains(key), step.savedEntry);
    }
}

TEST_F(LyricTimelineOnTheState, AnUnsupportedRowCannotBeChosen)
{
    QTemporaryDir temporary;
    const QString song = QDir(temporary.path()).filePath(u"live.mp3"_s);
    writeTaggedMp3(song, sylt("eng", 1, 1, "Live"));
    State state;
    int changes = 0;
    QObject::connect(&state, &State::lyricTimelineChanged, &state, [&] { ++changes; });
    prepareFor(state, song);
    ASSERT_TRUE(waitFor([&] { return changes > 0; }));
    EXPECT_EQ(choiceLabels(state), (QStringList{u"Automatic"_s, u"eng · Live · Timed (unsupported)"_s}));
    EXPECT_FALSE(state.selectEmbeddedLyricChoice(1));
    spinFor(200);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(QSettings().contains(fenkEmbeddedLyricSelectionKey(song)));
}
