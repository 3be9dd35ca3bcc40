// The operator main window's rules as tables: title and chrome, window modes
// on the three platforms, the quit request and its keys, the workspace layout.
#include "platform/qt-quick/main_window_plans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace fenk::qtquick;
using Step = FenkWindowStep;
using Steps = std::vector<FenkWindowStep>;

std::string names(const Steps& steps)
{
    std::string text;
    for (const Step step : steps)
        text.append(text.empty() ? "" : " ").append(windowStepName(step));
    return text;
}

// The window as the steps leave it: a small model of what the scene does
// with each step, so a row can follow a transition through to its end,
// including the change signal that a write of a new mode sends back.
struct Window {
    std::string platform = "linux";
    std::string storedMode = "maximized";
    bool initialized = false;
    bool restoring = false;
    bool operatorFullscreen = false;
    bool menuRevealed = false;
    bool borderlessPending = false;
    FenkWindowVisibility visibility = FenkWindowVisibility::Hidden;
    int modeWrites = 0;

    void run(const Steps& steps)
    {
        for (const Step step : steps)
            apply(step);
    }

    void writeMode(std::string_view mode)
    {
        // The operator state's setter: normalised, unchanged values ignored.
        if (storedMode == mode)
            return;
        storedMode = std::string(mode);
        ++modeWrites;
        run(plannedOpenModeApplication(initialized, storedMode, platform));
    }

    void setVisibility(FenkWindowVisibility next)
    {
        if (visibility == next)
            return;
        visibility = next;
        run(plannedVisibilityChange(initialized, restoring, platform, visibility, operatorFullscreen));
    }

    void apply(Step step)
    {
        switch (step) {
        case Step::SetAssistHotkeys: break;
        case Step::MarkModeInitialized: initialized = true; break;
        case Step::ApplyOpenMode: run(plannedOpenModeApplication(initialized, storedMode, platform)); break;
        case Step::ActivateProfileGate: break;
        case Step::BeginRestoring: restoring = true; break;
        case Step::EndRestoring: restoring = false; break;
        case Step::SetOperatorFullscreen: operatorFullscreen = true; break;
        case Step::ClearOperatorFullscreen: operatorFullscreen = false; break;
        case Step::ClearMenuReveal: menuRevealed = false; break;
        case Step::ShowFullScreen: setVisibility(FenkWindowVisibility::FullScreen); break;
        case Step::ShowMaximized: setVisibility(FenkWindowVisibility::Maximized); break;
        case Step::ShowNormal: setVisibility(FenkWindowVisibility::Windowed); break;
        case Step::Show:
            if (visibility == FenkWindowVisibility::Hidden)
                setVisibility(FenkWindowVisibility::Windowed);
            break;
        case Step::DeferBorderlessGeometry:
            borderlessPending = true;
            setVisibility(FenkWindowVisibility::Windowed);
            break;
        case Step::WriteModeFullscreen: writeMode(kOpenModeFullscreen); break;
        case Step::WriteModeMaximized: writeMode(kOpenModeMaximized); break;
        case Step::Raise:
        case Step::RequestActivate: break;
        }
    }

    void start(bool hotbar = false, bool gate = false) { run(plannedStartupStep(hotbar, gate)); }
    void zoom() { run(plannedWindowZoom(visibility == FenkWindowVisibility::Maximized)); }
    void bringForward()
    {
        FenkBringForwardInput input;
        input.windowModeInitialized = initialized;
        input.platform = platform;
        input.windowVisible = visibility != FenkWindowVisibility::Hidden;
        input.minimized = visibility == FenkWindowVisibility::Minimized;
        input.operatorFullscreen = operatorFullscreen;
        run(plannedBringForward(input).steps);
    }
    // The operator state normalises what is stored: only "fullscreen" stays.
    static std::string normalised(std::string_view stored)
    {
        std::string_view trimmed = stored;
        while (!trimmed.empty() && trimmed.front() == ' ')
            trimmed.remove_prefix(1);
        while (!trimmed.empty() && trimmed.back() == ' ')
            trimmed.remove_suffix(1);
        return trimmed == kOpenModeFullscreen ? std::string(kOpenModeFullscreen) : std::string(kOpenModeMaximized);
    }
};

TEST(MainWindowPlans, TitleWithAndWithoutASessionName)
{
    struct Case {
        const char* name;
        const char* session;
        const char* profile;
        const char* venue;
        const char* want;
    };
    const Case kCases[] = {
        {"custom session name", "Friday Night", "Ann", "Blue Bar", "Fenk - Friday Night"},
        {"default display name", "Ann 20:15", "Ann", "", "Fenk - Ann 20:15"},
        {"no session name, profile and venue", "", "Ann", "Blue Bar", "Fenk - Ann - Blue Bar"},
        {"no session name, venue only", "", "", "Blue Bar", "Fenk - Blue Bar"},
        {"nothing at all", "", "", "", "Fenk"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(plannedWindowTitle(c.session, c.profile, c.venue), c.want) << c.name;
}

TEST(MainWindowPlans, TitleBarHeightAndCompactMenus)
{
    struct Case {
        const char* name;
        FenkTitleBarInput input;
        bool compact;
        int height;
    };
    const double menuWidth = 400;
    const Case kCases[] = {
        {"exactly the menus' width + 418 keeps one row", {true, false, menuWidth + 418, menuWidth, 30, 18}, false, 36},
        {"one pixel less adds the menu bar's height", {true, false, menuWidth + 417, menuWidth, 30, 18}, true, 66},
        {"a tall menu bar sets the height", {true, false, 2000, menuWidth, 40, 18}, false, 40},
        {"a wrapped session name gives its text height + 12", {true, false, 2000, menuWidth, 30, 52.7}, false, 64},
        {"wrapped and compact", {true, false, 500, menuWidth, 30, 52.7}, true, 94},
        {"hidden chrome is 0 high", {false, false, 500, menuWidth, 30, 52.7}, true, 0},
        {"macOS never compacts and ignores the menu bar", {true, true, 100, menuWidth, 60, 18}, false, 36},
        {"undefined sizes give the least height", {true, false, NAN, NAN, NAN, NAN}, true, 36},
    };
    for (const Case& c : kCases) {
        const FenkTitleBarPlan plan = plannedTitleBar(c.input);
        EXPECT_EQ(plan.compactMenus, c.compact) << c.name;
        EXPECT_EQ(plan.height, c.height) << c.name;
    }
}

TEST(MainWindowPlans, ChromeVisibilityAndMenuReveal)
{
    struct Chrome {
        const char* name;
        bool gate, fullscreen, revealed;
        bool chrome, handles;
    };
    const Chrome kChrome[] = {
        {"maximized", false, false, false, true, true},
        {"gate up", true, false, false, false, false},
        {"operator fullscreen", false, true, false, false, false},
        {"operator fullscreen, menu revealed", false, true, true, true, false},
        {"gate up in fullscreen with the menu revealed", true, true, true, false, false},
    };
    for (const Chrome& c : kChrome) {
        const FenkChromeVisibility plan = plannedChromeVisibility(c.gate, c.fullscreen, c.revealed);
        EXPECT_EQ(plan.customChromeVisible, c.chrome) << c.name;
        EXPECT_EQ(plan.resizeHandlesVisible, c.handles) << c.name;
    }

    struct Reveal {
        const char* name;
        bool revealed;
        double y;
        bool overMenu;
        bool want;
    };
    const double menuHeight = 30;
    const Reveal kReveal[] = {
        {"y 2 reveals", false, 2, false, true},
        {"y 3 does not reveal", false, 3, false, false},
        {"revealed stays at the menu height + 8", true, menuHeight + 8, false, true},
        {"revealed hides past the menu height + 8", true, menuHeight + 9, false, false},
        {"not while over the menu", true, menuHeight + 9, true, true},
        {"hidden stays hidden further down", false, 500, false, false},
    };
    for (const Reveal& c : kReveal)
        EXPECT_EQ(plannedMenuReveal(c.revealed, c.y, menuHeight, c.overMenu), c.want) << c.name;
}

TEST(MainWindowPlans, OpenModeTransitionsOnEachPlatform)
{
    for (const char* platform : {"linux", "windows", "osx"}) {
        SCOPED_TRACE(platform);
        const bool windows = std::string(platform) == "windows";
        const FenkWindowVisibility fullscreenVisibility =
            windows ? FenkWindowVisibility::Windowed : FenkWindowVisibility::FullScreen;

        struct Start {
            const char* stored;
            bool fullscreen;
        };
        for (const Start& s : {Start{"maximized", false}, Start{"fullscreen", true}, Start{" fullscreen ", true},
                               Start{"kiosk", false}}) {
            SCOPED_TRACE(s.stored);
            Window w;
            w.platform = platform;
            w.storedMode = Window::normalised(s.stored);
            w.run(plannedOpenModeApplication(false, w.storedMode, platform));
            EXPECT_EQ(w.visibility, FenkWindowVisibility::Hidden) << "never shown before the start-up step";
            w.start();
            EXPECT_EQ(w.operatorFullscreen, s.fullscreen);
            EXPECT_EQ(w.visibility, s.fullscreen ? fullscreenVisibility : FenkWindowVisibility::Maximized);
            EXPECT_EQ(w.borderlessPending, s.fullscreen && windows);
            EXPECT_EQ(w.modeWrites, 0) << "the start applies the stored mode without writing it";
        }

        // Zoom from maximized gives the normal size, the stored mode stays.
        Window w;
        w.platform = platform;
        w.start();
        w.zoom();
        EXPECT_EQ(w.visibility, FenkWindowVisibility::Windowed);
        EXPECT_EQ(w.storedMode, "maximized");
        w.zoom();
        EXPECT_EQ(w.visibility, FenkWindowVisibility::Maximized) << "zoom from normal maximizes";

        // The persisted mode switches the running window at once.
        w.writeMode(plannedToggledOpenMode(w.operatorFullscreen));
        EXPECT_EQ(w.storedMode, "fullscreen");
        EXPECT_TRUE(w.operatorFullscreen);
        EXPECT_EQ(w.visibility, fullscreenVisibility);
        w.menuRevealed = true;

        // Zoom from operator fullscreen leaves it and stores "maximized".
        w.zoom();
        EXPECT_FALSE(w.operatorFullscreen);
        EXPECT_FALSE(w.menuRevealed);
        EXPECT_EQ(w.visibility, FenkWindowVisibility::Maximized);
        EXPECT_EQ(w.storedMode, "maximized");

        // Minimized from operator fullscreen, then the application is activated.
        w.writeMode(kOpenModeFullscreen);
        w.setVisibility(FenkWindowVisibility::Minimized);
        EXPECT_TRUE(w.operatorFullscreen) << "minimizing changes nothing else";
        w.bringForward();
        if (windows) {
            EXPECT_TRUE(w.operatorFullscreen) << "Windows keeps operator fullscreen";
            EXPECT_EQ(w.storedMode, "fullscreen");
            EXPECT_EQ(w.visibility, FenkWindowVisibility::Windowed);
        } else {
            EXPECT_FALSE(w.operatorFullscreen) << "the maximize ends operator fullscreen";
            EXPECT_EQ(w.storedMode, "maximized");
            EXPECT_EQ(w.visibility, FenkWindowVisibility::Maximized);
        }
    }
}

TEST(MainWindowPlans, VisibilityHandlerRows)
{
    struct Case {
        const char* name;
        bool initialized, restoring;
        const char* platform;
        FenkWindowVisibility visibility;
        bool operatorFullscreen;
        const char* want;
    };
    const Case kCases[] = {
        {"window manager makes it full screen", true, false, "linux", FenkWindowVisibility::FullScreen, false,
         "setOperatorFullscreen writeModeFullscreen"},
        {"already operator fullscreen, the same steps repeat harmlessly", true, false, "linux",
         FenkWindowVisibility::FullScreen, true, "setOperatorFullscreen writeModeFullscreen"},
        {"windowed out of operator fullscreen", true, false, "linux", FenkWindowVisibility::Windowed, true,
         "clearOperatorFullscreen writeModeMaximized"},
        {"maximized out of operator fullscreen", true, false, "osx", FenkWindowVisibility::Maximized, true,
         "clearOperatorFullscreen writeModeMaximized"},
        {"windowed outside operator fullscreen", true, false, "linux", FenkWindowVisibility::Windowed, false, ""},
        {"minimized", true, false, "linux", FenkWindowVisibility::Minimized, true, ""},
        {"hidden", true, false, "linux", FenkWindowVisibility::Hidden, true, ""},
        {"before the start-up step", false, false, "linux", FenkWindowVisibility::FullScreen, false, ""},
        {"while the open mode is applied", true, true, "linux", FenkWindowVisibility::FullScreen, false, ""},
        {"never on Windows", true, false, "windows", FenkWindowVisibility::FullScreen, false, ""},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(names(plannedVisibilityChange(c.initialized, c.restoring, c.platform, c.visibility,
                                                c.operatorFullscreen)),
                  c.want)
            << c.name;

    // Start-up step and the enter and leave steps, named.
    EXPECT_EQ(names(plannedStartupStep(true, true)),
              "setAssistHotkeys markModeInitialized applyOpenMode activateProfileGate");
    EXPECT_EQ(names(plannedStartupStep(false, false)), "markModeInitialized applyOpenMode");
    EXPECT_EQ(names(plannedEnterOperatorFullscreen("windows")),
              "setOperatorFullscreen clearMenuReveal deferBorderlessGeometry");
    EXPECT_EQ(names(plannedEnterOperatorFullscreen("linux")), "setOperatorFullscreen clearMenuReveal showFullScreen");
    EXPECT_EQ(names(plannedOpenModeApplication(true, "maximized", "osx")),
              "beginRestoring clearOperatorFullscreen clearMenuReveal showMaximized endRestoring");
    EXPECT_EQ(plannedToggledOpenMode(true), "maximized");
    EXPECT_EQ(plannedToggledOpenMode(false), "fullscreen");
}

TEST(MainWindowPlans, BringForwardRaisesOnlyTheFirstDialog)
{
    struct Case {
        const char* name;
        FenkBringForwardInput input;
        const char* steps;
        FenkRaisedDialog dialog;
    };
    const Case kCases[] = {
        {"before the start-up step nothing", {false, "linux", true, true, false, true, true, true, true}, "",
         FenkRaisedDialog::None},
        {"settings, library and history open raise settings", {true, "linux", true, false, false, true, true, true, false},
         "raise requestActivate", FenkRaisedDialog::Settings},
        {"library and history open raise the library", {true, "linux", true, false, false, false, true, true, true},
         "raise requestActivate", FenkRaisedDialog::Library},
        {"history only", {true, "linux", true, false, false, false, false, true, true}, "raise requestActivate",
         FenkRaisedDialog::History},
        {"statistics only", {true, "linux", true, false, false, false, false, false, true}, "raise requestActivate",
         FenkRaisedDialog::Statistics},
        {"hidden window is shown", {true, "linux", false, false, false, false, false, false, false},
         "show raise requestActivate", FenkRaisedDialog::None},
        {"minimized is maximized", {true, "linux", true, true, false, false, false, false, false},
         "showMaximized raise requestActivate", FenkRaisedDialog::None},
        {"minimized from fullscreen on Windows applies the mode again",
         {true, "windows", true, true, true, false, false, false, false}, "applyOpenMode raise requestActivate",
         FenkRaisedDialog::None},
        {"minimized on Windows outside fullscreen is maximized",
         {true, "windows", true, true, false, false, false, false, false}, "showMaximized raise requestActivate",
         FenkRaisedDialog::None},
    };
    for (const Case& c : kCases) {
        const FenkBringForwardPlan plan = plannedBringForward(c.input);
        EXPECT_EQ(names(plan.steps), c.steps) << c.name;
        EXPECT_EQ(plan.raisedDialog, c.dialog) << c.name;
    }
}

std::string quitNames(const std::vector<FenkQuitStep>& steps)
{
    std::string text;
    for (const FenkQuitStep step : steps)
        text.append(text.empty() ? "" : " ").append(quitStepName(step));
    return text;
}

TEST(MainWindowPlans, QuitRequestStates)
{
    struct Case {
        const char* name;
        FenkQuitRequestInput input;
        const char* want;
    };
    const Case kCases[] = {
        {"gate in front, protection on", {true, true, false, true, false}, "activateProfileGate"},
        {"gate in front, protection off", {true, false, false, true, false}, "activateProfileGate"},
        {"gate in front even when approved", {true, true, true, true, false}, "activateProfileGate"},
        {"asking", {false, true, false, true, false}, "raiseWindow activateWindow openConfirmation"},
        {"asking with the window hidden shows it", {false, true, false, false, false},
         "showWindow raiseWindow activateWindow openConfirmation"},
        {"a second request only raises the window", {false, true, false, true, true}, "raiseWindow activateWindow"},
        {"approved", {false, true, true, true, false}, "emitQuitAccepted"},
        {"protection off", {false, false, false, true, false}, "emitQuitAccepted"},
        {"protection off with the dialog open", {false, false, false, true, true}, "emitQuitAccepted"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(quitNames(plannedQuitRequest(c.input)), c.want) << c.name;

    struct Event {
        const char* name;
        bool root, restart, gate;
        FenkApplicationQuit want;
    };
    const Event kEvents[] = {
        {"platform Quit asks the window", true, false, false, FenkApplicationQuit::InvokeRequestQuit},
        {"platform Quit during an update restart ends the program", true, true, false, FenkApplicationQuit::FinishQuit},
        {"platform Quit while the gate is up ends the program", true, false, true, FenkApplicationQuit::FinishQuit},
        {"without a window the event passes on", false, false, true, FenkApplicationQuit::PassOn},
    };
    for (const Event& c : kEvents)
        EXPECT_EQ(plannedApplicationQuitEvent(c.root, c.restart, c.gate), c.want) << c.name;
}

TEST(MainWindowPlans, QuitConfirmationKeys)
{
    using Action = FenkQuitKeyPlan::Action;
    struct Case {
        FenkDialogKey key;
        int focused;
        Action action;
        int index;
        const char* name;
    };
    const Case kCases[] = {
        {FenkDialogKey::Escape, 0, Action::Reject, 0, "Escape on No rejects"},
        {FenkDialogKey::Escape, 1, Action::Reject, 1, "Escape on Yes rejects"},
        {FenkDialogKey::Tab, 0, Action::Focus, 1, "Tab on No moves to Yes"},
        {FenkDialogKey::Tab, 1, Action::Focus, 0, "Tab on Yes moves to No"},
        {FenkDialogKey::Backtab, 0, Action::Focus, 1, "Backtab on No moves to Yes"},
        {FenkDialogKey::Backtab, 1, Action::Focus, 0, "Backtab on Yes moves to No"},
        {FenkDialogKey::Return, 0, Action::Reject, 0, "Return on No stays"},
        {FenkDialogKey::Return, 1, Action::Accept, 1, "Return on Yes quits"},
        {FenkDialogKey::Enter, 0, Action::Reject, 0, "Enter on No stays"},
        {FenkDialogKey::Enter, 1, Action::Accept, 1, "Enter on Yes quits"},
        {FenkDialogKey::Space, 0, Action::Reject, 0, "Space on No stays"},
        {FenkDialogKey::Space, 1, Action::Accept, 1, "Space on Yes quits"},
        {FenkDialogKey::Other, 0, Action::PassOn, 0, "other keys pass on"},
    };
    for (const Case& c : kCases) {
        const FenkQuitKeyPlan plan = plannedQuitConfirmationKey(c.key, c.focused);
        EXPECT_EQ(plan.action, c.action) << c.name;
        EXPECT_EQ(plan.focusIndex, c.index) << c.name;
    }
}

// The columns of a window `windowWidth` wide as the viewport gives them.
FenkColumnPlan columnsOf(double windowWidth, double drawer = 0, double singer = 0.36, double queue = 0.22,
                         double header = 0)
{
    FenkViewportInput viewport;
    viewport.leftDrawerReserve = drawer;
    const FenkViewportPlan margins = plannedViewportMargins(viewport);
    return plannedColumnWidths({windowWidth - margins.left - margins.right, singer, queue, header});
}

TEST(MainWindowPlans, ColumnWidths)
{
    struct Case {
        const char* name;
        FenkColumnPlan plan;
        bool squeezed;
        double singer, queue, playback;
    };
    const Case kCases[] = {
        {"1280: the singers column is capped", columnsOf(1280), false, 424, 200, 620},
        {"1920: the fractions", columnsOf(1920), false, 678.24, 414.48, 791.28},
        {"1180 with the 320 drawer: squeezed", columnsOf(1180, 320), true, 180.495, 156.952, 486.552},
        {"squeezed ignores the fractions", columnsOf(1180, 320, 0.8, 0.8), true, 180.495, 156.952, 486.552},
        {"a wide queue header raises the threshold", columnsOf(1100, 0, 0.36, 0.22, 260), true, 220.468, 249.225,
         594.306},
        {"stored fractions leaving too little playback are cut", columnsOf(1920, 0, 0.5, 0.4), false, 942, 322, 620},
        {"1024 wide is squeezed", columnsOf(1024), true, 216.419, 188.190, 583.390},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.plan.squeezed, c.squeezed) << c.name;
        EXPECT_NEAR(c.plan.singerWidth, c.singer, 0.01) << c.name;
        EXPECT_NEAR(c.plan.queueWidth, c.queue, 0.01) << c.name;
        EXPECT_NEAR(c.plan.playbackWidth, c.playback, 0.01) << c.name;
    }
    EXPECT_EQ(columnsOf(1100, 0, 0.36, 0.22, 260).minimumTotalWidth, 230 + 260 + 620);

    for (const double width : {0.0, 1.0, 100000.0, -50.0, static_cast<double>(NAN), static_cast<double>(INFINITY)}) {
        const FenkColumnPlan plan = plannedColumnWidths({width, 0.36, 0.22, 0});
        for (const double size : {plan.availableWidth, plan.singerWidth, plan.queueWidth, plan.playbackWidth}) {
            EXPECT_TRUE(std::isfinite(size)) << width;
            EXPECT_GE(size, 0) << width;
        }
        EXPECT_GE(plan.playbackWidth, 1) << width;
    }
}

TEST(MainWindowPlans, DividerDrags)
{
    const FenkColumnPlan at1920 = columnsOf(1920);
    ASSERT_NEAR(at1920.availableWidth, 1884, 1e-9);
    FenkDividerDrag drag{at1920.availableWidth, at1920.minimumTotalWidth, at1920.queueMinimumWidth,
                         at1920.singerWidth / at1920.availableWidth, at1920.queueWidth / at1920.availableWidth, 500,
                         600};

    const FenkDividerWrite first = plannedFirstDividerMove(drag);
    ASSERT_TRUE(first.singerFraction && first.queueFraction);
    EXPECT_NEAR(*first.singerFraction, 0.41308, 1e-5);
    EXPECT_NEAR(*first.queueFraction, 0.16692, 1e-5);
    const FenkColumnPlan afterFirst = plannedColumnWidths({1900, *first.singerFraction, *first.queueFraction, 0});
    EXPECT_NEAR(afterFirst.singerWidth, 778.24, 0.01);
    EXPECT_NEAR(afterFirst.queueWidth, 314.48, 0.01);
    EXPECT_NEAR(afterFirst.playbackWidth, 791.28, 0.01) << "the playback column does not move";

    const FenkDividerWrite second = plannedSecondDividerMove(drag);
    EXPECT_FALSE(second.singerFraction);
    ASSERT_TRUE(second.queueFraction);
    EXPECT_NEAR(*second.queueFraction, 0.27308, 1e-5);

    drag.pointerX = 5000;
    const FenkDividerWrite capped = plannedSecondDividerMove(drag);
    EXPECT_NEAR(*capped.queueFraction * 1884, 585.76, 0.01) << "the queue stops where playback reaches 620";
    const FenkDividerWrite firstCapped = plannedFirstDividerMove(drag);
    EXPECT_NEAR(*firstCapped.queueFraction * 1884, 200, 0.01) << "the queue keeps its minimum";
    drag.pointerX = -5000;
    EXPECT_NEAR(*plannedFirstDividerMove(drag).singerFraction * 1884, 230, 0.01) << "the singers keep theirs";

    // Squeezed: moves are ignored.
    const FenkColumnPlan squeezed = columnsOf(1180, 320);
    const FenkDividerDrag squeezedDrag{squeezed.availableWidth, squeezed.minimumTotalWidth, squeezed.queueMinimumWidth,
                                       0.2, 0.2, 10, 200};
    EXPECT_FALSE(plannedFirstDividerMove(squeezedDrag).singerFraction);
    EXPECT_FALSE(plannedSecondDividerMove(squeezedDrag).queueFraction);

    // Above 4600 the singers' lower bound falls below the setters' 0.05 floor.
    const FenkColumnPlan wide = plannedColumnWidths({5016, 0.36, 0.22, 0});
    const FenkDividerDrag wideDrag{wide.availableWidth, wide.minimumTotalWidth, wide.queueMinimumWidth, 0.36, 0.22,
                                   3000, -100000};
    EXPECT_NEAR(*plannedFirstDividerMove(wideDrag).singerFraction, 230.0 / 5000, 1e-9);
    EXPECT_LT(*plannedFirstDividerMove(wideDrag).singerFraction, 0.05);
}

TEST(MainWindowPlans, HeightsOfTheColumns)
{
    struct Stack {
        const char* name;
        FenkPlaybackStackInput input;
        double karaoke, filler;
    };
    const Stack kStacks[] = {
        {"P 700 both revealed", {700, true, 300, true, 200}, 372.96, 319.04},
        {"P 700 playback collapsed", {700, false, 300, true, 200}, 38, 654},
        {"P 700 filler collapsed", {700, true, 300, false, 200}, 654, 38},
        {"P 400 both revealed shrink in proportion", {400, true, 300, true, 200}, 235.2, 156.8},
        {"both collapsed show two headers", {700, false, 300, false, 200}, 38, 38},
        {"a panel reporting less than its header", {700, true, 10, true, 10}, 38 + 616 * 0.38, 38 + 616 * 0.62},
        {"zero height", {0, true, 300, true, 200}, 0, 0},
        {"undefined height", {NAN, true, NAN, true, NAN}, 0, 0},
    };
    for (const Stack& c : kStacks) {
        const FenkPlaybackStackPlan plan = plannedPlaybackStack(c.input);
        EXPECT_NEAR(plan.karaokeHeight, c.karaoke, 0.01) << c.name;
        EXPECT_NEAR(plan.fillerHeight, c.filler, 0.01) << c.name;
    }

    struct Band {
        const char* name;
        FenkBandInput input;
        FenkBandPlan want;
    };
    const Band kBands[] = {
        {"revealed", {600, true, false, 50, 396}, {false, 0, 396, 396, 170, 204, 196}},
        {"revealed, short", {200, true, false, 50, 22}, {false, 0, 132, 132, 170, 190, 170}},
        {"effects enlarged", {600, true, true, 50, 0}, {true, 0, 0, 0, 592, 592, 592}},
        {"effects enlarged in a short column", {100, true, true, 50, 0}, {true, 0, 0, 0, 260, 260, 260}},
        {"collapsed", {600, false, true, 50, 0}, {true, 0, 0, 542, 50, 50, 50}},
        {"collapsed in no height", {0, false, false, 50, 0}, {true, 0, 0, 0, 50, 50, 50}},
    };
    for (const Band& c : kBands) {
        const FenkBandPlan plan = plannedBandConstraints(c.input);
        EXPECT_EQ(plan.bandFillsHeight, c.want.bandFillsHeight) << c.name;
        EXPECT_NEAR(plan.bandMinimum, c.want.bandMinimum, 1e-9) << c.name;
        EXPECT_NEAR(plan.bandPreferred, c.want.bandPreferred, 1e-9) << c.name;
        EXPECT_NEAR(plan.bandMaximum, c.want.bandMaximum, 1e-9) << c.name;
        EXPECT_NEAR(plan.utilityMinimum, c.want.utilityMinimum, 1e-9) << c.name;
        EXPECT_NEAR(plan.utilityPreferred, c.want.utilityPreferred, 1e-9) << c.name;
        EXPECT_NEAR(plan.utilityMaximum, c.want.utilityMaximum, 1e-9) << c.name;
    }
}

TEST(MainWindowPlans, ViewportMargins)
{
    struct Case {
        const char* name;
        FenkViewportInput input;
        FenkViewportPlan want;
    };
    const Case kCases[] = {
        {"title bar shown", {0, false, 30, 30, 14, 36, 0}, {10, 10, 54, 50, 37, 10}},
        {"title bar hidden: no 8 gap", {0, false, 0, 0, 0, 0, 0}, {10, 10, 10, 50, 37, 10}},
        {"drawer open", {320, false, 0, 0, 0, 36, 0}, {330, 10, 54, 50, 37, 10}},
        {"framed theme", {0, true, 30, 30, 14, 36, 0}, {40, 40, 68, 64, 37, 24}},
        {"insets ignored without a framed theme", {0, false, 30, 30, 14, 36, 0}, {10, 10, 54, 50, 37, 10}},
        {"a taller status strip", {0, false, 0, 0, 0, 36, 60}, {10, 10, 54, 73, 60, 10}},
    };
    for (const Case& c : kCases) {
        const FenkViewportPlan plan = plannedViewportMargins(c.input);
        EXPECT_EQ(plan.left, c.want.left) << c.name;
        EXPECT_EQ(plan.right, c.want.right) << c.name;
        EXPECT_EQ(plan.top, c.want.top) << c.name;
        EXPECT_EQ(plan.bottom, c.want.bottom) << c.name;
        EXPECT_EQ(plan.statusStripHeight, c.want.statusStripHeight) << c.name;
        EXPECT_EQ(plan.statusStripBottom, c.want.statusStripBottom) << c.name;
    }
}

TEST(MainWindowPlans, KaraokeTransportSync)
{
    using Action = FenkTransportSyncPlan::Action;
    using State = FenkPlayerState;
    struct Case {
        const char* name;
        FenkTransportSyncInput input;
        Action action;
        bool reachedEnd;
    };
    const Case kCases[] = {
        {"playing plays a stopped player", {"playing", "stopped", false, false, State::Stopped}, Action::Play, false},
        {"playing leaves a playing player", {"playing", "playing", false, false, State::Playing}, Action::None, false},
        {"repeated playing while draining does not restart", {"playing", "playing", true, false, State::Stopped},
         Action::None, true},
        {"a new play request re-arms an ended player", {"playing", "paused", true, false, State::Stopped}, Action::Play,
         false},
        {"paused pauses", {"paused", "playing", false, false, State::Playing}, Action::Pause, false},
        {"paused leaves a paused player", {"paused", "paused", false, false, State::Paused}, Action::None, false},
        {"stopped stops a playing player", {"stopped", "playing", false, false, State::Playing}, Action::Stop, false},
        {"a second stopped does not stop again", {"stopped", "stopped", false, false, State::Stopped}, Action::None,
         false},
        {"no current path stops", {"playing", "stopped", false, true, State::Paused}, Action::Stop, false},
        {"no current path, already stopped", {"playing", "stopped", false, true, State::Stopped}, Action::None, false},
    };
    for (const Case& c : kCases) {
        const FenkTransportSyncPlan plan = plannedTransportSync(c.input);
        EXPECT_EQ(plan.action, c.action) << c.name;
        EXPECT_EQ(plan.reachedEnd, c.reachedEnd) << c.name;
        EXPECT_EQ(plan.lastRequestedState, c.input.status) << c.name;
    }

    // End and drain: only an end while playing arms the finish, and the drain
    // finishes only while armed; a seek during the drain disarms it.
    EXPECT_TRUE(plannedEndOfMediaFinishes("playing"));
    EXPECT_FALSE(plannedEndOfMediaFinishes("paused"));
    EXPECT_FALSE(plannedEndOfMediaFinishes("stopped"));
}

TEST(MainWindowPlans, KaraokeTracksSavedPositionAndGlide)
{
    struct Tracks {
        const char* name;
        bool cdgEmpty, cuesEmpty;
        int video, subtitles;
        int wantVideo, wantSubtitle;
    };
    const Tracks kTracks[] = {
        {"CD+G wins over video and subtitles", false, true, 1, 1, -1, -1},
        {"CD+G with cues", false, false, 2, 3, -1, -1},
        {"cues win over subtitles", true, false, 1, 1, 0, -1},
        {"video and subtitles", true, true, 1, 1, 0, 0},
        {"audio only", true, true, 0, 0, -1, -1},
    };
    for (const Tracks& c : kTracks) {
        const FenkTrackChoice choice = plannedEmbeddedTracks(c.cdgEmpty, c.cuesEmpty, c.video, c.subtitles);
        EXPECT_EQ(choice.videoTrack, c.wantVideo) << c.name;
        EXPECT_EQ(choice.subtitleTrack, c.wantSubtitle) << c.name;
    }

    struct Saved {
        const char* name;
        double pending;
        bool seekable, loaded;
        double duration;
        std::optional<double> want;
    };
    const Saved kSaved[] = {
        {"applied when loaded", 12000, true, true, 180000, 12000.0},
        {"above the duration is the duration", 200000, true, true, 180000, 180000.0},
        {"unknown duration keeps the value", 12000, true, true, -1, 12000.0},
        {"zero is never applied", 0, true, true, 180000, std::nullopt},
        {"negative is never applied", -5, true, true, 180000, std::nullopt},
        {"not before the media is loaded", 12000, true, false, 180000, std::nullopt},
        {"not while not seekable", 12000, false, true, 180000, std::nullopt},
    };
    for (const Saved& c : kSaved)
        EXPECT_EQ(plannedRecoveryPosition(c.pending, c.seekable, c.loaded, c.duration), c.want) << c.name;

    EXPECT_EQ(plannedRouteVolumeGlideMilliseconds(true, "playing"), 100);
    EXPECT_EQ(plannedRouteVolumeGlideMilliseconds(false, "playing"), 0);
    EXPECT_EQ(plannedRouteVolumeGlideMilliseconds(true, "paused"), 0);
    EXPECT_EQ(plannedRouteVolumeGlideMilliseconds(true, "stopped"), 0);
}

TEST(MainWindowPlans, PresentationClockAndFocusWiring)
{
    struct Advancing {
        const char* name;
        bool playing, buffered;
        double pending;
        bool ended, want;
    };
    const Advancing kAdvancing[] = {
        {"playing buffered media", true, true, 0, false, true},
        {"loaded, not yet buffered", true, false, 0, false, false},
        {"paused", false, true, 0, false, false},
        {"a saved position waits", true, true, 5000, false, false},
        {"ended", true, true, 0, true, false},
    };
    for (const Advancing& c : kAdvancing)
        EXPECT_EQ(plannedPresentationAdvancing(c.playing, c.buffered, c.pending, c.ended), c.want) << c.name;

    EXPECT_FALSE(plannedProgressMovesClock(false, true)) << "playing leaves the clock alone";
    EXPECT_TRUE(plannedProgressMovesClock(false, false)) << "paused moves it to the state's position";
    EXPECT_TRUE(plannedProgressMovesClock(true, true)) << "smoke mode always moves it";

    // A general change with Settings open marks; the next two after it
    // closed restore once, then nothing.
    FenkFocusRestorePlan plan = plannedFocusRestore(true, false);
    EXPECT_TRUE(plan.pending);
    EXPECT_FALSE(plan.restore);
    plan = plannedFocusRestore(false, plan.pending);
    EXPECT_FALSE(plan.pending);
    EXPECT_TRUE(plan.restore);
    plan = plannedFocusRestore(false, plan.pending);
    EXPECT_FALSE(plan.restore) << "restored once";
}

TEST(MainWindowPlans, SoundboardAttach)
{
    using Action = FenkSoundboardAttachPlan::Action;
    const std::string clip = "file:///clips/air-horn.mp3";
    const std::string other = "file:///clips/rimshot.mp3";
    struct Case {
        const char* name;
        bool smoke;
        std::string requested, loaded;
        bool device, ended;
        Action want;
        std::string wantLoaded;
    };
    const Case kCases[] = {
        {"a clip in memory attaches", false, clip, "", true, false, Action::Attach, clip},
        {"the attached clip announced again is kept", false, clip, clip, true, false, Action::Keep, clip},
        {"kept even while its device reads null", false, clip, clip, false, false, Action::Keep, clip},
        {"a clip before its device detaches", false, clip, "", false, false, Action::Detach, ""},
        {"another clip replaces the attached one", false, other, clip, true, false, Action::Attach, other},
        {"another clip not yet in memory detaches", false, other, clip, false, false, Action::Detach, ""},
        {"a stopped clip detaches", false, "", clip, false, false, Action::Detach, ""},
        {"no clip while detached stays detached", false, "", "", false, false, Action::Detach, ""},
        {"a clip that ended by itself is forgotten but held", false, "", clip, false, true, Action::HoldEnded, ""},
        {"the same clip pressed after its end attaches again", false, clip, "", true, true, Action::Attach, clip},
        {"smoke mode never attaches", true, clip, "", true, false, Action::Detach, ""},
        {"smoke mode drops an attached clip", true, clip, clip, true, false, Action::Detach, ""},
    };
    for (const Case& c : kCases) {
        const FenkSoundboardAttachPlan plan =
            plannedSoundboardAttach(c.smoke, c.requested, c.loaded, c.device, c.ended);
        EXPECT_EQ(plan.action, c.want) << c.name;
        EXPECT_EQ(plan.loadedUrl, c.wantLoaded) << c.name;
    }

    // The announcements of one press as the player sees them, each general
    // change asking again: loading (no URL), the URL before its device, the
    // URL with it, then repeats. One attach in all.
    struct Announcement {
        std::string url;
        bool device;
    };
    const Announcement kPress[] = {{"", false}, {clip, false}, {clip, true}, {clip, true}, {clip, true}};
    std::string loaded;
    int attaches = 0;
    for (const Announcement& a : kPress) {
        const FenkSoundboardAttachPlan plan = plannedSoundboardAttach(false, a.url, loaded, a.device, false);
        attaches += plan.action == Action::Attach ? 1 : 0;
        loaded = plan.loadedUrl;
    }
    EXPECT_EQ(attaches, 1);
    EXPECT_EQ(loaded, clip);
}

} // namespace
