import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import FenkQtQuick

// The bar along the bottom of the operator workspace: the rotation summary,
// then the app master volume with a live level meter of everything the
// program plays behind its handle. It keeps no state of its own.
RowLayout {
    id: strip

    readonly property var meter: FenkSceneRules.appMeter(
        peakOf(operatorState.mainAudioPipeline), peakOf(operatorState.fillerAudioPipelineA),
        peakOf(operatorState.fillerAudioPipelineB), operatorState.effectiveMusicVolume, operatorState.appVolume,
        operatorState.fillerVolume, operatorState.fillerDeckAGain, operatorState.fillerDeckBGain,
        operatorState.accentColor)
    readonly property real mainPeak: meter.mainPeak
    readonly property real deckAPeak: meter.deckAPeak
    readonly property real deckBPeak: meter.deckBPeak
    readonly property real appPeak: meter.appPeak
    readonly property real displayedAppLevel: meter.level
    readonly property color appVolumeFillColor: operatorState.contrastColor(operatorState.accentColor,
                                                                           operatorState.raisedColor, 2.4)
    readonly property color appVolumeHandleColor: operatorState.contrastColor(operatorState.raisedColor,
                                                                             operatorState.raisedColor, 2.8)
    readonly property color appVolumeHandleBorderColor: operatorState.contrastColor(operatorState.accentColor,
                                                                                   appVolumeHandleColor, 2.6)
    readonly property int appVolumePercent: FenkSceneRules.wholePercent(operatorState.appVolume)

    // A deck whose processor does not exist plays nothing.
    function peakOf(processor) {
        return processor ? processor.peakAmplitude : 0;
    }

    function moveAppVolume(pointerX, width) {
        operatorState.appVolume = FenkSceneRules.appVolumeAtPointer(pointerX, width);
    }

    spacing: layout.grid

    ThemeText {
        id: rotationSummary
        objectName: "rotationSummary"
        Layout.preferredWidth: Math.max(180, strip.width / 5)
        Layout.maximumWidth: strip.width / 5
        Layout.alignment: Qt.AlignVCenter
        text: FenkSceneRules.rotationSummary(operatorState.singers.length, operatorState.queue.length,
                                             operatorState.rotationQueueDurationText)
        color: operatorState.textSecondaryColor
        font.pixelSize: Math.max(12, operatorState.applicationFontSize)
        elide: Text.ElideNone
        wrapMode: Text.Wrap
        ToolTip.text: FenkHelpLibrary.tip("rotationStatus")
        ToolTip.delay: 700
        ToolTip.visible: summaryHover.hovered
        HoverHandler {
            id: summaryHover
        }
    }

    Rectangle {
        id: appVolumeBar
        objectName: "appVolumeBar"
        Layout.fillWidth: true
        Layout.preferredHeight: 30
        Layout.alignment: Qt.AlignVCenter
        radius: 7
        color: operatorState.raisedColor
        border.width: 0
        clip: true
        Accessible.role: Accessible.Slider
        Accessible.name: "App master volume " + strip.appVolumePercent + " percent"

        Rectangle {
            objectName: "appLevelFill"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: appVolumeBar.width * strip.displayedAppLevel
            color: strip.meter.fillColor
            opacity: 0.52
        }
        Rectangle {
            objectName: "appVolumeFill"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: appVolumeBar.width * operatorState.appVolume
            color: strip.appVolumeFillColor
            opacity: 0.18
        }
        Rectangle {
            objectName: "appVolumeHandle"
            x: FenkSceneRules.appVolumeHandleX(appVolumeBar.width, operatorState.appVolume)
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: appVolumeBar.height - 6
            radius: 5
            color: strip.appVolumeHandleColor
            border.width: 2
            border.color: strip.appVolumeHandleBorderColor
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            ThemeText {
                text: "APP VOLUME"
                font.bold: true
                color: operatorState.textPrimaryColor
                font.pixelSize: FenkThemeLibrary.scaledPixelSize(11, "caption")
            }
            ThemeText {
                objectName: "appVolumeLabel"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: strip.appVolumePercent + "%"
                font.bold: true
                color: operatorState.textPrimaryColor
                font.pixelSize: FenkThemeLibrary.scaledPixelSize(11, "caption")
            }
        }
        MouseArea {
            id: appVolumeArea
            objectName: "appVolumeArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onPressed: function(mouse) { strip.moveAppVolume(mouse.x, appVolumeBar.width); }
            onPositionChanged: function(mouse) {
                if (pressed)
                    strip.moveAppVolume(mouse.x, appVolumeBar.width);
            }
            onReleased: operatorState.flushControlSettings()
            onCanceled: operatorState.flushControlSettings()
        }
        ToolTip.text: FenkHelpLibrary.tip("appMasterVolume")
        ToolTip.delay: 700
        ToolTip.visible: appVolumeArea.containsMouse
    }
}
