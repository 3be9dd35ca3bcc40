import QtQuick
import QtQuick.Layouts
import FenkQtQuick

// The settings window: the rail of panes and the selected pane. The panes'
// controls come with their own groups; the rail, the pane choice and the
// rail-level search are the window's.
OperatorDialogWindow {
    id: window

    // Title and search tags of each pane, in pane-index order; the tags and
    // the title are all the rail-level search looks at.
    readonly property var settingsPanes: [
        { title: "General", tags: "application startup launch windows dialogs monitor workflow safety mode command labels toolbar singer controls playback controls music controls library controls area labels" },
        { title: "Theme", tags: "theme profile color mode accent preset trim texture strength thickness shading motion animation fade length transition speed scanner lcars kitt custom palette canvas surface raised selection border text secondary glyph geometry skin" },
        { title: "Media", tags: "media sources folders library master list indexing saved cache manual rebuild preflight issues missing files cdg search acceleration common filename words cache rebuild" },
        { title: "Audio", tags: "audio output route karaoke music output devices detected outputs default selected connected offline refresh" },
        { title: "Playback", tags: "playback music volume master volume startup tempo key jog interval skip karaoke remaining time transport safety start stop protection go no go hot queue rotation completed singer fast add workflow song picker title case crossfade intro outro equalizer eq bands singer profiles reset" },
        { title: "Music", tags: "background music filler decks deck view mode shuffle deck eq volume crossfader deck a deck b gain fade in fade out auto transition curve open music stop decks" },
        { title: "Recording", tags: "recording destination folder default format flac split sources tracks input devices app audio sources auto start singer playback open folder controls start stop preview dialog status" },
        { title: "Audience", tags: "audience window display fullscreen theme background colour image lyrics text size colour operator lyrics light dark playback progress bar thickness position marquee scrolling upcoming singers speed direction messages shadow primary secondary position outline danger reset" },
        { title: "Keyboard", tags: "keyboard shortcuts hotkeys function keys global movement playback search reset all function key hotbar startup queue selection jog font fullscreen settings library history statistics" },
        { title: "Statistics", tags: "statistics reports exports snapshots persistence singer top lists song artist snapshot limit capture clear open" },
        { title: "Remote", tags: "remote queue requests server port status open singer management web requests" },
        { title: "Recovery", tags: "event recovery automatically load last session save session quitting status session management restore autosave" },
        { title: "Updates", tags: "software updates opt in stable private developer access token manifest download verify install version" },
        { title: "Ads", tags: "ads ad cards scheduler schedule rotation interval duration local time text video image source promotion sponsor weekdays" },
        { title: "Appearance", tags: "font fonts typography text sizes labels buttons headings captions family height width scale preview" }
    ]
    // The order of the rail's buttons, by pane index.
    readonly property var settingsNavigationOrder: [0, 14, 1, 2, 3, 4, 5, 6, 7, 13, 8, 9, 10, 11, 12]
    readonly property int paneIndex: operatorState.settingsPaneIndex
    readonly property string paneTitle: paneIndex >= 0 && paneIndex < settingsPanes.length
                                        ? settingsPanes[paneIndex].title : ""
    property string searchText: ""

    signal typographyPreviewRequested()

    objectName: "settingsWindow"
    title: "Fenk Settings - " + paneTitle
    visible: operatorState.settingsDialogVisible
    onDismissRequested: operatorState.hideSettingsDialog()

    function showMediaTab() { operatorState.settingsPaneIndex = 2 }
    function showAudioTab() { operatorState.settingsPaneIndex = 3 }
    function showAudienceTab() { operatorState.settingsPaneIndex = 7 }
    function showAdsTab() { operatorState.settingsPaneIndex = 13 }

    function paneSearchText(index) {
        if (index < 0 || index >= settingsPanes.length)
            return ""
        return (settingsPanes[index].title + " " + settingsPanes[index].tags).toLowerCase()
    }

    // A query no pane holds leaves the selected pane as it is.
    function applySettingsSearch(query) {
        searchText = query === undefined || query === null ? "" : String(query)
        const needle = searchText.trim().toLowerCase()
        if (needle === "")
            return
        for (let i = 0; i < settingsPanes.length; ++i) {
            if (paneSearchText(i).indexOf(needle) >= 0) {
                operatorState.settingsPaneIndex = i
                return
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: window.dialogMargin
        spacing: window.dialogSpacing

        ColumnLayout {
            objectName: "settingsRail"
            // Its buttons fill the rail, which would otherwise ask for the row's spare width.
            Layout.fillWidth: false
            Layout.preferredWidth: 180
            Layout.fillHeight: true
            spacing: 4
            Repeater {
                model: window.settingsNavigationOrder
                delegate: OperatorButton {
                    required property int modelData
                    Layout.fillWidth: true
                    objectName: "settingsPane_" + modelData
                    text: window.settingsPanes[modelData].title
                    helpText: window.settingsPanes[modelData].tags
                    tabStyle: true
                    selected: window.paneIndex === modelData
                    onClicked: operatorState.settingsPaneIndex = modelData
                }
            }
            Item { Layout.fillHeight: true }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: window.dialogSpacing
            DialogHeader {
                title: window.paneTitle
                subtitle: window.searchText === "" ? "" : "Search: " + window.searchText
                onCloseRequested: operatorState.hideSettingsDialog()
            }
            OperatorButton {
                objectName: "typographyPreviewButton"
                visible: window.paneIndex === 14
                text: "Typography Preview…"
                helpText: "Show every text size of the interface"
                onClicked: window.typographyPreviewRequested()
            }
            Item { Layout.fillHeight: true }
        }
    }
}
