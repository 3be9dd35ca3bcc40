// The operator window's keyboard and dialog rules as tables: what each action
// id runs and when, the key lists and enabled conditions of the shortcuts,
// the workspace keys, the menu texts, the drawers, the dialog toggle, the
// context-menu dismissal and the owner password gate.
#include "platform/qt-quick/hotkey_dispatch_plans.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace fenk::qtquick;
using Strings = std::vector<std::string>;

struct DispatchCase {
    const char* id;
    const char* command;
    int delta;
    const char* dialog;
    bool allowedWhileTyping;
};

// Every id of the vocabulary with what it runs.
const DispatchCase kDispatch[] = {
    {"addSinger", "addSinger", 0, "", false},
    {"togglePlayback", "activatePrimaryPlayback", 0, "", false},
    {"increasePlaybackVolume", "volume", 1, "", false},
    {"decreasePlaybackVolume", "volume", -1, "", false},
    {"resetApplicationFontSize", "resetFontSize", 0, "", false},
    {"toggleFullscreen", "triggerFullscreenAction", 0, "", true},
    {"jogBackward", "jog", -1, "", false},
    {"jogForward", "jog", 1, "", false},
    {"moveSingerUp", "moveSinger", -1, "", false},
    {"moveSingerDown", "moveSinger", 1, "", false},
    {"moveSongUp", "moveSong", -1, "", false},
    {"moveSongDown", "moveSong", 1, "", false},
    {"selectPreviousSinger", "selectSinger", -1, "", false},
    {"selectNextSinger", "selectSinger", 1, "", false},
    {"selectPreviousSingerAlt", "selectSinger", -1, "", false},
    {"selectNextSingerAlt", "selectSinger", 1, "", false},
    {"selectPreviousQueueSong", "selectQueueSong", -1, "", false},
    {"selectNextQueueSong", "selectQueueSong", 1, "", false},
    {"openSearch", "openSearch", 0, "", false},
    {"toggleThemeEditor", "toggleThemeEditor", 0, "", false},
    {"showThemeEditorFullscreen", "showThemeEditorFullscreen", 0, "", true},
    {"toggleKaraokePanelMode", "toggleKaraokePanelMode", 0, "", true},
    {"showRemoteSingerManagement", "lazyDialogToggle", 0, "remoteSingerManagement", true},
    {"toggleSingerDrawer", "toggleSingerDrawer", 0, "", true},
    {"cycleFillerDeckView", "cycleFillerDeckView", 0, "", true},
    {"showFillerDialog", "dialogToggle", 0, "filler", true},
    {"showHistoryDialog", "lazyDialogToggle", 0, "history", true},
    {"showLibraryDialog", "dialogToggle", 0, "library", true},
    {"showStatisticsDialog", "lazyDialogToggle", 0, "statistics", true},
    {"showProfilesDialog", "lazyDialogToggle", 0, "profiles", true},
    {"showQueueTab", "focusQueue", 0, "", false},
    {"showHistoryTab", "showHistoryTab", 0, "", true},
    {"showHelpDialog", "showHelp", 0, "", true},
    {"toggleFunctionKeyHotbar", "cycleAssistBar", 0, "", true},
    {"showSettingsDialog", "lazyDialogToggle", 0, "settings", true},
    {"showMediaSettings", "showMediaSettings", 0, "", true},
    {"showAudioSettings", "showAudioSettings", 0, "", true},
    {"showRecordingDialog", "lazyDialogToggle", 0, "recording", true},
    {"togglePreviewEqualizer", "togglePreviewEqualizer", 0, "", true},
    {"showRemoteQueue", "lazyDialogToggle", 0, "remoteQueue", true},
    {"showVenuesDialog", "showVenues", 0, "", true},
};

const char* const kSearchIds[] = {"queueSearchSelection", "searchMoveUp", "searchMoveDown", "searchExtendUp",
                                  "searchExtendDown", "searchClearOrClose", "searchDeleteCharacter"};

TEST(HotkeyDispatch, EveryIdRunsItsCommandAndNothingBehindTheGate)
{
    for (const DispatchCase& row : kDispatch) {
        const FenkHotkeyDispatch plan = plannedHotkeyDispatch(row.id, false, false);
        EXPECT_EQ(plan.command, row.command) << row.id;
        EXPECT_EQ(plan.delta, row.delta) << row.id;
        EXPECT_EQ(plan.dialog, row.dialog) << row.id;
        EXPECT_EQ(plannedHotkeyDispatch(row.id, true, false).command, "") << row.id << " behind the gate";
        EXPECT_EQ(plannedHotkeyDispatch(row.id, true, true).command, "") << row.id << " behind the gate, typing";
    }
}

TEST(HotkeyDispatch, WhileTypingOnlyTheTwentyOneAllowedRun)
{
    int allowed = 0;
    for (const DispatchCase& row : kDispatch) {
        EXPECT_EQ(hotkeyAllowedWhileEditing(row.id), row.allowedWhileTyping) << row.id;
        const FenkHotkeyDispatch plan = plannedHotkeyDispatch(row.id, false, true);
        EXPECT_EQ(plan.command, row.allowedWhileTyping ? row.command : "") << row.id;
        allowed += row.allowedWhileTyping ? 1 : 0;
    }
    EXPECT_EQ(allowed, 21);
    EXPECT_FALSE(hotkeyAllowedWhileEditing("toggleThemeEditor"));
    EXPECT_TRUE(hotkeyAllowedWhileEditing("showThemeEditorFullscreen"));
}

TEST(HotkeyDispatch, UnknownAndSearchIdsRunNothing)
{
    EXPECT_EQ(hotkeyActionIds().size(), 48U);
    for (const char* id : kSearchIds) {
        EXPECT_EQ(plannedHotkeyDispatch(id, false, false).command, "") << id;
        EXPECT_FALSE(hotkeyAllowedWhileEditing(id)) << id;
    }
    for (const char* id : {"", "nothing", "AddSinger", "addsinger", "showLibraryDialog "})
        EXPECT_EQ(plannedHotkeyDispatch(id, false, false).command, "") << '"' << id << '"';
}

TEST(HotkeyDispatch, VolumeStepsStayWithinZeroAndOne)
{
    struct Case { const char* name; double volume; bool up; double want; };
    const Case cases[] = {
        {"0.98 up reaches 1", 0.98, true, 1.0},
        {"1 up stays 1", 1.0, true, 1.0},
        {"0.5 up", 0.5, true, 0.55},
        {"0.03 down reaches 0", 0.03, false, 0.0},
        {"0 down stays 0", 0.0, false, 0.0},
        {"0.5 down", 0.5, false, 0.45},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(plannedPlaybackVolume(c.volume, c.up), c.want, 1e-9) << c.name;
    EXPECT_EQ(kDefaultApplicationFontSize, 15);
}

TEST(HotkeyDispatch, MenuShortcutLeavesBareFunctionKeysToTheirShortcut)
{
    struct Case { const char* hotkey; const char* want; };
    const Case cases[] = {
        {"F11", ""}, {"F1", ""}, {"F9", ""}, {"F10", ""}, {"F12", ""},
        {"Shift+F11", "Shift+F11"}, {"F13", "F13"}, {"F0", "F0"}, {"Ctrl+Shift+F11", "Ctrl+Shift+F11"},
        {"", ""}, {"F", "F"}, {"f11", "f11"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menuShortcutForHotkey(c.hotkey), c.want) << c.hotkey;
}

TEST(HotkeyDispatch, TypeToSearchTakesOneAsciiLetterOrDigit)
{
    struct Case { const char* text; bool want; };
    const Case cases[] = {
        {"a", true}, {"Z", true}, {"7", true}, {"0", true},
        {"", false}, {"ab", false}, {" ", false}, {"\xC3\xA9", false}, {"?", false}, {"`", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typeToSearchText(c.text), c.want) << '"' << c.text << '"';
}

TEST(ShortcutRows, KeyListsWithTheDefaultAndChangedHotkeys)
{
    struct Case { const char* name; const char* row; const char* hotkey; Strings want; };
    const Case cases[] = {
        {"recording: hotkey and fixed key coincide", "showRecordingDialog", "Ctrl+Shift+R", {"Ctrl+Shift+R"}},
        {"statistics: once", "showStatisticsDialog", "Shift+F10", {"Shift+F10"}},
        {"help with ?", "showHelpDialog", "?", {"?", "Shift+/", "Ctrl+/"}},
        {"help with another hotkey", "showHelpDialog", "F1", {"F1", "Ctrl+/"}},
        {"library cleared keeps its fixed keys", "showLibraryDialog", "", {"Ctrl+L", "Shift+F6"}},
        {"library default", "showLibraryDialog", "F6", {"F6", "Ctrl+L", "Shift+F6"}},
        {"singer drawer cleared has no key", "toggleSingerDrawer", "", {}},
        {"karaoke panel", "toggleKaraokePanelMode", "F7", {"F7", "Ctrl+E", "Alt+E"}},
        {"add-singer entry", "addSingerEntry", "Ctrl+N", {"Ctrl+N", "Esc"}},
        {"add-singer entry on Esc itself", "addSingerEntry", "Esc", {"Esc"}},
        {"tap reset takes no hotkey", "tapTempoReset", "Ctrl+N", {"Esc"}},
        {"top bar", "toggleFunctionKeyHotbar", "`", {"`"}},
        {"shortcuts list", "shortcutsList", "", {"Alt+\\", "Alt+/"}},
        {"next queue song", "selectNextQueueSong", "F4", {"F4"}},
        {"unknown row", "nothing", "F4", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plannedShortcutEntries(c.row, c.hotkey), c.want) << c.name;
}

struct EnabledCase {
    const char* name;
    const char* row;
    FenkShortcutState state;
    bool want;
};

FenkShortcutState state(void (*edit)(FenkShortcutState&))
{
    FenkShortcutState s;
    edit(s);
    return s;
}

TEST(ShortcutRows, EnabledConditionsWithOneEscapeOwnerAndTabStandingBack)
{
    const EnabledCase cases[] = {
        {"Esc toggles the entry when nothing else is up", "addSingerEntry", {}, true},
        {"Esc does not reset a tap tempo that is not running", "tapTempoReset", {}, false},
        {"tap override: the reset owns Esc", "tapTempoReset", state([](auto& s) { s.tapOverrideActive = true; }), true},
        {"tap override: the entry stands back", "addSingerEntry", state([](auto& s) { s.tapOverrideActive = true; }), false},
        {"tap override with a confirmation open: the reset stands back", "tapTempoReset",
         state([](auto& s) { s.tapOverrideActive = true; s.operatorDialogOpen = true; }), false},
        {"tap override with the search open: the reset stands back", "tapTempoReset",
         state([](auto& s) { s.tapOverrideActive = true; s.searchVisible = true; }), false},
        {"tap override behind the gate", "tapTempoReset",
         state([](auto& s) { s.tapOverrideActive = true; s.profileGateVisible = true; }), false},
        {"tap override in another window: the reset stands back", "tapTempoReset",
         state([](auto& s) { s.tapOverrideActive = true; s.mainWindowActive = false; }), false},
        {"typing in the entry keeps Esc on it", "addSingerEntry",
         state([](auto& s) { s.typing = true; s.addEntryVisible = true; }), true},
        {"typing elsewhere leaves Esc to the field", "addSingerEntry", state([](auto& s) { s.typing = true; }), false},
        {"entry behind an open dialog", "addSingerEntry", state([](auto& s) { s.operatorDialogOpen = true; }), false},
        {"entry behind the search", "addSingerEntry", state([](auto& s) { s.searchVisible = true; }), false},
        {"Tab selects the next singer", "selectNextSinger", {}, true},
        {"Tab while typing moves the focus", "selectNextSinger", state([](auto& s) { s.typing = true; }), false},
        {"Shift+Tab while typing moves the focus", "selectPreviousSinger", state([](auto& s) { s.typing = true; }), false},
        {"Tab in another window moves its focus", "selectNextSinger",
         state([](auto& s) { s.mainWindowActive = false; }), false},
        {"F2 while typing still reaches the dispatcher", "selectNextSingerAlt", state([](auto& s) { s.typing = true; }), true},
        {"F2 behind an open dialog", "selectNextSingerAlt", state([](auto& s) { s.operatorDialogOpen = true; }), false},
        {"moves while typing", "moveSongUp", state([](auto& s) { s.typing = true; }), false},
        {"moves behind the search", "moveSingerDown", state([](auto& s) { s.searchVisible = true; }), false},
        {"audience behind the gate", "toggleAudience", state([](auto& s) { s.profileGateVisible = true; }), true},
        {"audience full screen behind the gate", "toggleAudienceFullscreen",
         state([](auto& s) { s.profileGateVisible = true; }), true},
        {"layout reset behind the gate", "resetPanelLayout", state([](auto& s) { s.profileGateVisible = true; }), false},
        {"session history behind the gate", "auditAdmin", state([](auto& s) { s.profileGateVisible = true; }), false},
        {"entry behind the gate", "addSingerEntry", state([](auto& s) { s.profileGateVisible = true; }), false},
        {"venues on the default profile", "showVenuesDialog", {}, false},
        {"venues on a DJ profile", "showVenuesDialog", state([](auto& s) { s.venuesAvailable = true; }), true},
        {"mac full screen off Linux", "macFullscreen", {}, false},
        {"mac full screen on macOS", "macFullscreen", state([](auto& s) { s.macPlatform = true; }), true},
        {"library always", "showLibraryDialog", state([](auto& s) { s.operatorDialogOpen = true; }), true},
        {"unknown row", "nothing", {}, false},
        {"learning the row: F3 reaches the learner", "selectPreviousQueueSong",
         state([](auto& s) { s.actionKeyLearning = true; }), false},
        {"learning the row: F5 reaches the learner", "showMediaSettings",
         state([](auto& s) { s.actionKeyLearning = true; }), false},
        {"learning the row: the audience key too", "toggleAudience",
         state([](auto& s) { s.actionKeyLearning = true; }), false},
    };
    for (const EnabledCase& c : cases)
        EXPECT_EQ(plannedShortcutEnabled(c.row, c.state), c.want) << c.name;
}

TEST(ShortcutRows, EscapeNeverHasTwoEnabledOwners)
{
    for (int bits = 0; bits < 128; ++bits) {
        FenkShortcutState s;
        s.profileGateVisible = bits & 1;
        s.operatorDialogOpen = bits & 2;
        s.typing = bits & 4;
        s.searchVisible = bits & 8;
        s.addEntryVisible = bits & 16;
        s.tapOverrideActive = bits & 32;
        s.mainWindowActive = bits & 64;
        EXPECT_FALSE(plannedShortcutEnabled("tapTempoReset", s) && plannedShortcutEnabled("addSingerEntry", s))
            << "state bits " << bits;
    }
}

TEST(ShortcutRows, AliasRowsAndMenuKeys)
{
    EXPECT_TRUE(plannedAliasShortcutEnabled(true, false, false));
    EXPECT_FALSE(plannedAliasShortcutEnabled(false, false, false));
    EXPECT_FALSE(plannedAliasShortcutEnabled(true, true, false)) << "behind the gate";
    EXPECT_TRUE(plannedAliasShortcutEnabled(true, true, true)) << "quit behind the gate";

    const Strings held = {"F11", "Ctrl+L", "Ctrl+Q", "`"};
    EXPECT_TRUE(menuKeyHeldByShortcut({"Ctrl+L"}, held));
    EXPECT_TRUE(menuKeyHeldByShortcut({"Ctrl+Z", "Ctrl+Q"}, held)) << "any of a standard key's bindings";
    EXPECT_FALSE(menuKeyHeldByShortcut({"Alt+H"}, held));
    EXPECT_FALSE(menuKeyHeldByShortcut({""}, held)) << "an empty key holds nothing";
    EXPECT_FALSE(menuKeyHeldByShortcut({}, held));

    EXPECT_FALSE(plannedStartupWindowsOpen(true));
    EXPECT_TRUE(plannedStartupWindowsOpen(false));
}

TEST(WorkspaceKeys, EachStepInOrder)
{
    using Key = FenkWorkspaceKey;
    struct Case { const char* name; FenkWorkspaceKeyInput input; const char* action; bool taken; int value; };
    const FenkKeyModifiers none;
    const FenkKeyModifiers shift{true, false, false, false};
    const FenkKeyModifiers control{false, true, false, false};
    const FenkKeyModifiers meta{false, false, false, true};
    const Case cases[] = {
        {"Esc ends the tap override", {Key::Escape, shift, "", "linux", true, false, true, 0, 3}, "resetTapTempo", true, 0},
        {"Esc without an override is left", {Key::Escape, none, "", "linux", false, false, false, 0, 3}, "", false, 0},
        {"search open: nothing", {Key::Up, none, "", "linux", false, true, false, 0, 3}, "", false, 0},
        {"typing: nothing", {Key::Down, none, "", "linux", false, false, true, 0, 3}, "", false, 0},
        {"Up", {Key::Up, none, "", "linux", false, false, false, 0, 3}, "queueSelectRelative", true, -1},
        {"Down", {Key::Down, none, "", "linux", false, false, false, 0, 3}, "queueSelectRelative", true, 1},
        {"Shift+Down is left", {Key::Down, shift, "", "linux", false, false, false, 0, 3}, "", false, 0},
        {"Home", {Key::Home, none, "", "linux", false, false, false, 1, 3}, "singerSelectAbsolute", true, 0},
        {"End", {Key::End, none, "", "linux", false, false, false, 1, 3}, "singerSelectAbsolute", true, 2},
        {"End with no singers is taken", {Key::End, none, "", "linux", false, false, false, -1, 0},
         "singerSelectAbsolute", true, -1},
        {"Return activates", {Key::Return, none, "", "linux", false, false, false, 0, 3}, "queueActivate", true, 0},
        {"Enter activates", {Key::Enter, none, "", "linux", false, false, false, 0, 3}, "queueActivate", true, 0},
        {"Ctrl+Return plays now", {Key::Return, control, "", "linux", false, false, false, 0, 3}, "queueActivate", true, 1},
        {"Meta+Return plays now on osx", {Key::Return, meta, "", "osx", false, false, false, 0, 3}, "queueActivate", true, 1},
        {"Meta+Return is left on linux", {Key::Return, meta, "", "linux", false, false, false, 0, 3}, "", false, 0},
        {"Shift+Return is left", {Key::Return, shift, "", "linux", false, false, false, 0, 3}, "", false, 0},
        {"Delete removes (and is taken outside the queue view)", {Key::Delete, none, "", "linux", false, false, false, 0, 3},
         "queueRemove", true, 0},
        {"Space opens the search", {Key::Space, none, " ", "linux", false, false, false, 0, 3}, "openSearch", true, 0},
        {"Space without a singer is taken", {Key::Space, none, " ", "linux", false, false, false, -1, 3}, "", true, 0},
        {"a letter opens the search", {Key::Other, none, "k", "linux", false, false, false, 0, 3}, "openSearch", true, 0},
        {"Caps Lock capital opens the search", {Key::Other, none, "K", "linux", false, false, false, 0, 3}, "openSearch", true, 0},
        {"Shift with a letter does not", {Key::Other, shift, "K", "linux", false, false, false, 0, 3}, "", false, 0},
        {"a letter without a singer is left", {Key::Other, none, "k", "linux", false, false, false, -1, 3}, "", false, 0},
        {"punctuation is left", {Key::Other, none, "?", "linux", false, false, false, 0, 3}, "", false, 0},
    };
    for (const Case& c : cases) {
        const FenkWorkspaceKeyPlan plan = plannedWorkspaceKey(c.input);
        EXPECT_EQ(plan.action, c.action) << c.name;
        EXPECT_EQ(plan.taken, c.taken) << c.name;
        if (plan.action == "queueSelectRelative") {
            EXPECT_EQ(plan.delta, c.value) << c.name;
        } else if (plan.action == "singerSelectAbsolute") {
            EXPECT_EQ(plan.index, c.value) << c.name;
        } else if (plan.action == "queueActivate") {
            EXPECT_EQ(plan.playNow, c.value == 1) << c.name;
        } else if (plan.action == "openSearch") {
            EXPECT_EQ(plan.searchText, c.input.key == Key::Space ? "" : c.input.text) << c.name;
        }
    }
}

TEST(MenuTexts, TogglesAndTheirStates)
{
    EXPECT_EQ(plannedToggleMenuText("Library", false), "Show Library");
    EXPECT_EQ(plannedToggleMenuText("Library", true), "Hide Library");
    EXPECT_EQ(plannedFullscreenMenuText(false), "Enter Full Screen");
    EXPECT_EQ(plannedFullscreenMenuText(true), "Exit Full Screen");
    EXPECT_EQ(plannedAudienceMenuText(false), "Show Audience");
    EXPECT_EQ(plannedAudienceMenuText(true), "Hide Audience");
    EXPECT_EQ(plannedThemeEditorMenuText(false), "Show Theme Editor");
    EXPECT_EQ(plannedThemeEditorMenuText(true), "Hide Theme Editor");
    EXPECT_EQ(plannedUpdateMenuText(false), "Check for Updates\u2026");
    EXPECT_EQ(plannedUpdateMenuText(true), "Update available\u2026");
    EXPECT_EQ(plannedAssistBarMenuText("tonight"), "Show Hotkey Bar");
    EXPECT_EQ(plannedAssistBarMenuText("hotkeys"), "Hide Top Bar");
    EXPECT_EQ(plannedAssistBarMenuText("hidden"), "Show Tonight Bar");
    EXPECT_EQ(plannedVenueInfoText("The Anchor"), "Venue: The Anchor");
    EXPECT_EQ(plannedVenueInfoText(""), "No Venue Selected");
    EXPECT_EQ(plannedVenueRowTexts({{"Anchor", false}, {"Bell", true}, {"Crown", false}}),
              (Strings{"Anchor", "* Bell", "Crown"}));
    EXPECT_EQ(plannedVenueRowTexts({}), Strings{});
}

TEST(HostedDialogs, ThemeEditorWidthAndTheExclusiveDrawers)
{
    struct Case { double width; bool fullscreen; double want; };
    const Case cases[] = {{1000, false, 300}, {1600, false, 400}, {2000, false, 420}, {800, false, 300},
                          {1000, true, 1000}, {2000, true, 2000}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(plannedThemeEditorWidth(c.width, c.fullscreen), c.want) << c.width << ' ' << c.fullscreen;

    const FenkDrawerPlan opening = plannedThemeEditorToggle(false, false, true);
    EXPECT_TRUE(opening.themeEditorVisible);
    EXPECT_FALSE(opening.singerDrawerOpen) << "opening the editor closes the singer drawer";
    const FenkDrawerPlan closing = plannedThemeEditorToggle(true, true, false);
    EXPECT_FALSE(closing.themeEditorVisible);
    EXPECT_FALSE(closing.themeEditorFullscreen) << "closing leaves fullscreen";
    const FenkDrawerPlan wide = plannedThemeEditorFullscreen();
    EXPECT_TRUE(wide.themeEditorVisible && wide.themeEditorFullscreen && !wide.singerDrawerOpen);
    const FenkDrawerPlan drawer = plannedSingerDrawerToggle(true, true, false);
    EXPECT_TRUE(drawer.singerDrawerOpen);
    EXPECT_FALSE(drawer.themeEditorVisible || drawer.themeEditorFullscreen) << "the drawer closes the editor";
    EXPECT_FALSE(drawer.focusWorkspace);
    const FenkDrawerPlan drawerClosing = plannedSingerDrawerToggle(false, false, true);
    EXPECT_FALSE(drawerClosing.singerDrawerOpen);
    EXPECT_TRUE(drawerClosing.focusWorkspace);
}

TEST(HostedDialogs, ToggleDecision)
{
    struct Case { const char* name; FenkDialogToggleInput input; FenkDialogToggle want; };
    using T = FenkDialogToggle;
    const Case cases[] = {
        {"open and the focus window: hide", {true, true, true, false, false, false, false}, T::HideAndRestoreFocus},
        {"open and active: hide", {true, true, false, true, false, false, true}, T::HideAndRestoreFocus},
        {"open behind another window: raise", {true, true, false, false, false, false, false}, T::ShowAndRaise},
        {"closed: show", {false, true, true, true, false, false, false}, T::ShowAndRaise},
        {"override true: hide", {true, false, false, false, true, true, false}, T::HideAndRestoreFocus},
        {"override false beats an active window", {true, true, true, true, true, false, false}, T::ShowAndRaise},
        {"lazy, not created: show and focus after the load", {false, false, false, false, false, false, true},
         T::ShowWithPendingFocus},
        {"lazy, created and hidden: show and raise", {false, true, false, false, false, false, true}, T::ShowAndRaise},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialogToggleName(plannedDialogToggle(c.input)), dialogToggleName(c.want)) << c.name;
}

TEST(HostedDialogs, FocusReturnAndContextMenuDismissal)
{
    EXPECT_TRUE(plannedFocusReturn(false, false, false));
    EXPECT_FALSE(plannedFocusReturn(true, false, false)) << "search open";
    EXPECT_FALSE(plannedFocusReturn(false, true, false)) << "dialog open";
    EXPECT_FALSE(plannedFocusReturn(false, false, true)) << "typing";

    EXPECT_EQ(plannedContextMenuDismissal(true, true, false), "queue") << "the queue panel's first";
    EXPECT_EQ(plannedContextMenuDismissal(false, true, false), "singers");
    EXPECT_EQ(plannedContextMenuDismissal(false, false, false), "");
    EXPECT_EQ(plannedContextMenuDismissal(true, true, true), "") << "a tap inside a menu closes nothing";
}

TEST(AdminGate, HeightAndTextsFollowThePasswordMode)
{
    const FenkAdminGateTexts none = plannedAdminGateTexts(false);
    EXPECT_EQ(none.height, 206);
    EXPECT_EQ(none.explanation, "No owner password is set. Press Go to open Session History.");
    EXPECT_EQ(none.placeholder, "Optional");
    const FenkAdminGateTexts set = plannedAdminGateTexts(true);
    EXPECT_EQ(set.height, 186);
    EXPECT_EQ(set.explanation, "Enter the owner password to open Session History.");
    EXPECT_EQ(set.placeholder, "Password");
}

} // namespace
