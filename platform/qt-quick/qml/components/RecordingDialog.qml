import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// The recorder: its status and the start and stop of a recording.
OperatorDialogWindow {
    id: window

    readonly property var recording: operatorState.recording

    objectName: "recordingWindow"
    title: "Fenk Recording"
    visible: recording ? recording.dialogVisible : false
    onDismissRequested: if (recording) recording.hideDialog()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: "Recording"
            subtitle: operatorState.recordingStatus
            onCloseRequested: if (window.recording) window.recording.hideDialog()
            OperatorButton {
                text: window.recording && window.recording.armed ? "Stop" : "Record"
                prominent: true
                enabled: window.recording !== null
                onClicked: window.recording.armed ? window.recording.stop() : window.recording.start()
            }
        }
        ThemeText {
            Layout.fillWidth: true
            text: "Destination: " + operatorState.recordingDestinationFolder
            color: operatorState.textPrimaryColor
        }
        ThemeText {
            Layout.fillWidth: true
            visible: operatorState.recordingLastFilePath !== ""
            text: "Last recording: " + operatorState.recordingLastFilePath
            color: operatorState.textSecondaryColor
        }
        Item { Layout.fillHeight: true }
    }
}
