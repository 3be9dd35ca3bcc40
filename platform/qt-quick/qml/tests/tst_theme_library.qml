import QtQuick
import QtTest
import FenkQtQuick

TestCase {
    name: "ThemeLibrary"

    function init() {
        operatorState.applyPreset("default")
        operatorState.animationMode = "subtle"
        operatorState.applicationFontSize = 15
        FenkThemeLibrary.appearance.roleOffsets = ({})
        FenkThemeLibrary.appearance.bodyFamily = ""
        FenkThemeLibrary.appearance.titleFamily = ""
        FenkThemeLibrary.appearance.monospaceFamily = ""
    }

    function sizes() {
        return [FenkThemeLibrary.captionPixelSize, FenkThemeLibrary.smallPixelSize, FenkThemeLibrary.labelPixelSize,
                FenkThemeLibrary.bodyPixelSize, FenkThemeLibrary.sectionTitlePixelSize,
                FenkThemeLibrary.titlePixelSize, FenkThemeLibrary.buttonPixelSize]
    }

    function test_roleSizes_data() {
        return [
            {tag: "base 15, no offsets", base: 15, want: [12, 12, 13, 13, 14, 18, 13]},
            {tag: "base 26", base: 26, want: [23, 23, 24, 24, 25, 29, 24]},
            {tag: "base 14", base: 14, want: [11, 11, 12, 12, 13, 17, 12]},
        ]
    }
    function test_roleSizes(row) {
        operatorState.applicationFontSize = row.base
        compare(sizes(), row.want)
    }

    function test_setRoleSize_data() {
        return [
            {tag: "title 100 at 15 is clamped to 64", role: "title", size: 100, base: 15, stored: 49, gives: 64,
             laterBase: 20, laterGives: 64},
            {tag: "caption 5 at 15 is clamped to 10", role: "caption", size: 5, base: 15, stored: -5, gives: 10,
             laterBase: 26, laterGives: 21},
            {tag: "body 20 at 15 keeps its distance", role: "body", size: 20, base: 15, stored: 5, gives: 20,
             laterBase: 18, laterGives: 23},
        ]
    }
    function test_setRoleSize(row) {
        operatorState.applicationFontSize = row.base
        FenkThemeLibrary.setRoleSize(row.role, row.size)
        compare(FenkThemeLibrary.appearance.roleOffsets[row.role], row.stored)
        compare(FenkThemeLibrary[row.role + "PixelSize"], row.gives)
        operatorState.applicationFontSize = row.laterBase
        compare(FenkThemeLibrary[row.role + "PixelSize"], row.laterGives)
    }

    function test_storedOffsetNotNumeric() {
        FenkThemeLibrary.appearance.roleOffsets = ({caption: "large"})
        compare(FenkThemeLibrary.captionPixelSize, 12)
    }

    function test_scaledPixelSize_data() {
        return [
            {tag: "caption below its reference", size: 14, role: "caption", want: 12},
            {tag: "caption above its reference", size: 18, role: "caption", want: 14},
            {tag: "title above its reference", size: 30, role: "title", want: 24},
            {tag: "button at its reference", size: 19, role: "button", want: 13},
        ]
    }
    function test_scaledPixelSize(row) {
        compare(FenkThemeLibrary.scaledPixelSize(row.size, row.role), row.want)
    }

    function test_resetTypography() {
        FenkThemeLibrary.setRoleSize("title", 30)
        FenkThemeLibrary.appearance.bodyFamily = "Liberation Mono"
        operatorState.applicationFontSize = 20
        FenkThemeLibrary.resetTypography()
        compare(operatorState.applicationFontSize, 15)
        compare(FenkThemeLibrary.appearance.bodyFamily, "")
        compare(Object.keys(FenkThemeLibrary.appearance.roleOffsets).length, 0)
        compare(FenkThemeLibrary.titlePixelSize, 18)
    }

    function test_effect_data() {
        return [
            {tag: "override 0 wins over preset 0.28", overrides: {highlight: {opacity: 0}}, group: "highlight",
             key: "opacity", fallback: 0.5, want: 0},
            {tag: "preset value without override", overrides: {}, group: "highlight", key: "opacity",
             fallback: 0.5, want: 0.28},
            {tag: "neither gives the fallback", overrides: {}, group: "shadow", key: "blur", fallback: 3, want: 3},
            {tag: "override above the unit range is kept", overrides: {bevel: {outer: 7}}, group: "bevel",
             key: "outer", fallback: 0, want: 7},
        ]
    }
    function test_effect(row) {
        operatorState.themeEffects = row.overrides
        compare(FenkThemeLibrary.effect(row.group, row.key, row.fallback), row.want)
    }

    function test_effectNotNumeric() {
        operatorState.themeEffects = ({highlight: {opacity: "bright"}})
        verify(isNaN(FenkThemeLibrary.effect("highlight", "opacity", 0)))
    }

    function test_fonts_data() {
        const application = Qt.application.font.family
        return [
            {tag: "body family not installed gives the application's", body: "No Such Family 8", title: "",
             mono: "", wantBody: application, wantTitle: application, wantMono: "DejaVu Sans Mono"},
            {tag: "empty title follows the body font", body: "Liberation Mono", title: "", mono: "",
             wantBody: "Liberation Mono", wantTitle: "Liberation Mono", wantMono: "DejaVu Sans Mono"},
            {tag: "chosen families", body: "DejaVu Sans Mono", title: "Liberation Mono",
             mono: "Liberation Mono", wantBody: "DejaVu Sans Mono", wantTitle: "Liberation Mono",
             wantMono: "Liberation Mono"},
            {tag: "a missing monospace choice does not fall to the list", body: "", title: "",
             mono: "No Such Mono 8", wantBody: application, wantTitle: application, wantMono: application},
        ]
    }
    function test_fonts(row) {
        FenkThemeLibrary.appearance.bodyFamily = row.body
        FenkThemeLibrary.appearance.titleFamily = row.title
        FenkThemeLibrary.appearance.monospaceFamily = row.mono
        compare(FenkThemeLibrary.bodyFont, row.wantBody)
        compare(FenkThemeLibrary.titleFont, row.wantTitle)
        compare(FenkThemeLibrary.monospaceFont, row.wantMono)
    }

    function test_resolveFont_data() {
        return [
            {tag: "first installed of a list", candidates: ["No Such Family 8", "Liberation Mono"],
             want: "Liberation Mono"},
            {tag: "object form of a typography entry", candidates: {family: ["DejaVu Sans Mono"], weight: 600},
             want: "DejaVu Sans Mono"},
        ]
    }
    function test_resolveFont(row) {
        compare(FenkThemeLibrary.resolveFont(row.candidates), row.want)
    }

    function test_looks_data() {
        return [
            {tag: "Luna light", preset: "windowsXP", mode: "light", luna: true, dark: false, frame: "#0831D9"},
            {tag: "Luna dark", preset: "windowsXP", mode: "dark", luna: true, dark: true, frame: "#1B2B55"},
            {tag: "Luna system is light", preset: "windowsXP", mode: "system", luna: true, dark: false,
             frame: "#0831D9"},
            {tag: "plain dark has no Luna map", preset: "default", mode: "dark", luna: false, dark: true,
             frame: undefined},
        ]
    }
    function test_looks(row) {
        operatorState.applyPreset(row.preset, row.mode)
        compare(FenkThemeLibrary.luna, row.luna)
        compare(FenkThemeLibrary.dark, row.dark)
        compare(FenkThemeLibrary.lunaColors.frame, row.frame)
    }

    function test_presetMaps() {
        operatorState.applyPreset("fifties")
        compare(FenkThemeLibrary.definition.id, "fifties")
        compare(FenkThemeLibrary.activeChrome.texture, "enamel")
        compare(FenkThemeLibrary.activeJukeboxButton.radius, 12)
        compare(FenkThemeLibrary.activeTextureOverlay.opacity, 0.3)
        compare(FenkThemeLibrary.skin("lcars").accent, "#FF9900")
        compare(FenkThemeLibrary.preset("no such preset").id, "default")
        compare(typeof FenkThemeLibrary.activeComponents, "object")
    }

    function test_sparsePresetGivesEmptyMaps() {
        operatorState.applyPreset("lcars")
        compare(Object.keys(FenkThemeLibrary.lunaColors).length, 0)
        compare(Object.keys(FenkThemeLibrary.activeSkin).length > 0, true)
        operatorState.themeBasePreset = "knightRider"
        compare(Object.keys(FenkThemeLibrary.mapOrEmpty(FenkThemeLibrary.definition.geometry)).length, 0)
    }

    function test_fileItemColor() {
        operatorState.applyPreset("default", "dark")
        compare(String(FenkThemeLibrary.fileItemColor), "#40c8e0")
        operatorState.applyPreset("macAqua")
        const onLight = String(FenkThemeLibrary.fileItemColor)
        verify(onLight !== "#40c8e0", onLight)
        verify(operatorState.contrastRatio(onLight, operatorState.canvasColor) >= 5.15)
    }

    Component {
        id: motionComponent
        FenkMotion {}
    }

    function test_motion_data() {
        return [
            {tag: "quick", mode: "quick", want: [90, 130, 180, 4200, true]},
            {tag: "subtle", mode: "subtle", want: [130, 190, 260, 4600, true]},
            {tag: "standard", mode: "standard", want: [180, 260, 360, 5000, true]},
            {tag: "long", mode: "long", want: [260, 380, 520, 5600, true]},
            {tag: "off", mode: "off", want: [0, 0, 0, 3600, false]},
            {tag: "odd behaves as subtle", mode: "odd", want: [130, 190, 260, 4600, true]},
        ]
    }
    function test_motion(row) {
        operatorState.animationMode = row.mode
        const motion = createTemporaryObject(motionComponent, this)
        compare([motion.quickDuration, motion.fadeDuration, motion.slowDuration, motion.toastDisplayMilliseconds,
                 motion.enabled], row.want)
    }
}
