import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// The venue's remote singers beside the workspace: filtered by name or tags,
// by one tag, and to the venue's regulars; a click adds a singer who is not
// yet in the rotation.
Rectangle {
    id: drawer

    property bool open: false
    property real leadingOffset: 0
    property bool regularsOnly: true
    property string searchText: ""
    property string tagFilter: ""

    signal closeRequested()
    signal addSingerRequested(string name)
    signal manageRequested()

    function matches(row) {
        if (regularsOnly && !row.venueRegular)
            return false
        const tags = String(row.tags || "").toLowerCase()
        if (tagFilter !== "" && tags.split(",").map(t => t.trim()).indexOf(tagFilter.toLowerCase()) < 0)
            return false
        const query = searchText.trim().toLowerCase()
        return query === "" || String(row.name || "").toLowerCase().indexOf(query) >= 0 || tags.indexOf(query) >= 0
    }

    function inRotation(name) {
        const rows = operatorState.singerRows || []
        for (let i = 0; i < rows.length; ++i) {
            if (String(rows[i].name).toLowerCase() === String(name).toLowerCase())
                return true
        }
        return false
    }

    x: leadingOffset
    width: open ? 320 : 0
    height: parent ? parent.height : 0
    clip: true
    color: operatorState.surfaceColor
    Behavior on width { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }

    ColumnLayout {
        width: 320
        height: parent.height
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            ThemeText {
                Layout.fillWidth: true
                text: "Venue Singers"
                font.bold: true
                color: operatorState.textPrimaryColor
            }
            OperatorButton {
                objectName: "venueSingerDrawerClose"
                text: "Close"
                onClicked: {
                    drawer.open = false
                    drawer.closeRequested()
                }
            }
        }
        OperatorTextField {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            placeholderText: "Search singers or tags"
            onTextChanged: drawer.searchText = text
        }
        OperatorTextField {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            placeholderText: "Tag"
            onTextChanged: drawer.tagFilter = text.trim()
        }
        RowLayout {
            Layout.leftMargin: 10
            OperatorButton {
                text: "Regulars"
                selected: drawer.regularsOnly
                onClicked: drawer.regularsOnly = true
            }
            OperatorButton {
                text: "All"
                selected: !drawer.regularsOnly
                onClicked: drawer.regularsOnly = false
            }
        }
        ListView {
            id: singerList
            objectName: "venueSingerList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: (operatorState.remoteSingerRows || []).filter(row => drawer.matches(row))
            delegate: Item {
                id: singerRow
                required property var modelData
                width: singerList.width
                height: nameText.implicitHeight + 12
                Drag.active: dragArea.drag.active
                Drag.mimeData: { "text/plain": modelData.name }
                Drag.dragType: Drag.Automatic
                ThemeText {
                    id: nameText
                    anchors.verticalCenter: parent.verticalCenter
                    x: 10
                    width: parent.width - 20
                    color: operatorState.textPrimaryColor
                    text: singerRow.modelData.name
                }
                MouseArea {
                    id: dragArea
                    anchors.fill: parent
                    drag.target: singerRow
                    onClicked: mouse => {
                        if (mouse.modifiers === Qt.NoModifier && !drawer.inRotation(singerRow.modelData.name))
                            drawer.addSingerRequested(singerRow.modelData.name)
                    }
                }
            }
        }
        OperatorButton {
            Layout.fillWidth: true
            Layout.margins: 10
            text: "Manage Singers"
            onClicked: drawer.manageRequested()
        }
    }
}
