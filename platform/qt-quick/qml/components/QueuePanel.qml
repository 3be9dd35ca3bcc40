import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import FenkQtQuick

// The event queue in play order. The workspace sizes the panel; the header
// width it needs raises the queue column's least width.
OperatorSurface {
    id: panel

    // The duet partners editor arrives with the queue editing.
    readonly property bool partnersEditorVisible: false
    readonly property real minimumHeaderWidth: header.implicitWidth + 2 * layout.columnPadding

    property bool queueContextVisible: false

    signal addSongRequested()

    function selectRelative(delta) {
        const count = queueList.count;
        if (count === 0)
            return;
        const start = queueList.currentIndex >= 0 ? queueList.currentIndex : (delta > 0 ? -1 : count);
        queueList.currentIndex = Math.max(0, Math.min(count - 1, start + delta));
        queueList.positionViewAtIndex(queueList.currentIndex, ListView.Contain);
        queueList.forceActiveFocus();
    }

    function currentQueueId() {
        const row = operatorState.queueRows[queueList.currentIndex];
        return row === undefined ? undefined : row.id;
    }

    function moveSelected(delta) {
        const id = currentQueueId();
        if (id === undefined)
            return;
        operatorState.moveQueueEntries([id], delta);
        queueList.forceActiveFocus();
    }

    function focusQueue() {
        if (queueList.currentIndex < 0 && queueList.count > 0)
            queueList.currentIndex = 0;
        queueList.forceActiveFocus();
    }

    function activateSelected(playNow) {
        if (queueList.currentIndex < 0)
            return;
        if (playNow)
            operatorState.playQueueEntryNow(queueList.currentIndex);
        else
            operatorState.activateQueueEntry(queueList.currentIndex);
    }

    function removeSelected() {
        const id = currentQueueId();
        if (id === undefined)
            return;
        operatorState.removeQueueEntries([id]);
        queueList.currentIndex = -1;
    }

    function closeContextMenu() {
        if (!queueContextVisible)
            return false;
        queueContextVisible = false;
        queueList.forceActiveFocus();
        return true;
    }

    function contextMenuContainsPoint(sourceItem, x, y) {
        if (!queueContextVisible)
            return false;
        const p = queueContextMenu.mapFromItem(sourceItem, x, y);
        return p.x >= 0 && p.y >= 0 && p.x <= queueContextMenu.width && p.y <= queueContextMenu.height;
    }

    tone: "raised"
    implicitWidth: 200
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
                text: "Queue (" + operatorState.queueRows.length + ")"
                font.bold: true
                color: operatorState.textPrimaryColor
            }
            OperatorButton {
                text: "Add"
                helpText: "Search the library for a song to queue."
                onClicked: panel.addSongRequested()
            }
        }

        ListView {
            id: queueList
            objectName: "queueList"
            currentIndex: -1
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: operatorState.queueRows
            delegate: HoverRow {
                required property var modelData
                required property int index
                rowIndex: index
                width: ListView.view.width
                height: entry.implicitHeight + 12
                ThemeText {
                    id: entry
                    anchors.verticalCenter: parent.verticalCenter
                    x: 8
                    width: parent.width - 16
                    text: modelData.number + ". " + (modelData.performers || "") + " · " + (modelData.title || "")
                    color: index === queueList.currentIndex ? operatorState.accentColor
                                                            : operatorState.textPrimaryColor
                }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: function(mouse) {
                        queueList.currentIndex = index;
                        if (mouse.button === Qt.RightButton) {
                            const p = mapToItem(panel, mouse.x, mouse.y);
                            queueContextMenu.x = p.x;
                            queueContextMenu.y = p.y;
                            panel.queueContextVisible = true;
                        }
                    }
                }
            }
        }
    }

    // The floating menu of the current queue row; its entries arrive with
    // the queue editing.
    Rectangle {
        id: queueContextMenu
        objectName: "queueContextMenu"
        visible: panel.queueContextVisible
        z: 10
        width: 160
        height: 40
        radius: 6
        color: operatorState.surfaceColor
        border.color: operatorState.borderColor
        ThemeText {
            anchors.centerIn: parent
            text: "Queue entry"
            color: operatorState.textPrimaryColor
        }
    }
}
