import QtQuick
import QtTest
import FenkQtQuick

Item {
    id: stage
    width: 800
    height: 600

    Component {
        id: hostComponent
        Item {
            property alias card: card
            ToastCard { id: card; objectName: "operatorToast" }
        }
    }
    Component {
        id: orphanCard
        ToastCard {}
    }

    TestCase {
        name: "ToastCard"
        when: windowShown

        function init() {
            operatorState.applyPreset("default")
            operatorState.animationMode = "off"
        }

        function test_blankToastChangesNothing() {
            const host = createTemporaryObject(hostComponent, stage, {width: 400})
            const serial = operatorState.toastSerial
            operatorState.showToast("  ")
            compare(operatorState.toastSerial, serial)
            compare(host.card.opacity, 0)
            compare(host.card.visible, false)
        }

        function test_width_data() {
            return [
                {tag: "host 400 gives 352", width: 400, want: 352},
                {tag: "host 200 gives 280", width: 200, want: 280},
                {tag: "host 1000 gives 520", width: 1000, want: 520},
            ]
        }
        function test_width(row) {
            const host = createTemporaryObject(hostComponent, stage, {width: row.width})
            compare(host.card.cardWidth, row.want)
            compare(host.card.width, row.want)
        }

        function test_noParent() {
            const card = createTemporaryObject(orphanCard, null)
            compare(card.cardWidth, 520)
        }

        function test_offShowsWithoutFade() {
            const host = createTemporaryObject(hostComponent, stage, {width: 600})
            operatorState.showToast("Singer already in the rotation")
            compare(host.card.opacity, 1)
            compare(host.card.message, "Singer already in the rotation")
            compare(host.card.displayMilliseconds, 3600)
            wait(3400)
            compare(host.card.opacity, 1)
            tryCompare(host.card, "opacity", 0, 600)
            compare(host.card.visible, false)
        }

        function test_repeatedTextRestartsDisplay() {
            const host = createTemporaryObject(hostComponent, stage, {width: 600})
            host.card.displayMilliseconds = 2500
            operatorState.showToast("Export finished")
            wait(2000)
            operatorState.showToast("Export finished")
            wait(1500)
            // 3.5 s after the first toast, 1.5 s after the second.
            compare(host.card.opacity, 1)
            tryCompare(host.card, "opacity", 0, 1500)
        }

        function test_fades_with_motion() {
            operatorState.animationMode = "quick"
            const host = createTemporaryObject(hostComponent, stage, {width: 600})
            host.card.displayMilliseconds = 300
            operatorState.showToast("Media folders changed")
            wait(40)
            verify(host.card.opacity > 0 && host.card.opacity < 1, "fading in at " + host.card.opacity)
            tryCompare(host.card, "opacity", 1, 500)
            tryCompare(host.card, "opacity", 0, 1500)
        }

        function test_twoCardsShowTheToast() {
            const main = createTemporaryObject(hostComponent, stage, {width: 600})
            const history = createTemporaryObject(hostComponent, stage, {width: 400})
            history.card.objectName = "historyToast"
            main.card.displayMilliseconds = 200
            history.card.displayMilliseconds = 200
            operatorState.showToast("Queue saved")
            compare(main.card.message, "Queue saved")
            compare(history.card.message, "Queue saved")
            compare(main.card.opacity, 1)
            compare(history.card.opacity, 1)
            const named = findChild(main, "operatorToast")
            tryVerify(() => named.opacity < 0.01, 1000)
            tryVerify(() => history.card.opacity < 0.01, 1000)
        }

        function test_longMessageGrows() {
            const host = createTemporaryObject(hostComponent, stage, {width: 400})
            operatorState.showToast("The media folder list changed: three folders were added, two were removed, "
                                    + "and the index will be rebuilt in the background while the show goes on")
            verify(host.card.height > 68)
            compare(host.card.width, 352)
        }
    }
}
