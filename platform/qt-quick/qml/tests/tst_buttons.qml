import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtTest
import FenkQtQuick

Item {
    id: stage
    width: 400
    height: 300

    Component {
        id: buttonComponent
        OperatorButton {
            x: 20
            y: 20
            width: 140
        }
    }
    Component {
        id: pillComponent
        OperatorPillButton {
            x: 20
            y: 100
            width: 120
            text: "Monitor 2"
        }
    }

    TestCase {
        name: "OperatorButton"
        when: windowShown

        function init() {
            operatorState.applyPreset("default")
            operatorState.animationMode = "off"
            operatorState.commandLabelMode = "both"
        }

        // A button made under a resting pointer only sees hover once the
        // pointer moves, so the pointer comes in from outside.
        function hover(button, x, y) {
            mouseMove(stage, 395, 295)
            mouseMove(button, x, y)
            tryCompare(button, "hovered", true)
        }

        function test_label_data() {
            return [
                {tag: "both shows icon, two spaces, text", icon: "x", mode: "both", want: "x  Delete"},
                {tag: "icon shows the icon", icon: "x", mode: "icon", want: "x"},
                {tag: "text shows the text", icon: "x", mode: "text", want: "Delete"},
                {tag: "empty icon in both shows the text", icon: "", mode: "both", want: "Delete"},
                {tag: "empty icon in icon mode shows nothing", icon: "", mode: "icon", want: ""},
            ]
        }
        function test_label(row) {
            const button = createTemporaryObject(buttonComponent, stage, {commandText: "Delete",
                                                                          commandIcon: row.icon,
                                                                          commandLabelMode: row.mode})
            compare(button.displayedCommand, row.want)
            compare(button.contentItem.text, row.want)
            compare(button.Accessible.name, "Delete")
            compare(button.ToolTip.text, "Delete")
            compare(button.leftPadding, row.mode === "icon" ? 4 : 6)
        }

        function test_accessibleName_data() {
            return [
                {tag: "help text first", props: {helpText: "Remove the singer", commandText: "Delete", text: "D"},
                 want: "Remove the singer"},
                {tag: "then the command", props: {commandText: "Delete", text: "D"}, want: "Delete"},
                {tag: "then the text", props: {text: "Close"}, want: "Close"},
            ]
        }
        function test_accessibleName(row) {
            const button = createTemporaryObject(buttonComponent, stage, row.props)
            compare(button.Accessible.name, row.want)
        }

        function test_contextMenuItemHasNoTooltip() {
            const button = createTemporaryObject(buttonComponent, stage, {helpText: "Open the folder",
                                                                          text: "Open", contextMenuItem: true})
            hover(button, 20, 10)
            wait(900)
            compare(button.ToolTip.visible, false)
            compare(button.Accessible.name, "Open the folder")
        }

        function test_tooltipAfterHover() {
            const button = createTemporaryObject(buttonComponent, stage, {helpText: "Open the folder", text: "Open"})
            hover(button, 20, 10)
            compare(button.ToolTip.delay, 700)
            wait(400)
            compare(button.ToolTip.visible, false)
            tryCompare(button.ToolTip, "visible", true, 1500)
            compare(button.ToolTip.text, "Open the folder")
        }

        function test_disabledFaces_data() {
            return [
                {tag: "plain look follows the resting rules", preset: "default", props: {}, want: "raisedColor"},
                {tag: "plain look selected follows the resting rules", preset: "default", props: {selected: true},
                 want: "selectionColor"},
                {tag: "Atomic look", preset: "fifties", props: {}, want: "raisedColor"},
                {tag: "Aqua look", preset: "macAqua", props: {}, want: "raisedColor"},
                {tag: "LCARS look", preset: "lcars", props: {}, want: "#776677"},
                {tag: "prominent stays on the accent", preset: "lcars", props: {prominent: true},
                 want: "accentColor"},
            ]
        }
        function test_disabledFaces(row) {
            operatorState.applyPreset(row.preset)
            const button = createTemporaryObject(buttonComponent, stage,
                                                 Object.assign({text: "Skip", enabled: false}, row.props))
            const want = row.want.startsWith("#") ? row.want : operatorState[row.want]
            verify(Qt.colorEqual(button.faceColor, want), String(button.faceColor))
        }

        function test_restingFaces_data() {
            return [
                {tag: "plain resting", preset: "default", props: {}, want: () => operatorState.raisedColor},
                {tag: "plain selected", preset: "default", props: {selected: true},
                 want: () => operatorState.selectionColor},
                {tag: "Atomic resting", preset: "fifties", props: {}, want: () => operatorState.accentColor},
                {tag: "Atomic selected takes the preset's curve colour", preset: "fifties",
                 props: {selected: true}, want: () => "#C8102E"},
                {tag: "Aqua resting", preset: "macAqua", props: {}, want: () => operatorState.raisedColor},
                {tag: "Aqua selected", preset: "macAqua", props: {selected: true},
                 want: () => operatorState.accentColor},
                {tag: "LCARS resting", preset: "lcars", props: {}, want: () => "#CC99CC"},
                {tag: "LCARS selected", preset: "lcars", props: {selected: true}, want: () => "#FFCC99"},
                {tag: "Luna selected", preset: "windowsXP", props: {selected: true},
                 want: () => operatorState.selectionColor},
                {tag: "context menu row at rest", preset: "lcars", props: {contextMenuItem: true},
                 want: () => operatorState.raisedColor},
                {tag: "custom face wins", preset: "lcars", props: {customFaceColor: "#123456", selected: true},
                 want: () => "#123456"},
            ]
        }
        function test_restingFaces(row) {
            operatorState.applyPreset(row.preset)
            const button = createTemporaryObject(buttonComponent, stage, Object.assign({text: "Go"}, row.props))
            verify(Qt.colorEqual(button.faceColor, row.want()), String(button.faceColor))
            compare(String(button.faceTextColor).toUpperCase(), operatorState.surfaceTextColor(button.faceColor))
        }

        function test_customFaceInTheCustomSkin() {
            operatorState.applyPreset("fifties")
            operatorState.themePreset = "custom"
            operatorState.customSkinColors = {geometryCurve: "#0A7B83"}
            const button = createTemporaryObject(buttonComponent, stage, {text: "Go", selected: true})
            verify(Qt.colorEqual(button.faceColor, "#0A7B83"), String(button.faceColor))
        }

        function test_borderColours_data() {
            return [
                {tag: "Luna takes the map's button border", preset: "windowsXP", want: () => "#003C74"},
                {tag: "Aqua darkens the palette border", preset: "macAqua",
                 want: () => Qt.darker(operatorState.borderColor, 1.08)},
            ]
        }
        function test_borderColours(row) {
            operatorState.applyPreset(row.preset)
            const button = createTemporaryObject(buttonComponent, stage, {text: "Go", selected: true})
            verify(Qt.colorEqual(button.baseBorderColor, row.want()), String(button.baseBorderColor))
            verify(Qt.colorEqual(button.background.children[0].border.color, row.want()))
        }

        function test_labelColours_data() {
            return [
                {tag: "destructive in the Luna look is white", preset: "windowsXP",
                 props: {destructive: true}, want: () => "#FFFFFF"},
                {tag: "custom label colour wins", preset: "windowsXP",
                 props: {destructive: true, customTextColor: "#00FF00"}, want: () => "#00FF00"},
                {tag: "otherwise readable on the face", preset: "lcars", props: {},
                 want: () => operatorState.surfaceTextColor("#CC99CC")},
            ]
        }
        function test_labelColours(row) {
            operatorState.applyPreset(row.preset)
            const button = createTemporaryObject(buttonComponent, stage, Object.assign({text: "Go"}, row.props))
            verify(Qt.colorEqual(button.contentItem.color, row.want()), String(button.contentItem.color))
        }

        function test_atomicHoverBeforePress_data() {
            return [
                {tag: "hovered and pressed keeps the hover face", preset: "fifties",
                 want: () => Qt.lighter(operatorState.accentColor, 1.08)},
                {tag: "plain look shows the press face", preset: "default",
                 want: () => Qt.darker(operatorState.raisedColor, 1.18)},
            ]
        }
        function test_atomicHoverBeforePress(row) {
            operatorState.applyPreset(row.preset)
            const button = createTemporaryObject(buttonComponent, stage, {text: "Play"})
            hover(button, 30, 10)
            mousePress(button, 30, 10)
            compare(button.down, true)
            verify(Qt.colorEqual(button.faceColor, row.want()), String(button.faceColor))
            mouseRelease(button, 30, 10)
        }

        function test_atomicPressWithoutHover() {
            operatorState.applyPreset("fifties")
            const button = createTemporaryObject(buttonComponent, stage, {text: "Play", hoverEnabled: false})
            mousePress(button, 30, 10)
            compare(button.hovered, false)
            verify(Qt.colorEqual(button.faceColor, Qt.darker(operatorState.accentColor, 1.16)))
            mouseRelease(button, 30, 10)
        }

        function test_border() {
            const button = createTemporaryObject(buttonComponent, stage, {text: "Queue"})
            const face = button.background.children[0]
            compare(button.activeChrome, false)
            compare(face.border.color.a, 0)
            compare(face.border.width, 1)
            hover(button, 30, 10)
            verify(face.border.color.a > 0)
            verify(operatorState.contrastRatio(String(button.baseBorderColor), String(button.faceColor)) >= 3.05)
        }

        function test_customFaceWithoutAlpha() {
            const button = createTemporaryObject(buttonComponent, stage, {text: "Queue",
                                                                          customFaceColor: Qt.rgba(1, 0, 0, 0)})
            verify(Qt.colorEqual(button.faceColor, operatorState.raisedColor))
        }

        function test_longLabelWraps() {
            const button = createTemporaryObject(buttonComponent, stage, {text: "Queue", width: 90})
            const oneLine = button.implicitHeight
            compare(oneLine, operatorState.interfaceControlHeight)
            button.text = "Move the selected singer to the end of the rotation"
            button.allowTextElide = true
            tryVerify(() => button.implicitHeight > oneLine + 20, 1000, "height " + button.implicitHeight)
            compare(button.Layout.minimumHeight, button.implicitHeight)
            compare(button.contentItem.truncated, false)
            verify(button.contentItem.lineCount > 2)
        }

        function test_radius_data() {
            return [
                {tag: "the preset's jukebox radius", preset: "macAqua", metrics: {}, props: {}, want: 10},
                {tag: "an operator metric wins", preset: "macAqua", metrics: {JukeboxButton: {radius: 2}},
                 props: {}, want: 2},
                {tag: "tab style", preset: "macAqua", metrics: {}, props: {tabStyle: true}, want: 4},
                {tag: "bottom rule only", preset: "macAqua", metrics: {}, props: {bottomRuleOnly: true}, want: 0},
            ]
        }
        function test_radius(row) {
            operatorState.applyPreset(row.preset)
            operatorState.themeComponentMetrics = row.metrics
            const button = createTemporaryObject(buttonComponent, stage, Object.assign({text: "Tab"}, row.props))
            compare(button.background.children[0].radius, row.want)
        }
    }

    TestCase {
        name: "OperatorPillButton"
        when: windowShown

        function init() {
            operatorState.applyPreset("default")
        }

        SignalSpy { id: startedSpy; signalName: "holdStarted" }
        SignalSpy { id: endedSpy; signalName: "holdEnded" }

        function watch(pill) {
            startedSpy.clear()
            endedSpy.clear()
            startedSpy.target = pill
            endedSpy.target = pill
        }

        function test_hold_data() {
            return [
                {tag: "checked pill held 420 ms", checked: true, holdMs: 600, started: 1},
                {tag: "released after 200 ms", checked: true, holdMs: 200, started: 0},
            ]
        }
        function test_hold(row) {
            const pill = createTemporaryObject(pillComponent, stage, {checked: row.checked,
                                                                      holdPreviewEnabled: true})
            watch(pill)
            mousePress(pill, 30, 10)
            compare(endedSpy.count, 0)
            wait(row.holdMs)
            compare(startedSpy.count, row.started)
            compare(endedSpy.count, 0)
            mouseRelease(pill, 30, 10)
            compare(endedSpy.count, 1)
            compare(startedSpy.count, row.started)
        }

        function test_uncheckedPressEndsAtOnce() {
            const pill = createTemporaryObject(pillComponent, stage, {holdPreviewEnabled: true})
            watch(pill)
            mousePress(pill, 30, 10)
            compare(endedSpy.count, 1)
            wait(500)
            compare(startedSpy.count, 0)
            mouseRelease(pill, 30, 10)
            compare(endedSpy.count, 2)
            compare(pill.checked, true)
        }

        function test_accessibleName_data() {
            return [
                {tag: "checked", props: {checked: true}, want: "Monitor 2, selected"},
                {tag: "unchecked", props: {}, want: "Monitor 2"},
                {tag: "help text", props: {helpText: "Show on monitor 2", checked: true},
                 want: "Show on monitor 2, selected"},
            ]
        }
        function test_accessibleName(row) {
            const pill = createTemporaryObject(pillComponent, stage, row.props)
            compare(pill.Accessible.name, row.want)
        }

        function test_surface() {
            const pill = createTemporaryObject(pillComponent, stage, {checked: true})
            compare(pill.background.tone, "selection")
            compare(pill.background.bottomIndicator, true)
            compare(pill.background.radius, pill.height / 2)
            compare(String(pill.contentItem.color), operatorState.surfaceTextColor(operatorState.selectionColor)
                    .toLowerCase())
            verify(pill.implicitHeight >= operatorState.interfaceControlHeight)
        }
    }
}
