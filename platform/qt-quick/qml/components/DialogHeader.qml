import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// The title row of a dialog: title and optional second line, the dialog's
// own action buttons, and the Close button.
Rectangle {
    id: header

    property string title: ""
    property string subtitle: ""
    property bool centerActions: false
    property int horizontalPadding: FenkThemeLibrary.luna ? 5 : 0
    property int verticalPadding: FenkThemeLibrary.luna ? 5 : 0
    property int titlePixelSize: Math.max(22, FenkThemeLibrary.titlePixelSize + 1)
    default property alias actions: actionRow.data

    signal closeRequested()

    color: "transparent"
    Layout.fillWidth: true
    implicitHeight: Math.max(FenkThemeLibrary.luna ? 44 : 34,
                             titleColumn.implicitHeight + 2 * verticalPadding,
                             closeButton.implicitHeight + 2 * verticalPadding,
                             actionRow.implicitHeight + 2 * verticalPadding)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: header.horizontalPadding
        anchors.rightMargin: header.horizontalPadding
        anchors.topMargin: header.verticalPadding
        anchors.bottomMargin: header.verticalPadding
        spacing: 10

        Item {
            objectName: "dialogTitleArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: header.centerActions ? 96 : -1
            Layout.minimumWidth: 0

            Column {
                id: titleColumn
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width

                ThemeText {
                    objectName: "dialogTitle"
                    width: parent.width
                    text: header.title
                    color: FenkThemeLibrary.luna ? "#FFFFFF" : operatorState.textPrimaryColor
                    font.family: FenkThemeLibrary.titleFont
                    font.pixelSize: header.titlePixelSize
                    font.bold: true
                }
                ThemeText {
                    objectName: "dialogSubtitle"
                    width: parent.width
                    text: header.subtitle
                    visible: header.subtitle !== ""
                    color: operatorState.textSecondaryColor
                    font.pixelSize: FenkThemeLibrary.smallPixelSize
                }
            }
        }

        Row {
            id: actionRow
            objectName: "dialogActions"
            spacing: 8
            Layout.alignment: Qt.AlignVCenter
        }

        Item {
            objectName: "dialogCloseArea"
            Layout.preferredWidth: 96
            Layout.minimumWidth: 96
            Layout.fillWidth: header.centerActions
            Layout.fillHeight: true

            OperatorButton {
                id: closeButton
                objectName: "dialogCloseButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 96
                height: Math.max(34, implicitHeight)
                text: "\u00D7 Close"
                destructive: FenkThemeLibrary.luna
                onClicked: header.closeRequested()
            }
        }
    }
}
