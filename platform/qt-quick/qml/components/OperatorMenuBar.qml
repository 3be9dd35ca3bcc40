import QtQuick
import QtQuick.Controls
import QtQml.Models
import FenkQtQuick

// The operator window's eight menus. Each entry binds its text and state to
// the operator state or the window and calls one operation. An action shows
// its key always, but registers it only when no shortcut row of the window
// holds it already: two bindings on one key would take turns and every
// second press would do nothing.
MenuBar {
    id: bar

    // The main window: its functions and flags.
    required property var host
    property var playbackPanel: null
    // The key sequences the window's shortcut rows hold.
    property var heldSequences: []

    readonly property alias quitAction: quitAction
    readonly property alias undoAction: undoAction
    readonly property alias redoAction: redoAction
    readonly property alias fontIncreaseAction: fontIncreaseAction
    readonly property alias fontDecreaseAction: fontDecreaseAction
    readonly property alias fontResetAction: fontResetAction
    readonly property alias settingsAction: settingsAction
    readonly property alias rebuildLibraryAction: rebuildLibraryAction
    readonly property alias resetEqAction: resetEqAction
    readonly property alias minimizeWindowAction: minimizeWindowAction
    readonly property alias closeWindowAction: closeWindowAction
    readonly property alias fullscreenWindowAction: fullscreenWindowAction
    // In the order of the window's alias rows.
    readonly property var namedActions: [quitAction, undoAction, redoAction, fontIncreaseAction, fontDecreaseAction,
                                         fontResetAction, settingsAction, rebuildLibraryAction, resetEqAction,
                                         minimizeWindowAction, closeWindowAction, fullscreenWindowAction]

    readonly property var library: operatorState.library || null
    readonly property var recording: operatorState.recording || null
    readonly property var soundboard: operatorState.soundboard || null
    readonly property bool updateAvailable: typeof updates !== "undefined" && updates !== null
                                            && updates.updateAvailable === true

    // The key an action registers: its shown key unless a row holds it.
    function ownKey(key) {
        if (key === "" || key === undefined)
            return "";
        const sequences = operatorState.shortcutSequences(key);
        return FenkHotkeyRules.menuKeyHeldByShortcut(sequences, heldSequences) ? "" : key;
    }

    function toggle(shown, show, hide) {
        if (shown)
            hide();
        else
            show();
    }

    hoverEnabled: true
    // The title bar's own colours, not the Basic style's light bar.
    background: Item {}
    delegate: MenuBarItem {
        id: menuBarEntry
        contentItem: Text {
            text: menuBarEntry.text
            font: menuBarEntry.font
            color: operatorState.textPrimaryColor
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: menuBarEntry.highlighted ? operatorState.selectionColor : "transparent"
        }
    }

    OperatorMenu {
        title: "File"
        Action {
            readonly property var shownShortcut: operatorState.hotkeySequence("openSearch")
            text: "Find Song"
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: bar.host.openSongSearch("")
        }
        Action {
            readonly property var shownShortcut: "Ctrl+L"
            text: FenkHotkeyRules.toggleMenuText("Library", bar.library !== null && bar.library.dialogVisible === true)
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: {
                if (bar.library !== null)
                    bar.toggle(bar.library.dialogVisible, bar.library.showDialog, bar.library.hideDialog);
            }
        }
        Action {
            readonly property var shownShortcut: "Alt+H"
            text: FenkHotkeyRules.toggleMenuText("History", operatorState.historyDialogVisible)
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: bar.toggle(operatorState.historyDialogVisible, operatorState.showHistoryDialog,
                                    operatorState.hideHistoryDialog)
        }
        Action {
            readonly property var shownShortcut: "Alt+S"
            text: FenkHotkeyRules.toggleMenuText("Statistics", operatorState.statisticsDialogVisible)
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: bar.toggle(operatorState.statisticsDialogVisible, operatorState.showStatisticsDialog,
                                    operatorState.hideStatisticsDialog)
        }
        OperatorMenuSeparator {}
        Action {
            text: "Edit Media Library"
            onTriggered: bar.host.showMediaSettings()
        }
        Action {
            id: rebuildLibraryAction
            text: "Rebuild Index"
            enabled: bar.library !== null && bar.library.activeMediaFolderSourceCount > 0 && !bar.library.indexing
            onTriggered: bar.library.rebuildActiveMediaFolders(true)
        }
        OperatorMenuSeparator {}
        Action {
            readonly property var shownShortcut: "Alt+J"
            text: FenkHotkeyRules.toggleMenuText("Sessions", operatorState.sessionDialogVisible)
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: bar.toggle(operatorState.sessionDialogVisible, operatorState.showSessionDialog,
                                    operatorState.hideSessionDialog)
        }
        Action {
            text: "Save Session"
            onTriggered: operatorState.saveEventRecovery()
        }
        Action {
            text: "Show Session Archives"
            onTriggered: operatorState.openRecoveryArchivesFolder()
        }
        Action {
            id: quitAction
            readonly property var shownShortcut: bar.host.quitShortcutSequence
            text: "Quit Fenk"
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: bar.host.requestQuit()
        }
    }

    OperatorMenu {
        title: "Profile"
        MenuItem {
            text: operatorState.profileName
            enabled: false
        }
        MenuItem {
            text: FenkHotkeyRules.venueInfoText(operatorState.activeDJVenueName)
            enabled: false
        }
        OperatorMenuSeparator {}
        Action {
            readonly property var shownShortcut: "Ctrl+Shift+P"
            text: FenkHotkeyRules.toggleMenuText("Profiles", operatorState.profilesDialogVisible)
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: bar.toggle(operatorState.profilesDialogVisible, operatorState.showProfilesDialog,
                                    operatorState.hideProfilesDialog)
        }
        Action {
            readonly property var shownShortcut: "Ctrl+Shift+S"
            text: FenkHotkeyRules.toggleMenuText("Manage Singers", operatorState.remoteSingerManagementVisible)
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: bar.host.dispatchHotkey("showRemoteSingerManagement")
        }
        OperatorMenu {
            id: venuesMenu
            title: "Venues"
            enabled: operatorState.selectedDJProfileId !== "default"
            Action {
                readonly property var shownShortcut: "Ctrl+Shift+V"
                text: "Manage Venues..."
                shortcut: bar.ownKey(shownShortcut)
                onTriggered: bar.host.showVenuesDialog()
            }
            OperatorMenuSeparator {}
            Instantiator {
                model: operatorState.activeDJVenueRows
                delegate: MenuItem {
                    required property var modelData
                    required property int index
                    text: FenkHotkeyRules.venueRowTexts([modelData])[0]
                    onTriggered: operatorState.loadActiveDJVenue(index)
                }
                onObjectAdded: function(index, object) { venuesMenu.addItem(object); }
                onObjectRemoved: function(index, object) { venuesMenu.removeItem(object); }
            }
        }
    }

    OperatorMenu {
        title: "Edit"
        Action {
            id: undoAction
            readonly property var shownShortcut: StandardKey.Undo
            text: "Undo"
            enabled: operatorState.undoCount > 0
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: operatorState.undo()
        }
        Action {
            id: redoAction
            readonly property var shownShortcut: StandardKey.Redo
            text: "Redo"
            enabled: operatorState.redoCount > 0
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: operatorState.redo()
        }
        OperatorMenuSeparator {}
        Action {
            id: settingsAction
            readonly property var shownShortcut: "Ctrl+,"
            text: "Settings\u2026"
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: bar.host.toggleSettingsDialog()
        }
    }

    OperatorMenu {
        title: "View"
        Action {
            id: fullscreenWindowAction
            readonly property var shownShortcut: {
                bar.heldSequences;
                return FenkHotkeyRules.menuShortcutForHotkey(operatorState.hotkeySequence("toggleFullscreen"));
            }
            text: FenkHotkeyRules.fullscreenMenuText(bar.host.operatorFullscreen)
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: bar.host.toggleFullscreen()
        }
        OperatorMenu {
            title: "Text Size"
            Action {
                id: fontIncreaseAction
                readonly property var shownShortcut: "Ctrl++"
                text: "Increase"
                shortcut: bar.ownKey(shownShortcut)
                onTriggered: operatorState.applicationFontSize = operatorState.applicationFontSize + 1
            }
            Action {
                id: fontDecreaseAction
                readonly property var shownShortcut: "Ctrl+-"
                text: "Decrease"
                shortcut: bar.ownKey(shownShortcut)
                onTriggered: operatorState.applicationFontSize = operatorState.applicationFontSize - 1
            }
            Action {
                id: fontResetAction
                readonly property var shownShortcut: {
                    bar.heldSequences;
                    return operatorState.hotkeySequence("resetApplicationFontSize");
                }
                text: "Reset"
                shortcut: bar.ownKey(shownShortcut)
                onTriggered: bar.host.dispatchHotkey("resetApplicationFontSize")
            }
        }
        OperatorMenuSeparator {}
        Action {
            readonly property var shownShortcut: "`"
            text: FenkHotkeyRules.assistBarMenuText(bar.host.assistBarMode)
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: bar.host.dispatchHotkey("toggleFunctionKeyHotbar")
        }
        Action {
            readonly property var shownShortcut: "Ctrl+F11"
            text: "Reset Panel Layout"
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: operatorState.resetShellLayout()
        }
    }

    OperatorMenu {
        title: "Audience"
        Action {
            readonly property var shownShortcut: "Ctrl+Shift+A"
            text: FenkHotkeyRules.audienceMenuText(operatorState.audienceVisible)
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: operatorState.toggleAudience()
        }
        Action {
            readonly property var shownShortcut: "Alt+M"
            text: "Next Display"
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: operatorState.cycleAudienceDisplay()
        }
        Action {
            readonly property var shownShortcut: "Ctrl+Shift+F"
            text: "Toggle Full Screen"
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: operatorState.toggleAudienceFullscreen()
        }
    }

    OperatorMenu {
        title: "Tools"
        Action {
            text: "Encrypted Session Upload\u2026"
            onTriggered: operatorState.openSessionVault()
        }
        Action {
            readonly property var shownShortcut: "Ctrl+Shift+M"
            text: FenkHotkeyRules.toggleMenuText("Music", operatorState.fillerDialogVisible)
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: bar.toggle(operatorState.fillerDialogVisible, operatorState.showFillerDialog,
                                    operatorState.hideFillerDialog)
        }
        Action {
            readonly property var shownShortcut: "Ctrl+Shift+R"
            text: FenkHotkeyRules.toggleMenuText("Recording", bar.recording !== null
                                                              && bar.recording.dialogVisible === true)
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: {
                if (bar.recording !== null)
                    bar.toggle(bar.recording.dialogVisible, bar.recording.showDialog, bar.recording.hideDialog);
            }
        }
        Action {
            text: FenkHotkeyRules.toggleMenuText("Soundboard", bar.soundboard !== null
                                                               && bar.soundboard.dialogVisible === true)
            onTriggered: {
                if (bar.soundboard !== null)
                    bar.toggle(bar.soundboard.dialogVisible, bar.soundboard.showDialog, bar.soundboard.hideDialog);
            }
        }
        Action {
            text: FenkHotkeyRules.toggleMenuText("MP3 Tag Editor", operatorState.fileEditorVisible)
            onTriggered: bar.toggle(operatorState.fileEditorVisible, operatorState.showFileEditor,
                                    operatorState.hideFileEditor)
        }
        Action {
            readonly property var shownShortcut: "Ctrl+Shift+Q"
            text: FenkHotkeyRules.toggleMenuText("Remote Queue", operatorState.remoteQueueVisible)
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: bar.toggle(operatorState.remoteQueueVisible, operatorState.showRemoteQueue,
                                    operatorState.hideRemoteQueue)
        }
        OperatorMenuSeparator {}
        Action {
            readonly property var shownShortcut: {
                bar.heldSequences;
                return operatorState.hotkeySequence("showAudioSettings");
            }
            text: "Audio Settings"
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: bar.host.showAudioSettings()
        }
        Action {
            readonly property var shownShortcut: "Ctrl+Shift+E"
            text: FenkHotkeyRules.toggleMenuText("Preview / Equalizer", bar.playbackPanel !== null
                                                                        && bar.playbackPanel.separateWindowVisible)
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: bar.host.dispatchHotkey("togglePreviewEqualizer")
        }
        Action {
            id: resetEqAction
            text: "Reset Equalizer"
            onTriggered: {
                operatorState.resetEqualizer();
                operatorState.showEqualizer();
            }
        }
        OperatorMenuSeparator {}
        Action {
            readonly property var shownShortcut: "Ctrl+Shift+T"
            text: FenkHotkeyRules.themeEditorMenuText(bar.host.themeEditorVisible)
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: bar.host.toggleThemeEditor()
        }
        Action {
            readonly property var shownShortcut: "Alt+K"
            text: FenkHotkeyRules.toggleMenuText("Keyboard Shortcuts", operatorState.shortcutsDialogVisible)
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: {
                if (operatorState.shortcutsDialogVisible)
                    operatorState.hideShortcutsDialog();
                else if (!bar.host.textInputActive())
                    operatorState.showShortcutsDialog();
            }
        }
        OperatorMenuSeparator {}
        MenuItem {
            objectName: "launchResonelMenuItem"
            text: "Launch Resonel"
            onTriggered: operatorState.launchResonel()
        }
        MenuItem {
            objectName: "launchTremmelMenuItem"
            text: "Launch Tremmel"
            onTriggered: operatorState.launchTremmel()
        }
    }

    OperatorMenu {
        objectName: "windowMenu"
        title: "Window"
        Action {
            id: minimizeWindowAction
            readonly property var shownShortcut: "Ctrl+M"
            text: "Minimize"
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: bar.host.showMinimized()
        }
        Action {
            text: "Zoom"
            onTriggered: bar.host.toggleWindowZoom()
        }
        Action {
            id: closeWindowAction
            readonly property var shownShortcut: StandardKey.Close
            text: "Close Window"
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: bar.host.close()
        }
        MenuItem {
            text: "Bring All to Front"
            onTriggered: operatorState.bringAllWindowsToFront()
        }
    }

    OperatorMenu {
        title: "Help"
        Action {
            text: "Search Help..."
            onTriggered: bar.host.openHelpSearch("")
        }
        Action {
            readonly property var shownShortcut: "Ctrl+/"
            text: "Fenk Help"
            shortcut: bar.ownKey(shownShortcut)
            onTriggered: bar.host.helpDialogVisible = true
        }
        MenuItem {
            text: FenkHotkeyRules.updateMenuText(bar.updateAvailable)
            visible: !bar.host.macWindowChrome
            height: visible ? implicitHeight : 0
            onTriggered: {
                if (typeof updates !== "undefined" && updates !== null)
                    updates.openReview();
            }
        }
        Action {
            text: "About Fenk Karaoke"
            onTriggered: operatorState.showAboutDialog()
        }
    }
}
