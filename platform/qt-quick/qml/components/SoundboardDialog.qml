import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// The soundboard in a window of its own, over the live clip controller.
OperatorDialogWindow {
    id: window

    readonly property var soundboard: operatorState.soundboard

    title: "Fenk Soundboard"
    visible: soundboard ? soundboard.dialogVisible : false
    onDismissRequested: if (soundboard) soundboard.hideDialog()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: "Soundboard"
            onCloseRequested: window.dismissRequested()
        }
        Item { Layout.fillHeight: true }
    }
}
