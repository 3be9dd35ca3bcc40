#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/core_use_guard.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/work_queue_test_support.h"

#include "core/api/fenk_api.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fenk::qtquick {
namespace {

using namespace std::chrono_literals;
using test::Gate;
using test::newFlag;
using test::spinFor;
using test::spinUntil;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;
using Queue = FenkMediaWorkQueue;

// Stands in for the feature seams: journals every operation handed over (in
// the same journal as the core calls, so the order of both shows) and runs
// what the test attached to an operation.
class JournalSeams {
public:
    // Declared before the state, so that the destructor's last operations
    // are journaled too.
    void attach(State& state)
    {
        for (std::size_t i = 0; i < kFenkOperatorFeatureCount; ++i) {
            if (!m_seams[i])
                m_seams[i] = std::make_unique<Seam>(*this);
            state.setFeatureSeam(static_cast<FenkOperatorFeature>(i), m_seams[i].get());
        }
    }

    // Runs `action` whenever `operation` is handed over; its result is the answer.
    void on(const std::string& operation, std::function<QVariant(const QVariantList&)> action)
    {
        m_actions[operation] = std::move(action);
    }

private:
    struct Seam : FenkFeatureSeam {
        explicit Seam(JournalSeams& owner) : owner(owner) {}
        QVariant invoke(std::string_view operation, const QVariantList& arguments) override
        {
            test::journal(std::string(operation));
            const auto found = owner.m_actions.find(std::string(operation));
            return found == owner.m_actions.end() ? QVariant() : found->second(arguments);
        }
        JournalSeams& owner;
    };

    std::array<std::unique_ptr<Seam>, kFenkOperatorFeatureCount> m_seams;
    std::map<std::string, std::function<QVariant(const QVariantList&)>> m_actions;
};

int countOf(const std::vector<std::string>& entries, const std::string& name)
{
    return static_cast<int>(std::count(entries.begin(), entries.end(), name));
}

// ---------------------------------------------------------------------------
// The core seam itself

TEST(FenkCoreUseGuardTest, CallOnADestroyedHandleFailsTheTestAndNeverReachesTheCore)
{
    fenk_core* core = fenk_core_create();
    ASSERT_NE(core, nullptr);
    fenk_core_destroy(core);
    const int before = test::coreUsesAfterDestroy();
    EXPECT_NONFATAL_FAILURE(fenk_song_count(core), "fenk_song_count called on a core handle that was already destroyed");
    EXPECT_EQ(test::coreUsesAfterDestroy(), before + 1);
}

// ---------------------------------------------------------------------------
// prepareForShutdown

struct QuitSaveCase {
    const char* name;
    bool saveSessionOnQuit;
    bool autosaveEnabled;
    bool recoveryProtected;
    int saves;
};

const QuitSaveCase kQuitSaveCases[] = {
    {"save on quit, autosave enabled, event unprotected: saved once", true, true, false, 1},
    {"save on quit off: nothing written", false, true, false, 0},
    {"event protected: nothing written", true, true, true, 0},
    {"autosave not enabled: nothing written", true, false, false, 0},
};

TEST(FenkOperatorStateShutdownTest, PrepareTwiceSavesAtMostOnceFlushesAndClosesEachServerOnce)
{
    for (const QuitSaveCase& row : kQuitSaveCases) {
        SCOPED_TRACE(row.name);
        JournalSeams seams;
        State state;
        seams.attach(state);
        FenkRecoveryState& recovery = Access::recovery(state);
        recovery.saveSessionOnQuit = row.saveSessionOnQuit;
        recovery.autosaveEnabled = row.autosaveEnabled;
        recovery.recoveryProtected = row.recoveryProtected;
        std::vector<bool> runningDuringSave;
        seams.on("saveEventRecovery", [&](const QVariantList&) {
            runningDuringSave.push_back(recovery.autosaveRunning);
            return QVariant();
        });
        std::vector<QVariantList> flushArguments;
        seams.on("flushRecoveryWrites", [&](const QVariantList& arguments) {
            flushArguments.push_back(arguments);
            return QVariant();
        });
        test::clearJournal();

        state.prepareForShutdown();
        state.prepareForShutdown();

        const std::vector<std::string> entries = test::journalEntries();
        // The render thread is stopped: a renderer handed to it now is never rendered.
        FenkCdgPlayback* playback = Access::cdgPlayback(state);
        ASSERT_NE(playback, nullptr);
        playback->adopt(FenkCdgPlayback::Renderer(fenk_cdg_renderer_create(), fenk_cdg_renderer_destroy), 1);
        EXPECT_FALSE(playback->request(1000, 30));
        EXPECT_EQ(countOf(entries, "saveEventRecovery"), row.saves);
        // The save counts as an automatic one while it runs, and only then.
        EXPECT_EQ(runningDuringSave, std::vector<bool>(static_cast<std::size_t>(row.saves), true));
        EXPECT_FALSE(recovery.autosaveRunning);
        // A write already under way is waited for whether or not one was requested here.
        ASSERT_EQ(flushArguments.size(), 1U);
        EXPECT_EQ(flushArguments[0], QVariantList{false});
        EXPECT_EQ(countOf(entries, "closeSongRequestServer"), 1);
        EXPECT_EQ(countOf(entries, "closeLocalControlServer"), 1);
        EXPECT_EQ(countOf(entries, "stopRemoteAccess"), 1);
        EXPECT_TRUE(Access::shutdownPrepared(state).load());
    }
}

TEST(FenkOperatorStateShutdownTest, QuitSaveKeepsARunningAutosaveMarked)
{
    JournalSeams seams;
    State state;
    seams.attach(state);
    FenkRecoveryState& recovery = Access::recovery(state);
    recovery.autosaveEnabled = true;
    recovery.autosaveRunning = true;
    int saves = 0;
    seams.on("saveEventRecovery", [&](const QVariantList&) {
        ++saves;
        return QVariant();
    });
    state.prepareForShutdown();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(recovery.autosaveRunning);
}

TEST(FenkOperatorStateShutdownTest, PendingSettingsSaveIsStoppedAndTheDestructorWritesTheSettings)
{
    JournalSeams seams;
    auto state = std::make_unique<State>();
    seams.attach(*state);
    // A debounced settings save as the state wires it, one level down among
    // its children, already counting down; and a pending seek.
    auto* holder = new QObject(state.get());
    auto* settingsSave = new QTimer(holder);
    settingsSave->setSingleShot(true);
    settingsSave->setInterval(350);
    QObject::connect(settingsSave, &QTimer::timeout, state.get(), [&state] { state->saveQtSettings(); });
    settingsSave->start();
    Access::transport(*state).currentPath = QStringLiteral("song.mp3");
    Access::pendingSeekMilliseconds(*state) = 1000.0;
    Access::seekDebounceTimer(*state)->start();
    int seeks = 0;
    QObject::connect(state.get(), &State::seekRequested, [&seeks] { ++seeks; });
    test::clearJournal();

    state->prepareForShutdown();
    EXPECT_FALSE(settingsSave->isActive());
    spinFor(500ms);
    EXPECT_EQ(countOf(test::journalEntries(), "saveQtSettings"), 0);
    EXPECT_EQ(seeks, 0);

    state.reset();
    EXPECT_EQ(countOf(test::journalEntries(), "saveQtSettings"), 1);
}

TEST(FenkOperatorStateShutdownTest, NoChildSignalReachesTheStateAfterPrepare)
{
    JournalSeams seams;
    State state;
    seams.attach(state);
    auto* child = new QObject(&state);
    auto* grandchild = new QObject(child);
    int heard = 0;
    for (QObject* object : {child, grandchild})
        QObject::connect(object, &QObject::objectNameChanged, &state, [&heard] { ++heard; });
    child->setObjectName(QStringLiteral("before"));
    ASSERT_EQ(heard, 1);

    state.prepareForShutdown();
    child->setObjectName(QStringLiteral("child after"));
    grandchild->setObjectName(QStringLiteral("grandchild after"));
    EXPECT_EQ(heard, 1);
}

// The whole journal of a state's end: the quit stage, then the destructor's
// waits, saves and releases, and the core handle last of all.
const std::vector<std::string> kEveryStep{
    "stopRemoteAccess",
    "saveEventRecovery",
    "flushNetworkRequestLogToDisk",
    "flushRecoveryWrites",
    "closeSongRequestServer",
    "closeLocalControlServer",
    "saveQtSettings",
    "fenk_operation_job_queue_close",
    "fenk_operation_job_queue_destroy",
    "fenk_core_destroy",
};

struct EndCase {
    const char* name;
    bool quitPathFirst;
};

const EndCase kEndCases[] = {
    {"quit path, then destruction", true},
    {"destruction without the quit path", false},
};

TEST(FenkOperatorStateShutdownTest, DestructionRunsEveryStepInOrderWithOrWithoutTheQuitPath)
{
    for (const EndCase& row : kEndCases) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString recoveryFile = folder.filePath(QStringLiteral("event-recovery.json"));
        const QString lockFile = recoveryFile + QStringLiteral(".lock");

        JournalSeams seams;
        auto state = std::make_unique<State>();
        seams.attach(*state);
        Access::recovery(*state).autosaveEnabled = true;
        Access::recoveryWriter(*state) = std::make_unique<FenkRecoveryWriter>(
            recoveryFile, folder.filePath(QStringLiteral("event-recovery.bak")), FenkRecoveryWriter::Callback());
        ASSERT_TRUE(Access::recoveryWriter(*state)->ownsLock());
        Access::coreJobQueue(*state).reset(fenk_operation_job_queue_create());
        ASSERT_NE(Access::coreJobQueue(*state), nullptr);
        // The writer is released before the settings save; the equalizer
        // profile in use is written on the way out.
        std::vector<bool> lockHeld;
        seams.on("saveQtSettings", [&](const QVariantList&) {
            lockHeld.push_back(QFileInfo::exists(lockFile));
            return QVariant();
        });
        const QString profile = folder.filePath(QStringLiteral("equalizer/singers/1-Ann.json"));
        Access::equalizer(*state).equalizerProfilesPersist = true;
        Access::equalizer(*state).activeEqualizerProfilePath = profile;
        Access::equalizer(*state).activeEqualizerProfileKind = QStringLiteral("singer");
        const int usesAfterDestroyBefore = test::coreUsesAfterDestroy();
        test::clearJournal();

        if (row.quitPathFirst)
            state->prepareForShutdown();
        state.reset();

        EXPECT_EQ(test::journalEntries(), kEveryStep);
        EXPECT_EQ(lockHeld, (std::vector<bool>{false}));
        EXPECT_TRUE(QFileInfo::exists(profile));
        EXPECT_EQ(test::coreUsesAfterDestroy(), usesAfterDestroyBefore);
    }
}

TEST(FenkOperatorStateShutdownTest, NoCoreCallAfterTheCoreIsDestroyed)
{
    const int usesAfterDestroyBefore = test::coreUsesAfterDestroy();
    Gate gate;
    std::atomic<bool> workReturned{false};
    std::atomic<bool> workSawCancel{false};
    int completions = 0;
    std::thread opener;
    {
        JournalSeams seams;
        State state;
        seams.attach(state);
        // Everything here would reach the core if it ran late: a running
        // job's completion, waiting jobs' completions, a timer and a posted call.
        const auto readCore = [&](const QVariantMap&) {
            ++completions;
            state.refreshCoreSummaryProjection();
        };
        auto flag = newFlag();
        std::atomic<bool> workStarted{false};
        state.runMediaCheck(
            [&, flag] {
                workStarted = true;
                gate.wait();
                workSawCancel = flag->load();
                workReturned = true;
                return QVariantMap();
            },
            readCore, Queue::General, flag);
        ASSERT_TRUE(spinUntil([&] { return workStarted.load(); }));
        state.runMediaCheck([&gate] { gate.wait(); return QVariantMap(); }, readCore, Queue::Preload, newFlag());
        state.runMediaCheck([] { return QVariantMap(); }, readCore, Queue::Preload, newFlag());
        auto* refreshTimer = new QTimer(&state);
        QObject::connect(refreshTimer, &QTimer::timeout, &state, [&state] { state.refresh(); });
        refreshTimer->start(0);
        QTimer::singleShot(0, &state, [&state] { state.refreshCoreSummaryProjection(); });
        // Opens the gate while the destructor is already waiting for the work.
        opener = std::thread([&gate] {
            std::this_thread::sleep_for(100ms);
            gate.open();
        });
        test::clearJournal();
    }
    opener.join();
    EXPECT_TRUE(workReturned.load());
    EXPECT_TRUE(workSawCancel.load());
    spinFor(100ms);
    EXPECT_EQ(completions, 0);
    const std::vector<std::string> entries = test::journalEntries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), "fenk_core_destroy");
    EXPECT_EQ(countOf(entries, "fenk_core_destroy"), 1);
    EXPECT_EQ(test::coreUsesAfterDestroy(), usesAfterDestroyBefore);
}

// ---------------------------------------------------------------------------
// runMediaCheck and mediaWorkInProgress

struct AfterShutdownCase {
    const char* name;
    bool jobRunningBefore;
    int pendingBefore;
};

const AfterShutdownCase kAfterShutdownCases[] = {
    {"no job running", false, 0},
    {"a job still running", true, 1},
};

TEST(FenkOperatorStateMediaWorkTest, RunMediaCheckAfterPrepareForShutdownHasNoEffect)
{
    for (const AfterShutdownCase& row : kAfterShutdownCases) {
        SCOPED_TRACE(row.name);
        Gate gate;
        JournalSeams seams;
        State state;
        seams.attach(state);
        // The start-up write of the portable settings document runs first.
        ASSERT_TRUE(spinUntil([&] { return !state.mediaWorkInProgress(); }));
        struct OpenAtExit {
            Gate& gate;
            ~OpenAtExit() { gate.open(); }
        } openAtExit{gate};
        if (row.jobRunningBefore)
            state.runMediaCheck([&gate] { gate.wait(); return QVariantMap(); }, {}, Queue::ActiveMedia, newFlag());
        state.prepareForShutdown();

        std::atomic<bool> workRan{false};
        bool completed = false;
        state.runMediaCheck([&workRan] { workRan = true; return QVariantMap(); },
                            [&completed](const QVariantMap&) { completed = true; }, Queue::General, newFlag());

        EXPECT_EQ(Access::pendingMediaWorkCount(state), row.pendingBefore);
        // The start-up write of the portable settings document made the queue.
        EXPECT_TRUE(Access::mediaWorkQueueExists(state));
        gate.open();
        spinFor(50ms);
        EXPECT_FALSE(workRan.load());
        EXPECT_FALSE(completed);
        EXPECT_EQ(Access::pendingMediaWorkCount(state), row.pendingBefore);
    }
}

TEST(FenkOperatorStateMediaWorkTest, InProgressFromSubmissionUntilTheCompletionWrapperRan)
{
    JournalSeams seams;
    State state;
    seams.attach(state);
    // The start-up write of the portable settings document runs first.
    ASSERT_TRUE(spinUntil([&] { return !state.mediaWorkInProgress(); }));
    Gate gate;
    struct OpenAtExit {
        Gate& gate;
        ~OpenAtExit() { gate.open(); }
    } openAtExit{gate};
    EXPECT_FALSE(state.mediaWorkInProgress());

    std::atomic<bool> started{false};
    std::vector<bool> inProgressAtCompletion;
    QVariantMap delivered;
    state.runMediaCheck(
        [&] {
            started = true;
            gate.wait();
            return QVariantMap{{QStringLiteral("checked"), true}};
        },
        [&](const QVariantMap& result) {
            delivered = result;
            inProgressAtCompletion.push_back(state.mediaWorkInProgress());
        },
        Queue::ActiveMedia, newFlag());
    EXPECT_TRUE(state.mediaWorkInProgress());
    ASSERT_TRUE(spinUntil([&] { return started.load(); }));
    spinFor(20ms);
    EXPECT_TRUE(state.mediaWorkInProgress());

    gate.open();
    ASSERT_TRUE(spinUntil([&] { return !inProgressAtCompletion.empty(); }));
    // The wrapper counts the job done before the caller's completion runs.
    EXPECT_EQ(inProgressAtCompletion, std::vector<bool>{false});
    EXPECT_EQ(delivered, (QVariantMap{{QStringLiteral("checked"), true}}));
    EXPECT_FALSE(state.mediaWorkInProgress());
    EXPECT_EQ(Access::pendingMediaWorkCount(state), 0);
}

TEST(FenkOperatorStateMediaWorkTest, InProgressIncludesTheDeferredQueueFullCompletion)
{
    JournalSeams seams;
    State state;
    seams.attach(state);
    // The start-up write of the portable settings document runs first.
    ASSERT_TRUE(spinUntil([&] { return !state.mediaWorkInProgress(); }));
    Gate gate;
    struct OpenAtExit {
        Gate& gate;
        ~OpenAtExit() { gate.open(); }
    } openAtExit{gate};
    // One runs and four wait on the active-media lane; the sixth is refused.
    for (int i = 0; i < 5; ++i)
        state.runMediaCheck([&gate] { gate.wait(); return QVariantMap(); }, {}, Queue::ActiveMedia, newFlag());
    std::vector<QVariantMap> refusals;
    state.runMediaCheck([] { return QVariantMap(); },
                        [&](const QVariantMap& result) { refusals.push_back(result); }, Queue::ActiveMedia,
                        newFlag());
    EXPECT_TRUE(refusals.empty());
    EXPECT_EQ(Access::pendingMediaWorkCount(state), 6);
    EXPECT_TRUE(state.mediaWorkInProgress());

    ASSERT_TRUE(spinUntil([&] { return !refusals.empty(); }));
    const QVariantMap full{{QStringLiteral("error"), QStringLiteral("Media work queue is full")},
                           {QStringLiteral("cancelled"), false}};
    EXPECT_EQ(refusals, std::vector<QVariantMap>{full});
    EXPECT_EQ(Access::pendingMediaWorkCount(state), 5);
    EXPECT_TRUE(state.mediaWorkInProgress());
    gate.open();
    ASSERT_TRUE(spinUntil([&] { return Access::pendingMediaWorkCount(state) == 0; }));
    EXPECT_FALSE(state.mediaWorkInProgress());
}

struct OtherWorkCase {
    const char* name;
    bool commonCacheBusy;
    bool indexing;
    bool preflight;
    bool expected;
};

const OtherWorkCase kOtherWorkCases[] = {
    {"nothing pending", false, false, false, false},
    {"common-cache worker busy", true, false, false, true},
    {"indexing", false, true, false, true},
    {"media preflight", false, false, true, true},
};

TEST(FenkOperatorStateMediaWorkTest, InProgressWhileOtherMediaWorkRunsWithNoJobPending)
{
    for (const OtherWorkCase& row : kOtherWorkCases) {
        SCOPED_TRACE(row.name);
        JournalSeams seams;
        State state;
        seams.attach(state);
        // The start-up write of the portable settings document runs first.
        ASSERT_TRUE(spinUntil([&] { return !state.mediaWorkInProgress(); }));
        // A build's first phase is on the cache worker from the request on.
        if (row.commonCacheBusy)
            state.rebuildCommonSearchCache();
        Access::mediaFolders(state).mediaIndexing = row.indexing;
        Access::mediaFolders(state).mediaPreflightInProgress = row.preflight;
        EXPECT_EQ(state.mediaWorkInProgress(), row.expected);
    }
}

// ---------------------------------------------------------------------------
// Many threads through the state

TEST(FenkOperatorStateMediaWorkTest, ManyJobsOnAllThreeLanesWithCancellationsEachCompleteOnce)
{
    JournalSeams seams;
    State state;
    seams.attach(state);
    constexpr int kRounds = 40;
    constexpr int kPerRound = 12;
    std::vector<std::atomic<bool>> workRan(kRounds * kPerRound);
    std::vector<int> completionsPerJob(kRounds * kPerRound, 0);
    int cancelledResults = 0;
    int refusedResults = 0;
    int doneResults = 0;
    std::vector<Queue::CancelFlag> flags;

    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kPerRound; ++i) {
            const int job = round * kPerRound + i;
            const int lane = job % 3;
            auto flag = newFlag();
            // Every fourth job is cancelled before it can start; every fifth
            // while it may already be running.
            if (job % 4 == 0)
                flag->store(true);
            flags.push_back(flag);
            state.runMediaCheck(
                [&workRan, flag, job] {
                    workRan[static_cast<std::size_t>(job)] = true;
                    for (int step = 0; step < 20 && !flag->load(); ++step)
                        std::this_thread::sleep_for(std::chrono::microseconds(50 + job % 7 * 10));
                    return flag->load() ? QVariantMap{{QStringLiteral("cancelled"), true}}
                                        : QVariantMap{{QStringLiteral("job"), job}};
                },
                [&, job](const QVariantMap& result) {
                    ++completionsPerJob[static_cast<std::size_t>(job)];
                    if (result.value(QStringLiteral("cancelled")).toBool() && !result.contains(QStringLiteral("error")))
                        ++cancelledResults;
                    else if (result.value(QStringLiteral("error")) == QStringLiteral("Media work queue is full"))
                        ++refusedResults;
                    else if (result.value(QStringLiteral("job")) == job)
                        ++doneResults;
                    else
                        ADD_FAILURE() << "unexpected result for job " << job;
                },
                lane, flag);
        }
        for (int i = 0; i < kPerRound; i += 5)
            flags[static_cast<std::size_t>(round * kPerRound + i)]->store(true);
        spinFor(2ms);
    }
    ASSERT_TRUE(spinUntil([&] { return Access::pendingMediaWorkCount(state) == 0; }, 60s));
    EXPECT_FALSE(state.mediaWorkInProgress());
    EXPECT_TRUE(std::all_of(completionsPerJob.begin(), completionsPerJob.end(), [](int n) { return n == 1; }));
    EXPECT_EQ(cancelledResults + refusedResults + doneResults, kRounds * kPerRound);
    EXPECT_GT(cancelledResults, 0);
    EXPECT_GT(doneResults, 0);
    // A job cancelled before it could start never ran its work.
    for (int job = 0; job < kRounds * kPerRound; job += 4)
        EXPECT_FALSE(workRan[static_cast<std::size_t>(job)].load()) << "job " << job;
}

TEST(FenkOperatorStateMediaWorkTest, DestructionWhileJobsRunOnAllThreeLanesWaitsForTheirWork)
{
    std::atomic<int> running{0};
    std::atomic<int> returned{0};
    std::atomic<int> sawCancel{0};
    int completions = 0;
    {
        JournalSeams seams;
        State state;
        seams.attach(state);
        // Work that runs until it is asked to stop: one on the active-media
        // lane, two on the general lane, one on read-ahead, and more waiting.
        for (int lane : {0, 1, 1, 2, 0, 1, 2}) {
            auto flag = newFlag();
            state.runMediaCheck(
                [&, flag] {
                    running.fetch_add(1);
                    while (!flag->load())
                        std::this_thread::sleep_for(1ms);
                    sawCancel.fetch_add(1);
                    std::this_thread::sleep_for(20ms);
                    returned.fetch_add(1);
                    return QVariantMap();
                },
                [&completions](const QVariantMap&) { ++completions; }, lane, flag);
        }
        ASSERT_TRUE(spinUntil([&] { return running.load() == 4; }));
    }
    EXPECT_EQ(running.load(), 4);
    EXPECT_EQ(sawCancel.load(), 4);
    EXPECT_EQ(returned.load(), 4);
    spinFor(50ms);
    EXPECT_EQ(completions, 0);
}

} // namespace
} // namespace fenk::qtquick
