import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// The DJ profiles: which one is active, and loading another.
OperatorDialogWindow {
    id: window

    title: "Fenk Profiles"
    visible: operatorState.profilesDialogVisible
    onDismissRequested: operatorState.hideProfilesDialog()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: "Profiles"
            subtitle: "Active: " + operatorState.profileName
            onCloseRequested: operatorState.hideProfilesDialog()
        }
        ListView {
            id: profileList
            objectName: "djProfileList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: operatorState.djProfileRows
            delegate: OperatorButton {
                required property var modelData
                required property int index
                width: profileList.width
                text: modelData.name
                selected: modelData.isSelected === true
                onClicked: operatorState.loadDJProfile(index, "")
            }
        }
        ThemeText {
            Layout.fillWidth: true
            text: operatorState.profileSecurityStatus
            visible: text !== ""
            color: operatorState.textSecondaryColor
        }
    }
}
