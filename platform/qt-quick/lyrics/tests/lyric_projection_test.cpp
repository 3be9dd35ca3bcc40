#include "platform/qt-quick/lyrics/lyric_projection.h"

#include <QSignalSpy>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct WordSpec {
    QString text;
    double startMs;
    std::optional<double> endMs;
    std::optional<std::pair<int, int>> display;
};

QVariantMap cue(const QString& text, double startMs, std::optional<double> endMs = {}, const QString& voice = {},
                const std::vector<WordSpec>& words = {})
{
    QVariantList wordMaps;
    for (const WordSpec& word : words) {
        QVariantMap map{{u"text"_s, word.text}, {u"startMs"_s, word.startMs}, {u"hasEnd"_s, word.endMs.has_value()}};
        if (word.endMs)
            map.insert(u"endMs"_s, *word.endMs);
        if (word.display) {
            map.insert(u"displayStart"_s, word.display->first);
            map.insert(u"displayEnd"_s, word.display->second);
        }
        wordMaps.append(map);
    }
    QVariantMap map{{u"text"_s, text}, {u"voice"_s, voice}, {u"startMs"_s, startMs}, {u"hasEnd"_s, endMs.has_value()},
                    {u"words"_s, wordMaps}};
    if (endMs)
        map.insert(u"endMs"_s, *endMs);
    return map;
}

std::pair<int, int> highlightOf(const QVariant& row)
{
    const QVariantMap highlight = row.toMap().value(u"highlight"_s).toMap();
    return {highlight.value(u"start"_s).toInt(), highlight.value(u"end"_s).toInt()};
}

// The rows of the projection at time t, as "text:start-end" with a trailing
// "^" for an upcoming line.
QStringList rowsAt(FenkLyricProjection& projection, double t)
{
    projection.setSourceTime(t);
    QStringList rows;
    for (const QVariant& row : projection.rows()) {
        const auto [s, e] = highlightOf(row);
        rows.append(row.toMap().value(u"text"_s).toString() + u':' + QString::number(s) + u'-' + QString::number(e)
                    + (row.toMap().value(u"upcoming"_s).toBool() ? u"^"_s : u""_s));
    }
    return rows;
}

const QVariantList kThreeLines{cue(u"A"_s, 0, 4000), cue(u"Bee"_s, 4000, 8000), cue(u"C"_s, 8000)};

} // namespace

TEST(LyricProjectionIntake, OpenEndsPerVoice)
{
    struct Case {
        const char* name;
        QVariantList cues;
        double t;
        QStringList rows; // rows at t show which lines are still open
    };
    const Case kCases[] = {
        {"lines without ends end at the next start", {cue(u"A"_s, 0), cue(u"B"_s, 4000), cue(u"C"_s, 8000)}, 3999,
         {u"A:0-1"_s, u"B:-1--1^"_s}},
        {"and not after it", {cue(u"A"_s, 0), cue(u"B"_s, 4000), cue(u"C"_s, 8000)}, 4000, {u"B:0-1"_s, u"C:-1--1^"_s}},
        {"the last line stays open", {cue(u"A"_s, 0), cue(u"B"_s, 4000), cue(u"C"_s, 8000)}, 1e9, {u"C:0-1"_s}},
        {"Lead at 0 ends at the next Lead line, not at the Duet line",
         {cue(u"L1"_s, 0, {}, u"Lead"_s), cue(u"D"_s, 1000, {}, u"Duet"_s), cue(u"L2"_s, 5000, {}, u"Lead"_s)}, 4999,
         {u"L1:0-2"_s, u"D:0-1"_s, u"L2:-1--1^"_s}},
        {"the Duet line stays open",
         {cue(u"L1"_s, 0, {}, u"Lead"_s), cue(u"D"_s, 1000, {}, u"Duet"_s), cue(u"L2"_s, 5000, {}, u"Lead"_s)}, 9000,
         {u"D:0-1"_s, u"L2:0-2"_s}},
        {"lines starting together end at the next later start",
         {cue(u"X"_s, 2000), cue(u"Y"_s, 2000), cue(u"Z"_s, 6000)}, 5999, {u"X:0-1"_s, u"Y:0-1"_s, u"Z:-1--1^"_s}},
        {"two lines starting together are both upcoming", {cue(u"X"_s, 2000), cue(u"Y"_s, 2000), cue(u"Z"_s, 6000)}, 1000,
         {u"X:-1--1^"_s, u"Y:-1--1^"_s}},
        {"an own end is kept", {cue(u"A"_s, 0), cue(u"B"_s, 4000, 4500), cue(u"C"_s, 8000)}, 4600, {u"C:-1--1^"_s}},
        {"the line before an own-end line still ends at its start", {cue(u"A"_s, 0), cue(u"B"_s, 4000, 4500)}, 4000,
         {u"B:0-1"_s}},
        {"a line whose end is not after its start is never active", {cue(u"A"_s, 1000, 1000)}, 1000, {}},
    };
    for (const Case& c : kCases) {
        FenkLyricProjection projection;
        projection.setCues(c.cues);
        EXPECT_EQ(rowsAt(projection, c.t), c.rows) << c.name;
    }
}

TEST(LyricProjectionIntake, VoiceNamesAndEquality)
{
    FenkLyricProjection projection;
    QSignalSpy cues(&projection, &FenkLyricProjection::cuesChanged);
    QSignalSpy rows(&projection, &FenkLyricProjection::rowsChanged);
    const QVariantList list{cue(u"1"_s, 0, {}, u"Lead"_s), cue(u"2"_s, 1, {}, u"Duet"_s), cue(u"3"_s, 2, {}, u"Lead"_s),
                            cue(u"4"_s, 3), cue(u"5"_s, 4, {}, u"lead"_s)};
    projection.setCues(list);
    EXPECT_EQ(projection.voiceNames(), (QStringList{u"Lead"_s, u"Duet"_s, u"lead"_s}));
    EXPECT_EQ(cues.count(), 1);
    EXPECT_EQ(rows.count(), 1);
    const quint64 revision = projection.selectionRevision();
    QVariantList copy;
    for (const QVariant& element : list)
        copy.append(QVariantMap(element.toMap()));
    projection.setCues(copy);
    EXPECT_EQ(cues.count(), 1) << "an equal list changes nothing";
    EXPECT_EQ(rows.count(), 1);
    EXPECT_EQ(projection.selectionRevision(), revision);
    projection.setCues({});
    EXPECT_TRUE(projection.voiceNames().isEmpty());
    EXPECT_EQ(cues.count(), 2);
    EXPECT_EQ(rows.count(), 2);
    EXPECT_TRUE(projection.rows().isEmpty());
    EXPECT_EQ(projection.visitedNodes(), 0);
}

TEST(LyricProjectionIntake, WordDisplayRanges)
{
    struct Case {
        const char* name;
        std::vector<WordSpec> words;
        std::vector<std::pair<int, int>> highlights; // at each word's start + 1
    };
    const Case kCases[] = {
        {"ranges follow the word lengths", {{u"abc"_s, 1000, {}, {}}, {u"def"_s, 1100, {}, {}}, {u"ghijk"_s, 1200, {}, {}}},
         {{0, 3}, {3, 6}, {6, 11}}},
        {"given ranges are kept, the next word still follows the lengths",
         {{u"abc"_s, 1000, {}, {}}, {u"def"_s, 1100, {}, std::pair{10, 14}}, {u"ghijk"_s, 1200, {}, {}}},
         {{0, 3}, {10, 14}, {6, 11}}},
    };
    for (const Case& c : kCases) {
        FenkLyricProjection projection;
        projection.setCues({cue(u"abcdefghijk"_s, 1000, 5000, {}, c.words)});
        for (std::size_t k = 0; k < c.words.size(); ++k) {
            projection.setSourceTime(c.words[k].startMs + 1);
            ASSERT_EQ(projection.rows().size(), 1) << c.name;
            EXPECT_EQ(highlightOf(projection.rows().front()), c.highlights[k]) << c.name << " word " << k;
        }
    }
}

TEST(LyricProjectionRows, ActiveLinesWordsAndKeys)
{
    const std::vector<WordSpec> twoWords{{u"abcdef"_s, 1000, 1500, {}}, {u"ghijk"_s, 1500, 2000, {}}};
    const std::vector<WordSpec> gap{{u"abcdef"_s, 1000, 1400, {}}, {u"ghijk"_s, 1500, 2000, {}}};
    const std::vector<WordSpec> openWords{{u"abcdef"_s, 1000, {}, {}}, {u"ghijk"_s, 1500, {}, {}}};
    struct Case {
        const char* name;
        QVariantList cues;
        double t;
        QStringList rows;
        QString key;
        int visited;
    };
    const Case kCases[] = {
        {"t 5000: B active, C upcoming", kThreeLines, 5000, {u"Bee:0-3"_s, u"C:-1--1^"_s}, u"1:-1,2:-2,"_s, -1},
        {"t 4000 exactly: A is over, B is active", kThreeLines, 4000, {u"Bee:0-3"_s, u"C:-1--1^"_s}, u"1:-1,2:-2,"_s, -1},
        {"before the first line only the root is entered", {cue(u"A"_s, 1000, 2000), cue(u"B"_s, 3000, 4000)}, 500,
         {u"A:-1--1^"_s}, u"0:-2,"_s, 1},
        {"after the last start the open line stays, nothing upcoming", kThreeLines, 20000, {u"C:0-1"_s}, u"2:-1,"_s, -1},
        {"two active lines visit the root and both leaves", {cue(u"A"_s, 0, 9000), cue(u"B"_s, 1000, 9000)}, 2000,
         {u"A:0-1"_s, u"B:0-1"_s}, u"0:-1,1:-1,"_s, 3},
        {"the second word at 1600", {cue(u"abcdefghijk"_s, 1000, 3000, {}, twoWords)}, 1600, {u"abcdefghijk:6-11"_s},
         u"0:1,"_s, -1},
        {"the first word at 1200", {cue(u"abcdefghijk"_s, 1000, 3000, {}, twoWords)}, 1200, {u"abcdefghijk:0-6"_s},
         u"0:0,"_s, -1},
        {"between two words no word is current", {cue(u"abcdefghijk"_s, 1000, 3000, {}, gap)}, 1450,
         {u"abcdefghijk:-1--1"_s}, u"0:-1,"_s, -1},
        {"a word without an end lasts until the next word", {cue(u"abcdefghijk"_s, 1000, 3000, {}, openWords)}, 1499,
         {u"abcdefghijk:0-6"_s}, u"0:0,"_s, -1},
        {"the last word without an end stays open", {cue(u"abcdefghijk"_s, 1000, 3000, {}, openWords)}, 2999,
         {u"abcdefghijk:6-11"_s}, u"0:1,"_s, -1},
    };
    for (const Case& c : kCases) {
        FenkLyricProjection projection;
        projection.setCues(c.cues);
        EXPECT_EQ(rowsAt(projection, c.t), c.rows) << c.name;
        EXPECT_EQ(projection.selectionKey(), c.key) << c.name;
        if (c.visited >= 0) {
            EXPECT_EQ(projection.visitedNodes(), c.visited) << c.name;
        }
    }
}

TEST(LyricProjectionRows, RichText)
{
    const std::vector<WordSpec> twoWords{{u"abcdef"_s, 1000, 1500, {}}, {u"ghijk"_s, 1500, 2000, {}}};
    struct Case {
        const char* name;
        QVariantMap cue;
        double t;
        QString rich;
    };
    const Case kCases[] = {
        {"the current word is underlined", cue(u"abcdefghijk"_s, 1000, 3000, {}, twoWords), 1600, u"abcdef<u>ghijk</u>"_s},
        {"a line without words is underlined whole", cue(u"a & b"_s, 0, 3000), 10, u"<u>a &amp; b</u>"_s},
        {"entities and line feeds", cue(u"<\"x\">\ny"_s, 0, 3000, {}, {{u"<\"x\">\ny"_s, 0, {}, std::pair{1, 4}}}), 10,
         u"&lt;<u>&quot;x&quot;</u>&gt;<br>y"_s},
        {"an upcoming line has no markup", cue(u"a<b"_s, 5000), 10, u"a&lt;b"_s},
    };
    for (const Case& c : kCases) {
        FenkLyricProjection projection;
        projection.setCues({c.cue});
        projection.setSourceTime(c.t);
        ASSERT_EQ(projection.rows().size(), 1) << c.name;
        EXPECT_EQ(projection.rows().front().toMap().value(u"rich"_s).toString(), c.rich) << c.name;
    }
}

TEST(LyricProjectionRows, MovingWithinAWordEmitsNoRows)
{
    const std::vector<WordSpec> twoWords{{u"abcdef"_s, 1000, 1500, {}}, {u"ghijk"_s, 1500, 2000, {}}};
    FenkLyricProjection projection;
    projection.setCues({cue(u"abcdefghijk"_s, 1000, 3000, {}, twoWords)});
    projection.setSourceTime(1100);
    QSignalSpy rows(&projection, &FenkLyricProjection::rowsChanged);
    QSignalSpy time(&projection, &FenkLyricProjection::sourceTimeChanged);
    const QVariantList before = projection.rows();
    const QString key = projection.selectionKey();
    const quint64 revision = projection.selectionRevision();
    projection.setSourceTime(1200);
    projection.setSourceTime(1300);
    projection.setSourceTime(1300);
    projection.setSourceTime(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(time.count(), 2) << "an equal or non-finite time is ignored";
    EXPECT_EQ(rows.count(), 0);
    EXPECT_EQ(projection.rows(), before);
    EXPECT_EQ(projection.selectionKey(), key);
    EXPECT_EQ(projection.selectionRevision(), revision);
    EXPECT_EQ(projection.sourceTime(), 1300);
    projection.setSourceTime(1600);
    EXPECT_EQ(rows.count(), 1) << "the next word rebuilds the rows";
    EXPECT_EQ(projection.selectionRevision(), revision + 1);
}

TEST(LyricProjectionRows, StaticMode)
{
    FenkLyricProjection projection;
    projection.setCues(kThreeLines);
    QSignalSpy rows(&projection, &FenkLyricProjection::rowsChanged);
    QSignalSpy mode(&projection, &FenkLyricProjection::synchronizedLyricsChanged);
    projection.setSynchronizedLyrics(false);
    EXPECT_EQ(rows.count(), 1);
    EXPECT_EQ(mode.count(), 1);
    EXPECT_EQ(rowsAt(projection, 0), (QStringList{u"A:-1--1"_s, u"Bee:-1--1"_s, u"C:-1--1"_s}));
    EXPECT_EQ(projection.selectionKey(), u"0:-1,1:-1,2:-1,"_s);
    QSignalSpy time(&projection, &FenkLyricProjection::sourceTimeChanged);
    projection.setSourceTime(5000);
    EXPECT_EQ(time.count(), 1);
    EXPECT_EQ(rows.count(), 1) << "time changes never touch static rows";
    EXPECT_EQ(projection.visitedNodes(), 0);
    projection.setSynchronizedLyrics(true);
    EXPECT_EQ(rows.count(), 2) << "switching back rebuilds at once";
    EXPECT_EQ(projection.selectionKey(), u"1:-1,2:-2,"_s);
}
