import QtQuick
import FenkQtQuick

// The background of a list row or grid cell; the delegate's content goes
// inside it.
Rectangle {
    id: row

    property int rowIndex: 0
    property bool selected: false
    property bool current: false
    property bool alert: false
    property bool dropTarget: false
    property bool showBorder: selected || current || rowHovered || alert || dropTarget
    property bool transparentOddRows: false
    property color evenColor: operatorState.surfaceColor
    property color oddColor: transparentOddRows ? "transparent" : operatorState.raisedColor
    property color selectedColor: operatorState.selectionColor
    property color hoverColor: Qt.lighter(operatorState.raisedColor, 1.08)
    property color alertColor: operatorState.selectionColor
    property color dropColor: operatorState.accentColor
    property color borderIdleColor: operatorState.borderColor
    property color borderActiveColor: operatorState.accentColor
    property color entranceColor: operatorState.accentColor

    // Mouse areas inside a delegate take hover delivery away from the hover
    // handler; the hover layer on top keeps the row's hover visible.
    readonly property bool rowHovered: hoverHandler.hovered || hoverLayer.containsMouse
    readonly property color idleColor: rowIndex % 2 === 0 ? evenColor : oddColor
    readonly property color faceColor: dropTarget ? dropColor
                                     : (selected || current) ? selectedColor
                                     : alert ? alertColor
                                     : rowHovered ? hoverColor
                                     : idleColor

    readonly property FenkMotion motion: FenkMotion {}

    function playEntrance() {
        if (!motion.enabled)
            return
        entranceAnimation.restart()
    }

    radius: 5
    color: faceColor
    border.width: showBorder ? 1 : 0
    border.color: (selected || current || rowHovered || dropTarget) ? borderActiveColor : borderIdleColor

    Behavior on color {
        enabled: row.motion.enabled
        ColorAnimation { duration: row.motion.quickDuration; easing.type: Easing.OutCubic }
    }

    HoverHandler { id: hoverHandler }

    Rectangle {
        id: entranceFill
        anchors.fill: parent
        radius: row.radius
        color: row.entranceColor
        opacity: 0
        visible: opacity > 0
    }

    Rectangle {
        id: entranceBorder
        anchors.fill: parent
        radius: row.radius
        color: "transparent"
        border.width: 2
        border.color: row.entranceColor
        opacity: 0
        visible: opacity > 0
    }

    ParallelAnimation {
        id: entranceAnimation
        NumberAnimation {
            target: entranceFill; property: "opacity"; from: 0.22; to: 0
            duration: row.motion.slowDuration; easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: entranceBorder; property: "opacity"; from: 0.95; to: 0
            duration: row.motion.slowDuration; easing.type: Easing.OutCubic
        }
    }

    MouseArea {
        id: hoverLayer
        anchors.fill: parent
        z: 1000
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }
}
