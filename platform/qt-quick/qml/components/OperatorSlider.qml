import QtQuick
import QtQuick.Controls.Basic
import FenkQtQuick

// A dragged value on the palette. A drag that ends saves pending settings at
// once, so a value set by dragging survives a crash right after.
Slider {
    id: control

    property string helpText: ""
    property color contrastSurface: operatorState.surfaceColor

    readonly property color trackColor: operatorState.contrastColor(operatorState.borderColor, contrastSurface, 1.7)
    readonly property color fillColor: operatorState.contrastColor(operatorState.accentColor, contrastSurface, 2.15)
    readonly property color knobColor: operatorState.contrastColor(operatorState.raisedColor, contrastSurface, 2.05)
    readonly property color verticalKnobColor: operatorState.contrastColor(operatorState.accentColor,
                                                                           contrastSurface, 3.0)
    readonly property color effectiveKnobColor: vertical ? verticalKnobColor : knobColor
    readonly property color effectiveKnobTextColor: operatorState.surfaceTextColor(effectiveKnobColor)
    readonly property color knobBorderColor: vertical
        ? operatorState.contrastColor(effectiveKnobTextColor, effectiveKnobColor, 2.0)
        : operatorState.contrastColor(operatorState.borderColor, effectiveKnobColor, 2.6)
    readonly property color gripColor: operatorState.contrastColor(effectiveKnobTextColor, effectiveKnobColor, 2.5)

    implicitWidth: vertical ? 36 : 120
    implicitHeight: vertical ? 120 : 42

    Accessible.name: helpText
    ToolTip.text: helpText
    ToolTip.delay: 700
    ToolTip.visible: hovered && helpText !== ""

    // The base control also reports a key press as pressed; only a pointer
    // drag ends with a flush.
    property bool pressedByPointer: false

    onPressedChanged: {
        if (pressed) {
            pressedByPointer = pointerPoint.active
        } else if (pressedByPointer) {
            pressedByPointer = false
            operatorState.flushControlSettings()
        }
    }

    PointHandler {
        id: pointerPoint
        acceptedButtons: Qt.LeftButton
    }

    background: Rectangle {
        x: control.leftPadding + (control.vertical ? (control.availableWidth - width) / 2 : 0)
        y: control.topPadding + (control.vertical
                                 ? 0
                                 : Math.min(control.availableHeight - 8, Math.max(0, control.availableHeight * 0.58)))
        implicitWidth: control.vertical ? 8 : 120
        implicitHeight: control.vertical ? 120 : 8
        width: control.vertical ? 8 : control.availableWidth
        height: control.vertical ? control.availableHeight : 8
        radius: 4
        color: control.trackColor
        opacity: 0.72

        Rectangle {
            objectName: "sliderFill"
            x: control.vertical ? 2 : 0
            y: control.vertical ? control.visualPosition * parent.height : 2
            width: control.vertical ? 4 : control.visualPosition * parent.width
            height: control.vertical ? Math.max(0, parent.height - control.visualPosition * parent.height) : 4
            radius: 2
            color: control.fillColor
            opacity: 0.55
        }
    }

    handle: Rectangle {
        implicitWidth: control.vertical ? Math.max(24, control.availableWidth) : 22
        implicitHeight: control.vertical ? Math.max(28, Math.min(52, control.availableHeight * 0.16))
                                         : Math.max(34, control.availableHeight)
        x: control.leftPadding + (control.vertical ? 0 : control.visualPosition * (control.availableWidth - width))
        y: control.topPadding + (control.vertical ? control.visualPosition * (control.availableHeight - height)
                                                  : (control.availableHeight - height) / 2)
        radius: 6
        color: control.effectiveKnobColor
        border.width: (control.activeFocus || control.pressed || control.vertical) ? 2 : 1
        border.color: control.knobBorderColor

        Rectangle {
            anchors.centerIn: parent
            width: control.vertical ? Math.min(20, parent.width - 8) : 2
            height: control.vertical ? 3 : Math.min(18, parent.height - 8)
            radius: 1
            color: control.gripColor
            opacity: control.vertical ? 0.95 : 0.75
        }
    }
}
