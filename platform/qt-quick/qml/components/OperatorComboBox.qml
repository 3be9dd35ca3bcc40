import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import FenkQtQuick

// A choice from a list on a themed surface. The list's rows exist only while
// the pop-up is open, so a closed combo box over a long model costs nothing.
ComboBox {
    id: control

    property string helpText: ""

    readonly property color inputSurfaceColor: FenkThemeLibrary.luna ? operatorState.raisedColor
                                                                     : operatorState.sunkenSurfaceColor
    readonly property color inputTextColor: operatorState.contrastColor(operatorState.textPrimaryColor,
                                                                        inputSurfaceColor)
    readonly property color inputIndicatorColor: operatorState.contrastColor(operatorState.textPrimaryColor,
                                                                             inputSurfaceColor, 3.05)

    font.family: FenkThemeLibrary.bodyFont
    font.pixelSize: FenkThemeLibrary.labelPixelSize
    topPadding: 6
    bottomPadding: 6
    // As tall as the buttons beside it at the control height; a label taller
    // than that grows the box by its paddings.
    implicitHeight: Math.max(operatorState.interfaceControlHeight,
                             Math.max(contentItem.implicitHeight, contentItem.contentHeight) + topPadding + bottomPadding)
    Layout.minimumHeight: implicitHeight
    palette.text: inputTextColor
    palette.buttonText: inputTextColor
    palette.base: inputSurfaceColor
    palette.button: inputSurfaceColor
    palette.highlight: operatorState.selectionColor
    palette.highlightedText: operatorState.textPrimaryColor

    Accessible.name: helpText !== "" ? helpText : displayText
    ToolTip.text: helpText
    ToolTip.delay: 700
    ToolTip.visible: hovered && helpText !== ""

    delegate: ItemDelegate {
        id: row

        required property int index
        readonly property color rowSurfaceColor: highlighted ? operatorState.selectionColor : control.inputSurfaceColor

        width: control.width
        topPadding: 6
        bottomPadding: 6
        height: Math.max(operatorState.interfaceControlHeight, implicitContentHeight + topPadding + bottomPadding)
        highlighted: control.highlightedIndex === index
        background: Rectangle {
            color: row.rowSurfaceColor
        }
        contentItem: ThemeText {
            text: control.textAt(row.index)
            font: control.font
            verticalAlignment: Text.AlignVCenter
            color: operatorState.contrastColor(operatorState.textPrimaryColor, row.rowSurfaceColor)
        }
    }

    indicator: ThemeText {
        width: 20
        height: 20
        x: control.width - width - 6
        y: (control.height - height) / 2
        text: "\u2304"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: FenkThemeLibrary.scaledPixelSize(20, "body")
        color: control.inputIndicatorColor
    }

    contentItem: ThemeText {
        leftPadding: 8
        rightPadding: control.indicator.width + control.spacing
        text: control.displayText
        font: control.font
        color: control.palette.text
        verticalAlignment: Text.AlignVCenter
    }

    background: OperatorSurface {
        implicitWidth: 120
        implicitHeight: 34
        tone: FenkThemeLibrary.luna ? "raised" : "sunken"
        active: control.hovered
        pressed: control.pressed
        focusRing: control.activeFocus
        cornerRadius: FenkThemeLibrary.luna ? 2 : 5
        drawTrim: control.activeFocus || control.hovered || control.pressed
    }

    popup: Popup {
        y: control.height
        width: control.width
        padding: 1

        contentItem: ListView {
            objectName: "comboList"
            clip: true
            implicitHeight: Math.min(320, contentHeight)
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
            ScrollIndicator.vertical: ScrollIndicator {}
        }

        background: OperatorSurface {
            tone: FenkThemeLibrary.luna ? "raised" : "sunken"
            cornerRadius: FenkThemeLibrary.luna ? 2 : 5
            drawTrim: false
        }
    }
}
