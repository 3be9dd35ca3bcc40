import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import FenkQtQuick

// The singers of tonight's rotation in display order. The workspace sizes
// the panel; it reports only what the window reads of it.
OperatorSurface {
    id: panel

    // The panel's rename, delete and clear dialogs arrive with the rotation
    // editing; none can be open before then.
    readonly property bool dialogOpen: false
    property bool timingTooltipsEnabled: true
    property bool addEntryVisible: false
    property bool singerContextVisible: false

    signal addSongRequested()

    function showAddEntry() {
        addEntryVisible = true;
        Qt.callLater(function() {
            if (!addEntryVisible)
                return;
            addSingerField.forceActiveFocus();
            addSingerField.selectAll();
        });
    }

    function hideAddEntry() {
        addEntryVisible = false;
        addSingerField.text = "";
        panel.forceActiveFocus();
    }

    function toggleAddEntry() {
        if (addEntryVisible)
            hideAddEntry();
        else
            showAddEntry();
    }

    function addEntryContainsPoint(item, x, y) {
        if (!addEntryVisible)
            return false;
        const p = addEntryHeader.mapFromItem(item, x, y);
        return p.x >= 0 && p.y >= 0 && p.x <= addEntryHeader.width && p.y <= addEntryHeader.height;
    }

    function addVenueSingerToRotation(name) {
        const trimmed = String(name).trim();
        if (trimmed.length > 0)
            operatorState.addSinger(trimmed);
    }

    function selectRelative(delta) {
        const count = operatorState.singerRows.length;
        if (count === 0)
            return;
        const current = operatorState.selectedSingerIndex;
        const next = current < 0 ? (delta > 0 ? delta - 1 : count + delta)
                                 : ((current + delta) % count + count) % count;
        operatorState.selectedSingerIndex = Math.max(0, Math.min(count - 1, next));
        list.positionViewAtIndex(operatorState.selectedSingerIndex, ListView.Contain);
        list.forceActiveFocus();
    }

    function selectAbsolute(index) {
        const count = operatorState.singerRows.length;
        if (count === 0)
            return;
        operatorState.selectedSingerIndex = Math.max(0, Math.min(count - 1, index));
        list.positionViewAtIndex(operatorState.selectedSingerIndex, ListView.Contain);
        list.forceActiveFocus();
    }

    function moveSelected(delta) {
        if (operatorState.selectedSingerIndex < 0)
            return;
        operatorState.moveSinger(operatorState.selectedSingerIndex, delta);
        list.forceActiveFocus();
    }

    function closeContextMenu() {
        if (!singerContextVisible)
            return false;
        singerContextVisible = false;
        panel.forceActiveFocus();
        return true;
    }

    function contextMenuContainsPoint(sourceItem, x, y) {
        if (!singerContextVisible)
            return false;
        const p = singerContextMenu.mapFromItem(sourceItem, x, y);
        return p.x >= 0 && p.y >= 0 && p.x <= singerContextMenu.width && p.y <= singerContextMenu.height;
    }

    tone: "raised"
    implicitWidth: 230
    implicitHeight: header.implicitHeight + 2 * layout.grid

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: layout.grid
        spacing: layout.grid

        RowLayout {
            id: header
            Layout.fillWidth: true
            ThemeText {
                Layout.fillWidth: true
                text: "Singers (" + operatorState.singerRows.length + ")"
                font.bold: true
                color: operatorState.textPrimaryColor
            }
            OperatorButton {
                text: "Add Song"
                helpText: "Search the library for a song for the selected singer."
                onClicked: panel.addSongRequested()
            }
        }

        RowLayout {
            id: addEntryHeader
            objectName: "addSingerEntry"
            visible: panel.addEntryVisible
            Layout.fillWidth: true
            OperatorTextField {
                id: addSingerField
                objectName: "addSingerField"
                Layout.fillWidth: true
                placeholderText: "Singer name"
                onAccepted: addSingerButton.clicked()
            }
            OperatorButton {
                id: addSingerButton
                text: "Add"
                helpText: "Add the singer to tonight's rotation."
                onClicked: {
                    panel.addVenueSingerToRotation(addSingerField.text);
                    panel.hideAddEntry();
                }
            }
        }

        ListView {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: operatorState.singerRows
            currentIndex: operatorState.selectedSingerIndex
            delegate: HoverRow {
                required property var modelData
                required property int index
                rowIndex: index
                width: ListView.view.width
                height: name.implicitHeight + 12
                ThemeText {
                    id: name
                    anchors.verticalCenter: parent.verticalCenter
                    x: 8
                    width: parent.width - 16
                    text: modelData.name
                    color: index === operatorState.selectedSingerIndex ? operatorState.accentColor
                                                                      : operatorState.textPrimaryColor
                }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: function(mouse) {
                        operatorState.selectedSingerIndex = index;
                        if (mouse.button === Qt.RightButton) {
                            const p = mapToItem(panel, mouse.x, mouse.y);
                            singerContextMenu.x = p.x;
                            singerContextMenu.y = p.y;
                            panel.singerContextVisible = true;
                        }
                    }
                }
            }
        }
    }

    // The floating menu of the selected singer; its entries arrive with the
    // rotation editing.
    Rectangle {
        id: singerContextMenu
        objectName: "singerContextMenu"
        visible: panel.singerContextVisible
        z: 10
        width: 160
        height: 40
        radius: 6
        color: operatorState.surfaceColor
        border.color: operatorState.borderColor
        ThemeText {
            anchors.centerIn: parent
            text: "Singer"
            color: operatorState.textPrimaryColor
        }
    }
}
