import QtQuick
import QtQuick.Window
import FenkQtQuick

// The start-up splash: the product identity, a progress bar and the current
// start-up stage while the operator window is built. The program entry sets
// the stages and calls finishSplash() after "Ready"; the splash then holds,
// fades and hides itself, and stays alive hidden until the program ends.
Window {
    id: splash

    property string stage: "Preparing Fenk"
    property real progress: 0.2
    property string appVersion: ""
    property string appReleaseDate: ""
    property string animationMode: "subtle"
    readonly property var timings: FenkSceneRules.splashTimings(animationMode)
    readonly property bool animationEnabled: timings.animationEnabled
    readonly property int holdMilliseconds: timings.holdMilliseconds
    readonly property int fadeMilliseconds: timings.fadeMilliseconds
    readonly property int finishMilliseconds: timings.finishMilliseconds

    function animationDuration(quick, subtle, standard, longer) {
        return FenkSceneRules.animationDuration(animationMode, quick, subtle, standard, longer);
    }

    // A second call before the hold ends starts the hold again.
    function finishSplash() {
        holdTimer.restart();
    }

    width: 520
    height: 260
    visible: true
    opacity: 1
    flags: Qt.SplashScreen | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: "transparent"

    Behavior on opacity {
        enabled: splash.animationEnabled
        NumberAnimation { duration: splash.fadeMilliseconds; easing.type: Easing.OutCubic }
    }

    Component.onCompleted: {
        const place = FenkSceneRules.splashPlacement(Screen.virtualX, Screen.virtualY, Screen.width, Screen.height);
        x = place.x;
        y = place.y;
    }

    Timer {
        id: holdTimer
        interval: splash.holdMilliseconds
        onTriggered: {
            splash.opacity = 0;
            hideTimer.restart();
        }
    }
    Timer {
        id: hideTimer
        interval: splash.timings.hideDelayMilliseconds
        onTriggered: splash.visible = false
    }

    FenkIdentityPanel {
        objectName: "splashIdentityPanel"
        anchors.fill: parent
        appVersion: splash.appVersion
        appReleaseDate: splash.appReleaseDate
        progress: splash.progress
        stage: splash.stage
        showProgress: true
    }
}
