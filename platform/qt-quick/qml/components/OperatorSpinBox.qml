import QtQuick
import QtQuick.Controls.Basic
import FenkQtQuick

// A stepped number whose field, buttons and text follow the palette through
// the control palette.
SpinBox {
    id: control

    property string helpText: ""

    readonly property color inputSurfaceColor: operatorState.sunkenSurfaceColor
    readonly property color inputTextColor: operatorState.contrastColor(operatorState.textPrimaryColor,
                                                                        inputSurfaceColor)
    readonly property color inputBorderColor: operatorState.contrastColor(
        activeFocus ? operatorState.accentColor : operatorState.borderColor, inputSurfaceColor, 3.05)

    font.family: FenkThemeLibrary.bodyFont
    font.pixelSize: FenkThemeLibrary.labelPixelSize
    palette.text: inputTextColor
    palette.buttonText: inputTextColor
    palette.base: inputSurfaceColor
    palette.button: inputSurfaceColor
    palette.highlight: operatorState.selectionColor
    palette.highlightedText: operatorState.textPrimaryColor

    Accessible.name: helpText
    ToolTip.text: helpText
    ToolTip.delay: 700
    ToolTip.visible: hovered && helpText !== ""

    background: Rectangle {
        implicitWidth: 110
        implicitHeight: 34
        radius: 5
        color: control.inputSurfaceColor
        border.width: control.activeFocus ? 2 : 1
        border.color: control.inputBorderColor
    }
}
