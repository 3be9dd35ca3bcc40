import QtQuick
import QtTest
import FenkQtQuick

Item {
    id: stage
    width: 400
    height: 300

    // Everything is painted on a pure blue ground, so that any finish, trim
    // or texture shows as a change of that blue.
    Component {
        id: groundComponent
        Rectangle {
            width: 200
            height: 100
            color: "#0000FF"
        }
    }
    Component {
        id: materialComponent
        ThemeMaterial { anchors.fill: parent }
    }
    Component {
        id: textureComponent
        ThemeTexture { anchors.fill: parent }
    }
    Component {
        id: looseMaterialComponent
        ThemeMaterial {}
    }
    Component {
        id: looseTextureComponent
        ThemeTexture {}
    }

    TestCase {
        id: testCase
        name: "ThemeMaterial"
        when: windowShown

        function init() {
            operatorState.applyPreset("default")
        }

        function ground(width, height) {
            return createTemporaryObject(groundComponent, stage, {width: width, height: height})
        }

        function shot(item) {
            wait(80)
            return grabImage(item)
        }

        function isBlue(image, x, y) {
            return image.red(x, y) === 0 && image.green(x, y) === 0 && image.blue(x, y) === 255
        }

        function brightness(image, x, y) {
            return image.red(x, y) + image.green(x, y) + image.blue(x, y)
        }

        // A strong finish: full shading, light and reflectivity, no roughness.
        function strongFinish(extra) {
            operatorState.chromeShading = 1
            operatorState.themeEffects = Object.assign({light: {intensity: 1},
                                                        material: {reflectivity: 1, roughness: 0}}, extra || {})
        }

        // A context that writes down every path call.
        function recorder() {
            const calls = []
            const record = name => (...args) => calls.push(name + "(" + args.join(",") + ")")
            return {calls: calls, beginPath: record("begin"), moveTo: record("move"), lineTo: record("line"),
                    quadraticCurveTo: record("quad"), closePath: record("close"), fill: record("fill"),
                    stroke: record("stroke"), clip: record("clip")}
        }

        function test_roundedRectPath_data() {
            return [
                {tag: "radius within the box", box: [10, 20, 100, 40, 8],
                 want: ["begin()", "move(18,20)", "line(102,20)", "quad(110,20,110,28)", "line(110,52)",
                        "quad(110,60,102,60)", "line(18,60)", "quad(10,60,10,52)", "line(10,28)",
                        "quad(10,20,18,20)", "close()"]},
                {tag: "radius above half the height is clamped", box: [0, 0, 100, 10, 30],
                 want: ["begin()", "move(5,0)", "line(95,0)", "quad(100,0,100,5)", "line(100,5)",
                        "quad(100,10,95,10)", "line(5,10)", "quad(0,10,0,5)", "line(0,5)", "quad(0,0,5,0)",
                        "close()"]},
                {tag: "negative radius gives square corners", box: [0, 0, 4, 4, -3],
                 want: ["begin()", "move(0,0)", "line(4,0)", "quad(4,0,4,0)", "line(4,4)", "quad(4,4,4,4)",
                        "line(0,4)", "quad(0,4,0,4)", "line(0,0)", "quad(0,0,0,0)", "close()"]},
            ]
        }
        function test_roundedRectPath(row) {
            const ctx = recorder()
            FenkCanvasPaths.roundedRectPath(ctx, ...row.box)
            compare(ctx.calls, row.want)
        }

        function test_zeroSized_data() {
            return [
                {tag: "zero width", width: 0, height: 40},
                {tag: "zero height", width: 40, height: 0},
            ]
        }
        function test_zeroSized(row) {
            strongFinish()
            operatorState.chromeTexture = "pinstripe"
            const base = ground(40, 40)
            const size = {width: row.width, height: row.height}
            const material = createTemporaryObject(looseMaterialComponent, base,
                                                   Object.assign({cacheLayer: true, rail: 60}, size))
            compare(material.layer.enabled, false)
            createTemporaryObject(looseTextureComponent, base,
                                  Object.assign({texture: "pinstripe", strength: 1, contrast: 1}, size))
            const image = shot(base)
            for (let y = 0; y < 40; y += 3)
                for (let x = 0; x < 40; x += 3)
                    verify(isBlue(image, x, y), "painted at " + x + "," + y)
        }

        function test_cachedLayerShowsTheFinish() {
            strongFinish()
            operatorState.chromeTexture = "pinstripe"
            const base = ground(200, 100)
            const material = createTemporaryObject(materialComponent, base, {cacheLayer: true, rail: 10})
            tryVerify(() => material.layer.enabled, 2000, "layer made")
            tryVerify(() => !isBlue(grabImage(base), 100, 5), 2000, "finish shown through the layer")
            verify(isBlue(grabImage(base), 100, 50))
        }

        function test_pinstripe_data() {
            return [
                {tag: "scale 1 alternates every 4 px", scale: 1,
                 rows: [[0, "light"], [1, "dark"], [2, "ground"], [3, "ground"], [4, "light"], [5, "dark"],
                        [8, "light"], [9, "dark"]]},
                {tag: "scale 100 paints at step 6", scale: 100,
                 rows: [[0, "light"], [1, "dark"], [2, "ground"], [23, "ground"], [24, "light"], [25, "dark"]]},
                {tag: "scale 0 paints at step 0.25", scale: 0,
                 rows: [[0, "light"], [2, "blend"], [3, "blend"], [10, "blend"]]},
            ]
        }
        function test_pinstripe(row) {
            const base = ground(40, 40)
            createTemporaryObject(textureComponent, base, {texture: "pinstripe", strength: 1, contrast: 1,
                                                           patternScale: row.scale})
            const image = shot(base)
            for (const [y, kind] of row.rows) {
                const at = "row " + y + " " + image.red(20, y) + "," + image.green(20, y) + "," + image.blue(20, y)
                if (kind === "light")
                    verify(brightness(image, 20, y) === 765, at)
                else if (kind === "dark")
                    verify(brightness(image, 20, y) === 0, at)
                else if (kind === "ground")
                    verify(isBlue(image, 20, y), at)
                else
                    verify(!isBlue(image, 20, y) && image.red(20, y) === image.red(20, 2), at)
            }
        }

        function test_unknownTexturePaintsNothing() {
            const base = ground(40, 40)
            const texture = createTemporaryObject(textureComponent, base, {texture: "chromeWaves", strength: 1,
                                                                           contrast: 1})
            compare(texture.resolvedTexture, "chromeWaves")
            const image = shot(base)
            verify(isBlue(image, 20, 0) && isBlue(image, 20, 1) && isBlue(image, 5, 20))
        }

        function test_railMask_data() {
            return [
                {tag: "rail 10 clears the centre", rail: 10, header: 0, centre: "ground", at30: "ground"},
                {tag: "rail 60 covers all", rail: 60, header: 0, centre: "painted", at30: "painted"},
                {tag: "header band keeps the finish", rail: 10, header: 40, centre: "ground", at30: "painted"},
            ]
        }
        function test_railMask(row) {
            strongFinish()
            const base = ground(200, 100)
            createTemporaryObject(materialComponent, base, {rail: row.rail, headerHeight: row.header,
                                                            drawTrim: false})
            const image = shot(base)
            verify(!isBlue(image, 100, 5), "the rail is painted")
            compare(isBlue(image, 100, 50) ? "ground" : "painted", row.centre)
            compare(isBlue(image, 100, 30) ? "ground" : "painted", row.at30)
        }

        function test_pressedShine_data() {
            return [
                {tag: "resting runs light at the top", pressed: false, topLighter: true},
                {tag: "pressed runs dark at the top", pressed: true, topLighter: false},
            ]
        }
        function test_pressedShine(row) {
            strongFinish({highlight: {opacity: 0}})
            const base = ground(200, 100)
            createTemporaryObject(materialComponent, base, {rail: 60, drawTrim: false, pressed: row.pressed})
            const image = shot(base)
            compare(brightness(image, 100, 8) > brightness(image, 100, 92), row.topLighter)
        }

        function test_bevelLine_data() {
            return [
                {tag: "resting bevel is white", pressed: false, white: true},
                {tag: "pressed bevel is black", pressed: true, white: false},
            ]
        }
        function test_bevelLine(row) {
            operatorState.chromeShading = 0
            operatorState.themeEffects = {light: {intensity: 1}, highlight: {opacity: 1}, bevel: {outer: 1}}
            const base = ground(200, 100)
            const material = createTemporaryObject(materialComponent, base, {rail: 10, pressed: row.pressed})
            compare(material.shine, 0)
            const image = shot(base)
            // The line of width 1 runs along y = 2 at thickness 1.
            const red = image.red(100, 2)
            const blue = image.blue(100, 2)
            verify(row.white ? red > 60 && blue === 255 : red === 0 && blue < 255, "red " + red + " blue " + blue)
            verify(isBlue(image, 100, 6))
        }

        function test_trim_data() {
            return [
                {tag: "automatic trim without shading draws no ring", trim: "automatic", ring: false},
                {tag: "a chosen trim draws the ring at 0.85", trim: "gold", ring: true},
            ]
        }
        function test_trim(row) {
            operatorState.chromeShading = 0
            operatorState.chromeTrim = row.trim
            const base = ground(200, 100)
            const material = createTemporaryObject(materialComponent, base, {rail: 10})
            compare(material.shine, 0)
            const image = shot(base)
            if (!row.ring) {
                verify(isBlue(image, 100, 0))
                return
            }
            // #D4A72C at 0.85 over pure blue.
            fuzzyCompare(image.red(100, 0), 180, 3)
            fuzzyCompare(image.green(100, 0), 142, 3)
            fuzzyCompare(image.blue(100, 0), 76, 3)
        }

        function test_layerDepth_data() {
            return [
                {tag: "responsive eases over 170 ms", motion: "responsive", eases: true},
                {tag: "static jumps", motion: "static", eases: false},
            ]
        }
        function test_layerDepth(row) {
            const material = createTemporaryObject(materialComponent, ground(100, 50),
                                                   {materialLayer: "raised", motionResponse: row.motion})
            compare(material.layerDepth, 0.52)
            material.materialLayer = "active"
            if (row.eases) {
                verify(material.layerDepth < 0.9, "depth " + material.layerDepth)
                wait(90)
                verify(material.layerDepth > 0.52 && material.layerDepth < 1, "depth " + material.layerDepth)
                tryCompare(material, "layerDepth", 1, 400)
            } else {
                compare(material.layerDepth, 1)
            }
        }

        function test_unitEffectsClamped() {
            operatorState.themeEffects = {light: {intensity: 5}, material: {reflectivity: 3, roughness: 9,
                                          edgeWear: 2}, highlight: {opacity: 4, height: 9}, bevel: {outer: 7}}
            const material = createTemporaryObject(materialComponent, ground(100, 50))
            compare([material.light, material.reflectivity, material.roughness, material.wear, material.highlight],
                    [1, 1, 1, 1, 1])
            compare([material.bevel, material.highlightHeight], [7, 9])
        }

        function test_liveSweepStopsWhenHidden() {
            const base = ground(200, 100)
            const material = createTemporaryObject(materialComponent, base, {materialLayer: "active",
                                                                             motionResponse: "live"})
            compare(material.liveMotion, true)
            tryVerify(() => material.livePhase > 0.02, 1000)
            base.visible = false
            compare(material.livePhase, 0)
            base.visible = true
            verify(material.livePhase < 0.02, "phase " + material.livePhase)
            tryVerify(() => material.livePhase > 0.02, 1000)
        }

        function test_textureResolution_data() {
            return [
                {tag: "automatic on a preset without one is hidden", preset: "default", texture: "automatic",
                 overrides: {}, resolved: "none", visible: false},
                {tag: "automatic takes the preset's own", preset: "fifties", texture: "automatic", overrides: {},
                 resolved: "enamel", visible: true, strength: 0.3, contrast: 0.5, manual: false},
                {tag: "hand-chosen on a plain preset starts at 0.28 and 0.55", preset: "default",
                 texture: "pinstripe", overrides: {}, resolved: "pinstripe", visible: true, strength: 0.28,
                 contrast: 0.55, manual: true},
                {tag: "an override of 0 keeps it hidden", preset: "default", texture: "pinstripe",
                 overrides: {textureOverlay: {opacity: 0}}, resolved: "pinstripe", visible: false},
                {tag: "none is hidden", preset: "fifties", texture: "none", overrides: {}, resolved: "none",
                 visible: false},
            ]
        }
        function test_textureResolution(row) {
            operatorState.applyPreset(row.preset)
            operatorState.themeEffects = row.overrides
            const texture = createTemporaryObject(textureComponent, ground(100, 50), {texture: row.texture})
            compare(texture.resolvedTexture, row.resolved)
            compare(texture.visible, row.visible)
            if (row.strength !== undefined) {
                fuzzyCompare(texture.strength, row.strength, 1e-9)
                fuzzyCompare(texture.contrast, row.contrast, 1e-9)
                compare(texture.manualTexture, row.manual)
            }
        }

        function test_materialLayerMultipliesTheTexture_data() {
            return [
                {tag: "base", layer: "base", lift: 0.86, contrast: 0.9},
                {tag: "raised", layer: "raised", lift: 0.86 + 0.42 * 0.52, contrast: 1.05},
                {tag: "active", layer: "active", lift: 1.28, contrast: 1.18},
            ]
        }
        function test_materialLayerMultipliesTheTexture(row) {
            operatorState.chromeTexture = "pinstripe"
            const material = createTemporaryObject(materialComponent, ground(100, 50),
                                                   {materialLayer: row.layer, motionResponse: "static"})
            compare(material.resolvedTexture, "pinstripe")
            fuzzyCompare(material.textureStrength, 0.28 * row.lift, 1e-9)
            fuzzyCompare(material.textureContrast, 0.55 * row.contrast, 1e-9)
        }
    }
}
