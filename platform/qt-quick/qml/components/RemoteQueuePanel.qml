import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import FenkQtQuick

// The phone requests waiting for the operator: newest first, each with its
// accept and deny commands, and a small menu of the same two commands.
OperatorDialogWindow {
    id: window

    objectName: "remotePolishWindow"
    title: "Fenk Remote Queue"
    visible: operatorState.remoteQueueVisible
    childDialogOpen: requestMenu.visible

    function dismiss() {
        if (requestMenu.visible)
            requestMenu.close()
        else
            operatorState.hideRemoteQueue()
    }

    onDismissRequested: dismiss()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: "Remote Queue"
            subtitle: operatorState.remoteQueueStatus
            onCloseRequested: window.dismiss()
        }
        ThemeText {
            Layout.fillWidth: true
            visible: requestList.count === 0
            text: "No phone requests yet."
            color: operatorState.textSecondaryColor
        }
        ListView {
            id: requestList
            objectName: "remoteRequestList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 4
            model: operatorState.remoteQueueRequestRows
            delegate: RowLayout {
                required property var modelData
                required property int index
                width: requestList.width
                spacing: 8
                ThemeText {
                    Layout.fillWidth: true
                    color: operatorState.textPrimaryColor
                    text: modelData.singer + " \u2014 " + modelData.title
                          + (modelData.artist ? " / " + modelData.artist : "")
                          + "  (" + modelData.state + (modelData.message ? ": " + modelData.message : "") + ")"
                }
                OperatorButton {
                    text: "Add"
                    enabled: modelData.canAdd === true
                    onClicked: operatorState.acceptRemoteQueueRequest(index)
                }
                OperatorButton {
                    text: "Deny"
                    destructive: true
                    onClicked: operatorState.denyRemoteQueueRequest(index)
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: {
                        requestMenu.requestIndex = index
                        requestMenu.popup()
                    }
                }
            }
        }
    }

    OperatorMenu {
        id: requestMenu
        property int requestIndex: -1
        OperatorMenuItem {
            text: "Add to Queue"
            onTriggered: operatorState.acceptRemoteQueueRequest(requestMenu.requestIndex)
        }
        OperatorMenuItem {
            text: "Deny"
            onTriggered: operatorState.denyRemoteQueueRequest(requestMenu.requestIndex)
        }
    }
}
