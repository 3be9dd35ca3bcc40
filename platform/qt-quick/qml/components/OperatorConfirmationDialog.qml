import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Window
import FenkQtQuick

// The in-window modal question. The keyboard focus lands on the least
// harmful answer, so a reflexive Enter never confirms a destructive action.
Dialog {
    id: dialog

    property bool danger: false
    property bool warning: false
    property Item initialFocusItem: null

    readonly property color dangerGlowColor: {
        const colors = operatorState.statusColors
        return colors && colors.error ? colors.error : "#D33F3F"
    }
    readonly property color warningGlowColor: {
        const colors = operatorState.statusColors
        return colors && colors.warning ? colors.warning : "#D29922"
    }
    readonly property bool attention: danger || warning
    readonly property color attentionGlowColor: danger ? dangerGlowColor : warningGlowColor

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 40
    closePolicy: Popup.CloseOnEscape
    width: Math.round(Math.min((parent ? parent.width : Screen.width) - 96, 660))

    onOpened: Qt.callLater(focusSafestAnswer)

    function focusSafestAnswer() {
        if (initialFocusItem) {
            initialFocusItem.forceActiveFocus()
            return
        }
        const safestFirst = [Dialog.No, Dialog.Cancel, Dialog.Close, Dialog.Ok, Dialog.Yes]
        for (const kind of safestFirst) {
            const button = standardButton(kind)
            if (button) {
                button.forceActiveFocus()
                return
            }
        }
        dialog.forceActiveFocus()
    }

    header: DialogHeader {
        width: dialog.width
        implicitHeight: 76
        horizontalPadding: 34
        verticalPadding: 16
        titlePixelSize: 25
        title: dialog.title
        onCloseRequested: dialog.reject()
    }

    background: Rectangle {
        objectName: "confirmationBackground"
        radius: 8
        color: operatorState.surfaceColor
        border.width: 1
        border.color: dialog.attention ? dialog.attentionGlowColor : operatorState.chromeTrimColor

        Canvas {
            id: stripes
            objectName: "confirmationStripes"
            readonly property color stripeColor: dialog.attentionGlowColor
            anchors.fill: parent
            visible: dialog.attention
            opacity: 0.045
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onStripeColorChanged: requestPaint()
            onVisibleChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = stripeColor
                ctx.lineWidth = 8
                for (let x = -height; x < width + height; x += 48) {
                    ctx.beginPath()
                    ctx.moveTo(x, height)
                    ctx.lineTo(x + height, 0)
                    ctx.stroke()
                }
            }
        }
    }

    footer: DialogButtonBox {
        visible: count > 0
        alignment: Qt.AlignHCenter
        spacing: 20
        padding: 36
        background: Item {}
        delegate: OperatorButton {}
    }
}
