import QtQuick
import QtTest
import FenkQtQuick

TestCase {
    id: testCase
    name: "AccessibleListKeys"
    width: 800
    height: 600
    when: windowShown

    Component {
        id: listComponent
        ListView {
            property int rowHeight: 36
            width: 200
            height: 400
            model: 10
            currentIndex: -1
            delegate: Rectangle { width: 200; height: ListView.view.rowHeight }
        }
    }

    Component {
        id: gridComponent
        GridView {
            width: 600
            height: 400
            cellWidth: 150
            cellHeight: 100
            model: 100
            currentIndex: 20
            delegate: Rectangle { width: 150; height: 100 }
        }
    }

    function keyEvent(key, modifiers) {
        return {key: key, modifiers: modifiers === undefined ? Qt.NoModifier : modifiers, accepted: false}
    }

    function test_countOf_data() {
        return [
            {tag: "no view", view: null, want: 0},
            {tag: "count", view: {count: 7}, want: 7},
            {tag: "model length", view: {model: [1, 2, 3]}, want: 3},
            {tag: "neither", view: {model: {}}, want: 0},
        ]
    }
    function test_countOf(row) {
        compare(AccessibleListKeys.countOf(row.view), row.want)
    }

    function test_pageStep_data() {
        return [
            {tag: "400 px with 36 px rows", height: 400, rowHeight: 36, spacing: 0, want: 10},
            {tag: "42 px rows with spacing 4", height: 400, rowHeight: 42, spacing: 4, want: 7},
            {tag: "50 px high view", height: 50, rowHeight: 36, spacing: 0, want: 1},
        ]
    }
    function test_pageStep(row) {
        const view = createTemporaryObject(listComponent, testCase, {height: row.height, rowHeight: row.rowHeight,
                                                                     spacing: row.spacing, currentIndex: 0})
        tryVerify(() => view.currentItem !== null)
        compare(AccessibleListKeys.pageStep(view), row.want)
    }

    function test_pageStepWithoutCurrentItem() {
        compare(AccessibleListKeys.pageStep({height: 400, spacing: 0, currentItem: null}), 10)
        compare(AccessibleListKeys.pageStep(null), 1)
    }

    function test_grid_data() {
        return [
            {tag: "Up by a row of 4", key: Qt.Key_Up, want: 16},
            {tag: "Down by a row of 4", key: Qt.Key_Down, want: 24},
            {tag: "Page Up by 16", key: Qt.Key_PageUp, want: 4},
            {tag: "Page Down by 16", key: Qt.Key_PageDown, want: 36},
            {tag: "Left by one", key: Qt.Key_Left, want: 19},
            {tag: "Right by one", key: Qt.Key_Right, want: 21},
        ]
    }
    function test_grid(row) {
        const view = createTemporaryObject(gridComponent, testCase)
        compare(AccessibleListKeys.columnCount(view), 4)
        compare(AccessibleListKeys.pageStep(view), 16)
        compare(AccessibleListKeys.moveTarget(view, row.key), row.want)
    }

    function test_moveFromNoCurrentRow_data() {
        return [
            {tag: "Down", key: Qt.Key_Down, want: 1},
            {tag: "Up", key: Qt.Key_Up, want: 0},
            {tag: "End", key: Qt.Key_End, want: 9},
            {tag: "Home", key: Qt.Key_Home, want: 0},
            {tag: "Right", key: Qt.Key_Right, want: 1},
            {tag: "Page Down", key: Qt.Key_PageDown, want: 9},
        ]
    }
    function test_moveFromNoCurrentRow(row) {
        const view = createTemporaryObject(listComponent, testCase)
        const event = keyEvent(row.key)
        compare(AccessibleListKeys.handleNavigation(view, event, null), true)
        compare(view.currentIndex, row.want)
        compare(event.accepted, true)
    }

    function test_clampedAtTheEnds_data() {
        return [
            {tag: "Down at the last row", current: 9, key: Qt.Key_Down, want: 9},
            {tag: "Up at the first row", current: 0, key: Qt.Key_Up, want: 0},
            {tag: "Left at the first row", current: 0, key: Qt.Key_Left, want: 0},
        ]
    }
    function test_clampedAtTheEnds(row) {
        const view = createTemporaryObject(listComponent, testCase, {currentIndex: row.current})
        compare(AccessibleListKeys.moveTarget(view, row.key), row.want)
    }

    function test_emptyListLeavesKeysUnhandled_data() {
        return [Qt.Key_Up, Qt.Key_Down, Qt.Key_Left, Qt.Key_Right, Qt.Key_Home, Qt.Key_End, Qt.Key_PageUp,
                Qt.Key_PageDown].map(key => ({tag: "key " + key, key: key}))
    }
    function test_emptyListLeavesKeysUnhandled(row) {
        const view = createTemporaryObject(listComponent, testCase, {model: 0})
        const event = keyEvent(row.key)
        compare(AccessibleListKeys.handleNavigation(view, event, {select: index => fail("selected " + index)}), false)
        compare(event.accepted, false)
    }

    function test_otherKeyIsLeftAlone() {
        const view = createTemporaryObject(listComponent, testCase, {currentIndex: 3})
        const event = keyEvent(Qt.Key_Return)
        compare(AccessibleListKeys.handleNavigation(view, event, null), false)
        compare(event.accepted, false)
        compare(view.currentIndex, 3)
    }

    function test_callbacks_data() {
        return [
            {tag: "plain Down selects", modifiers: Qt.NoModifier, callbacks: ["select", "extend"],
             want: {select: [4], extend: []}},
            {tag: "Shift+Down extends", modifiers: Qt.ShiftModifier, callbacks: ["select", "extend"],
             want: {select: [], extend: [4]}},
            {tag: "Shift+Down with only select moves but selects nothing", modifiers: Qt.ShiftModifier,
             callbacks: ["select"], want: {select: [], extend: []}},
            {tag: "Ctrl+Down behaves like Down", modifiers: Qt.ControlModifier, callbacks: ["select", "extend"],
             want: {select: [4], extend: []}},
        ]
    }
    function test_callbacks(row) {
        const view = createTemporaryObject(listComponent, testCase, {currentIndex: 3})
        const calls = {select: [], extend: []}
        const callbacks = {}
        for (const name of row.callbacks)
            callbacks[name] = index => calls[name].push(index)
        compare(AccessibleListKeys.handleNavigation(view, keyEvent(Qt.Key_Down, row.modifiers), callbacks), true)
        compare(view.currentIndex, 4)
        compare(calls, row.want)
    }

    function test_scrollsTheTargetIntoView() {
        const view = createTemporaryObject(listComponent, testCase, {model: 100, currentIndex: 0})
        AccessibleListKeys.handleNavigation(view, keyEvent(Qt.Key_End), null)
        compare(view.currentIndex, 99)
        compare(view.contentY + view.height, 100 * 36)
    }

    function test_range_data() {
        return [
            {tag: "anchor after current", anchor: 5, current: 2, want: [2, 3, 4, 5]},
            {tag: "anchor before current", anchor: 1, current: 3, want: [1, 2, 3]},
            {tag: "same index", anchor: 3, current: 3, want: [3]},
        ]
    }
    function test_range(row) {
        compare(AccessibleListKeys.range(row.anchor, row.current), row.want)
    }
}
