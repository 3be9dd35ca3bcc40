import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// What the diagnostics code reports: its status rows, the recorded timings
// and its text lines.
OperatorDialogWindow {
    id: window

    title: "Fenk Diagnostics"
    visible: operatorState.diagnosticsVisible
    onDismissRequested: operatorState.hideDiagnostics()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: "Diagnostics"
            subtitle: operatorState.diagnosticsFolder
            onCloseRequested: operatorState.hideDiagnostics()
            OperatorButton {
                text: "Refresh"
                onClicked: operatorState.refreshDiagnostics()
            }
        }
        ListView {
            id: rowList
            objectName: "diagnosticsRowList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: operatorState.diagnosticsRows.concat(
                operatorState.timingRows.map(row => row.name + ": " + Number(row.last).toFixed(1) + " ms"))
            delegate: ThemeText {
                required property var modelData
                width: rowList.width
                color: operatorState.textPrimaryColor
                text: String(modelData)
            }
        }
    }
}
