import QtQuick
import FenkQtQuick

// The Luna look's frame behind a panel: a 3 px border and a title band.
// Content and hit targets stay with the panel; outside the Luna look it is
// hidden.
Item {
    id: panel

    property real headerHeight: operatorState.interfaceControlHeight + 16
    readonly property color frameColor: FenkThemeLibrary.lunaColors.frame || "transparent"

    visible: FenkThemeLibrary.luna

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: "transparent"
        border.width: 3
        border.color: panel.frameColor
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: Math.min(panel.height, panel.headerHeight)
        visible: height > 0
        radius: 6
        border.width: 1
        border.color: panel.frameColor
        gradient: Gradient {
            GradientStop { position: 0; color: FenkThemeLibrary.lunaColors.titleTop || "transparent" }
            GradientStop { position: 0.16; color: FenkThemeLibrary.lunaColors.titleMiddle || "transparent" }
            GradientStop { position: 0.85; color: FenkThemeLibrary.lunaColors.titleBottom || "transparent" }
            GradientStop { position: 1; color: panel.frameColor }
        }
    }
}
