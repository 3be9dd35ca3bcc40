import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import FenkQtQuick

// The software update review, a modal pop-up in the main window.
Popup {
    id: review

    signal settingsRequested()

    objectName: "updateReviewWindow"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 480
    padding: 20
    background: Rectangle {
        color: operatorState.surfaceColor
        border.color: operatorState.borderColor
        radius: 8
    }

    contentItem: ColumnLayout {
        Accessible.role: Accessible.Dialog
        Accessible.name: "Software Updates"
        spacing: 12
        ThemeText {
            Layout.fillWidth: true
            text: "Software Updates"
            font.bold: true
            font.pixelSize: FenkThemeLibrary.scaledPixelSize(20, "title")
            color: operatorState.textPrimaryColor
        }
        ThemeText {
            objectName: "updateReviewText"
            Layout.fillWidth: true
            text: updates.updateAvailable ? "A newer version of Fenk is available."
                                          : "Fenk " + operatorState.appVersion + " is the newest version known."
            color: operatorState.textPrimaryColor
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            OperatorButton {
                objectName: "updateSettingsButton"
                text: "Update Settings…"
                onClicked: review.settingsRequested()
            }
            OperatorButton {
                objectName: "updateReviewCloseButton"
                text: "Close"
                prominent: true
                onClicked: review.close()
            }
        }
    }
}
