import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import FenkQtQuick

// A test-only operator dialog holding every input, with a danger
// confirmation open over it and a toast in its corner.
OperatorDialogWindow {
    id: window

    title: "Widget kit dialog gallery"
    minimumHeight: 480
    visible: operatorState.testDialogVisible
    onDismissRequested: operatorState.hideTestDialog()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: "Session properties"
            subtitle: "Blue Room, 14 singers"
            onCloseRequested: operatorState.hideTestDialog()
            OperatorButton { text: "Refresh" }
            OperatorButton { text: "Export" }
        }
        OperatorSectionHeader {
            Layout.fillWidth: true
            text: "Inputs"
        }
        RowLayout {
            spacing: window.dialogSpacing
            OperatorTextField { placeholderText: "Singer name"; Layout.preferredWidth: 220 }
            OperatorSpinBox { value: 3 }
            OperatorComboBox { model: ["Blue Room", "Dock"]; Layout.preferredWidth: 200 }
            OperatorCheckBox { text: "Loop"; checked: true }
            OperatorCheckBox { text: "Shuffle"; tristate: true; checkState: Qt.PartiallyChecked }
        }
        RowLayout {
            spacing: window.dialogSpacing
            OperatorSlider { Layout.preferredWidth: 260; value: 0.4 }
            OperatorSlider { orientation: Qt.Vertical; Layout.preferredHeight: 160; value: 0.7 }
            VolumeMeter { Layout.preferredHeight: 160; Layout.fillHeight: false; volume: 0.8; signalPeak: 0.3; active: true }
            OperatorButton {
                id: fullscreenButton
                implicitWidth: 40
                FullscreenChevron { anchors.centerIn: parent; color: fullscreenButton.faceTextColor }
            }
        }
        OperatorTextArea {
            Layout.fillWidth: true
            Layout.preferredHeight: 90
            text: "Notes for tonight's show"
        }
        Item { Layout.fillHeight: true }
    }

    OperatorConfirmationDialog {
        id: confirmation
        objectName: "galleryConfirmation"
        title: "Reset all settings"
        danger: true
        standardButtons: Dialog.Yes | Dialog.No
        contentItem: ThemeText {
            text: "Every setting returns to its default. This cannot be undone."
            color: operatorState.textPrimaryColor
        }
    }

    // In the lower corner, so that the header's actions and Close button
    // stay in the picture.
    ToastCard {
        id: toast
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.bottomMargin: 18
        anchors.rightMargin: 18
        z: 220
        displayMilliseconds: 600000
    }

    onVisibleChanged: {
        if (visible) {
            confirmation.open()
            operatorState.showToast("Settings exported")
        }
    }
}
