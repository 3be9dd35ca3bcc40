#include "platform/qt-quick/update_repair.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace fenk::qtquick {

namespace {

const char* const kUnreadable = "The update repair record cannot be read. Preserve the saved recovery data and review "
                                "the repair before opening the show.";
const char* const kInvalid = "The update repair record is invalid. Preserve it and the saved recovery data for repair.";
const char* const kRestoring = "An update repair was interrupted. Complete the repair before opening the show. Your "
                               "previous and current recovery snapshots remain saved.";
const char* const kDataRestored = "The saved checkpoint has been restored. Application repair and confirmation must "
                                  "finish before opening the show.";
const char* const kNeedsReview = "An update repair needs review before opening the show. Your current recovery data "
                                 "has been preserved.";

bool blocks(QString* message, const char* text)
{
    if (message)
        *message = QString::fromUtf8(text);
    return true;
}

} // namespace

bool fenkUpdateRepairBlocksStartup(const QString& dataRoot, QString* message)
{
    const QByteArray path = QFile::encodeName(QDir(dataRoot).filePath(QStringLiteral("update-data-repair.json")));
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT ? false : blocks(message, kUnreadable);
    if (!S_ISREG(info.st_mode))
        return blocks(message, kUnreadable);
    // Opened without following a link, so a link swapped in after the check
    // is refused too; the size is checked on the opened file.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return blocks(message, kUnreadable);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return blocks(message, kUnreadable);
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kUpdateRepairRecordMaxBytes)
        return blocks(message, kUnreadable);
    const QByteArray bytes = file.read(kUpdateRepairRecordMaxBytes + 1);
    if (bytes.size() > kUpdateRepairRecordMaxBytes)
        return blocks(message, kUnreadable);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return blocks(message, kInvalid);
    const QJsonObject record = document.object();
    const QJsonValue version = record.value(QStringLiteral("schemaVersion"));
    if (!version.isDouble() || version.toDouble() != 1.0)
        return blocks(message, kInvalid);
    const QString state = record.value(QStringLiteral("state")).toString();
    if (state == QLatin1String("restoring"))
        return blocks(message, kRestoring);
    if (state == QLatin1String("data-restored"))
        return blocks(message, kDataRestored);
    return blocks(message, kNeedsReview);
}

} // namespace fenk::qtquick
