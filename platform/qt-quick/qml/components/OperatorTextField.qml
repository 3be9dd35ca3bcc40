import QtQuick
import QtQuick.Controls.Basic
import FenkQtQuick

// One line of typed input whose text keeps its contrast against the field.
TextField {
    id: control

    property string helpText: ""

    readonly property color inputSurfaceColor: FenkThemeLibrary.luna ? operatorState.raisedColor
                                                                     : operatorState.sunkenSurfaceColor
    readonly property color inputTextColor: operatorState.contrastColor(operatorState.textPrimaryColor,
                                                                        inputSurfaceColor)
    readonly property color inputPlaceholderTextColor: operatorState.contrastColor(operatorState.textSecondaryColor,
                                                                                   inputSurfaceColor)
    readonly property color inputSelectedTextColor: operatorState.contrastColor(operatorState.textPrimaryColor,
                                                                                operatorState.selectionColor)
    readonly property color inputBorderColor: operatorState.contrastColor(
        activeFocus ? operatorState.accentColor : operatorState.borderColor, inputSurfaceColor, 3.05)

    font.family: FenkThemeLibrary.bodyFont
    font.pixelSize: FenkThemeLibrary.labelPixelSize
    leftPadding: 8
    rightPadding: 8
    color: inputTextColor
    placeholderTextColor: inputPlaceholderTextColor
    selectionColor: operatorState.selectionColor
    selectedTextColor: inputSelectedTextColor

    Accessible.name: helpText !== "" ? helpText : placeholderText
    ToolTip.text: helpText
    ToolTip.delay: 700
    ToolTip.visible: hovered && helpText !== ""

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 34
        radius: FenkThemeLibrary.luna ? 2 : 5
        color: control.inputSurfaceColor
        border.width: control.activeFocus ? 2 : 1
        border.color: control.inputBorderColor
    }
}
