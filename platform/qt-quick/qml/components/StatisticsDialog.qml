import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// Tonight's counts and the most frequent singers, songs and artists.
OperatorDialogWindow {
    id: window

    title: "Fenk Statistics"
    visible: operatorState.statisticsDialogVisible
    onDismissRequested: operatorState.hideStatisticsDialog()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        DialogHeader {
            title: "Statistics"
            subtitle: operatorState.statisticsPlayCount + " performances, "
                      + operatorState.statisticsUniqueSingerCount + " singers, "
                      + operatorState.statisticsUniqueSongCount + " songs, "
                      + operatorState.statisticsUniqueArtistCount + " artists"
            onCloseRequested: operatorState.hideStatisticsDialog()
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: window.dialogSpacing
            Repeater {
                model: [["Top Singers", operatorState.statisticsTopSingerRows],
                        ["Top Songs", operatorState.statisticsTopSongRows],
                        ["Top Artists", operatorState.statisticsTopArtistRows]]
                delegate: ColumnLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    OperatorSectionHeader {
                        Layout.fillWidth: true
                        text: modelData[0]
                    }
                    ThemeText {
                        visible: modelData[1].length === 0
                        text: "Nothing played yet."
                        color: operatorState.textSecondaryColor
                    }
                    Repeater {
                        model: modelData[1]
                        delegate: ThemeText {
                            required property var modelData
                            Layout.fillWidth: true
                            text: (modelData.name || modelData.title || "") + "  " + (modelData.count || 0)
                            color: operatorState.textPrimaryColor
                        }
                    }
                    Item { Layout.fillHeight: true }
                }
            }
        }
    }
}
