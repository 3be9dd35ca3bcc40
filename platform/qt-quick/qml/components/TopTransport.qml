import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// One row with everything needed to run the current performance: what plays
// and for whom, the times with a seek slider, the six transport commands
// and the karaoke music volume. Every value comes from the operator state
// and every control calls it; the screen that places the bar sizes it.
Rectangle {
    id: transport

    readonly property var plan: FenkSceneRules.topTransport(
        operatorState.playbackPositionMilliseconds, operatorState.playbackDurationMilliseconds,
        operatorState.showRemainingTime, operatorState.toolbarCommandLabelMode, operatorState.currentPath === "",
        operatorState.playbackStatus)

    radius: 8
    color: operatorState.surfaceColor
    border.width: 0

    RowLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 38
            Layout.preferredHeight: Math.max(38, badgeText.implicitHeight + 8)
            radius: 7
            color: operatorState.raisedColor
            border.width: 0
            ThemeText {
                id: badgeText
                anchors.centerIn: parent
                text: "Fenk".substring(0, 2)
                font.bold: true
                color: operatorState.textPrimaryColor
                font.pixelSize: FenkThemeLibrary.scaledPixelSize(12, "caption")
            }
        }

        ColumnLayout {
            Layout.minimumWidth: 230
            Layout.maximumWidth: 360
            spacing: 1
            ThemeText {
                objectName: "transportTitle"
                Layout.fillWidth: true
                text: operatorState.currentTitle !== "" ? operatorState.currentTitle : "Ready for next singer"
                font.bold: true
                color: operatorState.textPrimaryColor
                font.pixelSize: FenkThemeLibrary.scaledPixelSize(14, "small")
            }
            ThemeText {
                objectName: "transportSubtitle"
                Layout.fillWidth: true
                text: operatorState.currentSinger !== ""
                      ? operatorState.currentSinger + "  " + operatorState.playbackStatus : "No queued singer"
                color: operatorState.textSecondaryColor
                font.pixelSize: FenkThemeLibrary.scaledPixelSize(12, "caption")
            }
        }

        ThemeText {
            objectName: "transportElapsed"
            text: transport.plan.elapsedText
            color: operatorState.textSecondaryColor
            font.pixelSize: FenkThemeLibrary.scaledPixelSize(11, "caption")
            font.family: FenkThemeLibrary.monospaceFont
        }

        OperatorSlider {
            id: transportSeek
            objectName: "transportSeek"
            Layout.fillWidth: true
            from: 0
            to: transport.plan.seekMaximum
            enabled: transport.plan.seekEnabled
            onMoved: operatorState.seekPlayback(value)
            // Held still while pressed, so progress does not move the knob
            // under the operator's pointer.
            Binding on value {
                when: !transportSeek.pressed
                value: operatorState.playbackPositionMilliseconds
                restoreMode: Binding.RestoreNone
            }
        }

        ThemeText {
            objectName: "transportRemaining"
            text: transport.plan.rightText
            color: operatorState.textSecondaryColor
            font.pixelSize: FenkThemeLibrary.scaledPixelSize(11, "caption")
            font.family: FenkThemeLibrary.monospaceFont
        }

        Row {
            spacing: 6
            Repeater {
                model: [
                    { "name": "transportBack", "text": "Back " + operatorState.jogSeconds, "icon": "<<" },
                    { "name": "transportPrevious", "text": "Previous", "icon": "|<" },
                    { "name": "transportPrimary", "text": operatorState.primaryPlaybackButtonTitle,
                      "icon": transport.plan.stopShows ? "[]" : ">" },
                    { "name": "transportPause", "text": transport.plan.paused ? "Resume" : "Pause",
                      "icon": transport.plan.paused ? ">" : "||" },
                    { "name": "transportNext", "text": "Next", "icon": ">|" },
                    { "name": "transportForward", "text": "Forward " + operatorState.jogSeconds, "icon": ">>" }
                ]
                delegate: OperatorButton {
                    required property var modelData
                    required property int index
                    objectName: modelData.name
                    width: transport.plan.buttonWidths[index]
                    commandText: modelData.text
                    commandIcon: modelData.icon
                    commandLabelMode: operatorState.toolbarCommandLabelMode
                    enabled: index === 0 || index === 5 ? transport.plan.jogEnabled
                             : index === 3 ? transport.plan.pauseEnabled : true
                    onClicked: {
                        switch (index) {
                        case 0: operatorState.jogPlayback(-operatorState.jogSeconds); break;
                        case 1: operatorState.previousPerformance(); break;
                        case 2: operatorState.activatePrimaryPlaybackControl(); break;
                        case 3: operatorState.playPause(); break;
                        case 4: operatorState.nextPerformance(); break;
                        case 5: operatorState.jogPlayback(operatorState.jogSeconds); break;
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.minimumWidth: 140
            spacing: 8
            ThemeText {
                text: "Vol"
                color: operatorState.textSecondaryColor
                font.pixelSize: FenkThemeLibrary.scaledPixelSize(12, "caption")
            }
            OperatorSlider {
                objectName: "transportVolume"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: operatorState.musicVolume
                onMoved: operatorState.musicVolume = value
            }
            ThemeText {
                text: FenkSceneRules.wholePercent(operatorState.musicVolume) + "%"
                color: operatorState.textPrimaryColor
                font.pixelSize: FenkThemeLibrary.scaledPixelSize(12, "caption")
            }
        }
    }
}
