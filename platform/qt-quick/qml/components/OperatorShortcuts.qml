import QtQuick
import FenkQtQuick

// The operator window's keyboard bindings: one Shortcut per command row,
// the hidden alias rows of the named menu actions and the quit and close
// keys. Each row takes its keys from the configured hotkey and its fixed
// keys, follows a changed hotkey at once, and fires only while its rule
// allows; every command runs through the window's dispatcher.
Item {
    id: shortcuts

    // The main window: its dispatcher, gate, dialog flag and typing test.
    required property var host
    // The named menu actions whose learned alias keys the hidden rows add.
    property var menuActions: []
    property bool searchVisible: false
    property bool addEntryVisible: false
    property var singersPanel: null

    // Bumped when the stored hotkeys or aliases change, so every row's keys
    // are read again.
    property int hotkeyRevision: 0
    // Re-read whenever the focus moves.
    readonly property bool typing: host.activeFocusItem, host.textInputActive()
    readonly property var shortcutState: ({
        "profileGateVisible": host.profileLoginVisible,
        "operatorDialogOpen": host.operatorDialogOpen,
        "typing": typing,
        "searchVisible": searchVisible,
        "addEntryVisible": addEntryVisible,
        "tapOverrideActive": operatorState.effectsTapOverrideActive,
        "mainWindowActive": host.active,
        "venuesAvailable": operatorState.selectedDJProfileId !== "default",
        "macPlatform": Qt.platform.os === "osx",
        "actionKeyLearning": operatorState.actionKeyLearningVisible
    })
    // Every key sequence a row holds, so a menu action on the same key
    // leaves it to the row.
    readonly property var heldSequences: {
        hotkeyRevision;
        const held = [];
        for (let i = 0; i < shortcutRows.children.length; ++i) {
            const child = shortcutRows.children[i];
            if (child.rowSequences === undefined)
                continue;
            for (const sequence of child.rowSequences) {
                if (held.indexOf(sequence) < 0)
                    held.push(sequence);
            }
        }
        for (const sequence of operatorState.shortcutSequences([StandardKey.Quit, StandardKey.Close])) {
            if (held.indexOf(sequence) < 0)
                held.push(sequence);
        }
        return held;
    }

    visible: false

    Connections {
        target: operatorState
        function onHotkeysChanged() {
            shortcuts.hotkeyRevision++;
        }
    }

    component CommandRow: Item {
        id: row
        required property string rowName
        property string hotkeyId: ""
        property bool applicationWide: true
        property string shortcutName: ""
        readonly property var rowSequences: {
            shortcuts.hotkeyRevision;
            const hotkey = hotkeyId === "" ? "" : operatorState.hotkeySequence(hotkeyId);
            return operatorState.shortcutSequences(FenkHotkeyRules.shortcutEntries(rowName, hotkey));
        }
        readonly property alias shortcut: rowShortcut
        signal activated()

        Shortcut {
            id: rowShortcut
            objectName: row.shortcutName !== "" ? row.shortcutName : "shortcutRow_" + row.rowName
            sequences: row.rowSequences
            context: row.applicationWide ? Qt.ApplicationShortcut : Qt.WindowShortcut
            enabled: FenkHotkeyRules.shortcutEnabled(row.rowName, shortcuts.shortcutState)
            onActivated: row.activated()
        }
    }

    component DispatchRow: CommandRow {
        hotkeyId: rowName
        onActivated: shortcuts.host.dispatchHotkey(rowName)
    }

    Item {
        id: shortcutRows

        DispatchRow { rowName: "toggleFullscreen" }
        DispatchRow { rowName: "toggleThemeEditor" }
        DispatchRow { rowName: "showThemeEditorFullscreen" }
        DispatchRow {
            rowName: "toggleKaraokePanelMode"
            shortcutName: "commandShortcut_toggleKaraokePanelMode"
        }
        DispatchRow {
            rowName: "showRemoteSingerManagement"
            shortcutName: "commandShortcut_showRemoteSingerManagement"
        }
        CommandRow {
            rowName: "togglePreviewEqualizer"
            onActivated: shortcuts.host.dispatchHotkey("togglePreviewEqualizer")
        }
        DispatchRow {
            rowName: "toggleSingerDrawer"
            shortcutName: "commandShortcut_toggleSingerDrawer"
        }
        DispatchRow {
            rowName: "cycleFillerDeckView"
            shortcutName: "commandShortcut_cycleFillerDeckView"
        }
        DispatchRow {
            rowName: "showFillerDialog"
            shortcutName: "commandShortcut_showFillerDialog"
        }
        DispatchRow {
            rowName: "showRecordingDialog"
            shortcutName: "commandShortcut_showRecordingDialog"
        }
        DispatchRow { rowName: "showHistoryDialog" }
        DispatchRow { rowName: "showHistoryTab" }
        CommandRow {
            rowName: "tapTempoReset"
            onActivated: operatorState.resetEffectsTapTempo()
        }
        DispatchRow { rowName: "showLibraryDialog" }
        DispatchRow {
            rowName: "showStatisticsDialog"
            shortcutName: "commandShortcut_showStatisticsDialog"
        }
        CommandRow {
            rowName: "resetPanelLayout"
            onActivated: operatorState.resetShellLayout()
        }
        DispatchRow { rowName: "showSettingsDialog" }
        DispatchRow { rowName: "showMediaSettings" }
        DispatchRow { rowName: "showAudioSettings" }
        DispatchRow { rowName: "showHelpDialog" }
        DispatchRow {
            rowName: "showProfilesDialog"
            shortcutName: "commandShortcut_showProfilesDialog"
        }
        CommandRow {
            rowName: "showRemoteQueue"
            shortcutName: "commandShortcut_showRemoteQueue"
            onActivated: shortcuts.host.dispatchHotkey("showRemoteQueue")
        }
        CommandRow {
            rowName: "showVenuesDialog"
            shortcutName: "commandShortcut_showVenuesDialog"
            onActivated: shortcuts.host.dispatchHotkey("showVenuesDialog")
        }
        CommandRow {
            rowName: "toggleAudience"
            onActivated: operatorState.toggleAudience()
        }
        CommandRow {
            rowName: "toggleAudienceFullscreen"
            onActivated: operatorState.toggleAudienceFullscreen()
        }
        CommandRow {
            rowName: "auditAdmin"
            onActivated: {
                if (operatorState.auditAdminVisible)
                    operatorState.hideAuditAdmin();
                else
                    operatorState.showAuditAdmin();
            }
        }
        DispatchRow {
            rowName: "toggleFunctionKeyHotbar"
            applicationWide: false
        }
        CommandRow {
            rowName: "shortcutsList"
            applicationWide: false
            onActivated: {
                if (!shortcuts.host.profileLoginVisible && !shortcuts.host.textInputActive())
                    operatorState.showShortcutsDialog();
            }
        }
        CommandRow {
            rowName: "addSingerEntry"
            hotkeyId: "addSinger"
            applicationWide: false
            onActivated: {
                if (!shortcuts.host.dismissContextMenus())
                    shortcuts.singersPanel.toggleAddEntry();
            }
        }
        DispatchRow { rowName: "togglePlayback"; applicationWide: false }
        DispatchRow { rowName: "increasePlaybackVolume"; applicationWide: false }
        DispatchRow { rowName: "decreasePlaybackVolume"; applicationWide: false }
        DispatchRow { rowName: "jogBackward"; applicationWide: false }
        DispatchRow { rowName: "jogForward"; applicationWide: false }
        DispatchRow { rowName: "selectPreviousSinger" }
        DispatchRow { rowName: "selectNextSinger" }
        DispatchRow { rowName: "selectPreviousSingerAlt" }
        DispatchRow { rowName: "selectNextSingerAlt" }
        DispatchRow { rowName: "selectPreviousQueueSong" }
        DispatchRow { rowName: "selectNextQueueSong" }
        DispatchRow { rowName: "moveSingerUp"; applicationWide: false }
        DispatchRow { rowName: "moveSingerDown"; applicationWide: false }
        DispatchRow { rowName: "moveSongUp"; applicationWide: false }
        DispatchRow { rowName: "moveSongDown"; applicationWide: false }
        DispatchRow { rowName: "showQueueTab"; applicationWide: false }
        CommandRow {
            rowName: "macFullscreen"
            applicationWide: false
            onActivated: shortcuts.host.triggerFullscreenAction()
        }
    }

    // The learned alias keys of the named menu actions; each action keeps
    // its own key.
    Repeater {
        model: shortcuts.menuActions
        delegate: Item {
            required property var modelData
            required property int index
            Shortcut {
                sequences: {
                    shortcuts.hotkeyRevision;
                    const key = modelData.shownShortcut !== undefined ? modelData.shownShortcut : modelData.shortcut;
                    return operatorState.shortcutSequences(key, true);
                }
                context: Qt.WindowShortcut
                enabled: FenkHotkeyRules.aliasShortcutEnabled(modelData.enabled, shortcuts.host.profileLoginVisible,
                                                              index === 0)
                onActivated: modelData.trigger()
            }
        }
    }

    // The platform's Quit key ends through the quit request from any window;
    // the Close key closes the main window, which turns it into the same.
    // Behind the profile gate the gate's own Quit key brings it forward.
    Shortcut {
        objectName: "quitShortcut"
        sequences: [StandardKey.Quit]
        context: Qt.ApplicationShortcut
        enabled: !shortcuts.host.profileLoginVisible
        onActivated: shortcuts.host.requestQuit()
    }
    Shortcut {
        objectName: "closeWindowShortcut"
        sequences: [StandardKey.Close]
        context: Qt.WindowShortcut
        onActivated: shortcuts.host.close()
    }
}
