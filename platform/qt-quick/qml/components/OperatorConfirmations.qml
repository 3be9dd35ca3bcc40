import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import FenkQtQuick

// The questions the operator state asks before an action it wants
// confirmed, and the prompts for an unexpected laptop action key. Every
// decision is the state's: each choice calls exactly one of its methods.
// The keyboard focus starts on the safe answer, so a stray Space never
// confirms.
Item {
    id: confirmations

    // The main window, whose width the key prompts follow.
    required property var host

    readonly property alias playbackConfirmation: playbackConfirmation
    readonly property alias duplicateQueueConfirmation: duplicateQueueConfirmation
    readonly property alias queueActivationConfirmation: queueActivationConfirmation
    readonly property alias actionKeyCalibration: actionKeyCalibration
    readonly property alias actionKeyLearning: actionKeyLearning
    readonly property bool anyVisible: playbackConfirmation.visible || duplicateQueueConfirmation.visible
                                       || queueActivationConfirmation.visible || actionKeyCalibration.visible
                                       || actionKeyLearning.visible

    Connections {
        target: operatorState
        function onPrimaryPlaybackConfirmationRequested(actionName) {
            playbackConfirmation.text = operatorState.primaryPlaybackConfirmationText;
            playbackConfirmation.open();
        }
        function onDuplicateQueueConfirmationRequested(message) {
            duplicateQueueConfirmation.text = message;
            duplicateQueueConfirmation.open();
        }
        // The key prompts follow the state's own flags; the state clearing
        // a prompt closes it without a reject.
        function onActionKeyCalibrationChanged() {
            confirmations.follow(actionKeyCalibration, operatorState.actionKeyCalibrationVisible);
        }
        function onActionKeyLearningChanged() {
            confirmations.follow(actionKeyLearning, operatorState.actionKeyLearningVisible);
        }
        function onQueueActivationConfirmationRequested(message) {
            queueActivationConfirmation.text = message;
            queueActivationConfirmation.open();
        }
    }

    // Escape belongs to the open question before anything else in the
    // window, a running tap-tempo override included.
    Shortcut {
        objectName: "confirmationEscapeShortcut"
        sequences: ["Esc"]
        context: Qt.ApplicationShortcut
        enabled: confirmations.anyVisible && confirmations.host.active
        onActivated: {
            for (const dialog of [actionKeyLearning, actionKeyCalibration, queueActivationConfirmation,
                                  duplicateQueueConfirmation, playbackConfirmation]) {
                if (dialog.visible) {
                    dialog.reject();
                    return;
                }
            }
        }
    }

    function follow(dialog, shown) {
        if (shown && !dialog.visible)
            dialog.open();
        else if (!shown && dialog.visible)
            dialog.close();
    }

    Component.onCompleted: {
        follow(actionKeyCalibration, operatorState.actionKeyCalibrationVisible);
        follow(actionKeyLearning, operatorState.actionKeyLearningVisible);
    }

    component MessageText: ThemeText {
        color: operatorState.textPrimaryColor
        font.pixelSize: FenkThemeLibrary.scaledPixelSize(14, "small")
        padding: 18
        wrapMode: Text.WordWrap
    }

    component PromptBackground: Rectangle {
        radius: 8
        color: operatorState.surfaceColor
        border.width: 1
        border.color: operatorState.borderColor
        ThemeMaterial {
            anchors.fill: parent
            materialLayer: "raised"
            cornerRadius: 8
            rail: Math.max(4, operatorState.chromeThickness)
            drawTrim: true
        }
    }

    OperatorConfirmationDialog {
        id: playbackConfirmation
        property string text: ""
        title: "Confirm Playback"
        standardButtons: Dialog.Ok | Dialog.Cancel
        contentItem: Item {
            implicitWidth: 380
            implicitHeight: playbackConfirmationText.implicitHeight
            MessageText {
                id: playbackConfirmationText
                width: parent.width
                text: playbackConfirmation.text
            }
        }
        onAccepted: operatorState.confirmPrimaryPlaybackAction()
        onRejected: operatorState.cancelPrimaryPlaybackAction()
    }

    OperatorConfirmationDialog {
        id: duplicateQueueConfirmation
        objectName: "duplicateQueueConfirmation"
        property string text: ""
        title: "Queue Duplicate Song?"
        standardButtons: Dialog.Yes | Dialog.No
        contentItem: Item {
            implicitWidth: 440
            implicitHeight: duplicateQueueConfirmationText.implicitHeight
            MessageText {
                id: duplicateQueueConfirmationText
                width: parent.width
                text: duplicateQueueConfirmation.text
            }
        }
        onAccepted: operatorState.confirmDuplicateQueueAction()
        onRejected: operatorState.cancelDuplicateQueueAction()
    }

    OperatorConfirmationDialog {
        id: queueActivationConfirmation
        objectName: "queueActivationConfirmation"
        property string text: ""
        title: "Load Queued Song?"
        standardButtons: Dialog.Yes | Dialog.No
        contentItem: Item {
            implicitWidth: 440
            implicitHeight: queueActivationConfirmationText.implicitHeight
            MessageText {
                id: queueActivationConfirmationText
                width: parent.width
                text: queueActivationConfirmation.text
            }
        }
        onAccepted: operatorState.confirmQueueActivation()
        onRejected: operatorState.cancelQueueActivation()
    }

    OperatorConfirmationDialog {
        id: actionKeyCalibration
        objectName: "actionKeyCalibration"
        property string selectedFunctionKey: "F1"
        title: "Function Key?"
        width: Math.min(480, confirmations.host.width - 64)
        standardButtons: Dialog.NoButton
        closePolicy: Popup.NoAutoClose
        onOpened: {
            selectedFunctionKey = "F1";
            functionKeyPicker.currentIndex = 0;
            rememberActionKey.checked = true;
            Qt.callLater(functionKeyPicker.forceActiveFocus);
        }
        onRejected: operatorState.dismissActionKeyCalibration()
        background: PromptBackground {}

        function useKey() {
            operatorState.assignActionKeyAlias(selectedFunctionKey, rememberActionKey.checked);
        }

        contentItem: ColumnLayout {
            spacing: 14
            implicitWidth: 432
            Keys.onPressed: function(event) {
                if (functionKeyPicker.popup.visible)
                    return;
                if (event.key === Qt.Key_Escape) {
                    actionKeyCalibration.reject();
                    event.accepted = true;
                } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    actionKeyCalibration.useKey();
                    event.accepted = true;
                }
            }
            ThemeText {
                Layout.fillWidth: true
                Layout.leftMargin: 22
                Layout.rightMargin: 22
                topPadding: 20
                text: "Did you mean a function key?"
                font.bold: true
                color: operatorState.textPrimaryColor
                font.pixelSize: FenkThemeLibrary.scaledPixelSize(16, "small")
            }
            ThemeText {
                objectName: "actionKeyCalibrationText"
                Layout.fillWidth: true
                Layout.leftMargin: 22
                Layout.rightMargin: 22
                text: operatorState.actionKeyCalibrationLabel + " reached Fenk as "
                      + operatorState.actionKeyCalibrationSequence + "."
                color: operatorState.textSecondaryColor
                font.pixelSize: FenkThemeLibrary.scaledPixelSize(13, "small")
                wrapMode: Text.WordWrap
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 22
                Layout.rightMargin: 22
                spacing: 10
                ThemeText {
                    Layout.preferredWidth: 86
                    text: "Treat it as"
                    color: operatorState.textPrimaryColor
                    font.pixelSize: FenkThemeLibrary.scaledPixelSize(13, "small")
                }
                OperatorComboBox {
                    id: functionKeyPicker
                    objectName: "functionKeyPicker"
                    Layout.fillWidth: true
                    model: operatorState.functionKeyCalibrationChoices()
                    onActivated: actionKeyCalibration.selectedFunctionKey = currentText
                    onCurrentTextChanged: actionKeyCalibration.selectedFunctionKey = currentText
                }
            }
            OperatorCheckBox {
                id: rememberActionKey
                objectName: "rememberActionKey"
                Layout.leftMargin: 18
                text: "Remember this"
                checked: true
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 22
                Layout.rightMargin: 22
                Layout.bottomMargin: 22
                spacing: 10
                OperatorButton {
                    objectName: "notNowButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "Not Now"
                    onClicked: actionKeyCalibration.reject()
                }
                OperatorButton {
                    objectName: "learnRowButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "Learn Row"
                    onClicked: operatorState.startActionKeyLearning()
                }
                OperatorButton {
                    objectName: "useKeyButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "Use Key"
                    selected: true
                    onClicked: actionKeyCalibration.useKey()
                }
            }
        }
    }

    OperatorConfirmationDialog {
        id: actionKeyLearning
        objectName: "actionKeyLearning"
        title: "Learn Function Row"
        width: Math.min(480, confirmations.host.width - 64)
        standardButtons: Dialog.NoButton
        closePolicy: Popup.NoAutoClose
        onRejected: operatorState.cancelActionKeyLearning()
        background: PromptBackground {}

        contentItem: ColumnLayout {
            spacing: 14
            implicitWidth: 432
            Keys.onEscapePressed: function(event) {
                actionKeyLearning.reject();
                event.accepted = true;
            }
            ThemeText {
                Layout.fillWidth: true
                Layout.leftMargin: 22
                Layout.rightMargin: 22
                topPadding: 22
                text: "Press physical " + operatorState.actionKeyLearningTarget
                font.bold: true
                color: operatorState.textPrimaryColor
                font.pixelSize: FenkThemeLibrary.scaledPixelSize(17, "small")
            }
            ThemeText {
                Layout.leftMargin: 22
                text: operatorState.actionKeyLearningProgress
                color: operatorState.textSecondaryColor
                font.pixelSize: FenkThemeLibrary.scaledPixelSize(13, "small")
            }
            ThemeText {
                Layout.fillWidth: true
                Layout.leftMargin: 22
                Layout.rightMargin: 22
                text: "Fenk will remember action-row keys as the matching function keys. Real function keys just advance the learner."
                color: operatorState.textSecondaryColor
                font.pixelSize: FenkThemeLibrary.scaledPixelSize(13, "small")
                wrapMode: Text.WordWrap
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 22
                Layout.rightMargin: 22
                Layout.bottomMargin: 22
                spacing: 10
                OperatorButton {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "Cancel"
                    onClicked: actionKeyLearning.reject()
                }
                OperatorButton {
                    objectName: "clearLearnedButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "Clear Learned"
                    enabled: operatorState.actionKeyAliasCount > 0
                    onClicked: operatorState.clearActionKeyAliases()
                }
            }
        }
    }
}
