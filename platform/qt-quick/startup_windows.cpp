#include "platform/qt-quick/startup_windows.h"

#include <QSet>

namespace fenk::qtquick {

QStringList startupOpenWindowKeys()
{
    return {
        QStringLiteral("library"),  QStringLiteral("music"),       QStringLiteral("soundboard"),
        QStringLiteral("equalizer"), QStringLiteral("profiles"),   QStringLiteral("remoteQueue"),
        QStringLiteral("manageSingers"),
    };
}

bool validStartupOpenWindowKey(const QString& key)
{
    // Built once; a function-local static is initialised thread-safely.
    static const QSet<QString> kKeys = [] {
        const QStringList keys = startupOpenWindowKeys();
        return QSet<QString>(keys.cbegin(), keys.cend());
    }();
    return kKeys.contains(key);
}

bool startupOpenWindowEnabled(const QVariantMap& startupOpenWindows, const QString& key)
{
    return validStartupOpenWindowKey(key) && startupOpenWindows.value(key).toBool();
}

QVariantMap normalizedStartupOpenWindows(const QVariantMap& windows)
{
    QVariantMap normalized;
    for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
        if (validStartupOpenWindowKey(it.key()))
            normalized.insert(it.key(), it.value().toBool());
    }
    return normalized;
}

bool startupProfileSelectionRequired(bool profileSecurityLocked, bool chooserAtStartup)
{
    return profileSecurityLocked || chooserAtStartup;
}

bool startupProfileSelectionAfterChooserPreference(bool selectionRequired, bool profileSecurityLocked,
                                                   bool chooserAtStartup)
{
    if (!chooserAtStartup && selectionRequired)
        return profileSecurityLocked;
    return selectionRequired;
}

} // namespace fenk::qtquick
