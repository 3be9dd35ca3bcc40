#include "platform/qt-quick/hotkey_dispatch_plans.h"

#include <algorithm>
#include <array>

namespace fenk::qtquick {

namespace {

struct ActionEntry {
    std::string_view id;
    std::string_view command;
    int delta = 0;
    std::string_view dialog;
    bool allowedWhileTyping = false;
    // Bound by the search overlay while it is open; never dispatched.
    bool searchScope = false;
};

const std::array<ActionEntry, 48> kActions = {{
    {"addSinger", "addSinger", 0, "", false, false},
    {"togglePlayback", "activatePrimaryPlayback", 0, "", false, false},
    {"increasePlaybackVolume", "volume", 1, "", false, false},
    {"decreasePlaybackVolume", "volume", -1, "", false, false},
    {"resetApplicationFontSize", "resetFontSize", 0, "", false, false},
    {"toggleFullscreen", "triggerFullscreenAction", 0, "", true, false},
    {"jogBackward", "jog", -1, "", false, false},
    {"jogForward", "jog", 1, "", false, false},
    {"moveSingerUp", "moveSinger", -1, "", false, false},
    {"moveSingerDown", "moveSinger", 1, "", false, false},
    {"moveSongUp", "moveSong", -1, "", false, false},
    {"moveSongDown", "moveSong", 1, "", false, false},
    {"selectPreviousSinger", "selectSinger", -1, "", false, false},
    {"selectNextSinger", "selectSinger", 1, "", false, false},
    {"selectPreviousSingerAlt", "selectSinger", -1, "", false, false},
    {"selectNextSingerAlt", "selectSinger", 1, "", false, false},
    {"selectPreviousQueueSong", "selectQueueSong", -1, "", false, false},
    {"selectNextQueueSong", "selectQueueSong", 1, "", false, false},
    {"openSearch", "openSearch", 0, "", false, false},
    {"toggleThemeEditor", "toggleThemeEditor", 0, "", false, false},
    {"showThemeEditorFullscreen", "showThemeEditorFullscreen", 0, "", true, false},
    {"toggleKaraokePanelMode", "toggleKaraokePanelMode", 0, "", true, false},
    {"showRemoteSingerManagement", "lazyDialogToggle", 0, "remoteSingerManagement", true, false},
    {"toggleSingerDrawer", "toggleSingerDrawer", 0, "", true, false},
    {"cycleFillerDeckView", "cycleFillerDeckView", 0, "", true, false},
    {"showFillerDialog", "dialogToggle", 0, "filler", true, false},
    {"showHistoryDialog", "lazyDialogToggle", 0, "history", true, false},
    {"showLibraryDialog", "dialogToggle", 0, "library", true, false},
    {"showStatisticsDialog", "lazyDialogToggle", 0, "statistics", true, false},
    {"showProfilesDialog", "lazyDialogToggle", 0, "profiles", true, false},
    {"showQueueTab", "focusQueue", 0, "", false, false},
    {"showHistoryTab", "showHistoryTab", 0, "", true, false},
    {"showHelpDialog", "showHelp", 0, "", true, false},
    {"toggleFunctionKeyHotbar", "cycleAssistBar", 0, "", true, false},
    {"showSettingsDialog", "lazyDialogToggle", 0, "settings", true, false},
    {"showMediaSettings", "showMediaSettings", 0, "", true, false},
    {"showAudioSettings", "showAudioSettings", 0, "", true, false},
    {"showRecordingDialog", "lazyDialogToggle", 0, "recording", true, false},
    {"queueSearchSelection", "", 0, "", false, true},
    {"searchMoveUp", "", 0, "", false, true},
    {"searchMoveDown", "", 0, "", false, true},
    {"searchExtendUp", "", 0, "", false, true},
    {"searchExtendDown", "", 0, "", false, true},
    {"searchClearOrClose", "", 0, "", false, true},
    {"searchDeleteCharacter", "", 0, "", false, true},
    {"togglePreviewEqualizer", "togglePreviewEqualizer", 0, "", true, false},
    {"showRemoteQueue", "lazyDialogToggle", 0, "remoteQueue", true, false},
    {"showVenuesDialog", "showVenues", 0, "", true, false},
}};

const ActionEntry* actionEntry(std::string_view id)
{
    const auto found = std::find_if(kActions.begin(), kActions.end(),
                                    [id](const ActionEntry& entry) { return entry.id == id; });
    return found == kActions.end() ? nullptr : &*found;
}

constexpr std::string_view kBackquote = "`";

bool isBareFunctionKey(std::string_view key)
{
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F')
        return false;
    if (key.size() == 2)
        return key[1] >= '1' && key[1] <= '9';
    return key[1] == '1' && key[2] >= '0' && key[2] <= '2';
}

bool isAsciiLetterOrDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

const std::vector<std::string_view>& hotkeyActionIds()
{
    static const std::vector<std::string_view> ids = [] {
        std::vector<std::string_view> all;
        for (const ActionEntry& entry : kActions)
            all.push_back(entry.id);
        return all;
    }();
    return ids;
}

bool hotkeyAllowedWhileEditing(std::string_view actionId)
{
    const ActionEntry* entry = actionEntry(actionId);
    return entry != nullptr && entry->allowedWhileTyping;
}

FenkHotkeyDispatch plannedHotkeyDispatch(std::string_view actionId, bool profileGateVisible, bool typing)
{
    const ActionEntry* entry = actionEntry(actionId);
    if (profileGateVisible || entry == nullptr || entry->searchScope)
        return {};
    if (typing && !entry->allowedWhileTyping)
        return {};
    return {std::string(entry->command), entry->delta, std::string(entry->dialog)};
}

double plannedPlaybackVolume(double volume, bool up)
{
    const double next = up ? volume + kPlaybackVolumeStep : volume - kPlaybackVolumeStep;
    return std::clamp(next, 0.0, 1.0);
}

std::string menuShortcutForHotkey(std::string_view hotkey)
{
    return isBareFunctionKey(hotkey) ? std::string() : std::string(hotkey);
}

bool typeToSearchText(std::string_view text)
{
    return text.size() == 1 && isAsciiLetterOrDigit(text[0]);
}

const std::vector<FenkShortcutRow>& shortcutRows()
{
    static const std::vector<FenkShortcutRow> rows = {
        {"toggleFullscreen", "toggleFullscreen", {}},
        {"toggleThemeEditor", "toggleThemeEditor", {"Ctrl+Shift+T"}},
        {"showThemeEditorFullscreen", "showThemeEditorFullscreen", {}},
        {"toggleKaraokePanelMode", "toggleKaraokePanelMode", {"Ctrl+E", "Alt+E"}},
        {"showRemoteSingerManagement", "showRemoteSingerManagement", {"Ctrl+Shift+S"}},
        {"togglePreviewEqualizer", "", {"Ctrl+Shift+E"}},
        {"toggleSingerDrawer", "toggleSingerDrawer", {}},
        {"cycleFillerDeckView", "cycleFillerDeckView", {}},
        {"showFillerDialog", "showFillerDialog", {"Ctrl+Shift+M"}},
        {"showRecordingDialog", "showRecordingDialog", {"Ctrl+Shift+R"}},
        {"showHistoryDialog", "showHistoryDialog", {}},
        {"showHistoryTab", "showHistoryTab", {}},
        {"tapTempoReset", "", {"Esc"}},
        {"showLibraryDialog", "showLibraryDialog", {"Ctrl+L", "Shift+F6"}},
        {"showStatisticsDialog", "showStatisticsDialog", {"Shift+F10"}},
        {"resetPanelLayout", "", {"Ctrl+F11"}},
        {"showSettingsDialog", "showSettingsDialog", {"Shift+F12"}},
        {"showMediaSettings", "showMediaSettings", {"Ctrl+Shift+L"}},
        {"showAudioSettings", "showAudioSettings", {}},
        {"showHelpDialog", "showHelpDialog", {"Ctrl+/"}},
        {"showProfilesDialog", "showProfilesDialog", {"Ctrl+Shift+P"}},
        {"showRemoteQueue", "", {"Ctrl+Shift+Q"}},
        {"showVenuesDialog", "", {"Ctrl+Shift+V"}},
        {"toggleAudience", "", {"Ctrl+Shift+A"}},
        {"toggleAudienceFullscreen", "", {"Ctrl+Shift+F"}},
        {"auditAdmin", "", {"Ctrl+Alt+Shift+Return"}},
        {"toggleFunctionKeyHotbar", "toggleFunctionKeyHotbar", {kBackquote}, false},
        {"shortcutsList", "", {"Alt+\\", "Alt+/"}, false},
        {"addSingerEntry", "addSinger", {"Esc"}, false},
        {"togglePlayback", "togglePlayback", {}, false},
        {"increasePlaybackVolume", "increasePlaybackVolume", {}, false},
        {"decreasePlaybackVolume", "decreasePlaybackVolume", {}, false},
        {"jogBackward", "jogBackward", {}, false},
        {"jogForward", "jogForward", {}, false},
        {"selectPreviousSinger", "selectPreviousSinger", {}},
        {"selectNextSinger", "selectNextSinger", {}},
        {"selectPreviousSingerAlt", "selectPreviousSingerAlt", {}},
        {"selectNextSingerAlt", "selectNextSingerAlt", {}},
        {"selectPreviousQueueSong", "selectPreviousQueueSong", {}},
        {"selectNextQueueSong", "selectNextQueueSong", {}},
        {"moveSingerUp", "moveSingerUp", {}, false},
        {"moveSingerDown", "moveSingerDown", {}, false},
        {"moveSongUp", "moveSongUp", {}, false},
        {"moveSongDown", "moveSongDown", {}, false},
        {"showQueueTab", "showQueueTab", {}, false},
        {"macFullscreen", "", {"Meta+Ctrl+F"}, false},
    };
    return rows;
}

std::vector<std::string> plannedShortcutEntries(std::string_view rowName, std::string_view hotkey)
{
    const auto& rows = shortcutRows();
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [rowName](const FenkShortcutRow& r) { return r.name == rowName; });
    if (row == rows.end())
        return {};
    std::vector<std::string_view> wanted;
    if (!row->hotkeyId.empty())
        wanted.push_back(hotkey);
    if (row->name == "showHelpDialog" && hotkey == "?")
        wanted.push_back("Shift+/");
    wanted.insert(wanted.end(), row->fixedKeys.begin(), row->fixedKeys.end());
    std::vector<std::string> entries;
    for (const std::string_view entry : wanted) {
        if (entry.empty() || std::find(entries.begin(), entries.end(), entry) != entries.end())
            continue;
        entries.emplace_back(entry);
    }
    return entries;
}

bool plannedShortcutEnabled(std::string_view rowName, const FenkShortcutState& state)
{
    if (state.actionKeyLearning)
        return false;
    const bool gate = state.profileGateVisible;
    // Something that owns Escape of its own is up.
    const bool escapeOwnedElsewhere = state.operatorDialogOpen || gate || state.searchVisible;
    if (rowName == "tapTempoReset")
        return state.tapOverrideActive && state.mainWindowActive && !escapeOwnedElsewhere;
    if (rowName == "addSingerEntry")
        return !gate && (state.addEntryVisible || !state.typing) && !state.searchVisible && !state.operatorDialogOpen
               && !state.tapOverrideActive;
    if (rowName == "resetPanelLayout" || rowName == "auditAdmin")
        return !gate;
    if (rowName == "showVenuesDialog")
        return state.venuesAvailable;
    if (rowName == "selectPreviousSinger" || rowName == "selectNextSinger")
        return !gate && !state.operatorDialogOpen && !state.typing && state.mainWindowActive;
    if (rowName == "selectPreviousSingerAlt" || rowName == "selectNextSingerAlt")
        return !gate && !state.operatorDialogOpen;
    if (rowName == "moveSingerUp" || rowName == "moveSingerDown" || rowName == "moveSongUp"
        || rowName == "moveSongDown")
        return !gate && !state.typing && !state.searchVisible && !state.operatorDialogOpen;
    if (rowName == "macFullscreen")
        return state.macPlatform;
    const auto& rows = shortcutRows();
    return std::any_of(rows.begin(), rows.end(), [rowName](const FenkShortcutRow& r) { return r.name == rowName; });
}

bool plannedAliasShortcutEnabled(bool actionEnabled, bool profileGateVisible, bool quitAction)
{
    return actionEnabled && (!profileGateVisible || quitAction);
}

bool menuKeyHeldByShortcut(const std::vector<std::string>& actionSequences,
                           const std::vector<std::string>& shortcutSequences)
{
    return std::any_of(actionSequences.begin(), actionSequences.end(), [&](const std::string& sequence) {
        return !sequence.empty()
               && std::find(shortcutSequences.begin(), shortcutSequences.end(), sequence) != shortcutSequences.end();
    });
}

bool plannedStartupWindowsOpen(bool profileGateVisible)
{
    return !profileGateVisible;
}

FenkWorkspaceKeyPlan plannedWorkspaceKey(const FenkWorkspaceKeyInput& input)
{
    using Key = FenkWorkspaceKey;
    const FenkKeyModifiers& m = input.modifiers;
    const bool plain = !m.shift && !m.control && !m.alt && !m.meta;
    FenkWorkspaceKeyPlan plan;
    if (input.key == Key::Escape && input.tapOverrideActive) {
        plan.action = "resetTapTempo";
        plan.taken = true;
        return plan;
    }
    if (input.searchVisible || input.typing)
        return plan;
    if (plain && (input.key == Key::Up || input.key == Key::Down)) {
        plan.action = "queueSelectRelative";
        plan.delta = input.key == Key::Up ? -1 : 1;
        plan.taken = true;
        return plan;
    }
    if (plain && (input.key == Key::Home || input.key == Key::End)) {
        plan.action = "singerSelectAbsolute";
        plan.index = input.key == Key::Home ? 0 : input.singerCount - 1;
        plan.taken = true;
        return plan;
    }
    if (input.key == Key::Return || input.key == Key::Enter) {
        const bool controlOnly = m.control && !m.shift && !m.alt && !m.meta;
        const bool metaOnly = input.platform == "osx" && m.meta && !m.shift && !m.alt && !m.control;
        if (plain || controlOnly || metaOnly) {
            plan.action = "queueActivate";
            plan.playNow = !plain;
            plan.taken = true;
            return plan;
        }
        return plan;
    }
    if (!plain)
        return plan;
    if (input.key == Key::Delete) {
        plan.action = "queueRemove";
        plan.taken = true;
        return plan;
    }
    if (input.key == Key::Space) {
        plan.taken = true;
        if (input.selectedSingerIndex >= 0)
            plan.action = "openSearch";
        return plan;
    }
    if (typeToSearchText(input.text) && input.selectedSingerIndex >= 0) {
        plan.action = "openSearch";
        plan.searchText = input.text;
        plan.taken = true;
    }
    return plan;
}

std::string plannedToggleMenuText(std::string_view noun, bool shown)
{
    return std::string(shown ? "Hide " : "Show ").append(noun);
}

std::string plannedFullscreenMenuText(bool operatorFullscreen)
{
    return operatorFullscreen ? "Exit Full Screen" : "Enter Full Screen";
}

std::string plannedAudienceMenuText(bool audienceVisible)
{
    return audienceVisible ? "Hide Audience" : "Show Audience";
}

std::string plannedThemeEditorMenuText(bool themeEditorVisible)
{
    return themeEditorVisible ? "Hide Theme Editor" : "Show Theme Editor";
}

std::string plannedUpdateMenuText(bool updateAvailable)
{
    return updateAvailable ? "Update available\u2026" : "Check for Updates\u2026";
}

std::string plannedAssistBarMenuText(std::string_view assistBarMode)
{
    if (assistBarMode == "tonight")
        return "Show Hotkey Bar";
    if (assistBarMode == "hotkeys")
        return "Hide Top Bar";
    return "Show Tonight Bar";
}

std::string plannedVenueInfoText(std::string_view venueName)
{
    return venueName.empty() ? std::string("No Venue Selected") : std::string("Venue: ").append(venueName);
}

std::vector<std::string> plannedVenueRowTexts(const std::vector<FenkVenueRow>& rows)
{
    std::vector<std::string> texts;
    for (const FenkVenueRow& row : rows)
        texts.push_back(row.selected ? "* " + row.name : row.name);
    return texts;
}

double plannedThemeEditorWidth(double windowWidth, bool fullscreen)
{
    if (fullscreen)
        return windowWidth;
    return std::max(kThemeEditorLeastWidth, std::min(windowWidth * 0.25, kThemeEditorMostWidth));
}

FenkDrawerPlan plannedThemeEditorToggle(bool themeEditorVisible, bool themeEditorFullscreen, bool singerDrawerOpen)
{
    FenkDrawerPlan plan;
    plan.themeEditorVisible = !themeEditorVisible;
    plan.themeEditorFullscreen = plan.themeEditorVisible && themeEditorFullscreen;
    plan.singerDrawerOpen = plan.themeEditorVisible ? false : singerDrawerOpen;
    return plan;
}

FenkDrawerPlan plannedThemeEditorFullscreen()
{
    return {true, true, false, false};
}

FenkDrawerPlan plannedSingerDrawerToggle(bool themeEditorVisible, bool themeEditorFullscreen, bool singerDrawerOpen)
{
    FenkDrawerPlan plan;
    plan.singerDrawerOpen = !singerDrawerOpen;
    plan.themeEditorVisible = plan.singerDrawerOpen ? false : themeEditorVisible;
    plan.themeEditorFullscreen = plan.singerDrawerOpen ? false : themeEditorFullscreen;
    plan.focusWorkspace = !plan.singerDrawerOpen;
    return plan;
}

std::string_view dialogToggleName(FenkDialogToggle toggle)
{
    switch (toggle) {
    case FenkDialogToggle::HideAndRestoreFocus: return "hide";
    case FenkDialogToggle::ShowAndRaise: return "showAndRaise";
    case FenkDialogToggle::ShowWithPendingFocus: return "showPendingFocus";
    }
    return "showAndRaise";
}

FenkDialogToggle plannedDialogToggle(const FenkDialogToggleInput& input)
{
    const bool focused = input.hasActiveOverride
                             ? input.activeOverride
                             : input.windowExists && (input.windowIsFocusWindow || input.windowActive);
    if (input.visible && focused)
        return FenkDialogToggle::HideAndRestoreFocus;
    if (input.lazy && !input.windowExists)
        return FenkDialogToggle::ShowWithPendingFocus;
    return FenkDialogToggle::ShowAndRaise;
}

bool plannedFocusReturn(bool searchVisible, bool operatorDialogOpen, bool typing)
{
    return !searchVisible && !operatorDialogOpen && !typing;
}

std::string plannedContextMenuDismissal(bool queueMenuVisible, bool singersMenuVisible, bool pointInsideMenu)
{
    if (pointInsideMenu)
        return {};
    if (queueMenuVisible)
        return "queue";
    if (singersMenuVisible)
        return "singers";
    return {};
}

FenkAdminGateTexts plannedAdminGateTexts(bool passwordSet)
{
    if (passwordSet)
        return {186, "Enter the owner password to open Session History.", "Password"};
    return {206, "No owner password is set. Press Go to open Session History.", "Optional"};
}

} // namespace fenk::qtquick
