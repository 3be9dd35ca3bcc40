#include "platform/qt-quick/update_repair_gate.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fenk::qtquick {

namespace {

const char* const kUnreadable = "The update repair record cannot be read. Preserve the saved recovery data and review "
                                "the repair before opening the show.";
const char* const kInvalid =
    "The update repair record is invalid. Preserve it and the saved recovery data for repair.";
const char* const kRestoring = "An update repair was interrupted. Complete the repair before opening the show. Your "
                               "previous and current recovery snapshots remain saved.";
const char* const kDataRestored = "The saved checkpoint has been restored. Application repair and confirmation must "
                                  "finish before opening the show.";
const char* const kNeedsReview =
    "An update repair needs review before opening the show. Your current recovery data has been preserved.";

bool blocks(QString* message, const char* text)
{
    if (message != nullptr)
        *message = QString::fromUtf8(text);
    return true;
}

// The record's bytes, or nothing when it is not a regular file within the
// cap. Opened without following a link, and checked again on the open
// descriptor, so a swap between the check and the open is refused too.
std::optional<QByteArray> readRecord(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    QByteArray bytes;
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= kUpdateRepairRecordMaxBytes;
    if (ok) {
        // One byte past the cap shows a record that grew since the check.
        bytes.resize(kUpdateRepairRecordMaxBytes + 1);
        qsizetype filled = 0;
        while (filled < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            filled += got;
        }
        bytes.truncate(filled);
        ok = ok && filled <= kUpdateRepairRecordMaxBytes;
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return bytes;
}

} // namespace

bool fenkUpdateRepairBlocksStartup(const QString& dataRoot, QString* message)
{
    if (message != nullptr)
        message->clear();
    const QByteArray path = QFile::encodeName(QDir(dataRoot).filePath(QString::fromLatin1(kUpdateRepairRecordName)));
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        return blocks(message, kUnreadable);
    }
    if (!S_ISREG(status.st_mode) || status.st_size > kUpdateRepairRecordMaxBytes)
        return blocks(message, kUnreadable);
    const std::optional<QByteArray> bytes = readRecord(path);
    if (!bytes)
        return blocks(message, kUnreadable);
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    const QJsonValue version = document.object().value(QStringLiteral("schemaVersion"));
    if (!document.isObject() || !version.isDouble() || version.toDouble() != 1)
        return blocks(message, kInvalid);
    const QString state = document.object().value(QStringLiteral("state")).toString();
    if (state == u"restoring")
        return blocks(message, kRestoring);
    if (state == u"data-restored")
        return blocks(message, kDataRestored);
    return blocks(message, kNeedsReview);
}

} // namespace fenk::qtquick
