#include "platform/qt-quick/common_cache_controller.h"
#include "platform/qt-quick/library_search.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/core_use_guard.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/work_queue_test_support.h"

#include "core/api/fenk_api.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The common search cache: its rules as tables, and the staged build of the
// operator state over libraries made through the flat interface, with the
// worker phases on the controller's own thread.
namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

TEST(CommonCacheRules, ChunkSizes)
{
    const struct {
        int songs;
        int chunk;
    } kCases[] = {
        {-5, 2000}, {0, 2000}, {1000, 2000}, {127'999, 2000}, {128'000, 2000},
        {640'000, 10'000}, {1'024'000, 16'000}, {2'000'000, 16'000},
    };
    for (const auto& row : kCases)
        EXPECT_EQ(commonCacheSnapshotCopyChunkSize(row.songs), row.chunk) << row.songs;
}

TEST(CommonCacheRules, StartPlan)
{
    const struct {
        const char* name;
        bool shuttingDown, restoring, building, core, indexing;
        int plan;
    } kCases[] = {
        {"shutting down", true, false, false, true, false, 0},
        {"restoring", false, true, true, true, false, 0},
        {"building remembers", false, false, true, true, true, 1},
        {"idle with a core starts", false, false, false, true, false, 2},
        {"idle while indexing", false, false, false, true, true, 0},
        {"idle without a core", false, false, false, false, false, 0},
    };
    for (const auto& row : kCases)
        EXPECT_EQ(commonCacheStartPlan(row.shuttingDown, row.restoring, row.building, row.core, row.indexing),
                  row.plan)
            << row.name;
}

TEST(CommonCacheRules, FinishRecord)
{
    CommonCacheBuildState build;
    CommonCacheBuildState empty;
    for (CommonCacheBuildState* made : {&build, &empty}) {
        made->generation = 4;
        made->libraryRevision = 9;
        made->wordLimit = 500;
    }
    build.songCount = 12;
    const struct {
        const char* name;
        const CommonCacheBuildState* build;
        bool built, installed, pending;
        std::uint64_t generation, revision;
        int wordLimit;
        bool indexing, restoring;
        CommonCacheFinishResult want;
    } kCases[] = {
        {"built and installed", &build, true, true, false, 4, 9, 500, false, false,
         {true, true, false, u"Common filename cache ready"_s, u"12 songs"_s}},
        {"install refused", &build, true, false, false, 4, 9, 500, false, false,
         {true, false, false, u"Common filename cache build failed"_s, u"12 songs"_s}},
        {"not built", &build, false, true, false, 4, 9, 500, false, false,
         {true, false, false, u"Common filename cache build failed"_s, u"12 songs"_s}},
        {"empty library", &empty, true, true, false, 4, 9, 500, false, false,
         {true, true, false, u"No songs to cache"_s, u"0 songs"_s}},
        {"a request came meanwhile", &build, true, true, true, 4, 9, 500, false, false,
         {true, true, true, u"Common filename cache ready"_s, u"12 songs"_s}},
        {"newer build", &build, true, true, false, 5, 9, 500, false, false,
         {false, false, false, QString(), u"12 songs"_s}},
        {"library changed", &build, true, true, false, 4, 10, 500, false, false,
         {false, false, false, QString(), u"12 songs"_s}},
        {"word limit changed retries", &build, true, true, false, 4, 9, 600, false, false,
         {false, false, true, QString(), u"12 songs"_s}},
        {"word limit changed while indexing", &build, true, true, false, 4, 9, 600, true, false,
         {false, false, false, QString(), u"12 songs"_s}},
        {"restoring", &build, true, true, false, 4, 9, 500, false, true,
         {false, false, false, QString(), u"12 songs"_s}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        const CommonCacheFinishResult got =
            commonCacheFinishResult(row.build, row.built, row.installed, row.pending, row.generation, row.revision,
                                    row.wordLimit, row.indexing, row.restoring);
        EXPECT_EQ(got.applies, row.want.applies);
        EXPECT_EQ(got.ok, row.want.ok);
        EXPECT_EQ(got.retry, row.want.retry);
        EXPECT_EQ(got.statusText, row.want.statusText);
        EXPECT_EQ(got.timingDetail, row.want.timingDetail);
    }
}

TEST(CommonCacheRules, StatusLine)
{
    FenkCommonCacheStatusSnapshot ready;
    ready.corePresent = true;
    ready.songCount = 3;
    ready.ready = true;
    ready.actualWords = 7;
    ready.configuredWords = 100;
    ready.indexReferences = 21;
    ready.hits = 2;
    ready.misses = 1;
    FenkCommonCacheStatusSnapshot notBuilt = ready;
    notBuilt.ready = false;
    FenkCommonCacheStatusSnapshot noCore = ready;
    noCore.corePresent = false;
    FenkCommonCacheStatusSnapshot noSongs = ready;
    noSongs.songCount = 0;
    EXPECT_EQ(commonCacheStatusText(ready), u"Ready: 7/100 words, 21 refs, 2 hits, 1 misses"_s);
    EXPECT_EQ(commonCacheStatusText(notBuilt), u"Not built"_s);
    EXPECT_EQ(commonCacheStatusText(noCore), u"No songs to cache"_s);
    EXPECT_EQ(commonCacheStatusText(noSongs), u"No songs to cache"_s);
}

// ---- the staged build on the operator state

class CommonCache : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_THREAD__)
        // The controller hands each phase's job to its one pool thread through
        // QtConcurrent, whose task object crosses over under Qt's futex-based
        // lock, which ThreadSanitizer cannot see; a reused pool thread's first
        // read of the job's captures is then reported. The snapshot itself is
        // shared under our own mutex. These rows run in the other trees.
        GTEST_SKIP() << "QtConcurrent's task hand-off is invisible to ThreadSanitizer";
#endif
        state = std::make_unique<State>();
        // The build timings are the count of finished builds.
        Access::diagnostics(*state).diagnosticsEnabled = true;
    }

    void addSongs(int count)
    {
        fenk_core* core = Access::core(*state);
        for (int i = 0; i < count; ++i) {
            const QByteArray n = QByteArray::number(i);
            const QByteArray path = "/karaoke/Artist " + n + " - Love Song Number " + n + ".mp3";
            ASSERT_GT(fenk_add_song(core, path.constData(), ("Love Song Number " + n).constData(),
                                    ("Artist " + n).constData(), ""),
                      0);
        }
        Access::library(*state).songCount = fenk_song_count(core);
    }

    FenkCommonCacheController& controller() { return *Access::commonCacheController(*state); }

    int finishedBuilds()
    {
        return int(Access::diagnostics(*state).timingMetrics.value(u"CommonCache.Build"_s).count);
    }

    bool idle() { return !controller().building() && !controller().workerBusy(); }

    bool waitIdle() { return test::spinUntil([&] { return idle(); }, 60s); }

    fenk_core* core() { return Access::core(*state); }

    std::unique_ptr<State> state;
};

TEST_F(CommonCache, AnEmptyLibraryReportsNoSongsFromTheBuildAndInTheStatusLine)
{
    state->rebuildCommonSearchCache();
    EXPECT_TRUE(controller().building());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(finishedBuilds(), 1);
    EXPECT_EQ(state->status(), u"No songs to cache"_s);
    EXPECT_EQ(state->commonSearchCacheStatus(), u"No songs to cache"_s);
}

TEST_F(CommonCache, ABuildInstallsTheCacheAndTheStatusLineShowsIt)
{
    addSongs(300);
    EXPECT_EQ(state->commonSearchCacheStatus(), u"Not built"_s);
    state->rebuildCommonSearchCache();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(state->status(), u"Common filename cache ready"_s);
    EXPECT_EQ(fenk_common_cache_ready(core()), 1);
    EXPECT_EQ(fenk_common_cache_configured_words(core()), state->commonSearchCacheWordLimit());
    EXPECT_TRUE(state->commonSearchCacheStatus().startsWith(u"Ready: "_s)) << state->commonSearchCacheStatus().toStdString();
    EXPECT_EQ(Access::diagnostics(*state).timingMetrics.value(u"CommonCache.Build"_s).detail, u"300 songs"_s);
}

TEST_F(CommonCache, TwoQuickRequestsRunOneBuildAndExactlyOneRetry)
{
    addSongs(300);
    state->rebuildCommonSearchCache();
    state->rebuildCommonSearchCache();
    ASSERT_TRUE(test::spinUntil([&] { return finishedBuilds() == 2 && idle(); }, 60s));
    // Nothing further follows the retry.
    test::spinFor(200ms);
    EXPECT_EQ(finishedBuilds(), 2);
    EXPECT_TRUE(idle());
    EXPECT_EQ(fenk_common_cache_ready(core()), 1);
}

TEST_F(CommonCache, AWordLimitChangedDuringTheCopyEndsTheBuildStaleAndBuildsWithTheNewLimit)
{
    addSongs(5000);
    const int before = state->commonSearchCacheWordLimit();
    const int changedTo = before == 700 ? 800 : 700;
    // The prepare phase ends just before the first copy step.
    bool changed = false;
    QObject::connect(&controller(), &FenkCommonCacheController::workerBusyChanged, &controller(), [&] {
        if (!changed && !controller().workerBusy() && controller().building()) {
            changed = true;
            state->setCommonSearchCacheWordLimit(changedTo);
        }
    });
    // Connected after the state's own handler, so it sees what that did.
    std::optional<bool> firstApplied;
    QString statusAfterFirst;
    QObject::connect(&controller(), &FenkCommonCacheController::finished, &controller(),
                     [&](const CommonCacheFinishResult& finish, double) {
                         if (!firstApplied) {
                             firstApplied = finish.applies;
                             statusAfterFirst = state->status();
                         }
                     });
    Access::status(*state).status = u"before"_s;
    state->rebuildCommonSearchCache();
    ASSERT_TRUE(test::spinUntil([&] { return finishedBuilds() == 2 && idle(); }, 60s));
    EXPECT_TRUE(changed);
    // The stale build changed no status line.
    ASSERT_TRUE(firstApplied.has_value());
    EXPECT_FALSE(*firstApplied);
    EXPECT_EQ(statusAfterFirst, u"before"_s);
    EXPECT_EQ(state->status(), u"Common filename cache ready"_s);
    EXPECT_EQ(fenk_common_cache_configured_words(core()), changedTo);
}

TEST_F(CommonCache, ARequestWhileIndexingDoesNothing)
{
    addSongs(50);
    Access::mediaFolders(*state).mediaIndexing = true;
    state->rebuildCommonSearchCache();
    EXPECT_TRUE(idle());
    test::spinFor(100ms);
    EXPECT_EQ(finishedBuilds(), 0);
    Access::mediaFolders(*state).mediaIndexing = false;
}

TEST_F(CommonCache, WordLimitsAreClampedAndTheSameValueDoesNotRebuild)
{
    addSongs(50);
    const struct {
        const char* name;
        int value;
        int limit;
        bool builds;
    } kCases[] = {
        {"below the minimum", 20, 100, true},
        {"above the maximum", 60'000, 50'000, true},
        {"the current value", 50'000, 50'000, false},
        {"a clamped value equal to the current one", 70'000, 50'000, false},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        const int builds = finishedBuilds();
        state->setCommonSearchCacheWordLimit(row.value);
        EXPECT_EQ(state->commonSearchCacheWordLimit(), row.limit);
        EXPECT_EQ(controller().building(), row.builds);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(finishedBuilds(), builds + (row.builds ? 1 : 0));
        if (row.builds) {
            EXPECT_EQ(fenk_common_cache_configured_words(core()), row.limit);
        }
    }
}

TEST_F(CommonCache, AFailedBuildLeavesTheInstalledCache)
{
    addSongs(300);
    state->rebuildCommonSearchCache();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(fenk_common_cache_ready(core()), 1);
    const std::uint64_t installed = fenk_common_cache_generation(core());
    const int actualWords = fenk_common_cache_actual_words(core());

    state->rebuildCommonSearchCache();
    // A newer snapshot makes the running build's copy fail.
    fenk_common_cache_snapshot* newer = fenk_common_cache_snapshot_create(core());
    ASSERT_NE(newer, nullptr);
    ASSERT_TRUE(waitIdle());
    fenk_common_cache_snapshot_destroy(newer);
    EXPECT_EQ(state->status(), u"Common filename cache build failed"_s);
    EXPECT_EQ(fenk_common_cache_ready(core()), 1);
    EXPECT_EQ(fenk_common_cache_generation(core()), installed);
    EXPECT_EQ(fenk_common_cache_actual_words(core()), actualWords);
}

TEST_F(CommonCache, ARetryQueuedBeforeShutDownStartsNoBuild)
{
    addSongs(300);
    bool closed = false;
    int finishes = 0;
    // Runs after the state's own handler has queued the retry.
    QObject::connect(&controller(), &FenkCommonCacheController::finished, &controller(), [&] {
        ++finishes;
        if (!closed) {
            closed = true;
            state->prepareForShutdown();
        }
    });
    state->rebuildCommonSearchCache();
    state->rebuildCommonSearchCache();
    ASSERT_TRUE(test::spinUntil([&] { return closed && idle(); }, 60s));
    test::spinFor(300ms);
    EXPECT_TRUE(idle());
    EXPECT_EQ(finishes, 1);
}

// The destructor waits for the cache worker before the core goes, whatever
// phase the build is in.
TEST(CommonCacheThreads, DestroyingTheStateDuringABuildUsesNoDestroyedCore)
{
#if defined(__SANITIZE_THREAD__)
    // The controller hands each phase's job to its one pool thread through
    // QtConcurrent, whose task object crosses over under Qt's futex-based
    // lock, which ThreadSanitizer cannot see; a reused pool thread's first
    // read of the job's captures is then reported. The snapshot itself is
    // shared under our own mutex. These rows run in the other trees.
    GTEST_SKIP() << "QtConcurrent's task hand-off is invisible to ThreadSanitizer";
#endif
    for (const int spins : {0, 1, 3, 10}) {
        SCOPED_TRACE(spins);
        const int usesAfterDestroyBefore = test::coreUsesAfterDestroy();
        auto state = std::make_unique<State>();
        fenk_core* core = Access::core(*state);
        for (int i = 0; i < 3000; ++i) {
            const QByteArray n = QByteArray::number(i);
            ASSERT_GT(fenk_add_song(core, ("/k/Singer " + n + " - Song " + n + ".mp3").constData(), "", "", ""), 0);
        }
        Access::library(*state).songCount = fenk_song_count(core);
        state->rebuildCommonSearchCache();
        for (int i = 0; i < spins; ++i)
            QCoreApplication::processEvents();
        state.reset();
        EXPECT_EQ(test::coreUsesAfterDestroy(), usesAfterDestroyBefore);
    }
}

} // namespace
} // namespace fenk::qtquick
