import QtQuick
import FenkQtQuick

// The static finish of operator chrome: shine, trim, bevel line, top
// highlight, edge wear and, on surfaces that carry the live show, a slow
// light sweep, with a texture on top. Only the perimeter rail (and a header
// band) is painted: the centre is cleared, so content stays flat and readable.
Item {
    id: material

    property string materialLayer: "base"
    property string motionResponse: "responsive"
    property color liveTint: operatorState.accentColor
    property real cornerRadius: 6
    property real rail: Math.max(3, operatorState.chromeThickness * 2)
    property real headerHeight: 0
    property bool pressed: false
    property bool drawTrim: true
    property bool cacheLayer: false

    readonly property real thickness: operatorState.chromeThickness
    readonly property color trim: operatorState.chromeTrimColor
    readonly property bool explicitTrim: operatorState.chromeTrim !== "automatic"
    readonly property real shading: operatorState.chromeShading
    // Overrides are stored with a wider range (0 to 10) than these unit values.
    readonly property real light: unitEffect("light", "intensity", 0.32)
    readonly property real reflectivity: unitEffect("material", "reflectivity", 0)
    readonly property real roughness: unitEffect("material", "roughness", 1)
    readonly property real wear: unitEffect("material", "edgeWear", 0)
    readonly property real highlight: unitEffect("highlight", "opacity", 0)
    readonly property real bevel: FenkThemeLibrary.effect("bevel", "outer", 0)
    readonly property real highlightHeight: FenkThemeLibrary.effect("highlight", "height", 4)
    readonly property real targetLayerDepth: materialLayer === "active" ? 1.0 : materialLayer === "raised" ? 0.52 : 0.0
    property real layerDepth: targetLayerDepth
    readonly property bool liveMotion: motionResponse === "live" && materialLayer === "active"
    property real liveAmplitude: liveMotion ? 1 : 0
    property real livePhase: 0
    readonly property real layerLift: 0.86 + (1.28 - 0.86) * layerDepth
    readonly property real layerTrimLift: 0.82 + (1.22 - 0.82) * layerDepth
    readonly property real layerHighlightLift: 0.76 + (1.35 - 0.76) * layerDepth
    readonly property real shine: Math.min(0.65, shading * light * (0.2 + reflectivity * (1 - roughness)) * layerLift)
    readonly property string resolvedTexture: textureLayer.resolvedTexture
    readonly property real textureStrength: textureLayer.strength
    readonly property real textureContrast: textureLayer.contrast

    function unitEffect(group, key, fallback) {
        return Math.max(0, Math.min(1, FenkThemeLibrary.effect(group, key, fallback)))
    }

    function repaint() {
        finish.requestPaint()
    }

    Behavior on layerDepth {
        enabled: material.motionResponse !== "static"
        NumberAnimation { duration: 170; easing.type: Easing.OutCubic }
    }
    Behavior on liveAmplitude {
        enabled: material.motionResponse !== "static"
        NumberAnimation { duration: 220; easing.type: Easing.InOutSine }
    }

    NumberAnimation on livePhase {
        id: sweep
        from: 0
        to: 1
        duration: 2600
        loops: Animation.Infinite
        running: material.liveMotion && material.visible && material.width > 0 && material.height > 0
        onRunningChanged: if (!running) material.livePhase = 0
    }

    // The layer is made once the finish (and a shown texture) has painted: a
    // layer made before a canvas has its first image can keep the empty
    // picture in the software scene graph.
    layer.enabled: cacheLayer && visible && width > 0 && height > 0 && finish.hasPainted
                   && (!textureLayer.visible || textureLayer.hasPainted)
    layer.smooth: false

    Canvas {
        id: finish
        anchors.fill: parent

        readonly property var paintInputs: [
            material.width, material.height, material.cornerRadius, material.materialLayer,
            material.motionResponse, material.liveTint, material.layerDepth, material.liveAmplitude,
            material.livePhase, material.rail, material.headerHeight, material.pressed, material.drawTrim,
            material.thickness, material.trim, material.explicitTrim, material.shading, material.light,
            material.reflectivity, material.roughness, material.wear, material.highlight, material.bevel,
            material.highlightHeight
        ]
        property bool hasPainted: false
        onPaintInputsChanged: requestPaint()
        onPainted: hasPainted = true

        function rounded(ctx, inset) {
            const w = Math.max(0, width - 2 * inset)
            const h = Math.max(0, height - 2 * inset)
            FenkCanvasPaths.roundedRectPath(ctx, inset, inset, w, h,
                                            Math.max(0, Math.min(material.cornerRadius - inset, w / 2, h / 2)))
        }

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (width <= 0 || height <= 0)
                return
            const m = material
            rounded(ctx, 0)
            ctx.clip()

            const shineGradient = ctx.createLinearGradient(0, 0, 0, Math.max(1, height))
            shineGradient.addColorStop(0, m.pressed ? "#000000" : "#FFFFFF")
            shineGradient.addColorStop(0.4 + m.roughness * 0.2, "#808080")
            shineGradient.addColorStop(1, m.pressed ? "#FFFFFF" : "#000000")
            ctx.globalAlpha = m.shine
            ctx.fillStyle = shineGradient
            ctx.fillRect(0, 0, width, height)

            if (m.drawTrim && (m.explicitTrim || m.shading > 0)) {
                ctx.globalAlpha = m.explicitTrim ? 0.85 : Math.min(0.8, m.shading * 0.55 * m.layerTrimLift)
                ctx.strokeStyle = m.trim
                ctx.lineWidth = m.thickness
                rounded(ctx, m.thickness / 2)
                ctx.stroke()
            }

            ctx.globalAlpha = Math.min(0.65, m.highlight * m.light * m.layerHighlightLift)
            ctx.strokeStyle = m.pressed ? "#000000" : "#FFFFFF"
            ctx.lineWidth = Math.max(1, Math.min(m.thickness, m.bevel))
            rounded(ctx, m.thickness + 1)
            ctx.stroke()

            ctx.globalAlpha = m.shine * m.highlight
            ctx.fillStyle = "#FFFFFF"
            ctx.fillRect(2, 2, width - 4, m.highlightHeight)

            if (m.liveAmplitude > 0) {
                const position = m.livePhase * (width + height + 80) - 40
                const sweepAlpha = m.liveAmplitude * Math.min(0.22, 0.08 + m.light * 0.14)
                ctx.lineCap = "round"
                ctx.globalAlpha = sweepAlpha
                ctx.strokeStyle = m.liveTint
                ctx.lineWidth = Math.max(2, m.thickness * 1.6)
                ctx.beginPath()
                ctx.moveTo(position, 0)
                ctx.lineTo(position - height * 0.42, height)
                ctx.stroke()
                ctx.globalAlpha = sweepAlpha * 0.7
                ctx.strokeStyle = "#FFFFFF"
                ctx.lineWidth = Math.max(1, m.thickness * 0.75)
                ctx.beginPath()
                ctx.moveTo(position + 9, 0)
                ctx.lineTo(position + 9 - height * 0.42, height)
                ctx.stroke()
            }

            if (m.wear > 0) {
                ctx.globalAlpha = Math.min(0.7, m.wear)
                for (let x = 7; x < width; x += 19) {
                    ctx.fillStyle = x % 3 !== 0 ? "#FFFFFF" : "#000000"
                    ctx.fillRect(x, 1 + x % 5, 3 + x % 7, 1)
                    ctx.fillRect(width - x, height - 3 - x % 3, 4, 1)
                }
            }

            ctx.globalAlpha = 1
            ctx.globalCompositeOperation = "destination-out"
            const top = Math.max(m.rail, m.headerHeight)
            ctx.fillRect(m.rail, top, Math.max(0, width - 2 * m.rail), Math.max(0, height - top - m.rail))
        }
    }

    ThemeTexture {
        id: textureLayer
        anchors.fill: parent
        cornerRadius: material.cornerRadius
        rail: material.rail
        headerHeight: material.headerHeight
        strengthMultiplier: material.layerLift
        contrastMultiplier: material.materialLayer === "active" ? 1.18 : material.materialLayer === "raised" ? 1.05 : 0.9
    }
}
