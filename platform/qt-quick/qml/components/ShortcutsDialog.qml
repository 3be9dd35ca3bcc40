import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// Every operator command with the keys it answers to; a command whose key
// was cleared shows none.
OperatorDialogWindow {
    id: window

    title: "Fenk Keyboard Shortcuts"
    visible: operatorState.shortcutsDialogVisible
    onDismissRequested: operatorState.hideShortcutsDialog()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: "Keyboard Shortcuts"
            subtitle: operatorState.hotkeyRows.length + " commands"
            onCloseRequested: operatorState.hideShortcutsDialog()
        }
        ListView {
            id: shortcutList
            objectName: "shortcutList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: operatorState.hotkeyRows
            delegate: RowLayout {
                required property var modelData
                width: shortcutList.width
                spacing: 12
                ThemeText {
                    Layout.fillWidth: true
                    color: operatorState.textPrimaryColor
                    text: modelData.title
                    elide: Text.ElideRight
                }
                ThemeText {
                    objectName: "shortcutSequence_" + modelData.id
                    Layout.preferredWidth: 200
                    color: operatorState.textSecondaryColor
                    text: modelData.sequence
                }
            }
        }
    }
}
