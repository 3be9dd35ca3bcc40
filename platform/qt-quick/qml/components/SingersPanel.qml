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

    signal addSongRequested()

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
                    onClicked: operatorState.selectedSingerIndex = index
                }
            }
        }
    }
}
