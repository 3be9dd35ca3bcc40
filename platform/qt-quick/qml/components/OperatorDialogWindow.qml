import QtQuick
import QtQuick.Window
import FenkQtQuick

// The top-level window of every operator dialog. It never closes itself:
// every close gesture becomes dismissRequested(), and the owner clears the
// operator state's flag that the window's visibility is bound to, so the
// operator state stays the one owner of which dialogs are open.
Window {
    id: window

    property bool childDialogOpen: false
    property real preferredWidthRatio: 0.82
    property real preferredHeightRatio: 0.90
    property int maximumAutoWidth: 0
    property int maximumAutoHeight: 0
    property bool preserveInitialSize: false

    readonly property int dialogMargin: 20
    readonly property int dialogSpacing: 14
    readonly property int panePadding: 18

    readonly property var layoutMetrics: typeof layout !== "undefined" && layout ? layout : null
    readonly property int standardDialogMinWidth: layoutMetrics ? layoutMetrics.standardDialogMinWidth : 960
    readonly property int focusedTaskTextEms: layoutMetrics ? layoutMetrics.higFocusedTaskDialogTextEmWidth : 44
    readonly property int comfortableTextEms: layoutMetrics ? layoutMetrics.higComfortableDialogTextEmWidth : 52
    readonly property int dataTextEms: layoutMetrics ? layoutMetrics.higDataDialogTextEmWidth : 64

    signal dismissRequested()

    color: operatorState.canvasColor
    width: boundedDialogWidth(Screen.desktopAvailableWidth)
    height: boundedDialogHeight(Screen.desktopAvailableHeight)
    minimumWidth: Math.min(standardDialogMinWidth, Screen.desktopAvailableWidth - 40)

    // Halves round up; every value rounded here is positive.
    function roundedPixels(value) {
        return Math.floor(value + 0.5)
    }

    // A small monitor's usable width wins over the window's minimum width.
    function boundedDialogWidth(availableWidth) {
        const usable = Math.max(320, availableWidth - 40)
        const proportional = roundedPixels(availableWidth * preferredWidthRatio)
        const content = maximumAutoWidth > 0 ? Math.min(proportional, maximumAutoWidth) : proportional
        return Math.min(Math.max(minimumWidth, content), usable)
    }

    function boundedDialogHeight(availableHeight) {
        const usable = Math.max(260, availableHeight - 40)
        const proportional = roundedPixels(availableHeight * preferredHeightRatio)
        const content = maximumAutoHeight > 0 ? Math.min(proportional, maximumAutoHeight) : proportional
        return Math.min(Math.max(minimumHeight, content), usable)
    }

    function higTextWidth(emUnits) {
        return roundedPixels(FenkThemeLibrary.labelPixelSize * Math.max(1, emUnits))
    }

    function higDialogWidth(textEmUnits, fixedChromeWidth) {
        const chrome = fixedChromeWidth === undefined ? 0 : Math.max(0, fixedChromeWidth)
        return roundedPixels(2 * dialogMargin + chrome + higTextWidth(textEmUnits))
    }

    function higFocusedTaskDialogWidth(fixedChromeWidth) {
        return higDialogWidth(focusedTaskTextEms, fixedChromeWidth)
    }

    function higComfortableDialogWidth(fixedChromeWidth) {
        return higDialogWidth(comfortableTextEms, fixedChromeWidth)
    }

    function higDataDialogWidth(fixedChromeWidth) {
        return higDialogWidth(dataTextEms, fixedChromeWidth)
    }

    function placementBounds() {
        return {
            x: operatorState.dialogScreenX,
            y: operatorState.dialogScreenY,
            width: Math.max(360, operatorState.dialogScreenWidth),
            height: Math.max(320, operatorState.dialogScreenHeight)
        }
    }

    // Only shrinks; the window ends centred 20 px below the monitor's top,
    // at least 20 px from every edge.
    function placeAtMonitorTop(bounds) {
        const m = dialogMargin
        const usableWidth = Math.max(320, bounds.width - 2 * m)
        const usableHeight = Math.max(260, bounds.height - 2 * m)
        const placedWidth = Math.min(width, usableWidth)
        const placedHeight = Math.min(height, usableHeight)
        width = placedWidth
        height = placedHeight
        let placedX = bounds.x + Math.max(m, roundedPixels((bounds.width - placedWidth) / 2))
        let placedY = bounds.y + m
        placedX = Math.max(bounds.x + m, Math.min(placedX, bounds.x + bounds.width - placedWidth - m))
        placedY = Math.max(bounds.y + m, Math.min(placedY, bounds.y + bounds.height - placedHeight - m))
        x = placedX
        y = placedY
    }

    function applyConfiguredScreen() {
        const bounds = placementBounds()
        if (!preserveInitialSize) {
            width = boundedDialogWidth(bounds.width)
            height = boundedDialogHeight(bounds.height)
        }
        placeAtMonitorTop(bounds)
    }

    // Fitted one event-loop turn later, once the dialog's own bindings and
    // its opener's code have settled.
    onVisibleChanged: {
        if (!visible)
            return
        Qt.callLater(applyConfiguredScreen)
        raise()
        requestActivate()
    }

    onMaximumAutoWidthChanged: refitForCap(maximumAutoWidth)
    onMaximumAutoHeightChanged: refitForCap(maximumAutoHeight)

    function refitForCap(cap) {
        if (visible && !preserveInitialSize && cap > 0)
            Qt.callLater(applyConfiguredScreen)
    }

    onClosing: close => {
        close.accepted = false
        dismissRequested()
    }

    // Only the focus window's shortcut is enabled, so at most one dialog
    // answers Escape; while one of its popups is open, Escape is the popup's.
    Shortcut {
        sequence: "Esc"
        context: Qt.ApplicationShortcut
        enabled: window.visible && operatorState.focusedWindow === window && !window.childDialogOpen
        onActivated: window.dismissRequested()
    }
}
