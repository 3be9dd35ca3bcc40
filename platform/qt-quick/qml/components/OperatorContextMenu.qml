import QtQuick
import QtQuick.Controls.Basic
import FenkQtQuick

// The larger right-click menu: wide enough for its labels, within a cap.
OperatorMenu {
    id: menu

    property int contextFontSize: FenkThemeLibrary.scaledPixelSize(24, "button")
    property int contextHorizontalPadding: 18
    property int contextVerticalPadding: 9

    readonly property real widestEntry: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest
    }

    implicitWidth: Math.min(480, Math.max(190, widestEntry + leftPadding + rightPadding))

    background: Rectangle {
        color: operatorState.raisedColor
        border.width: 1
        border.color: operatorState.borderColor
        radius: 6
    }

    delegate: MenuItem {
        id: entry

        implicitWidth: Math.max(190, label.implicitWidth + leftPadding + rightPadding)
        implicitHeight: Math.max(38, label.implicitHeight + topPadding + bottomPadding)
        leftPadding: menu.contextHorizontalPadding
        rightPadding: menu.contextHorizontalPadding
        topPadding: menu.contextVerticalPadding
        bottomPadding: menu.contextVerticalPadding

        contentItem: ThemeText {
            id: label
            text: entry.text
            font.pixelSize: menu.contextFontSize
            font.bold: entry.highlighted
            verticalAlignment: Text.AlignVCenter
            color: entry.highlighted ? operatorState.surfaceTextColor(operatorState.accentColor)
                 : entry.enabled ? operatorState.textPrimaryColor : operatorState.textSecondaryColor
            opacity: entry.enabled ? 1.0 : 0.48
        }

        background: Rectangle {
            radius: 4
            color: entry.highlighted ? operatorState.accentColor : "transparent"
            border.width: entry.highlighted ? 1 : 0
            border.color: operatorState.surfaceTextColor(operatorState.accentColor)
        }
    }
}
