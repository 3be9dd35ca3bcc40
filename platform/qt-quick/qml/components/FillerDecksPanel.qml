import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import FenkQtQuick

// The background music panel of the playback column, collapsible to its
// header. The host sets the height; the panel reports what it needs.
OperatorSurface {
    id: panel

    readonly property bool revealed: !operatorState.fillerPanelCollapsed
    // The panel's own music dialog window arrives with the music decks.
    readonly property bool dialogActive: false

    tone: "raised"
    clip: true
    implicitHeight: content.implicitHeight + layout.fillerPanelTopPadding + layout.fillerPanelBottomPadding

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: layout.fillerPanelTopPadding
        anchors.leftMargin: layout.grid
        anchors.rightMargin: layout.grid
        spacing: layout.grid

        RowLayout {
            Layout.fillWidth: true
            OperatorButton {
                objectName: "fillerPanelChevron"
                text: panel.revealed ? "▾" : "▸"
                helpText: panel.revealed ? "Collapse the music panel" : "Expand the music panel"
                onClicked: operatorState.fillerPanelCollapsed = panel.revealed
            }
            ThemeText {
                Layout.fillWidth: true
                text: "Music"
                font.bold: true
                color: operatorState.textPrimaryColor
            }
            ThemeText {
                text: "Volume " + Math.round(operatorState.fillerVolume * 100) + "%"
                color: operatorState.textSecondaryColor
            }
        }
    }
}
