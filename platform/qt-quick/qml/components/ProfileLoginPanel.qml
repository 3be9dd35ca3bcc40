import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import FenkQtQuick

// The start-up profile gate: an application-modal window in front of the
// operator window until a DJ profile is chosen. It cannot be dismissed: a
// close request, Escape and Ctrl+Q bring it back to the front.
Window {
    id: gate

    property var ownerWindow: null

    signal accepted()

    // Shown through its visible property, not show(): a window whose owner
    // is not yet visible is shown by Qt only once the owner is, from the value
    // of that property, so a show() in the owner's own turn would be undone.
    function activateGate() {
        gate.visible = true;
        focusGate();
    }

    function focusGate() {
        gate.raise();
        gate.requestActivate();
        profileList.forceActiveFocus();
    }

    onVisibleChanged: if (visible) focusGate()

    title: "Fenk Profile Chooser"
    flags: Qt.Window | Qt.FramelessWindowHint
    modality: Qt.ApplicationModal
    transientParent: ownerWindow
    width: 520
    height: 360
    x: ownerWindow ? ownerWindow.x + (ownerWindow.width - width) / 2 : (Screen.width - width) / 2
    y: ownerWindow ? ownerWindow.y + (ownerWindow.height - height) / 2 : (Screen.height - height) / 2
    color: operatorState.surfaceColor

    onClosing: function(close) {
        close.accepted = false;
        gate.activateGate();
    }

    // The state clears its requirement once a profile is loaded or created.
    Connections {
        target: operatorState
        function onChanged() {
            if (gate.visible && !operatorState.startupProfileSelectionRequired) {
                gate.hide();
                gate.accepted();
            }
        }
    }

    Shortcut {
        sequences: ["Escape", "Ctrl+Q"]
        context: Qt.WindowShortcut
        onActivated: gate.activateGate()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        ThemeText {
            text: "Choose a DJ profile"
            font.bold: true
            font.pixelSize: FenkThemeLibrary.scaledPixelSize(20, "title")
            color: operatorState.textPrimaryColor
        }
        ListView {
            id: profileList
            objectName: "profileList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            focus: true
            model: operatorState.djProfileRows
            delegate: HoverRow {
                required property var modelData
                required property int index
                rowIndex: index
                width: ListView.view.width
                height: 32
                ThemeText {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 8
                    text: modelData.name || ""
                    color: operatorState.textPrimaryColor
                }
            }
        }
        ThemeText {
            Layout.fillWidth: true
            visible: text !== ""
            text: operatorState.profileSecurityStatus
            color: operatorState.textSecondaryColor
        }
        OperatorButton {
            objectName: "profileGateContinue"
            Layout.alignment: Qt.AlignRight
            text: "Continue"
            prominent: true
            onClicked: operatorState.completeStartupProfileSelection()
        }
    }
}
