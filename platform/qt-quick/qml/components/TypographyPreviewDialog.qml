import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// The interface's text sizes side by side. It keeps no flag of its own in
// the operator state: it hides itself, and its host mirrors its visibility.
OperatorDialogWindow {
    id: window

    objectName: "typographyPreviewWindow"
    title: "Fenk Typography Preview"
    visible: false
    onDismissRequested: visible = false

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: "Typography Preview"
            subtitle: operatorState.applicationFontSize + " px"
            onCloseRequested: window.visible = false
        }
        Item { Layout.fillHeight: true }
    }
}
