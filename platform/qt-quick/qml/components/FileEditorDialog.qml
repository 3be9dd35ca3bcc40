import QtQuick
import QtQuick.Layouts
import QtQuick.Dialogs
import FenkQtQuick

// The MP3 tag editor: a folder's MP3 files and the fields of the chosen one.
OperatorDialogWindow {
    id: window

    readonly property var tag: operatorState.fileEditorTag

    title: "Fenk MP3 Tag Editor"
    visible: operatorState.fileEditorVisible
    onDismissRequested: operatorState.hideFileEditor()

    FolderDialog {
        id: folderChooser
        title: "Choose MP3 Folder"
        onAccepted: operatorState.loadFileEditorFolder(selectedFolder.toString())
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: "MP3 Tag Editor"
            subtitle: operatorState.fileEditorFolder
            onCloseRequested: operatorState.hideFileEditor()
            OperatorButton {
                text: "Choose Folder…"
                onClicked: folderChooser.open()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: window.dialogSpacing
            ListView {
                id: fileList
                Layout.fillHeight: true
                Layout.preferredWidth: 320
                clip: true
                model: operatorState.fileEditorRows
                delegate: OperatorButton {
                    required property var modelData
                    required property int index
                    width: fileList.width
                    text: modelData.name
                    selected: window.tag.index === index
                    onClicked: operatorState.selectFileEditorFile(index)
                }
            }
            GridLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                columns: 2
                Repeater {
                    id: fields
                    model: [["Title", "title"], ["Artist", "artist"], ["Album", "album"], ["Year", "year"],
                            ["Track", "track"], ["Genre", "genre"], ["Comment", "comment"]]
                    delegate: RowLayout {
                        required property var modelData
                        property alias value: field.text
                        Layout.columnSpan: 2
                        Layout.fillWidth: true
                        ThemeText {
                            Layout.preferredWidth: 90
                            text: modelData[0]
                            color: operatorState.textPrimaryColor
                        }
                        OperatorTextField {
                            id: field
                            Layout.fillWidth: true
                            text: window.tag[modelData[1]] || ""
                        }
                    }
                }
                OperatorButton {
                    text: "Save Tag"
                    prominent: true
                    enabled: window.tag.loaded === true
                    onClicked: {
                        const v = []
                        for (let i = 0; i < fields.count; ++i)
                            v.push(fields.itemAt(i).value)
                        operatorState.saveFileEditorTag(v[0], v[1], v[2], v[3], v[4], v[5], v[6])
                    }
                }
            }
        }
        ThemeText {
            Layout.fillWidth: true
            text: operatorState.fileEditorStatus
            color: operatorState.textSecondaryColor
        }
    }
}
