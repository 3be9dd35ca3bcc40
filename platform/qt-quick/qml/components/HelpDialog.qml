import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import FenkQtQuick

// The help chapters with their sections; it hides itself when dismissed.
OperatorDialogWindow {
    id: window

    property int chapterIndex: 0
    property int sectionIndex: -1
    readonly property var chapters: FenkHelpLibrary.chapters
    readonly property var chapter: chapters.length > 0 ? chapters[chapterIndex] : null

    function showTopic(chapter, section) {
        chapterIndex = Math.max(0, Math.min(chapter, chapters.length - 1))
        const sections = window.chapter ? window.chapter.sections : []
        sectionIndex = section >= 0 && section < sections.length ? section : -1
        show()
        Qt.callLater(bringForward)
    }

    function bringForward() {
        raise()
        requestActivate()
        topicView.contentY = 0
    }

    title: "Fenk Help"
    onDismissRequested: window.visible = false

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: window.chapter ? window.chapter.title : "Help"
            onCloseRequested: window.visible = false
        }
        ThemeText {
            Layout.fillWidth: true
            visible: window.chapters.length === 0
            text: "No help topics are installed."
            color: operatorState.textSecondaryColor
        }
        Flickable {
            id: topicView
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: topicColumn.implicitHeight
            Column {
                id: topicColumn
                width: topicView.width
                spacing: 10
                Repeater {
                    model: window.chapter ? window.chapter.sections : []
                    delegate: Column {
                        required property var modelData
                        required property int index
                        width: topicColumn.width
                        ThemeText {
                            width: parent.width
                            text: modelData.title
                            font.bold: true
                            color: index === window.sectionIndex ? operatorState.accentColor
                                                                 : operatorState.textPrimaryColor
                        }
                        ThemeText {
                            width: parent.width
                            text: modelData.body
                            color: operatorState.textPrimaryColor
                        }
                    }
                }
            }
        }
    }
}
