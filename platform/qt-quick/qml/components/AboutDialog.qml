import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// The product's name plate over the main window, with its version link to
// the update review.
OperatorDialogWindow {
    id: window

    title: "About Fenk Karaoke"
    flags: Qt.Dialog | Qt.FramelessWindowHint
    visible: operatorState.aboutDialogVisible
    preserveInitialSize: true
    minimumWidth: 600
    width: 600
    height: content.implicitHeight + 2 * dialogMargin
    onDismissRequested: operatorState.hideAboutDialog()

    // Centred on the window it belongs to rather than at the monitor's top.
    function applyConfiguredScreen() {
        if (!transientParent)
            return
        x = transientParent.x + Math.round((transientParent.width - width) / 2)
        y = transientParent.y + Math.round((transientParent.height - height) / 2)
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        FenkIdentityPanel {
            Layout.fillWidth: true
            appVersion: operatorState.appVersion
            appReleaseDate: operatorState.appReleaseDate
        }
        RowLayout {
            Layout.fillWidth: true
            OperatorButton {
                text: "Version " + operatorState.appVersion
                helpText: "Review software updates"
                onClicked: updates.openReview()
            }
            Item { Layout.fillWidth: true }
            OperatorButton {
                text: "Close"
                prominent: true
                onClicked: operatorState.hideAboutDialog()
            }
        }
    }
}
