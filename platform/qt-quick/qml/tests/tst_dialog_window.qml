import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import QtTest
import FenkQtQuick

// Runs under Xvfb without a window manager, so the geometry checked is the
// one the window asks for. Each case names the desktop it was written for
// and is skipped on the others.
Item {
    id: stage
    width: 300
    height: 200

    Component {
        id: dialogComponent
        OperatorDialogWindow {
            title: "Test dialog"
            minimumHeight: 480
            visible: operatorState.testDialogVisible
            onDismissRequested: dismissals += 1
            property int dismissals: 0
        }
    }
    Component {
        id: otherWindow
        Window {
            width: 200
            height: 200
            visible: true
        }
    }

    TestCase {
        id: test
        name: "OperatorDialogWindow"
        when: windowShown

        readonly property int desktopWidth: Screen.desktopAvailableWidth

        function init() {
            operatorState.applyPreset("default")
            operatorState.testDialogVisible = false
            operatorState.dialogScreenX = 0
            operatorState.dialogScreenY = 0
            operatorState.dialogScreenWidth = 1920
            operatorState.dialogScreenHeight = 1080
        }

        function cleanup() {
            operatorState.testDialogVisible = false
        }

        function onDesktop(width) {
            if (desktopWidth !== width)
                skip("written for a desktop " + width + " px wide, this one is " + desktopWidth)
        }

        function show(dialog) {
            operatorState.testDialogVisible = true
            tryCompare(dialog, "visible", true)
            // The fit runs one event-loop turn after the showing.
            wait(0)
            wait(0)
        }

        function geometry(dialog) {
            return [dialog.width, dialog.height, dialog.x, dialog.y].join(" ")
        }

        function test_fit_data() {
            return [
                {tag: "1920 monitor, no caps", desktop: 1920, monitor: [0, 0, 1920, 1080], cap: 0,
                 want: "1574 972 173 20"},
                {tag: "data cap 1382", desktop: 1920, monitor: [0, 0, 1920, 1080], cap: "data510",
                 want: "1382 972 269 20"},
                {tag: "focused-task cap below the minimum width", desktop: 1920, monitor: [0, 0, 1920, 1080],
                 cap: "focused294", want: "960 972 480 20"},
                {tag: "1024 monitor raises to the minimum width", desktop: 1920, monitor: [0, 0, 1024, 768],
                 cap: 0, want: "960 691 32 20"},
                {tag: "single 800 desktop", desktop: 800, monitor: [0, 0, 800, 600], cap: 0,
                 want: "760 540 20 20"},
                {tag: "second of two 1920 screens", desktop: 3840, monitor: [1920, 0, 1920, 1080], cap: 0,
                 want: "1574 972 2093 20"},
            ]
        }
        function test_fit(row) {
            onDesktop(row.desktop)
            operatorState.dialogScreenX = row.monitor[0]
            operatorState.dialogScreenY = row.monitor[1]
            operatorState.dialogScreenWidth = row.monitor[2]
            operatorState.dialogScreenHeight = row.monitor[3]
            const dialog = createTemporaryObject(dialogComponent, stage)
            if (row.cap === "data510") {
                compare(dialog.higDataDialogWidth(510), 1382)
                dialog.maximumAutoWidth = dialog.higDataDialogWidth(510)
            } else if (row.cap === "focused294") {
                compare(dialog.higFocusedTaskDialogWidth(294), 906)
                dialog.maximumAutoWidth = dialog.higFocusedTaskDialogWidth(294)
            }
            show(dialog)
            compare(geometry(dialog), row.want)
        }

        function test_initialBoundWidth_data() {
            return [
                {tag: "one 1920 screen", desktop: 1920, want: 1574},
                {tag: "two 1920 screens", desktop: 3840, want: 3149},
            ]
        }
        function test_initialBoundWidth(row) {
            onDesktop(row.desktop)
            const dialog = createTemporaryObject(dialogComponent, stage)
            compare(dialog.width, row.want)
            compare(dialog.minimumWidth, 960)
        }

        function test_preserveInitialSize_data() {
            return [
                {tag: "620 by 520 is kept", size: [620, 520], want: "620 520 650 20"},
                {tag: "2000 by 1200 shrinks", size: [2000, 1200], want: "1880 1040 20 20"},
            ]
        }
        function test_preserveInitialSize(row) {
            onDesktop(3840)
            const dialog = createTemporaryObject(dialogComponent, stage,
                                                 {preserveInitialSize: true, width: row.size[0], height: row.size[1]})
            show(dialog)
            compare(geometry(dialog), row.want)
        }

        function test_tinyMonitorArea() {
            onDesktop(1920)
            operatorState.dialogScreenX = 100
            operatorState.dialogScreenY = 50
            operatorState.dialogScreenWidth = 200
            operatorState.dialogScreenHeight = 0
            const dialog = createTemporaryObject(dialogComponent, stage)
            const bounds = dialog.placementBounds()
            compare([bounds.x, bounds.y, bounds.width, bounds.height].join(" "), "100 50 360 320")
            show(dialog)
            compare(dialog.y, 70)
            compare(dialog.height, 280)
        }

        function test_closeRequestIsRefused() {
            onDesktop(1920)
            const dialog = createTemporaryObject(dialogComponent, stage)
            show(dialog)
            dialog.close()
            wait(50)
            compare(dialog.visible, true)
            compare(dialog.dismissals, 1)
            operatorState.hideTestDialog()
            tryCompare(dialog, "visible", false)
        }

        function test_escape() {
            onDesktop(1920)
            const dialog = createTemporaryObject(dialogComponent, stage)
            show(dialog)
            tryCompare(operatorState, "focusedWindow", dialog)
            keyClick(Qt.Key_Escape)
            compare(dialog.dismissals, 1)
            dialog.childDialogOpen = true
            keyClick(Qt.Key_Escape)
            compare(dialog.dismissals, 1)
            dialog.childDialogOpen = false
            const other = createTemporaryObject(otherWindow, stage)
            other.requestActivate()
            tryCompare(operatorState, "focusedWindow", other)
            keyClick(Qt.Key_Escape)
            compare(dialog.dismissals, 1)
            compare(dialog.visible, true)
        }

        function test_capChangeWhileShown() {
            onDesktop(1920)
            const dialog = createTemporaryObject(dialogComponent, stage)
            show(dialog)
            dialog.width = 1000
            dialog.maximumAutoWidth = 0
            wait(0)
            wait(0)
            compare(dialog.width, 1000)
            dialog.maximumAutoWidth = 1200
            compare(dialog.width, 1000)
            wait(0)
            tryCompare(dialog, "width", 1200)
            compare(dialog.x, 360)
        }
    }
}
