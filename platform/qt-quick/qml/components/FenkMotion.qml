import QtQuick

// The durations of the operator's animation mode. Each animated control
// holds its own instance.
QtObject {
    readonly property string mode: typeof operatorState !== "undefined" && operatorState
                                   ? operatorState.animationMode : ""
    readonly property bool enabled: mode !== "off"
    readonly property int quickDuration: duration(90, 130, 180, 260)
    readonly property int fadeDuration: duration(130, 190, 260, 380)
    readonly property int slowDuration: duration(180, 260, 360, 520)
    readonly property int toastDisplayMilliseconds: enabled ? duration(4200, 4600, 5000, 5600) : 3600

    function duration(quickValue, subtleValue, standardValue, longValue) {
        switch (mode) {
        case "quick": return quickValue
        case "standard": return standardValue
        case "long": return longValue
        case "off": return 0
        default: return subtleValue
        }
    }
}
