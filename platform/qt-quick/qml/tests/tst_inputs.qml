import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtTest
import FenkQtQuick

Item {
    id: stage
    width: 600
    height: 800

    Component {
        id: fieldComponent
        OperatorTextField {
            x: 20
            y: 20
            width: 200
        }
    }
    Component {
        id: otherFieldComponent
        OperatorTextField {
            x: 20
            y: 80
            width: 200
        }
    }
    Component {
        id: comboComponent
        OperatorComboBox {
            x: 20
            y: 20
            width: 240
        }
    }
    Component {
        id: checkComponent
        OperatorCheckBox {
            x: 20
            y: 20
            text: "Loop"
        }
    }
    Component {
        id: spinComponent
        OperatorSpinBox {
            x: 300
            y: 20
        }
    }
    Component {
        id: areaComponent
        OperatorTextArea {
            x: 300
            y: 100
            width: 200
            height: 80
            placeholderText: "Notes"
        }
    }
    Component {
        id: sliderComponent
        OperatorSlider {
            x: 20
            y: 20
            width: 300
            from: 0
            to: 100
            value: 50
        }
    }

    TestCase {
        name: "OperatorInputs"
        when: windowShown

        function init() {
            operatorState.applyPreset("default")
            operatorState.animationMode = "off"
            operatorState.interfaceControlHeight = 32
            operatorState.applicationFontSize = 15
        }

        function test_fieldContrast() {
            // A light skin whose primary text is too pale for the sunken tone.
            operatorState.applyPreset("default", "light")
            operatorState.canvasColor = "#F4F4F4"
            operatorState.sunkenSurfaceColor = "#E0E0E0"
            operatorState.textPrimaryColor = "#B0B0B0"
            operatorState.borderColor = "#D8D8D8"
            const field = createTemporaryObject(fieldComponent, stage)
            const surface = String(field.inputSurfaceColor)
            compare(surface, "#e0e0e0")
            const textRatio = operatorState.contrastRatio(String(field.inputTextColor), surface)
            verify(textRatio >= 4.55 && textRatio < 4.75, "text ratio " + textRatio)
            const borderRatio = operatorState.contrastRatio(String(field.inputBorderColor), surface)
            verify(borderRatio >= 3.05 && borderRatio < 3.25, "border ratio " + borderRatio)
            compare(String(field.color), String(field.inputTextColor))
            compare(String(field.background.border.color), String(field.inputBorderColor))
        }

        function test_fieldFocusBorder() {
            operatorState.accentColor = "#3A8DDE"
            const field = createTemporaryObject(fieldComponent, stage)
            const other = createTemporaryObject(otherFieldComponent, stage)
            const surface = String(field.inputSurfaceColor)
            field.forceActiveFocus()
            compare(field.background.border.width, 2)
            compare(String(field.inputBorderColor), operatorState.contrastColor("#3A8DDE", surface, 3.05))
            other.forceActiveFocus()
            compare(field.background.border.width, 1)
            compare(String(field.inputBorderColor),
                    operatorState.contrastColor(operatorState.borderColor, surface, 3.05))
        }

        function test_fieldAnnouncement_data() {
            return [
                {tag: "placeholder announces, no tooltip", props: {placeholderText: "Singer name"},
                 name: "Singer name", tip: ""},
                {tag: "help text announces and is the tooltip",
                 props: {placeholderText: "Singer name", helpText: "Name of the next singer"},
                 name: "Name of the next singer", tip: "Name of the next singer"},
            ]
        }
        function test_fieldAnnouncement(row) {
            const field = createTemporaryObject(fieldComponent, stage, row.props)
            compare(field.Accessible.name, row.name)
            compare(field.ToolTip.text, row.tip)
            mouseMove(stage, 590, 790)
            mouseMove(field, 30, 10)
            tryCompare(field, "hovered", true)
            wait(800)
            compare(field.ToolTip.visible, row.tip !== "")
        }

        function test_comboList_data() {
            return [
                {tag: "twenty rows are capped with a scroll indicator", rows: 20, list: 320, indicator: true},
                {tag: "three rows take exactly their height", rows: 3, list: 102, indicator: false},
            ]
        }
        function test_comboList(row) {
            operatorState.interfaceControlHeight = 34
            const names = []
            for (let i = 0; i < row.rows; ++i)
                names.push("Venue " + i)
            const combo = createTemporaryObject(comboComponent, stage, {model: names})
            combo.popup.open()
            tryCompare(combo.popup, "opened", true)
            const list = combo.popup.contentItem
            tryCompare(list, "count", row.rows)
            compare(list.itemAtIndex(0).height, 34)
            compare(list.height, row.list)
            compare(combo.popup.height, row.list + 2)
            compare(combo.popup.y, combo.height)
            compare(combo.popup.width, combo.width)
            verify(list.ScrollIndicator.vertical !== null)
            compare(list.contentHeight > list.height, row.indicator)
            compare(list.contentHeight, row.rows * 34)
        }

        function test_comboHeight_data() {
            return [
                {tag: "a one-line label keeps the control height", controlHeight: 40, fontSize: 15, grows: false},
                {tag: "a label taller than the control height grows by the paddings", controlHeight: 24,
                 fontSize: 26, grows: true},
            ]
        }
        function test_comboHeight(row) {
            operatorState.interfaceControlHeight = row.controlHeight
            operatorState.applicationFontSize = row.fontSize
            const combo = createTemporaryObject(comboComponent, stage, {model: ["Blue Room", "Dock"]})
            const label = combo.contentItem
            const labelHeight = Math.max(label.implicitHeight, label.contentHeight)
            compare(combo.topPadding + combo.bottomPadding, 12)
            if (row.grows) {
                verify(labelHeight + 12 > row.controlHeight, "label " + labelHeight)
                compare(combo.implicitHeight, labelHeight + 12)
            } else {
                verify(labelHeight + 12 <= row.controlHeight, "label " + labelHeight)
                compare(combo.implicitHeight, row.controlHeight)
            }
            compare(combo.Layout.minimumHeight, combo.implicitHeight)
        }

        function test_comboClosedHasNoRows() {
            const combo = createTemporaryObject(comboComponent, stage, {model: ["A", "B", "C"]})
            compare(combo.popup.contentItem.count, 0)
            compare(combo.popup.contentItem.model, null)
            combo.popup.open()
            tryCompare(combo.popup.contentItem, "count", 3)
            combo.popup.close()
            tryCompare(combo.popup, "visible", false)
            compare(combo.popup.contentItem.count, 0)
        }

        function test_checkBox_data() {
            return [
                {tag: "partly checked shows the minus on the sunken tone", state: Qt.PartiallyChecked,
                 mark: "\u2212", tone: "sunken", enabled: true, opacity: 1.0},
                {tag: "checked shows the tick on the selection tone", state: Qt.Checked,
                 mark: "\u2713", tone: "selection", enabled: true, opacity: 1.0},
                {tag: "disabled keeps its label at 0.62", state: Qt.Unchecked,
                 mark: "", tone: "sunken", enabled: false, opacity: 0.62},
            ]
        }
        function test_checkBox(row) {
            const box = createTemporaryObject(checkComponent, stage,
                                              {tristate: true, checkState: row.state, enabled: row.enabled})
            const mark = findChild(box.indicator, "checkMark")
            compare(box.indicator.tone, row.tone)
            compare(mark.text, row.mark)
            compare(mark.visible, row.mark !== "")
            const surface = row.tone === "selection" ? operatorState.selectionColor : operatorState.sunkenSurfaceColor
            compare(String(mark.color), operatorState.surfaceTextColor(surface).toLowerCase())
            compare(box.contentItem.opacity, row.opacity)
        }

        function test_spinBoxAndAreaColours() {
            operatorState.applyPreset("macAqua", "light")
            const spin = createTemporaryObject(spinComponent, stage)
            const area = createTemporaryObject(areaComponent, stage)
            const sunken = operatorState.sunkenSurfaceColor.toLowerCase()
            compare(String(spin.palette.base), sunken)
            compare(String(spin.palette.button), sunken)
            compare(String(spin.palette.text), operatorState.contrastColor(operatorState.textPrimaryColor, sunken))
            compare(String(spin.palette.highlight), operatorState.selectionColor.toLowerCase())
            compare(spin.background.implicitWidth, 110)
            compare(String(area.inputSurfaceColor), sunken)
            compare(String(area.color), String(area.inputTextColor))
            compare(area.Accessible.name, "Notes")
        }

        function test_sliderFlush() {
            const slider = createTemporaryObject(sliderComponent, stage)
            operatorState.scheduleSettingSave("mixer/karaokeVolume", 0.25)
            compare(settingsProbe.storedValue("mixer/karaokeVolume"), undefined)
            const flushes = operatorState.flushCount
            slider.forceActiveFocus()
            keyClick(Qt.Key_Right)
            verify(slider.value > 50)
            compare(operatorState.flushCount, flushes)
            compare(settingsProbe.storedValue("mixer/karaokeVolume"), undefined)
            mousePress(slider, slider.handle.x + 5, slider.height / 2)
            mouseMove(slider, 250, slider.height / 2)
            mouseRelease(slider, 250, slider.height / 2)
            compare(operatorState.flushCount, flushes + 1)
            compare(Number(settingsProbe.storedValue("mixer/karaokeVolume")), 0.25)
        }

        function test_sliderFill_data() {
            return [
                {tag: "vertical fills from the bottom to the knob", orientation: Qt.Vertical},
                {tag: "horizontal fills from the left", orientation: Qt.Horizontal},
            ]
        }
        function test_sliderFill(row) {
            const slider = createTemporaryObject(sliderComponent, stage,
                                                 {orientation: row.orientation, value: 25,
                                                  width: row.orientation === Qt.Vertical ? 36 : 300,
                                                  height: row.orientation === Qt.Vertical ? 300 : 42})
            const track = slider.background
            const fill = findChild(track, "sliderFill")
            if (row.orientation === Qt.Vertical) {
                compare(track.width, 8)
                compare(fill.y + fill.height, track.height)
                compare(fill.y, slider.visualPosition * track.height)
                fuzzyCompare(slider.visualPosition, 0.75, 0.001)
                compare(String(slider.effectiveKnobColor), String(slider.verticalKnobColor))
            } else {
                compare(track.height, 8)
                compare(fill.x, 0)
                fuzzyCompare(fill.width, 0.25 * track.width, 0.01)
                compare(String(slider.effectiveKnobColor), String(slider.knobColor))
            }
        }
    }
}
