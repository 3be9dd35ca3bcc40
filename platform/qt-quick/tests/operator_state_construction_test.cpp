#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/session_recovery.h"
#include "platform/qt-quick/tests/helper_process.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include <QCoreApplication>
#include <QFile>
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
    ConstructionSeams seams;
    State state(seams.wiring(), &seams.parent());
    EXPECT_EQ(seams.count("requestHardwareDiagnostics"), 0);
    EXPECT_EQ(seams.count("loadPublishedPlaxIndexForActiveLibrary"), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(seams.count("requestHardwareDiagnostics"), 1);
    EXPECT_EQ(seams.count("loadPublishedPlaxIndexForActiveLibrary"), 1);

    // The start-up windows wait 250 ms; with no profile choice pending they open.
    Access::profiles(state).startupProfileSelectionRequired = false;
    Access::shell(state).startupOpenWindows = {{u"library"_s, true}};
    QTest::qWait(150);
    EXPECT_EQ(seams.count("showLibraryDialog"), 0);
    QTest::qWait(250);
    EXPECT_EQ(seams.count("showLibraryDialog"), 1);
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
                  (std::vector<std::string>{"setSynchronizedLyrics", "setCues", "updatePresentationTime"}))
            << c.kind;
        ASSERT_EQ(seams.callsOf("setSynchronizedLyrics").size(), 1u);
        EXPECT_EQ(seams.callsOf("setSynchronizedLyrics").front().arguments, QVariantList{c.synchronised}) << c.kind;
        EXPECT_EQ(seams.callsOf("setCues").front().arguments, QVariantList{QVariant(cues)}) << c.kind;
        EXPECT_EQ(seams.callsOf("updatePresentationTime").front().arguments, QVariantList{1500.0}) << c.kind;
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
        ConstructionSeams seams;
        seams.onCall("loadQtSettings", [&](State& s) {
            Access::recovery(s).automaticallyLoadLastSession = c.loadLast;
            Access::recovery(s).recoveryAvailable = c.available;
        });
        State state(seams.wiring(), &seams.parent());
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
        ConstructionSeams seams;
        struct Answer : FenkFeatureSeam {
            explicit Answer(FenkFeatureSeam& inner, bool read) : inner(inner), read(read) {}
            QVariant invoke(std::string_view operation, const QVariantList& arguments) override
            {
                inner.invoke(operation, arguments);
                return operation == "loadPortableSettings" ? QVariant(read) : QVariant();
            }
            FenkFeatureSeam& inner;
            bool read;
        };
        State::Wiring wiring = seams.wiring();
        const auto settings = static_cast<std::size_t>(FenkOperatorFeature::Settings);
        Answer answer(*wiring.seams[settings], portableRead);
        wiring.seams[settings] = &answer;
        State state(wiring, &seams.parent());
        const std::vector<std::string> all = seams.operations();
        std::vector<std::string> settingsSteps;
        for (const std::string& op : all) {
            if (op == "loadQtSettings" || op == "loadPortableSettings" || op == "saveQtSettings" ||
                op == "savePortableSettings")
                settingsSteps.push_back(op);
        }
        const std::vector<std::string> want =
            portableRead ? std::vector<std::string>{"loadQtSettings", "loadPortableSettings", "saveQtSettings"}
                         : std::vector<std::string>{"loadQtSettings", "loadPortableSettings", "savePortableSettings"};
        EXPECT_EQ(settingsSteps, want) << portableRead;
        if (!portableRead) {
            EXPECT_EQ(seams.callsOf("savePortableSettings").front().arguments, QVariantList{false});
        }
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

} // namespace
} // namespace fenk::qtquick
