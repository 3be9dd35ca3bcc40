import QtQuick
import FenkQtQuick

// A quiet label over a group of fields: a short accent bar and a faint
// underline.
Item {
    id: section

    property alias text: title.text

    implicitHeight: Math.max(24, title.implicitHeight + 8)

    Rectangle {
        objectName: "sectionAccentBar"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.leftMargin: 2
        anchors.topMargin: 5
        anchors.bottomMargin: 5
        width: 3
        radius: 2
        color: {
            const trim = Qt.color(operatorState.chromeTrimColor)
            return Qt.rgba(trim.r, trim.g, trim.b, 0.72)
        }
    }

    Rectangle {
        objectName: "sectionUnderline"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        height: 1
        color: operatorState.borderColor
        opacity: 0.42
    }

    ThemeText {
        id: title
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        color: operatorState.textPrimaryColor
        font.pixelSize: FenkThemeLibrary.sectionTitlePixelSize
        font.bold: false
        verticalAlignment: Text.AlignVCenter
    }
}
