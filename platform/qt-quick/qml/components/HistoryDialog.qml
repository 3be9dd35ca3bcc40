import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Dialogs
import FenkQtQuick

// Tonight's performances, newest first, with exports of the list.
OperatorDialogWindow {
    id: window

    title: "Fenk History"
    visible: operatorState.historyDialogVisible
    childDialogOpen: exportMenu.visible || pdfOptions.visible

    function dismiss() {
        if (pdfOptions.visible)
            pdfOptions.close()
        else if (exportMenu.visible)
            exportMenu.close()
        else
            operatorState.hideHistoryDialog()
    }

    onDismissRequested: dismiss()

    FileDialog {
        id: exportChooser
        property string format: "text"
        title: "Export History"
        fileMode: FileDialog.SaveFile
        onAccepted: {
            const path = selectedFile.toString()
            if (format === "csv")
                operatorState.exportHistoryCsv(path)
            else if (format === "pdf")
                operatorState.exportHistoryPdf(path, twoColumns.checked, landscape.checked)
            else
                operatorState.exportHistoryText(path)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: "History"
            subtitle: operatorState.historyRows.length + " performances"
            onCloseRequested: window.dismiss()
            OperatorButton {
                id: exportButton
                text: "Export"
                onClicked: exportMenu.popup(exportButton, 0, exportButton.height)
            }
        }
        ListView {
            id: historyList
            objectName: "historyList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: operatorState.historyRows
            delegate: ThemeText {
                required property var modelData
                width: historyList.width
                color: operatorState.textPrimaryColor
                text: modelData.played + "  " + modelData.singer + " \u2014 " + modelData.title
                      + (modelData.artist ? " / " + modelData.artist : "")
            }
        }
    }

    OperatorMenu {
        id: exportMenu
        OperatorMenuItem {
            text: "Text…"
            onTriggered: { exportChooser.format = "text"; exportChooser.open() }
        }
        OperatorMenuItem {
            text: "CSV…"
            onTriggered: { exportChooser.format = "csv"; exportChooser.open() }
        }
        OperatorMenuItem {
            text: "PDF…"
            onTriggered: pdfOptions.open()
        }
    }

    Popup {
        id: pdfOptions
        anchors.centerIn: parent
        modal: true
        background: Rectangle { color: operatorState.surfaceColor; border.color: operatorState.borderColor }
        ColumnLayout {
            OperatorCheckBox { id: twoColumns; text: "Two columns" }
            OperatorCheckBox { id: landscape; text: "Landscape" }
            OperatorButton {
                text: "Export PDF…"
                prominent: true
                onClicked: {
                    pdfOptions.close()
                    exportChooser.format = "pdf"
                    exportChooser.open()
                }
            }
        }
    }
}
