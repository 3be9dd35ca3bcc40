import QtQuick
import FenkQtQuick

// The sculpted window frame of three theme families: the fifties cabinet,
// the scanner rails and the LCARS elbows. Geometry is resolved against the
// current size on every repaint; corners keep their size while the runs
// stretch. The insets tell the window how far to keep its content clear.
Item {
    id: frame

    readonly property bool fifties: operatorState.themeBasePreset === "fifties"
    readonly property bool lcars: operatorState.themeBasePreset === "lcars"
    readonly property bool knightRider: operatorState.themeBasePreset === "knightRider"
                                        || operatorState.themeBasePreset === "knightRiderSteel"
    readonly property var geometry: FenkThemeLibrary.mapOrEmpty(FenkThemeLibrary.definition.geometry)
    readonly property var metrics: FenkThemeLibrary.mapOrEmpty(
        FenkThemeLibrary.mapOrEmpty(operatorState.themeComponentMetrics).ThemeFrame)
    readonly property var frameColors: operatorState.themePreset === "custom"
                                       ? FenkThemeLibrary.mapOrEmpty(operatorState.customSkinColors)
                                       : FenkThemeLibrary.activeSkin
    readonly property real railWidth: lcars ? clamp(metric("railWidth", 30), 16, 48)
                                    : fifties ? clamp(metric("railWidth", 18), 12, 28)
                                    : knightRider ? clamp(metric("railWidth", 34), 18, 44)
                                    : 0
    readonly property real rightInset: (fifties || knightRider) ? railWidth : 0
    readonly property real verticalInset: fifties ? railWidth : lcars ? 14
                                        : knightRider ? Math.max(10, railWidth * 0.58) : 0
    readonly property real animationSpeed: (lcars || knightRider)
                                           ? clamp(metric("animationSpeed", knightRider ? 0.22 : 0.12), 0, 1.5) : 0
    property real animationPhase: 0
    readonly property real scannerSweepPosition: animationSpeed <= 0 ? 0.5
                                               : animationPhase <= 0.5 ? animationPhase * 2
                                               : 2 - animationPhase * 2

    // The resolved geometry of the painted frame.
    readonly property real elbowRadius: knightRider ? clamp(metric("elbowRadius", 42), 22, 58)
                                      : lcars ? clamp(metric("elbowRadius", 28), 12, 48)
                                      : clamp(metric("elbowRadius", 30), 16, 48)
    readonly property real bandHeight: knightRider ? clamp(metric("bandHeight", 9), 5, 14)
                                     : clamp(metric("bandHeight", 10), 4, 12)
    readonly property int scannerDots: clamp(Math.round(metric("scannerDots", 9)), 5, 15)
    readonly property real lcarsGap: {
        const gap = Number(geometry.gap)
        return Number.isFinite(gap) && gap !== 0 ? gap : 6
    }
    readonly property int loopMilliseconds: Math.max(9000, 7200 / Math.max(0.08, animationSpeed))
    readonly property bool animating: phaseAnimation.running
    readonly property bool drawsFrame: width >= 100 && height >= 100
    readonly property real topCueCentre: railWidth + elbowRadius
                                         + (width - railWidth - elbowRadius - 26) * scannerSweepPosition
    readonly property real bottomCueCentre: railWidth + elbowRadius
                                            + (width - railWidth - elbowRadius - 26) * (1 - scannerSweepPosition)

    function clamp(value, low, high) {
        return Math.max(low, Math.min(high, value))
    }
    // An operator metric wins even at zero; a preset value of zero counts as
    // missing.
    function metric(key, fallback) {
        if (Object.prototype.hasOwnProperty.call(metrics, key))
            return Number(metrics[key])
        const preset = Number(geometry[key])
        if (Object.prototype.hasOwnProperty.call(geometry, key) && preset !== 0)
            return preset
        return fallback
    }
    function colour(role, fallback) {
        return frameColors[role] || fallback
    }

    visible: fifties || lcars || knightRider

    NumberAnimation on animationPhase {
        id: phaseAnimation
        from: 0
        to: 1
        duration: frame.loopMilliseconds
        loops: Animation.Infinite
        running: (frame.knightRider || frame.lcars) && frame.visible && frame.animationSpeed > 0
                 && frame.width > 0 && frame.height > 0
        onRunningChanged: if (!running) frame.animationPhase = 0
    }

    Connections {
        target: operatorState
        function onAppearanceChanged() { canvas.requestPaint() }
    }

    Canvas {
        id: canvas
        anchors.fill: parent

        readonly property var paintInputs: [frame.animationSpeed, frame.animationPhase, width, height]
        onPaintInputsChanged: requestPaint()

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (!frame.drawsFrame)
                return
            if (frame.fifties)
                paintCabinet(ctx)
            else if (frame.knightRider)
                paintScanner(ctx)
            else if (frame.lcars)
                paintLcars(ctx)
        }

        function rounded(ctx, x, y, w, h, r) {
            FenkCanvasPaths.roundedRectPath(ctx, x, y, w, h, r)
        }

        function paintCabinet(ctx) {
            const rail = frame.railWidth
            const curve = frame.elbowRadius
            const curveColour = frame.colour("geometryCurve", operatorState.accentColor)
            const enamel = ctx.createLinearGradient(0, 0, 0, height)
            enamel.addColorStop(0, curveColour)
            enamel.addColorStop(0.5, operatorState.accentColor)
            enamel.addColorStop(1, curveColour)
            rounded(ctx, 0, 0, width, height, curve)
            ctx.fillStyle = enamel
            ctx.fill()

            const stops = ["#35464D", "#FFFFFF", "#BDCED0", "#F4FFFF", "#6E8188", "#34454D", "#E6F3F4", "#FFFFFF"]
            const chromeWidth = Math.max(7, rail * 0.65)
            for (let i = 0; i < 8; ++i) {
                const inset = 2 + i * chromeWidth / 8
                rounded(ctx, inset, inset, width - 2 * inset, height - 2 * inset, Math.max(6, curve - inset))
                ctx.strokeStyle = stops[i]
                ctx.lineWidth = chromeWidth / 8 + 0.5
                ctx.stroke()
            }

            rounded(ctx, rail - 2, rail - 2, width - 2 * rail + 4, height - 2 * rail + 4, Math.max(6, curve - rail))
            ctx.strokeStyle = frame.colour("geometryPin", operatorState.accentColor)
            ctx.lineWidth = 2
            ctx.stroke()

            ctx.globalCompositeOperation = "destination-out"
            rounded(ctx, rail, rail, width - 2 * rail, height - 2 * rail, Math.max(4, curve - rail))
            ctx.fill()
            ctx.globalCompositeOperation = "source-over"
        }

        function paintScanner(ctx) {
            const rail = frame.railWidth
            const radius = frame.elbowRadius
            const band = frame.bandHeight
            const dots = frame.scannerDots
            const accent = operatorState.accentColor
            const curveColour = frame.colour("geometryCurve", "#FF1238")
            const fillColour = frame.colour("geometryFill", "#3A0710")
            const pinColour = frame.colour("geometryPin", "#FFEBE8")
            const left = rail * 0.42
            const right = width - rail * 0.42
            const top = rail * 0.34
            const bottom = height - rail * 0.34
            const upperDock = Math.min(width * 0.62, left + rail + radius * 1.6)
            const lowerDock = Math.min(width * 0.58, left + rail + radius * 1.35)
            const scannerY = top + band * 0.5
            const scannerStart = Math.max(left + rail + radius * 0.45, width * 0.08)
            const scannerEnd = Math.min(right - rail - radius * 0.45, width - width * 0.08)
            const span = Math.max(1, scannerEnd - scannerStart)

            const railGradient = ctx.createLinearGradient(0, 0, width, 0)
            railGradient.addColorStop(0, fillColour)
            railGradient.addColorStop(0.34, curveColour)
            railGradient.addColorStop(0.5, accent)
            railGradient.addColorStop(0.66, curveColour)
            railGradient.addColorStop(1, fillColour)

            ctx.lineCap = "round"
            ctx.lineJoin = "round"
            ctx.lineWidth = Math.max(4, band)
            ctx.strokeStyle = railGradient
            ctx.beginPath()
            ctx.moveTo(left, scannerY + radius * 0.25)
            ctx.quadraticCurveTo(left, top, left + radius, top)
            ctx.lineTo(upperDock, top)
            ctx.bezierCurveTo(upperDock + radius, top, upperDock + radius * 0.55, scannerY + rail * 0.42,
                              width - rail - radius, scannerY + rail * 0.22)
            ctx.quadraticCurveTo(right - radius * 0.35, scannerY + rail * 0.16, right - band, top + radius * 0.35)
            ctx.stroke()

            ctx.globalAlpha = 0.72
            ctx.lineWidth = Math.max(3, band * 0.65)
            ctx.beginPath()
            ctx.moveTo(left, bottom - radius * 0.35)
            ctx.quadraticCurveTo(left, bottom, left + radius, bottom)
            ctx.lineTo(lowerDock, bottom)
            ctx.bezierCurveTo(lowerDock + radius * 1.1, bottom, lowerDock + radius * 1.35, height - rail * 1.45,
                              width - rail * 1.3, height - rail * 1.2)
            ctx.stroke()
            ctx.globalAlpha = 1

            ctx.globalAlpha = 0.2
            ctx.fillStyle = fillColour
            ctx.beginPath()
            ctx.moveTo(left, top + radius * 0.55)
            ctx.quadraticCurveTo(left, top, left + radius, top)
            ctx.lineTo(width - rail - radius, scannerY + rail * 0.22)
            ctx.lineTo(width - rail, scannerY + rail * 0.55)
            ctx.lineTo(left + rail, bottom - radius * 0.4)
            ctx.quadraticCurveTo(left, bottom - rail * 0.2, left, bottom - radius)
            ctx.closePath()
            ctx.fill()
            ctx.globalAlpha = 1

            const sweepX = scannerStart + span * frame.scannerSweepPosition
            const s = frame.clamp(frame.scannerSweepPosition, 0, 1)
            const g = frame.clamp(44 / span, 0.035, 0.12)
            const glow = ctx.createLinearGradient(scannerStart, scannerY, scannerEnd, scannerY)
            glow.addColorStop(0, "rgba(255, 18, 56, 0)")
            glow.addColorStop(Math.max(0, s - 2.4 * g), "rgba(255, 18, 56, 0)")
            glow.addColorStop(Math.max(0, s - 0.8 * g), "rgba(255, 80, 98, 0.16)")
            glow.addColorStop(s, "rgba(255, 235, 232, 0.42)")
            glow.addColorStop(Math.min(1, s + 0.8 * g), "rgba(255, 80, 98, 0.16)")
            glow.addColorStop(Math.min(1, s + 2.4 * g), "rgba(255, 18, 56, 0)")
            glow.addColorStop(1, "rgba(255, 18, 56, 0)")
            ctx.globalAlpha = 0.7
            ctx.strokeStyle = glow
            ctx.lineWidth = Math.max(2, band * 0.42)
            ctx.beginPath()
            ctx.moveTo(scannerStart, scannerY)
            ctx.lineTo(scannerEnd, scannerY)
            ctx.stroke()
            ctx.globalAlpha = 1

            const dotRadius = frame.clamp(band * 0.36, 2.2, 4.8)
            for (let i = 0; i < dots; ++i) {
                const centre = dots <= 1 ? scannerStart + span / 2 : scannerStart + span * i / (dots - 1)
                const distance = Math.abs(centre - sweepX)
                const peak = Math.max(0, 1 - distance / Math.max(1, span * 0.085))
                const afterglow = Math.max(0, 1 - distance / Math.max(1, span * 0.18)) * 0.45
                const glowRadius = 5 + peak * 11 + afterglow * 5
                const halo = ctx.createRadialGradient(centre, scannerY, dotRadius * 0.3, centre, scannerY, glowRadius)
                halo.addColorStop(0, pinColour)
                halo.addColorStop(0.28, accent)
                halo.addColorStop(1, "rgba(0, 0, 0, 0)")
                ctx.globalAlpha = 0.24 + peak * 0.42
                ctx.fillStyle = halo
                ctx.beginPath()
                ctx.arc(centre, scannerY, glowRadius, 0, Math.PI * 2)
                ctx.fill()
                // A bright core takes the pin colour, or the halo's fallback
                // when the palette has none.
                ctx.globalAlpha = 0.34 + Math.max(peak, afterglow) * 0.46
                ctx.fillStyle = peak > 0.68 ? pinColour : accent
                ctx.beginPath()
                ctx.arc(centre, scannerY, dotRadius, 0, Math.PI * 2)
                ctx.fill()
            }
            ctx.globalAlpha = 1

            ctx.fillStyle = pinColour
            const pins = [[left, scannerY + radius * 0.25], [left + radius, top], [upperDock, top],
                          [width - rail - radius, scannerY + rail * 0.22], [left + radius, bottom], [lowerDock, bottom]]
            for (const pin of pins) {
                ctx.beginPath()
                ctx.arc(pin[0], pin[1], 3, 0, Math.PI * 2)
                ctx.fill()
            }
        }

        function paintLcars(ctx) {
            const rail = frame.railWidth
            const radius = frame.elbowRadius
            const band = frame.bandHeight
            const gap = frame.lcarsGap
            const topPinX = rail + radius
            const endPinX = width - 18
            const middleY = height * 0.48

            ctx.fillStyle = operatorState.accentColor
            ctx.beginPath()
            ctx.moveTo(endPinX, 0)
            ctx.lineTo(topPinX, 0)
            ctx.quadraticCurveTo(0, 0, 0, radius + band)
            ctx.lineTo(0, middleY - gap)
            ctx.lineTo(rail, middleY - gap)
            ctx.lineTo(rail, radius + band)
            ctx.quadraticCurveTo(rail, band, topPinX, band)
            ctx.lineTo(endPinX, band)
            ctx.closePath()
            ctx.fill()

            if (frame.animationSpeed > 0) {
                const centre = frame.topCueCentre
                const half = Math.max(70, width * 0.18)
                const cue = ctx.createLinearGradient(centre - half, 0, centre + half, 0)
                cue.addColorStop(0, "rgba(255, 255, 255, 0)")
                cue.addColorStop(0.5, "rgba(255, 255, 255, 0.16)")
                cue.addColorStop(1, "rgba(255, 255, 255, 0)")
                ctx.globalAlpha = 0.16
                ctx.fillStyle = cue
                ctx.fillRect(rail, 0, Math.max(0, width - rail - 18), band)
                ctx.globalAlpha = 1
            }

            ctx.fillStyle = frame.colour("geometryPin", "#CC99CC")
            ctx.beginPath()
            ctx.moveTo(0, middleY + gap)
            ctx.lineTo(0, height - radius - band)
            ctx.quadraticCurveTo(0, height, topPinX, height)
            ctx.lineTo(width - 18, height)
            ctx.lineTo(width - 18, height - band)
            ctx.lineTo(topPinX, height - band)
            ctx.quadraticCurveTo(rail, height - band, rail, height - radius - band)
            ctx.lineTo(rail, middleY + gap)
            ctx.closePath()
            ctx.fill()

            if (frame.animationSpeed > 0) {
                const centre = frame.bottomCueCentre
                const half = Math.max(70, width * 0.16)
                const cue = ctx.createLinearGradient(centre - half, height - band, centre + half, height)
                cue.addColorStop(0, "rgba(255, 255, 255, 0)")
                cue.addColorStop(0.5, "rgba(255, 255, 255, 0.12)")
                cue.addColorStop(1, "rgba(255, 255, 255, 0)")
                ctx.globalAlpha = 0.14
                ctx.fillStyle = cue
                ctx.fillRect(rail, height - band, Math.max(0, width - rail - 18), band)
                ctx.globalAlpha = 1
            }

            for (let i = 1; i <= 3; ++i)
                ctx.clearRect(0, radius + (middleY - radius) * i / 4, rail, gap)

            const split = Math.max(topPinX + 20, width * 0.68)
            ctx.clearRect(split, 0, gap, band)
            ctx.fillStyle = frame.colour("geometryFill", "#9999FF")
            ctx.fillRect(split + gap, 0, Math.max(0, width - split - 24), band)
            ctx.fillRect(width - 12, 0, 12, band)
            ctx.fillRect(width - 12, height - band, 12, band)

            ctx.fillStyle = "#FFCC99"
            ctx.fillRect(0, middleY + gap, rail, Math.min(40, height * 0.08))
        }
    }

    ThemeMaterial {
        anchors.fill: parent
        materialLayer: "base"
        rail: frame.railWidth
        cornerRadius: frame.lcars ? 0 : frame.metric("elbowRadius", 30)
        drawTrim: true
        cacheLayer: true
    }
}
