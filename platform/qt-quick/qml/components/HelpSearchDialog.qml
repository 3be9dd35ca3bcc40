import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// Searches the help sections by title and text; choosing a result reports
// it and hides the window.
OperatorDialogWindow {
    id: window

    property int highlightedIndex: -1
    readonly property var results: {
        const query = searchField.text.trim().toLowerCase()
        const found = []
        if (query === "")
            return found
        const chapters = FenkHelpLibrary.chapters
        for (let c = 0; c < chapters.length; ++c) {
            const sections = chapters[c].sections || []
            for (let s = 0; s < sections.length; ++s) {
                const text = (sections[s].title + " " + sections[s].body).toLowerCase()
                if (text.indexOf(query) >= 0)
                    found.push({ chapterIndex: c, sectionIndex: s, title: sections[s].title })
            }
        }
        return found
    }

    signal resultActivated(int chapterIndex, int sectionIndex)

    function openWithQuery(query) {
        searchField.text = query
        highlightedIndex = results.length > 0 ? 0 : -1
        show()
        Qt.callLater(focusField)
    }

    function focusField() {
        raise()
        requestActivate()
        searchField.forceActiveFocus()
        searchField.selectAll()
    }

    function activate(index) {
        if (index < 0 || index >= results.length)
            return
        const result = results[index]
        resultActivated(result.chapterIndex, result.sectionIndex)
        window.visible = false
    }

    title: "Search Help"
    onDismissRequested: window.visible = false

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: "Search Help"
            onCloseRequested: window.visible = false
        }
        OperatorTextField {
            id: searchField
            objectName: "helpSearchField"
            Layout.fillWidth: true
            placeholderText: "Search help"
            helpText: "Search help"
            onTextChanged: window.highlightedIndex = window.results.length > 0 ? 0 : -1
            onAccepted: window.activate(window.highlightedIndex)
        }
        ThemeText {
            Layout.fillWidth: true
            visible: searchField.text.trim() !== "" && window.results.length === 0
            text: "No help topics match."
            color: operatorState.textSecondaryColor
        }
        ListView {
            id: resultList
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: window.results
            delegate: OperatorButton {
                required property var modelData
                required property int index
                width: resultList.width
                text: modelData.title
                selected: index === window.highlightedIndex
                onClicked: window.activate(index)
            }
        }
    }
}
