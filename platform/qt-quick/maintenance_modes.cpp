#include "platform/qt-quick/maintenance_modes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace fenk::qtquick {

QList<FenkEnvironmentChange> manualUpdateTestEnvironment(const QString& testFolder)
{
    const QDir folder(testFolder);
    return {
        {"FENK_UI_SMOKE_DATA_ROOT", folder.filePath(QStringLiteral("data")).toUtf8()},
        {"FENK_PORTABLE_SETTINGS_PATH", folder.filePath(QStringLiteral("settings/fenk.json")).toUtf8()},
        {"FENK_UPDATE_TEST_ROOT", testFolder.toUtf8()},
        {"FENK_UPDATE_TEST_READY_ONLY", QByteArray("1")},
        {"FENK_UPDATE_MANIFEST_URL", QByteArray(kManualUpdateTestManifestUrl)},
        {"FENK_REMOTE_LOOPBACK", QByteArray("1")},
    };
}

std::optional<int> prepareManualUpdateTests(const QStringList& arguments)
{
    const QString option = QStringLiteral("--manual-update-test=");
    for (const QString& argument : arguments) {
        if (!argument.startsWith(option))
            continue;
        const QString path = argument.mid(option.size());
        if (QDir::isRelativePath(path) || QFileInfo(path).isSymLink() || !QDir().mkpath(path))
            return 2;
        const QString folder = QFileInfo(path).canonicalFilePath();
        if (folder.isEmpty())
            return 2;
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCoreApplication::setApplicationName(QString::fromLatin1(kManualUpdateTestApplicationName));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QDir(folder).filePath(QStringLiteral("settings")));
        for (const FenkEnvironmentChange& change : manualUpdateTestEnvironment(folder))
            qputenv(change.name.constData(), *change.value);
    }
    return std::nullopt;
}

} // namespace fenk::qtquick
