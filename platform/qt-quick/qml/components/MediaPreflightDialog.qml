import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// The problems the media check found, one row per song.
OperatorDialogWindow {
    id: window

    readonly property var library: operatorState.library

    title: "Fenk Media Preflight"
    visible: library ? library.preflightIssuesVisible : false
    onDismissRequested: library.hidePreflightIssues()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: "Media Preflight"
            subtitle: window.library ? window.library.preflightSummary : ""
            onCloseRequested: window.library.hidePreflightIssues()
            OperatorButton {
                text: "Check Again"
                enabled: window.library && !window.library.preflightInProgress
                onClicked: window.library.runPreflight()
            }
        }
        ListView {
            id: issueList
            objectName: "preflightIssueList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: window.library ? window.library.preflightIssueRows : []
            delegate: RowLayout {
                required property var modelData
                required property int index
                width: issueList.width
                ThemeText {
                    Layout.fillWidth: true
                    color: operatorState.textPrimaryColor
                    text: modelData.issue + ": " + (modelData.mediaPath || "")
                          + (modelData.detail ? " (" + modelData.detail + ")" : "")
                }
                OperatorButton {
                    text: "Reveal"
                    onClicked: window.library.revealPreflightIssue(index)
                }
            }
        }
    }
}
