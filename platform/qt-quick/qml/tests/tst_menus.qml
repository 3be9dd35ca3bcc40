import QtQuick
import QtQuick.Controls.Basic
import QtTest
import FenkQtQuick

Item {
    id: stage
    width: 800
    height: 600

    Component {
        id: separatedMenu
        OperatorMenu {
            OperatorMenuSeparator { objectName: "s1" }
            MenuItem { text: "A" }
            OperatorMenuSeparator { objectName: "s2" }
            OperatorMenuSeparator { objectName: "s3" }
            MenuItem { text: "B" }
            OperatorMenuSeparator { objectName: "s4" }
        }
    }
    Component {
        id: onlySeparators
        OperatorMenu {
            OperatorMenuSeparator {}
            OperatorMenuSeparator {}
        }
    }
    Component {
        id: plainSeparatorFirst
        OperatorMenu {
            MenuSeparator { objectName: "plain" }
            MenuItem { text: "A" }
        }
    }
    Component {
        id: venueMenu
        OperatorMenu {
            id: menu
            property var venues: []
            Action { text: "Manage venues" }
            OperatorMenuSeparator { objectName: "venueSeparator" }
            Repeater {
                model: menu.venues
                MenuItem {
                    required property var modelData
                    text: modelData
                }
            }
        }
    }
    Component {
        id: contextMenu
        OperatorContextMenu {
            property var labels: []
            Repeater {
                model: labels
                MenuItem {
                    required property var modelData
                    text: modelData
                }
            }
        }
    }
    Component {
        id: contextActions
        OperatorContextMenu {
            id: menu
            property string label: ""
            Action { text: menu.label }
        }
    }
    Component {
        id: contextLook
        OperatorContextMenu {
            Action { text: "Move up" }
            Action { text: "Remove"; enabled: false }
        }
    }
    Component {
        id: itemMenu
        OperatorMenu {
            property alias withAction: withAction
            property alias withoutAction: withoutAction
            Action { id: disabledAction; text: "Export"; enabled: false }
            OperatorMenuItem { id: withAction; action: disabledAction }
            OperatorMenuItem { id: withoutAction; text: "Refresh" }
        }
    }

    TestCase {
        name: "OperatorMenus"
        when: windowShown

        function init() {
            operatorState.applyPreset("default")
            operatorState.animationMode = "off"
        }

        function shown(menu) {
            const out = []
            for (let i = 0; i < menu.count; ++i) {
                const entry = menu.itemAt(i)
                out.push(entry.menuSeparator === true ? "|" : entry instanceof MenuSeparator ? "plain" : entry.text)
            }
            return out.join(",")
        }

        function test_separators_data() {
            return [
                {tag: "leading, doubled and trailing separators go", component: separatedMenu, want: "A,|,B"},
                {tag: "only marked separators show no entry", component: onlySeparators, want: ""},
                {tag: "a plain separator first stays", component: plainSeparatorFirst, want: "plain,A"},
            ]
        }
        function test_separators(row) {
            const menu = createTemporaryObject(row.component, stage)
            tryVerify(() => menu.registeredItems.length > 0)
            compare(shown(menu), row.want)
        }

        function test_takenOutSeparatorsStayRegistered() {
            const menu = createTemporaryObject(separatedMenu, stage)
            tryVerify(() => menu.registeredItems.length === 6)
            compare(menu.registeredItems.map(e => e.objectName || e.text).join(","), "s1,A,s2,s3,B,s4")
        }

        function test_venueSeparatorReturns() {
            const menu = createTemporaryObject(venueMenu, stage)
            tryVerify(() => menu.registeredItems.length === 2)
            compare(shown(menu), "Manage venues")
            menu.venues = ["Blue Room", "Dock"]
            wait(0)
            menu.open()
            tryCompare(menu, "opened", true)
            compare(shown(menu), "Manage venues,|,Blue Room,Dock")
            menu.close()
        }

        function test_repeaterRowsAddedAndRemoved() {
            const menu = createTemporaryObject(venueMenu, stage, {venues: ["Blue Room"]})
            tryVerify(() => menu.registeredItems.length === 3)
            menu.venues = ["Blue Room", "Dock", "Attic"]
            wait(0)
            menu.open()
            tryCompare(menu, "opened", true)
            compare(shown(menu), "Manage venues,|,Blue Room,Dock,Attic")
            menu.close()
            tryCompare(menu, "visible", false)
            menu.venues = ["Blue Room"]
            wait(0)
            menu.open()
            tryCompare(menu, "opened", true)
            compare(shown(menu), "Manage venues,|,Blue Room")
            compare(menu.registeredItems.length, 3)
            compare(menu.registeredItems.filter(e => e.text === "Dock" || e.text === "Attic").length, 0)
            menu.close()
        }

        function test_nestedSynchronizeChangesNothing() {
            const menu = createTemporaryObject(separatedMenu, stage)
            tryVerify(() => menu.registeredItems.length === 6)
            menu.addItem(menu.registeredItems[0])
            menu.synchronizing = true
            menu.synchronizeItems()
            compare(shown(menu), "A,|,B,|")
            menu.synchronizing = false
            menu.synchronizeItems()
            compare(shown(menu), "A,|,B")
        }

        function test_contextWidth_data() {
            return [
                {tag: "short labels give 190", label: "Cut", want: 190},
                {tag: "very long labels stop at 480",
                 label: "Move this singer to the end of the rotation and keep the queued songs", want: 480},
            ]
        }
        function test_contextWidth(row) {
            const menu = createTemporaryObject(contextActions, stage, {label: row.label})
            menu.open()
            tryCompare(menu, "opened", true)
            compare(menu.implicitWidth, row.want)
            compare(menu.width, row.want)
            menu.close()
        }

        function test_contextEntryLook() {
            const menu = createTemporaryObject(contextLook, stage)
            menu.open()
            tryCompare(menu, "opened", true)
            const active = menu.itemAt(0)
            const disabled = menu.itemAt(1)
            compare(active.leftPadding, 18)
            compare(active.topPadding, 9)
            verify(active.implicitHeight >= 38)
            compare(active.contentItem.font.pixelSize, menu.contextFontSize)
            compare(String(active.contentItem.color), operatorState.textPrimaryColor.toLowerCase())
            compare(String(active.background.color), "#00000000")
            compare(String(disabled.contentItem.color), operatorState.textSecondaryColor.toLowerCase())
            compare(disabled.contentItem.opacity, 0.48)
            menu.currentIndex = 0
            tryCompare(active, "highlighted", true)
            compare(active.contentItem.font.bold, true)
            compare(String(active.background.color), operatorState.accentColor.toLowerCase())
            compare(String(active.contentItem.color), operatorState.surfaceTextColor(operatorState.accentColor).toLowerCase())
            compare(String(menu.background.color), operatorState.raisedColor.toLowerCase())
            compare(menu.background.radius, 6)
            menu.close()
        }

        function test_menuItemEnabled_data() {
            return [
                {tag: "a disabled action disables the item", which: "withAction", want: false},
                {tag: "without an action the item is enabled", which: "withoutAction", want: true},
            ]
        }
        function test_menuItemEnabled(row) {
            const menu = createTemporaryObject(itemMenu, stage)
            compare(menu[row.which].enabled, row.want)
        }
    }
}
