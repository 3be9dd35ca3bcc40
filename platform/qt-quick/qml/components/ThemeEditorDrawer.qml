import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// The theme editor beside the workspace, or across the whole window in
// fullscreen. The host owns whether it is open and how wide it is; the
// drawer only asks to close or to change its width.
Rectangle {
    id: drawer

    property bool fullscreen: false

    signal closeRequested()
    signal fullscreenRequested()

    color: operatorState.surfaceColor
    border.color: operatorState.borderColor
    implicitWidth: 300

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            ThemeText {
                Layout.fillWidth: true
                text: "Theme Editor"
                color: operatorState.textPrimaryColor
                font.bold: true
                elide: Text.ElideRight
            }
            OperatorButton {
                objectName: "themeEditorFullscreen"
                text: drawer.fullscreen ? "Restore" : "Fullscreen"
                helpText: drawer.fullscreen ? "Restore theme editor" : "Fullscreen theme editor"
                onClicked: drawer.fullscreenRequested()
            }
            OperatorButton {
                objectName: "themeEditorClose"
                text: "x"
                helpText: "Close theme editor"
                onClicked: drawer.closeRequested()
            }
        }
        Item { Layout.fillHeight: true }
        OperatorButton {
            objectName: "themeEditorDone"
            Layout.alignment: Qt.AlignRight
            text: "Done"
            prominent: true
            onClicked: drawer.closeRequested()
        }
    }
}
