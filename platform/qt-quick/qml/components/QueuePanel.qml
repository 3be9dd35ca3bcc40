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

    signal addSongRequested()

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
                    color: operatorState.textPrimaryColor
                }
            }
        }
    }
}
