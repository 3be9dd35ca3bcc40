import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// The venues of the active DJ profile; shown by showVenues(), hidden by
// itself.
OperatorDialogWindow {
    id: window

    property var venueRows: []
    property int selectedVenueIndex: -1

    function showVenues() {
        venueRows = operatorState.activeDJVenueRows
        let chosen = venueRows.length > 0 ? 0 : -1
        for (let i = 0; i < venueRows.length; ++i) {
            if (venueRows[i].isSelected) {
                chosen = i
                break
            }
        }
        selectedVenueIndex = chosen
        show()
        raise()
        requestActivate()
    }

    title: "Fenk Venues"
    visible: false
    onDismissRequested: window.hide()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: "Venues"
            subtitle: operatorState.activeDJVenueName
            onCloseRequested: window.hide()
            OperatorButton {
                text: "Load Venue"
                prominent: true
                enabled: window.selectedVenueIndex >= 0
                onClicked: operatorState.loadActiveDJVenue(window.selectedVenueIndex)
            }
        }
        ThemeText {
            Layout.fillWidth: true
            visible: window.venueRows.length === 0
            text: "This profile has no saved venues."
            color: operatorState.textSecondaryColor
        }
        ListView {
            id: venueList
            objectName: "djVenueList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: window.venueRows
            delegate: OperatorButton {
                required property var modelData
                required property int index
                width: venueList.width
                text: modelData.name + "  (" + modelData.singerCount + " singers)"
                selected: window.selectedVenueIndex === index
                onClicked: window.selectedVenueIndex = index
            }
        }
    }
}
