import QtQuick
import QtQuick.Window
import QtMultimedia
import FenkQtQuick

// The screen that faces the room. It never closes itself: a close request
// hides it through the operator state.
Window {
    id: audience

    property var playbackPlayer: null
    readonly property bool showsVideo: playbackPlayer !== null && playbackPlayer.hasVideo === true

    title: "Fenk Audience"
    visible: operatorState.audienceVisible
    color: "black"
    width: 1280
    height: 720

    onClosing: close => {
        close.accepted = false
        operatorState.hideAudience()
    }

    // The audience's own silent player shows the performance's video at the
    // performance's rate; it has no audio output.
    MediaPlayer {
        id: audiencePlayer
        source: audience.showsVideo ? audience.playbackPlayer.source : ""
        playbackRate: audience.playbackPlayer ? audience.playbackPlayer.playbackRate : 1.0
        videoOutput: audienceVideo
    }
    VideoOutput {
        id: audienceVideo
        anchors.fill: parent
        visible: audience.showsVideo
    }
    ThemeText {
        anchors.centerIn: parent
        visible: !audience.showsVideo
        color: "white"
        font.pixelSize: FenkThemeLibrary.scaledPixelSize(40, "title")
        text: operatorState.currentTitle || ""
    }
}
