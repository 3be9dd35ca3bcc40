#include "platform/qt-quick/maintenance_modes.h"

#include "platform/qt-quick/portable_settings_path.h"
#include "platform/qt-quick/startup_diagnostics.h"
#include "platform/qt-quick/update_repair_gate.h"
#include "platform/qt-quick/update_transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMap>
#include <QSettings>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace fenk::qtquick {

namespace {

// The places a repair of `root` would restore into, as this run finds them.
QMap<QString, QString> repairDestinations(const QString& root)
{
    return {
        {QStringLiteral("eventRecovery"), QDir(root).filePath(QStringLiteral("event-recovery.json"))},
        {QStringLiteral("portableSettings"), fenkPortableSettingsPath()},
        {QStringLiteral("profileSecurity"), fenkProfileSecurityStorePath(QString())},
    };
}

} // namespace

std::optional<int> inspectUpdateRepair(const QStringList& arguments)
{
    const QString option = QStringLiteral("--inspect-update-repair=");
    const auto found = std::find_if(arguments.begin(), arguments.end(),
                                    [&option](const QString& argument) { return argument.startsWith(option); });
    if (found == arguments.end())
        return std::nullopt;
    const QString folder = found->mid(option.size());
    // A relative folder would depend on where the inspection was started;
    // the empty root is refused by the lease.
    const QString root = QDir::isAbsolutePath(folder) ? QFileInfo(folder).canonicalFilePath() : QString();
    QString error;
    bool dataVerified = false;
    bool destinationsVerified = false;
    QString destinationsError;
    const std::unique_ptr<QLockFile> lease = fenkAcquireUpdateRepairLease(root, &error);
    if (lease) {
        const FenkUpdateTransaction transaction(root);
        dataVerified = transaction.validateRetainedData(&error);
        if (dataVerified) {
            const QSettings settings;
            destinationsVerified = fenkValidateUpdateRepairDestinations(
                transaction.read().value(QStringLiteral("previousDataPath")).toString(), repairDestinations(root),
                settings, &destinationsError);
        }
    }
    // A JSON object writes its members in alphabetical order.
    const QJsonObject report{
        {QStringLiteral("applicationError"), QString::fromUtf8(kUpdateRepairApplicationError)},
        {QStringLiteral("applicationVerified"), false},
        {QStringLiteral("dataVerified"), dataVerified},
        {QStringLiteral("destinationsError"), destinationsError},
        {QStringLiteral("destinationsVerified"), destinationsVerified},
        {QStringLiteral("error"), error},
        {QStringLiteral("restored"), false},
    };
    const QByteArray line = QJsonDocument(report).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);
    return dataVerified ? 0 : 2;
}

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
