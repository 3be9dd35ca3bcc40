import QtQuick
import QtTest
import FenkQtQuick

Item {
    id: stage
    width: 500
    height: 400

    Component {
        id: frameComponent
        ThemeFrame {
            width: 400
            height: 300
        }
    }
    Component {
        id: groundComponent
        Rectangle {
            width: 400
            height: 300
            color: "#0000FF"
        }
    }

    TestCase {
        name: "ThemeFrame"
        when: windowShown

        function init() {
            operatorState.applyPreset("default")
        }

        function test_defaults_data() {
            return [
                {tag: "scanner preset without geometry", preset: "knightRider",
                 want: {railWidth: 34, rightInset: 34, verticalInset: 19.72, elbowRadius: 42, bandHeight: 9,
                        scannerDots: 9, loopMilliseconds: 32727, animating: true, visible: true}},
                {tag: "LCARS preset without geometry", preset: "lcars",
                 want: {railWidth: 30, rightInset: 0, verticalInset: 14, elbowRadius: 28, bandHeight: 10,
                        lcarsGap: 6, loopMilliseconds: 60000, animating: true, visible: true}},
                {tag: "fifties preset without geometry", preset: "fifties",
                 want: {railWidth: 18, rightInset: 18, verticalInset: 18, elbowRadius: 30, animationSpeed: 0,
                        animating: false, visible: true}},
                {tag: "plain preset has no frame", preset: "default",
                 want: {railWidth: 0, rightInset: 0, verticalInset: 0, animating: false, visible: false}},
            ]
        }
        function test_defaults(row) {
            operatorState.applyPreset(row.preset)
            const frame = createTemporaryObject(frameComponent, stage)
            for (const key in row.want) {
                if (typeof row.want[key] === "number")
                    fuzzyCompare(frame[key], row.want[key], 1e-9)
                else
                    compare(frame[key], row.want[key], key)
            }
        }

        function test_metrics_data() {
            return [
                {tag: "rail 100 on LCARS", preset: "lcars", metrics: {railWidth: 100}, key: "railWidth", want: 48},
                {tag: "rail 100 on fifties", preset: "fifties", metrics: {railWidth: 100}, key: "railWidth",
                 want: 28},
                {tag: "rail 100 on the scanner", preset: "knightRider", metrics: {railWidth: 100},
                 key: "railWidth", want: 44},
                {tag: "30 dots", preset: "knightRider", metrics: {scannerDots: 30}, key: "scannerDots", want: 15},
                {tag: "2.4 dots", preset: "knightRider", metrics: {scannerDots: 2.4}, key: "scannerDots", want: 5},
                {tag: "speed 0.8", preset: "knightRider", metrics: {animationSpeed: 0.8}, key: "loopMilliseconds",
                 want: 9000},
                {tag: "speed 1.5", preset: "lcars", metrics: {animationSpeed: 1.5}, key: "loopMilliseconds",
                 want: 9000},
                {tag: "speed above 1.5 is clamped", preset: "lcars", metrics: {animationSpeed: 4},
                 key: "animationSpeed", want: 1.5},
            ]
        }
        function test_metrics(row) {
            operatorState.applyPreset(row.preset)
            operatorState.themeComponentMetrics = {ThemeFrame: row.metrics}
            const frame = createTemporaryObject(frameComponent, stage)
            compare(frame[row.key], row.want)
        }

        function test_speedZero_data() {
            return [
                {tag: "scanner parks at the middle", preset: "knightRider"},
                {tag: "LCARS stops its cues", preset: "lcars"},
            ]
        }
        function test_speedZero(row) {
            operatorState.applyPreset(row.preset)
            operatorState.themeComponentMetrics = {ThemeFrame: {animationSpeed: 0}}
            const frame = createTemporaryObject(frameComponent, stage)
            compare(frame.animationSpeed, 0)
            compare(frame.animating, false)
            compare(frame.scannerSweepPosition, 0.5)
            wait(100)
            compare(frame.animationPhase, 0)
        }

        function test_lcarsWithoutCuesPaintsThePlainBand() {
            operatorState.applyPreset("lcars")
            operatorState.themeComponentMetrics = {ThemeFrame: {animationSpeed: 0}}
            const ground = createTemporaryObject(groundComponent, stage)
            createTemporaryObject(frameComponent, ground)
            wait(100)
            const image = grabImage(ground)
            compare([image.red(150, 5), image.green(150, 5), image.blue(150, 5)], [255, 153, 0])
        }

        function test_lcarsCuesMoveApart() {
            operatorState.applyPreset("lcars")
            operatorState.themeComponentMetrics = {ThemeFrame: {animationSpeed: 1.5}}
            const frame = createTemporaryObject(frameComponent, stage)
            const sum = 2 * (frame.railWidth + frame.elbowRadius) + (frame.width - frame.railWidth
                                                                     - frame.elbowRadius - 26)
            const firstTop = frame.topCueCentre
            tryVerify(() => Math.abs(frame.topCueCentre - firstTop) > 5, 2000)
            fuzzyCompare(frame.topCueCentre + frame.bottomCueCentre, sum, 1e-6)
        }

        function test_sweepIsATriangle_data() {
            return [
                {tag: "start", phase: 0, want: 0},
                {tag: "quarter", phase: 0.25, want: 0.5},
                {tag: "half", phase: 0.5, want: 1},
                {tag: "three quarters", phase: 0.75, want: 0.5},
            ]
        }
        function test_sweepIsATriangle(row) {
            operatorState.applyPreset("knightRider")
            const frame = createTemporaryObject(frameComponent, stage, {visible: false})
            frame.animationPhase = row.phase
            fuzzyCompare(frame.scannerSweepPosition, row.want, 1e-9)
        }

        function test_customPresetTakesTheCustomSkin() {
            operatorState.applyPreset("fifties")
            operatorState.themePreset = "custom"
            operatorState.customSkinColors = {geometryCurve: "#112233"}
            const frame = createTemporaryObject(frameComponent, stage)
            compare(frame.frameColors.geometryCurve, "#112233")
            operatorState.themePreset = "fifties"
            compare(frame.frameColors.geometryCurve, "#C8102E")
        }

        function test_smallWindow_data() {
            return [
                {tag: "below 100 draws no frame", size: 90, draws: false},
                {tag: "at 120 the cabinet is drawn", size: 120, draws: true},
            ]
        }
        function test_smallWindow(row) {
            operatorState.applyPreset("fifties")
            const ground = createTemporaryObject(groundComponent, stage, {width: row.size, height: row.size})
            const frame = createTemporaryObject(frameComponent, ground, {width: row.size, height: row.size})
            compare(frame.drawsFrame, row.draws)
            // Between the chrome bands and the pin line the cabinet shows its
            // red enamel; without it the rail shows the blue ground under the
            // material finish, which still paints.
            const painted = image => !(image.red(60, 8) === 0 && image.green(60, 8) === 0
                                       && image.blue(60, 8) === 255)
            const enamel = image => image.red(60, 15) > image.blue(60, 15)
            tryVerify(() => {
                const image = grabImage(ground)
                return painted(image) && enamel(image) === row.draws
            }, 5000, "material painted, enamel " + row.draws)
            wait(150)
            const settled = grabImage(ground)
            compare(enamel(settled), row.draws)
        }
    }
}
