import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// The venue's remote singer accounts.
OperatorDialogWindow {
    id: window

    objectName: "remoteSingerManagementDialog"
    title: "Fenk Manage Singers"
    visible: operatorState.remoteSingerManagementVisible
    onDismissRequested: operatorState.hideRemoteSingerManagement()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: "Manage Singers"
            onCloseRequested: operatorState.hideRemoteSingerManagement()
        }
        ThemeText {
            Layout.fillWidth: true
            visible: singerList.count === 0
            text: "No remote singers at this venue."
            color: operatorState.textSecondaryColor
        }
        ListView {
            id: singerList
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: operatorState.remoteSingerRows
            delegate: ThemeText {
                required property var modelData
                width: singerList.width
                color: operatorState.textPrimaryColor
                font.bold: modelData.singerKey === operatorState.remoteSingerManagementFocusKey
                text: modelData.name + (modelData.venueRegular ? "  (regular)" : "")
            }
        }
    }
}
