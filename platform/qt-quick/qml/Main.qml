import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Window
import QtMultimedia
import Fenk.Lyrics
import FenkQtQuick
import FenkQtQuick.Playback

// The operator main window: the only root object of the interface engine.
// It draws its own frame on every platform, keeps the window mode in step
// with the stored open mode, routes every way of quitting through
// requestQuit() and lays out the workspace. The rules are FenkWindowRules'
// plans; this scene applies them.
ApplicationWindow {
    id: root

    signal quitAccepted()

    property bool quitApproved: false
    readonly property bool profileLoginVisible: operatorState.startupProfileSelectionRequired
    readonly property bool updateReviewVisible: hostedDialogs.updateReviewVisible
    property bool themeEditorVisible: false
    property bool themeEditorFullscreen: false
    property bool typographyPreviewVisible: false
    readonly property real themeEditorTargetWidth: FenkHotkeyRules.themeEditorWidth(width, themeEditorFullscreen)
    readonly property real leftDrawerReserve: themeEditor.width + (profileLoginVisible ? 0 : venueSingerDrawer.width)
    property bool operatorFullscreen: false
    property bool windowModeInitialized: false
    property bool restoringWindowMode: false
    property bool fullscreenMenuRevealed: false
    // The visibility the window system last reported.
    property int windowVisibility: Window.Hidden
    readonly property var chromePlan: FenkWindowRules.chromeVisibility(profileLoginVisible, operatorFullscreen,
                                                                       fullscreenMenuRevealed)
    readonly property bool customChromeVisible: chromePlan.customChromeVisible
    readonly property var titleBarPlan: FenkWindowRules.titleBar(customChromeVisible, macWindowChrome,
                                                                 customTitleBar.width, mainMenuBar.implicitWidth,
                                                                 mainMenuBar.implicitHeight,
                                                                 sessionTitleName.height)
    readonly property bool compactTitleMenus: titleBarPlan.compactMenus
    readonly property int customChromeHeight: titleBarPlan.height
    readonly property int resizeBorderWidth: 7
    readonly property bool macWindowChrome: Qt.platform.os === "osx"
    property bool dialogFocusRestorePending: false
    property bool helpDialogVisible: false
    property bool helpSearchVisible: false
    property var pendingSettingsDialogAction: null
    property string assistBarMode: "tonight"
    readonly property bool tonightBarVisible: assistBarMode === "tonight"
    readonly property bool hotkeyBarVisible: assistBarMode === "hotkeys" && operatorState.functionKeyHotbarVisible
    readonly property string assistBarMenuText: assistBarMode === "tonight" ? "Show Hotkey Bar"
                                              : assistBarMode === "hotkeys" ? "Hide Top Bar" : "Show Tonight Bar"
    // The controllers of the library, soundboard and recording may not exist
    // yet; an absent one has no dialog open.
    readonly property var libraryController: operatorState.library || null
    readonly property var soundboardController: operatorState.soundboard || null
    readonly property var recordingController: operatorState.recording || null
    readonly property bool libraryDialogOpen: libraryController !== null && libraryController.dialogVisible === true
    readonly property bool operatorDialogOpen: operatorState.settingsDialogVisible
                                               || operatorState.profilesDialogVisible
                                               || operatorState.remoteQueueVisible
                                               || operatorState.diagnosticsVisible
                                               || operatorState.auditAdminGateVisible
                                               || operatorState.auditAdminVisible
                                               || operatorState.sessionDialogVisible
                                               || operatorState.fillerDialogVisible
                                               || operatorState.fileEditorVisible
                                               || operatorState.historyDialogVisible
                                               || operatorState.statisticsDialogVisible
                                               || operatorState.shortcutsDialogVisible
                                               || operatorState.aboutDialogVisible
                                               || libraryDialogOpen
                                               || (libraryController !== null
                                                   && libraryController.preflightIssuesVisible === true)
                                               || (soundboardController !== null
                                                   && soundboardController.dialogVisible === true)
                                               || (recordingController !== null
                                                   && recordingController.dialogVisible === true)
                                               || themeEditorVisible || updateReviewVisible || helpDialogVisible
                                               || helpSearchVisible || typographyPreviewVisible || profileLoginVisible
                                               || singersPanel.dialogOpen || queuePanel.partnersEditorVisible
                                               || playbackPanel.separateWindowVisible
                                               || quitConfirmation.visible
                                               || operatorConfirmations.anyVisible
    readonly property var quitShortcutSequence: StandardKey.Quit
    readonly property bool appThemeFrameVisible: ["fifties", "lcars", "knightRider", "knightRiderSteel"]
                                                 .indexOf(operatorState.themeBasePreset) >= 0
    readonly property string themeBodyFont: FenkThemeLibrary.bodyFont
    readonly property string themeTitleFont: FenkThemeLibrary.titleFont

    function applyWindowSteps(steps) {
        for (const step of steps) {
            switch (step) {
            case "setAssistHotkeys": assistBarMode = "hotkeys"; break;
            case "markModeInitialized": windowModeInitialized = true; break;
            case "applyOpenMode": applyOperatorWindowOpenMode(); break;
            case "activateProfileGate": profileLoginPanel.activateGate(); break;
            case "beginRestoring": restoringWindowMode = true; break;
            case "endRestoring": restoringWindowMode = false; break;
            case "setOperatorFullscreen": operatorFullscreen = true; break;
            case "clearOperatorFullscreen": operatorFullscreen = false; break;
            case "clearMenuReveal": fullscreenMenuRevealed = false; break;
            case "showFullScreen": showFullScreen(); break;
            case "showMaximized": showMaximized(); break;
            case "showNormal": showNormal(); break;
            case "show": show(); break;
            case "deferBorderlessGeometry": Qt.callLater(applyWindowsBorderlessFullscreenGeometry); break;
            case "writeModeFullscreen": operatorState.operatorWindowOpenMode = "fullscreen"; break;
            case "writeModeMaximized": operatorState.operatorWindowOpenMode = "maximized"; break;
            case "raise": raise(); break;
            case "requestActivate": requestActivate(); break;
            }
        }
    }

    function runStartupStep() {
        applyWindowSteps(FenkWindowRules.startupSteps(operatorState.functionKeyHotbarVisible, profileLoginVisible));
    }

    function applyOperatorWindowOpenMode() {
        applyWindowSteps(FenkWindowRules.openModeSteps(windowModeInitialized, operatorState.operatorWindowOpenMode,
                                                       Qt.platform.os));
    }

    function enterOperatorFullscreen() {
        applyWindowSteps(FenkWindowRules.enterFullscreenSteps(Qt.platform.os));
    }

    function leaveOperatorFullscreen() {
        applyWindowSteps(FenkWindowRules.leaveFullscreenSteps());
    }

    function applyWindowsBorderlessFullscreenGeometry() {
        const target = root.screen ? root.screen : Qt.application.screens[0];
        if (!target)
            return;
        root.visibility = Window.Windowed;
        root.x = target.virtualX;
        root.y = target.virtualY;
        root.width = target.width;
        root.height = target.height;
        raise();
        requestActivate();
    }

    function toggleFullscreen() {
        operatorState.operatorWindowOpenMode = FenkWindowRules.toggledOpenMode(operatorFullscreen);
    }

    function cycleOperatorWindowOpenMode() {
        toggleFullscreen();
    }

    function toggleWindowZoom() {
        applyWindowSteps(FenkWindowRules.zoomSteps(windowVisibility === Window.Maximized));
    }

    function bringFenkForward() {
        const historyWindow = hostedDialogs.historyDialogLoader.item;
        const statisticsWindow = hostedDialogs.statisticsDialogLoader.item;
        const plan = FenkWindowRules.bringForward(windowModeInitialized, Qt.platform.os, visible,
                                                  windowVisibility === Window.Minimized, operatorFullscreen,
                                                  operatorState.settingsDialogVisible, libraryDialogOpen,
                                                  historyWindow !== null && historyWindow.visible === true,
                                                  statisticsWindow !== null && statisticsWindow.visible === true);
        applyWindowSteps(plan.steps);
        switch (plan.raisedDialog) {
        case "settings": focusLazyDialog(hostedDialogs.settingsDialogLoader); break;
        case "library":
            if (hostedDialogs.libraryDialog !== null) {
                hostedDialogs.libraryDialog.raise();
                hostedDialogs.libraryDialog.requestActivate();
            }
            break;
        case "history": focusLazyDialog(hostedDialogs.historyDialogLoader); break;
        case "statistics": focusLazyDialog(hostedDialogs.statisticsDialogLoader); break;
        }
    }

    function requestQuit() {
        const steps = FenkWindowRules.quitSteps(profileLoginVisible, operatorState.quitProtectionEnabled,
                                                quitApproved, visible, quitConfirmation.opened
                                                || quitConfirmation.visible);
        for (const step of steps) {
            switch (step) {
            case "activateProfileGate": profileLoginPanel.activateGate(); break;
            case "showWindow": show(); break;
            case "raiseWindow": raise(); break;
            case "activateWindow": requestActivate(); break;
            case "openConfirmation": quitConfirmation.open(); break;
            case "emitQuitAccepted": quitAccepted(); break;
            }
        }
    }

    // --- Keyboard commands ------------------------------------------------

    // The operator types while the focus sits in a shown editor.
    function textInputActive() {
        const focused = root.activeFocusItem;
        if (!focused)
            return false;
        let editor = false;
        for (let item = focused; item; item = item.parent) {
            if (item.visible === false)
                return false;
            if (typeof item.cursorPosition === "number" || typeof item.selectedText === "string"
                    || typeof item.inputMethodComposing === "boolean")
                editor = true;
        }
        return editor;
    }

    function hotkeyAllowedWhileEditing(actionId) {
        return FenkHotkeyRules.hotkeyAllowedWhileEditing(actionId);
    }

    function menuShortcutForHotkey(actionId) {
        return FenkHotkeyRules.menuShortcutForHotkey(operatorState.hotkeySequence(actionId));
    }

    function typeToSearchText(text) {
        return FenkHotkeyRules.typeToSearchText(text);
    }

    function openSongSearch(initialText) {
        searchOverlay.openWithText(initialText === undefined || initialText === null ? "" : initialText);
    }

    function triggerFullscreenAction() {
        mainMenuBar.fullscreenWindowAction.trigger();
    }

    function lazyDialogHost(name) {
        switch (name) {
        case "remoteSingerManagement":
            return [hostedDialogs.remoteSingerManagementDialogLoader, operatorState.remoteSingerManagementVisible,
                    operatorState.showRemoteSingerManagement, operatorState.hideRemoteSingerManagement];
        case "history":
            return [hostedDialogs.historyDialogLoader, operatorState.historyDialogVisible,
                    operatorState.showHistoryDialog, operatorState.hideHistoryDialog];
        case "statistics":
            return [hostedDialogs.statisticsDialogLoader, operatorState.statisticsDialogVisible,
                    operatorState.showStatisticsDialog, operatorState.hideStatisticsDialog];
        case "profiles":
            return [hostedDialogs.profilesDialogLoader, operatorState.profilesDialogVisible,
                    operatorState.showProfilesDialog, operatorState.hideProfilesDialog];
        case "remoteQueue":
            return [hostedDialogs.remoteQueuePanelLoader, operatorState.remoteQueueVisible,
                    operatorState.showRemoteQueue, operatorState.hideRemoteQueue];
        case "settings":
            return [hostedDialogs.settingsDialogLoader, operatorState.settingsDialogVisible,
                    operatorState.showSettingsDialog, operatorState.hideSettingsDialog];
        case "recording":
            return recordingController === null ? null
                : [hostedDialogs.recordingDialogLoader, recordingController.dialogVisible === true,
                   recordingController.showDialog, recordingController.hideDialog];
        }
        return null;
    }

    function dispatchHotkey(actionId) {
        const plan = FenkHotkeyRules.dispatch(actionId, profileLoginVisible, textInputActive());
        switch (plan.command) {
        case "addSinger":
            if (!dismissContextMenus())
                singersPanel.showAddEntry();
            break;
        case "activatePrimaryPlayback": operatorState.activatePrimaryPlaybackControl(); break;
        case "volume":
            operatorState.musicVolume = FenkHotkeyRules.playbackVolume(operatorState.musicVolume, plan.delta > 0);
            break;
        case "resetFontSize": operatorState.applicationFontSize = FenkHotkeyRules.defaultApplicationFontSize(); break;
        case "triggerFullscreenAction": triggerFullscreenAction(); break;
        case "jog": operatorState.jogPlayback(plan.delta * operatorState.jogSeconds); break;
        case "moveSinger": singersPanel.moveSelected(plan.delta); break;
        case "moveSong": queuePanel.moveSelected(plan.delta); break;
        case "selectSinger": singersPanel.selectRelative(plan.delta); break;
        case "selectQueueSong": queuePanel.selectRelative(plan.delta); break;
        case "openSearch": openSongSearch(""); break;
        case "toggleThemeEditor": toggleThemeEditor(); break;
        case "showThemeEditorFullscreen": showThemeEditorFullscreen(); break;
        case "toggleKaraokePanelMode": operatorState.toggleKaraokePanelMode(); break;
        case "toggleSingerDrawer": toggleSingerDrawer(); break;
        case "cycleFillerDeckView": operatorState.cycleFillerDeckView(); break;
        case "dialogToggle":
            if (plan.dialog === "filler")
                toggleFocusedDialog(null, operatorState.fillerDialogVisible, operatorState.showFillerDialog,
                                    operatorState.hideFillerDialog, fillerPanel.dialogActive);
            else if (libraryController !== null)
                toggleFocusedDialog(hostedDialogs.libraryDialog, libraryDialogOpen, libraryController.showDialog,
                                    libraryController.hideDialog);
            break;
        case "lazyDialogToggle": {
            const dialog = lazyDialogHost(plan.dialog);
            if (dialog !== null)
                toggleLazyFocusedDialog(dialog[0], dialog[1], dialog[2], dialog[3]);
            break;
        }
        case "focusQueue": queuePanel.focusQueue(); break;
        case "showHistoryTab":
            if (compactUtility.visible)
                compactUtility.showHistory();
            else
                operatorState.showHistoryDialog();
            break;
        case "showHelp": helpDialogVisible = true; break;
        case "cycleAssistBar": cycleAssistBar(); break;
        case "showMediaSettings": showMediaSettings(); break;
        case "showAudioSettings": showAudioSettings(); break;
        case "togglePreviewEqualizer":
            if (typeof playbackPanel.toggleSeparateWindow === "function")
                playbackPanel.toggleSeparateWindow();
            break;
        case "showVenues":
            if (operatorState.selectedDJProfileId !== "default")
                showVenuesDialog();
            break;
        }
    }

    // --- Hosted dialogs ---------------------------------------------------

    function toggleFocusedDialog(dialogWindow, visible, showAction, hideAction, activeOverride) {
        const exists = dialogWindow !== null && dialogWindow !== undefined;
        const decision = FenkHotkeyRules.dialogToggle(visible, exists,
                                                      exists && operatorState.focusedWindow === dialogWindow,
                                                      exists && dialogWindow.active === true, activeOverride, false);
        if (decision === "hide") {
            hideAction();
            Qt.callLater(restoreOperatorFocus);
            return;
        }
        showAction();
        Qt.callLater(function() {
            if (!exists)
                return;
            dialogWindow.raise();
            dialogWindow.requestActivate();
        });
    }

    function toggleLazyFocusedDialog(dialogLoader, visible, showAction, hideAction, activeOverride) {
        const dialogWindow = dialogLoader.item;
        const exists = dialogWindow !== null && dialogWindow !== undefined;
        const decision = FenkHotkeyRules.dialogToggle(visible, exists,
                                                      exists && operatorState.focusedWindow === dialogWindow,
                                                      exists && dialogWindow.active === true, activeOverride, true);
        if (decision === "hide") {
            hideAction();
            Qt.callLater(restoreOperatorFocus);
            return;
        }
        showAction();
        if (decision === "showPendingFocus")
            dialogLoader.pendingFocus = true;
        else
            Qt.callLater(focusLazyDialog, dialogLoader);
    }

    function focusLazyDialog(dialogLoader) {
        const dialogWindow = dialogLoader.item;
        if (dialogWindow === null || dialogWindow === undefined)
            return;
        dialogWindow.raise();
        dialogWindow.requestActivate();
    }

    function toggleSettingsDialog() {
        toggleLazyFocusedDialog(hostedDialogs.settingsDialogLoader, operatorState.settingsDialogVisible,
                                operatorState.showSettingsDialog, operatorState.hideSettingsDialog);
    }

    // One slot: a later action replaces the queued one, and several
    // deferred runs before the next turn are one run.
    function queueSettingsDialogAction(action) {
        pendingSettingsDialogAction = action;
        Qt.callLater(runPendingSettingsDialogAction);
    }

    function runPendingSettingsDialogAction() {
        const settingsWindow = hostedDialogs.settingsDialogLoader.item;
        if (settingsWindow === null || settingsWindow === undefined || pendingSettingsDialogAction === null)
            return;
        const action = pendingSettingsDialogAction;
        pendingSettingsDialogAction = null;
        action(settingsWindow);
    }

    function showSettingsPane(paneIndex, paneSelector) {
        operatorState.settingsPaneIndex = paneIndex;
        operatorState.showSettingsDialog();
        queueSettingsDialogAction(function(settingsWindow) {
            if (paneSelector)
                paneSelector(settingsWindow);
            settingsWindow.raise();
            settingsWindow.requestActivate();
        });
    }

    function showSettingsFixTarget(paneIndex, paneSelector, searchText) {
        showSettingsPane(paneIndex, paneSelector);
        queueSettingsDialogAction(function(settingsWindow) {
            if (paneSelector)
                paneSelector(settingsWindow);
            settingsWindow.applySettingsSearch(searchText === undefined || searchText === null ? "" : searchText);
            settingsWindow.raise();
            settingsWindow.requestActivate();
        });
    }

    function showMediaSettings() {
        showSettingsPane(2, function(settingsWindow) { settingsWindow.showMediaTab(); });
    }

    function showAudioSettings() {
        showSettingsPane(3, function(settingsWindow) { settingsWindow.showAudioTab(); });
    }

    function showVenuesDialog() {
        if (hostedDialogs.djVenuesDialog !== null)
            hostedDialogs.djVenuesDialog.showVenues();
    }

    function openHelpSearch(initialText) {
        if (hostedDialogs.helpSearchDialog !== null)
            hostedDialogs.helpSearchDialog.openWithQuery(initialText === undefined ? "" : initialText);
    }

    function openHelpTopic(chapterIndex, sectionIndex) {
        helpDialogVisible = true;
        if (hostedDialogs.helpDialog !== null)
            hostedDialogs.helpDialog.showTopic(chapterIndex, sectionIndex === undefined ? -1 : sectionIndex);
    }

    function applyDrawerPlan(plan) {
        venueSingerDrawer.open = plan.singerDrawerOpen;
        themeEditorVisible = plan.themeEditorVisible;
        themeEditorFullscreen = plan.themeEditorFullscreen;
        if (plan.focusWorkspace)
            operatorWorkspace.forceActiveFocus();
    }

    function toggleThemeEditor() {
        applyDrawerPlan(FenkHotkeyRules.themeEditorToggle(themeEditorVisible, themeEditorFullscreen,
                                                          venueSingerDrawer.open));
    }

    function showThemeEditorFullscreen() {
        applyDrawerPlan(FenkHotkeyRules.themeEditorFullscreen());
    }

    function toggleSingerDrawer() {
        applyDrawerPlan(FenkHotkeyRules.singerDrawerToggle(themeEditorVisible, themeEditorFullscreen,
                                                           venueSingerDrawer.open));
    }

    function restoreOperatorFocus() {
        if (FenkHotkeyRules.focusReturn(searchOverlay.visible, operatorDialogOpen, textInputActive()))
            operatorWorkspace.forceActiveFocus();
    }

    function contextMenusVisible() {
        return queuePanel.queueContextVisible || singersPanel.singerContextVisible;
    }

    // At most one menu per call, the queue panel's first.
    function dismissContextMenus() {
        switch (FenkHotkeyRules.contextMenuDismissal(queuePanel.queueContextVisible, singersPanel.singerContextVisible,
                                                     false)) {
        case "queue": return queuePanel.closeContextMenu();
        case "singers": return singersPanel.closeContextMenu();
        }
        return false;
    }

    function dismissContextMenusOutside(sourceItem, x, y) {
        const inside = queuePanel.contextMenuContainsPoint(sourceItem, x, y)
                       || singersPanel.contextMenuContainsPoint(sourceItem, x, y);
        return inside ? false : dismissContextMenus();
    }

    // The menus and keys as the automation harness reads them.
    function uiParitySnapshot() {
        function shortcutText(action) {
            if (!action)
                return "";
            const shown = action.shownShortcut !== undefined ? action.shownShortcut : action.shortcut;
            if (shown === undefined || shown === null || shown === "")
                return "";
            const texts = operatorState.shortcutSequences(shown);
            return texts.length > 0 ? texts[0] : "";
        }
        function entries(menu) {
            const items = [];
            for (let i = 0; i < menu.count; ++i) {
                const entry = menu.itemAt(i);
                if (entry.subMenu)
                    items.push({ "text": entry.subMenu.title, "items": entries(entry.subMenu), "shortcut": "" });
                else if (entry.menuSeparator === true)
                    items.push({ "separator": true });
                else
                    items.push({ "text": entry.text, "shortcut": shortcutText(entry.action) });
            }
            return items;
        }
        const menus = [];
        for (let i = 0; i < mainMenuBar.count; ++i) {
            const menu = mainMenuBar.menuAt(i);
            menus.push({ "title": menu.title, "items": entries(menu) });
        }
        return { "platform": Qt.platform.os, "menus": menus, "hotkeys": operatorState.hotkeyRows,
                 "functionKeys": operatorState.functionKeyHotbarRows, "passed": true };
    }

    function cycleAssistBar() {
        const next = FenkSceneRules.assistBarCycle(assistBarMode);
        assistBarMode = next.mode;
        operatorState.functionKeyHotbarVisible = next.functionKeyHotbarVisible;
    }

    // The focus leaves any text field first, so a hotbar key runs its action
    // even when that action is not allowed while typing.
    function activateHotbarAction(actionId) {
        operatorWorkspace.forceActiveFocus();
        root.dispatchHotkey(actionId);
    }

    function openTonightBarTarget(target) {
        operatorWorkspace.forceActiveFocus();
        if (target === "audience-ads")
            root.showSettingsFixTarget(13, function(window) { window.showAdsTab(); }, "ad cards");
    }

    width: Math.min(layout.defaultWidth, Screen.desktopAvailableWidth)
    height: Math.min(layout.defaultHeight, Screen.desktopAvailableHeight)
    minimumWidth: Math.min(Screen.desktopAvailableWidth, layout.operatorMinWidth)
    minimumHeight: Math.min(Screen.desktopAvailableHeight, layout.operatorMinHeight)
    visibility: Window.Hidden
    flags: Qt.Window | Qt.FramelessWindowHint
           | (operatorFullscreen && Qt.platform.os === "windows" ? Qt.WindowStaysOnTopHint : 0)
    title: FenkWindowRules.windowTitle(operatorState.sessionDisplayName, operatorState.profileName,
                                       operatorState.activeDJVenueName)
    color: operatorState.canvasColor
    menuBar: macWindowChrome ? mainMenuBar : null

    Component.onCompleted: Qt.callLater(runStartupStep)

    // The window is never closed past the quit path.
    onClosing: function(close) {
        close.accepted = false;
        requestQuit();
    }

    onActiveChanged: {
        if (active)
            Qt.callLater(restoreOperatorFocus);
    }

    Connections {
        target: operatorState
        function onActionKeyAliasActivated(actionId) {
            root.dispatchHotkey(actionId);
        }
        function onSongSearchRequested() {
            root.openSongSearch("");
        }
    }

    // Opens the windows chosen to open at start once, at the first tick
    // that finds no profile gate.
    Timer {
        id: startupOpenWindowsTimer
        objectName: "startupOpenWindowsTimer"
        interval: 300
        repeat: true
        running: true
        onTriggered: {
            if (!FenkHotkeyRules.startupWindowsOpen(root.profileLoginVisible))
                return;
            operatorState.openStartupWindows();
            if (operatorState.startupOpenWindowEnabled("equalizer")
                    && typeof playbackPanel.showEqualizerWindow === "function")
                playbackPanel.showEqualizerWindow();
            stop();
        }
    }

    onVisibilityChanged: function(shown) {
        windowVisibility = shown;
        applyWindowSteps(FenkWindowRules.visibilitySteps(windowModeInitialized, restoringWindowMode, Qt.platform.os,
                                                         shown, operatorFullscreen));
    }

    // The karaoke route: the player itself stays silent; its decoded audio
    // goes through the main deck's processor, whose volume this follows.
    Item {
        id: qtPlaybackAudio
        visible: false
        readonly property real targetVolume: operatorState.effectiveMusicVolume
        readonly property real volume: 0
        property real outputVolume: targetVolume
        Behavior on outputVolume {
            NumberAnimation {
                duration: FenkWindowRules.routeVolumeGlideMilliseconds(operatorState.crossfadeEnabled,
                                                                       operatorState.playbackStatus)
            }
        }
        onOutputVolumeChanged: operatorState.setMainAudioRouteVolume(outputVolume)
        Component.onCompleted: operatorState.setMainAudioRouteVolume(outputVolume)
    }

    KaraokeMediaPlayer {
        id: qtPlaybackPlayer
        objectName: "karaokeMediaPlayer"

        property bool reachedEnd: false
        property string lastRequestedState: "stopped"
        property real pendingRecoveryPosition: 0

        function loadCurrentSource() {
            presentationClock.reset(0);
            operatorState.mainAudioPipeline.reset();
            reachedEnd = false;
            if (uiSmokeMode || operatorState.currentPath === "") {
                setSourceDevice(null, "");
                syncWithCore();
                return;
            }
            setSourceDevice(operatorState.currentMediaDevice, operatorState.currentMediaUrl);
            selectEmbeddedMediaTracks();
            syncWithCore();
        }

        function syncWithCore() {
            const plan = FenkWindowRules.transportSync(operatorState.playbackStatus, lastRequestedState, reachedEnd,
                                                       operatorState.currentPath === "", playbackState);
            reachedEnd = plan.reachedEnd;
            lastRequestedState = plan.lastRequestedState;
            operatorState.mainAudioPipeline.setTransportState(operatorState.playbackStatus);
            switch (plan.action) {
            case "stop": stop(); break;
            case "play": play(); break;
            case "pause": pause(); break;
            }
        }

        function selectEmbeddedMediaTracks() {
            const choice = FenkWindowRules.embeddedTracks(operatorState.currentCdgPath === "",
                                                          operatorState.lyricCues.length === 0,
                                                          videoTracks.length, subtitleTracks.length);
            activeVideoTrack = choice.videoTrack;
            activeSubtitleTrack = choice.subtitleTrack;
        }

        function applyRecoveryPosition() {
            const target = FenkWindowRules.recoveryPosition(
                pendingRecoveryPosition, seekable,
                mediaStatus === KaraokeMediaPlayer.LoadedMedia || mediaStatus === KaraokeMediaPlayer.BufferedMedia,
                duration);
            if (target === null || target === undefined)
                return;
            pendingRecoveryPosition = 0;
            setPosition(target);
        }

        function anchorPresentation() {
            presentationClock.anchor(position, playbackRate, FenkWindowRules.presentationAdvancing(
                                         playbackState === KaraokeMediaPlayer.PlayingState,
                                         mediaStatus === KaraokeMediaPlayer.BufferedMedia,
                                         pendingRecoveryPosition, reachedEnd), duration);
        }

        deck: operatorState.mainAudioBufferOutput
        playbackRate: operatorState.playbackTempo

        onPositionChanged: anchorPresentation()
        onPlaybackStateChanged: anchorPresentation()
        onPlaybackRateChanged: anchorPresentation()
        onDurationChanged: anchorPresentation()
        onTracksChanged: selectEmbeddedMediaTracks()
        onSourceChanged: {
            presentationClock.reset(0);
            selectEmbeddedMediaTracks();
            syncWithCore();
            anchorPresentation();
        }
        onMediaStatusChanged: {
            anchorPresentation();
            applyRecoveryPosition();
            selectEmbeddedMediaTracks();
            if (mediaStatus === KaraokeMediaPlayer.EndOfMedia
                    && FenkWindowRules.endOfMediaFinishes(operatorState.playbackStatus)) {
                reachedEnd = true;
                operatorState.mainAudioPipeline.finishStream();
            }
        }
        onErrorOccurred: function(error, errorString) {
            if (error !== KaraokeMediaPlayer.NoError)
                operatorState.reportPlaybackError(errorString);
        }
        // Copied once: a live binding would turn ordinary progress into a
        // stale seek at the next load.
        Component.onCompleted: {
            // The window finishes the main deck's stream itself (above).
            if (operatorState.mainAudioPipeline)
                operatorState.mainAudioPipeline.setFinishesStreamAtEndOfMedia(false);
            pendingRecoveryPosition = operatorState.playbackPositionMilliseconds;
            applyRecoveryPosition();
            loadCurrentSource();
        }
    }

    Connections {
        target: operatorState.mainAudioPipeline
        function onDrained() {
            if (qtPlaybackPlayer.reachedEnd)
                operatorState.finishCurrentPlayback();
        }
    }

    // Soundboard clips sound from the controller's in-memory buffer on the
    // default output, outside the processed chain.
    AudioOutput {
        id: soundboardAudio
        volume: 1.0
        muted: smokeAudioMuted
    }
    MediaPlayer {
        id: soundboardPlayer
        objectName: "soundboardMediaPlayer"
        audioOutput: soundboardAudio

        property string loadedSoundboardUrl: ""

        // The source is set before the device: the source property keeps
        // its own URL and does not follow setSourceDevice. A clip that ended
        // by itself stays attached until the next one, so its output plays
        // out the tail it still holds.
        function loadCurrentSource() {
            const clip = operatorState.soundboard;
            const requested = clip ? clip.mediaUrl.toString() : "";
            const plan = FenkWindowRules.soundboardAttach(uiSmokeMode, requested, loadedSoundboardUrl,
                                                          !!clip && clip.mediaDevice !== null,
                                                          mediaStatus === MediaPlayer.EndOfMedia);
            switch (plan.action) {
            case "detach":
                source = "";
                loadedSoundboardUrl = "";
                break;
            case "holdEnded":
                loadedSoundboardUrl = "";
                break;
            case "attach":
                source = "";
                source = clip.mediaUrl;
                setSourceDevice(clip.mediaDevice, clip.mediaUrl);
                loadedSoundboardUrl = plan.loadedUrl;
                play();
                break;
            }
        }

        onSourceChanged: function() {
            if (source.toString() !== "")
                play();
            else
                stop();
        }
        onMediaStatusChanged: {
            if (mediaStatus === MediaPlayer.EndOfMedia)
                operatorState.soundboard.finishClip();
        }
        onErrorOccurred: function(error, errorString) {
            if (error !== MediaPlayer.NoError)
                operatorState.soundboard.reportError(errorString);
        }
    }

    // Every handler compares before it acts: the state sends several of
    // these in a row and a general change after every refresh.
    Connections {
        target: operatorState
        function onCurrentMediaSourceChanged() {
            qtPlaybackPlayer.loadCurrentSource();
        }
        function onLyricTimelineChanged() {
            qtPlaybackPlayer.selectEmbeddedMediaTracks();
        }
        function onPlaybackProgressChanged() {
            if (FenkWindowRules.progressMovesClock(uiSmokeMode,
                                                   qtPlaybackPlayer.playbackState === KaraokeMediaPlayer.PlayingState))
                presentationClock.reset(operatorState.playbackPositionMilliseconds);
        }
        function onPlaybackControlsChanged() {
            qtPlaybackPlayer.syncWithCore();
            operatorState.setMainAudioRouteVolume(qtPlaybackAudio.outputVolume);
        }
        function onChanged() {
            qtPlaybackPlayer.selectEmbeddedMediaTracks();
            qtPlaybackPlayer.syncWithCore();
            soundboardPlayer.loadCurrentSource();
            operatorState.setMainAudioRouteVolume(qtPlaybackAudio.outputVolume);
            const focus = FenkWindowRules.focusRestore(root.operatorDialogOpen, root.dialogFocusRestorePending);
            root.dialogFocusRestorePending = focus.pending;
            if (focus.restore)
                Qt.callLater(operatorWorkspace.forceActiveFocus);
        }
        function onSeekRequested(positionMilliseconds) {
            operatorState.mainAudioPipeline.reset();
            qtPlaybackPlayer.reachedEnd = false;
            qtPlaybackPlayer.setPosition(positionMilliseconds);
            presentationClock.reset(positionMilliseconds);
        }
        function onRestorePlaybackPositionRequested(positionMilliseconds) {
            qtPlaybackPlayer.pendingRecoveryPosition = positionMilliseconds;
            qtPlaybackPlayer.applyRecoveryPosition();
        }
        function onOperatorWindowOpenModeChanged() {
            root.applyOperatorWindowOpenMode();
        }
    }

    // Turning the hotbar flag on shows the hotbar at once; turning it off
    // while the hotbar shows hides the row.
    Connections {
        target: operatorState
        function onChanged() {
            const mode = FenkSceneRules.assistBarModeInStep(root.assistBarMode,
                                                            operatorState.functionKeyHotbarVisible);
            if (mode !== root.assistBarMode)
                root.assistBarMode = mode;
        }
    }

    // One clock for the CD+G and lyric presentation: anchored by the
    // player, sampled once per rendered frame while the media advances.
    PresentationClock {
        id: presentationClock
        onSourceTimeChanged: operatorState.updatePresentationTime(sourceTime)
    }
    FrameAnimation {
        running: !uiSmokeMode && presentationClock.advancing && operatorState.currentPath !== ""
        onTriggered: {
            presentationClock.sample();
            operatorState.updatePresentationTime(presentationClock.sourceTime);
        }
    }
    Timer {
        interval: 100
        repeat: true
        running: operatorState.currentPath !== "" && qtPlaybackPlayer.pendingRecoveryPosition <= 0
        onTriggered: {
            operatorState.updatePlaybackProgress(qtPlaybackPlayer.position, qtPlaybackPlayer.duration);
            if (qtPlaybackPlayer.playbackState !== KaraokeMediaPlayer.PlayingState)
                operatorState.updatePresentationTime(qtPlaybackPlayer.position);
        }
    }

    OperatorConfirmationDialog {
        id: quitConfirmation
        objectName: "quitConfirmation"

        property int focusedQuitButton: 0

        function focusQuitButton(index) {
            focusedQuitButton = index;
            if (index === 1)
                yesQuitButton.forceActiveFocus();
            else
                noQuitButton.forceActiveFocus();
        }

        function activateFocusedQuitButton() {
            if (focusedQuitButton === 1)
                accept();
            else
                reject();
        }

        title: "Quit Fenk?"
        width: Math.min(500, root.width - 64)
        standardButtons: Dialog.NoButton
        onAboutToShow: focusedQuitButton = 0
        onOpened: Qt.callLater(focusQuitButton, 0)
        onAccepted: {
            root.quitApproved = true;
            root.quitAccepted();
        }

        background: Rectangle {
            radius: 8
            color: operatorState.surfaceColor
            border.width: 1
            border.color: operatorState.borderColor
            ThemeMaterial {
                anchors.fill: parent
                materialLayer: "raised"
                cornerRadius: 8
                rail: Math.max(4, operatorState.chromeThickness)
                drawTrim: true
            }
        }

        contentItem: ColumnLayout {
            spacing: 22
            implicitWidth: 452
            focus: true
            Keys.onPressed: function(event) {
                const plan = FenkWindowRules.quitConfirmationKey(event.key, quitConfirmation.focusedQuitButton);
                switch (plan.action) {
                case "reject": quitConfirmation.reject(); break;
                case "accept": quitConfirmation.accept(); break;
                case "focus": quitConfirmation.focusQuitButton(plan.index); break;
                default: return;
                }
                event.accepted = true;
            }

            ThemeText {
                Layout.fillWidth: true
                topPadding: 20
                leftPadding: 24
                rightPadding: 24
                text: "Save the current session and quit Fenk?"
                color: operatorState.textPrimaryColor
                font.pixelSize: FenkThemeLibrary.scaledPixelSize(15, "small")
                wrapMode: Text.WordWrap
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.bottomMargin: 22
                spacing: 12
                OperatorButton {
                    id: noQuitButton
                    objectName: "noQuitButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 42
                    text: "No, Stay"
                    activeFocusOnTab: true
                    selected: quitConfirmation.focusedQuitButton === 0 || activeFocus
                    Keys.onTabPressed: quitConfirmation.focusQuitButton(1)
                    Keys.onBacktabPressed: quitConfirmation.focusQuitButton(1)
                    onActiveFocusChanged: if (activeFocus) quitConfirmation.focusedQuitButton = 0
                    onClicked: quitConfirmation.reject()
                }
                OperatorButton {
                    id: yesQuitButton
                    objectName: "yesQuitButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 42
                    text: "Yes, Quit"
                    destructive: true
                    activeFocusOnTab: true
                    selected: quitConfirmation.focusedQuitButton === 1 || activeFocus
                    Keys.onTabPressed: quitConfirmation.focusQuitButton(0)
                    Keys.onBacktabPressed: quitConfirmation.focusQuitButton(0)
                    onActiveFocusChanged: if (activeFocus) quitConfirmation.focusedQuitButton = 1
                    onClicked: quitConfirmation.accept()
                }
            }
        }
    }

    // The pointer at the top edge reveals the title bar and the menus in
    // operator fullscreen. Above everything, and it takes no presses.
    Item {
        anchors.fill: parent
        z: 3000
        HoverHandler {
            id: fullscreenMenuHover
            enabled: root.operatorFullscreen
            acceptedDevices: PointerDevice.Mouse
            onPointChanged: root.fullscreenMenuRevealed = FenkWindowRules.menuRevealed(
                                root.fullscreenMenuRevealed, point.position.y, mainMenuBar.height,
                                mainMenuBar.hovered)
        }
    }

    OperatorMenuBar {
        id: mainMenuBar
        objectName: "titleMenuBar"
        host: root
        playbackPanel: playbackPanel
        heldSequences: operatorShortcuts.heldSequences
        parent: root.macWindowChrome ? null : titleMenuHost
        visible: root.macWindowChrome || root.customChromeVisible
        enabled: !root.profileLoginVisible
    }

    ProfileLoginPanel {
        id: profileLoginPanel
        ownerWindow: root
    }

    ThemeFrame {
        id: themeFrame
        anchors.fill: parent
        visible: root.appThemeFrameVisible
    }

    OperatorSurface {
        id: customTitleBar
        objectName: "customTitleBar"
        tone: "raised"
        cornerRadius: 0
        border.width: 0
        drawMaterial: false
        clip: true
        z: 1200
        visible: height > 0
        height: root.customChromeHeight
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: root.leftDrawerReserve + layout.columnPadding
                            + (root.appThemeFrameVisible ? themeFrame.railWidth : 0)
        anchors.rightMargin: 10 + (root.appThemeFrameVisible ? themeFrame.rightInset : 0)
        anchors.topMargin: 10 + (root.appThemeFrameVisible ? themeFrame.verticalInset : 0)

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            onPressed: function(mouse) {
                mouse.accepted = true;
                root.startSystemMove();
            }
            onDoubleClicked: root.toggleWindowZoom()
        }

        Item {
            id: titleMenuHost
            visible: !root.macWindowChrome
            x: 8
            y: root.compactTitleMenus ? customTitleBar.height - mainMenuBar.implicitHeight : 0
            z: 1
            width: mainMenuBar.implicitWidth
            height: mainMenuBar.implicitHeight
        }

        RowLayout {
            id: titleControlRow
            anchors.fill: parent
            anchors.leftMargin: !root.macWindowChrome && !root.compactTitleMenus ? titleMenuHost.width + 16 : 8
            anchors.rightMargin: 0
            anchors.bottomMargin: root.compactTitleMenus ? mainMenuBar.implicitHeight : 0
            spacing: 0

            Row {
                visible: root.macWindowChrome
                Layout.preferredWidth: 72
                Layout.fillHeight: true
                spacing: 8
                Repeater {
                    model: [{ "color": "#FF5F57", "label": "×", "name": "Close" },
                            { "color": "#FEBC2E", "label": "−", "name": "Minimize" },
                            { "color": "#28C840", "label": "⤢", "name": "Zoom" }]
                    delegate: Rectangle {
                        required property var modelData
                        required property int index
                        anchors.verticalCenter: parent.verticalCenter
                        width: 13
                        height: 13
                        radius: 6.5
                        color: modelData.color
                        border.width: 0.7
                        border.color: Qt.darker(modelData.color, 1.25)
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.name
                        Accessible.onPressAction: circleArea.clicked(null)
                        Text {
                            anchors.centerIn: parent
                            visible: circleArea.containsMouse
                            text: modelData.label
                            font.bold: true
                            font.pixelSize: FenkThemeLibrary.scaledPixelSize(9, "caption")
                            color: Qt.darker(modelData.color, 2.2)
                        }
                        MouseArea {
                            id: circleArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: index === 0 ? root.requestQuit()
                                       : index === 1 ? root.showMinimized() : root.toggleWindowZoom()
                        }
                    }
                }
            }

            Item {
                id: chromeSessionTitle
                objectName: "chromeSessionTitle"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Accessible.ignored: true

                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    width: Math.min(implicitWidth, chromeSessionTitle.width)
                    ThemeText {
                        id: sessionTitleCaption
                        anchors.verticalCenter: parent.verticalCenter
                        text: "SESSION"
                        color: operatorState.textSecondaryColor
                        font.pixelSize: FenkThemeLibrary.scaledPixelSize(10, "caption")
                        font.bold: true
                    }
                    ThemeText {
                        id: sessionTitleName
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth,
                                        Math.max(0, chromeSessionTitle.width - sessionTitleCaption.implicitWidth - 8))
                        text: operatorState.sessionDisplayName
                        font.bold: true
                        font.pixelSize: FenkThemeLibrary.scaledPixelSize(13, "small")
                        font.underline: sessionNameArea.containsMouse
                        color: sessionNameArea.containsMouse ? operatorState.textPrimaryColor : operatorState.accentColor
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.Button
                        Accessible.name: "Session properties for " + operatorState.sessionDisplayName
                        Accessible.onPressAction: operatorState.showSessionDialog()
                        MouseArea {
                            id: sessionNameArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: operatorState.showSessionDialog()
                        }
                    }
                }
            }

            Item {
                visible: root.macWindowChrome
                Layout.preferredWidth: 72
                Layout.fillHeight: true
            }

            Row {
                id: titleWindowControls
                objectName: "titleWindowControls"
                visible: !root.macWindowChrome
                Layout.preferredWidth: 138
                Layout.fillHeight: true
                spacing: 0
                Repeater {
                    model: ["minimize", "zoom", "close"]
                    delegate: Rectangle {
                        id: cell
                        required property string modelData
                        readonly property bool closeCell: modelData === "close"
                        readonly property bool maximized: root.windowVisibility === Window.Maximized
                        objectName: modelData === "zoom" ? "titleZoomButton"
                                    : modelData === "close" ? "titleCloseButton" : "titleMinimizeButton"
                        width: 46
                        height: titleWindowControls.height
                        color: !cellArea.containsMouse ? "transparent"
                               : closeCell ? "#C42B1C" : operatorState.selectionColor
                        readonly property string label: modelData === "minimize" ? "−"
                                                        : modelData === "zoom" ? (maximized ? "❐" : "□") : "×"
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData === "minimize" ? "Minimize"
                                         : modelData === "zoom" ? (maximized ? "Restore" : "Maximize") : "Close"
                        Accessible.onPressAction: cell.activate()
                        function activate() {
                            if (modelData === "minimize")
                                root.showMinimized();
                            else if (modelData === "zoom")
                                root.toggleWindowZoom();
                            else
                                root.requestQuit();
                        }
                        Text {
                            anchors.fill: parent
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: cell.label
                            font.pixelSize: modelData === "zoom" ? 15 : 18
                            color: cell.closeCell && cellArea.containsMouse ? "#FFFFFF" : operatorState.textPrimaryColor
                        }
                        MouseArea {
                            id: cellArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: cell.activate()
                        }
                    }
                }
            }
        }
    }

    Item {
        id: windowResizeHandles
        objectName: "windowResizeHandles"
        anchors.fill: parent
        z: 2200
        visible: root.chromePlan.resizeHandlesVisible
        readonly property int edge: root.resizeBorderWidth

        Repeater {
            model: [
                { "x": 0, "y": 0, "w": -1, "h": -2, "cursor": Qt.SizeHorCursor, "edges": Qt.LeftEdge, "side": "left" },
                { "x": -1, "y": 0, "w": -1, "h": -2, "cursor": Qt.SizeHorCursor, "edges": Qt.RightEdge, "side": "right" },
                { "x": 0, "y": 0, "w": -2, "h": -1, "cursor": Qt.SizeVerCursor, "edges": Qt.TopEdge, "side": "top" },
                { "x": 0, "y": -1, "w": -2, "h": -1, "cursor": Qt.SizeVerCursor, "edges": Qt.BottomEdge, "side": "bottom" },
                { "x": 0, "y": 0, "w": 14, "h": 14, "cursor": Qt.SizeFDiagCursor,
                  "edges": Qt.LeftEdge | Qt.TopEdge, "side": "topLeft" },
                { "x": -14, "y": 0, "w": 14, "h": 14, "cursor": Qt.SizeBDiagCursor,
                  "edges": Qt.RightEdge | Qt.TopEdge, "side": "topRight" },
                { "x": 0, "y": -14, "w": 14, "h": 14, "cursor": Qt.SizeBDiagCursor,
                  "edges": Qt.LeftEdge | Qt.BottomEdge, "side": "bottomLeft" },
                { "x": -14, "y": -14, "w": 14, "h": 14, "cursor": Qt.SizeFDiagCursor,
                  "edges": Qt.RightEdge | Qt.BottomEdge, "side": "bottomRight" }
            ]
            // Negative placements count from the far edge: -1 is the
            // strip's own thickness there, -2 the full length.
            delegate: MouseArea {
                required property var modelData
                readonly property real stripLength: modelData.w === -2 ? windowResizeHandles.width
                                                                       : windowResizeHandles.height
                x: modelData.x === -1 ? windowResizeHandles.width - windowResizeHandles.edge
                   : modelData.x < 0 ? windowResizeHandles.width + modelData.x : modelData.x
                y: modelData.y === -1 ? windowResizeHandles.height - windowResizeHandles.edge
                   : modelData.y < 0 ? windowResizeHandles.height + modelData.y : modelData.y
                width: modelData.w === -1 ? windowResizeHandles.edge
                       : modelData.w === -2 ? windowResizeHandles.width : modelData.w
                height: modelData.h === -1 ? windowResizeHandles.edge
                        : modelData.h === -2 ? windowResizeHandles.height : modelData.h
                cursorShape: modelData.cursor
                onPressed: root.startSystemResize(modelData.edges)
            }
        }
    }

    readonly property var viewportPlan: FenkWindowRules.viewportMargins(leftDrawerReserve, appThemeFrameVisible,
                                                                        themeFrame.railWidth, themeFrame.rightInset,
                                                                        themeFrame.verticalInset, customChromeHeight,
                                                                        bottomStatusStrip.implicitHeight)

    Item {
        id: workspaceViewport
        objectName: "workspaceViewport"
        anchors.fill: parent
        anchors.leftMargin: root.viewportPlan.left
        anchors.rightMargin: root.viewportPlan.right
        anchors.topMargin: root.viewportPlan.top
        anchors.bottomMargin: root.viewportPlan.bottom
        clip: true
        readonly property real availableWidth: width
        readonly property real availableHeight: height
        readonly property real contentWidth: width
        readonly property real contentHeight: height

        ColumnLayout {
            id: operatorWorkspace
            objectName: "operatorWorkspace"
            anchors.fill: parent
            spacing: layout.workspaceGapBefore
            focus: true
            Component.onCompleted: forceActiveFocus()
            Keys.priority: Keys.BeforeItem
            Keys.onPressed: function(event) {
                const plan = FenkHotkeyRules.workspaceKey(event.key, event.modifiers & ~Qt.KeypadModifier, event.text,
                                                          Qt.platform.os, operatorState.effectsTapOverrideActive,
                                                          searchOverlay.visible, root.textInputActive(),
                                                          operatorState.selectedSingerIndex,
                                                          operatorState.singerRows.length);
                switch (plan.action) {
                case "resetTapTempo": operatorState.resetEffectsTapTempo(); break;
                case "queueSelectRelative": queuePanel.selectRelative(plan.delta); break;
                case "singerSelectAbsolute": singersPanel.selectAbsolute(plan.index); break;
                case "queueActivate": queuePanel.activateSelected(plan.playNow); break;
                case "queueRemove": queuePanel.removeSelected(); break;
                case "openSearch": root.openSongSearch(plan.searchText); break;
                }
                event.accepted = plan.taken;
            }

            Item {
                id: tonightBarHost
                objectName: "tonightBar"
                // The workspace column gives the host exactly this height,
                // animated as it changes.
                property real shownHeight: FenkSceneRules.tonightHostHeight(
                    root.tonightBarVisible, operatorState.upcomingAudienceAdSlots.length,
                    tonightBarContent.implicitHeight)
                Behavior on shownHeight {
                    NumberAnimation { duration: 260; easing.type: Easing.OutCubic }
                }
                Layout.fillWidth: true
                Layout.preferredHeight: shownHeight
                Layout.minimumHeight: shownHeight
                Layout.maximumHeight: shownHeight
                implicitHeight: 0
                visible: shownHeight > 0 || tonightBarContent.opacity > 0
                clip: true

                TonightBar {
                    id: tonightBarContent
                    objectName: "tonightBarContent"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    height: implicitHeight
                    displayActive: FenkSceneRules.tonightDisplayActive(tonightBarHost.shownHeight,
                                                                        root.tonightBarVisible)
                    onTargetRequested: function(target) { root.openTonightBarTarget(target); }
                    onCycleRequested: root.cycleAssistBar()
                }
            }

            Rectangle {
                id: functionKeyHotbar
                objectName: "functionKeyHotbar"
                Layout.fillWidth: true
                Layout.preferredHeight: FenkSceneRules.hotbarHeight(root.hotkeyBarVisible,
                                                                    functionKeyHotbarRow.implicitHeight)
                Layout.minimumHeight: Layout.preferredHeight
                Layout.maximumHeight: Layout.preferredHeight
                visible: root.hotkeyBarVisible
                color: "transparent"
                border.width: 0
                radius: 0
                clip: false

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: layout.grid
                    anchors.rightMargin: layout.grid
                    spacing: 8

                    Flickable {
                        id: functionKeyHotbarScroller
                        objectName: "functionKeyHotbarScroller"
                        readonly property int hotbarCount: Math.max(1, operatorState.functionKeyHotbarRows.length)
                        readonly property real fittedKeyWidth: FenkSceneRules.hotbarKeyWidth(
                            width, operatorState.functionKeyHotbarRows.length)
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        contentWidth: Math.max(width, functionKeyHotbarRow.implicitWidth)
                        contentHeight: height
                        boundsBehavior: Flickable.StopAtBounds
                        flickableDirection: Flickable.HorizontalFlick
                        clip: true

                        Row {
                            id: functionKeyHotbarRow
                            objectName: "functionKeyHotbarRow"
                            height: functionKeyHotbarScroller.height
                            spacing: 8
                            layer.enabled: true
                            layer.smooth: false

                            Repeater {
                                model: operatorState.functionKeyHotbarRows
                                delegate: OperatorSurface {
                                    id: hotbarKey
                                    required property var modelData
                                    objectName: "hotbarAction_" + modelData.id
                                    width: functionKeyHotbarScroller.fittedKeyWidth
                                    height: Math.max(26, hotbarKeyLabel.implicitHeight + 8)
                                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                                    cornerRadius: 5
                                    drawMaterial: false
                                    active: hotbarKeyHover.hovered
                                    pressed: hotbarKeyArea.pressed
                                    Accessible.role: Accessible.Button
                                    Accessible.name: modelData.label
                                    Accessible.onPressAction: root.activateHotbarAction(modelData.id)

                                    ThemeText {
                                        id: hotbarKeyLabel
                                        anchors.centerIn: parent
                                        width: hotbarKey.width - 14
                                        text: hotbarKey.modelData.label
                                        font.bold: true
                                        font.pixelSize: FenkThemeLibrary.scaledPixelSize(12, "caption")
                                        horizontalAlignment: Text.AlignHCenter
                                        color: operatorState.surfaceTextColor(hotbarKey.color)
                                    }
                                    MouseArea {
                                        id: hotbarKeyArea
                                        anchors.fill: parent
                                        cursorShape: Qt.PointingHandCursor
                                        onClicked: root.activateHotbarAction(hotbarKey.modelData.id)
                                    }
                                    HoverHandler {
                                        id: hotbarKeyHover
                                    }
                                }
                            }
                        }
                    }

                    OperatorSurface {
                        id: hotbarClose
                        objectName: "hotbarClose"
                        Layout.preferredWidth: 66
                        Layout.preferredHeight: Math.max(26, hotbarCloseLabel.implicitHeight + 8)
                        Layout.alignment: Qt.AlignVCenter
                        cornerRadius: 5
                        drawMaterial: false
                        active: hotbarCloseHover.hovered
                        pressed: hotbarCloseArea.pressed
                        Accessible.role: Accessible.Button
                        Accessible.name: "Hide top bar"
                        Accessible.onPressAction: hotbarClose.hide()

                        // Through the dispatcher: the backquote key, the
                        // View menu and this key all run the one cycle.
                        function hide() {
                            root.dispatchHotkey("toggleFunctionKeyHotbar");
                        }

                        ThemeText {
                            id: hotbarCloseLabel
                            anchors.centerIn: parent
                            width: Math.max(1, hotbarClose.width - 12)
                            horizontalAlignment: Text.AlignHCenter
                            text: "x Hide"
                            font.bold: true
                            font.pixelSize: FenkThemeLibrary.scaledPixelSize(12, "caption")
                            color: operatorState.surfaceTextColor(hotbarClose.color)
                        }
                        MouseArea {
                            id: hotbarCloseArea
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: hotbarClose.hide()
                        }
                        HoverHandler {
                            id: hotbarCloseHover
                        }
                    }
                }
            }

            Item {
                id: mainColumns
                objectName: "mainColumns"
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitHeight: 0

                readonly property real dividerLaneWidth: layout.grid
                readonly property real playbackMinimumWidth: layout.playbackColumnMinWidth
                readonly property var columns: FenkWindowRules.columnWidths(width,
                                                                            operatorState.mainSingerColumnFraction,
                                                                            operatorState.mainQueueColumnFraction,
                                                                            queuePanel.minimumHeaderWidth)
                readonly property real availableWidth: columns.availableWidth
                readonly property real queueMinimumWidth: columns.queueMinimumWidth
                readonly property real minimumTotalWidth: columns.minimumTotalWidth
                readonly property real singerWidth: columns.singerWidth
                readonly property real queueWidth: columns.queueWidth
                readonly property real playbackWidth: columns.playbackWidth

                // A drag starts from the widths on screen, not the stored
                // fractions; only the release stores what the moves wrote.
                function beginDividerDrag(area, mouse) {
                    area.pressPosition = area.mapToItem(mainColumns, mouse.x, mouse.y).x;
                    area.startingSingerFraction = singerWidth / availableWidth;
                    area.startingQueueFraction = queueWidth / availableWidth;
                }

                function moveDivider(area, mouse, first) {
                    if (!area.pressed)
                        return;
                    const x = area.mapToItem(mainColumns, mouse.x, mouse.y).x;
                    const write = first
                        ? FenkWindowRules.firstDividerMove(availableWidth, minimumTotalWidth, queueMinimumWidth,
                                                           area.startingSingerFraction, area.startingQueueFraction,
                                                           area.pressPosition, x)
                        : FenkWindowRules.secondDividerMove(availableWidth, minimumTotalWidth, queueMinimumWidth,
                                                            area.startingSingerFraction, area.startingQueueFraction,
                                                            area.pressPosition, x);
                    if (write.singerFraction !== undefined)
                        operatorState.mainSingerColumnFraction = write.singerFraction;
                    if (write.queueFraction !== undefined)
                        operatorState.mainQueueColumnFraction = write.queueFraction;
                }

                Row {
                    anchors.fill: parent
                    spacing: 0

                    ColumnLayout {
                        id: firstTwoColumns
                        objectName: "firstTwoColumns"
                        width: mainColumns.singerWidth + mainColumns.dividerLaneWidth + mainColumns.queueWidth
                        height: mainColumns.height
                        spacing: layout.grid

                        readonly property var band: FenkWindowRules.bandConstraints(height, compactUtility.revealed,
                                                                                    compactUtility.effectsFullscreen,
                                                                                    compactUtility.collapsedHeight,
                                                                                    singerQueueBand.height)

                        Row {
                            id: singerQueueBand
                            objectName: "singerQueueBand"
                            Layout.fillWidth: true
                            Layout.fillHeight: firstTwoColumns.band.bandFillsHeight
                            Layout.minimumHeight: firstTwoColumns.band.bandMinimum
                            Layout.preferredHeight: firstTwoColumns.band.bandPreferred
                            Layout.maximumHeight: firstTwoColumns.band.bandMaximum
                            spacing: 0

                            SingersPanel {
                                id: singersPanel
                                objectName: "singersPanel"
                                width: mainColumns.singerWidth
                                height: singerQueueBand.height
                                visible: height > 0
                                timingTooltipsEnabled: root.leftDrawerReserve <= 0.5
                            }
                            Item {
                                id: firstColumnDivider
                                objectName: "firstColumnDivider"
                                width: mainColumns.dividerLaneWidth
                                height: singerQueueBand.height
                                MouseArea {
                                    id: firstDividerArea
                                    objectName: "firstDividerArea"
                                    property real pressPosition: 0
                                    property real startingSingerFraction: 0
                                    property real startingQueueFraction: 0
                                    anchors.fill: parent
                                    cursorShape: Qt.SplitHCursor
                                    onPressed: function(mouse) { mainColumns.beginDividerDrag(firstDividerArea, mouse); }
                                    onPositionChanged: function(mouse) { mainColumns.moveDivider(firstDividerArea, mouse, true); }
                                    onReleased: operatorState.persistShellLayout()
                                }
                            }
                            QueuePanel {
                                id: queuePanel
                                objectName: "queuePanel"
                                width: mainColumns.queueWidth
                                height: singerQueueBand.height
                                visible: height > 0
                            }
                        }

                        CompactUtilityPanel {
                            id: compactUtility
                            objectName: "compactUtility"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.minimumHeight: firstTwoColumns.band.utilityMinimum
                            Layout.preferredHeight: firstTwoColumns.band.utilityPreferred
                            Layout.maximumHeight: firstTwoColumns.band.utilityMaximum
                        }
                    }

                    Item {
                        id: secondColumnDivider
                        objectName: "secondColumnDivider"
                        width: mainColumns.dividerLaneWidth
                        height: mainColumns.height
                        MouseArea {
                            id: secondDividerArea
                            objectName: "secondDividerArea"
                            property real pressPosition: 0
                            property real startingSingerFraction: 0
                            property real startingQueueFraction: 0
                            anchors.fill: parent
                            cursorShape: Qt.SplitHCursor
                            onPressed: function(mouse) { mainColumns.beginDividerDrag(secondDividerArea, mouse); }
                            onPositionChanged: function(mouse) { mainColumns.moveDivider(secondDividerArea, mouse, false); }
                            onReleased: operatorState.persistShellLayout()
                        }
                    }

                    Item {
                        width: mainColumns.playbackWidth
                        height: mainColumns.height

                        ColumnLayout {
                            id: playbackStack
                            objectName: "playbackStack"
                            anchors.fill: parent
                            spacing: layout.grid

                            readonly property var stack: FenkWindowRules.playbackStack(height, playbackPanel.revealed,
                                                                                       playbackPanel.implicitHeight,
                                                                                       fillerPanel.revealed,
                                                                                       fillerPanel.implicitHeight)
                            readonly property real headerHeight: layout.playbackPanelCollapsedHeight
                            readonly property real revealedWeight: stack.revealedWeight
                            readonly property real karaokeMinimum: stack.karaokeMinimum
                            readonly property real musicMinimum: stack.musicMinimum

                            function heightFor(revealed, weight) {
                                const minimum = weight === layout.playbackKaraokeWeight ? karaokeMinimum : musicMinimum;
                                return FenkWindowRules.playbackPanelHeight(height, karaokeMinimum, musicMinimum,
                                                                           revealedWeight, revealed, weight, minimum);
                            }

                            PlaybackPanel {
                                id: playbackPanel
                                objectName: "playbackPanel"
                                readonly property real plannedHeight: playbackStack.heightFor(
                                    revealed, layout.playbackKaraokeWeight)
                                Layout.fillWidth: true
                                Layout.minimumHeight: plannedHeight
                                Layout.preferredHeight: plannedHeight
                                Layout.maximumHeight: plannedHeight
                                playbackPlayer: qtPlaybackPlayer
                            }
                            FillerDecksPanel {
                                id: fillerPanel
                                objectName: "fillerPanel"
                                readonly property real plannedHeight: playbackStack.heightFor(
                                    revealed, layout.playbackFillerWeight + layout.playbackUtilityWeight)
                                Layout.fillWidth: true
                                Layout.minimumHeight: plannedHeight
                                Layout.preferredHeight: plannedHeight
                                Layout.maximumHeight: plannedHeight
                            }
                            Item {
                                Layout.fillHeight: true
                            }
                        }
                    }
                }
            }
        }
    }

    StatusStrip {
        id: bottomStatusStrip
        objectName: "bottomStatusStrip"
        z: 1000
        anchors.left: workspaceViewport.left
        anchors.right: workspaceViewport.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.viewportPlan.statusStripBottom
        height: root.viewportPlan.statusStripHeight
    }

    OperatorShortcuts {
        id: operatorShortcuts
        host: root
        menuActions: mainMenuBar.namedActions
        searchVisible: searchOverlay.visible
        addEntryVisible: singersPanel.addEntryVisible
        singersPanel: singersPanel
    }

    OperatorConfirmations {
        id: operatorConfirmations
        host: root
    }

    HostedDialogs {
        id: hostedDialogs
        host: root
        playbackPlayer: qtPlaybackPlayer
    }

    AdminPasswordGate {
        id: auditAdminGate
        objectName: "auditAdminGate"
    }

    FolderDialog {
        id: mediaFolderDialog
        title: "Choose Media Folder"
        onAccepted: operatorState.scanMediaFolder(selectedFolder)
    }

    // The backdrop behind everything while no framed look is active.
    ThemeMaterial {
        anchors.fill: parent
        z: -20
        visible: !root.appThemeFrameVisible
        materialLayer: "base"
        rail: 6
        drawTrim: false
        layer.enabled: true
    }

    // Docked at the left, or across the whole window in fullscreen; it
    // slides by its width.
    Loader {
        id: themeEditor
        objectName: "themeEditor"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.themeEditorVisible ? root.themeEditorTargetWidth : 0
        visible: width > 0.5
        clip: true
        source: Qt.resolvedUrl("../components/ThemeEditorDrawer.qml")
        Behavior on width {
            NumberAnimation {
                duration: 160
                easing.type: Easing.OutCubic
            }
        }
        onLoaded: {
            if (item.fullscreen !== undefined)
                item.fullscreen = Qt.binding(function() { return root.themeEditorFullscreen; });
        }
        Connections {
            target: themeEditor.item
            ignoreUnknownSignals: true
            function onCloseRequested() {
                root.themeEditorFullscreen = false;
                root.themeEditorVisible = false;
            }
            function onFullscreenRequested() {
                root.themeEditorFullscreen = !root.themeEditorFullscreen;
            }
        }
    }

    ToastCard {
        id: operatorToast
        objectName: "operatorToast"
        z: 2200
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 10 + themeFrame.verticalInset
        anchors.rightMargin: 10 + themeFrame.rightInset
    }

    // Right of the theme editor; takes no room behind the profile gate.
    Loader {
        id: venueSingerDrawer
        objectName: "venueSingerDrawer"
        property bool open: false
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        x: themeEditor.width
        visible: !root.profileLoginVisible
        source: Qt.resolvedUrl("../components/VenueSingerDrawer.qml")
        onLoaded: {
            item.open = Qt.binding(function() { return venueSingerDrawer.open; });
            if (item.leadingOffset !== undefined)
                item.leadingOffset = Qt.binding(function() { return themeEditor.width; });
        }
        Connections {
            target: venueSingerDrawer.item
            ignoreUnknownSignals: true
            function onCloseRequested() {
                venueSingerDrawer.open = false;
                operatorWorkspace.forceActiveFocus();
            }
            function onAddSingerRequested(name) {
                singersPanel.addVenueSingerToRotation(name);
            }
            function onManageRequested() {
                venueSingerDrawer.open = false;
                operatorState.showRemoteSingerManagement();
            }
        }
    }

    SearchOverlay {
        id: searchOverlay
        anchors.fill: parent
        z: 200
        dialogOpen: root.operatorDialogOpen
        onDismissed: Qt.callLater(operatorWorkspace.forceActiveFocus)
    }

    // A tap outside an open context menu closes it; the tap still reaches
    // what lies beneath.
    TapHandler {
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        enabled: root.contextMenusVisible()
        gesturePolicy: TapHandler.DragThreshold
        grabPermissions: PointerHandler.TakeOverForbidden
        onTapped: function(eventPoint) {
            root.dismissContextMenusOutside(root.contentItem, eventPoint.position.x, eventPoint.position.y);
        }
    }

    // A press outside the add-singer entry closes it and is consumed.
    MouseArea {
        id: addSingerDismissLayer
        anchors.fill: parent
        z: 251
        visible: singersPanel.addEntryVisible
        enabled: visible
        acceptedButtons: Qt.LeftButton
        onPressed: function(mouse) {
            if (singersPanel.addEntryContainsPoint(addSingerDismissLayer, mouse.x, mouse.y)) {
                mouse.accepted = false;
                return;
            }
            singersPanel.hideAddEntry();
            operatorWorkspace.forceActiveFocus();
        }
    }
}
