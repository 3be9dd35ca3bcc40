#include "platform/qt-quick/library_queue.h"
#include "platform/qt-quick/library_search.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/event_editing_test_support.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace testing_support;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

const QString kOneDuplicate =
    u"This song is already queued, loaded, or was recently performed. Queue it for %1 anyway?"_s;

// Ann and Bob, and four songs titled Alpha, Beta, Gamma and Delta.
struct Night {
    State state;
    SeamLog seams{state};
    fenk_core* core = coreOf(state);
    int ann = addSingerNamed(state, u"Ann"_s);
    int bob = addSingerNamed(state, u"Bob"_s);
    int alpha = addSongAt(state, u"/m/X - Alpha.mp3"_s);
    int beta = addSongAt(state, u"/m/X - Beta.mp3"_s);
    int gamma = addSongAt(state, u"/m/X - Gamma.mp3"_s);
    int delta = addSongAt(state, u"/m/X - Delta.mp3"_s);

    // Loads `songId` for the singer as the current performance.
    void load(int songId, int singerId)
    {
        ASSERT_GT(fenk_enqueue_for_singer(core, songId, singerId), 0);
        ASSERT_EQ(fenk_advance_for_singer(core, singerId), 1);
        Access::transport(state).currentPath = QString::fromUtf8(fenk_current_path(core));
    }
};

TEST(LibraryQueue, TheDuplicateRule)
{
    struct Case {
        const char* name;
        std::function<void(Night&)> setUp;
        // Song and singer asked about.
        std::function<std::pair<int, int>(Night&)> ask;
        bool want;
    };
    const Case kCases[] = {
        {"the loaded song is a duplicate for its own singer", [](Night& n) { n.load(n.alpha, n.ann); },
         [](Night& n) { return std::pair{n.alpha, n.ann}; }, true},
        {"the loaded song is a duplicate for any singer", [](Night& n) { n.load(n.alpha, n.ann); },
         [](Night& n) { return std::pair{n.alpha, n.bob}; }, true},
        {"a song queued for Ann is a duplicate for Ann",
         [](Night& n) { fenk_enqueue_for_singer(n.core, n.beta, n.ann); },
         [](Night& n) { return std::pair{n.beta, n.ann}; }, true},
        {"a song queued for Ann is not a duplicate for Bob",
         [](Night& n) { fenk_enqueue_for_singer(n.core, n.beta, n.ann); },
         [](Night& n) { return std::pair{n.beta, n.bob}; }, false},
        {"the 25th newest history entry is a duplicate",
         [](Night& n) {
             fenk_restore_history_entry(n.core, n.gamma, n.bob, "Bob", 1000.0);
             for (int i = 0; i < 24; ++i)
                 fenk_restore_history_entry(n.core, n.delta, n.bob, "Bob", 2000.0 + i);
         },
         [](Night& n) { return std::pair{n.gamma, n.ann}; }, true},
        {"the 26th newest history entry is not",
         [](Night& n) {
             fenk_restore_history_entry(n.core, n.gamma, n.bob, "Bob", 1000.0);
             for (int i = 0; i < 25; ++i)
                 fenk_restore_history_entry(n.core, n.delta, n.bob, "Bob", 2000.0 + i);
         },
         [](Night& n) { return std::pair{n.gamma, n.ann}; }, false},
        {"a song id of 0 is never a duplicate", [](Night& n) { n.load(n.alpha, n.ann); },
         [](Night& n) { return std::pair{0, n.ann}; }, false},
        {"a singer id of 0 is never a duplicate", [](Night& n) { n.load(n.alpha, n.ann); },
         [](Night& n) { return std::pair{n.alpha, 0}; }, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Night n;
        c.setUp(n);
        const auto [song, singer] = c.ask(n);
        EXPECT_EQ(librarySongNeedsDuplicateConfirmation(n.core, song, singer), c.want);
    }
}

TEST(LibraryQueue, ThePlanCountsDuplicatesAndNamesTheSinger)
{
    Night n;
    n.load(n.alpha, n.ann);
    fenk_enqueue_for_singer(n.core, n.beta, n.bob);
    struct Case {
        const char* name;
        QList<int> songs;
        int singer;
        bool safety;
        DuplicateQueuePlan want;
    };
    const Case kCases[] = {
        {"safety mode off asks nothing", {n.alpha, n.beta}, n.bob, false, {}},
        {"an empty list asks nothing", {}, n.bob, true, {}},
        {"no duplicate asks nothing", {n.gamma, n.delta}, n.bob, true, {}},
        {"one duplicate of two gives the one-song text", {n.gamma, n.alpha}, n.bob, true,
         {true, 1, kOneDuplicate.arg(u"Bob"_s)}},
        {"two duplicates give the count text", {n.alpha, n.beta, n.gamma}, n.bob, true,
         {true, 2, u"2 selected songs are duplicates. Queue them for Bob anyway?"_s}},
        {"a song listed twice counts twice", {n.alpha, n.alpha}, n.ann, true,
         {true, 2, u"2 selected songs are duplicates. Queue them for Ann anyway?"_s}},
        {"an unknown singer is the selected singer", {n.alpha}, 9999, true,
         {true, 1, kOneDuplicate.arg(u"the selected singer"_s)}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const DuplicateQueuePlan plan = libraryDuplicateQueuePlan(n.core, c.songs, c.singer, c.safety);
        EXPECT_EQ(plan.needsConfirmation, c.want.needsConfirmation);
        EXPECT_EQ(plan.duplicateCount, c.want.duplicateCount);
        EXPECT_EQ(plan.message, c.want.message);
    }
}

TEST(LibraryQueue, EnqueueAndInsertKeepTheTimesInStep)
{
    Night n;
    QHash<int, qint64> times;
    const auto clock = [] { return qint64(1234); };
    const LibraryEnqueueResult queued =
        enqueueLibrarySongsForSinger(n.core, {9999, n.alpha, n.beta}, n.ann, times, clock);
    EXPECT_EQ(queued.enqueuedCount, 2);
    EXPECT_EQ(queued.firstQueueId, fenk_queue_id(n.core, 0)) << "the first song actually queued";
    EXPECT_EQ(times.value(queued.firstQueueId), 1234);
    EXPECT_EQ(enqueueLibrarySongsForSinger(n.core, {n.alpha}, 0, times, clock).enqueuedCount, 0);
    EXPECT_EQ(enqueueLibrarySongsForSinger(nullptr, {n.alpha}, n.ann, times, clock).enqueuedCount, 0);

    const int bobsEntry = fenk_enqueue_for_singer(n.core, n.gamma, n.bob);
    const LibraryQueueInsertResult wrongSinger = enqueueLibrarySongBefore(n.core, n.delta, n.ann, bobsEntry, times, {});
    EXPECT_FALSE(wrongSinger.inserted) << "the target belongs to another singer";
    EXPECT_EQ(fenk_queue_count(n.core), 3) << "the new entry went again";
    EXPECT_FALSE(times.contains(wrongSinger.queueId));
    const LibraryQueueInsertResult placed =
        enqueueLibrarySongBefore(n.core, n.delta, n.ann, queued.firstQueueId, times, {});
    ASSERT_TRUE(placed.inserted);
    EXPECT_EQ(fenk_queue_id(n.core, 0), placed.queueId);
    EXPECT_EQ(times.value(placed.queueId, -1), 0) << "an empty clock records 0";
    EXPECT_TRUE(libraryQueueTargetExists(n.core, n.bob, bobsEntry));
    EXPECT_FALSE(libraryQueueTargetExists(n.core, n.ann, bobsEntry));
    EXPECT_EQ(librarySingerIndexById(n.core, n.bob), 1);
    EXPECT_EQ(librarySingerIndexById(n.core, 0), -1);
    EXPECT_FALSE(librarySingerExists(n.core, 9999));
}

TEST(LibraryQueue, ActivationLoadsOnlyTheEntryStillQueued)
{
    struct Want {
        bool activated;
        // The loaded song's title, "" when nothing is loaded.
        QString current;
        // The queue afterwards as "singer:title".
        QStringList queue;
        bool copyHasPartners;
    };
    struct Case {
        const char* name;
        // Entry, singer and song passed, from the queued entry (Ann: Alpha
        // with Bob as partner, then Ann: Beta).
        std::function<std::tuple<int, int, int>(Night&, int)> ask;
        bool keepQueued;
        Want want;
    };
    const Case kCases[] = {
        {"loading removes the entry from the queue",
         [](Night& n, int entry) { return std::tuple{entry, n.ann, n.alpha}; }, false,
         {true, u"Alpha"_s, {u"Ann:Beta"_s}, false}},
        {"keeping it queued puts a copy with the partners at the end of the singer's queue",
         [](Night& n, int entry) { return std::tuple{entry, n.ann, n.alpha}; }, true,
         {true, u"Alpha"_s, {u"Ann:Beta"_s, u"Ann:Alpha"_s}, true}},
        {"another singer means the queue changed",
         [](Night& n, int entry) { return std::tuple{entry, n.bob, n.alpha}; }, true,
         {false, {}, {u"Ann:Alpha"_s, u"Ann:Beta"_s}, false}},
        {"another song means the queue changed",
         [](Night& n, int entry) { return std::tuple{entry, n.ann, n.beta}; }, true,
         {false, {}, {u"Ann:Alpha"_s, u"Ann:Beta"_s}, false}},
        {"an entry that is gone",
         [](Night& n, int entry) { return std::tuple{entry + 100, n.ann, n.alpha}; }, true,
         {false, {}, {u"Ann:Alpha"_s, u"Ann:Beta"_s}, false}},
        {"an id of 0", [](Night& n, int) { return std::tuple{0, n.ann, n.alpha}; }, false,
         {false, {}, {u"Ann:Alpha"_s, u"Ann:Beta"_s}, false}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Night n;
        QHash<int, qint64> times;
        const int entry = fenk_enqueue_for_singer(n.core, n.alpha, n.ann);
        ASSERT_GT(entry, 0);
        const int bob = n.bob;
        ASSERT_EQ(fenk_set_queued_entry_partners(n.core, entry, &bob, 1), 1);
        const int later = fenk_enqueue_for_singer(n.core, n.beta, n.ann);
        times.insert(entry, 100);
        times.insert(later, 200);
        const auto [queueId, singerId, songId] = c.ask(n, entry);
        const LibraryActivationResult result = activateLibraryQueuedEntry(
            n.core, queueId, singerId, songId, c.keepQueued, times, [] { return qint64(1700000000123); });
        EXPECT_EQ(result.activated, c.want.activated);
        EXPECT_EQ(QString::fromUtf8(fenk_current_title(n.core)), c.want.current);
        EXPECT_EQ(queueLines(n.state), c.want.queue);
        EXPECT_EQ(times.contains(entry), !c.want.activated) << "a loaded entry loses its time row";
        EXPECT_EQ(times.value(later), 200);
        if (c.want.copyHasPartners) {
            const int last = fenk_queue_count(n.core) - 1;
            EXPECT_EQ(result.requeuedQueueId, fenk_queue_id(n.core, last));
            EXPECT_EQ(fenk_queue_partner_id(n.core, last, 0), n.bob);
            EXPECT_EQ(fenk_queue_partner_id(n.core, last, 1), 0);
            EXPECT_EQ(times.value(result.requeuedQueueId), 1700000000123) << "the copy's time is the clock's";
        } else {
            EXPECT_EQ(result.requeuedQueueId, 0);
        }
    }
    QHash<int, qint64> times;
    EXPECT_FALSE(activateLibraryQueuedEntry(nullptr, 1, 1, 1, true, times, {}).activated);
}

TEST(LibraryQueue, AKeptCopyWithoutPartnersHasNone)
{
    Night n;
    QHash<int, qint64> times;
    const int entry = fenk_enqueue_for_singer(n.core, n.gamma, n.bob);
    const LibraryActivationResult result = activateLibraryQueuedEntry(n.core, entry, n.bob, n.gamma, true, times, {});
    ASSERT_TRUE(result.activated);
    ASSERT_GT(result.requeuedQueueId, 0);
    EXPECT_EQ(queueLines(n.state), QStringList{u"Bob:Gamma"_s});
    EXPECT_EQ(fenk_queue_partner_id(n.core, 0, 0), 0);
    EXPECT_EQ(times.value(result.requeuedQueueId, -1), 0) << "an empty clock records 0";
}

TEST(LibraryQueue, TheActivationStateHoldsOneKind)
{
    FenkQueueActivationState staged;
    EXPECT_FALSE(staged.canConfirm({}, 0)) << "nothing staged";
    staged.stageLibraryPlay({4, 5}, 2, true, u"/m/a.mp3"_s, 1);
    EXPECT_TRUE(staged.hasLibraryPlay());
    EXPECT_TRUE(staged.canConfirm(u"/m/a.mp3"_s, 1));
    EXPECT_FALSE(staged.canConfirm(u"/m/A.mp3"_s, 1)) << "the path compares case-sensitively";
    EXPECT_FALSE(staged.canConfirm(u"/m/a.mp3"_s, 3));
    staged.stageQueueActivation(7, 2, 4, true, u"/m/b.mp3"_s, 2);
    EXPECT_FALSE(staged.hasLibraryPlay()) << "a queue activation replaces the library play";
    EXPECT_TRUE(staged.hasQueueActivation());
    const StagedQueueActivation taken = staged.takeQueueActivation();
    EXPECT_EQ(taken.queueId, 7);
    EXPECT_FALSE(staged.canConfirm(u"/m/b.mp3"_s, 2));
}

TEST(LibrarySearch, SelectedResultsMapToSongIdsOnceInResultOrder)
{
    Night n;
    FenkLibrarySearchController search;
    const LibrarySearchResult found = search.search(n.core, u"  "_s, 250, librarySearchFilters(0, 0, 0, 0), {});
    ASSERT_TRUE(found.ok);
    EXPECT_EQ(found.message, u"4 songs indexed"_s);
    ASSERT_EQ(search.results().size(), 4);
    QList<int> all;
    for (int i = 0; i < 4; ++i)
        all.append(search.songIdsForResultIndexes({i}).value(0));
    EXPECT_EQ(search.songIdsForResultIndexes({3, 1, 3, -1, 9, u"x"_s}), (QList<int>{all[0], all[1], all[3]}))
        << "distinct valid indexes ascending; a text that is no number counts as 0";
    EXPECT_FALSE(search.search(nullptr, u"a"_s, 10, {}, {}).ok);
    EXPECT_TRUE(search.results().isEmpty());
    EXPECT_FALSE(search.containsResult(0));
}

TEST(LibrarySearch, OverlayLinesAndFilters)
{
    EXPECT_EQ(libraryOverlayResultText(u"The Band"_s, u"Song"_s, u"mp3"_s, {}, u"ZZ"_s), u"The Band - Song  [ZZ]  [MP3]"_s);
    EXPECT_EQ(libraryOverlayResultText({}, {}, {}, u"/m/noext"_s, {}), u"Untitled"_s);
    EXPECT_EQ(libraryOverlayResultText(u"50%1 Band"_s, u"T"_s, {}, u"/m/a.cdg.zip"_s, {}), u"50%1 Band - T  [ZIP]"_s);
    const LibrarySearchFilters filters = librarySearchFilters(5, 2, -1, 1);
    EXPECT_EQ(filters.field, 0);
    EXPECT_EQ(filters.word, 0);
    EXPECT_EQ(filters.recent, 0);
    EXPECT_EQ(filters.venue, 1);
    EXPECT_TRUE(filters.provider.isEmpty());
}

// ---- the queueing path of the operator state

struct Outcome {
    QStringList queue;
    QString status;
    QStringList labels;
};

TEST(OperatorStateQueueing, EntryPointsAndDuplicateConfirmation)
{
    struct Case {
        const char* name;
        bool safety;
        std::function<void(Night&)> run;
        Outcome want;
        std::function<void(Night&)> check;
    };
    const auto nothing = [](Night&) {};
    const Case kCases[] = {
        {"three songs, the core rejects the second", true,
         [](Night& n) { n.state.queueSongIdsForSinger({n.alpha, 9999, n.beta}, n.ann, false, false, false); },
         {{u"Ann:Alpha"_s, u"Ann:Beta"_s}, u"Queued 2 songs"_s, {u"Queue songs"_s}},
         [](Night& n) {
             EXPECT_EQ(n.state.selectedSingerIndex(), 0);
             EXPECT_GT(Access::singerShell(n.state).queueEntryTimes.value(fenk_queue_id(n.core, 0)), 0);
         }},
        {"one song", true, [](Night& n) { n.state.queueSongById(n.gamma, 1); },
         {{u"Bob:Gamma"_s}, u"Queued 1 song"_s, {u"Queue song"_s}}, nothing},
        {"nothing queued cancels and says so", true,
         [](Night& n) { n.state.queueSongIdsForSinger({9999}, n.ann, false, false, false); },
         {{}, u"Could not queue selected songs"_s, {}}, nothing},
        {"a singer that went", true,
         [](Night& n) { n.state.queueSongIdsForSinger({n.alpha}, 9999, false, false, false); },
         {{}, u"The selected singer is no longer available"_s, {}}, nothing},
        {"an unknown song by id", true, [](Night& n) { n.state.queueSongById(9999, 0); },
         {{}, u"The song is no longer available"_s, {}}, nothing},
        {"a singer row out of range queues nothing silently", true, [](Night& n) { n.state.queueSongById(n.alpha, 2); },
         {{}, u"Qt Quick parity shell ready"_s, {}}, nothing},
        {"search results without a singer", true, [](Night& n) { n.state.queueSearchResults({0}, -1); },
         {{}, u"Select a singer before queueing"_s, {}}, nothing},
        {"search results queue in result order", true,
         [](Night& n) {
             Access::librarySearch(n.state).search(n.core, {}, 250, {}, {});
             n.state.queueSearchResults({3, 0}, 1);
         },
         {{u"Bob:Alpha"_s, u"Bob:Delta"_s}, u"Queued 2 songs"_s, {u"Queue songs"_s}}, nothing},
        {"safety mode off holds back no duplicate at any entry point", false,
         [](Night& n) {
             n.load(n.alpha, n.ann);
             Access::librarySearch(n.state).search(n.core, u"Alpha"_s, 250, {}, {});
             n.state.queueSongById(n.alpha, 0);
             n.state.queueSearchResults({0}, 1);
             n.state.queueSongBefore(n.alpha, 0);
         },
         {{u"Ann:Alpha"_s, u"Ann:Alpha"_s, u"Bob:Alpha"_s}, u"Queued song at the selected position"_s,
          {u"Queue song"_s, u"Queue song"_s, u"Queue song at position"_s}},
         [](Night& n) { EXPECT_FALSE(Access::duplicatePending(n.state)); }},
        {"two songs, one a duplicate: the one-song question with the singer's name", true,
         [](Night& n) {
             n.load(n.alpha, n.ann);
             QSignalSpy asked(&n.state, &State::duplicateQueueConfirmationRequested);
             EXPECT_TRUE(n.state.deferDuplicateQueueIfNeeded({n.beta, n.alpha}, n.bob, false, false));
             ASSERT_EQ(asked.count(), 1);
             EXPECT_EQ(asked.front().front().toString(), kOneDuplicate.arg(u"Bob"_s));
         },
         {{}, u"Duplicate-song confirmation required"_s, {}}, nothing},
        {"a second held-back request replaces the first; confirming queues only the second", true,
         [](Night& n) {
             n.load(n.alpha, n.ann);
             n.state.queueSongById(n.alpha, 0);
             fenk_enqueue_for_singer(n.core, n.beta, n.bob);
             n.state.queueSongById(n.beta, 1);
             n.state.confirmDuplicateQueueAction();
         },
         {{u"Bob:Beta"_s, u"Bob:Beta"_s}, u"Queued 1 song"_s, {u"Queue song"_s}},
         [](Night& n) { EXPECT_FALSE(Access::duplicatePending(n.state)); }},
        {"cancel drops the request", true,
         [](Night& n) {
             n.load(n.alpha, n.ann);
             n.state.queueSongById(n.alpha, 0);
             n.state.cancelDuplicateQueueAction();
             n.state.confirmDuplicateQueueAction();
         },
         {{}, u"Duplicate song was not queued"_s, {}}, nothing},
        {"confirm with nothing pending does nothing", true,
         [](Night& n) {
             Access::status(n.state).status = u"before"_s;
             QSignalSpy changed(&n.state, &State::changed);
             n.state.confirmDuplicateQueueAction();
             EXPECT_EQ(changed.count(), 0);
         },
         {{}, u"before"_s, {}}, nothing},
        {"play-now while a performance is loaded waits, then queues, loads and starts", true,
         [](Night& n) {
             n.load(n.alpha, n.ann);
             QSignalSpy asked(&n.state, &State::queueActivationConfirmationRequested);
             n.state.queueSongIdsForSinger({n.beta}, n.bob, true, true, false);
             EXPECT_EQ(asked.count(), 1);
             EXPECT_EQ(n.state.status(), u"Confirm playing selected song"_s);
             EXPECT_EQ(fenk_queue_count(n.core), 0) << "nothing queued before the answer";
             EXPECT_STREQ(fenk_playback_status(n.core), "stopped");
             FenkQueueActivationState& staged = Access::queueActivation(n.state);
             ASSERT_TRUE(staged.canConfirm(n.state.currentPath(), n.ann));
             const StagedLibraryPlay play = staged.takeLibraryPlay();
             Access::library(n.state).libraryDialogVisible = true;
             n.state.queueSongIdsForSinger(play.songIds, play.singerId, true, play.closeSongPicker, true);
         },
         // Loading the entry takes it from the queue, puts Ann's loaded song
         // back in front and starts a new performance, which clears the
         // operator's history.
         {{u"Ann:Alpha"_s}, u"Playing queued song"_s, {}},
         [](Night& n) {
             EXPECT_EQ(fenk_current_singer_id(n.core), n.bob);
             EXPECT_EQ(fenk_current_song_id(n.core), n.beta);
             EXPECT_STREQ(fenk_playback_status(n.core), "playing");
             EXPECT_FALSE(n.state.libraryDialogVisible()) << "the picker closes";
         }},
        {"play-now with nothing loaded queues and starts at once", true,
         [](Night& n) { n.state.queueSongIdsForSinger({n.gamma}, n.ann, true, false, false); },
         {{}, u"Playing queued song"_s, {}},
         [](Night& n) {
             EXPECT_EQ(fenk_current_song_id(n.core), n.gamma);
             EXPECT_STREQ(fenk_playback_status(n.core), "playing");
         }},
        {"queueSongBefore onto an entry removed meanwhile", true,
         [](Night& n) {
             n.load(n.alpha, n.ann);
             const int target = fenk_enqueue_for_singer(n.core, n.beta, n.bob);
             n.state.queueSongBefore(n.alpha, 0);
             EXPECT_EQ(n.state.status(), u"Duplicate-song confirmation required"_s);
             fenk_remove_queued_entry(n.core, target);
             n.state.confirmDuplicateQueueAction();
         },
         {{}, u"The queue changed. No song was added."_s, {}}, nothing},
        {"queueSongBefore places the song before the entry and selects its singer", true,
         [](Night& n) {
             fenk_enqueue_for_singer(n.core, n.alpha, n.ann);
             fenk_enqueue_for_singer(n.core, n.beta, n.bob);
             n.state.queueSongBefore(n.delta, 1);
         },
         {{u"Ann:Alpha"_s, u"Bob:Delta"_s, u"Bob:Beta"_s}, u"Queued song at the selected position"_s,
          {u"Queue song at position"_s}},
         [](Night& n) { EXPECT_EQ(n.state.selectedSingerIndex(), 1); }},
        {"a pending duplicate is dropped when a new event starts", true,
         [](Night& n) {
             n.load(n.alpha, n.ann);
             n.state.queueSongById(n.alpha, 0);
             n.state.startNewEvent();
             n.state.confirmDuplicateQueueAction();
         },
         {{}, u"Duplicate-song confirmation required"_s, {}},
         [](Night& n) { EXPECT_FALSE(Access::duplicatePending(n.state)); }},
        {"a pending duplicate is dropped when a saved session is restored", true,
         [](Night& n) {
             n.load(n.alpha, n.ann);
             n.state.queueSongById(n.alpha, 0);
             n.state.restoreEventRecovery();
             n.state.confirmDuplicateQueueAction();
         },
         {{}, u"Duplicate-song confirmation required"_s, {}}, nothing},
        {"a pending duplicate is dropped when the library is rebuilt", true,
         [](Night& n) {
             n.load(n.alpha, n.ann);
             n.state.queueSongById(n.alpha, 0);
             n.state.rebuildActiveMediaFolders(false);
             n.state.confirmDuplicateQueueAction();
             n.state.queueSongById(n.alpha, 1);
             n.state.rebuildMediaIndex(u"/m"_s, true);
             n.state.confirmDuplicateQueueAction();
         },
         // "/m" does not exist, so the rebuild itself is refused.
         {{}, u"Choose existing media folders before rebuilding the Plax index"_s, {}}, nothing},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Night n;
        Access::rotationSettings(n.state).safetyMode = c.safety;
        c.run(n);
        EXPECT_EQ(queueLines(n.state), c.want.queue);
        EXPECT_EQ(n.state.status(), c.want.status);
        EXPECT_EQ(undoLabelsOf(n.state), c.want.labels);
        c.check(n);
    }
}

} // namespace
} // namespace fenk::qtquick
