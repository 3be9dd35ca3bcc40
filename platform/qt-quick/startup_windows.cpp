#include "platform/qt-quick/startup_windows.h"

#include <QSet>

namespace fenk::qtquick {

bool validStartupOpenWindowKey(const QString& key)
{
    // Built once; a function-local static is initialised thread-safely.
    static const QSet<QString> kKeys{
        QStringLiteral("library"),  QStringLiteral("music"),       QStringLiteral("soundboard"),
        QStringLiteral("equalizer"), QStringLiteral("profiles"),   QStringLiteral("remoteQueue"),
        QStringLiteral("manageSingers"),
    };
    return kKeys.contains(key);
}

bool startupOpenWindowEnabled(const QVariantMap& startupOpenWindows, const QString& key)
{
    return validStartupOpenWindowKey(key) && startupOpenWindows.value(key).toBool();
}

bool startupProfileSelectionRequired(bool profileSecurityLocked, bool chooserAtStartup)
{
    return profileSecurityLocked || chooserAtStartup;
}

} // namespace fenk::qtquick
