import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import FenkQtQuick

// The karaoke panel of the playback column: the current performance under
// a header whose chevron collapses the panel to that header. The host sets
// the height; the panel reports what it needs.
OperatorSurface {
    id: panel

    property var playbackPlayer: null
    readonly property bool revealed: !operatorState.karaokePanelCollapsed
    // The separate preview and equalizer window arrives with the focal
    // surface; until then it is never shown.
    readonly property bool separateWindowVisible: false

    tone: "raised"
    clip: true
    implicitHeight: content.implicitHeight + 4 * layout.grid

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: layout.grid
        spacing: layout.grid

        RowLayout {
            Layout.fillWidth: true
            OperatorButton {
                objectName: "karaokePanelChevron"
                text: panel.revealed ? "▾" : "▸"
                helpText: panel.revealed ? "Collapse the karaoke panel" : "Expand the karaoke panel"
                onClicked: operatorState.karaokePanelCollapsed = panel.revealed
            }
            ThemeText {
                Layout.fillWidth: true
                text: "Karaoke"
                font.bold: true
                color: operatorState.textPrimaryColor
            }
            ThemeText {
                text: operatorState.playbackStatus
                color: operatorState.textSecondaryColor
            }
        }
        ThemeText {
            Layout.fillWidth: true
            visible: panel.revealed
            text: operatorState.currentTitle !== ""
                  ? operatorState.currentSinger + " · " + operatorState.currentTitle
                  : "Nothing loaded"
            color: operatorState.textPrimaryColor
            font.pixelSize: FenkThemeLibrary.scaledPixelSize(18, "body")
        }
    }
}
