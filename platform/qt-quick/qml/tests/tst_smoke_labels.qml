import QtQuick
import QtTest
import FenkQtQuick

// Run with the root-context property uiSmokeMode true.
Item {
    id: stage
    width: 300
    height: 200

    Component {
        id: buttonComponent
        OperatorButton {}
    }

    TestCase {
        name: "SmokeLabels"

        function test_commandTextOnly_data() {
            return [
                {tag: "icon mode", mode: "icon", command: "Delete", want: "Delete"},
                {tag: "both mode", mode: "both", command: "Delete", want: "Delete"},
                {tag: "no command keeps the text", mode: "icon", command: "", want: "Close"},
            ]
        }
        function test_commandTextOnly(row) {
            verify(uiSmokeMode)
            const button = createTemporaryObject(buttonComponent, stage, {commandText: row.command,
                                                                          commandIcon: "x", text: "Close",
                                                                          commandLabelMode: row.mode})
            compare(button.contentItem.text, row.want)
        }
    }
}
