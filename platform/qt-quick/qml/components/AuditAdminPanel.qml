import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// The session history view behind the owner password: the stored sessions,
// the selected one's actions, and whether an owner password is set.
OperatorDialogWindow {
    id: window

    objectName: "auditAdminPanel"
    title: "Session History"
    visible: operatorState.auditAdminVisible
    onDismissRequested: operatorState.hideAuditAdmin()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: "Session History"
            subtitle: operatorState.auditAdminPasswordSet ? "Protected by the owner password"
                                                          : "No owner password is set"
            onCloseRequested: operatorState.hideAuditAdmin()
            OperatorButton {
                text: "Refresh"
                onClicked: operatorState.refreshAuditSessions()
            }
        }
        ThemeText {
            Layout.fillWidth: true
            visible: sessionList.count === 0
            text: "No saved sessions."
            color: operatorState.textSecondaryColor
        }
        ListView {
            id: sessionList
            objectName: "auditSessionList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: operatorState.auditSessionRows
            delegate: OperatorButton {
                required property var modelData
                required property int index
                width: sessionList.width
                text: modelData.title || modelData.name || ("Session " + (index + 1))
                selected: operatorState.selectedAuditSessionIndex === index
                onClicked: operatorState.selectAuditSession(index)
            }
        }
    }
}
