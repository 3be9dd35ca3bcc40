import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtTest
import FenkQtQuick

Item {
    id: stage
    width: 700
    height: 700

    Component {
        id: headerComponent
        DialogHeader {
            width: 600
            title: "History"
        }
    }
    Component {
        id: actionHeader
        DialogHeader {
            width: 600
            title: "History"
            OperatorButton { objectName: "refresh"; text: "Refresh" }
            OperatorButton { objectName: "export"; text: "Export" }
            OperatorButton { objectName: "clear"; text: "Clear" }
        }
    }
    Component {
        id: sectionComponent
        OperatorSectionHeader {
            width: 300
            text: "Playback"
        }
    }
    Component {
        id: confirmation
        OperatorConfirmationDialog {
            title: "Delete singer"
            contentItem: Text { text: "Delete the singer?" }
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "DialogChrome"
        when: windowShown

        function init() {
            operatorState.applyPreset("default")
            operatorState.animationMode = "off"
            operatorState.statusColors = ({})
        }

        function sceneX(item) {
            return item.mapToItem(stage, 0, 0).x
        }

        function test_subtitleAddsLine() {
            const header = createTemporaryObject(headerComponent, stage)
            const oneLine = header.implicitHeight
            const subtitle = findChild(header, "dialogSubtitle")
            compare(subtitle.visible, false)
            header.subtitle = "12 tracks"
            compare(subtitle.visible, true)
            compare(String(subtitle.color), operatorState.textSecondaryColor.toLowerCase())
            tryVerify(() => header.implicitHeight > oneLine)
        }

        function test_actionsInOrderBeforeClose() {
            const header = createTemporaryObject(actionHeader, stage)
            waitForRendering(header)
            const refresh = findChild(header, "refresh")
            const exported = findChild(header, "export")
            const clear = findChild(header, "clear")
            const close = findChild(header, "dialogCloseButton")
            compare(close.text, "\u00D7 Close")
            verify(sceneX(refresh) < sceneX(exported) && sceneX(exported) < sceneX(clear))
            verify(sceneX(clear) + clear.width <= sceneX(close))
            // Without centring the actions sit right before the Close area.
            const closeArea = findChild(header, "dialogCloseArea")
            fuzzyCompare(sceneX(clear) + clear.width + 10, sceneX(closeArea), 1)
        }

        function test_centerActions() {
            const header = createTemporaryObject(actionHeader, stage, {centerActions: true})
            waitForRendering(header)
            const row = findChild(header, "dialogActions")
            const middle = sceneX(row) + row.width / 2
            fuzzyCompare(middle, sceneX(header) + header.width / 2, 1)
        }

        function test_longTitleWraps() {
            const header = createTemporaryObject(headerComponent, stage)
            const oneLine = header.implicitHeight
            header.title = "Session history of every singer and song of tonight's show at the Blue Room"
            const title = findChild(header, "dialogTitle")
            tryVerify(() => title.lineCount > 1)
            compare(title.elide, Text.ElideNone)
            tryVerify(() => header.implicitHeight > oneLine)
        }

        function test_looks_data() {
            return [
                {tag: "Luna", preset: "windowsXP", minimum: 44, inset: 5, white: true, destructive: true},
                {tag: "plain", preset: "default", minimum: 34, inset: 0, white: false, destructive: false},
            ]
        }
        function test_looks(row) {
            operatorState.applyPreset(row.preset)
            const header = createTemporaryObject(headerComponent, stage, {title: ""})
            verify(header.implicitHeight >= row.minimum)
            compare(header.horizontalPadding, row.inset)
            compare(header.verticalPadding, row.inset)
            const title = findChild(header, "dialogTitle")
            compare(String(title.color), row.white ? "#ffffff" : operatorState.textPrimaryColor.toLowerCase())
            compare(findChild(header, "dialogCloseButton").destructive, row.destructive)
        }

        function test_sectionHeader() {
            const section = createTemporaryObject(sectionComponent, stage)
            const title = section.children[2]
            compare(section.implicitHeight, Math.max(24, title.implicitHeight + 8))
            const bar = findChild(section, "sectionAccentBar")
            const trim = Qt.color(operatorState.chromeTrimColor)
            fuzzyCompare(bar.color.a, 0.72, 0.01)
            fuzzyCompare(bar.color.r, trim.r, 0.01)
            compare(findChild(section, "sectionUnderline").x, 12)
            const oneLine = section.implicitHeight
            section.text = "Playback, lyric timing, key changes and the audience screen"
            verify(section.implicitHeight > oneLine)
        }

        function test_safestFocus_data() {
            return [
                {tag: "Yes and No focuses No", buttons: Dialog.Yes | Dialog.No, want: Dialog.No},
                {tag: "Ok and Cancel focuses Cancel", buttons: Dialog.Ok | Dialog.Cancel, want: Dialog.Cancel},
                {tag: "Save and Cancel focuses Cancel", buttons: Dialog.Save | Dialog.Cancel, want: Dialog.Cancel},
                {tag: "Ok alone focuses Ok", buttons: Dialog.Ok, want: Dialog.Ok},
                {tag: "none focuses the dialog", buttons: Dialog.NoButton, want: -1},
            ]
        }
        function test_safestFocus(row) {
            const dialog = createTemporaryObject(confirmation, stage, {standardButtons: row.buttons})
            dialog.open()
            tryCompare(dialog, "opened", true)
            if (row.want < 0) {
                tryVerify(() => dialog.activeFocus)
            } else {
                const button = dialog.standardButton(row.want)
                tryVerify(() => button.activeFocus)
            }
        }

        function test_width_data() {
            return [
                {tag: "700 px window gives 604", width: 700, want: 604},
                {tag: "1200 px window gives 660", width: 1200, want: 660},
            ]
        }
        function test_width(row) {
            const dialog = createTemporaryObject(confirmation, stage)
            compare(dialog.parent, Overlay.overlay)
            const overlayWidth = Overlay.overlay.width
            Overlay.overlay.width = row.width
            compare(dialog.width, row.want)
            Overlay.overlay.width = overlayWidth
        }

        function test_pressOutsideAndEscape() {
            const dialog = createTemporaryObject(confirmation, stage, {standardButtons: Dialog.Yes | Dialog.No})
            const rejected = createTemporaryObject(spyComponent, stage, {target: dialog, signalName: "rejected"})
            dialog.open()
            tryCompare(dialog, "opened", true)
            mouseClick(stage, 5, 5)
            compare(dialog.visible, true)
            compare(rejected.count, 0)
            keyClick(Qt.Key_Escape)
            compare(rejected.count, 1)
            tryCompare(dialog, "visible", false)
        }

        function test_attention_data() {
            return [
                {tag: "danger without a theme colour", props: {danger: true}, colors: {}, border: "#d33f3f", stripes: true},
                {tag: "danger and warning take the danger colour", props: {danger: true, warning: true},
                 colors: {error: "#ff2200", warning: "#ffaa00"}, border: "#ff2200", stripes: true},
                {tag: "warning alone", props: {warning: true}, colors: {}, border: "#d29922", stripes: true},
                {tag: "unmarked has a trim border and no stripes", props: {}, colors: {}, border: "trim", stripes: false},
            ]
        }
        function test_attention(row) {
            operatorState.statusColors = row.colors
            const dialog = createTemporaryObject(confirmation, stage, row.props)
            dialog.open()
            tryCompare(dialog, "opened", true)
            const background = dialog.background
            const stripes = findChild(background, "confirmationStripes")
            compare(String(background.border.color),
                    row.border === "trim" ? operatorState.chromeTrimColor.toLowerCase() : row.border)
            compare(stripes.visible, row.stripes)
            if (row.stripes)
                compare(String(stripes.stripeColor), row.border)
        }

        function test_emptyTitleKeepsClose() {
            const dialog = createTemporaryObject(confirmation, stage, {title: ""})
            dialog.open()
            tryCompare(dialog, "opened", true)
            const close = findChild(dialog.header, "dialogCloseButton")
            verify(close.visible)
            const rejected = createTemporaryObject(spyComponent, stage, {target: dialog, signalName: "rejected"})
            mouseClick(close)
            compare(rejected.count, 1)
        }
    }
}
