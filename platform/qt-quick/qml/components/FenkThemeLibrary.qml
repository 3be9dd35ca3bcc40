pragma Singleton
import QtQuick
import Qt.labs.settings

// One source of typography, theme preset data and effect values for every
// operator screen. Works without the operator state too: empty preset maps,
// base size 15, neither Luna nor dark.
QtObject {
    id: library

    readonly property var operator: typeof operatorState !== "undefined" ? operatorState : null

    // Shares the group "appearance" with the operator state's own appearance
    // settings; the key names differ from those.
    readonly property Settings appearance: Settings {
        category: "appearance"
        property string bodyFamily: ""
        property string titleFamily: ""
        property string monospaceFamily: ""
        property var roleOffsets: ({})
    }

    readonly property var defaultOffsets: ({
        caption: -3, small: -3, label: -2, body: -2, sectionTitle: -1, title: 3, button: -2
    })
    // The pixel sizes the screens were laid out against; a screen that draws
    // above them gets the excess on top of the role's size.
    readonly property var referenceSizes: ({
        caption: 16, small: 17, label: 18, body: 20, title: 24, button: 19
    })

    readonly property var definition: operator ? preset(operator.themeBasePreset) : ({})
    readonly property var activeSkin: mapOrEmpty(definition.skin)
    readonly property var activeChrome: mapOrEmpty(definition.chrome)
    readonly property var activeEffects: mapOrEmpty(definition.effects)
    readonly property var activeComponents: mapOrEmpty(definition.components)
    readonly property var activeTextureOverlay: mapOrEmpty(activeEffects.textureOverlay)
    readonly property var activeJukeboxButton: mapOrEmpty(activeComponents.JukeboxButton)

    // Read once: fonts installed while the program runs are not seen.
    readonly property var availableFonts: Qt.fontFamilies()
    readonly property string bodyFont: appearance.bodyFamily !== "" ? resolveFont([appearance.bodyFamily])
                                                                     : resolveFont([])
    readonly property string titleFont: appearance.titleFamily !== "" ? resolveFont([appearance.titleFamily])
                                                                       : resolveFont([bodyFont])
    readonly property string monospaceFont: appearance.monospaceFamily !== ""
                                            ? resolveFont([appearance.monospaceFamily])
                                            : resolveFont(platformMonospaceFamilies())

    readonly property int basePixelSize: operator ? operator.applicationFontSize : 15
    readonly property int captionPixelSize: roleSize("caption", defaultOffsets.caption)
    readonly property int smallPixelSize: roleSize("small", defaultOffsets.small)
    readonly property int labelPixelSize: roleSize("label", defaultOffsets.label)
    readonly property int bodyPixelSize: roleSize("body", defaultOffsets.body)
    readonly property int sectionTitlePixelSize: roleSize("sectionTitle", defaultOffsets.sectionTitle)
    readonly property int titlePixelSize: roleSize("title", defaultOffsets.title)
    readonly property int buttonPixelSize: roleSize("button", defaultOffsets.button)

    readonly property bool luna: operator ? operator.themeBasePreset === "windowsXP" : false
    readonly property bool dark: operator ? operator.appearanceMode === "dark" : false
    readonly property var lunaColors: mapOrEmpty(dark ? definition.darkLuna : definition.luna)
    // The palette is read here so that the colour follows it: the operation
    // itself notifies nothing.
    readonly property color fileItemColor: operator
        ? (operator.canvasColor, operator.surfaceColor, operator.raisedColor, operator.selectionColor,
           operator.themeTextColor("#40C8E0"))
        : "#40C8E0"

    function mapOrEmpty(value) {
        return value !== undefined && value !== null && typeof value === "object" ? value : ({})
    }

    function platformMonospaceFamilies() {
        if (Qt.platform.os === "osx" || Qt.platform.os === "macos")
            return ["Menlo", "Monaco", "Courier New"]
        if (Qt.platform.os === "windows")
            return ["Cascadia Mono", "Cascadia Code", "Consolas", "Courier New"]
        return ["DejaVu Sans Mono", "Liberation Mono", "Courier New"]
    }

    function scaledPixelSize(size, role) {
        const reference = referenceSizes[role]
        const excess = reference === undefined ? 0 : Math.max(0, size - reference)
        return roleSize(role, defaultOffsets[role] === undefined ? 0 : defaultOffsets[role]) + excess
    }

    function roleSize(role, offset) {
        const offsets = appearance.roleOffsets
        const stored = offsets ? Number(offsets[role]) : NaN
        const chosen = Number.isFinite(stored) ? stored : offset
        return Math.max(10, Math.min(64, basePixelSize + chosen))
    }

    // Stores the distance from the base size, so that the role keeps it when
    // the application font size changes later. The whole map is assigned
    // back, or the settings object would not notice the change.
    function setRoleSize(role, size) {
        const offsets = Object.assign({}, appearance.roleOffsets)
        offsets[role] = Math.max(10, Math.min(64, size)) - basePixelSize
        appearance.roleOffsets = offsets
    }

    function resetTypography() {
        appearance.bodyFamily = ""
        appearance.titleFamily = ""
        appearance.monospaceFamily = ""
        appearance.roleOffsets = ({})
        operator.applicationFontSize = 15
    }

    // An override stored as zero wins over the preset's value.
    function effect(group, key, fallback) {
        const overrides = mapOrEmpty(operator ? mapOrEmpty(operator.themeEffects)[group] : undefined)
        const defaults = mapOrEmpty(activeEffects[group])
        if (Object.prototype.hasOwnProperty.call(overrides, key))
            return Number(overrides[key])
        if (Object.prototype.hasOwnProperty.call(defaults, key))
            return Number(defaults[key])
        return Number(fallback)
    }

    // A configured family that is not installed falls back to the
    // application font, not to the next choice of a list.
    function resolveFont(candidates) {
        let list = candidates
        if (candidates && !Array.isArray(candidates) && typeof candidates === "object"
                && candidates.family !== undefined)
            list = candidates.family
        if (typeof list === "string")
            list = [list]
        for (let i = 0; list && i < list.length; ++i) {
            if (availableFonts.indexOf(list[i]) >= 0)
                return list[i]
        }
        return Qt.application.font.family
    }

    function preset(id) {
        return operator ? operator.themeDefinitionFor(id) : ({})
    }

    function skin(id) {
        return preset(id).skin
    }
}
