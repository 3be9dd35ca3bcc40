import QtQuick
import QtQuick.Controls.Basic
import QtTest
import FenkQtQuick

Item {
    id: stage
    width: 400
    height: 600

    Component {
        id: meterComponent
        VolumeMeter {
            x: 100
            y: 100
            width: 36
            height: 310
        }
    }
    Component {
        id: chevronComponent
        FullscreenChevron {}
    }
    Component {
        id: signalSpy
        SignalSpy {}
    }

    TestCase {
        name: "VolumeMeter"
        when: windowShown

        function init() {
            operatorState.applyPreset("default")
            operatorState.animationMode = "off"
        }

        function test_level_data() {
            return [
                {tag: "peak 0.1 fills two thirds in the accent colour", peak: 0.1, gain: 1, active: true,
                 level: 2 / 3, color: "accent"},
                {tag: "above 0.72 turns amber", peak: 0.2, gain: 1, active: true, level: (20 * Math.log10(0.2) + 60) / 60,
                 color: "#e8b339"},
                {tag: "above 0.9 turns red", peak: 0.6, gain: 1, active: true, level: (20 * Math.log10(0.6) + 60) / 60,
                 color: "#e5484d"},
                {tag: "peak exactly 0.001 shows no bar", peak: 0.001, gain: 1, active: true, level: 0, color: "accent"},
                {tag: "a stopped deck shows no bar", peak: 0.5, gain: 1, active: false, level: 0, color: "accent"},
                {tag: "visual gain 3 clamps 0.4 to 1", peak: 0.4, gain: 3, active: true, level: 1, color: "#e5484d"},
            ]
        }
        function test_level(row) {
            const meter = createTemporaryObject(meterComponent, stage,
                                                {signalPeak: row.peak, visualGain: row.gain, active: row.active})
            const bar = findChild(meter, "liveLevelBar")
            fuzzyCompare(meter.displayedLevel, row.level, 1e-9)
            fuzzyCompare(bar.height, 300 * row.level, 1e-6)
            compare(String(bar.color), row.color === "accent" ? operatorState.accentColor.toLowerCase() : row.color)
            if (row.gain === 3)
                compare(meter.peakLevel, 1)
        }

        function test_pointer() {
            const meter = createTemporaryObject(meterComponent, stage)
            const moved = createTemporaryObject(signalSpy, stage, {target: meter, signalName: "volumeMoved"})
            const started = createTemporaryObject(signalSpy, stage, {target: meter, signalName: "volumeInteractionStarted"})
            const finished = createTemporaryObject(signalSpy, stage, {target: meter, signalName: "volumeInteractionFinished"})
            const flushes = operatorState.flushCount
            mousePress(meter, 18, 0)
            compare(started.count, 1)
            compare(moved.signalArguments[0][0], 1)
            mouseMove(meter, 18, -80)
            compare(moved.signalArguments[moved.count - 1][0], 1)
            mouseMove(meter, 18, 155)
            fuzzyCompare(moved.signalArguments[moved.count - 1][0], 0.5, 1e-9)
            mouseMove(meter, 18, 500)
            compare(moved.signalArguments[moved.count - 1][0], 0)
            mouseRelease(meter, 18, 500)
            compare(finished.count, 1)
            compare(operatorState.flushCount, flushes + 1)
            mousePress(meter, 18, 309.999)
            fuzzyCompare(moved.signalArguments[moved.count - 1][0], 0, 1e-4)
            mouseRelease(meter, 18, 309.999)
            compare(meter.volume, 1)
        }

        function test_cancelledDrag() {
            const meter = createTemporaryObject(meterComponent, stage)
            const finished = createTemporaryObject(signalSpy, stage, {target: meter, signalName: "volumeInteractionFinished"})
            const flushes = operatorState.flushCount
            mousePress(meter, 18, 100)
            // Hiding the pointer area takes its grab away.
            findChild(meter, "volumePointer").visible = false
            compare(finished.count, 1)
            compare(operatorState.flushCount, flushes + 1)
            mouseRelease(meter, 18, 100)
            compare(finished.count, 1)
            compare(operatorState.flushCount, flushes + 1)
        }

        function test_handle_data() {
            return [
                {tag: "volume 1 sits at 4", volume: 1, y: 4, name: "Volume 100 percent"},
                {tag: "volume 0 sits at height minus 26", volume: 0, y: 310 - 26, name: "Volume 0 percent"},
                {tag: "0.856 is announced as 86", volume: 0.856, y: (1 - 0.856) * (310 - 22), name: "Volume 86 percent"},
            ]
        }
        function test_handle(row) {
            const meter = createTemporaryObject(meterComponent, stage, {volume: row.volume})
            fuzzyCompare(findChild(meter, "volumeHandle").y, row.y, 1e-9)
            compare(meter.Accessible.name, row.name)
        }

        function test_helpText_data() {
            return [
                {tag: "label lower-cased in the sentence", props: {accessibleLabel: "Music Deck A volume"},
                 want: "Drag to set music Deck A volume."},
                {tag: "help text wins", props: {accessibleLabel: "Volume", helpText: "Karaoke level"}, want: "Karaoke level"},
            ]
        }
        function test_helpText(row) {
            const meter = createTemporaryObject(meterComponent, stage, row.props)
            compare(meter.effectiveHelpText, row.want)
        }

        function test_chevron_data() {
            return [
                {tag: "18 by 18 draws 1.44", size: 18, want: 1.44},
                {tag: "10 by 10 draws 1.35", size: 10, want: 1.35},
            ]
        }
        function test_chevron(row) {
            const chevron = createTemporaryObject(chevronComponent, stage, {width: row.size, height: row.size})
            fuzzyCompare(chevron.strokeWidth, row.want, 1e-9)
        }

        function test_chevronGlyphs() {
            const chevron = createTemporaryObject(chevronComponent, stage,
                                                  {x: 10, y: 10, width: 40, height: 40, color: "#ff0000"})
            waitForRendering(chevron)
            let image = grabImage(chevron)
            // Enter: a bracket in the top-left corner, nothing in the middle.
            // The red strokes lie on the stage's white.
            verify(image.green(7, 7) < 50, "enter corner " + image.pixel(7, 7))
            verify(image.green(20, 20) > 200, "enter middle " + image.pixel(20, 20))
            chevron.exitFullscreen = true
            waitForRendering(chevron)
            image = grabImage(chevron)
            // Exit: the bracket corner sits 8 px before the centre.
            verify(image.green(12, 12) < 50, "exit corner " + image.pixel(12, 12))
            verify(image.green(7, 7) > 200, "exit old corner " + image.pixel(7, 7))
        }
    }
}
