import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import FenkQtQuick

// A check box drawn as a themed surface with a text mark.
CheckBox {
    id: control

    property string helpText: ""
    property color foregroundColor: operatorState.textPrimaryColor

    font.family: FenkThemeLibrary.bodyFont
    font.pixelSize: FenkThemeLibrary.basePixelSize
    spacing: 8
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight) + topPadding + bottomPadding
    Layout.minimumHeight: implicitHeight

    Accessible.name: helpText !== "" ? helpText : text
    ToolTip.text: helpText !== "" ? helpText : text
    ToolTip.delay: 700
    ToolTip.visible: hovered && ToolTip.text !== ""

    indicator: OperatorSurface {
        implicitWidth: 20
        implicitHeight: 20
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        tone: control.checked ? "selection" : "sunken"
        selected: control.checked
        active: control.hovered
        pressed: control.pressed
        focusRing: control.activeFocus
        cornerRadius: 4
        drawTrim: control.checked || control.activeFocus || control.hovered

        ThemeText {
            objectName: "checkMark"
            anchors.centerIn: parent
            text: control.checkState === Qt.Checked ? "\u2713" : control.checkState === Qt.PartiallyChecked ? "\u2212" : ""
            visible: control.checkState !== Qt.Unchecked
            color: operatorState.surfaceTextColor(control.checked ? operatorState.selectionColor
                                                                  : operatorState.sunkenSurfaceColor)
            font.pixelSize: FenkThemeLibrary.scaledPixelSize(16, "label")
        }
    }

    contentItem: ThemeText {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: control.foregroundColor
        verticalAlignment: Text.AlignVCenter
        opacity: control.enabled ? 1.0 : 0.62
    }
}
