import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import FenkQtQuick

// The utility panel under the singers and queue columns: soundboard,
// effects and history views behind one header, collapsible to it.
OperatorSurface {
    id: panel

    readonly property bool revealed: !operatorState.utilityPanelCollapsed
    property bool effectsFullscreen: false
    property string view: "soundboard"
    readonly property real collapsedHeight: operatorState.interfaceControlHeight + 2 * layout.grid

    function selectView(name) {
        view = name;
        if (name !== "effects")
            effectsFullscreen = false;
    }

    function showHistory() {
        operatorState.utilityPanelCollapsed = false;
        selectView(view === "history" ? "soundboard" : "history");
    }

    tone: "raised"
    clip: true

    RowLayout {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: layout.grid
        height: operatorState.interfaceControlHeight
        spacing: layout.grid

        OperatorButton {
            objectName: "utilityPanelChevron"
            Layout.fillHeight: true
            text: panel.revealed ? "▾" : "▸"
            helpText: panel.revealed ? "Collapse the utility panel" : "Expand the utility panel"
            onClicked: operatorState.utilityPanelCollapsed = panel.revealed
        }
        Repeater {
            model: [{ "id": "soundboard", "label": "Soundboard" }, { "id": "effects", "label": "Effects" },
                    { "id": "history", "label": "History" }]
            delegate: OperatorButton {
                required property var modelData
                Layout.fillHeight: true
                tabStyle: true
                text: modelData.label
                selected: panel.view === modelData.id
                onClicked: panel.selectView(modelData.id)
            }
        }
        Item { Layout.fillWidth: true }
        OperatorButton {
            objectName: "effectsExpandButton"
            Layout.fillHeight: true
            visible: panel.view === "effects"
            text: panel.effectsFullscreen ? "Shrink" : "Expand"
            helpText: panel.effectsFullscreen ? "Give the singers and queue their room back"
                                              : "Enlarge the effects view to the whole column"
            onClicked: panel.effectsFullscreen = !panel.effectsFullscreen
        }
    }
}
