import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// The product's name plate: title, version and release date, and an
// optional progress track with the current stage below it.
Rectangle {
    id: panel

    property string appVersion: ""
    property string appReleaseDate: ""
    property bool showProgress: false
    property real progress: 0
    property string stage: ""

    readonly property color secondaryTextColor: "#AEB5BF"

    radius: 8
    color: "#111318"
    implicitWidth: 560
    implicitHeight: content.implicitHeight + 36

    Rectangle {
        width: 7
        height: parent.height
        radius: 0
        color: "#2FB463"
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 7 + 22
        anchors.rightMargin: 22
        anchors.topMargin: 18
        anchors.bottomMargin: 18
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            ThemeText {
                Layout.fillWidth: true
                text: "Fenk Karaoke"
                color: "white"
                font.bold: true
                font.family: FenkThemeLibrary.titleFont
                font.pixelSize: FenkThemeLibrary.scaledPixelSize(35, "title")
            }
            ColumnLayout {
                Layout.preferredWidth: 170
                Layout.maximumWidth: 170
                spacing: 2
                ThemeText {
                    objectName: "identityVersion"
                    Layout.fillWidth: true
                    visible: panel.appVersion !== ""
                    text: "Version " + panel.appVersion
                    color: "white"
                    font.bold: true
                    font.pixelSize: FenkThemeLibrary.scaledPixelSize(13, "small")
                }
                ThemeText {
                    objectName: "identityReleaseDate"
                    Layout.fillWidth: true
                    visible: panel.appReleaseDate !== ""
                    text: "Released " + panel.appReleaseDate
                    color: panel.secondaryTextColor
                    font.pixelSize: FenkThemeLibrary.scaledPixelSize(12, "small")
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: "#303641"
        }
        Rectangle {
            id: track
            objectName: "identityProgressTrack"
            Layout.fillWidth: true
            visible: panel.showProgress
            height: 5
            radius: 2.5
            color: "#303641"
            Rectangle {
                objectName: "identityProgressFill"
                height: parent.height
                radius: parent.radius
                width: track.width * Math.max(0, Math.min(1, panel.progress))
                color: "#4F9BFF"
                Behavior on width { NumberAnimation { duration: 160 } }
            }
        }
        ThemeText {
            Layout.fillWidth: true
            visible: panel.showProgress && panel.stage !== ""
            text: panel.stage
            color: panel.secondaryTextColor
            font.pixelSize: FenkThemeLibrary.scaledPixelSize(13, "small")
        }
    }
}
