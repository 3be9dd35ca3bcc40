pragma Singleton
import QtQuick

// The hover help texts of the operator screens, by name.
QtObject {
    readonly property var tips: ({
        "rotationStatus": "See singer count, queued songs, and the rotation duration.",
        "appMasterVolume": "Control the overall Fenk output level before it reaches the room."
    })

    function tip(name) {
        const text = tips[name];
        return text === undefined ? "" : text;
    }
}
