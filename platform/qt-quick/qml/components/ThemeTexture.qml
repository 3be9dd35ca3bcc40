import QtQuick
import FenkQtQuick

// One of twelve procedural textures, painted on the perimeter rail only (or
// the whole area when the rail is 0). Grain is deterministic and never
// animated, so a repaint after a resize looks the same.
Canvas {
    id: textureCanvas

    property string texture: operatorState.chromeTexture
    readonly property var defaults: FenkThemeLibrary.activeTextureOverlay
    readonly property var overrides: FenkThemeLibrary.mapOrEmpty(
        FenkThemeLibrary.mapOrEmpty(operatorState.themeEffects).textureOverlay)
    readonly property string presetTexture: FenkThemeLibrary.activeChrome.texture !== undefined
                                            ? String(FenkThemeLibrary.activeChrome.texture) : "automatic"
    readonly property string resolvedTexture: texture !== "automatic" ? texture
                                            : presetTexture !== "automatic" ? presetTexture
                                            : "none"
    readonly property bool manualTexture: texture !== "automatic" && texture !== "none" && texture !== presetTexture
    property real strengthMultiplier: 1
    property real contrastMultiplier: 1
    // A texture chosen by hand on a preset whose overlay is off starts
    // visible; an operator's stored zero still means zero.
    readonly property real baseStrength: startingValue("opacity", 0.28)
    readonly property real baseContrast: startingValue("contrast", 0.55)
    property real strength: clampUnit(baseStrength * strengthMultiplier)
    property real patternScale: has(overrides, "scale") ? Number(overrides.scale)
                              : has(defaults, "scale") ? Number(defaults.scale)
                              : 1
    property real contrast: clampUnit(baseContrast * contrastMultiplier)
    property real cornerRadius: 0
    property real rail: 0
    property real headerHeight: 0

    readonly property var paintInputs: [width, height, resolvedTexture, strength, patternScale, contrast,
                                        cornerRadius, rail, headerHeight]

    function has(map, key) {
        return Object.prototype.hasOwnProperty.call(map, key)
    }
    function clampUnit(value) {
        return Math.max(0, Math.min(1, value))
    }
    function startingValue(key, manualStart) {
        if (has(overrides, key))
            return Number(overrides[key])
        const preset = has(defaults, key) ? Number(defaults[key]) : NaN
        if (manualTexture && !(preset !== 0 && Number.isFinite(preset)))
            return manualStart
        return Number.isFinite(preset) ? preset : 0
    }

    // Set by the first paint; a cached layer above waits for it.
    property bool hasPainted: false

    visible: resolvedTexture !== "none" && strength > 0 && contrast > 0
    onPaintInputsChanged: requestPaint()
    onPainted: hasPainted = true
    onVisibleChanged: if (visible) requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        if (!visible || width <= 0 || height <= 0)
            return
        FenkCanvasPaths.roundedRectPath(ctx, 0, 0, width, height, Math.min(cornerRadius, width / 2, height / 2))
        ctx.clip()
        const a = clampUnit(strength) * clampUnit(contrast)
        ctx.globalAlpha = a
        const step = Math.max(0.25, Math.min(6, patternScale))
        const line = (x, y, w, h, light) => {
            ctx.fillStyle = light ? "#FFFFFF" : "#000000"
            ctx.fillRect(x, y, w, h)
        }
        paintPattern(ctx, a, step, line)
        if (rail > 0) {
            ctx.globalCompositeOperation = "destination-out"
            ctx.globalAlpha = 1
            const top = Math.max(rail, headerHeight)
            ctx.fillRect(rail, top, Math.max(0, width - 2 * rail), Math.max(0, height - top - rail))
        }
    }

    function paintPattern(ctx, a, step, line) {
        switch (resolvedTexture) {
        case "pinstripe": {
            const spacing = 4 * step
            for (let y = 0; y < height; y += spacing) {
                line(0, y, width, 1, true)
                line(0, y + 1, width, 1, false)
            }
            break
        }
        case "midnightMist": {
            const spacing = 8 * step
            for (let y = -spacing; y < height + spacing; y += spacing) {
                for (let x = -spacing; x < width + spacing; x += 2 * spacing) {
                    const seed = ((x * 13 + y * 29 + 97) % 37) / 37
                    const wispWidth = (18 + seed * 28) * step
                    const wispHeight = Math.max(1, (2 + seed * 4) * step)
                    ctx.globalAlpha = a * (0.16 + seed * 0.22)
                    ctx.fillStyle = seed > 0.55 ? "#D9F3FF" : "#8B7CFF"
                    ctx.fillRect(x + seed * 16, y + seed * 9, wispWidth, wispHeight)
                    ctx.globalAlpha = ctx.globalAlpha * 0.55
                    ctx.fillStyle = "#6FD3FF"
                    ctx.fillRect(x + seed * 16 + wispWidth * 0.35, y + seed * 9 + wispHeight, wispWidth * 0.55, 1)
                }
            }
            ctx.globalAlpha = a * 0.45
            for (let y = 3; y < height; y += 11 * step)
                line(0, y + y % 5, width, 1, false)
            break
        }
        case "graphiteDust": {
            ctx.lineCap = "square"
            for (let y = -height * 0.15; y < height + 12 * step; y += 5 * step) {
                const seed = ((y * 19 + width * 7) % 41) / 41
                ctx.globalAlpha = a * (0.10 + seed * 0.18)
                ctx.strokeStyle = seed > 0.48 ? "#F4EEDF" : "#000000"
                ctx.lineWidth = Math.max(1, (seed > 0.65 ? 2 : 1) * step)
                ctx.beginPath()
                ctx.moveTo(-12 * step + seed * 9, y + seed * 7)
                ctx.lineTo(width + 12 * step, y + width * 0.10 + seed * 12)
                ctx.stroke()
            }
            for (let y = 0; y < height; y += 9 * step) {
                for (let x = 0; x < width; x += 13 * step) {
                    const seed = ((x * 17 + y * 31 + 11) % 29) / 29
                    ctx.globalAlpha = a * (0.12 + seed * 0.22)
                    ctx.fillStyle = seed > 0.54 ? "#D8D0BF" : "#050504"
                    ctx.fillRect(x + seed * 5, y + seed * 4, Math.max(1, (1 + seed * 3) * step), Math.max(1, step))
                    if (seed > 0.72) {
                        ctx.globalAlpha = a * 0.16
                        ctx.fillStyle = "#EEE7D7"
                        ctx.fillRect(x + 2 * step, y + 2 * step, Math.max(1, 4 * step), Math.max(1, step))
                    }
                }
            }
            const edge = Math.max(4, 9 * step)
            ctx.globalAlpha = a * 0.34
            ctx.fillStyle = "#000000"
            ctx.fillRect(0, 0, width, Math.min(edge, height))
            ctx.fillRect(0, Math.max(0, height - edge), width, Math.min(edge, height))
            ctx.fillRect(0, 0, Math.min(edge, width), height)
            ctx.fillRect(Math.max(0, width - edge), 0, Math.min(edge, width), height)
            ctx.globalAlpha = a * 0.22
            ctx.fillStyle = "#F5EEDC"
            ctx.fillRect(edge * 0.45, edge * 0.55, Math.max(1, width - edge * 1.2), 1)
            ctx.fillRect(edge * 0.55, edge * 0.45, 1, Math.max(1, height - edge * 1.2))
            break
        }
        case "micaNoise": {
            ctx.globalAlpha = a * 0.55
            const mica = ctx.createLinearGradient(0, 0, width, height)
            mica.addColorStop(0, "#FFFFFF")
            mica.addColorStop(0.36, "#DCE9F8")
            mica.addColorStop(0.72, "#F2F0EA")
            mica.addColorStop(1, "#000000")
            ctx.fillStyle = mica
            ctx.fillRect(0, 0, width, height)
            for (let y = 0; y < height; y += 6 * step) {
                for (let x = 0; x < width; x += 8 * step) {
                    const seed = ((x * 23 + y * 41 + 5) % 31) / 31
                    ctx.globalAlpha = a * (0.08 + seed * 0.1)
                    ctx.fillStyle = seed > 0.45 ? "#FFFFFF" : "#9BBBE3"
                    ctx.fillRect(x + seed * 5, y + seed * 4, Math.max(1, step), Math.max(1, step))
                }
            }
            ctx.globalAlpha = a * 0.18
            ctx.fillStyle = "#FFFFFF"
            ctx.fillRect(1, 1, Math.max(0, width - 2), Math.min(2 * step, height))
            break
        }
        case "brushedMetal":
        case "phosphorLines":
        case "cassetteGrooves": {
            const spacing = (resolvedTexture === "brushedMetal" ? 3 : resolvedTexture === "phosphorLines" ? 5 : 9) * step
            for (let y = 0; y < height; y += spacing) {
                line(0, y, width, step, false)
                line(0, y + step, width, step, true)
                if (resolvedTexture === "brushedMetal")
                    line((y * 37) % Math.max(1, width), y, width / 3, 1, true)
            }
            break
        }
        case "enamel":
        case "softGloss":
        case "celGloss": {
            const stops = resolvedTexture === "enamel" ? [0.12, 0.38]
                        : resolvedTexture === "softGloss" ? [0.3, 0.7]
                        : [0.46, 0.47]
            const gloss = ctx.createLinearGradient(0, 0, width * 0.35, height * step)
            gloss.addColorStop(0, "#FFFFFF")
            gloss.addColorStop(stops[0], "#FFFFFF")
            gloss.addColorStop(stops[1], "#000000")
            gloss.addColorStop(1, "#FFFFFF")
            ctx.fillStyle = gloss
            ctx.fillRect(0, 0, width, height)
            break
        }
        case "neonGrain":
        case "distressed": {
            for (let y = 0; y < height; y += 7 * step) {
                for (let x = 0; x < width; x += 11 * step) {
                    const seed = ((x * 17 + y * 31) % 23) / 23
                    const w = resolvedTexture === "distressed" ? (2 + seed * 8) * step : step
                    line(x + seed * 6, y + seed * 4, w, step, seed > 0.5)
                }
            }
            break
        }
        }
    }
}
