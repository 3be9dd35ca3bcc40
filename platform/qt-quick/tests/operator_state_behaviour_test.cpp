#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/operator_state_plans.h"
#include "platform/qt-quick/tests/helper_process.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include <QGuiApplication>
#include <QLockFile>
#include <QMetaMethod>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string_view>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

// Stands in for every feature seam: records each operation handed over and
// answers with what the test stored for that operation.
class SeamRecorder {
public:
    struct Call {
        FenkOperatorFeature feature;
        std::string operation;
        QVariantList arguments;
    };

    explicit SeamRecorder(State& state) : m_state(state)
    {
        for (std::size_t i = 0; i < kFenkOperatorFeatureCount; ++i) {
            m_seams[i] = std::make_unique<Seam>(*this, static_cast<FenkOperatorFeature>(i));
            state.setFeatureSeam(static_cast<FenkOperatorFeature>(i), m_seams[i].get());
        }
    }
    // The state's destructor still hands operations over; a recorder that
    // goes first takes its seams back.
    ~SeamRecorder()
    {
        for (std::size_t i = 0; i < kFenkOperatorFeatureCount; ++i)
            m_state.setFeatureSeam(static_cast<FenkOperatorFeature>(i), nullptr);
    }
    SeamRecorder(const SeamRecorder&) = delete;
    SeamRecorder& operator=(const SeamRecorder&) = delete;

    void answer(const std::string& operation, QVariant value) { m_answers[operation] = std::move(value); }
    const std::vector<Call>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

    std::vector<std::string> operations() const
    {
        std::vector<std::string> names;
        for (const Call& call : m_calls)
            names.push_back(call.operation);
        return names;
    }

    int count(const std::string& operation) const
    {
        int n = 0;
        for (const Call& call : m_calls)
            n += call.operation == operation;
        return n;
    }

private:
    struct Seam : FenkFeatureSeam {
        Seam(SeamRecorder& owner, FenkOperatorFeature feature) : owner(owner), feature(feature) {}
        QVariant invoke(std::string_view operation, const QVariantList& arguments) override
        {
            owner.m_calls.push_back({feature, std::string(operation), arguments});
            const auto found = owner.m_answers.find(std::string(operation));
            return found == owner.m_answers.end() ? QVariant() : found->second;
        }
        SeamRecorder& owner;
        FenkOperatorFeature feature;
    };

    State& m_state;
    std::array<std::unique_ptr<Seam>, kFenkOperatorFeatureCount> m_seams;
    std::vector<Call> m_calls;
    std::map<std::string, QVariant> m_answers;
};

// ---- the desk's two offscreen monitors

TEST(OperatorStateScreens, TheTestPlatformHasTwoMonitors)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    EXPECT_EQ(QGuiApplication::screens().at(1)->geometry(), QRect(1920, 0, 1280, 720));
}

TEST(OperatorStateScreens, DialogScreenIndexClampsReportsAndSavesOnlyChanges)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    struct Step {
        int request;
        int want;
        const char* status; // nullptr: nothing happens
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case kCases[] = {
        {"above the highest monitor clamps to it, a repeat does nothing",
         {{5, 1, "Dialogs will open on monitor 2"}, {5, 1, nullptr}}},
        {"the first monitor is monitor 1", {{0, 0, "Dialogs will open on monitor 1"}}},
        {"below -1 goes back to automatic, again does nothing",
         {{1, 1, "Dialogs will open on monitor 2"}, {-7, -1, "Dialogs will open automatically"}, {-3, -1, nullptr}}},
        {"-1 from a monitor is automatic", {{0, 0, "Dialogs will open on monitor 1"}, {-1, -1, "Dialogs will open automatically"}}},
        {"below -1 while automatic does nothing", {{-7, -1, nullptr}}},
        {"-1 while automatic does nothing", {{-1, -1, nullptr}}},
    };
    for (const Case& c : kCases) {
        State state;
        SeamRecorder seams(state);
        Access::status(state).status = u"before"_s;
        for (const Step& step : c.steps) {
            seams.clear();
            const QString statusBefore = state.status();
            QSignalSpy changed(&state, &State::changed);
            state.setDialogScreenIndex(step.request);
            EXPECT_EQ(state.dialogScreenIndex(), step.want) << c.name << " / " << step.request;
            if (step.status) {
                EXPECT_EQ(state.status(), QString::fromUtf8(step.status)) << c.name;
                EXPECT_EQ(seams.count("saveQtSettings"), 1) << c.name;
                EXPECT_EQ(changed.count(), 1) << c.name;
            } else {
                EXPECT_EQ(state.status(), statusBefore) << c.name;
                EXPECT_TRUE(seams.calls().empty()) << c.name;
                EXPECT_EQ(changed.count(), 0) << c.name;
            }
        }
    }
}

TEST(OperatorStateScreens, DialogScreenNamesRowsAndGeometry)
{
    State state;
    EXPECT_EQ(state.dialogScreenNames(),
              (QStringList{u"Auto"_s, u"[1] - Desk  1920x1080"_s, u"[2] - Stage  1280x720"_s}));
    const QVariantList rows = state.dialogScreenRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1).toMap().value(u"name"_s).toString(), u"Stage"_s);
    EXPECT_EQ(rows.at(1).toMap().value(u"width"_s).toInt(), 1280);
    EXPECT_EQ(rows.at(0).toMap().value(u"primary"_s).toBool(), true);

    struct Case {
        const char* name;
        int index;
        QRect want;
    };
    const Case kCases[] = {
        {"automatic uses the primary monitor", -1, QRect(0, 0, 1920, 1080)},
        {"the second monitor", 1, QRect(1920, 0, 1280, 720)},
        {"an index past the end uses the primary monitor", 7, QRect(0, 0, 1920, 1080)},
    };
    for (const Case& c : kCases) {
        Access::shell(state).dialogScreenIndex = c.index;
        EXPECT_EQ(QRect(state.dialogScreenX(), state.dialogScreenY(), state.dialogScreenWidth(), state.dialogScreenHeight()),
                  c.want)
            << c.name;
    }
}

TEST(OperatorStateScreens, ARemovedMonitorMovesTheChoicesThatUsedIt)
{
    struct Case {
        const char* name;
        int dialog;
        int audience;
        int count;
        FenkScreenRemovalPlan want;
    };
    const Case kCases[] = {
        {"dialogs on the monitor that went away open automatically", 1, 0, 1, {-1, 0}},
        {"dialogs past the new count open automatically", 3, 0, 2, {-1, 0}},
        {"dialogs on a remaining monitor stay", 0, 0, 1, {0, 0}},
        {"automatic dialogs stay automatic", -1, 0, 1, {-1, 0}},
        {"an audience monitor not below the count becomes the first", 0, 1, 1, {0, 0}},
        {"a valid audience monitor stays", 0, 1, 2, {0, 1}},
        {"the last monitor gone", 0, 0, 0, {-1, 0}},
    };
    for (const Case& c : kCases) {
        const FenkScreenRemovalPlan plan = plannedScreenRemoval(c.dialog, c.audience, c.count);
        EXPECT_EQ(plan.dialogScreenIndex, c.want.dialogScreenIndex) << c.name;
        EXPECT_EQ(plan.audienceScreenIndex, c.want.audienceScreenIndex) << c.name;
    }

    State state;
    Access::shell(state).dialogScreenIndex = 1;
    Access::audience(state).audienceScreenIndex = 1;
    QSignalSpy changed(&state, &State::changed);
    Access::applyScreenRemoval(state, 1);
    EXPECT_EQ(state.dialogScreenIndex(), -1);
    EXPECT_EQ(state.audienceScreenIndex(), 0);
    EXPECT_EQ(changed.count(), 1);
}

// ---- construction: timers

TEST(OperatorStateTimers, DoubleClickWindowIsNeverUnder250Milliseconds)
{
    struct Case {
        int platform;
        int want;
    };
    const Case kCases[] = {{200, 250}, {249, 250}, {250, 250}, {251, 251}, {400, 400}, {0, 250}};
    for (const Case& c : kCases)
        EXPECT_EQ(plannedDoubleClickWindowMilliseconds(c.platform), c.want) << c.platform;

    State state;
    QTimer* window = Access::doubleClickWindowTimer(state);
    EXPECT_TRUE(window->isSingleShot());
    EXPECT_EQ(window->interval(), plannedDoubleClickWindowMilliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    EXPECT_FALSE(window->isActive()) << "the playback control starts it";
}

TEST(OperatorStateTimers, AnExpiredDoubleClickWindowResetsThePlaybackSafety)
{
    for (const bool armed : {true, false}) {
        State state;
        // The start-up media-location check announces its first result.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state.mediaWorkInProgress(); }));
        Access::transport(state).doubleClickWindowArmed = armed;
        QTimer* window = Access::doubleClickWindowTimer(state);
        window->setInterval(1);
        QSignalSpy changed(&state, &State::changed);
        window->start();
        QTest::qWait(30);
        EXPECT_FALSE(Access::transport(state).doubleClickWindowArmed) << armed;
        EXPECT_EQ(state.status(), armed ? u"Playback safety reset"_s : u"Qt Quick parity shell ready"_s) << armed;
        EXPECT_EQ(changed.count(), armed ? 1 : 0) << armed;
    }
}

TEST(OperatorStateTimers, ASeekPendingWhenTheMediaChangesNeverRuns)
{
    for (const bool mediaChanges : {true, false}) {
        State state;
        Access::settleConstruction(state);
        Access::transport(state).currentPath = u"song.mp3"_s;
        QSignalSpy requested(&state, &State::seekRequested);
        QTimer* debounce = Access::seekDebounceTimer(state);
        EXPECT_TRUE(debounce->isSingleShot());
        EXPECT_EQ(debounce->interval(), 40);
        EXPECT_FALSE(debounce->isActive());
        Access::pendingSeekMilliseconds(state) = 1234.0;
        debounce->start();
        QTest::qWait(20);
        if (mediaChanges)
            emit state.currentMediaSourceChanged();
        QTest::qWait(80);
        if (mediaChanges) {
            EXPECT_EQ(requested.count(), 0);
        } else {
            ASSERT_EQ(requested.count(), 1);
            EXPECT_EQ(requested.front().front().toDouble(), 1234.0);
        }
    }
}

TEST(OperatorStateTimers, MeterUpdatesOfOneTurnAreAnnouncedOnce)
{
    State state;
    Access::settleConstruction(state);
    SeamRecorder seams(state);
    Access::filler(state).fillerDeckAStatus = u"playing"_s;
    Access::filler(state).fillerDeckBStatus = u"paused"_s;
    QSignalSpy meters(&state, &State::equalizerMetersChanged);
    state.storeMeterLevels(FenkMeterDeck::Main, QVariantList(15, 0.1), 0.5);
    state.storeMeterLevels(FenkMeterDeck::FillerDeckA, QVariantList(15, 0.2), 0.6);
    state.storeMeterLevels(FenkMeterDeck::FillerDeckB, QVariantList(15, 0.3), 0.7);
    EXPECT_EQ(meters.count(), 0) << "announced on the next turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(meters.count(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(meters.count(), 1);

    EXPECT_EQ(state.equalizerMeterLevels(), QVariantList(15, 0.1));
    EXPECT_EQ(state.fillerDeckAEqualizerMeterLevels(), QVariantList(15, 0.2));
    EXPECT_EQ(state.fillerDeckBEqualizerMeterLevels(), QVariantList(15, 0.3));
    // Only the deck that is heard feeds the beat detection: its light is
    // 0.52 x max(peak 0.6, 4 x mean 0.2) of that deck alone.
    EXPECT_EQ(seams.operations(), std::vector<std::string>{});
    EXPECT_EQ(state.effectsBeatSource(), u"Deck A"_s);
    EXPECT_NEAR(state.effectsBeatLevel(), 0.416, 1e-9);

    state.storeMeterLevels(FenkMeterDeck::Main, QVariantList(15, 0.4), 0.5);
    QCoreApplication::processEvents();
    EXPECT_EQ(meters.count(), 2) << "a later turn is announced again";
}

// ---- dialogs, start-up windows and layout

TEST(OperatorStateDialogs, ShowAndHideSetFlagStatusAndChangedEveryTime)
{
    struct Case {
        const char* name;
        void (State::*call)();
        bool (State::*flag)() const;
        bool want;
        const char* status;
    };
    const Case kCases[] = {
        {"settings shown", &State::showSettingsDialog, &State::settingsDialogVisible, true, "Settings visible"},
        {"settings hidden", &State::hideSettingsDialog, &State::settingsDialogVisible, false, "Settings hidden"},
        {"about shown", &State::showAboutDialog, &State::aboutDialogVisible, true, "About Fenk Karaoke visible"},
        {"about hidden", &State::hideAboutDialog, &State::aboutDialogVisible, false, "About Fenk Karaoke hidden"},
    };
    for (const Case& c : kCases) {
        State state;
        QSignalSpy changed(&state, &State::changed);
        (state.*c.call)();
        (state.*c.call)();
        EXPECT_EQ((state.*c.flag)(), c.want) << c.name;
        EXPECT_EQ(state.status(), QString::fromUtf8(c.status)) << c.name;
        EXPECT_EQ(changed.count(), 2) << c.name << ": also when the flag already had the value";
    }
}

TEST(OperatorStateDialogs, StartupWindowChoiceStoresOnlyValidChanges)
{
    struct Case {
        const char* name;
        QVariantMap before;
        const char* key;
        bool enabled;
        const char* status; // nullptr: ignored
    };
    const Case kCases[] = {
        {"enabling a window", {}, "music", true, "Startup window enabled"},
        {"disabling a window", {{u"music"_s, true}}, "music", false, "Startup window disabled"},
        {"disabling an absent window changes nothing", {}, "music", false, nullptr},
        {"the same value changes nothing", {{u"library"_s, true}}, "library", true, nullptr},
        {"an unknown key is ignored", {}, "audience", true, nullptr},
        {"keys are case-sensitive", {}, "Music", true, nullptr},
    };
    for (const Case& c : kCases) {
        State state;
        SeamRecorder seams(state);
        Access::shell(state).startupOpenWindows = c.before;
        QSignalSpy changed(&state, &State::changed);
        const QString key = QString::fromUtf8(c.key);
        state.setStartupOpenWindow(key, c.enabled);
        if (c.status) {
            EXPECT_EQ(state.status(), QString::fromUtf8(c.status)) << c.name;
            EXPECT_EQ(state.startupOpenWindowEnabled(key), c.enabled) << c.name;
            EXPECT_EQ(seams.count("saveQtSettings"), 1) << c.name;
            EXPECT_EQ(changed.count(), 1) << c.name;
        } else {
            EXPECT_EQ(state.startupOpenWindows(), c.before) << c.name;
            EXPECT_TRUE(seams.calls().empty()) << c.name;
            EXPECT_EQ(changed.count(), 0) << c.name;
        }
    }
}

TEST(OperatorStateDialogs, StartupWindowsOpenOnceAfterTheProfileChoice)
{
    State state;
    SeamRecorder seams(state);
    QVariantMap all;
    for (const char* key : {"manageSingers", "remoteQueue", "profiles", "equalizer", "soundboard", "music", "library"})
        all.insert(QString::fromLatin1(key), true);
    Access::shell(state).startupOpenWindows = all;
    Access::profiles(state).startupProfileSelectionRequired = true;

    state.openStartupWindows();
    EXPECT_TRUE(seams.calls().empty()) << "nothing opens while the profile choice is pending";

    Access::profiles(state).startupProfileSelectionRequired = false;
    state.openStartupWindows();
    // The equalizer window is the interface's own; the library dialog is the
    // state's own and opens without a seam.
    std::vector<std::string> shown;
    for (const std::string& operation : seams.operations()) {
        if (operation.rfind("show", 0) == 0)
            shown.push_back(operation);
    }
    const std::vector<std::string> want{"showFillerDialog", "showSoundboardDialog"};
    EXPECT_EQ(shown, want);
    EXPECT_TRUE(state.libraryDialogVisible());
    EXPECT_TRUE(state.profilesDialogVisible());
    EXPECT_TRUE(state.remoteQueueVisible());
    EXPECT_TRUE(state.remoteSingerManagementVisible());

    seams.clear();
    Access::shell(state).startupOpenWindows.insert(u"library"_s, false);
    state.openStartupWindows();
    EXPECT_TRUE(seams.calls().empty()) << "a second call does nothing, even after the map changed";
}

TEST(OperatorStateDialogs, StartupWindowsOpenOnlyEnabledOnes)
{
    State state;
    SeamRecorder seams(state);
    Access::shell(state).startupOpenWindows = {{u"music"_s, true}, {u"library"_s, false}, {u"equalizer"_s, true}};
    Access::profiles(state).startupProfileSelectionRequired = false;
    state.openStartupWindows();
    EXPECT_EQ(seams.operations(), std::vector<std::string>{"showFillerDialog"});
}

TEST(OperatorStateDialogs, KaraokePanelCyclesLyricsEqualizerRemoteRequests)
{
    struct Case {
        const char* name;
        bool equalizerVisible;
        bool remoteRequestsVisible;
        // The equalizer is shown by the state itself; its change reaches
        // the audience feature's publication.
        const char* want;
    };
    const Case kCases[] = {
        {"lyrics shown goes to the equalizer", false, false, "publishPresentationState"},
        {"equalizer shown goes to the remote requests", true, false, "showRemoteRequests"},
        {"remote requests shown go to the lyrics", false, true, "showLyrics"},
        {"the equalizer flag wins over the requests flag", true, true, "showRemoteRequests"},
    };
    for (const Case& c : kCases) {
        State state;
        SeamRecorder seams(state);
        Access::equalizer(state).equalizerVisible = c.equalizerVisible;
        Access::remoteRequests(state).remoteRequestsVisible = c.remoteRequestsVisible;
        state.toggleKaraokePanelMode();
        EXPECT_EQ(seams.operations(), std::vector<std::string>{c.want}) << c.name;
        if (!c.equalizerVisible && !c.remoteRequestsVisible) {
            EXPECT_TRUE(state.equalizerVisible()) << c.name;
        }
    }
}

TEST(OperatorStateLayout, ColumnFractionsClampAndIgnoreTinyMoves)
{
    struct Step {
        bool queueColumn;
        double value;
        double want;
        int emitted;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case kCases[] = {
        {"above the maximum stores 0.8, then a move under 0.0001 does nothing",
         {{false, 0.9, 0.8, 1}, {false, 0.80005, 0.8, 0}}},
        {"below the minimum stores 0.05", {{true, 0.01, 0.05, 1}}},
        {"a move of 0.0001 or more is stored", {{true, 0.3, 0.3, 1}, {true, 0.3002, 0.3002, 1}}},
        {"inside the range is stored as given", {{false, 0.4, 0.4, 1}}},
    };
    for (const Case& c : kCases) {
        State state;
        SeamRecorder seams(state);
        for (const Step& step : c.steps) {
            QSignalSpy layout(&state, &State::shellLayoutChanged);
            if (step.queueColumn)
                state.setMainQueueColumnFraction(step.value);
            else
                state.setMainSingerColumnFraction(step.value);
            const double stored = step.queueColumn ? state.mainQueueColumnFraction() : state.mainSingerColumnFraction();
            EXPECT_DOUBLE_EQ(stored, step.want) << c.name << " / " << step.value;
            EXPECT_EQ(layout.count(), step.emitted) << c.name << " / " << step.value;
        }
        EXPECT_TRUE(seams.calls().empty()) << c.name << ": fractions are saved when the splitter is released";
    }
}

TEST(OperatorStateLayout, CollapsingAPanelPersistsAndSignalsOnlyOnChange)
{
    struct Case {
        const char* name;
        void (State::*set)(bool);
        bool (State::*get)() const;
        const char* key;
    };
    const Case kCases[] = {
        {"karaoke panel", &State::setKaraokePanelCollapsed, &State::karaokePanelCollapsed, "layout/karaokePanelCollapsed"},
        {"filler panel", &State::setFillerPanelCollapsed, &State::fillerPanelCollapsed, "layout/fillerPanelCollapsed"},
        {"utility panel", &State::setUtilityPanelCollapsed, &State::utilityPanelCollapsed, "layout/utilityPanelCollapsed"},
    };
    for (const Case& c : kCases) {
        State state;
        QSignalSpy layout(&state, &State::shellLayoutChanged);
        (state.*c.set)(true);
        (state.*c.set)(true);
        EXPECT_TRUE((state.*c.get)()) << c.name;
        // The workspace group is written at once, without a whole save.
        EXPECT_EQ(QSettings().value(QLatin1String(c.key)), QVariant(true)) << c.name;
        EXPECT_EQ(layout.count(), 1) << c.name;
        (state.*c.set)(false);
        EXPECT_FALSE((state.*c.get)()) << c.name;
        EXPECT_EQ(QSettings().value(QLatin1String(c.key)), QVariant(false)) << c.name;
        EXPECT_EQ(layout.count(), 2) << c.name;
    }
}

TEST(OperatorStateLayout, ResetRunsEveryStepEvenWhenNothingChanges)
{
    for (const bool alreadyReset : {false, true}) {
        State state;
        SeamRecorder seams(state);
        FenkShellLayoutState& shell = Access::shell(state);
        if (alreadyReset) {
            shell.mainSingerColumnFraction = 0.36;
            shell.mainQueueColumnFraction = 0.22;
        } else {
            shell = {};
            shell.karaokePanelCollapsed = shell.fillerPanelCollapsed = shell.utilityPanelCollapsed = true;
            shell.mainSingerColumnFraction = 0.7;
            shell.mainQueueColumnFraction = 0.1;
        }
        QSignalSpy layout(&state, &State::shellLayoutChanged);
        QSignalSpy changed(&state, &State::changed);
        state.resetShellLayout();
        EXPECT_FALSE(state.karaokePanelCollapsed() || state.fillerPanelCollapsed() || state.utilityPanelCollapsed());
        EXPECT_DOUBLE_EQ(state.mainSingerColumnFraction(), 0.36);
        EXPECT_DOUBLE_EQ(state.mainQueueColumnFraction(), 0.22);
        EXPECT_EQ(state.status(), u"Reset app layout"_s);
        // changed() also fans out to the presentation.
        EXPECT_EQ(seams.operations(), (std::vector<std::string>{"publishPresentationState"}));
        EXPECT_DOUBLE_EQ(QSettings().value(QStringLiteral("layout/mainSingerColumnFraction")).toDouble(), 0.36);
        EXPECT_EQ(QSettings().value(QStringLiteral("layout/karaokePanelCollapsed")), QVariant(false));
        EXPECT_EQ(layout.count(), 1) << alreadyReset;
        EXPECT_EQ(changed.count(), 1) << alreadyReset;
    }
}

TEST(OperatorStateLayout, ThemeBasePresetFollowsACustomSkinsOrigin)
{
    struct Case {
        const char* skin;
        const char* base;
        const char* want;
    };
    const Case kCases[] = {
        {"custom", "midnight", "midnight"},
        {"Custom", "midnight", "Custom"}, // only the exact name means a custom skin
        {"default", "midnight", "default"},
    };
    for (const Case& c : kCases) {
        State state;
        Access::appearance(state).skinPreset = QString::fromUtf8(c.skin);
        Access::appearance(state).customSkinBasePreset = QString::fromUtf8(c.base);
        EXPECT_EQ(state.themeBasePreset(), QString::fromUtf8(c.want)) << c.skin;
    }
}

TEST(OperatorStateWindows, BringAllWindowsToFrontRestoresMinimisedAndKeepsHiddenHidden)
{
    State state;
    QWindow minimised;
    minimised.resize(200, 100);
    minimised.showMinimized();
    QWindow hidden;
    hidden.resize(200, 100);
    hidden.setWindowStates(Qt::WindowMinimized);
    QWindow normal;
    normal.resize(200, 100);
    normal.show();
    ASSERT_TRUE(minimised.isVisible());
    ASSERT_TRUE(minimised.windowStates() & Qt::WindowMinimized);

    state.bringAllWindowsToFront();

    EXPECT_FALSE(minimised.windowStates() & Qt::WindowMinimized);
    EXPECT_TRUE(minimised.isVisible());
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_TRUE(hidden.windowStates() & Qt::WindowMinimized) << "a hidden window is left alone";
    EXPECT_TRUE(normal.isVisible());
}

// Real windows on an X server of the test's own (Xvfb, no window manager).
TEST(OperatorStateWindows, BringAllWindowsToFrontOnAnXServer)
{
    if (QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    // -displayfd picks a free display and writes its number to standard output.
    HelperProcess xvfb(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x720x24"_s, u"-nolisten"_s, u"tcp"_s});
    ASSERT_TRUE(xvfb.started());
    const QByteArray display = xvfb.readLine(QProcess::StandardOutput).trimmed();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb reported no display";

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, u":"_s + QString::fromLatin1(display));
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    // Under AddressSanitizer: the X keyboard library hands strndup names
    // that end at their length, not at a NUL, which the strict string check
    // reports inside that system library.
    if (environment.contains(u"ASAN_OPTIONS"_s))
        environment.insert(u"ASAN_OPTIONS"_s, environment.value(u"ASAN_OPTIONS"_s) + u":strict_string_checks=0"_s);
    HelperProcess helper(QString::fromUtf8(FENK_WINDOW_HELPER), {}, environment);
    ASSERT_TRUE(helper.started());
    ASSERT_TRUE(helper.finish()) << helper.process().readAllStandardError().toStdString();
    const QString output = QString::fromUtf8(helper.remainingOutput());
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << output.toStdString();
    EXPECT_EQ(lines.at(0), u"before-minimised 1 1"_s) << "the set-up minimised the window";
    EXPECT_EQ(lines.at(1), u"normal 1 0"_s);
    EXPECT_EQ(lines.at(2), u"minimised 1 0"_s) << "shown normally again";
    EXPECT_EQ(lines.at(3), u"hidden 0 1"_s) << "a hidden window stays hidden and untouched";
}

// ---- recording forwarders

TEST(OperatorStateRecording, CommandsReachTheControllerAndAcceptedSettingsAreSaved)
{
    struct Case {
        const char* name;
        void (*call)(State&);
        const char* operation;
        QVariantList arguments;
        bool acceptedAnswer;
        bool saves;
    };
    const Case kCases[] = {
        {"show dialog", [](State& s) { s.showRecordingDialog(); }, "showDialog", {}, true, false},
        {"hide dialog", [](State& s) { s.hideRecordingDialog(); }, "hideDialog", {}, true, false},
        {"open folder", [](State& s) { s.openRecordingDestinationFolder(); }, "openDestinationFolder", {}, true, false},
        {"stop", [](State& s) { s.stopRecording(); }, "stop", {}, true, false},
        {"preview", [](State& s) { s.openRecordingPreview(); }, "openPreview", {}, true, false},
        {"reset folder accepted", [](State& s) { s.resetRecordingDestinationFolder(); }, "resetDestinationFolder", {}, true, true},
        {"reset folder refused", [](State& s) { s.resetRecordingDestinationFolder(); }, "resetDestinationFolder", {}, false, false},
        {"folder accepted", [](State& s) { s.setRecordingDestinationFolder(u"/rec"_s); }, "setDestinationFolder", {u"/rec"_s}, true, true},
        {"folder refused", [](State& s) { s.setRecordingDestinationFolder(u"/rec"_s); }, "setDestinationFolder", {u"/rec"_s}, false, false},
        {"format", [](State& s) { s.setRecordingDefaultFormat(u"flac"_s); }, "setDefaultFormat", {u"flac"_s}, true, true},
        {"split tracks", [](State& s) { s.setRecordingSplitTracks(true); }, "setSplitTracks", {true}, true, true},
        {"device inputs", [](State& s) { s.setRecordingIncludeDeviceInputs(false); }, "setIncludeDeviceInputs", {false}, true, true},
        {"app sources", [](State& s) { s.setRecordingIncludeAppSources(true); }, "setIncludeAppSources", {true}, true, true},
        {"auto start", [](State& s) { s.setRecordingAutoStartWithPerformance(true); }, "setAutoStartWithPerformance", {true}, true, true},
        {"open after stop", [](State& s) { s.setRecordingOpenFolderAfterStop(true); }, "setOpenFolderAfterStop", {true}, true, true},
        {"a file URL becomes its path", [](State& s) { s.setRecordingDestinationFolderUrl(u"file:///srv/rec%20s"_s); },
         "setDestinationFolder", {u"/srv/rec s"_s}, true, true},
        {"other text is used unchanged", [](State& s) { s.setRecordingDestinationFolderUrl(u"/srv/rec"_s); },
         "setDestinationFolder", {u"/srv/rec"_s}, true, true},
    };
    for (const Case& c : kCases) {
        State state;
        SeamRecorder seams(state);
        seams.answer(c.operation, c.acceptedAnswer);
        c.call(state);
        std::vector<std::string> want{c.operation};
        if (c.saves)
            want.push_back("saveQtSettings");
        EXPECT_EQ(seams.operations(), want) << c.name;
        ASSERT_FALSE(seams.calls().empty()) << c.name;
        EXPECT_EQ(seams.calls().front().feature, FenkOperatorFeature::Recording) << c.name;
        EXPECT_EQ(seams.calls().front().arguments, c.arguments) << c.name;
    }
}

TEST(OperatorStateRecording, StartHandsOverTheCurrentSongFirst)
{
    State state;
    SeamRecorder seams(state);
    Access::transport(state).currentPath = u"/songs/a.mp3"_s;
    Access::transport(state).loadedCdgPath = u"/songs/a.cdg"_s;
    state.startRecording();
    ASSERT_EQ(seams.operations(), (std::vector<std::string>{"setCurrentKaraokeAssets", "start"}));
    EXPECT_EQ(seams.calls().front().arguments, (QVariantList{u"/songs/a.mp3"_s, u"/songs/a.cdg"_s}));
}

// ---- status, toast and control publication

TEST(OperatorStateStatus, ToastsAreTrimmedCountedAndLeaveTheStatusAlone)
{
    struct Case {
        const char* name;
        std::vector<const char*> texts;
        const char* wantMessage;
        int wantSerial;
    };
    const Case kCases[] = {
        {"blanks only show nothing", {"   "}, "", 0},
        {"an empty text shows nothing", {""}, "", 0},
        {"a text is shown trimmed", {"  hi "}, "hi", 1},
        {"the same text twice counts twice", {"  hi ", "  hi "}, "hi", 2},
        {"tabs and newlines are trimmed too", {"\thi\n"}, "hi", 1},
    };
    for (const Case& c : kCases) {
        State state;
        QSignalSpy toast(&state, &State::toastChanged);
        QSignalSpy status(&state, &State::statusChanged);
        const QString statusBefore = state.status();
        for (const char* text : c.texts)
            state.showToast(QString::fromUtf8(text));
        EXPECT_EQ(state.toastMessage(), QString::fromUtf8(c.wantMessage)) << c.name;
        EXPECT_EQ(state.toastSerial(), c.wantSerial) << c.name;
        EXPECT_EQ(toast.count(), c.wantSerial) << c.name;
        EXPECT_EQ(state.status(), statusBefore) << c.name;
        EXPECT_EQ(status.count(), 0) << c.name;
    }
}

struct PublicationSpies {
    explicit PublicationSpies(State& state)
        : marquee(&state, &State::audienceMarqueeChanged)
        , tonight(&state, &State::tonightBarRowsChanged)
        , controls(&state, &State::playbackControlsChanged)
        , equalizer(&state, &State::equalizerChanged)
        , status(&state, &State::statusChanged)
    {
    }
    std::vector<int> counts() const
    {
        return {int(marquee.count()), int(tonight.count()), int(controls.count()), int(equalizer.count()), int(status.count())};
    }
    QSignalSpy marquee;
    QSignalSpy tonight;
    QSignalSpy controls;
    QSignalSpy equalizer;
    QSignalSpy status;
};

TEST(OperatorStateStatus, PublicationEmitsOnlyForValuesThatChanged)
{
    // Counts after the change: marquee, tonight bar, controls, equalizer, status.
    struct Case {
        const char* name;
        void (*change)(State&);
        std::vector<int> want;
    };
    const Case kCases[] = {
        {"nothing changed", [](State&) {}, {0, 0, 0, 0, 0}},
        {"only jogSeconds", [](State& s) { Access::playbackSettings(s).jogSeconds += 5; }, {0, 1, 1, 0, 0}},
        {"the playback status also moves the marquee",
         [](State& s) { Access::transport(s).playbackStatus = u"playing"_s; }, {1, 1, 1, 0, 0}},
        {"a deck status", [](State& s) { Access::filler(s).fillerDeckBStatus = u"playing"_s; }, {0, 1, 1, 0, 0}},
        {"an equalizer gain", [](State& s) { Access::equalizer(s).equalizerGains[3] = 2.5; }, {0, 0, 0, 1, 0}},
        {"the stored filler route", [](State& s) { Access::equalizer(s).fillerRouteEnabled = true; }, {0, 0, 0, 1, 0}},
        {"the band lock", [](State& s) { Access::equalizer(s).equalizerBandsLocked = true; }, {0, 0, 0, 1, 0}},
        {"the status text", [](State& s) { Access::status(s).status = u"Saved"_s; }, {0, 0, 0, 0, 1}},
        {"a value outside the snapshots", [](State& s) { Access::filler(s).fillerShuffle = true; }, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        State state;
        // As if construction had published nothing.
        Access::publication(state) = {};
        Access::status(state).publishedStatus.clear();
        {
            PublicationSpies first(state);
            state.publishControlState();
            EXPECT_EQ(first.counts(), (std::vector<int>{1, 1, 1, 1, 1})) << c.name << ": the first call publishes all";
        }
        c.change(state);
        PublicationSpies second(state);
        state.publishControlState();
        EXPECT_EQ(second.counts(), c.want) << c.name;
        PublicationSpies third(state);
        state.publishControlState();
        EXPECT_EQ(third.counts(), (std::vector<int>{0, 0, 0, 0, 0})) << c.name << ": a repeat publishes nothing";
    }
}

TEST(OperatorStateStatus, ControlSignalsComeTonightBarFirst)
{
    State state;
    Access::publication(state) = {};
    Access::status(state).publishedStatus.clear();
    std::vector<std::string> order;
    QObject::connect(&state, &State::tonightBarRowsChanged, [&] { order.push_back("tonight"); });
    QObject::connect(&state, &State::playbackControlsChanged, [&] { order.push_back("controls"); });
    state.publishControlState();
    EXPECT_EQ(order, (std::vector<std::string>{"tonight", "controls"}));
}

TEST(OperatorStateStatus, TheEventGuardNamesWhatIsInTheWay)
{
    struct Case {
        const char* name;
        bool shutdown;
        bool restoring;
        bool bulkAdding;
        bool indexing;
        bool want;
        const char* status; // nullptr: untouched and no signal
    };
    const Case kCases[] = {
        {"ready", false, false, false, false, true, nullptr},
        {"shut-down refuses silently", true, true, false, true, false, nullptr},
        {"a restore wins over indexing", false, true, false, true, false, "Restoring session..."},
        {"dropped files being checked", false, false, true, false, false, "Checking imported media..."},
        {"a restore wins over dropped files", false, true, true, false, false, "Restoring session..."},
        {"indexing", false, false, false, true, false, "Wait for the current media library operation before changing the event"},
    };
    for (const Case& c : kCases) {
        State state;
        Access::shutdownPrepared(state) = c.shutdown;
        Access::eventGuard(state).restoreInProgress = c.restoring;
        Access::eventGuard(state).bulkAddInProgress = c.bulkAdding;
        Access::mediaFolders(state).mediaIndexing = c.indexing;
        const QString statusBefore = state.status();
        QSignalSpy changed(&state, &State::changed);
        EXPECT_EQ(state.requireLibraryReadyForEventMutation(), c.want) << c.name;
        EXPECT_EQ(state.status(), c.status ? QString::fromUtf8(c.status) : statusBefore) << c.name;
        EXPECT_EQ(changed.count(), c.status ? 1 : 0) << c.name;
    }
}

TEST(OperatorStateStatus, TheEventGuardProtectsAnEventLockedElsewhere)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString recoveryFile = folder.filePath(u"event-recovery.json"_s);
    const QString backupFile = folder.filePath(u"event-recovery.backup.json"_s);

    for (const bool lockedElsewhere : {true, false}) {
        QLockFile other(recoveryFile + u".lock"_s);
        if (lockedElsewhere) {
            ASSERT_TRUE(other.tryLock(0));
        }
        State state;
        Access::recoveryWriter(state) = std::make_unique<FenkRecoveryWriter>(recoveryFile, backupFile, nullptr);
        ASSERT_EQ(Access::recoveryWriter(state)->ownsLock(), !lockedElsewhere);
        state.publishControlState();
        QSignalSpy recovery(&state, &State::recoveryStateChanged);
        QSignalSpy status(&state, &State::statusChanged);
        QSignalSpy changed(&state, &State::changed);

        EXPECT_EQ(state.requireLibraryReadyForEventMutation(), !lockedElsewhere);
        if (lockedElsewhere) {
            const QString message = u"Another Fenk process owns this event; close it before editing or saving"_s;
            EXPECT_TRUE(state.recoveryProtected());
            EXPECT_EQ(state.recoveryStatus(), message);
            EXPECT_EQ(state.status(), message);
            EXPECT_EQ(recovery.count(), 1);
            EXPECT_EQ(status.count(), 1) << "published at once";
        } else {
            EXPECT_FALSE(state.recoveryProtected());
            EXPECT_EQ(state.recoveryStatus(), u"Event recovery not saved"_s);
            EXPECT_EQ(recovery.count(), 0);
            EXPECT_EQ(status.count(), 0);
        }
        EXPECT_EQ(changed.count(), 0);
    }
}

TEST(OperatorStateStatus, CoreTextsBecomeQStrings)
{
    EXPECT_TRUE(State::textOrEmpty(nullptr).isNull());
    EXPECT_TRUE(State::textOrEmpty("").isEmpty());
    EXPECT_EQ(State::textOrEmpty("Gr\xC3\xBC\xC3\x9F" "e"), u"Grüße"_s);
    const char withNul[] = {'a', 'b', '\0', 'c', '\0'};
    EXPECT_EQ(State::textOrEmpty(withNul), u"ab"_s);
}

TEST(OperatorStateStatus, CoreSummaryReadsTheCore)
{
    State state;
    Access::audioDevices(state).musicVolume = -1.0;
    state.refreshCoreSummaryProjection();
    EXPECT_DOUBLE_EQ(state.musicVolume(), fenk_settings_default_music_volume()) << "a new core has the default volume";
    EXPECT_EQ(state.songCount(), 0);
}

TEST(OperatorStateRefresh, SelectedSingerStaysInsideTheSingerList)
{
    struct Case {
        const char* name;
        int singers;
        int selected;
        int want;
    };
    const Case kCases[] = {
        {"past the end goes to the last singer", 3, 5, 2},
        {"one past the end goes to the last singer", 3, 3, 2},
        {"no singers selects none", 0, 0, -1},
        {"a valid index stays", 3, 1, 1},
        {"none selected stays none", 3, -1, -1},
    };
    for (const Case& c : kCases) {
        State state;
        ASSERT_NE(Access::core(state), nullptr);
        for (int i = 0; i < c.singers; ++i)
            ASSERT_GT(fenk_add_singer(Access::core(state), ("Singer " + std::to_string(i)).c_str()), 0);
        Access::event(state).selectedSingerIndex = c.selected;
        state.refresh();
        EXPECT_EQ(state.selectedSingerIndex(), c.want) << c.name;
    }
}

TEST(OperatorStateRefresh, OnlyTheExactStoppedStateRewindsTheAudienceBar)
{
    // The refresh reads the status from the core.
    struct Case {
        const char* status;
        double want;
    };
    const Case kCases[] = {{"stopped", 0.0}, {"playing", 0.7}, {"paused", 0.7}};
    for (const Case& c : kCases) {
        State state;
        fenk_core* core = Access::core(state);
        const int singer = fenk_add_singer(core, "Ann");
        const int song = fenk_add_song(core, "/m/A - B.mp3", "", "", "");
        ASSERT_GT(fenk_enqueue_for_singer(core, song, singer), 0);
        ASSERT_EQ(fenk_advance_for_singer(core, singer), 1);
        if (std::string_view(c.status) != "stopped") {
            ASSERT_EQ(fenk_play(core), 1);
        }
        if (std::string_view(c.status) == "paused")
            fenk_pause(core);
        ASSERT_STREQ(fenk_playback_status(core), c.status);
        Access::audience(state).audiencePlaybackProgress = 0.7;
        state.refresh();
        EXPECT_DOUBLE_EQ(state.audiencePlaybackProgress(), c.want) << '"' << c.status << '"';
    }
}

TEST(OperatorStateRefresh, RebuildsEveryProjectionInOrderAndTimesItself)
{
    State state;
    SeamRecorder seams(state);
    Access::diagnostics(state).diagnosticsEnabled = true;
    for (int i = 0; i < 3; ++i)
        ASSERT_GT(fenk_add_singer(Access::core(state), ("Singer " + std::to_string(i)).c_str()), 0);
    const int song = fenk_add_song_with_provider(Access::core(state), "/m/A - B.mp3", "", "", "", nullptr);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(fenk_restore_history_entry(Access::core(state), song, fenk_singer_id(Access::core(state), 0),
                                             "Singer 0", 1000.0 + i),
                  1);
    Access::event(state).selectedSingerQueueRows = {QVariantMap{{u"id"_s, 1}}};
    Access::event(state).singerArrivalMs = {{1, 1000}};
    std::vector<std::string> seenAtChanged;
    QObject::connect(&state, &State::changed, [&] { seenAtChanged = seams.operations(); });

    state.refresh();

    const std::vector<std::string> want{
        "syncRemoteSingerClaimsFromLiveSingers",
        "refreshRemoteRequestActions",
        "recordStatisticsSnapshotIfNeeded", "rebuildStatisticsRows",
        "rebuildDiagnosticsRows", "scheduleRecoverySave",
    };
    std::vector<std::string> wantWithFanOut = want;
    wantWithFanOut.push_back("publishPresentationState");
    EXPECT_EQ(seams.operations(), wantWithFanOut);
    EXPECT_EQ(seenAtChanged, wantWithFanOut) << "changed() comes after every projection, the fan-out first";
    EXPECT_TRUE(state.selectedSingerQueueRows().isEmpty());
    EXPECT_FALSE(Access::queueProjection(state).queueMediaCheckRunning) << "an empty queue needs no media check";
    EXPECT_EQ(state.audienceUpNextLine(), u"No queued songs"_s);
    EXPECT_EQ(state.singers().size(), 3) << "the singer projection is rebuilt in the same pass";
    EXPECT_EQ(state.historyRows().size(), 4) << "and the history projection";

    const QHash<QString, FenkTimingMetricRow>& timings = Access::diagnostics(state).timingMetrics;
    ASSERT_TRUE(timings.contains(u"Refresh.PublishedState"_s));
    EXPECT_EQ(timings.value(u"Refresh.PublishedState"_s).detail, u"3 singers, 0 queue, 4 history"_s);
    ASSERT_TRUE(timings.contains(u"Refresh.OwnerThread"_s));
    EXPECT_EQ(timings.value(u"Refresh.OwnerThread"_s).detail, u"Includes synchronous projection notifications"_s);
    EXPECT_GE(timings.value(u"Refresh.OwnerThread"_s).last, timings.value(u"Refresh.PublishedState"_s).last);

    EXPECT_EQ(Access::event(state).singerRowRevision, 1) << "new arrivals rebuild the singer rows";
    state.refresh();
    EXPECT_EQ(Access::event(state).singerRowRevision, 1) << "unchanged arrivals keep them";
}

// ---- computed READ accessors

TEST(OperatorStateAccessors, ChromeTrimColourNeedsTheExactName)
{
    struct Case {
        const char* trim;
        const char* want; // nullptr: the accent colour
    };
    const Case kCases[] = {
        {"chrome", "#B8C2CC"}, {"cream", "#F0E3C2"}, {"gold", "#D4A72C"}, {"turquoise", "#2EC4B6"},
        {"cherry", "#C84A62"}, {"Gold", nullptr},    {"automatic", nullptr}, {"none", nullptr},
        {"softGloss", nullptr}, {"", nullptr},       {" gold", nullptr},
    };
    for (const Case& c : kCases) {
        State state;
        Access::appearance(state).accentColor = u"#123456"_s;
        Access::appearance(state).chromeTrim = QString::fromUtf8(c.trim);
        EXPECT_EQ(state.chromeTrimColor(), c.want ? QString::fromUtf8(c.want) : u"#123456"_s) << '"' << c.trim << '"';
    }
}

TEST(OperatorStateAccessors, FillerRouteMetersAndTheWriteThatEndsTheRoute)
{
    State state;
    SeamRecorder seams(state);
    FenkEqualizerState& eq = Access::equalizer(state);
    eq.mainMeterLevels = QVariantList(15, 0.1);
    eq.fillerDeckAEqualizerMeterLevels = QVariantList(15, 0.2);
    eq.fillerDeckBEqualizerMeterLevels = QVariantList(15, 0.3);
    eq.fillerRouteEnabled = true; // as a DJ profile with the filler route on leaves it

    struct Row {
        const char* deckB;
        double want;
    };
    const Row kRows[] = {{"idle", 0.2}, {"playing", 0.3}, {"fadingIn", 0.3}, {"paused", 0.2}, {"Playing", 0.2}};
    for (const Row& row : kRows) {
        Access::filler(state).fillerDeckBStatus = QString::fromUtf8(row.deckB);
        EXPECT_FALSE(state.equalizerAppliesToFiller());
        EXPECT_EQ(state.equalizerMeterLevels(), QVariantList(15, row.want)) << row.deckB;
        EXPECT_EQ(state.fillerDeckAEqualizerMeterLevels(), QVariantList(15, 0.2));
        EXPECT_EQ(state.fillerDeckBEqualizerMeterLevels(), QVariantList(15, 0.3));
    }

    QSignalSpy changed(&state, &State::changed);
    state.setEqualizerAppliesToFiller(true);
    EXPECT_EQ(seams.operations(), (std::vector<std::string>{"saveQtSettings", "publishPresentationState",
                                                            "updateScheduledAudienceAd"}));
    EXPECT_EQ(state.status(), u"Equalizer routed to singer playback"_s);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(state.equalizerAppliesToFiller());
    EXPECT_EQ(state.equalizerMeterLevels(), QVariantList(15, 0.1)) << "the meters follow the singer deck again";

    seams.clear();
    state.setEqualizerAppliesToFiller(true);
    state.setEqualizerAppliesToFiller(false);
    EXPECT_TRUE(seams.calls().empty()) << "without the route a write does nothing";
    EXPECT_EQ(changed.count(), 1);
}

TEST(OperatorStateAccessors, AuditRowsShowOnlyWhileUnlocked)
{
    State state;
    FenkAuditState& audit = Access::audit(state);
    const QVariantList rows{QVariantMap{{u"id"_s, 1}}};
    audit.auditSessionRows = rows;
    audit.auditActionRows = rows;
    audit.auditReportMatchRows = rows;
    audit.networkRequestRows = rows;
    for (const bool unlocked : {false, true, false}) {
        audit.auditAdminUnlocked = unlocked;
        const QVariantList want = unlocked ? rows : QVariantList();
        EXPECT_EQ(state.auditSessionRows(), want) << unlocked;
        EXPECT_EQ(state.auditActionRows(), want) << unlocked;
        EXPECT_EQ(state.auditReportMatchRows(), want) << unlocked;
        EXPECT_EQ(state.networkRequestRows(), want) << unlocked;
    }
}

TEST(OperatorStateAccessors, FillerDeckTracksAndPaths)
{
    State state;
    FenkFillerState& filler = Access::filler(state);
    filler.fillerTracks = {u"/m/a.mp3"_s, u"/m/b.mp3"_s, u"/m/c.mp3"_s};
    filler.deckAExcludedPaths = {u"/m/b.mp3"_s};
    filler.deckBExcludedPaths = {u"/m/a.mp3"_s, u"/m/c.mp3"_s};
    EXPECT_EQ(state.fillerDeckATracks(), (QStringList{u"/m/a.mp3"_s, u"/m/c.mp3"_s}));
    EXPECT_EQ(state.fillerDeckBTracks(), QStringList{u"/m/b.mp3"_s});

    struct Case {
        const char* name;
        int index;
        const char* want;
    };
    const Case kCases[] = {
        {"first", 0, "/m/a.mp3"}, {"last", 2, "/m/c.mp3"}, {"negative", -1, ""}, {"one past the end", 3, ""},
    };
    for (const Case& c : kCases) {
        filler.fillerDeckAIndex = c.index;
        filler.fillerDeckBIndex = c.index;
        EXPECT_EQ(state.fillerDeckAPath(), QString::fromUtf8(c.want)) << c.name;
        EXPECT_EQ(state.fillerDeckBPath(), QString::fromUtf8(c.want)) << c.name;
    }

    filler.playlists = {{u"Warmup"_s, QStringList{}}, {u"Closing"_s, QStringList{}}, {u"apres"_s, QStringList{}}};
    EXPECT_EQ(state.fillerPlaylistNames(), (QStringList{u"Closing"_s, u"Warmup"_s, u"apres"_s}));

    const std::pair<const char*, bool> kModes[] = {{"off", false}, {"Off", true}, {"auto", true}, {"", true}};
    for (const auto& [mode, want] : kModes) {
        filler.fillerMode = QString::fromUtf8(mode);
        EXPECT_EQ(state.fillerEnabled(), want) << '"' << mode << '"';
    }
}

TEST(OperatorStateAccessors, LocalFileUrlsAndStartupVolume)
{
    State state;
    EXPECT_TRUE(state.audienceBackgroundImageUrl().isEmpty()) << "an empty path is no URL of the working folder";
    EXPECT_TRUE(state.activeScheduledAudienceAdMediaUrl().isEmpty());
    Access::audience(state).audienceBackgroundImagePath = u"/pics/stage #1.png"_s;
    EXPECT_EQ(state.audienceBackgroundImageUrl(), QUrl::fromLocalFile(u"/pics/stage #1.png"_s));
    EXPECT_EQ(state.audienceBackgroundImageUrl().toLocalFile(), u"/pics/stage #1.png"_s);

    // Every settings load stores one; without it the start-up volume follows the music volume.
    Access::audioDevices(state).storedStartupVolume.reset();
    Access::audioDevices(state).musicVolume = 0.4;
    EXPECT_DOUBLE_EQ(state.masterVolumeAtStartup(), 0.4) << "before a start-up volume is stored it follows the music volume";
    Access::audioDevices(state).musicVolume = 0.6;
    EXPECT_DOUBLE_EQ(state.masterVolumeAtStartup(), 0.6);
    Access::audioDevices(state).storedStartupVolume = 0.25;
    EXPECT_DOUBLE_EQ(state.masterVolumeAtStartup(), 0.25);
}

TEST(OperatorStateAccessors, ConstantsAndTheProbeWithoutAController)
{
    State state;
    EXPECT_EQ(state.appVersion(), u"1.3.6"_s);
    EXPECT_EQ(state.appReleaseDate(), u"2026-10-13"_s);
    EXPECT_EQ(state.lyricsSyncLimit(), 5000);
    EXPECT_EQ(state.lyricsSyncStep(), 50);
    EXPECT_EQ(state.equalizerBandFrequencies(),
              (QVariantList{31.5, 50.0, 80.0, 125.0, 200.0, 315.0, 500.0, 800.0, 1250.0, 2000.0, 3150.0, 5000.0, 8000.0,
                            12500.0, 16000.0}));
    EXPECT_EQ(state.commonSearchCacheMinimumWords(), 100);
    EXPECT_EQ(state.commonSearchCacheMaximumWords(), 50000);
    EXPECT_EQ(state.sessionNameMaximumLength(), 160);
    EXPECT_EQ(state.operatorSearchDebounceMilliseconds(), 50);
    EXPECT_EQ(state.maximumVisibleSongSearchRows(), 250);
    EXPECT_EQ(state.venueNotesMaximumLength(), 16000);

    EXPECT_FALSE(state.performanceProbeRunning());
    EXPECT_EQ(state.performanceProbePhase(), u"idle"_s);
    EXPECT_EQ(state.performanceProbeStatus(), u"Ready"_s);
    for (const QString& text : {state.performanceProbePayloadLabel(), state.performanceProbeWriteRate(),
                                state.performanceProbeReadRate(), state.performanceProbeTotalDuration(),
                                state.performanceProbeExportPath()})
        EXPECT_TRUE(text.isEmpty());
    ASSERT_NE(state.libraryController(), nullptr);
    EXPECT_EQ(state.libraryController()->parent(), &state);
    EXPECT_EQ(state.recordingController(), nullptr);
    // The soundboard controller is a member of the state, not a child.
    ASSERT_NE(state.soundboardController(), nullptr);
    EXPECT_EQ(state.soundboardController()->parent(), nullptr);
    EXPECT_EQ(state.soundboardMediaDevice(), nullptr) << "no clip loaded";
    // Every deck has its processor, and each processor its decoder.
    for (QObject* child : {state.mainAudioBufferOutput(), state.fillerDeckAAudioBufferOutput(),
                           state.fillerDeckBAudioBufferOutput()})
        EXPECT_NE(child, nullptr);
}

TEST(OperatorStateAccessors, InitialValuesBeforeAnySetting)
{
    State state;
    EXPECT_EQ(state.status(), u"Qt Quick parity shell ready"_s);
    EXPECT_EQ(state.toastSerial(), 0);
    EXPECT_EQ(state.audienceMarqueeBackgroundColor(), u"#000000"_s);
    EXPECT_EQ(state.operatorLyricsLightBackgroundColor(), u"#E6E6E6"_s);
    EXPECT_EQ(state.fillerCrossfaderCurve(), u"equalPower"_s);
    // The start-up load reads the starting accent as its own default and keeps it upper-cased.
    EXPECT_EQ(state.accentColor(), u"#3F8CFF"_s);
    EXPECT_EQ(state.startStopProtection(), u"doubleClick"_s);
    EXPECT_EQ(state.singerRotationInsertMode(), u"half"_s);
    EXPECT_EQ(state.mediaFolderAttentionText(), u"Media folder unavailable - open Settings > Media"_s);
    EXPECT_TRUE(state.saveSessionOnQuit());
    EXPECT_EQ(state.equalizerGains(), QVariantList(15, 0.0));
    EXPECT_EQ(state.fillerDeckBEqualizerGains(), QVariantList(15, 0.0));
    EXPECT_EQ(state.equalizerMeterLevels(), QVariantList(15, 0.0));
}

TEST(OperatorStateAccessors, LabelsAndVisibilityFlags)
{
    State state;
    struct Case {
        int mode;
        const char* field;
        const char* word;
        const char* recent;
        const char* venue;
    };
    const Case kCases[] = {
        {0, "All", "All Words", "Recently Show", "All Venues"},
        {1, "Title", "Any Word", "Recently Hide", "Venue Favorites"},
        {2, "Artist", "All Words", "Recently Show", "All Venues"},
        {3, "All", "All Words", "Recently Show", "All Venues"},
    };
    for (const Case& c : kCases) {
        FenkLibraryState& library = FenkOperatorStateTestAccess::library(state);
        library.songSearchFieldMode = library.songSearchWordMode = library.songSearchRecentMode =
            library.songSearchVenueMode = c.mode;
        EXPECT_EQ(state.songSearchFieldFilter(), QString::fromUtf8(c.field)) << c.mode;
        EXPECT_EQ(state.songSearchWordFilter(), QString::fromUtf8(c.word)) << c.mode;
        EXPECT_EQ(state.songSearchRecentFilter(), QString::fromUtf8(c.recent)) << c.mode;
        EXPECT_EQ(state.songSearchVenueFilter(), QString::fromUtf8(c.venue)) << c.mode;
    }
    EXPECT_EQ(state.commonSearchCacheStatus(), u"No songs to cache"_s);

    FenkHotkeyState& hotkeys = FenkOperatorStateTestAccess::hotkeys(state);
    EXPECT_FALSE(state.actionKeyCalibrationVisible());
    EXPECT_FALSE(state.actionKeyLearningVisible());
    hotkeys.actionKeyCalibrationSequence = u"F13"_s;
    hotkeys.actionKeyLearningTargetIndex = 0;
    EXPECT_TRUE(state.actionKeyCalibrationVisible());
    EXPECT_TRUE(state.actionKeyLearningVisible());
}

// ---- the feature seams

// Every invokable whose feature is built elsewhere reaches exactly one seam,
// under its own name and with all its arguments (default arguments filled in).
TEST(OperatorStateSeams, EveryOtherInvokableReachesOneSeamUnderItsOwnName)
{
    const std::set<std::string> kBuiltHere = {
        "showSettingsDialog", "hideSettingsDialog", "showAboutDialog", "hideAboutDialog", "openStartupWindows",
        "bringAllWindowsToFront", "persistShellLayout", "resetShellLayout", "setStartupOpenWindow",
        "startupOpenWindowEnabled", "toggleKaraokePanelMode", "showRecordingDialog", "hideRecordingDialog",
        "setRecordingDestinationFolderUrl", "resetRecordingDestinationFolder", "openRecordingDestinationFolder",
        "startRecording", "stopRecording", "openRecordingPreview",
        "addSinger", "restorableSingerQueueCount", "addSingerWithRestore", "renameSinger", "deleteSinger",
        "moveSinger", "moveSingerBefore", "updateSingerState", "clearSingerQueue",
        "queuedPerformancePartners", "setQueuedPerformancePartners", "queueEntryDurationText",
        "flushControlSettings", "showShortcutsDialog", "hideShortcutsDialog", "hotkeySequence", "shortcutSequences",
        "setHotkeySequence", "resetHotkeySequence", "resetAllHotkeys", "functionKeyCalibrationChoices",
        "assignActionKeyAlias", "dismissActionKeyCalibration", "startActionKeyLearning", "cancelActionKeyLearning",
        "clearActionKeyAliases",
        "addSongsToSinger",
        "queueSongById", "queueSongBefore", "queueSearchResult", "queueSearchResults",
        "confirmDuplicateQueueAction", "cancelDuplicateQueueAction", "removeQueueEntry", "removeQueueEntries",
        "moveQueueEntry", "moveQueueEntries", "moveQueueEntryBefore", "moveQueueEntriesBefore", "moveQueueEntryToTop",
        "moveQueueEntriesToTop", "moveQueueEntriesToBottom", "moveQueueEntryToSinger", "revealQueueEntry",
        "revealQueueEntries", "clearQueue", "undo", "redo", "replayHistoryEntry", "reAddHistoryEntry",
        "revealHistoryEntry", "showHistoryDialog", "hideHistoryDialog",
        "activateQueueEntry", "playQueueEntryNow", "playPause", "confirmQueueActivation", "cancelQueueActivation",
        "stopPlayback", "finishCurrentPlayback", "reportPlaybackError", "nextPerformance", "previousPerformance",
        "selectEmbeddedLyricChoice",
        "updatePresentationTime",
        "surfaceTextColor", "contrastColor", "contrastRatio", "themeTextColor", "themeDefinitionFor",
        "completeStartupProfileSelection",
        "showLibraryDialog", "hideLibraryDialog", "searchLibrary", "searchLibraryPage", "goToLibraryPage",
        "cycleSongSearchFieldFilter", "cycleSongSearchWordFilter", "cycleSongSearchRecentFilter",
        "cycleSongSearchVenueFilter", "copySearchResultText", "copySearchResultPath", "revealSearchResult",
        "copyLibraryResultText", "copyLibraryResultPath", "revealLibraryResult", "queueLibraryResult",
        "queueLibraryResults", "playLibraryResultNow",
        "toggleFunctionKeyHotbar",
        "updatePlaybackProgress", "seekPlayback", "requestPlaybackSeek", "jogPlayback",
        "resetPlaybackAdjustments", "activatePrimaryPlaybackControl", "confirmPrimaryPlaybackAction",
        "cancelPrimaryPlaybackAction",
        "launchResonel", "launchTremmel",
        "runMediaPreflight",
        "setSingerLyricColor", "setSingerLyricColorCount", "resetSingerLyricColors",
        "setAudioOutputDeviceId", "refreshAudioOutputDevices",
        "scanMediaFolder", "addMediaFolderSource", "updateMediaFolderSource", "removeMediaFolderSource",
        "setMediaFolderSourceActive", "rebuildActiveMediaFolders", "rebuildMediaIndex",
        "showMediaPreflightIssues", "hideMediaPreflightIssues", "revealMediaPreflightIssue",
        "showEqualizer", "setEqualizerBandGain", "setFillerDeckEqualizerBandGain", "resetFillerDeckEqualizer",
        "resetEqualizer", "saveCurrentEqualizerAsSingerDefault", "loadSingerDefaultEqualizer",
        "resetSingerDefaultEqualizer", "setMainAudioRouteVolume", "setFillerAudioRouteVolume",
        "tapEffectsTempo", "startEffectsTapOverride", "resetEffectsTapTempo", "armEffectPattern",
        "finishArmedEffectPattern", "tapArmedEffectPattern", "clearEffectPattern", "resetEffects",
        "rebuildCommonSearchCache", "showFileEditor", "hideFileEditor", "loadFileEditorFolder",
        "selectFileEditorFile", "fileEditorTagPreview", "saveFileEditorTag",
        "showRemoteQueue", "hideRemoteQueue", "showRemoteSingerManagement", "hideRemoteSingerManagement",
        "acceptRemoteQueueRequest", "denyRemoteQueueRequest", "showProfilesDialog", "hideProfilesDialog",
        "loadActiveDJVenue", "showStatisticsDialog", "hideStatisticsDialog", "showAuditAdmin", "hideAuditAdmin",
        "unlockAuditAdmin", "showDiagnostics", "hideDiagnostics", "showSessionDialog", "hideSessionDialog",
        "setScheduledAudienceAds", "setScheduledAudienceAdsJson", "setAudienceImageOverlay",
    };
    const std::map<std::string, FenkOperatorFeature> kOwners = {
        {"exportLibraryCsv", FenkOperatorFeature::Audit},
        {"showLyrics", FenkOperatorFeature::Audience},
        {"showRemoteRequests", FenkOperatorFeature::RemoteRequests},
        {"addSongsToSinger", FenkOperatorFeature::EventEditing},
        {"addFillerTrack", FenkOperatorFeature::Filler},
        {"saveEventRecovery", FenkOperatorFeature::Recovery},
        {"lockAuditAdmin", FenkOperatorFeature::Audit},
        {"loadDJProfile", FenkOperatorFeature::Profiles},
        {"refreshDiagnostics", FenkOperatorFeature::Diagnostics},
    };
    const QMetaObject& meta = State::staticMetaObject;
    int checked = 0;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() != QMetaMethod::Method)
            continue;
        const std::string name = method.name().toStdString();
        if (kBuiltHere.count(name))
            continue;
        State state;
        SeamRecorder seams(state);
        std::vector<QVariant> arguments;
        std::vector<void*> argv{nullptr};
        QVariant result = method.returnMetaType().isValid() && method.returnMetaType().id() != QMetaType::Void
                              ? QVariant(method.returnMetaType())
                              : QVariant();
        argv[0] = result.isValid() ? result.data() : nullptr;
        arguments.reserve(static_cast<std::size_t>(method.parameterCount()));
        for (int p = 0; p < method.parameterCount(); ++p) {
            arguments.emplace_back(method.parameterMetaType(p));
            argv.push_back(arguments.back().data());
        }
        QMetaObject::metacall(&state, QMetaObject::InvokeMetaMethod, i, argv.data());
        ASSERT_EQ(seams.calls().size(), 1u) << method.methodSignature().toStdString();
        const SeamRecorder::Call& call = seams.calls().front();
        EXPECT_EQ(call.operation, name) << method.methodSignature().toStdString();
        EXPECT_GE(call.arguments.size(), method.parameterCount()) << method.methodSignature().toStdString();
        const auto owner = kOwners.find(name);
        if (owner != kOwners.end()) {
            EXPECT_EQ(call.feature, owner->second) << name;
        }
        ++checked;
    }
    // shortcutSequences, requestPlaybackSeek and contrastColor are built
    // here under two signatures each (their default arguments).
    EXPECT_EQ(checked, 337 - static_cast<int>(kBuiltHere.size()) - 3);
}

// The start-up gate ends only when it is up and the profile store is not
// locked; ending it opens the start-up windows on the next turn.
TEST(OperatorStateProfiles, CompletingTheStartUpSelectionEndsTheGateUnlessTheStoreIsLocked)
{
    struct Case {
        const char* name;
        bool required;
        bool locked;
        bool wantRequired;
        int wantChanged;
    };
    const Case kCases[] = {
        {"the gate is up: it ends", true, false, false, 1},
        {"a locked store keeps the gate", true, true, true, 0},
        {"no gate: nothing happens", false, false, false, 0},
    };
    for (const Case& c : kCases) {
        State state;
        FenkProfileState& profiles = FenkOperatorStateTestAccess::profiles(state);
        profiles.startupProfileSelectionRequired = c.required;
        profiles.profileSecurityLocked = c.locked;
        QSignalSpy changed(&state, &State::changed);
        state.completeStartupProfileSelection();
        EXPECT_EQ(state.startupProfileSelectionRequired(), c.wantRequired) << c.name;
        EXPECT_EQ(changed.count(), c.wantChanged) << c.name;
    }
}

TEST(OperatorStateSeams, WithoutASeamAForwardedCallDoesNothingAndAnswersTheDefault)
{
    State state;
    QSignalSpy changed(&state, &State::changed);
    EXPECT_FALSE(state.saveSoundboardSet(u"Set"_s));
    EXPECT_TRUE(state.hotkeySequence(u"playPause"_s).isEmpty());
    EXPECT_TRUE(state.djVenueRows(0).isEmpty());
    state.addFillerTrack(u"/m/a.mp3"_s);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(state.fillerTracks().isEmpty());
}

TEST(OperatorStateSeams, ForwardedResultsAreConvertedToTheDeclaredType)
{
    State state;
    SeamRecorder seams(state);
    seams.answer("soundboardClipPath", u"/clips/a.mp3"_s);
    seams.answer("saveSoundboardSet", 1);
    seams.answer("djVenueRows", QVariantList{u"row"_s});
    EXPECT_EQ(state.soundboardClipPath(3), u"/clips/a.mp3"_s);
    ASSERT_EQ(seams.calls().size(), 1u);
    EXPECT_EQ(seams.calls().front().arguments, (QVariantList{3}));
    EXPECT_TRUE(state.saveSoundboardSet(u"Set"_s)) << "an int answer for a bool result";
    EXPECT_EQ(state.djVenueRows(2), QVariantList{u"row"_s});
    EXPECT_EQ(seams.calls().back().arguments, QVariantList{2});
}

} // namespace
} // namespace fenk::qtquick
