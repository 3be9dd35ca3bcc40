import QtQuick
import FenkQtQuick

// The secondary windows the operator window hosts. The larger dialogs are
// created on first use and then kept for the run, so they reopen at once
// with their own state; the others are created with the window. Each comes
// from its own document: one that cannot be loaded is reported by the
// engine with its file and line, and leaves the window and every other
// dialog working.
Item {
    id: hosted

    // The main window: its flags and focus functions.
    required property var host
    property var playbackPlayer: null

    readonly property var library: operatorState.library || null
    readonly property var recording: operatorState.recording || null
    readonly property var soundboard: operatorState.soundboard || null

    readonly property alias audienceWindow: audienceLoader.item
    readonly property alias libraryDialog: libraryLoader.item
    readonly property alias typographyPreviewDialog: typographyPreviewLoader.item
    readonly property alias djVenuesDialog: djVenuesLoader.item
    readonly property alias auditAdminPanel: auditAdminLoader.item
    readonly property alias updateReview: updateReviewLoader.item
    readonly property alias aboutDialog: aboutLoader.item
    readonly property alias helpDialog: helpLoader.item
    readonly property alias helpSearchDialog: helpSearchLoader.item
    readonly property alias settingsDialogLoader: settingsDialogLoader
    readonly property alias recordingDialogLoader: recordingDialogLoader
    readonly property alias profilesDialogLoader: profilesDialogLoader
    readonly property alias remoteQueuePanelLoader: remoteQueuePanelLoader
    readonly property alias remoteSingerManagementDialogLoader: remoteSingerManagementDialogLoader
    readonly property alias diagnosticsPanelLoader: diagnosticsPanelLoader
    readonly property alias sessionManagementDialogLoader: sessionManagementDialogLoader
    readonly property alias soundboardDialogLoader: soundboardDialogLoader
    readonly property alias fileEditorDialogLoader: fileEditorDialogLoader
    readonly property alias historyDialogLoader: historyDialogLoader
    readonly property alias statisticsDialogLoader: statisticsDialogLoader
    readonly property alias shortcutsDialogLoader: shortcutsDialogLoader
    readonly property alias mediaPreflightDialogLoader: mediaPreflightDialogLoader
    readonly property bool updateReviewVisible: updateReviewLoader.item !== null
                                                && updateReviewLoader.item.visible === true
    visible: true

    // Created with the window.
    component EagerHost: Loader {
        required property string componentName
        source: Qt.resolvedUrl(componentName + ".qml")
        asynchronous: false
    }

    // Created the first time its flag is true, then kept.
    component LazyHost: Loader {
        id: lazy
        required property string componentName
        required property bool shown
        property bool loadedOnce: false
        property bool pendingFocus: false
        property bool settingsHost: false
        active: loadedOnce || shown
        asynchronous: !(settingsHost && Qt.platform.os === "windows")
        source: Qt.resolvedUrl(componentName + ".qml")
        onLoaded: {
            if (settingsHost) {
                Qt.callLater(function() { lazy.loadedOnce = true; });
                hosted.host.runPendingSettingsDialogAction();
            } else {
                loadedOnce = true;
            }
            if (pendingFocus && shown)
                hosted.host.focusLazyDialog(lazy);
            pendingFocus = false;
        }
    }

    EagerHost {
        id: audienceLoader
        componentName: "AudienceWindow"
        onLoaded: {
            if (item.playbackPlayer !== undefined)
                item.playbackPlayer = Qt.binding(function() { return hosted.playbackPlayer; });
        }
    }
    EagerHost {
        id: libraryLoader
        componentName: "LibraryDialog"
    }
    Connections {
        target: hosted.library
        ignoreUnknownSignals: true
        function onDialogVisibleChanged() {
            if (!hosted.library.dialogVisible)
                Qt.callLater(hosted.host.restoreOperatorFocus);
        }
    }
    LazyHost {
        id: settingsDialogLoader
        componentName: "SettingsDialog"
        settingsHost: true
        shown: operatorState.settingsDialogVisible
    }
    Connections {
        target: settingsDialogLoader.item
        ignoreUnknownSignals: true
        function onTypographyPreviewRequested() {
            hosted.host.typographyPreviewVisible = true;
        }
    }
    EagerHost {
        id: typographyPreviewLoader
        componentName: "TypographyPreviewDialog"
    }
    LazyHost {
        id: recordingDialogLoader
        componentName: "RecordingDialog"
        shown: hosted.recording !== null && hosted.recording.dialogVisible === true
    }
    LazyHost {
        id: profilesDialogLoader
        componentName: "DJProfilesDialog"
        shown: operatorState.profilesDialogVisible
    }
    EagerHost {
        id: djVenuesLoader
        componentName: "DJVenuesDialog"
        onLoaded: item.objectName = "djVenuesDialog"
    }
    LazyHost {
        id: remoteQueuePanelLoader
        componentName: "RemoteQueuePanel"
        shown: operatorState.remoteQueueVisible
    }
    LazyHost {
        id: remoteSingerManagementDialogLoader
        componentName: "RemoteSingerManagementDialog"
        shown: operatorState.remoteSingerManagementVisible
    }
    LazyHost {
        id: diagnosticsPanelLoader
        componentName: "DiagnosticsPanel"
        shown: operatorState.diagnosticsVisible
    }
    // The session history view always starts hidden and locked.
    EagerHost {
        id: auditAdminLoader
        componentName: "AuditAdminPanel"
        onLoaded: operatorState.hideAuditAdmin()
    }
    LazyHost {
        id: sessionManagementDialogLoader
        componentName: "SessionManagementDialog"
        shown: operatorState.sessionDialogVisible
    }
    LazyHost {
        id: soundboardDialogLoader
        componentName: "SoundboardDialog"
        shown: hosted.soundboard !== null && hosted.soundboard.dialogVisible === true
    }
    LazyHost {
        id: fileEditorDialogLoader
        componentName: "FileEditorDialog"
        shown: operatorState.fileEditorVisible
    }
    LazyHost {
        id: historyDialogLoader
        componentName: "HistoryDialog"
        shown: operatorState.historyDialogVisible
    }
    LazyHost {
        id: statisticsDialogLoader
        componentName: "StatisticsDialog"
        shown: operatorState.statisticsDialogVisible
    }
    LazyHost {
        id: shortcutsDialogLoader
        componentName: "ShortcutsDialog"
        shown: operatorState.shortcutsDialogVisible
    }
    EagerHost {
        id: updateReviewLoader
        componentName: "UpdateReviewDialog"
    }
    Connections {
        target: typeof updates !== "undefined" ? updates : null
        ignoreUnknownSignals: true
        function onReviewRequested() {
            if (updateReviewLoader.item !== null)
                updateReviewLoader.item.open();
        }
    }
    Connections {
        target: updateReviewLoader.item
        ignoreUnknownSignals: true
        function onSettingsRequested() {
            updateReviewLoader.item.close();
            hosted.host.showSettingsPane(12, null);
        }
    }
    EagerHost {
        id: aboutLoader
        componentName: "AboutDialog"
        onLoaded: {
            if (item.transientParent !== undefined)
                item.transientParent = hosted.host;
        }
    }
    LazyHost {
        id: mediaPreflightDialogLoader
        componentName: "MediaPreflightDialog"
        shown: hosted.library !== null && hosted.library.preflightIssuesVisible === true
    }
    EagerHost {
        id: helpLoader
        componentName: "HelpDialog"
    }
    EagerHost {
        id: helpSearchLoader
        componentName: "HelpSearchDialog"
    }
    Connections {
        target: helpSearchLoader.item
        ignoreUnknownSignals: true
        function onResultActivated(chapterIndex, sectionIndex) {
            hosted.host.openHelpTopic(chapterIndex, sectionIndex);
            hosted.host.helpSearchVisible = false;
        }
    }

    // The window flags and the windows mirror each other both ways: however
    // a window was closed, setting its flag again shows it.
    component Mirror: Item {
        id: mirror
        required property var window
        required property string flag
        Binding {
            target: mirror.window
            when: mirror.window !== null
            property: "visible"
            value: hosted.host[mirror.flag]
            restoreMode: Binding.RestoreNone
        }
        Connections {
            target: mirror.window
            ignoreUnknownSignals: true
            function onVisibleChanged() {
                if (hosted.host[mirror.flag] !== mirror.window.visible)
                    hosted.host[mirror.flag] = mirror.window.visible;
            }
        }
    }
    Mirror { window: helpLoader.item; flag: "helpDialogVisible" }
    Mirror { window: helpSearchLoader.item; flag: "helpSearchVisible" }
    Mirror { window: typographyPreviewLoader.item; flag: "typographyPreviewVisible" }
}
