// Test-only stand-in for the operator window: the signal and the two
// functions the application object uses, each call echoed to the log and
// counted, and the two smoke flags echoed once. Started by a program, it
// quits itself 2.5 s after it was created unless "--test-window-stay" is
// given; under a test runner ("--gtest..." arguments) it never quits by
// itself. "--test-grab-folder=<folder>" saves a picture of the window before
// it quits; "--test-launch=<names>" launches the comma-separated companions
// ("resonel", "tremmel") and echoes each toast.
import QtQuick
import QtQuick.Controls
import QtQuick.Window

Window {
    id: window

    signal quitAccepted()

    property int requestQuitCalls: 0
    property int bringFenkForwardCalls: 0
    readonly property bool quitsItself: !Qt.application.arguments.some(a => a === "--test-window-stay" || a.startsWith("--gtest"))

    function argumentValue(prefix) {
        const found = Qt.application.arguments.find(a => a.startsWith(prefix));
        return found === undefined ? "" : found.substring(prefix.length);
    }

    function requestQuit() {
        requestQuitCalls += 1;
        console.info("test window requestQuit " + requestQuitCalls);
    }

    function bringFenkForward() {
        bringFenkForwardCalls += 1;
        console.info("test window bringFenkForward " + bringFenkForwardCalls);
    }

    Component.onCompleted: console.info("test window uiSmokeMode " + uiSmokeMode + " smokeAudioMuted " + smokeAudioMuted)

    width: layout.defaultWidth
    height: layout.defaultHeight
    visible: true
    title: "Fenk Karaoke"
    color: "#eef1f6"

    Column {
        id: content
        anchors.centerIn: parent
        spacing: 12
        Label {
            text: "Operator workspace (test document)"
            font.pixelSize: 28
        }
        Label {
            text: "Minimum " + layout.operatorMinWidth + " x " + layout.operatorMinHeight
                  + ", grid " + layout.grid + ", animation " + operatorState.animationMode
        }
        Label {
            text: "Song-request port " + operatorState.remoteQueuePort
        }
        Button {
            text: "Quit"
            onClicked: window.requestQuit()
        }
    }

    Timer {
        interval: 1000
        running: window.argumentValue("--test-grab-folder=") !== ""
        onTriggered: window.contentItem.grabToImage(function(result) {
            result.saveToFile(window.argumentValue("--test-grab-folder=") + "/operator-window-ready.png");
            console.info("window grabbed");
        })
    }
    Timer {
        interval: 100
        running: window.argumentValue("--test-launch=") !== ""
        onTriggered: window.argumentValue("--test-launch=").split(",").forEach(function(name) {
            const started = name === "resonel" ? operatorState.launchResonel() : operatorState.launchTremmel();
            console.info("test window launch " + name + " " + started + " toast " + operatorState.toastMessage);
        })
    }
    Timer {
        interval: 2500
        running: window.quitsItself
        onTriggered: {
            console.info("test window quits");
            window.quitAccepted();
        }
    }
}
