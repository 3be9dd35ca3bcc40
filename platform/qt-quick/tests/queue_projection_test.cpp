#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/operator_state_queue_plans.h"
#include "platform/qt-quick/remote_singer_names.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include <QDateTime>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

// ---- pure rules

TEST(QueuePlans, PartnerIdsAreWholePositiveNumbersAtMostFour)
{
    struct Case {
        const char* name;
        QVariantList values;
        std::optional<QList<int>> want;
    };
    const Case kCases[] = {
        {"empty list removes all partners", {}, QList<int>{}},
        {"four ids in their order", {4, 2, 3, 1}, QList<int>{4, 2, 3, 1}},
        {"five ids", {1, 2, 3, 4, 5}, std::nullopt},
        {"a fraction", {2.5}, std::nullopt},
        {"a negative id", {-1}, std::nullopt},
        {"zero", {0}, std::nullopt},
        {"a text that is no number", {u"abc"_s}, std::nullopt},
        {"a numeric text reads as its number", {u"7"_s}, QList<int>{7}},
        {"a whole double", {3.0}, QList<int>{3}},
        {"the largest id", {2147483647.0}, QList<int>{2147483647}},
        {"above the largest id", {2147483648.0}, std::nullopt},
        {"infinity", {std::numeric_limits<double>::infinity()}, std::nullopt},
        {"not a number", {std::nan("")}, std::nullopt},
        {"one bad value spoils the list", {1, u"x"_s}, std::nullopt},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(plannedPartnerIds(c.values), c.want) << c.name;
}

TEST(QueuePlans, PartnerChoiceLabelsNameTheIdOnlyForSharedNames)
{
    struct Case {
        const char* name;
        QList<int> ids;
        QStringList names;
        QStringList want;
    };
    const Case kCases[] = {
        {"unique names stay plain", {2, 3}, {u"Ann"_s, u"Bob"_s}, {u"Ann"_s, u"Bob"_s}},
        {"both of a shared name carry their id", {2, 3, 4}, {u"Ann"_s, u"Bob"_s, u"Ann"_s},
         {u"Ann (#2)"_s, u"Bob"_s, u"Ann (#4)"_s}},
        {"names differing in case are different", {5, 6}, {u"ann"_s, u"Ann"_s}, {u"ann"_s, u"Ann"_s}},
        {"no choices", {}, {}, {}},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(plannedPartnerChoiceLabels(c.ids, c.names), c.want) << c.name;
}

TEST(QueuePlans, QueueLines)
{
    struct Case {
        int position;
        QString singer, title, artist;
        QString want;
    };
    const Case kCases[] = {
        {1, u"Ann"_s, u"Song"_s, u"Band"_s, u"1. Ann - Song / Band"_s},
        {2, u"Ann"_s, {}, {}, u"2. Ann - Untitled"_s},
        {3, u"Ann"_s, u"Song"_s, {}, u"3. Ann - Song"_s},
        {4, u"%1 %2"_s, u"%3"_s, u"%4"_s, u"4. %1 %2 - %3 / %4"_s},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(plannedQueueLine(c.position, c.singer, c.title, c.artist), c.want) << c.position;
}

TEST(QueuePlans, SongLengthTexts)
{
    struct Case {
        qint64 milliseconds;
        QString want;
    };
    const Case kCases[] = {
        {205'000, u"03:25"_s},
        {59'500, u"01:00"_s},
        {59'499, u"00:59"_s},
        {125 * 60'000, u"125:00"_s},
        {0, u"\u2014"_s},
        {-5, u"\u2014"_s},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(plannedSongLengthText(c.milliseconds), c.want) << c.milliseconds;
}

TEST(QueuePlans, SingerBadges)
{
    struct Case {
        bool current;
        const char* status;
        bool next;
        const char* state;
        const char* want;
    };
    const Case kCases[] = {
        {true, "playing", false, "Away", "LIVE"},
        {true, "paused", true, "Skipped", "PAUSED"},
        {true, "stopped", false, "Away", "AWAY"},
        {false, "playing", true, "Away", "NEXT"},
        {false, "playing", false, "Away", "AWAY"},
        {false, "playing", false, "Skipped", "SKIP"},
        {false, "playing", false, "Ready", ""},
        {true, "Playing", false, "Ready", ""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(plannedSingerBadge(c.current, QString::fromLatin1(c.status), c.next, QString::fromLatin1(c.state)),
                  QString::fromLatin1(c.want))
            << c.status << ' ' << c.state;
    }
}

TEST(QueuePlans, WaitsCountTheStageLastAndSkipSingersWhoDoNotCount)
{
    struct Case {
        const char* name;
        QList<FenkSingerWaitInput> rotation;
        int stageIndex;
        qint64 remaining;
        QList<qint64> want;
    };
    const Case kCases[] = {
        {"the singer on stage waits for everybody else",
         {{true, 100'000}, {true, 60'000}, {true, 90'000}}, 2, 150'000, {150'000, 250'000, 310'000}},
        {"the stage in front of the rotation",
         {{true, 90'000}, {true, 100'000}, {true, 60'000}}, 0, 1'000, {161'000, 1'000, 101'000}},
        {"not counted singers add nothing",
         {{false, 100'000}, {true, 0}, {true, 60'000}, {false, 70'000}}, -1, 0, {-1, 0, 0, -1}},
        {"an unknown length adds nothing", {{true, 0}, {true, 30'000}}, -1, 0, {0, 0}},
        {"a singer on stage without another song", {{true, 10'000}, {false, 0}}, 1, 5'000, {5'000, -1}},
        {"nobody", {}, -1, 0, {}},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(plannedSingerWaits(c.rotation, c.stageIndex, c.remaining), c.want) << c.name;
}

TEST(QueuePlans, SingerNameKeys)
{
    struct Case {
        QString name;
        QString want;
    };
    const Case kCases[] = {
        {u"  Ann   Lee "_s, u"ann lee"_s},
        {u"Ann\tLee\n"_s, u"ann lee"_s},
        {u"A\u0001n\u007Fn\u000B"_s, u"ann"_s},
        {u"STRASSE"_s, u"strasse"_s},
        {QString(200, u'x'), QString(160, u'x')},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(remoteSingerNameKey(c.name), c.want) << c.name.toStdString();
}

TEST(QueuePlans, QueueEntryDurationTexts)
{
    struct Case {
        qint64 milliseconds;
        const char* want;
    };
    const Case kCases[] = {
        {3'599'499, "59:59"}, {3'599'500, "1:00:00"}, {61'000, "1:01"}, {400, "0:00"},
        {1, "0:00"},          {0, "--:--"},           {-20, "--:--"},    {36'000'000, "10:00:00"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(plannedQueueEntryDurationText(c.milliseconds), QString::fromLatin1(c.want)) << c.milliseconds;
}

TEST(QueuePlans, RotationQueueDurationTexts)
{
    struct Case {
        double seconds;
        const char* want;
    };
    const Case kCases[] = {
        {270.0, "00:04:30"}, {0.5, "00:00:01"}, {0.49, "00:00:00"}, {-3.0, "00:00:00"}, {360'000.0, "100:00:00"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(plannedRotationQueueDurationText(c.seconds), QString::fromLatin1(c.want)) << c.seconds;
}

// ---- against a real core

// Counts what the state hands to the recovery feature: every light or full
// refresh asks it for one save, so the count tells whether an edit got as
// far as its history action and the refresh after it.
class RecoverySaves : public FenkFeatureSeam {
public:
    explicit RecoverySaves(State& state) : m_state(state)
    {
        state.setFeatureSeam(FenkOperatorFeature::Recovery, this);
    }
    ~RecoverySaves() override { m_state.setFeatureSeam(FenkOperatorFeature::Recovery, nullptr); }

    QVariant invoke(std::string_view operation, const QVariantList&) override
    {
        saves += operation == "scheduleRecoverySave";
        return {};
    }

    int saves = 0;

private:
    State& m_state;
};

// A core with named singers and one song per title; songs are in the library
// only, the files are never opened.
struct Event {
    State state;
    RecoverySaves seam{state};
    std::map<std::string, int> singer;
    std::map<std::string, int> song;

    fenk_core* core() { return Access::core(state); }

    int addSinger(const std::string& name)
    {
        const int id = fenk_add_singer(core(), name.c_str());
        EXPECT_GT(id, 0) << name;
        singer[name] = id;
        return id;
    }
    int addSong(const std::string& title, const std::string& artist = "Band")
    {
        const std::string path = "/music/" + artist + " - " + title + ".mp3";
        const int id = fenk_add_song(core(), path.c_str(), title.c_str(), artist.c_str(), "");
        EXPECT_GT(id, 0) << title;
        song[title] = id;
        return id;
    }
    int enqueue(const std::string& title, const std::string& singerName)
    {
        const int id = fenk_enqueue_for_singer(core(), song.at(title), singer.at(singerName));
        EXPECT_GT(id, 0) << title << " for " << singerName;
        return id;
    }
    // Loads the entry as the current performance, as the playback engine does.
    void load(int entryId)
    {
        ASSERT_EQ(fenk_activate_queued_entry(core(), entryId), 1);
        FenkTransportState& t = Access::transport(state);
        t.currentPath = State::textOrEmpty(fenk_current_path(core()));
        t.loadedCdgPath = State::textOrEmpty(fenk_current_cdg_path(core()));
        t.currentSinger = State::textOrEmpty(fenk_current_singer(core()));
        t.currentTitle = State::textOrEmpty(fenk_current_title(core()));
        t.currentArtist = State::textOrEmpty(fenk_current_artist(core()));
    }
    void select(const std::string& name)
    {
        for (int i = 0; i < fenk_singer_count(core()); ++i) {
            if (fenk_singer_id(core(), i) == singer.at(name))
                Access::event(state).selectedSingerIndex = i;
        }
    }
    QVariantList partnersOf(int entryId)
    {
        return state.performancePartnerProjection(0, state.queueIndexForId(entryId)).value(u"partners"_s).toList();
    }
};

QVariantMap partner(int id, const QString& name)
{
    return QVariantMap{{u"singerId"_s, id}, {u"singer"_s, name}};
}

TEST(DuetPartners, SettingPartnersRefusesBadListsAndRecordsOnlyChanges)
{
    Event e;
    for (const char* name : {"Ann", "Bob", "Cy", "Dee", "Eve", "Flo"})
        e.addSinger(name);
    e.addSong("Duet");
    const int entry = e.enqueue("Duet", "Ann");
    const int b = e.singer["Bob"], c = e.singer["Cy"], d = e.singer["Dee"], ev = e.singer["Eve"], f = e.singer["Flo"];

    struct Step {
        const char* name;
        int queueId;
        QVariantList ids;
        bool want;
        bool coreAsked;      // an action was opened and the light refresh ran
        bool recorded;       // the core's undo history grew
        const char* status;  // after the step
        QVariantList partners;
    };
    const QString unchanged = u"Qt Quick parity shell ready"_s;
    const QVariantList none;
    const QVariantList bobCy{partner(b, u"Bob"_s), partner(c, u"Cy"_s)};
    const std::vector<Step> steps = {
        {"five ids", entry, {b, c, d, ev, f}, false, false, false, nullptr, none},
        {"a fraction", entry, {2.5}, false, false, false, nullptr, none},
        {"a negative id", entry, {-1}, false, false, false, nullptr, none},
        {"zero", entry, {0}, false, false, false, nullptr, none},
        {"a text", entry, {u"Bob"_s}, false, false, false, nullptr, none},
        {"an unknown entry", entry + 100, {b}, false, false, false, nullptr, none},
        {"entry id 0", 0, {b}, false, false, false, nullptr, none},
        {"two partners", entry, {b, c}, true, true, true, "Performance partners updated", bobCy},
        {"the same partners again", entry, {b, c}, false, true, false, "Performance partners updated", bobCy},
        {"the entry's own singer", entry, {e.singer["Ann"]}, false, true, false, "Performance partners updated", bobCy},
        {"a singer not in the event", entry, {9999}, false, true, false, "Performance partners updated", bobCy},
        {"the same id twice", entry, {d, d}, false, true, false, "Performance partners updated", bobCy},
        {"an empty list removes them", entry, {}, true, true, true, "Performance partners updated", none},
    };
    for (const Step& s : steps) {
        const int undoBefore = fenk_operator_history_undo_count(e.core());
        const int savesBefore = e.seam.saves;
        EXPECT_EQ(e.state.setQueuedPerformancePartners(s.queueId, s.ids), s.want) << s.name;
        EXPECT_EQ(e.seam.saves - savesBefore, s.coreAsked ? 1 : 0) << s.name;
        EXPECT_EQ(fenk_operator_history_undo_count(e.core()) - undoBefore, s.recorded ? 1 : 0) << s.name;
        EXPECT_EQ(e.state.status(), s.status ? QString::fromLatin1(s.status) : unchanged) << s.name;
        EXPECT_EQ(e.partnersOf(entry), s.partners) << s.name;
    }
    QStringList labels;
    for (const OperatorHistoryAction& action : Access::history(e.state).undoActions)
        labels.append(action.label);
    EXPECT_EQ(labels, QStringList(2, u"Change performance partners"_s));
    EXPECT_EQ(fenk_operator_history_transaction_open(e.core()), 0) << "no action is left open";
}

TEST(DuetPartners, TheEditorListsEveryOtherSingerAndLabelsSharedNames)
{
    Event e;
    const int ann1 = fenk_add_singer(e.core(), "Ann");
    const int bob = e.addSinger("Bob");
    const int ann2 = fenk_add_singer(e.core(), "Ann");
    const int cy = e.addSinger("Cy");
    e.singer["Ann"] = ann1;
    e.addSong("Duet");
    const int cyEntry = e.enqueue("Duet", "Cy");
    const int annEntry = e.enqueue("Duet", "Ann");
    ASSERT_TRUE(e.state.setQueuedPerformancePartners(cyEntry, {bob}));

    const auto choice = [](int id, const char* name, const QString& label) {
        return QVariantMap{{u"id"_s, id}, {u"name"_s, QString::fromLatin1(name)}, {u"label"_s, label}};
    };
    struct Case {
        const char* name;
        int queueId;
        QVariantMap want;
    };
    const Case kCases[] = {
        {"both Anns carry their ids", cyEntry,
         QVariantMap{{u"valid"_s, true},
                     {u"primaryId"_s, cy},
                     {u"primary"_s, u"Cy"_s},
                     {u"partners"_s, QVariantList{partner(bob, u"Bob"_s)}},
                     {u"performers"_s, u"Cy & Bob"_s},
                     {u"choices"_s, QVariantList{choice(ann1, "Ann", u"Ann (#%1)"_s.arg(ann1)),
                                                 choice(bob, "Bob", u"Bob"_s),
                                                 choice(ann2, "Ann", u"Ann (#%1)"_s.arg(ann2))}}}},
        {"the other Ann alone is plain", annEntry,
         QVariantMap{{u"valid"_s, true},
                     {u"primaryId"_s, ann1},
                     {u"primary"_s, u"Ann"_s},
                     {u"partners"_s, QVariantList{}},
                     {u"performers"_s, u"Ann"_s},
                     {u"choices"_s, QVariantList{choice(bob, "Bob", u"Bob"_s), choice(ann2, "Ann", u"Ann"_s),
                                                 choice(cy, "Cy", u"Cy"_s)}}}},
        {"an unknown entry", annEntry + 50, QVariantMap{{u"valid"_s, false}}},
        {"entry id 0", 0, QVariantMap{{u"valid"_s, false}}},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(e.state.queuedPerformancePartners(c.queueId), c.want) << c.name;
}

TEST(DuetPartners, CurrentAndHistoryEntriesProjectTheirPartners)
{
    Event e;
    const int ann = e.addSinger("Ann");
    const int bob = e.addSinger("Bob");
    e.addSong("Duet");
    EXPECT_TRUE(e.state.currentPerformanceSingers().isEmpty()) << "no current entry";

    const int entry = e.enqueue("Duet", "Ann");
    ASSERT_TRUE(e.state.setQueuedPerformancePartners(entry, {bob}));
    e.load(entry);
    EXPECT_EQ(e.state.currentPerformanceSingers(), (QStringList{u"Ann"_s, u"Bob"_s}));
    EXPECT_EQ(e.state.performancePartnerProjection(1, 7),
              (QVariantMap{{u"partners"_s, QVariantList{partner(bob, u"Bob"_s)}}, {u"performers"_s, u"Ann & Bob"_s}}))
        << "the index is ignored for the current entry";

    fenk_advance(e.core());
    ASSERT_EQ(fenk_history_count(e.core()), 1);
    ASSERT_EQ(fenk_delete_singer(e.core(), bob), 1);
    EXPECT_EQ(e.state.performancePartnerProjection(2, 0),
              (QVariantMap{{u"partners"_s, QVariantList{partner(fenk_history_partner_id(e.core(), 0, 0), u"Bob"_s)}},
                           {u"performers"_s, u"Ann & Bob"_s}}))
        << "a deleted partner is kept by name";
    EXPECT_EQ(fenk_history_singer_id(e.core(), 0), ann);

    // A restored history entry knows a partner of another night by name only;
    // the slots after it still count.
    const int cy = e.addSinger("Cy");
    const fenk_event_person restored[] = {{0, "Bob"}, {cy, "Cy"}};
    ASSERT_EQ(fenk_restore_history_partners(e.core(), 0, restored, 2), 1);
    EXPECT_EQ(e.state.performancePartnerProjection(2, 0),
              (QVariantMap{{u"partners"_s, QVariantList{partner(0, u"Bob"_s), partner(cy, u"Cy"_s)}},
                           {u"performers"_s, u"Ann & Bob & Cy"_s}}));
}

TEST(QueueProjection, RowsLinesItemsAndCounts)
{
    Event e;
    const int ann = e.addSinger("Ann");
    const int bob = e.addSinger("Bob");
    e.addSong("One", "Band");
    e.addSong("Two", "Band");

    {
        QList<FenkAudienceQueueItem> items;
        EXPECT_TRUE(e.state.rebuildQueueProjection(items).isEmpty()) << "empty queue";
        EXPECT_TRUE(items.isEmpty());
        EXPECT_TRUE(e.state.queueRows().isEmpty());
        EXPECT_TRUE(e.state.queue().isEmpty());
    }

    const int first = e.enqueue("One", "Ann");
    const int second = e.enqueue("Two", "Bob");
    const int third = e.enqueue("Two", "Ann");
    ASSERT_TRUE(e.state.setQueuedPerformancePartners(second, {ann}));
    Access::queueProjection(e.state).remoteSingerClaims =
        QJsonObject{{u"ann"_s, QJsonObject{{u"venueRegular"_s, true}}}};
    Access::singerShell(e.state).queueEntryTimes = {{first, 1'700'000'000'000}};
    const QString onePath = u"/music/Band - One.mp3"_s;
    Access::queueProjection(e.state).queueMediaIssues = {{onePath + QChar(u'\0'), u"Missing file"_s}};

    QList<FenkAudienceQueueItem> items;
    const QHash<int, int> counts = e.state.rebuildQueueProjection(items);
    EXPECT_EQ(counts, (QHash<int, int>{{ann, 2}, {bob, 1}}));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(1).singerId, bob);
    EXPECT_EQ(items.at(1).singer, u"Bob"_s) << "the entry's own singer, partners aside";
    EXPECT_EQ(items.at(1).title, u"Two"_s);
    EXPECT_EQ(e.state.queue(), (QStringList{u"1. Ann - One / Band"_s, u"2. Bob - Two / Band"_s, u"3. Ann - Two / Band"_s}));

    const QVariantList rows = e.state.queueRows();
    ASSERT_EQ(rows.size(), 3);
    const QVariantMap want{
        {u"number"_s, 1},
        {u"queueIndex"_s, 0},
        {u"actionQueueIndex"_s, 0},
        {u"id"_s, first},
        {u"actionQueueId"_s, first},
        {u"singerId"_s, ann},
        {u"songId"_s, e.song["One"]},
        {u"singerKey"_s, u"ann"_s},
        {u"venueRegular"_s, true},
        {u"partners"_s, QVariantList{}},
        {u"performers"_s, u"Ann"_s},
        {u"singer"_s, u"Ann"_s},
        {u"title"_s, u"One"_s},
        {u"artist"_s, u"Band"_s},
        {u"provider"_s, QString()},
        {u"queuedAt"_s, 1'700'000'000'000.0},
        {u"path"_s, onePath},
        {u"cdgPath"_s, QString()},
        {u"issue"_s, u"Missing file"_s},
    };
    EXPECT_EQ(rows.at(0).toMap(), want);
    const QVariantMap row2 = rows.at(1).toMap();
    EXPECT_EQ(row2.value(u"performers"_s), u"Bob & Ann"_s);
    EXPECT_EQ(row2.value(u"venueRegular"_s), false);
    EXPECT_EQ(row2.value(u"queuedAt"_s), 0.0);
    EXPECT_EQ(row2.value(u"issue"_s), QString());

    EXPECT_EQ(e.state.queueIndexForId(third), 2);
    EXPECT_EQ(e.state.queueIndexForId(0), -1);
    EXPECT_EQ(e.state.queueIndexForId(-3), -1);
    EXPECT_EQ(e.state.queueIndexForId(third + 10), -1);
    EXPECT_EQ(e.state.firstQueuedIdForSinger(ann), first);
    EXPECT_EQ(e.state.firstQueuedIdForSinger(bob), second);
    EXPECT_EQ(e.state.firstQueuedIdForSinger(bob + 10), 0);
}

TEST(QueueProjection, UntitledEntriesAndUnknownArtists)
{
    Event e;
    e.addSinger("Ann");
    // A file name without "Artist - Title" and no tags gives the core no artist;
    // the core always finds a title, so an empty one comes from the loaded
    // performance, whose texts the playback side fills.
    // Its CD+G companion lies beside it.
    QTemporaryDir music;
    for (const QString& name : {u"plain.mp3"_s, u"plain.cdg"_s}) {
        QFile file(music.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const int songId = fenk_add_song(e.core(), music.filePath(u"plain.mp3"_s).toUtf8().constData(), "", "", "");
    ASSERT_GT(songId, 0);
    const int loaded = fenk_enqueue_for_singer(e.core(), songId, e.singer["Ann"]);
    ASSERT_GT(fenk_enqueue_for_singer(e.core(), songId, e.singer["Ann"]), 0);
    e.load(loaded);
    ASSERT_TRUE(State::textOrEmpty(fenk_queue_artist(e.core(), 0)).isEmpty());
    Access::transport(e.state).currentTitle.clear();
    Access::transport(e.state).currentArtist.clear();
    e.select("Ann");

    e.state.refreshRotationProjection();
    const QVariantMap queued = e.state.queueRows().value(0).toMap();
    EXPECT_EQ(queued.value(u"title"_s), u"plain"_s);
    EXPECT_EQ(queued.value(u"artist"_s), u"Unknown artist"_s);
    EXPECT_EQ(e.state.queue(), QStringList{u"1. Ann - plain"_s}) << "no artist, no \" / \"";
    const QVariantMap loadedRow = e.state.selectedSingerQueueRows().value(0).toMap();
    ASSERT_TRUE(loadedRow.value(u"playing"_s).toBool());
    // The refresh reads the loaded performance's texts back from the core,
    // which always has a title.
    EXPECT_EQ(loadedRow.value(u"title"_s), u"plain"_s);
    EXPECT_EQ(loadedRow.value(u"artist"_s), u"Unknown artist"_s);
    EXPECT_EQ(loadedRow.value(u"issue"_s), QString());
    EXPECT_EQ(loadedRow.value(u"cdgPath"_s).toString(), music.filePath(u"plain.cdg"_s));
}

TEST(QueueProjection, OnlyChangedInputsRebuildTheRows)
{
    Event e;
    e.addSinger("Ann");
    e.addSong("One");
    const int entry = e.enqueue("One", "Ann");
    FenkQueueProjectionState& p = Access::queueProjection(e.state);

    struct Step {
        const char* name;
        std::function<void()> change;
        bool rebuilt;
    };
    const std::vector<Step> steps = {
        {"first build", [] {}, true},
        {"nothing changed", [] {}, false},
        {"a queued-at time alone", [&] { Access::singerShell(e.state).queueEntryTimes[entry] = 5'000; }, true},
        {"a media issue alone", [&] { p.queueMediaIssues[u"x"_s] = u"broken"_s; }, true},
        {"a singer-store claim alone", [&] { p.remoteSingerClaims[u"ann"_s] = QJsonObject{}; }, true},
        {"a core change", [&] { e.enqueue("One", "Ann"); }, true},
        {"nothing again", [] {}, false},
    };
    for (const Step& s : steps) {
        s.change();
        const int before = p.queueProjectionRevision;
        QList<FenkAudienceQueueItem> items;
        const QHash<int, int> counts = e.state.rebuildQueueProjection(items);
        EXPECT_EQ(p.queueProjectionRevision - before, s.rebuilt ? 1 : 0) << s.name;
        EXPECT_EQ(items.size(), fenk_queue_count(e.core())) << s.name << ": cached items are handed out too";
        EXPECT_EQ(counts.value(e.singer["Ann"]), fenk_queue_count(e.core())) << s.name;
    }
    EXPECT_EQ(e.state.queueRows().value(0).toMap().value(u"queuedAt"_s), 5'000.0);
}

TEST(QueueProjection, KeptRowsMatchRowsBuiltFromScratchAfterEachChange)
{
    Event e;
    e.addSinger("Ann");
    e.addSinger("Bob");
    e.addSong("One");
    e.addSong("Two");
    std::vector<int> entries;
    for (int i = 0; i < 6; ++i)
        entries.push_back(e.enqueue(i % 2 ? "Two" : "One", i % 3 ? "Ann" : "Bob"));
    FenkQueueProjectionState& p = Access::queueProjection(e.state);

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"first build", [] {}},
        {"an entry moves up by one", [&] { ASSERT_EQ(fenk_move_queued_entry(e.core(), entries[3], -1), 1); }},
        {"an entry moves to the top", [&] { ASSERT_EQ(fenk_move_queued_entry_to_top(e.core(), entries[5]), 1); }},
        {"a singer is renamed", [&] { ASSERT_EQ(fenk_update_singer(e.core(), e.singer["Bob"], "Robert"), 1); }},
        {"partners change", [&] { ASSERT_TRUE(e.state.setQueuedPerformancePartners(entries[1], {e.singer["Bob"]})); }},
        {"the first entry goes", [&] { ASSERT_EQ(fenk_remove_queued_entry(e.core(), fenk_queue_id(e.core(), 0)), 1); }},
        {"one queued-at time", [&] { Access::singerShell(e.state).queueEntryTimes[entries[2]] = 42; }},
        {"a venue regular", [&] { p.remoteSingerClaims[u"ann"_s] = QJsonObject{{u"venueRegular"_s, true}}; }},
        {"an entry is added", [&] { e.enqueue("Two", "Ann"); }},
    };
    for (const Step& s : steps) {
        s.change();
        QList<FenkAudienceQueueItem> items;
        e.state.rebuildQueueProjection(items);
        const QVariantList kept = e.state.queueRows();
        const QStringList keptLines = e.state.queue();

        p.rowCache.clear();
        p.cachedQueueRevision = 0;
        QList<FenkAudienceQueueItem> freshItems;
        e.state.rebuildQueueProjection(freshItems);
        EXPECT_EQ(kept, e.state.queueRows()) << s.name;
        EXPECT_EQ(keptLines, e.state.queue()) << s.name;
        ASSERT_EQ(items.size(), freshItems.size()) << s.name;
        for (qsizetype i = 0; i < items.size(); ++i)
            EXPECT_EQ(items.at(i).singer, freshItems.at(i).singer) << s.name;
    }
    EXPECT_EQ(e.state.queueRows().value(0).toMap().value(u"singer"_s).toString().isEmpty(), false);
}

TEST(QueueProjection, SelectedSingerRowsAndTheLoadedPerformance)
{
    struct Case {
        const char* name;
        bool load;          // Ann's "One" becomes the loaded performance
        bool completed;
        bool retainedCopy;  // another entry of Ann holds the same song
        const char* selected;
        std::vector<int> numbers;
        bool loadedRow;
    };
    const Case kCases[] = {
        {"nothing loaded: Ann's two songs", false, false, false, "Ann", {1, 2}, false},
        {"Ann's staged performance first", true, false, false, "Ann", {1, 2, 3}, true},
        {"a completed performance is not shown", true, true, false, "Ann", {1, 2}, false},
        {"another singer's staged performance is not shown", true, false, false, "Bob", {1}, false},
        {"the loaded song still queued is retained", true, false, true, "Ann", {1, 2, 3, 4}, true},
    };
    for (const Case& c : kCases) {
        Event e;
        e.addSinger("Ann");
        e.addSinger("Bob");
        e.addSong("One");
        e.addSong("Two");
        const int loaded = e.enqueue("One", "Ann");
        e.enqueue("Two", "Ann");
        e.enqueue("Two", "Bob");
        e.enqueue("Two", "Ann");
        const int copy = c.retainedCopy ? e.enqueue("One", "Ann") : 0;
        if (!c.load)
            ASSERT_EQ(fenk_remove_queued_entry(e.core(), loaded), 1);
        else
            e.load(loaded);
        Access::queueProjection(e.state).currentPerformanceCompleted = c.completed;
        Access::transport(e.state).playbackDurationMilliseconds = 180'400.4;
        e.select(c.selected);

        e.state.refreshRotationProjection();
        const QVariantList rows = e.state.selectedSingerQueueRows();
        std::vector<int> numbers;
        for (const QVariant& row : rows)
            numbers.push_back(row.toMap().value(u"number"_s).toInt());
        EXPECT_EQ(numbers, c.numbers) << c.name;
        ASSERT_FALSE(rows.isEmpty()) << c.name;
        const QVariantMap head = rows.at(0).toMap();
        EXPECT_EQ(head.value(u"playing"_s).toBool(), c.loadedRow) << c.name;
        for (qsizetype i = c.loadedRow ? 1 : 0; i < rows.size(); ++i) {
            const QVariantMap row = rows.at(i).toMap();
            EXPECT_EQ(row.value(u"singerId"_s).toInt(), e.singer[c.selected]) << c.name;
            EXPECT_FALSE(row.value(u"playing"_s).toBool()) << c.name;
            EXPECT_GE(row.value(u"queueIndex"_s).toInt(), 0) << c.name;
        }
        if (!c.loadedRow)
            continue;
        EXPECT_EQ(head.value(u"queueIndex"_s), -1) << c.name;
        EXPECT_EQ(head.value(u"id"_s), -e.song["One"]) << c.name;
        EXPECT_EQ(head.value(u"songId"_s), e.song["One"]) << c.name;
        EXPECT_EQ(head.value(u"title"_s), u"One"_s) << c.name;
        EXPECT_EQ(head.value(u"durationMilliseconds"_s).toLongLong(), 180'400) << c.name;
        EXPECT_FALSE(head.contains(u"provider"_s)) << c.name;
        EXPECT_FALSE(head.contains(u"queuedAt"_s)) << c.name;
        EXPECT_EQ(head.value(u"actionQueueId"_s), copy) << c.name;
        EXPECT_EQ(head.value(u"actionQueueIndex"_s), copy ? e.state.queueIndexForId(copy) : -1) << c.name;
        EXPECT_EQ(e.state.retainedCurrentQueueIdForSinger(e.singer["Ann"]), copy) << c.name;
        EXPECT_EQ(e.state.retainedCurrentQueueIdForSinger(e.singer["Bob"]), 0) << c.name;
    }
}

TEST(QueueDurations, TotalsAndEntryTextsFromTheCache)
{
    Event e;
    e.addSinger("Ann");
    e.addSinger("Bob");
    for (const char* title : {"Long", "Unknown", "Short"})
        e.addSong(title);
    e.enqueue("Long", "Ann");
    e.enqueue("Unknown", "Bob");
    e.enqueue("Short", "Ann");
    e.enqueue("Short", "Bob");
    const auto path = [](const char* title) { return u"/music/Band - %1.mp3"_s.arg(QString::fromLatin1(title)); };
    Access::queueProjection(e.state).queueDurationMs = {{path("Long"), 180'000}, {path("Short"), 90'000},
                                                        {u"/music/elsewhere.mp3"_s, 1'000'000}};
    EXPECT_EQ(e.state.totalQueuedDurationMilliseconds(), 360'000) << "a path queued twice counts twice";
    EXPECT_EQ(e.state.queueEntryDurationText(path("Long")), u"3:00"_s);
    EXPECT_EQ(e.state.queueEntryDurationText(path("Unknown")), u"--:--"_s);
    ASSERT_EQ(fenk_remove_queued_entry(e.core(), fenk_queue_id(e.core(), 3)), 1);
    EXPECT_EQ(e.state.totalQueuedDurationMilliseconds(), 270'000);
}

// ---- singer rows

TEST(SingerRows, BadgesStatesAndTheSingersList)
{
    Event e;
    for (const char* name : {"Live", "Next", "Away", "Skip", "Plain"})
        e.addSinger(name);
    e.addSong("One");
    const int live = e.enqueue("One", "Live");
    e.enqueue("One", "Next");
    e.enqueue("One", "Next");
    e.load(live);
    Access::singerShell(e.state).singerStates = {{e.singer["Away"], u"Away"_s}, {e.singer["Skip"], u"Skipped"_s},
                                                     {e.singer["Live"], u"Away"_s}};

    struct Case {
        const char* status;
        std::vector<std::string> badges;
    };
    const Case kCases[] = {
        {"playing", {"LIVE", "NEXT", "AWAY", "SKIP", ""}},
        {"paused", {"PAUSED", "NEXT", "AWAY", "SKIP", ""}},
        {"stopped", {"AWAY", "NEXT", "AWAY", "SKIP", ""}},
    };
    for (const Case& c : kCases) {
        // The projection reads the status from the core.
        const std::string_view status(c.status);
        if (status == "playing") {
            ASSERT_EQ(fenk_play(e.core()), 1);
        } else if (status == "paused") {
            fenk_pause(e.core());
        } else {
            fenk_stop(e.core());
        }
        ASSERT_STREQ(fenk_playback_status(e.core()), c.status);
        e.state.refreshRotationProjection();
        e.state.publishSingerRows();
        std::vector<std::string> badges;
        for (const QVariant& row : e.state.singerRows())
            badges.push_back(row.toMap().value(u"badge"_s).toString().toStdString());
        EXPECT_EQ(badges, c.badges) << c.status;
    }
    EXPECT_EQ(e.state.singers(), (QStringList{u"Live  (0 queued)"_s, u"Next  (2 queued)"_s, u"Away  (0 queued)"_s,
                                              u"Skip  (0 queued)"_s, u"Plain  (0 queued)"_s}));
    const QVariantMap first = e.state.singerRows().value(0).toMap();
    EXPECT_EQ(first.value(u"state"_s), u"Away"_s);
    EXPECT_EQ(first.value(u"activeCurrent"_s), true);
    EXPECT_EQ(e.state.singerRows().value(4).toMap().value(u"state"_s), u"Ready"_s) << "no state reads Ready";

    ASSERT_EQ(fenk_update_singer(e.core(), e.singer["Plain"], "Renamed"), 1);
    e.state.refreshRotationProjection();
    EXPECT_EQ(e.state.singers().value(4), u"Renamed  (0 queued)"_s) << "a rename alone rebuilds the projection";
}

TEST(SingerRows, SongLengthsTimesAndWaitsWithAStagedPerformance)
{
    Event e;
    for (const char* name : {"Ann", "Bob", "Cy", "Dee", "Eve"})
        e.addSinger(name);
    for (const char* title : {"A1", "B1", "C0", "C1", "D1", "E1"})
        e.addSong(title);
    const int cyNow = e.enqueue("C0", "Cy");
    e.enqueue("A1", "Ann");
    e.enqueue("B1", "Bob");
    e.enqueue("C1", "Cy");
    e.enqueue("D1", "Dee");
    e.enqueue("E1", "Eve");
    e.load(cyNow);
    FenkQueueProjectionState& p = Access::queueProjection(e.state);
    const auto path = [](const char* title) { return u"/music/Band - %1.mp3"_s.arg(QString::fromLatin1(title)); };
    p.queueDurationMs = {{path("A1"), 205'000}, {path("B1"), 59'500}, {path("C1"), 125 * 60'000}, {path("D1"), 70'000}};
    Access::singerShell(e.state).singerStates = {{e.singer["Dee"], u"Away"_s}};
    Access::transport(e.state).playbackStatus = u"playing"_s;
    Access::transport(e.state).playbackDurationMilliseconds = 200'000.4;
    Access::transport(e.state).playbackPositionMilliseconds = 49'999.5;
    const qint64 arrived = QDateTime(QDate(2026, 3, 1), QTime(20, 15)).toMSecsSinceEpoch();
    Access::event(e.state).singerArrivalMs = {{e.singer["Ann"], arrived}};
    const double sang = static_cast<double>(QDateTime(QDate(2026, 3, 1), QTime(21, 5)).toMSecsSinceEpoch()) / 1000.0;
    Access::event(e.state).historyRows = {QVariantMap{{u"singerId"_s, e.singer["Bob"]}, {u"playedAt"_s, sang - 600.0}},
                                          QVariantMap{{u"singerId"_s, e.singer["Bob"]}, {u"playedAt"_s, sang}}};

    e.state.refreshRotationProjection();
    e.state.publishSingerRows();

    struct Want {
        const char* name;
        int coreIndex;
        const char* songLength;
        qint64 wait;
        const char* entered;
        const char* last;
    };
    // Remaining 150,000 ms (200,000 - 50,000); Cy sings last of the Ready singers.
    const Want kWant[] = {
        {"Cy", 2, "03:20", 150'000 + 205'000 + 60'000 - 500, "\u2014", "\u2014"},
        {"Ann", 0, "03:25", 150'000, "20:15", "\u2014"},
        {"Bob", 1, "01:00", 150'000 + 205'000, "\u2014", "21:05"},
        {"Dee", 3, "01:10", -1, "\u2014", "\u2014"},
        {"Eve", 4, "\u2014", 150'000 + 205'000 + 59'500, "\u2014", "\u2014"},
    };
    const QVariantList rows = e.state.singerRows();
    ASSERT_EQ(rows.size(), 5);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantMap row = rows.at(i).toMap();
        const Want& w = kWant[i];
        EXPECT_EQ(row.value(u"name"_s), QString::fromLatin1(w.name)) << i;
        EXPECT_EQ(row.value(u"coreIndex"_s), w.coreIndex) << w.name;
        EXPECT_EQ(row.value(u"songLength"_s), QString::fromUtf8(w.songLength)) << w.name;
        EXPECT_EQ(row.value(u"nextWaitMilliseconds"_s).toLongLong(), w.wait) << w.name;
        EXPECT_EQ(row.value(u"enteredRotation"_s), QString::fromUtf8(w.entered)) << w.name;
        EXPECT_EQ(row.value(u"lastPerformance"_s), QString::fromUtf8(w.last)) << w.name;
        EXPECT_TRUE(row.value(u"timingNote"_s).toString().startsWith(u"Estimate assumes continuous playback"_s));
    }
}

TEST(SingerRows, PublishingEmitsOnlyWhenTheRowsChanged)
{
    Event e;
    e.addSinger("Ann");
    e.addSong("One");
    e.enqueue("One", "Ann");
    QSignalSpy spy(&e.state, &State::singerRowsChanged);
    e.state.refreshRotationProjection();

    e.state.publishSingerRows();
    e.state.publishSingerRows();
    EXPECT_EQ(spy.count(), 1) << "twice without change emits once";

    Access::transport(e.state).playbackPositionMilliseconds = 400.0;
    e.state.publishSingerRows();
    EXPECT_EQ(spy.count(), 1) << "the same whole second and the same rows";

    Access::queueProjection(e.state).queueDurationMs[u"/music/Band - One.mp3"_s] = 61'000;
    ++Access::queueProjection(e.state).queueDurationRevision;
    e.state.publishSingerRows();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(e.state.singerRows().value(0).toMap().value(u"songLength"_s), u"01:01"_s);
}

TEST(SingerRows, NoSingersEmptiesTheRowsAndTheSelection)
{
    Event e;
    const int ann = e.addSinger("Ann");
    Access::event(e.state).selectedSingerIndex = 0;
    e.state.refreshRotationProjection();
    e.state.publishSingerRows();
    ASSERT_EQ(e.state.singerRows().size(), 1);

    ASSERT_EQ(fenk_delete_singer(e.core(), ann), 1);
    e.state.refreshRotationProjection();
    e.state.publishSingerRows();
    EXPECT_TRUE(e.state.singers().isEmpty());
    EXPECT_TRUE(e.state.singerRows().isEmpty());
    EXPECT_EQ(e.state.selectedSingerIndex(), -1);
}

} // namespace
} // namespace fenk::qtquick
