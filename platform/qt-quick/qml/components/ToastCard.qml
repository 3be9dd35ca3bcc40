import QtQuick
import FenkQtQuick

// Short feedback from the operator state's toast channel: fades in, stays,
// fades out. One message at a time; a new toast replaces the text and the
// display time counts from it.
Item {
    id: card

    property string message: operatorState.toastMessage
    property int serial: operatorState.toastSerial
    property int displayMilliseconds: motion.toastDisplayMilliseconds
    readonly property int cardWidth: parent ? Math.min(520, Math.max(280, parent.width - 48)) : 520

    width: cardWidth
    height: body.implicitHeight
    opacity: 0
    visible: opacity > 0

    onSerialChanged: showToast()

    function showToast() {
        if (message === "")
            return
        opacity = 1
        hideTimer.restart()
    }

    FenkMotion {
        id: motion
    }

    Behavior on opacity {
        enabled: motion.enabled
        NumberAnimation {
            duration: motion.fadeDuration
            easing.type: Easing.OutCubic
        }
    }

    Timer {
        id: hideTimer
        interval: card.displayMilliseconds
        onTriggered: card.opacity = 0
    }

    Rectangle {
        id: body
        width: card.cardWidth
        implicitHeight: Math.max(68, label.implicitHeight + 28)
        height: implicitHeight
        radius: 8
        color: operatorState.surfaceColor
        border.width: 1
        border.color: operatorState.borderColor

        Rectangle {
            objectName: "toastAccent"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 4
            radius: 2
            color: operatorState.accentColor
        }

        ThemeText {
            id: label
            objectName: "toastText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 18
            anchors.rightMargin: 16
            text: card.message
            color: operatorState.textPrimaryColor
            font.pixelSize: Math.max(14, operatorState.applicationFontSize + 1)
            font.bold: true
            wrapMode: Text.WordWrap
        }
    }
}
