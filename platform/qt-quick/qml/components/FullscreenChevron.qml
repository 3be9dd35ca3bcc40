import QtQuick

// The enter and exit full-screen glyph as two corner strokes, so it does not
// depend on a font having the glyph.
Item {
    id: chevron

    property bool exitFullscreen: false
    property color color: "#FFFFFF"
    property real strokeWidth: Math.max(1.35, Math.min(width, height) * 0.08)

    implicitWidth: 18
    implicitHeight: 18

    onExitFullscreenChanged: canvas.requestPaint()
    onColorChanged: canvas.requestPaint()
    onStrokeWidthChanged: canvas.requestPaint()
    onWidthChanged: canvas.requestPaint()
    onHeightChanged: canvas.requestPaint()

    Canvas {
        id: canvas
        anchors.fill: parent

        onPaint: {
            const ctx = getContext("2d")
            const w = width
            const h = height
            const size = Math.min(w, h)
            const inset = Math.max(2, size * 0.16)
            const arm = size * 0.34
            const gap = size * 0.20
            ctx.reset()
            ctx.clearRect(0, 0, w, h)
            ctx.strokeStyle = chevron.color
            ctx.lineWidth = chevron.strokeWidth
            ctx.lineCap = "square"
            ctx.lineJoin = "miter"
            const corner = (x, y, sx, sy) => {
                ctx.beginPath()
                ctx.moveTo(x + sx * arm, y)
                ctx.lineTo(x, y)
                ctx.lineTo(x, y + sy * arm)
                ctx.stroke()
            }
            if (chevron.exitFullscreen) {
                corner(w / 2 - gap, h / 2 - gap, -1, -1)
                corner(w / 2 + gap, h / 2 + gap, 1, 1)
            } else {
                corner(inset, inset, 1, 1)
                corner(w - inset, h - inset, -1, -1)
            }
        }
    }
}
