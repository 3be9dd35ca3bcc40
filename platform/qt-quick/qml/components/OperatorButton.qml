import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import FenkQtQuick

// The command button of every operator screen. It owns no action: the screen
// binds its label and reacts to clicked.
Button {
    id: control

    property string commandText: ""
    property string commandIcon: ""
    property string commandLabelMode: "both"
    property string helpText: ""
    property bool selected: false
    property bool prominent: false
    property bool destructive: false
    property bool contextMenuItem: false
    property bool tabStyle: false
    property bool bottomRuleOnly: false
    property bool borderless: tabStyle
    property color customFaceColor: "transparent"
    property color customTextColor: "transparent"
    // Accepted so that screens written for elided labels still load; labels
    // are never shortened.
    property bool allowTextElide: false

    readonly property bool luna: FenkThemeLibrary.luna
    readonly property var lunaColors: FenkThemeLibrary.lunaColors
    readonly property bool aqua: operatorState.themeBasePreset === "macAqua"
    readonly property bool fifties: operatorState.themeBasePreset === "fifties"
    readonly property bool lcars: operatorState.themeBasePreset === "lcars"
    readonly property var metrics: FenkThemeLibrary.mapOrEmpty(
        FenkThemeLibrary.mapOrEmpty(operatorState.themeComponentMetrics).JukeboxButton)
    // Every built-in preset names a radius; a user preset without one gets
    // the default preset's plain radius.
    readonly property real buttonRadius: {
        const chosen = metrics.radius !== undefined ? Number(metrics.radius)
                                                    : Number(FenkThemeLibrary.activeJukeboxButton.radius)
        return Number.isFinite(chosen) ? chosen : 5
    }
    readonly property color fiftiesSelectedColor: operatorState.themePreset === "custom"
        ? (FenkThemeLibrary.mapOrEmpty(operatorState.customSkinColors).geometryCurve || operatorState.accentColor)
        : (FenkThemeLibrary.activeSkin.geometryCurve || operatorState.accentColor)
    readonly property bool activeChrome: prominent || destructive || selected || down || hovered || activeFocus
    readonly property string materialLayer: activeChrome ? "active" : "raised"
    readonly property color faceColor: {
        const raised = operatorState.raisedColor
        const accent = operatorState.accentColor
        if (customFaceColor.a > 0)
            return customFaceColor
        if (contextMenuItem) {
            if (!enabled)
                return raised
            if (down)
                return Qt.darker(accent, 1.12)
            return (hovered || activeFocus) ? accent : raised
        }
        if (prominent)
            return accent
        if (fifties) {
            if (!enabled)
                return raised
            if (selected)
                return fiftiesSelectedColor
            if (hovered)
                return Qt.lighter(accent, 1.08)
            return down ? Qt.darker(accent, 1.16) : accent
        }
        if (aqua) {
            if (!enabled)
                return raised
            if (selected)
                return down ? Qt.darker(accent, 1.18) : hovered ? Qt.lighter(accent, 1.12) : accent
            return down ? Qt.darker(raised, 1.08) : hovered ? "#FFFFFF" : raised
        }
        if (lcars) {
            if (!enabled)
                return "#776677"
            return down ? "#DD9955" : selected ? "#FFCC99" : hovered ? "#CCCCFF" : "#CC99CC"
        }
        if (selected)
            return operatorState.selectionColor
        return down ? Qt.darker(raised, 1.18) : hovered ? Qt.lighter(raised, 1.08) : raised
    }
    readonly property color faceTextColor: operatorState.surfaceTextColor(faceColor)
    // A Luna map without a button border falls back to the palette's border.
    readonly property color baseBorderColor: luna ? (lunaColors.buttonBorder || operatorState.borderColor)
        : aqua ? Qt.darker(operatorState.borderColor, 1.08)
        : operatorState.contrastColor(operatorState.borderColor, fifties ? "#DCE7E8" : faceColor, 3.05)
    // Resting buttons show no border line.
    readonly property color quietBorderColor: Qt.rgba(baseBorderColor.r, baseBorderColor.g, baseBorderColor.b,
                                                      activeChrome ? baseBorderColor.a : 0)
    readonly property string effectiveCommandLabelMode:
        (typeof uiSmokeMode !== "undefined" && uiSmokeMode === true && commandText !== "") ? "text" : commandLabelMode
    readonly property string displayedCommand: effectiveCommandLabelMode === "icon" ? commandIcon
        : (effectiveCommandLabelMode === "text" || commandIcon === "") ? commandText
        : commandIcon + "  " + commandText
    readonly property string accessibleText: helpText !== "" ? helpText : commandText !== "" ? commandText : text
    readonly property real faceRadius: bottomRuleOnly ? 0 : tabStyle ? 4 : buttonRadius
    readonly property FenkMotion motion: FenkMotion {}

    font.family: FenkThemeLibrary.bodyFont
    font.pixelSize: FenkThemeLibrary.buttonPixelSize
    topPadding: 6
    bottomPadding: 6
    leftPadding: effectiveCommandLabelMode === "icon" ? 4 : 6
    rightPadding: effectiveCommandLabelMode === "icon" ? 4 : 6
    implicitHeight: Math.max(operatorState.interfaceControlHeight,
                             Math.max(label.implicitHeight, label.contentHeight) + topPadding + bottomPadding)
    Layout.minimumHeight: implicitHeight

    Accessible.name: accessibleText
    ToolTip.text: accessibleText
    ToolTip.delay: 700
    ToolTip.visible: hovered && accessibleText !== "" && !contextMenuItem

    contentItem: ThemeText {
        id: label
        text: control.commandText !== "" ? control.displayedCommand : control.text
        font.family: FenkThemeLibrary.bodyFont
        font.pixelSize: control.font.pixelSize
        font.bold: control.font.bold
        font.weight: control.font.weight
        font.italic: control.font.italic
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        color: control.customTextColor.a > 0 ? control.customTextColor
             : (control.destructive && control.luna) ? "#FFFFFF"
             : control.faceTextColor
    }

    background: Item {
        implicitHeight: operatorState.interfaceControlHeight

        Rectangle {
            id: face
            anchors.fill: parent
            radius: control.faceRadius
            color: control.faceColor
            border.color: control.quietBorderColor
            border.width: control.bottomRuleOnly ? 0 : control.luna ? 1 : control.borderless ? 0 : 1
            gradient: control.fifties ? atomicGradient : control.luna ? lunaGradient
                    : control.aqua ? aquaGradient : null

            Behavior on color {
                enabled: control.motion.enabled
                ColorAnimation { duration: control.motion.quickDuration; easing.type: Easing.OutCubic }
            }

            Gradient {
                id: atomicGradient
                GradientStop { position: 0; color: "#FBFFFF" }
                GradientStop { position: 0.16; color: "#B8C5C8" }
                GradientStop { position: 0.38; color: "#F6FFFF" }
                GradientStop { position: 0.49; color: "#78888E" }
                GradientStop { position: 0.52; color: "#35464D" }
                GradientStop { position: 0.66; color: "#EDF6F7" }
                GradientStop { position: 0.86; color: "#AAB7BA" }
                GradientStop { position: 1; color: "#FFFFFF" }
            }
            Gradient {
                id: lunaGradient
                readonly property bool lifted: control.prominent || control.selected
                function entry(name) {
                    return control.lunaColors[name] || control.faceColor
                }
                GradientStop {
                    position: 0
                    color: control.down ? control.faceColor : control.destructive ? lunaGradient.entry("closeTop")
                         : lunaGradient.lifted ? Qt.lighter(control.faceColor, 1.2) : lunaGradient.entry("buttonTop")
                }
                GradientStop {
                    position: 0.85
                    color: control.destructive ? lunaGradient.entry("closeBottom")
                         : lunaGradient.lifted ? control.faceColor
                         : control.down ? lunaGradient.entry("buttonTop") : lunaGradient.entry("buttonBottom")
                }
                GradientStop {
                    position: 1
                    color: control.destructive ? lunaGradient.entry("closeBottom") : lunaGradient.entry("buttonBottom")
                }
            }
            Gradient {
                id: aquaGradient
                readonly property bool lifted: control.prominent || control.selected
                GradientStop { position: 0; color: control.down ? Qt.darker(control.faceColor, 1.12) : "#FFFFFF" }
                GradientStop {
                    position: 0.45
                    color: aquaGradient.lifted ? Qt.lighter(control.faceColor, 1.18) : control.faceColor
                }
                GradientStop {
                    position: 0.52
                    color: aquaGradient.lifted ? control.faceColor : Qt.darker(control.faceColor, 1.06)
                }
                GradientStop {
                    position: 1
                    color: control.down ? "#FFFFFF"
                         : Qt.darker(control.faceColor, aquaGradient.lifted ? 1.2 : 1.08)
                }
            }
        }

        Rectangle {
            anchors.fill: face
            anchors.margins: -3
            radius: face.radius + 3
            color: "transparent"
            border.width: 2
            border.color: control.luna ? (control.lunaColors.hover || "#FFFFFF") : operatorState.accentColor
            visible: control.activeFocus && !control.bottomRuleOnly
        }

        Rectangle {
            anchors.fill: face
            anchors.margins: 2
            radius: Math.max(1, face.radius - 1)
            color: "transparent"
            visible: control.luna && control.enabled && !control.bottomRuleOnly
            border.width: (control.hovered || control.activeFocus) ? 2 : 1
            border.color: (control.hovered || control.activeFocus) ? (control.lunaColors.hover || control.faceColor)
                        : control.down ? "#70829C" : "#80FFFFFF"
        }

        ThemeMaterial {
            anchors.fill: face
            materialLayer: control.materialLayer
            motionResponse: "responsive"
            cornerRadius: face.radius
            rail: Math.max(3, operatorState.chromeThickness)
            pressed: control.down
            drawTrim: !control.borderless && !control.bottomRuleOnly && control.activeChrome
        }

        // The chrome gradient of the face shows as a metal rim around it.
        Rectangle {
            anchors.fill: face
            anchors.margins: Math.max(4, operatorState.chromeThickness + 2)
            radius: Math.max(2, face.radius - 4)
            visible: control.fifties && !control.bottomRuleOnly
            color: control.faceColor
            border.color: "#263D42"
            border.width: control.borderless ? 0 : 1
        }

        Rectangle {
            anchors.fill: face
            anchors.margins: 2
            radius: Math.max(1, face.radius - 2)
            color: "transparent"
            border.width: 2
            border.color: control.faceTextColor
            visible: control.activeFocus
        }

        Rectangle {
            anchors.left: face.left
            anchors.right: face.right
            anchors.bottom: face.bottom
            anchors.leftMargin: control.bottomRuleOnly ? 0 : 3
            anchors.rightMargin: control.bottomRuleOnly ? 0 : 3
            anchors.bottomMargin: control.bottomRuleOnly ? 0 : 3
            height: (control.bottomRuleOnly || control.selected) ? 3 : 1
            visible: control.tabStyle || control.bottomRuleOnly
            color: (control.selected || control.prominent || control.hovered) ? control.faceTextColor
                 : operatorState.borderColor
        }
    }
}
