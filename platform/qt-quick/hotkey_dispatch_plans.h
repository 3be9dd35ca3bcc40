#pragma once

#include <string>
#include <string_view>
#include <vector>

// The rules of the operator window's keyboard commands, menus and hosted
// dialogs: the action ids and what each runs, the key lists of the window's
// shortcuts and when each may fire, the workspace keys, the menu texts, the
// dialog toggles and the owner password gate. Pure; any thread. The window
// applies the plans on the GUI thread.
namespace fenk::qtquick {

// --- Dispatch -----------------------------------------------------------

// What one action id runs. `command` names the window's operation ("" for
// nothing); `delta` is the step of the relative commands; `dialog` names
// the dialog of the toggles.
struct FenkHotkeyDispatch {
    std::string command;
    int delta = 0;
    std::string dialog;
};

// Every id of the vocabulary, in table order: the hotkey actions and the
// three with fixed keys only.
const std::vector<std::string_view>& hotkeyActionIds();

// True exactly for the ids that still run while the operator types.
bool hotkeyAllowedWhileEditing(std::string_view actionId);

// Nothing behind the profile gate; nothing while typing unless the id is
// allowed then; nothing for an unknown id or one the search overlay binds.
FenkHotkeyDispatch plannedHotkeyDispatch(std::string_view actionId, bool profileGateVisible, bool typing);

inline constexpr double kPlaybackVolumeStep = 0.05;
inline constexpr int kDefaultApplicationFontSize = 15;

// One volume step up or down, kept within 0..1.
double plannedPlaybackVolume(double volume, bool up);

// The hotkey a menu action shows and registers: none for a bare function
// key F1..F12, which its dedicated shortcut owns with its alias keys.
std::string menuShortcutForHotkey(std::string_view hotkey);

// One ASCII letter or digit and nothing else.
bool typeToSearchText(std::string_view text);

// --- Shortcut rows ------------------------------------------------------

// The fixed rows of the window's shortcuts, by the name the scene gives
// each. `hotkeyId` is the action whose configured hotkey leads the list
// ("" for rows with fixed keys only).
struct FenkShortcutRow {
    std::string_view name;
    std::string_view hotkeyId;
    std::vector<std::string_view> fixedKeys;
    bool applicationWide = true;
};

const std::vector<FenkShortcutRow>& shortcutRows();

// The list a row hands to the state's sequence expansion: the hotkey, then
// the fixed keys, without empty strings or later repeats. The help row adds
// "Shift+/" only when its hotkey is exactly "?". An unknown row has none.
std::vector<std::string> plannedShortcutEntries(std::string_view rowName, std::string_view hotkey);

struct FenkShortcutState {
    bool profileGateVisible = false;
    bool operatorDialogOpen = false;
    bool typing = false;
    bool searchVisible = false;
    bool addEntryVisible = false;
    bool tapOverrideActive = false;
    bool mainWindowActive = true;
    bool venuesAvailable = false;
    bool macPlatform = false;
    // The function-row learner takes every key while it runs.
    bool actionKeyLearning = false;
};

// Whether a row may fire now. Escape has one owner at a time: the open
// confirmation, dialog, gate or search first (every row stands back), then
// the tap-tempo reset while the main window has the focus, then the
// add-singer entry while no override runs. The singer-selection rows on
// Tab stand back while the operator types or another window has the focus,
// so Tab moves the focus there. While the function row is learned no row
// fires: the learner must see the function keys and the action keys itself.
bool plannedShortcutEnabled(std::string_view rowName, const FenkShortcutState& state);

// The alias row of a named menu action: while the action is enabled, and
// behind the gate only for the quit action.
bool plannedAliasShortcutEnabled(bool actionEnabled, bool profileGateVisible, bool quitAction);

// A menu action registers its key only when no shortcut row holds any of
// its sequences: one key, one binding. The action still shows the key.
bool menuKeyHeldByShortcut(const std::vector<std::string>& actionSequences,
                           const std::vector<std::string>& shortcutSequences);

// The start-up windows timer: wait behind the gate, otherwise open the
// chosen windows once and stop.
bool plannedStartupWindowsOpen(bool profileGateVisible);

// --- Workspace keys -----------------------------------------------------

enum class FenkWorkspaceKey { Escape, Up, Down, Home, End, Return, Enter, Delete, Space, Other };

// Modifier flags as the window reports them.
struct FenkKeyModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool meta = false;
};

struct FenkWorkspaceKeyInput {
    FenkWorkspaceKey key = FenkWorkspaceKey::Other;
    FenkKeyModifiers modifiers;
    std::string text;
    std::string platform;
    bool tapOverrideActive = false;
    bool searchVisible = false;
    bool typing = false;
    int selectedSingerIndex = -1;
    int singerCount = 0;
};

struct FenkWorkspaceKeyPlan {
    // "", "resetTapTempo", "queueSelectRelative", "singerSelectAbsolute",
    // "queueActivate", "queueRemove", "openSearch"
    std::string action;
    bool taken = false;
    int delta = 0;
    int index = 0;
    bool playNow = false;
    std::string searchText;
};

FenkWorkspaceKeyPlan plannedWorkspaceKey(const FenkWorkspaceKeyInput& input);

// --- Menu texts ---------------------------------------------------------

std::string plannedToggleMenuText(std::string_view noun, bool shown);
std::string plannedFullscreenMenuText(bool operatorFullscreen);
std::string plannedAudienceMenuText(bool audienceVisible);
std::string plannedThemeEditorMenuText(bool themeEditorVisible);
std::string plannedUpdateMenuText(bool updateAvailable);
std::string plannedAssistBarMenuText(std::string_view assistBarMode);
std::string plannedVenueInfoText(std::string_view venueName);

struct FenkVenueRow {
    std::string name;
    bool selected = false;
};

// The texts of the venue rows, "* " before the selected one.
std::vector<std::string> plannedVenueRowTexts(const std::vector<FenkVenueRow>& rows);

// --- Hosted dialogs -----------------------------------------------------

inline constexpr double kThemeEditorLeastWidth = 300;
inline constexpr double kThemeEditorMostWidth = 420;

double plannedThemeEditorWidth(double windowWidth, bool fullscreen);

struct FenkDrawerPlan {
    bool themeEditorVisible = false;
    bool themeEditorFullscreen = false;
    bool singerDrawerOpen = false;
    bool focusWorkspace = false;
};

// The two drawers never stand open together.
FenkDrawerPlan plannedThemeEditorToggle(bool themeEditorVisible, bool themeEditorFullscreen, bool singerDrawerOpen);
FenkDrawerPlan plannedThemeEditorFullscreen();
FenkDrawerPlan plannedSingerDrawerToggle(bool themeEditorVisible, bool themeEditorFullscreen, bool singerDrawerOpen);

enum class FenkDialogToggle { HideAndRestoreFocus, ShowAndRaise, ShowWithPendingFocus };

std::string_view dialogToggleName(FenkDialogToggle toggle);

struct FenkDialogToggleInput {
    bool visible = false;
    bool windowExists = false;
    bool windowIsFocusWindow = false;
    bool windowActive = false;
    bool hasActiveOverride = false;
    bool activeOverride = false;
    // A lazy dialog whose window is not there yet waits for its load.
    bool lazy = false;
};

// Open and focused: hide and give the focus back. Open behind another
// window, or closed: show, then raise and activate it (at once when it
// exists, after its first load otherwise).
FenkDialogToggle plannedDialogToggle(const FenkDialogToggleInput& input);

// The focus goes back to the workspace only when nothing else must hold it.
bool plannedFocusReturn(bool searchVisible, bool operatorDialogOpen, bool typing);

// Which floating context menu one dismissal closes: "queue", "singers" or
// "" (none shown, or the point lies inside one).
std::string plannedContextMenuDismissal(bool queueMenuVisible, bool singersMenuVisible, bool pointInsideMenu);

struct FenkAdminGateTexts {
    int height = 0;
    std::string explanation;
    std::string placeholder;
};

FenkAdminGateTexts plannedAdminGateTexts(bool passwordSet);

} // namespace fenk::qtquick
