#include "platform/qt-quick/portable_settings_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace fenk::qtquick {

namespace {

const QString kDocumentName = QStringLiteral("Fenk/fenk.json");

} // namespace

QString fenkPrivateTemporaryFolder()
{
    const QString folder =
        QDir(QDir::tempPath()).filePath(QStringLiteral("fenk-%1").arg(static_cast<qulonglong>(geteuid())));
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0)
        return QString();
    if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid() || (status.st_mode & 077) != 0)
        return QString();
    return folder;
}

QString fenkPortableSettingsPath()
{
    const QString configured = QString::fromLocal8Bit(qgetenv("FENK_PORTABLE_SETTINGS_PATH")).trimmed();
    if (!configured.isEmpty())
        return QFileInfo(configured).absoluteFilePath();
    for (const auto location : {QStandardPaths::GenericDataLocation, QStandardPaths::AppDataLocation}) {
        const QString root = QStandardPaths::writableLocation(location);
        if (!root.isEmpty())
            return QDir(root).filePath(kDocumentName);
    }
    const QString folder = fenkPrivateTemporaryFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(kDocumentName);
}

} // namespace fenk::qtquick
