import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import FenkQtQuick

// The Tonight Bar of the assist row: the local time of the next audience ad
// and the key that cycles the row. Its host decides when it shows; the bar
// slides and fades in and out by itself.
Rectangle {
    id: bar

    signal cycleRequested()
    signal targetRequested(string target)

    property bool displayActive: true
    // Turns true one turn of the event loop after creation, so the first
    // appearance animates too.
    property bool entranceReady: false
    readonly property var motion: FenkSceneRules.tonightBarMotion(displayActive, entranceReady, height)
    readonly property real slideOffset: motion.slideOffset

    function requestTarget(target) {
        targetRequested(target);
    }

    color: "transparent"
    border.width: 0
    radius: 0
    clip: false
    implicitHeight: Math.max(42, chipRow.implicitHeight + 8)
    opacity: motion.opacity
    transform: Translate {
        y: bar.slideOffset
        Behavior on y {
            NumberAnimation { duration: 260; easing.type: Easing.OutCubic }
        }
    }

    Behavior on opacity {
        NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
    }

    Component.onCompleted: Qt.callLater(function() { bar.entranceReady = true; })

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: layout.grid
        anchors.rightMargin: layout.grid
        spacing: 8

        Flickable {
            id: chipScroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: Math.max(width, chipRow.implicitWidth)
            contentHeight: height
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.HorizontalFlick
            clip: true

            Row {
                id: chipRow
                spacing: 8
                height: chipScroller.height

                OperatorButton {
                    id: nextAdButton
                    objectName: "tonightBarNextAd"
                    anchors.verticalCenter: parent.verticalCenter
                    readonly property var slots: operatorState.upcomingAudienceAdSlots
                    visible: slots.length > 0
                    text: slots.length > 0 ? FenkSceneRules.nextAdText(slots[0].time) : ""
                    helpText: text + ", local time. Open Ad Cards"
                    ToolTip.text: "Scheduled in local time; skipped during performances"
                    ToolTip.visible: hovered
                    onClicked: bar.requestTarget("audience-ads")
                }
            }
        }

        OperatorSurface {
            id: cycleKey
            objectName: "tonightBarCycle"
            Layout.preferredWidth: 82
            Layout.preferredHeight: Math.max(28, cycleLabel.implicitHeight + 8)
            Layout.alignment: Qt.AlignVCenter
            cornerRadius: 5
            drawMaterial: false
            active: cycleHover.hovered
            pressed: cycleArea.pressed
            Accessible.role: Accessible.Button
            Accessible.name: "Show hotkeys"
            Accessible.onPressAction: bar.cycleRequested()

            ThemeText {
                id: cycleLabel
                anchors.centerIn: parent
                width: Math.max(1, cycleKey.width - 12)
                horizontalAlignment: Text.AlignHCenter
                text: "` Hotkeys"
                font.bold: true
                font.pixelSize: FenkThemeLibrary.scaledPixelSize(12, "caption")
                color: operatorState.surfaceTextColor(cycleKey.color)
            }
            MouseArea {
                id: cycleArea
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: bar.cycleRequested()
            }
            HoverHandler {
                id: cycleHover
            }
        }
    }
}
