pragma Singleton
import QtQuick

// The help texts of the interface: the hover tips by name, and the chapters
// of the Help window (each with a title and its sections, each section with
// a title and a body).
QtObject {
    readonly property var tips: ({
        "rotationStatus": "See singer count, queued songs, and the rotation duration.",
        "appMasterVolume": "Control the overall Fenk output level before it reaches the room."
    })
    readonly property var chapters: []

    function tip(name) {
        const text = tips[name]
        return text === undefined ? "" : text
    }
}
