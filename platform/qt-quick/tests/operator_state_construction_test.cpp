#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/library_controller.h"
#include "platform/qt-quick/audio_processor.h"
#include "platform/qt-quick/audio_worker.h"
#include "platform/qt-quick/session_recovery.h"
#include "platform/qt-quick/tests/audio_processor_test_access.h"
#include "platform/qt-quick/tests/helper_process.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/settings_store_isolation.h"

#include "core/api/fenk_api.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

// Stands in for every feature seam from the first construction step on:
// records each operation and lets a test act on the state while it is being
// built (the state under construction is the only child of `parent`).
class ConstructionSeams {
public:
    struct Call {
        std::string operation;
        QVariantList arguments;
    };
    using Action = std::function<void(State&)>;

    ConstructionSeams()
    {
        for (std::size_t i = 0; i < kFenkOperatorFeatureCount; ++i) {
            m_seams[i] = std::make_unique<Seam>(*this);
            m_wiring.seams[i] = m_seams[i].get();
        }
    }

    // Runs `action` on the state when `operation` is handed over.
    void onCall(const std::string& operation, Action action) { m_actions.emplace_back(operation, std::move(action)); }
    void answer(const std::string& operation, QVariant value) { m_answers.emplace_back(operation, std::move(value)); }
    void setCreateCore(fenk_core* (*create)()) { m_wiring.createCore = create; }
    const State::Wiring& wiring() const { return m_wiring; }
    QObject& parent() { return m_parent; }

    int count(const std::string& operation) const
    {
        return int(std::count_if(m_calls.begin(), m_calls.end(),
                                 [&](const Call& call) { return call.operation == operation; }));
    }
    std::vector<Call> callsOf(const std::string& operation) const
    {
        std::vector<Call> found;
        std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(found),
                     [&](const Call& call) { return call.operation == operation; });
        return found;
    }
    std::vector<std::string> operations() const
    {
        std::vector<std::string> names;
        for (const Call& call : m_calls)
            names.push_back(call.operation);
        return names;
    }
    void clear() { m_calls.clear(); }

private:
    struct Seam : FenkFeatureSeam {
        explicit Seam(ConstructionSeams& owner) : owner(owner) {}
        QVariant invoke(std::string_view operation, const QVariantList& arguments) override
        {
            owner.m_calls.push_back({std::string(operation), arguments});
            for (const auto& [name, action] : owner.m_actions) {
                if (name == operation)
                    action(*static_cast<State*>(owner.m_parent.children().front()));
            }
            for (const auto& [name, value] : owner.m_answers) {
                if (name == operation)
                    return value;
            }
            return {};
        }
        ConstructionSeams& owner;
    };

    QObject m_parent;
    std::array<std::unique_ptr<Seam>, kFenkOperatorFeatureCount> m_seams;
    State::Wiring m_wiring;
    std::vector<Call> m_calls;
    std::vector<std::pair<std::string, Action>> m_actions;
    std::vector<std::pair<std::string, QVariant>> m_answers;
};

// Points the state's data root at a folder of the test for one scope.
class DataRoot {
public:
    explicit DataRoot(const QString& path) : m_previous(qgetenv("FENK_UI_SMOKE_DATA_ROOT"))
    {
        qputenv("FENK_UI_SMOKE_DATA_ROOT", path.toUtf8());
    }
    ~DataRoot() { qputenv("FENK_UI_SMOKE_DATA_ROOT", m_previous); }
    DataRoot(const DataRoot&) = delete;
    DataRoot& operator=(const DataRoot&) = delete;

private:
    QByteArray m_previous;
};

fenk_core* noCore()
{
    return nullptr;
}

const QString kOwnedElsewhere = u"Another Fenk process owns this event; close it before editing or saving"_s;

TEST(OperatorStateConstruction, EveryTimerExistsWithItsIntervalModeAndStart)
{
    State state;
    using Timer = std::tuple<int, bool, bool>; // interval, single shot, started
    const int doubleClick = std::max(250, QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const int portablePoll = std::max(250, fenk_settings_portable_poll_interval_milliseconds());
    std::vector<Timer> want{
        {40, true, false},           // seek debounce
        {1000, false, true},         // singer rows
        {10000, false, true},        // hardware diagnostics
        {30000, false, true},        // network-log flush
        {0, true, false},            // meter coalescing
        {25, false, false},          // effect patterns
        {350, true, false},          // equalizer-profile save
        {350, true, false},          // settings save
        {1000, false, true},         // scheduled ads
        {100, false, false},         // performance probe
        {portablePoll, false, true}, // portable-settings poll
        {5000, false, true},         // media location
        {750, true, false},          // recovery autosave
        {doubleClick, true, false},  // double-click window
    };
    std::vector<Timer> have;
    const QList<QTimer*> timers = state.findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    for (const QTimer* timer : timers)
        have.emplace_back(timer->interval(), timer->isSingleShot(), timer->isActive());
    std::sort(want.begin(), want.end());
    std::sort(have.begin(), have.end());
    EXPECT_EQ(have, want);
    EXPECT_EQ(Access::recoveryAutosaveTimer(state)->interval(), 750);
}

TEST(OperatorStateConstruction, PostsRunOnceTheEventLoopRuns)
{
    QTemporaryDir dataRoot;
    qputenv("FENK_UI_SMOKE_DATA_ROOT", dataRoot.path().toLocal8Bit());
    ConstructionSeams seams;
    State state(seams.wiring(), &seams.parent());
    auto* library = qobject_cast<FenkLibraryController*>(state.libraryController());
    QSignalSpy libraryChanged(library, &FenkLibraryController::changed);
    EXPECT_EQ(seams.count("requestHardwareDiagnostics"), 0);
    EXPECT_EQ(state.mediaIndexProgressText(), u"Library uses the saved cache. Choose Rebuild Library to update it."_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(seams.count("requestHardwareDiagnostics"), 1);
    // The start-up load found no published generation under the data root.
    EXPECT_EQ(state.mediaIndexProgressText(), u"No saved library cache. Choose Rebuild Library to create it."_s);
    EXPECT_GE(libraryChanged.count(), 1);
    EXPECT_EQ(library->indexProgressText(), state.mediaIndexProgressText());
    qunsetenv("FENK_UI_SMOKE_DATA_ROOT");

    // The start-up windows wait 250 ms; with no profile choice pending they open.
    Access::profiles(state).startupProfileSelectionRequired = false;
    Access::shell(state).startupOpenWindows = {{u"library"_s, true}};
    QTest::qWait(150);
    EXPECT_FALSE(state.libraryDialogVisible());
    QTest::qWait(250);
    EXPECT_TRUE(state.libraryDialogVisible());
}

TEST(OperatorStateConstruction, LyricSourceKindDecidesSynchronisedDisplay)
{
    struct Case {
        const char* kind;
        bool synchronised;
    };
    const Case kCases[] = {{"id3-uslt-untimed", false}, {"", true}, {"lrc-line", true}, {"ID3-USLT-UNTIMED", true}};
    for (const Case& c : kCases) {
        ConstructionSeams seams;
        State state(seams.wiring(), &seams.parent());
        const QVariantList cues{QVariantMap{{u"text"_s, u"la"_s}, {u"start"_s, 1000}}};
        Access::lyrics(state).lyricProfile = QString::fromUtf8(c.kind);
        Access::lyrics(state).lyricCues = cues;
        Access::transport(state).playbackPositionMilliseconds = 1500.0;
        seams.clear();
        emit state.lyricTimelineChanged();
        EXPECT_EQ(seams.operations(),
                  (std::vector<std::string>{"setSynchronizedLyrics", "setCues", "setSourceTime"}))
            << c.kind;
        ASSERT_EQ(seams.callsOf("setSynchronizedLyrics").size(), 1u);
        EXPECT_EQ(seams.callsOf("setSynchronizedLyrics").front().arguments, QVariantList{c.synchronised}) << c.kind;
        EXPECT_EQ(seams.callsOf("setCues").front().arguments, QVariantList{QVariant(cues)}) << c.kind;
        // The lyric display follows the current position at once.
        EXPECT_EQ(seams.callsOf("setSourceTime").front().arguments, QVariantList{1500.0}) << c.kind;
        EXPECT_EQ(state.presentationPositionMilliseconds(), 1500.0) << c.kind;
    }
}

TEST(OperatorStateConstruction, AnEventLockedByAnotherProcessIsNeverWritten)
{
    for (const bool lockedElsewhere : {true, false}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const DataRoot root(dir.path());
        const QString recoveryFile = dir.filePath(u"event-recovery.json"_s);
        const QString backupFile = dir.filePath(u"event-recovery.backup.json"_s);
        std::unique_ptr<HelperProcess> holder;
        if (lockedElsewhere) {
            holder = std::make_unique<HelperProcess>(QStringLiteral(FENK_CHILD_HELPER),
                                                     QStringList{u"hold-writer"_s, recoveryFile, backupFile});
            ASSERT_TRUE(holder->started());
            ASSERT_EQ(holder->readLine(QProcess::StandardOutput), "owns=1");
        }

        ConstructionSeams seams;
        int recoverySignals = 0;
        State state(seams.wiring(), &seams.parent());
        // The start-up media-location check announces its first result.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state.mediaWorkInProgress(); }));
        QObject::connect(&state, &State::recoveryStateChanged, [&] { ++recoverySignals; });

        EXPECT_EQ(state.recoveryProtected(), lockedElsewhere);
        EXPECT_EQ(seams.count("startLocalControlServer"), lockedElsewhere ? 0 : 1);
        EXPECT_FALSE(Access::localControlServer(state)->isListening());
        if (lockedElsewhere) {
            EXPECT_EQ(state.status(), kOwnedElsewhere);
            EXPECT_EQ(state.recoveryStatus(), kOwnedElsewhere);
        } else {
            EXPECT_EQ(state.status(), u"Qt Quick parity shell ready"_s);
            EXPECT_EQ(state.recoveryStatus(), u"Event recovery not saved"_s);
        }

        // The 750 ms autosave saves only an event this program owns.
        seams.clear();
        Access::recoveryAutosaveTimer(state)->start();
        QTest::qWait(900);
        EXPECT_EQ(seams.count("saveEventRecovery"), lockedElsewhere ? 0 : 1);
        EXPECT_EQ(recoverySignals, 0);
        EXPECT_FALSE(QFile::exists(recoveryFile));
        EXPECT_FALSE(QFile::exists(backupFile));
        // The quit path asks the same flags whether it saves.
        EXPECT_EQ(fenkRecoverySaveOnQuitShouldRun(state.saveSessionOnQuit(), Access::recoveryAutosaveEnabled(state),
                                                  state.recoveryProtected()),
                  !lockedElsewhere);
        if (holder) {
            EXPECT_TRUE(holder->finish());
        }
    }
}

TEST(OperatorStateConstruction, AStartUpRestoreReplacesTheFirstRefresh)
{
    struct Case {
        bool loadLast;
        bool available;
        bool restore;
    };
    const Case kCases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case& c : kCases) {
        // What one row's state saves on its way out must not reach the next row.
        FreshSettingsStore store;
        // A saved event on disk is what makes recovery available.
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const DataRoot root(folder.path());
        if (c.available) {
            QFile saved(folder.filePath(u"event-recovery.json"_s));
            ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
        }
        ConstructionSeams seams;
        seams.onCall("loadQtSettings", [&](State& s) {
            Access::recovery(s).automaticallyLoadLastSession = c.loadLast;
        });
        State state(seams.wiring(), &seams.parent());
        EXPECT_EQ(state.recoveryAvailable(), c.available);
        const std::vector<ConstructionSeams::Call> restores = seams.callsOf("restoreEventRecovery");
        ASSERT_EQ(restores.size(), c.restore ? 1u : 0u) << c.loadLast << c.available;
        if (c.restore) {
            EXPECT_EQ(restores.front().arguments, QVariantList{true}) << "marked as the start-up restore";
        }
        // refresh() rebuilds the statistics rows exactly once per call.
        EXPECT_EQ(seams.count("rebuildStatisticsRows"), c.restore ? 0 : 1) << c.loadLast << c.available;
        EXPECT_TRUE(Access::recoveryAutosaveEnabled(state));
    }
}

TEST(OperatorStateConstruction, WithoutACoreTheStateStartsEmptyAndRefusesEventChanges)
{
    // Two states at once: each needs an event of its own to own.
    QTemporaryDir withCoreDir;
    QTemporaryDir withoutCoreDir;
    ASSERT_TRUE(withCoreDir.isValid() && withoutCoreDir.isValid());
    ConstructionSeams seams;
    std::unique_ptr<State> withCore;
    {
        const DataRoot root(withCoreDir.path());
        withCore = std::make_unique<State>(seams.wiring(), &seams.parent());
    }
    State& state = *withCore;
    ConstructionSeams coreless;
    coreless.setCreateCore(&noCore);
    const DataRoot root(withoutCoreDir.path());
    State reduced(coreless.wiring(), &coreless.parent());

    ASSERT_NE(Access::core(state), nullptr);
    ASSERT_EQ(Access::core(reduced), nullptr);
    EXPECT_EQ(reduced.status(), u"Qt Quick parity shell ready"_s);
    EXPECT_EQ(reduced.songCount(), 0);
    EXPECT_EQ(reduced.undoCount(), 0);
    EXPECT_EQ(reduced.redoCount(), 0);
    EXPECT_TRUE(reduced.singerRows().isEmpty());
    EXPECT_TRUE(reduced.queueRows().isEmpty());
    EXPECT_TRUE(reduced.historyRows().isEmpty());
    EXPECT_DOUBLE_EQ(reduced.musicVolume(), 0.85);

    QSignalSpy changed(&reduced, &State::changed);
    QSignalSpy status(&reduced, &State::statusChanged);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(reduced.requireLibraryReadyForEventMutation());
    EXPECT_EQ(reduced.status(), u"Qt Quick parity shell ready"_s);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(status.count(), 0);
    EXPECT_TRUE(state.requireLibraryReadyForEventMutation()) << "the same construction with a core accepts changes";
}

TEST(OperatorStateConstruction, TheStartUpVolumeReachesTheCore)
{
    ConstructionSeams seams;
    seams.onCall("loadQtSettings", [](State& s) { Access::audioDevices(s).storedStartupVolume = 0.4; });
    State state(seams.wiring(), &seams.parent());
    EXPECT_DOUBLE_EQ(fenk_music_volume(Access::core(state)), 0.4);
    EXPECT_DOUBLE_EQ(state.musicVolume(), 0.4);
}

TEST(OperatorStateConstruction, PortableSettingsAreWrittenOnlyWhenNoneWereRead)
{
    for (const bool portableRead : {true, false}) {
        FreshSettingsStore store;
        const QString path = qEnvironmentVariable("FENK_PORTABLE_SETTINGS_PATH");
        if (portableRead) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(R"({"version":1,"playback":{"jogSeconds":9}})");
        }
        const QDateTime before = QFileInfo(path).lastModified();
        ConstructionSeams seams;
        State state(seams.wiring(), &seams.parent());
        std::vector<std::string> settingsSteps;
        for (const std::string& op : seams.operations()) {
            if (op == "loadQtSettings" || op == "saveQtSettings")
                settingsSteps.push_back(op);
        }
        // A document that was read goes to the store at once; without one,
        // the loaded values become a new document in the background.
        const std::vector<std::string> want =
            portableRead ? std::vector<std::string>{"loadQtSettings", "saveQtSettings"}
                         : std::vector<std::string>{"loadQtSettings"};
        EXPECT_EQ(settingsSteps, want) << portableRead;
        EXPECT_EQ(state.jogSeconds(), portableRead ? 9 : 5);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Access::pendingMediaWorkCount(state) == 0; }, 10000));
        if (portableRead)
            EXPECT_EQ(QFileInfo(path).lastModified(), before) << "the document that was read is not rewritten";
        else
            EXPECT_TRUE(QFileInfo::exists(path));
    }
}

TEST(OperatorStateConstruction, TheSoundboardFolderIsWatched)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ConstructionSeams seams;
    seams.answer("soundboardFolderPath", folder.path());
    State state(seams.wiring(), &seams.parent());
    EXPECT_EQ(seams.count("refreshSoundboardClips"), 1) << "read once at start";
    seams.clear();
    QFile clip(folder.filePath(u"horn.wav"_s));
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.close();
    for (int i = 0; i < 100 && seams.count("refreshSoundboardClips") == 0; ++i)
        QTest::qWait(20);
    EXPECT_GE(seams.count("refreshSoundboardClips"), 1) << "a new clip is picked up";
}

TEST(OperatorStateConstruction, ConstructionIsTimedAndTheSessionPanelStartsLocked)
{
    ConstructionSeams seams;
    seams.onCall("loadQtSettings", [](State& s) {
        Access::diagnostics(s).diagnosticsEnabled = true;
        Access::audit(s).auditAdminUnlocked = true;
        Access::audit(s).auditAdminVisible = true;
        Access::audit(s).auditAdminGateVisible = true;
    });
    State state(seams.wiring(), &seams.parent());
    const QHash<QString, FenkTimingMetricRow>& timings = Access::diagnostics(state).timingMetrics;
    ASSERT_TRUE(timings.contains(u"Startup.QtQuickShell"_s));
    EXPECT_EQ(timings.value(u"Startup.QtQuickShell"_s).detail, u"operator state ready"_s);
    EXPECT_FALSE(Access::audit(state).auditAdminUnlocked);
    EXPECT_FALSE(Access::audit(state).auditAdminVisible);
    EXPECT_FALSE(Access::audit(state).auditAdminGateVisible);
}

TEST(OperatorStateConstruction, TheThreeDeckProcessorsAreChildrenInDeckOrder)
{
    ConstructionSeams seams;
    State state(seams.wiring(), &seams.parent());
    const QList<FenkQtQuickAudioProcessor*> processors =
        state.findChildren<FenkQtQuickAudioProcessor*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(processors.size(), 3);
    EXPECT_EQ(state.mainAudioPipeline(), processors[0]);
    EXPECT_EQ(state.fillerAudioPipelineA(), processors[1]);
    EXPECT_EQ(state.fillerAudioPipelineB(), processors[2]);
    EXPECT_EQ(state.mainAudioBufferOutput(), processors[0]->bufferOutput());
    EXPECT_EQ(state.fillerDeckAAudioBufferOutput(), processors[1]->bufferOutput());
    EXPECT_EQ(state.fillerDeckBAudioBufferOutput(), processors[2]->bufferOutput());
    for (FenkQtQuickAudioProcessor* processor : processors)
        EXPECT_NE(processor->bufferOutput(), nullptr);
}

// The reports of a deck's worker, as they reach the processor from its
// output thread, for the stream generation now playing.
struct DeckReports {
    explicit DeckReports(QObject* pipeline) : processor(*qobject_cast<FenkQtQuickAudioProcessor*>(pipeline)) {}

    void routeError(const QString& message)
    {
        emit AudioProcessorTestAccess::worker(processor)->routeError(message, current().first);
        QCoreApplication::processEvents();
    }
    void meters(const QVariantList& levels, double peak)
    {
        const auto [generation, revision] = current();
        emit AudioProcessorTestAccess::worker(processor)->meterSnapshotChanged(levels, peak, generation, revision);
        QCoreApplication::processEvents();
    }
    std::pair<qulonglong, qulonglong> current()
    {
        const auto handoff = AudioProcessorTestAccess::handoff(processor);
        std::lock_guard lock(handoff->mutex);
        return {handoff->generation, handoff->meterRevision};
    }

    FenkQtQuickAudioProcessor& processor;
};

TEST(OperatorStateConstruction, EachDeckRouteErrorReachesItsOwnHandler)
{
    const QString message = u"Selected audio output device is unavailable"_s;
    struct Case {
        const char* name;
        QObject* (State::*pipeline)() const;
        QVariant fillerDeckA; // invalid: the karaoke transport's error
    };
    const Case kCases[] = {
        {"karaoke deck stops the performance with the error", &State::mainAudioPipeline, QVariant()},
        {"filler deck A reports as deck A", &State::fillerAudioPipelineA, QVariant(true)},
        {"filler deck B reports as deck B", &State::fillerAudioPipelineB, QVariant(false)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ConstructionSeams seams;
        State state(seams.wiring(), &seams.parent());
        seams.clear();
        DeckReports((state.*c.pipeline)()).routeError(message);
        const auto fillerErrors = seams.callsOf("reportFillerError");
        if (!c.fillerDeckA.isValid()) {
            EXPECT_EQ(state.status(), u"Playback error: "_s + message);
            EXPECT_TRUE(fillerErrors.empty());
            continue;
        }
        ASSERT_EQ(fillerErrors.size(), 1u);
        EXPECT_EQ(fillerErrors[0].arguments, (QVariantList{c.fillerDeckA, message}));
        EXPECT_NE(state.status(), u"Playback error: "_s + message);
    }
}

TEST(OperatorStateConstruction, DeckMetersAreCopiedAndAnnouncedOncePerTurn)
{
    struct Case {
        const char* name;
        QObject* (State::*pipeline)() const;
        QVariantList (State::*levels)() const;
        const char* fillerStatus;
        const char* beatSource; // null: no beat detection from this deck
    };
    const Case kCases[] = {
        {"karaoke deck fills the main meters", &State::mainAudioPipeline, &State::equalizerMeterLevels, "playing",
         nullptr},
        {"audible deck A also feeds the beat", &State::fillerAudioPipelineA, &State::fillerDeckAEqualizerMeterLevels,
         "playing", "Deck A"},
        {"fading-in deck B also feeds the beat", &State::fillerAudioPipelineB,
         &State::fillerDeckBEqualizerMeterLevels, "fadingIn", "Deck B"},
        {"a stopped deck A only fills its meters", &State::fillerAudioPipelineA,
         &State::fillerDeckAEqualizerMeterLevels, "stopped", nullptr},
    };
    QVariantList levels;
    for (int band = 0; band < 15; ++band)
        levels.append(band / 20.0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ConstructionSeams seams;
        State state(seams.wiring(), &seams.parent());
        QCoreApplication::processEvents();
        Access::filler(state).fillerDeckAStatus = QString::fromUtf8(c.fillerStatus);
        Access::filler(state).fillerDeckBStatus = QString::fromUtf8(c.fillerStatus);
        DeckReports deck((state.*c.pipeline)());
        deck.processor.setTransportState(u"playing"_s);
        seams.clear();
        QSignalSpy announced(&state, &State::equalizerMetersChanged);

        // Two reports in one turn of the event loop are announced once.
        const auto [generation, revision] = deck.current();
        emit AudioProcessorTestAccess::worker(deck.processor)->meterSnapshotChanged(QVariantList(15, 0.0), 0.25,
                                                                                   generation, revision);
        deck.meters(levels, 0.5);
        QCoreApplication::processEvents();

        EXPECT_EQ((state.*c.levels)(), levels);
        EXPECT_EQ(announced.count(), 1);
        // The beat detection takes the first of two updates that come
        // within 45 ms: its light is 0.52 x the first peak.
        if (!c.beatSource) {
            EXPECT_TRUE(state.effectsBeatSource().isEmpty());
            EXPECT_EQ(state.effectsBeatLevel(), 0.0);
            continue;
        }
        EXPECT_EQ(state.effectsBeatSource(), QString::fromUtf8(c.beatSource));
        EXPECT_NEAR(state.effectsBeatLevel(), 0.52 * 0.25, 1e-9);
    }
}

} // namespace
} // namespace fenk::qtquick
