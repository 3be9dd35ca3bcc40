import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import FenkQtQuick

// The owner password gate before Session History. It only collects the
// password and hands it to the state, which checks it and reports the
// outcome; the typed text goes nowhere else.
Window {
    id: gate

    readonly property var texts: FenkHotkeyRules.adminGateTexts(operatorState.auditAdminPasswordSet)

    function submit() {
        if (operatorState.unlockAuditAdmin(adminGatePassword.text))
            adminGatePassword.text = "";
    }

    title: "Admin Password"
    width: 420
    height: texts.height
    minimumWidth: 360
    minimumHeight: 170
    visible: operatorState.auditAdminGateVisible
    color: operatorState.canvasColor
    flags: Qt.Dialog
    modality: Qt.ApplicationModal

    onVisibleChanged: {
        if (!visible)
            return;
        adminGatePassword.text = "";
        Qt.callLater(function() {
            gate.raise();
            gate.requestActivate();
            adminGatePassword.forceActiveFocus();
        });
    }

    onClosing: function(close) {
        close.accepted = false;
        operatorState.hideAuditAdmin();
    }

    Shortcut {
        sequences: ["Esc"]
        context: Qt.ApplicationShortcut
        enabled: gate.visible
        onActivated: operatorState.hideAuditAdmin()
    }

    Rectangle {
        anchors.fill: parent
        color: operatorState.canvasColor

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 18
            spacing: 12

            ThemeText {
                Layout.fillWidth: true
                text: "Admin password"
                color: operatorState.textPrimaryColor
                font.pixelSize: FenkThemeLibrary.scaledPixelSize(22, "body")
                font.bold: true
                elide: Text.ElideNone
            }
            ThemeText {
                objectName: "adminGateExplanation"
                Layout.fillWidth: true
                text: gate.texts.explanation
                color: operatorState.textSecondaryColor
                font.pixelSize: FenkThemeLibrary.scaledPixelSize(15, "small")
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
            }
            OperatorTextField {
                id: adminGatePassword
                objectName: "adminGatePassword"
                Layout.fillWidth: true
                helpText: "Admin password"
                placeholderText: gate.texts.placeholder
                echoMode: TextInput.Password
                passwordMaskDelay: 600
                activeFocusOnTab: true
                onAccepted: gate.submit()
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Item {
                    Layout.fillWidth: true
                }
                OperatorButton {
                    objectName: "adminGateCancel"
                    Layout.preferredWidth: 96
                    text: "Cancel"
                    Accessible.name: "Cancel admin password"
                    onClicked: operatorState.hideAuditAdmin()
                }
                OperatorButton {
                    objectName: "adminGateGo"
                    Layout.preferredWidth: 84
                    text: "Go"
                    prominent: true
                    Accessible.name: "Open Session History"
                    onClicked: gate.submit()
                }
            }
        }
    }
}
