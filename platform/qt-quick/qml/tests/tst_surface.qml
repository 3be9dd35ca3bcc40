import QtQuick
import QtQuick.Layouts
import QtTest
import FenkQtQuick

Item {
    id: stage
    width: 400
    height: 300

    Component {
        id: surfaceComponent
        OperatorSurface {
            width: 120
            height: 40
        }
    }
    Component {
        id: lunaComponent
        LunaPanel {
            width: 200
            height: 100
        }
    }
    Component {
        id: textComponent
        ThemeText {}
    }
    Component {
        id: columnComponent
        ColumnLayout {
            width: 80
            ThemeText {
                Layout.preferredWidth: 80
                text: "/media/karaoke/Artist Name/Some-Very-Long-Folder-Name/Track-Title-That-Is-Long.cdg"
            }
        }
    }

    TestCase {
        name: "OperatorSurface"
        when: windowShown

        function init() {
            operatorState.applyPreset("default")
            operatorState.chromeTrim = "gold"
        }

        function material(surface) {
            return surface.children[0]
        }

        function test_states_data() {
            return [
                {tag: "selected raised", props: {selected: true}, fill: "selectionColor", border: "accentColor",
                 width: 2, layer: "active", motion: "live"},
                {tag: "selected sunken", props: {selected: true, tone: "sunken"}, fill: "selectionColor",
                 border: "accentColor", width: 2, layer: "active", motion: "live"},
                {tag: "selected canvas", props: {selected: true, tone: "canvas"}, fill: "selectionColor",
                 border: "accentColor", width: 2, layer: "active", motion: "live"},
                {tag: "plain raised", props: {}, fill: "raisedColor", border: "borderColor", width: 1,
                 layer: "raised", motion: "responsive"},
                {tag: "canvas plain", props: {tone: "canvas"}, fill: "canvasColor", border: "borderColor",
                 width: 1, layer: "base", motion: "responsive"},
                {tag: "canvas with a focus ring", props: {tone: "canvas", focusRing: true}, fill: "canvasColor",
                 border: "accentColor", width: 2, layer: "raised", motion: "responsive"},
                {tag: "canvas with an indicator", props: {tone: "canvas", bottomIndicator: true},
                 fill: "canvasColor", border: "borderColor", width: 1, layer: "raised", motion: "responsive"},
                {tag: "surface tone rests on raised with the base layer", props: {tone: "surface"},
                 fill: "raisedColor", border: "borderColor", width: 1, layer: "base", motion: "responsive"},
                {tag: "sunken plain", props: {tone: "sunken"}, fill: "sunkenSurfaceColor", border: "borderColor",
                 width: 1, layer: "base", motion: "responsive"},
                {tag: "selection tone", props: {tone: "selection"}, fill: "selectionColor", border: "borderColor",
                 width: 1, layer: "base", motion: "responsive"},
            ]
        }
        function test_states(row) {
            const surface = createTemporaryObject(surfaceComponent, stage, row.props)
            verify(Qt.colorEqual(surface.color, operatorState[row.fill]), String(surface.color))
            verify(Qt.colorEqual(surface.border.color, operatorState[row.border]), String(surface.border.color))
            compare(surface.border.width, row.width)
            compare(material(surface).materialLayer, row.layer)
            compare(material(surface).motionResponse, row.motion)
        }

        function test_hoveredRaisedSurface() {
            const surface = createTemporaryObject(surfaceComponent, stage, {active: true})
            verify(Qt.colorEqual(surface.color, Qt.lighter(operatorState.raisedColor, 1.08)), String(surface.color))
            verify(Qt.colorEqual(surface.border.color, operatorState.accentColor))
            compare(surface.border.width, 1)
            compare(material(surface).liveMotion, true)
        }

        function test_trim_data() {
            return [
                {tag: "selected draws the trim", props: {selected: true}, trim: true},
                {tag: "drawMaterial off drops only the trim", props: {selected: true, drawMaterial: false},
                 trim: false},
                {tag: "resting surface has no trim", props: {}, trim: false},
            ]
        }
        function test_trim(row) {
            const surface = createTemporaryObject(surfaceComponent, stage, row.props)
            compare(material(surface).drawTrim, row.trim)
            compare(material(surface).materialLayer, row.props.selected ? "active" : "raised")
        }

        function test_userRadius() {
            const surface = createTemporaryObject(surfaceComponent, stage, {radius: 3})
            compare(material(surface).cornerRadius, 3)
            compare(surface.children[2].radius, 6)
        }

        function test_bottomIndicator() {
            const surface = createTemporaryObject(surfaceComponent, stage, {bottomIndicator: true})
            const bar = surface.children[1]
            compare([bar.x, bar.y, bar.width, bar.height, bar.radius], [10, 40 - 3 - 3, 100, 3, 1.5])
            verify(Qt.colorEqual(bar.color, operatorState.chromeTrimColor))
            surface.bottomIndicator = false
            compare(bar.visible, false)
        }

        function test_focusRing() {
            const surface = createTemporaryObject(surfaceComponent, stage, {focusRing: true})
            const ring = surface.children[2]
            compare([ring.x, ring.y, ring.width, ring.height, ring.radius, ring.border.width], [-3, -3, 126, 46, 10, 2])
            compare(ring.visible, true)
        }
    }

    TestCase {
        name: "LunaPanel"
        when: windowShown

        function test_panel_data() {
            return [
                {tag: "header 0 draws only the border", preset: "windowsXP", header: 0, height: 100,
                 visible: true, band: 0},
                {tag: "header taller than the panel", preset: "windowsXP", header: 150, height: 100,
                 visible: true, band: 100},
                {tag: "default header", preset: "windowsXP", header: undefined, height: 100, visible: true,
                 band: 48},
                {tag: "outside the Luna look", preset: "macAqua", header: undefined, height: 100,
                 visible: false, band: 48},
            ]
        }
        function test_panel(row) {
            operatorState.applyPreset(row.preset)
            const props = {height: row.height}
            if (row.header !== undefined)
                props.headerHeight = row.header
            const panel = createTemporaryObject(lunaComponent, stage, props)
            compare(panel.visible, row.visible)
            const border = panel.children[0]
            const band = panel.children[1]
            compare(border.border.width, 3)
            compare(band.height, row.band)
            compare(band.visible, row.visible && row.band > 0)
            if (row.visible)
                verify(Qt.colorEqual(border.border.color, "#0831D9"))
        }
    }

    TestCase {
        name: "ThemeText"
        when: windowShown

        function init() {
            operatorState.applyPreset("default")
            FenkThemeLibrary.appearance.bodyFamily = "DejaVu Sans Mono"
            FenkThemeLibrary.appearance.titleFamily = "Liberation Mono"
        }
        function cleanup() {
            FenkThemeLibrary.appearance.bodyFamily = ""
            FenkThemeLibrary.appearance.titleFamily = ""
        }

        function test_family_data() {
            return [
                {tag: "bold 16 px is a heading", bold: true, size: 16, family: "Liberation Mono"},
                {tag: "bold 15 px is body", bold: true, size: 15, family: "DejaVu Sans Mono"},
                {tag: "plain 30 px is body", bold: false, size: 30, family: "DejaVu Sans Mono"},
            ]
        }
        function test_family(row) {
            const label = createTemporaryObject(textComponent, stage, {text: "Singers", "font.bold": row.bold,
                                                                       "font.pixelSize": row.size})
            compare(label.heading, row.size >= 16 && row.bold)
            compare(label.font.family, row.family)
        }

        function test_defaultSize() {
            const label = createTemporaryObject(textComponent, stage, {text: "Queue"})
            compare(label.font.pixelSize, FenkThemeLibrary.bodyPixelSize)
            compare(label.elide, Text.ElideNone)
        }

        function test_longPathWraps() {
            const column = createTemporaryObject(columnComponent, stage)
            const label = column.children[0]
            tryVerify(() => label.width === 80)
            verify(label.lineCount > 2, "lines " + label.lineCount)
            compare(label.truncated, false)
            verify(label.contentWidth <= 80, "content width " + label.contentWidth)
            verify(label.Layout.minimumHeight >= label.contentHeight)
            tryVerify(() => column.implicitHeight >= label.contentHeight,
                      1000, "column " + column.implicitHeight + " label " + label.contentHeight)
        }
    }
}
