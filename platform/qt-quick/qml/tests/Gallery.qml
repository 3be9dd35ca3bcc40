import QtQuick
import QtQuick.Window
import FenkQtQuick

// Every component of the widget kit in the look the operator state names.
// The gallery program grabs it once per look and appearance mode.
Window {
    id: window
    width: 1000
    height: 640
    visible: true
    color: operatorState.canvasColor

    readonly property var textures: ["pinstripe", "midnightMist", "graphiteDust", "micaNoise", "brushedMetal",
                                      "phosphorLines", "cassetteGrooves", "enamel", "softGloss", "celGloss",
                                      "neonGrain", "distressed"]

    ThemeFrame {
        id: frame
        anchors.fill: parent
        anchors.margins: 6
    }

    ThemeMaterial {
        anchors.fill: parent
        anchors.margins: 6
        visible: !frame.visible
        cacheLayer: true
    }

    Item {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 6 + frame.railWidth + 12
        anchors.rightMargin: 6 + frame.rightInset + 12
        anchors.topMargin: 6 + frame.verticalInset + 12
        anchors.bottomMargin: 6 + frame.verticalInset + 12

        Item {
            id: panel
            objectName: "probeLunaPanel"
            width: 300
            height: 270

            LunaPanel { anchors.fill: parent }

            OperatorSurface {
                anchors.fill: parent
                anchors.margins: FenkThemeLibrary.luna ? 3 : 0
                anchors.topMargin: FenkThemeLibrary.luna ? 52 : 0
                tone: "sunken"
                cornerRadius: 6

                Column {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 6
                    ThemeText {
                        text: "Singers"
                        font.bold: true
                        font.pixelSize: FenkThemeLibrary.scaledPixelSize(26, "title")
                        color: operatorState.textPrimaryColor
                    }
                    ThemeText {
                        width: parent.width
                        text: "/media/karaoke/Artist-Name/Very-Long-Folder-Name/Track-Title-Wraps.cdg"
                        color: FenkThemeLibrary.fileItemColor
                    }
                    Repeater {
                        model: [{selected: false}, {selected: true}, {alert: true}, {dropTarget: true}]
                        HoverRow {
                            required property var modelData
                            required property int index
                            width: parent.width
                            height: 28
                            rowIndex: index
                            selected: modelData.selected === true
                            alert: modelData.alert === true
                            dropTarget: modelData.dropTarget === true
                            ThemeText {
                                anchors.verticalCenter: parent.verticalCenter
                                x: 8
                                text: "Row " + (parent.rowIndex + 1) + "  " + FenkFormatters.timeLabel(
                                          (parent.rowIndex + 1) * 65000)
                                color: operatorState.surfaceTextColor(parent.faceColor)
                            }
                        }
                    }
                }
            }
        }

        Grid {
            id: buttons
            x: panel.width + 24
            columns: 4
            spacing: 10

            OperatorButton { objectName: "probeRestingButton"; width: 130; text: "Queue" }
            OperatorButton { objectName: "probeSelectedButton"; width: 130; text: "Singers"; selected: true }
            OperatorButton { width: 130; text: "Start"; prominent: true }
            OperatorButton { width: 130; commandText: "Delete"; commandIcon: "x"; destructive: true }
            OperatorButton { objectName: "probeDisabledButton"; width: 130; text: "Off"; enabled: false }
            OperatorButton { width: 130; text: "Library"; tabStyle: true; selected: true }
            OperatorButton { width: 130; text: "History"; bottomRuleOnly: true }
            OperatorButton { width: 130; text: "Move the singer to the end"; }
            OperatorPillButton { width: 130; text: "Monitor 1"; checked: true }
            OperatorPillButton { width: 130; text: "Monitor 2" }
        }

        Row {
            id: surfaces
            y: Math.max(buttons.height, 0) + 14
            x: buttons.x
            spacing: 10
            Repeater {
                model: [{tone: "raised"}, {tone: "sunken"}, {tone: "selection"}, {tone: "canvas", focusRing: true},
                        {tone: "raised", selected: true, bottomIndicator: true}, {tone: "raised", active: true}]
                OperatorSurface {
                    required property var modelData
                    width: 86
                    height: 44
                    tone: modelData.tone
                    selected: modelData.selected === true
                    active: modelData.active === true
                    focusRing: modelData.focusRing === true
                    bottomIndicator: modelData.bottomIndicator === true
                    ThemeText {
                        anchors.centerIn: parent
                        text: parent.tone
                        color: operatorState.surfaceTextColor(parent.color)
                    }
                }
            }
        }

        ThemeMaterial {
            id: live
            x: buttons.x
            y: surfaces.y + surfaces.height + 14
            width: 560
            height: 56
            materialLayer: "active"
            motionResponse: "live"
            headerHeight: 18
        }

        Grid {
            y: Math.max(panel.height, live.y + live.height) + 16
            columns: 6
            spacing: 8
            Repeater {
                model: window.textures
                Rectangle {
                    required property string modelData
                    width: 138
                    height: 64
                    radius: 6
                    color: operatorState.raisedColor
                    ThemeTexture {
                        anchors.fill: parent
                        texture: parent.modelData
                        strength: 0.8
                        contrast: 0.75
                        patternScale: 1
                        cornerRadius: 6
                    }
                    ThemeText {
                        anchors.bottom: parent.bottom
                        anchors.left: parent.left
                        anchors.margins: 4
                        text: parent.modelData
                        font.pixelSize: FenkThemeLibrary.captionPixelSize
                        color: operatorState.surfaceTextColor(operatorState.raisedColor)
                    }
                }
            }
        }
    }
}
