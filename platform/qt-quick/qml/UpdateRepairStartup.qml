import QtQuick
import QtQuick.Window

// Why the show cannot open: an update repair is unfinished. Shown before any
// settings, theme or operator state exist, so it draws in fixed colours and
// uses no widget kit. Closing it ends the program.
Window {
    id: notice
    objectName: "updateRepairStartupWindow"

    property string repairMessage: ""

    width: 600
    height: 300
    minimumWidth: 480
    minimumHeight: 300
    visible: true
    title: "Fenk — Update Repair"
    color: "#20242a"

    Component.onCompleted: requestActivate()

    Text {
        id: heading
        objectName: "repairHeading"
        x: 28
        y: 28
        width: notice.width - 56
        text: "Update repair needs attention"
        color: "#f2f3f5"
        font.pixelSize: 24
        font.bold: true
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Text {
        id: message
        objectName: "repairMessage"
        x: 28
        y: 84
        width: notice.width - 56
        visible: text !== ""
        text: notice.repairMessage
        color: "#d3d7dd"
        font.pixelSize: 16
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    FocusScope {
        id: closeButton
        objectName: "repairCloseButton"
        width: 112
        height: 44
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 28
        anchors.bottomMargin: 28
        focus: true
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: "Close"
        Accessible.onPressAction: notice.close()

        Keys.onPressed: function(event) {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true;
                notice.close();
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: 6
            color: closeArea.pressed ? "#3a4b61" : "#304158"
            border.width: closeButton.activeFocus ? 2 : 1
            border.color: closeButton.activeFocus ? "#83b6ff" : "#66717e"
            Text {
                anchors.centerIn: parent
                text: "Close"
                color: "#f2f3f5"
                font.pixelSize: 16
            }
        }

        MouseArea {
            id: closeArea
            anchors.fill: parent
            onClicked: notice.close()
        }
    }
}
