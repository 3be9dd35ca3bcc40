import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// The song library: search, one page of results and the page controls of
// the library controller, with a context menu on each result.
OperatorDialogWindow {
    id: window

    readonly property var library: operatorState.library

    title: "Fenk Library"
    visible: library ? library.dialogVisible : false
    childDialogOpen: resultMenu.visible

    function dismiss() {
        resultMenu.close()
        if (library)
            library.hideDialog()
    }

    onDismissRequested: dismiss()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: "Library"
            subtitle: window.library ? window.library.rangeText : ""
            onCloseRequested: window.dismiss()
        }
        OperatorTextField {
            id: searchField
            objectName: "librarySearchField"
            Layout.fillWidth: true
            placeholderText: "Search title, artist or file"
            helpText: "Search the library"
            onTextChanged: if (window.library) window.library.searchPage(text, true)
        }
        ListView {
            id: resultList
            objectName: "libraryResultList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: window.library ? window.library.rows : []
            delegate: Item {
                required property var modelData
                required property int index
                width: resultList.width
                height: resultText.implicitHeight + 8
                ThemeText {
                    id: resultText
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    color: operatorState.textPrimaryColor
                    text: (modelData.title || "") + (modelData.artist ? " \u2014 " + modelData.artist : "")
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: {
                        resultMenu.resultIndex = index
                        resultMenu.popup()
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            ThemeText {
                objectName: "libraryPageText"
                Layout.fillWidth: true
                color: operatorState.textSecondaryColor
                text: window.library ? "Page " + window.library.page + " of " + Math.max(1, window.library.pageCount)
                                     : ""
            }
            OperatorButton {
                text: "Previous"
                enabled: window.library && window.library.page > 1
                onClicked: window.library.goToPage(window.library.page - 1)
            }
            OperatorButton {
                text: "Next"
                enabled: window.library && window.library.page < window.library.pageCount
                onClicked: window.library.goToPage(window.library.page + 1)
            }
        }
    }

    OperatorMenu {
        id: resultMenu
        property int resultIndex: -1
        OperatorMenuItem {
            text: "Queue for Selected Singer"
            onTriggered: window.library.queueResult(resultMenu.resultIndex, operatorState.selectedSingerIndex)
        }
        OperatorMenuItem {
            text: "Copy Path"
            onTriggered: window.library.copyResultPath(resultMenu.resultIndex)
        }
        OperatorMenuItem {
            text: "Reveal in File Manager"
            onTriggered: window.library.revealResult(resultMenu.resultIndex)
        }
    }
}
