import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// The running session's name and the archived sessions that can be restored.
OperatorDialogWindow {
    id: window

    title: "Session Properties"
    visible: operatorState.sessionDialogVisible
    onDismissRequested: operatorState.hideSessionDialog()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: "Session Properties"
            subtitle: operatorState.sessionDisplayName
            onCloseRequested: operatorState.hideSessionDialog()
            OperatorButton {
                text: "Save Now"
                onClicked: operatorState.saveEventRecovery()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            OperatorTextField {
                id: nameField
                Layout.fillWidth: true
                placeholderText: "Session name"
                helpText: "Session name"
                text: operatorState.sessionCustomName
            }
            OperatorButton {
                text: "Rename"
                onClicked: operatorState.renameSession(nameField.text)
            }
        }
        ThemeText {
            Layout.fillWidth: true
            text: operatorState.recoveryStatus
            color: operatorState.textSecondaryColor
        }
        ListView {
            id: archiveList
            objectName: "recoveryArchiveList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: operatorState.recoveryArchiveRows
            delegate: RowLayout {
                required property var modelData
                required property int index
                width: archiveList.width
                ThemeText {
                    Layout.fillWidth: true
                    text: modelData.name || modelData.title || ""
                    color: operatorState.textPrimaryColor
                }
                OperatorButton {
                    text: "Restore"
                    onClicked: operatorState.restoreRecoveryArchive(index)
                }
            }
        }
    }
}
