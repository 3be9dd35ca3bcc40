#include "platform/qt-quick/hotkeys.h"

#include "platform/qt-quick/settings_store.h"

#include <QSettings>
#include <QVariantMap>

#include <algorithm>
#include <array>

namespace fenk::qtquick {

namespace {

struct DefaultAssignment {
    const char* id;
    const char* sequence;
};

constexpr std::array<FenkHotkeyCatalogueEntry, 45> kCatalogue{{
    {"addSinger", "Add singer", "Global",
     "Focus the add singer entry. Esc toggles entry when no dialog or search is open; playback continues.", nullptr},
    {"togglePlayback", "Start or stop song", "Global", "Use the protected primary playback control.", nullptr},
    {"increasePlaybackVolume", "Increase playback volume", "Global", "Raise main playback volume by five percent.",
     nullptr},
    {"decreasePlaybackVolume", "Decrease playback volume", "Global", "Lower main playback volume by five percent.",
     nullptr},
    {"resetApplicationFontSize", "Reset application font size", "Global", "Restore the default application font size.",
     nullptr},
    {"toggleFullscreen", "Cycle window mode", "Global",
     "Cycle the operator window through maximized, fullscreen, and default modes.", "Fullscreen"},
    {"jogBackward", "Jog playback backward", "Global", "Seek backward by the configured jog interval.", nullptr},
    {"jogForward", "Jog playback forward", "Global", "Seek forward by the configured jog interval.", nullptr},
    {"moveSingerUp", "Move singer up", "Main", "Move the selected singer up in rotation.", nullptr},
    {"moveSingerDown", "Move singer down", "Main", "Move the selected singer down in rotation.", nullptr},
    {"moveSongUp", "Move song up", "Main", "Move the selected queued song up.", nullptr},
    {"moveSongDown", "Move song down", "Main", "Move the selected queued song down.", nullptr},
    {"selectPreviousSinger", "Previous singer", "Global", "Move singer selection up.", nullptr},
    {"selectNextSinger", "Next singer", "Global", "Move singer selection down.", nullptr},
    {"selectPreviousSingerAlt", "Previous singer", "Global", "Move singer selection up.", "^^ Singer"},
    {"selectNextSingerAlt", "Next singer", "Global", "Move singer selection down.", "vv Singer"},
    {"selectPreviousQueueSong", "Previous queue song", "Global", "Move queue selection up.", "^^ Queue"},
    {"selectNextQueueSong", "Next queue song", "Global", "Move queue selection down.", "vv Queue"},
    {"openSearch", "Open song search", "Global", "Open the keyboard-first search overlay.", nullptr},
    {"toggleThemeEditor", "Themes", "Global", "Show or hide the theme editor.", "Themes"},
    {"showThemeEditorFullscreen", "Themes fullscreen", "Global", "Open the theme editor fullscreen.", nullptr},
    {"toggleKaraokePanelMode", "Play/EQ/Remote", "Global",
     "Switch the playback panel between playback, equalizer, and remote requests.", "Play/EQ/Remote"},
    {"showRemoteSingerManagement", "Manage singers", "Global", "Open singer management.", nullptr},
    {"toggleSingerDrawer", "Singer drawer", "Global", "Open or close the quick singer drawer.", nullptr},
    {"cycleFillerDeckView", "Music", "Global", "Cycle Music through A+B, A+EQ, and EQ+B.", "Music"},
    {"showFillerDialog", "Music dialog", "Global", "Open Music fullscreen.", nullptr},
    {"showHistoryDialog", "History", "Global", "Open history.", nullptr},
    {"showLibraryDialog", "Library", "Global", "Open the library.", "Library"},
    {"showStatisticsDialog", "Statistics", "Global", "Open statistics.", "Statistics"},
    {"showProfilesDialog", "Profiles", "Global", "Open DJ Profiles.", "Profiles"},
    {"showQueueTab", "Show queue", "Global", "Focus the queue area.", nullptr},
    {"showHistoryTab", "SB / History", "Global", "Show history in the Soundboard / History panel.", "SB / History"},
    {"showHelpDialog", "Fenk Help", "Global", "Open the built-in Fenk help guide.", nullptr},
    {"toggleFunctionKeyHotbar", "Cycle top bar", "Global",
     "Cycle the top assist row through Tonight Bar, Hotkeys, and hidden.", nullptr},
    {"showSettingsDialog", "Settings", "Global", "Open settings.", "Settings"},
    {"showMediaSettings", "Media", "Global", "Open Settings directly to Media.", "Media"},
    {"showAudioSettings", "Audio settings", "Global", "Open Settings directly to Audio.", nullptr},
    {"showRecordingDialog", "Recording", "Global", "Open recording controls.", nullptr},
    {"queueSearchSelection", "Queue search selection", "Search", "Queue highlighted search rows.", nullptr},
    {"searchMoveUp", "Search selection up", "Search", "Move the search highlight up.", nullptr},
    {"searchMoveDown", "Search selection down", "Search", "Move the search highlight down.", nullptr},
    {"searchExtendUp", "Extend search selection up", "Search", "Extend multi-selection upward.", nullptr},
    {"searchExtendDown", "Extend search selection down", "Search", "Extend multi-selection downward.", nullptr},
    {"searchClearOrClose", "Clear or close search", "Search", "Clear the query, then close the overlay.", nullptr},
    {"searchDeleteCharacter", "Delete search character", "Search", "Delete one search character.", nullptr},
}};

constexpr std::array<DefaultAssignment, 45> kDefaults{{
    {"addSinger", "Ctrl+N"},
    {"togglePlayback", "Alt+Return"},
    {"increasePlaybackVolume", "Alt+Shift++"},
    {"decreasePlaybackVolume", "Alt+-"},
    {"resetApplicationFontSize", "Ctrl+0"},
    {"toggleFullscreen", "F11"},
    {"jogBackward", "Ctrl+Left"},
    {"jogForward", "Ctrl+Right"},
    {"moveSingerUp", "Ctrl+Up"},
    {"moveSingerDown", "Ctrl+Down"},
    {"moveSongUp", "Alt+Up"},
    {"moveSongDown", "Alt+Down"},
    {"selectPreviousSinger", "Shift+Tab"},
    {"selectNextSinger", "Tab"},
    {"selectPreviousSingerAlt", "F1"},
    {"selectNextSingerAlt", "F2"},
    {"selectPreviousQueueSong", "F3"},
    {"selectNextQueueSong", "F4"},
    {"openSearch", "Ctrl+F"},
    {"toggleThemeEditor", "Ctrl+Shift+T"},
    {"showThemeEditorFullscreen", "Shift+F5"},
    {"toggleKaraokePanelMode", "F7"},
    {"showRemoteSingerManagement", "Shift+F7"},
    {"toggleSingerDrawer", "Ctrl+S"},
    {"cycleFillerDeckView", "F8"},
    {"showFillerDialog", "Shift+F8"},
    {"showHistoryDialog", "Shift+F9"},
    {"showLibraryDialog", "F6"},
    {"showStatisticsDialog", "Shift+F10"},
    {"showProfilesDialog", "F10"},
    {"showQueueTab", "Alt+Q"},
    {"showHistoryTab", "F9"},
    {"showHelpDialog", "?"},
    {"toggleFunctionKeyHotbar", "`"},
    {"showSettingsDialog", "F12"},
    {"showMediaSettings", "F5"},
    {"showAudioSettings", "Ctrl+Shift+U"},
    {"showRecordingDialog", "Ctrl+Shift+R"},
    {"queueSearchSelection", "Return"},
    {"searchMoveUp", "Up"},
    {"searchMoveDown", "Down"},
    {"searchExtendUp", "Shift+Up"},
    {"searchExtendDown", "Shift+Down"},
    {"searchClearOrClose", "Esc"},
    {"searchDeleteCharacter", "Backspace"},
}};

constexpr std::array<const char*, 12> kFunctionRow{
    "selectPreviousSingerAlt", "selectNextSingerAlt", "selectPreviousQueueSong", "selectNextQueueSong",
    "showMediaSettings",       "toggleKaraokePanelMode", "cycleFillerDeckView", "showLibraryDialog",
    "showHistoryTab",          "showProfilesDialog", "toggleFullscreen",        "showSettingsDialog",
};

const QString kLayoutVersionKey = QStringLiteral("shortcuts/layoutVersion");

QString settingsKeyOf(const QString& actionId)
{
    return QStringLiteral("shortcuts/") + actionId;
}

QString portableTextOf(const QKeySequence& sequence)
{
    return sequence.toString(QKeySequence::PortableText);
}

// A stored text: empty stays unassigned, a text that does not parse gives
// the default, anything else its canonical portable form.
QString normalisedStoredSequence(const QString& stored, const QString& fallback)
{
    if (stored.isEmpty())
        return stored;
    const QKeySequence parsed = parsedPortableKeySequence(stored);
    return parsed.isEmpty() ? fallback : portableTextOf(parsed);
}

// The collisions that earlier layouts left in stores; each gives the default.
bool collidesWithEarlierLayout(const QString& id, const QString& text)
{
    if (id == QLatin1String("showQueueTab"))
        return text == QLatin1String("Ctrl+Q") || text == QLatin1String("Meta+Q");
    if (id == QLatin1String("showFillerDialog"))
        return text == QLatin1String("F7");
    if (id == QLatin1String("showRemoteSingerManagement"))
        return text.isEmpty();
    if (id == QLatin1String("showHistoryDialog"))
        return text.isEmpty() || text == QLatin1String("F8") || text == QLatin1String("F9");
    if (id == QLatin1String("showHistoryTab"))
        return text == QLatin1String("Ctrl+H") || text == QLatin1String("Meta+H");
    if (id == QLatin1String("showLibraryDialog"))
        return text == QLatin1String("F9");
    return false;
}

void repairEarlierLayout(QHash<QString, QString>& result, const QHash<QString, QString>& defaults)
{
    const QString themeEditor = QStringLiteral("toggleThemeEditor");
    const QString panelMode = QStringLiteral("toggleKaraokePanelMode");
    const QString remoteSingers = QStringLiteral("showRemoteSingerManagement");
    bool restoreRow = result.value(themeEditor) != defaults.value(themeEditor) ||
                      result.value(panelMode) != defaults.value(panelMode) ||
                      result.value(remoteSingers) == QLatin1String("F6");
    QHash<QString, int> functionKeysHeld;
    for (const char* id : kFunctionRow) {
        const QString text = result.value(QString::fromLatin1(id));
        if (isFunctionKeyText(text) && ++functionKeysHeld[text] > 1)
            restoreRow = true;
    }
    if (restoreRow) {
        QStringList restored = functionKeyOrder();
        restored << themeEditor << remoteSingers;
        for (const QString& id : restored) {
            if (defaults.contains(id))
                result.insert(id, defaults.value(id));
        }
    }
    const QString drawer = QStringLiteral("toggleSingerDrawer");
    const QString drawerText = result.value(drawer);
    if (defaults.contains(drawer) &&
        (drawerText == result.value(themeEditor) || drawerText == result.value(QStringLiteral("showMediaSettings"))))
        result.insert(drawer, defaults.value(drawer));
}

int functionKeyNumber(const QString& key)
{
    bool ok = false;
    const int number = key.mid(1).toInt(&ok);
    return ok ? number : 999;
}

} // namespace

std::span<const FenkHotkeyCatalogueEntry> hotkeyCatalogue()
{
    return kCatalogue;
}

QHash<QString, QString> defaultHotkeys()
{
    QHash<QString, QString> defaults;
    defaults.reserve(static_cast<qsizetype>(kDefaults.size()));
    for (const DefaultAssignment& entry : kDefaults)
        defaults.insert(QString::fromLatin1(entry.id), QString::fromLatin1(entry.sequence));
    return defaults;
}

QStringList functionKeyOrder()
{
    QStringList ids;
    for (const char* id : kFunctionRow)
        ids << QString::fromLatin1(id);
    return ids;
}

QString migratedFunctionKeySequence(const QString& actionId, const QString& stored, const QString& replacement)
{
    static const QHash<QString, QString> kFormerDefaults{
        {QStringLiteral("toggleThemeEditor"), QStringLiteral("F5")},
        {QStringLiteral("toggleKaraokePanelMode"), QStringLiteral("F6")},
        {QStringLiteral("showRemoteSingerManagement"), QStringLiteral("Shift+F6")},
        {QStringLiteral("cycleFillerDeckView"), QStringLiteral("F7")},
        {QStringLiteral("showFillerDialog"), QStringLiteral("Shift+F7")},
        {QStringLiteral("showLibraryDialog"), QStringLiteral("F8")},
        {QStringLiteral("showStatisticsDialog"), QStringLiteral("F10")},
        {QStringLiteral("showMediaSettings"), QStringLiteral("Ctrl+Shift+L")},
    };
    const auto found = kFormerDefaults.constFind(actionId);
    return found != kFormerDefaults.cend() && *found == stored ? replacement : stored;
}

bool isFunctionKeyText(const QString& text)
{
    if (text.size() < 2 || text.size() > 3 || text.at(0) != QLatin1Char('F') || text.at(1) == QLatin1Char('0'))
        return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return false;
    }
    const int number = text.mid(1).toInt();
    return number >= 1 && number <= 12;
}

QKeySequence parsedPortableKeySequence(const QString& text)
{
    const QKeySequence parsed = QKeySequence::fromString(text, QKeySequence::PortableText);
    for (int i = 0; i < parsed.count(); ++i) {
        if (parsed[i].key() == Qt::Key_unknown)
            return {};
    }
    return parsed;
}

QVariantList hotkeyRowsFor(const QHash<QString, QString>& hotkeys)
{
    QVariantList rows;
    rows.reserve(static_cast<qsizetype>(kCatalogue.size()));
    for (const FenkHotkeyCatalogueEntry& entry : kCatalogue) {
        const QString id = QString::fromLatin1(entry.id);
        rows.append(QVariantMap{
            {QStringLiteral("id"), id},
            {QStringLiteral("title"), QString::fromUtf8(entry.title)},
            {QStringLiteral("scope"), QString::fromUtf8(entry.scope)},
            {QStringLiteral("detail"), QString::fromUtf8(entry.detail)},
            {QStringLiteral("sequence"), hotkeys.value(id)},
        });
    }
    return rows;
}

QVariantList functionKeyHotbarRowsFor(const QHash<QString, QString>& hotkeys)
{
    QVariantList rows;
    for (const FenkHotkeyCatalogueEntry& entry : kCatalogue) {
        const QString id = QString::fromLatin1(entry.id);
        const QString key = hotkeys.value(id);
        if (!isFunctionKeyText(key))
            continue;
        const QString title = QString::fromUtf8(entry.title);
        const QString label = entry.hotbarLabel ? QString::fromUtf8(entry.hotbarLabel) : title;
        rows.append(QVariantMap{
            {QStringLiteral("id"), id},
            {QStringLiteral("key"), key},
            {QStringLiteral("label"), QStringLiteral("%1 %2").arg(key, label)},
            {QStringLiteral("title"), title},
        });
    }
    std::stable_sort(rows.begin(), rows.end(), [](const QVariant& a, const QVariant& b) {
        return functionKeyNumber(a.toMap().value(QStringLiteral("key")).toString()) <
               functionKeyNumber(b.toMap().value(QStringLiteral("key")).toString());
    });
    return rows;
}

FenkHotkeyAssignmentPlan plannedHotkeyAssignment(const QHash<QString, QString>& hotkeys, const QString& actionId,
                                                 const QString& sequence)
{
    FenkHotkeyAssignmentPlan plan;
    if (!hotkeys.contains(actionId))
        return plan;
    const QString trimmed = sequence.trimmed();
    QString text;
    if (!trimmed.isEmpty()) {
        const QKeySequence parsed = parsedPortableKeySequence(trimmed);
        if (parsed.isEmpty()) {
            plan.status = QStringLiteral("Invalid keyboard shortcut");
            return plan;
        }
        text = portableTextOf(parsed);
        if (text == QLatin1String("Ctrl+Q") || text == QLatin1String("Meta+Q")) {
            plan.status = QStringLiteral("Shortcut is reserved for Quit");
            return plan;
        }
        for (auto it = hotkeys.cbegin(); it != hotkeys.cend(); ++it) {
            if (it.key() == actionId || it.value().isEmpty())
                continue;
            if (QKeySequence::fromString(it.value(), QKeySequence::PortableText) == parsed) {
                plan.status = QStringLiteral("Shortcut is already assigned");
                return plan;
            }
        }
    }
    if (hotkeys.value(actionId) == text)
        return plan;
    plan.apply = true;
    plan.sequence = text;
    plan.status = text.isEmpty() ? QStringLiteral("Shortcut cleared") : QStringLiteral("Shortcut updated");
    return plan;
}

QHash<QString, QString> fenkLoadHotkeySettings(QSettings& settings, const QHash<QString, QString>& defaults)
{
    const bool earlierLayout = settings.value(kLayoutVersionKey, 0).toInt() < kFenkHotkeyLayoutVersion;
    QHash<QString, QString> result;
    result.reserve(defaults.size());
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        const QString stored = settings.value(settingsKeyOf(it.key()), it.value()).toString().trimmed();
        QString text = normalisedStoredSequence(stored, it.value());
        if (earlierLayout) {
            if (collidesWithEarlierLayout(it.key(), text))
                text = it.value();
            text = migratedFunctionKeySequence(it.key(), text, it.value());
        }
        result.insert(it.key(), text);
    }
    if (earlierLayout)
        repairEarlierLayout(result, defaults);
    return result;
}

void fenkSaveHotkeySettings(QSettings& settings, const QHash<QString, QString>& hotkeys)
{
    for (auto it = hotkeys.cbegin(); it != hotkeys.cend(); ++it)
        setSettingValue(settings, settingsKeyOf(it.key()), it.value());
    setSettingValue(settings, kLayoutVersionKey, kFenkHotkeyLayoutVersion);
}

} // namespace fenk::qtquick
