import QtQuick
import FenkQtQuick

// The product identity: title, version and release date, and in its
// progress form a progress bar with the current stage below it. Draws in
// fixed colours, so it needs no operator state.
Rectangle {
    id: panel

    property string appVersion: ""
    property string appReleaseDate: ""
    property bool showProgress: false
    property real progress: 0
    property string stage: ""

    radius: 8
    color: "#111318"
    implicitWidth: 560
    implicitHeight: identityColumn.implicitHeight + 36

    // The rail follows the panel's rounded left corners.
    Item {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 7
        clip: true
        Rectangle {
            width: panel.radius * 2 + 7
            height: parent.height
            radius: panel.radius
            color: "#2FB463"
        }
    }

    Column {
        id: identityColumn
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 7 + 24
        anchors.rightMargin: 24
        spacing: 16

        Row {
            width: parent.width
            spacing: 12
            Text {
                width: parent.width - versionColumn.width - parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                text: "Fenk Karaoke"
                color: "#F2F3F5"
                font.family: FenkThemeLibrary.titleFont
                font.bold: true
                font.pixelSize: FenkThemeLibrary.scaledPixelSize(35, "title")
                wrapMode: Text.Wrap
            }
            Column {
                id: versionColumn
                width: 170
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    objectName: "identityVersion"
                    width: parent.width
                    horizontalAlignment: Text.AlignRight
                    visible: panel.appVersion !== ""
                    text: "Version " + panel.appVersion
                    color: "#F2F3F5"
                    font.family: FenkThemeLibrary.bodyFont
                    font.bold: true
                    font.pixelSize: FenkThemeLibrary.scaledPixelSize(13, "small")
                }
                Text {
                    objectName: "identityReleaseDate"
                    width: parent.width
                    horizontalAlignment: Text.AlignRight
                    visible: panel.appReleaseDate !== ""
                    text: "Released " + panel.appReleaseDate
                    color: "#AEB5BF"
                    font.family: FenkThemeLibrary.bodyFont
                    font.pixelSize: FenkThemeLibrary.scaledPixelSize(12, "caption")
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: "#303641"
        }

        Rectangle {
            id: progressTrack
            objectName: "identityProgressTrack"
            visible: panel.showProgress
            width: parent.width
            height: 5
            radius: 2.5
            color: "#303641"
            Rectangle {
                objectName: "identityProgressFill"
                width: progressTrack.width * FenkSceneRules.progressFill(panel.progress)
                height: parent.height
                radius: parent.radius
                color: "#4F9BFF"
                Behavior on width {
                    NumberAnimation { duration: 160 }
                }
            }
        }

        Text {
            objectName: "identityStage"
            width: parent.width
            visible: panel.showProgress && panel.stage !== ""
            text: panel.stage
            color: "#AEB5BF"
            font.family: FenkThemeLibrary.bodyFont
            font.pixelSize: FenkThemeLibrary.scaledPixelSize(13, "small")
            wrapMode: Text.Wrap
        }
    }
}
