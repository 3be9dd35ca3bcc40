#include "platform/qt-quick/action_keys.h"

#include "platform/qt-quick/hotkeys.h"
#include "platform/qt-quick/settings_store.h"

#include <QByteArray>
#include <QKeySequence>
#include <QSettings>
#include <QSet>

#include <array>

namespace fenk::qtquick {

namespace {

constexpr std::array<Qt::Key, 40> kActionRowKeys{
    Qt::Key_VolumeDown,         Qt::Key_VolumeMute,          Qt::Key_VolumeUp,
    Qt::Key_MediaPlay,          Qt::Key_MediaStop,           Qt::Key_MediaPrevious,
    Qt::Key_MediaNext,          Qt::Key_MediaRecord,         Qt::Key_MediaPause,
    Qt::Key_MediaTogglePlayPause,
    Qt::Key_LaunchMail,         Qt::Key_LaunchMedia,
    Qt::Key_Launch0,            Qt::Key_Launch1,             Qt::Key_Launch2,
    Qt::Key_Launch3,            Qt::Key_Launch4,             Qt::Key_Launch5,
    Qt::Key_Launch6,            Qt::Key_Launch7,             Qt::Key_Launch8,
    Qt::Key_Launch9,            Qt::Key_LaunchA,             Qt::Key_LaunchB,
    Qt::Key_LaunchC,            Qt::Key_LaunchD,             Qt::Key_LaunchE,
    Qt::Key_LaunchF,            Qt::Key_LaunchG,             Qt::Key_LaunchH,
    Qt::Key_MonBrightnessUp,    Qt::Key_MonBrightnessDown,   Qt::Key_KeyboardBrightnessUp,
    Qt::Key_KeyboardBrightnessDown, Qt::Key_Display,
    Qt::Key_Bluetooth,          Qt::Key_WLAN,                Qt::Key_TouchpadToggle,
    Qt::Key_TouchpadOn,         Qt::Key_TouchpadOff,
};

// Qt's portable names of the action-row keys and of the keyboard light key,
// written out so that a store stays readable whatever a later Qt calls them.
constexpr std::array<const char*, 41> kPersistableSequences{
    "Volume Down", "Volume Mute", "Volume Up",
    "Media Play", "Media Stop", "Media Previous", "Media Next", "Media Record", "Media Pause",
    "Toggle Media Play/Pause",
    "Launch Mail", "Launch Media",
    "Launch (0)", "Launch (1)", "Launch (2)", "Launch (3)", "Launch (4)",
    "Launch (5)", "Launch (6)", "Launch (7)", "Launch (8)", "Launch (9)",
    "Launch (A)", "Launch (B)", "Launch (C)", "Launch (D)", "Launch (E)", "Launch (F)", "Launch (G)", "Launch (H)",
    "Monitor Brightness Up", "Monitor Brightness Down", "Keyboard Brightness Up", "Keyboard Brightness Down",
    "Display", "Bluetooth", "Wireless", "Touchpad Toggle", "Touchpad On", "Touchpad Off",
    "Keyboard Light On/Off",
};

const QString kAliasGroup = QStringLiteral("actionKeyAliases");

// Whether an alias may be stored: a bare action-row key acting as F1 to F12.
bool storableAlias(const QString& sequence, const QString& functionKey)
{
    return isPersistableActionKeySequence(sequence) && !parsedPortableKeySequence(sequence).isEmpty() &&
           isFunctionKeyText(functionKey);
}

} // namespace

bool isActionRowKey(int key)
{
    for (const Qt::Key actionKey : kActionRowKeys) {
        if (actionKey == key)
            return true;
    }
    return false;
}

bool isFunctionKeyCode(int key)
{
    return key >= Qt::Key_F1 && key <= Qt::Key_F12;
}

bool isPersistableActionKeySequence(const QString& sequence)
{
    static const QSet<QString> kPersistable = [] {
        QSet<QString> texts;
        for (const char* text : kPersistableSequences)
            texts.insert(QString::fromLatin1(text));
        return texts;
    }();
    return kPersistable.contains(sequence);
}

QStringList persistableActionKeySequences()
{
    QStringList texts;
    for (const char* text : kPersistableSequences)
        texts << QString::fromLatin1(text);
    return texts;
}

QString actionKeyLabelForSequence(const QString& sequence)
{
    static const QHash<QString, QString> kLabels{
        {QStringLiteral("Toggle Media Play/Pause"), QStringLiteral("Media Play/Pause")},
        {QStringLiteral("Monitor Brightness Up"), QStringLiteral("Brightness Up")},
        {QStringLiteral("Monitor Brightness Down"), QStringLiteral("Brightness Down")},
        {QStringLiteral("Keyboard Light On/Off"), QStringLiteral("Keyboard Light")},
        {QStringLiteral("Display"), QStringLiteral("Display Switch")},
        // Qt's name for its WLAN key.
        {QStringLiteral("Wireless"), QStringLiteral("Wi-Fi")},
    };
    return kLabels.value(sequence, sequence);
}

QString actionKeyLearningTargetForIndex(int index)
{
    if (index < 0 || index > 11)
        return {};
    return QStringLiteral("F%1").arg(index + 1);
}

QHash<QString, QString> fenkLoadActionKeyAliasSettings(QSettings& settings)
{
    QHash<QString, QString> aliases;
    settings.beginGroup(kAliasGroup);
    const QStringList keys = settings.childKeys();
    for (const QString& key : keys) {
        const QString sequence = QString::fromUtf8(QByteArray::fromPercentEncoding(key.toUtf8())).trimmed();
        const QString functionKey = settings.value(key).toString().trimmed().toUpper();
        if (storableAlias(sequence, functionKey))
            aliases.insert(sequence, functionKey);
    }
    settings.endGroup();
    return aliases;
}

void fenkSaveActionKeyAliasSettings(QSettings& settings, const QHash<QString, QString>& aliases)
{
    // The group is written afresh: a forgotten alias must not come back.
    // Only what the store does not hold already is set again, so a save
    // with nothing changed leaves the file as it is.
    QHash<QString, QString> wanted;
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it) {
        const QString sequence = it.key().trimmed();
        const QString functionKey = it.value().trimmed().toUpper();
        if (storableAlias(sequence, functionKey))
            wanted.insert(QString::fromLatin1(QByteArray(sequence.toUtf8()).toPercentEncoding()), functionKey);
    }
    settings.beginGroup(kAliasGroup);
    const QStringList stored = settings.childKeys();
    for (const QString& key : stored) {
        if (!wanted.contains(key))
            settings.remove(key);
    }
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        setSettingValue(settings, it.key(), it.value());
    settings.endGroup();
}

} // namespace fenk::qtquick
