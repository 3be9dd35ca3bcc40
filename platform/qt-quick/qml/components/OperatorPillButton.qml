import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import FenkQtQuick

// The rounded two-state chip of the settings choices. A checked pill with a
// hold preview reports a press held for 420 ms, and every change of the
// pressed state that does not start the hold ends it.
Button {
    id: pill

    property string helpText: ""
    property bool holdPreviewEnabled: false
    signal holdStarted()
    signal holdEnded()

    readonly property string tipText: helpText !== "" ? helpText : text

    checkable: true
    font.family: FenkThemeLibrary.bodyFont
    font.pixelSize: FenkThemeLibrary.scaledPixelSize(17, "button")
    leftPadding: 12
    rightPadding: 12
    implicitHeight: Math.max(operatorState.interfaceControlHeight, label.implicitHeight + topPadding + bottomPadding)
    Layout.minimumHeight: implicitHeight

    Accessible.name: tipText + (checked ? ", selected" : "")
    ToolTip.text: tipText
    ToolTip.delay: 700
    ToolTip.visible: hovered && tipText !== ""

    onPressedChanged: {
        if (pressed && checked && holdPreviewEnabled) {
            holdTimer.restart()
        } else {
            holdTimer.stop()
            holdEnded()
        }
    }

    Timer {
        id: holdTimer
        interval: 420
        onTriggered: pill.holdStarted()
    }

    contentItem: ThemeText {
        id: label
        text: pill.text
        font.family: pill.font.family
        font.pixelSize: pill.font.pixelSize
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: operatorState.surfaceTextColor(pill.checked ? operatorState.selectionColor : operatorState.raisedColor)
    }

    background: OperatorSurface {
        tone: pill.checked ? "selection" : "raised"
        selected: pill.checked
        active: pill.hovered
        pressed: pill.pressed
        focusRing: pill.activeFocus
        bottomIndicator: pill.checked
        cornerRadius: height / 2
    }
}
