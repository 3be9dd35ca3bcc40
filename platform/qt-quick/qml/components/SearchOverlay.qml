import QtQuick
import QtQuick.Controls
import FenkQtQuick

// The keyboard-first song search over the window: a dimmed backdrop and a
// search card with one field. Closing clears the query and reports
// dismissed(), after which the workspace takes the focus back.
Item {
    id: overlay

    // A question over the window owns Escape before the search does.
    property bool dialogOpen: false

    signal dismissed()

    function openWithText(initialText) {
        searchField.text = initialText === undefined || initialText === null ? "" : String(initialText);
        visible = true;
        searchField.forceActiveFocus();
        searchField.cursorPosition = searchField.text.length;
    }

    function close() {
        if (!visible)
            return;
        searchField.text = "";
        visible = false;
        dismissed();
    }

    objectName: "searchOverlay"
    visible: false

    // The clear-or-close key, ahead of every other use of Escape while the
    // search is open: the first press clears the query.
    Shortcut {
        sequences: ["Esc"]
        context: Qt.WindowShortcut
        enabled: overlay.visible && !overlay.dialogOpen
        onActivated: {
            if (searchField.text.length > 0)
                searchField.text = "";
            else
                overlay.close();
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "#000000"
        opacity: 0.35
        MouseArea {
            anchors.fill: parent
            onClicked: overlay.close()
        }
    }

    OperatorSurface {
        id: card
        tone: "raised"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.round(parent.height * 0.12)
        width: Math.min(720, parent.width - 80)
        height: searchField.implicitHeight + 2 * layout.grid
        MouseArea {
            anchors.fill: parent
        }
        OperatorTextField {
            id: searchField
            objectName: "searchOverlayField"
            anchors.fill: parent
            anchors.margins: layout.grid
            placeholderText: "Search songs"
            helpText: "Search the library"
        }
    }
}
