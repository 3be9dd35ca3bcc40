// Test-only stand-in for the start-up splash: what the program entry sets
// and calls, with each stage echoed to the log so a test can follow them.
// "--test-grab-folder=<folder>" saves a picture at the services stage.
import QtQuick
import QtQuick.Controls
import QtQuick.Window

Window {
    id: splash

    property string stage: "Preparing Fenk"
    property real progress: 0.2
    property string appVersion: ""
    property string appReleaseDate: ""
    property string animationMode: "subtle"
    readonly property int holdMilliseconds: ({ "off": 80, "quick": 420, "subtle": 650, "standard": 900, "long": 1250 })[animationMode] ?? 650
    readonly property int fadeMilliseconds: ({ "off": 0, "quick": 160, "subtle": 230, "standard": 320, "long": 460 })[animationMode] ?? 230
    readonly property int finishMilliseconds: holdMilliseconds + fadeMilliseconds + 40
    // What is drawn; held still while a picture is taken, because the entry
    // moves on to the next stage before the grab's frame is rendered.
    property string shownStage: stage
    property real shownProgress: progress
    property bool holding: false

    function argumentValue(prefix) {
        const found = Qt.application.arguments.find(a => a.startsWith(prefix));
        return found === undefined ? "" : found.substring(prefix.length);
    }

    function finishSplash() {
        console.info("splash finish " + finishMilliseconds);
        hold.start();
    }

    width: 520
    height: 260
    x: (Screen.width - width) / 2
    y: (Screen.height - height) / 2
    flags: Qt.SplashScreen | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    visible: true
    color: "#1d2330"

    onProgressChanged: {
        console.info("splash stage \"" + stage + "\" " + progress);
        if (!holding) {
            shownStage = stage;
            shownProgress = progress;
        }
        const folder = argumentValue("--test-grab-folder=");
        if (folder !== "" && stage === "Starting media and operator services") {
            holding = true;
            splashContent.grabToImage(function(result) {
                result.saveToFile(folder + "/splash-starting-services.png");
                console.info("splash grabbed");
                holding = false;
                shownStage = stage;
                shownProgress = progress;
            });
        }
    }

    Timer {
        id: hold
        interval: splash.holdMilliseconds
        onTriggered: fade.start()
    }
    NumberAnimation {
        id: fade
        target: splashContent
        property: "opacity"
        to: 0
        duration: splash.fadeMilliseconds
        onFinished: splash.visible = false
    }

    Rectangle {
        id: splashContent
        anchors.fill: parent
        color: "#1d2330"
        Column {
            anchors.centerIn: parent
            width: parent.width - 64
            spacing: 14
            Text {
                text: "Fenk Karaoke " + splash.appVersion
                color: "#f4f6fb"
                font.pixelSize: 30
                font.bold: true
            }
            Text {
                text: splash.shownStage
                color: "#c9d2e3"
                font.pixelSize: 16
            }
            ProgressBar {
                width: parent.width
                value: splash.shownProgress
                palette.dark: "#5fa8ff"
                palette.midlight: "#3a4357"
            }
            Text {
                text: "Released " + splash.appReleaseDate
                color: "#8b96ad"
                font.pixelSize: 12
            }
        }
    }
}
