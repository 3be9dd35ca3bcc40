import QtQuick
import QtTest
import FenkQtQuick

Item {
    id: stage
    width: 400
    height: 300

    TestCase {
        id: testCase
        name: "HoverRow"
        when: windowShown

        Component {
            id: rowComponent
            HoverRow {
                width: 200
                height: 40
            }
        }

        Component {
            id: rowWithAreaComponent
            HoverRow {
                property int clicks: 0
                width: 200
                height: 40
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: parent.clicks += 1
                }
            }
        }

        function init() {
            operatorState.applyPreset("default")
            operatorState.animationMode = "subtle"
        }

        function test_idleRows_data() {
            return [
                {tag: "row 0", index: 0, transparent: false, want: "surfaceColor"},
                {tag: "row 1", index: 1, transparent: false, want: "raisedColor"},
                {tag: "row 2", index: 2, transparent: false, want: "surfaceColor"},
                {tag: "row 1 with transparent odd rows", index: 1, transparent: true, want: "transparent"},
            ]
        }
        function test_idleRows(row) {
            const item = createTemporaryObject(rowComponent, stage, {rowIndex: row.index,
                                                                         transparentOddRows: row.transparent})
            const want = row.want === "transparent" ? Qt.rgba(0, 0, 0, 0) : operatorState[row.want]
            verify(Qt.colorEqual(item.faceColor, want), String(item.faceColor))
            compare(item.border.width, 0)
        }

        function test_faces_data() {
            return [
                {tag: "drop target over selected", props: {dropTarget: true, selected: true}, want: "accentColor",
                 border: "accentColor"},
                {tag: "selected over alert", props: {selected: true, alert: true}, want: "selectionColor",
                 border: "accentColor"},
                {tag: "current like selected", props: {current: true}, want: "selectionColor", border: "accentColor"},
                {tag: "alert keeps the idle border", props: {alert: true}, want: "selectionColor",
                 border: "borderColor"},
            ]
        }
        function test_faces(row) {
            const item = createTemporaryObject(rowComponent, stage, row.props)
            verify(Qt.colorEqual(item.faceColor, operatorState[row.want]), String(item.faceColor))
            compare(item.border.width, 1)
            verify(Qt.colorEqual(item.border.color, operatorState[row.border]), String(item.border.color))
        }

        function test_alertAndHovered() {
            const item = createTemporaryObject(rowComponent, stage, {alert: true})
            mouseMove(item, 100, 20)
            tryCompare(item, "rowHovered", true)
            verify(Qt.colorEqual(item.faceColor, operatorState.selectionColor))
            verify(Qt.colorEqual(item.border.color, operatorState.accentColor))
        }

        function test_hoverWithMouseAreaInside() {
            const item = createTemporaryObject(rowWithAreaComponent, stage)
            mouseMove(item, 100, 20)
            tryCompare(item, "rowHovered", true)
            verify(Qt.colorEqual(item.faceColor, Qt.lighter(operatorState.raisedColor, 1.08)), String(item.faceColor))
            mouseClick(item, 100, 20)
            compare(item.clicks, 1)
            mouseMove(stage, 390, 290)
            tryCompare(item, "rowHovered", false)
        }

        function test_entrance_data() {
            return [
                {tag: "motion off leaves the row unchanged", mode: "off", fill: 0, border: 0},
                {tag: "flash starts at 0.22 and 0.95", mode: "standard", fill: 0.22, border: 0.95},
            ]
        }
        function test_entrance(row) {
            operatorState.animationMode = row.mode
            const item = createTemporaryObject(rowComponent, stage)
            const fill = item.children[0]
            const border = item.children[1]
            item.playEntrance()
            fuzzyCompare(fill.opacity, row.fill, 0.03)
            fuzzyCompare(border.opacity, row.border, 0.05)
            if (row.mode !== "off") {
                verify(fill.visible && border.visible)
                tryCompare(fill, "opacity", 0, item.motion.slowDuration + 500)
                tryCompare(border, "visible", false)
            }
        }
    }
}
