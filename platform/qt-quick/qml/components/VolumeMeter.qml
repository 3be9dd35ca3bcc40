import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A deck's level on a -60 to 0 dBFS scale and its volume fader on one strip.
// The meter never writes the volume: the screen applies volumeMoved to the
// deck, and the deck's volume flows back in.
Rectangle {
    id: meter

    property real volume: 1
    property real outputGain: volume
    property real visualGain: 1
    property real signalPeak: 0
    property bool active: false
    property string accessibleLabel: "Volume"
    property string helpText: ""

    readonly property string effectiveHelpText: helpText !== ""
        ? helpText
        : "Drag to set " + accessibleLabel.charAt(0).toLowerCase() + accessibleLabel.slice(1) + "."
    readonly property real peakLevel: active ? Math.max(0, Math.min(1, signalPeak * outputGain * visualGain)) : 0
    // A quiet deck stays visible on the dB scale without raising its gain.
    readonly property real displayedLevel: peakLevel > 0.001
        ? Math.max(0, Math.min(1, (20 * Math.log10(peakLevel) + 60) / 60)) : 0
    readonly property color tickColor: operatorState.contrastColor("#3d4654", color, 3.05)
    readonly property color handleColor: operatorState.contrastColor(operatorState.raisedColor, color, 2.8)
    readonly property color handleBorderColor: operatorState.contrastColor(operatorState.accentColor, handleColor, 2.6)
    readonly property color handleGripColor: operatorState.contrastColor(operatorState.textSecondaryColor,
                                                                         handleColor, 2.4)

    signal volumeMoved(real value)
    signal volumeInteractionStarted()
    signal volumeInteractionFinished()

    Layout.preferredWidth: 36
    Layout.fillHeight: true
    radius: 6
    color: operatorState.sunkenSurfaceColor
    border.width: 0
    clip: true

    Accessible.role: Accessible.Slider
    Accessible.name: accessibleLabel + " " + Math.round(volume * 100) + " percent"
    ToolTip.text: effectiveHelpText
    ToolTip.delay: 700
    ToolTip.visible: pointer.containsMouse

    function volumeAt(y) {
        return meter.height > 0 ? 1 - Math.max(0, Math.min(meter.height, y)) / meter.height : 0
    }

    function finishInteraction() {
        volumeInteractionFinished()
        operatorState.flushControlSettings()
    }

    Rectangle {
        objectName: "liveLevelBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 5
        height: Math.max(0, meter.height - 10) * meter.displayedLevel
        radius: 3
        color: meter.displayedLevel > 0.9 ? "#e5484d" : meter.displayedLevel > 0.72 ? "#e8b339"
                                                                                   : operatorState.accentColor
        opacity: meter.active ? 0.9 : 0.28
    }

    Repeater {
        model: 7
        Rectangle {
            required property int index
            x: 5
            width: meter.width - 10
            height: 1
            y: 5 + index * Math.max(1, (meter.height - 10) / 7)
            color: meter.tickColor
        }
    }

    Rectangle {
        objectName: "volumeHandle"
        x: -2
        width: meter.width + 4
        height: 22
        radius: 5
        y: Math.max(4, Math.min(meter.height - 22 - 4, (1 - meter.volume) * (meter.height - 22)))
        color: meter.handleColor
        border.width: 2
        border.color: meter.handleBorderColor

        Rectangle {
            anchors.centerIn: parent
            width: parent.width - 10
            height: 3
            radius: 1
            color: meter.handleGripColor
            opacity: 0.85
        }
    }

    MouseArea {
        id: pointer
        objectName: "volumePointer"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        preventStealing: true
        onPressed: mouse => {
            meter.volumeInteractionStarted()
            meter.volumeMoved(meter.volumeAt(mouse.y))
        }
        onPositionChanged: mouse => {
            if (pressed)
                meter.volumeMoved(meter.volumeAt(mouse.y))
        }
        onReleased: meter.finishInteraction()
        onCanceled: meter.finishInteraction()
    }
}
