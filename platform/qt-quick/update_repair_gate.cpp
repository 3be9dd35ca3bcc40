#include "platform/qt-quick/update_repair_gate.h"

#include "platform/qt-quick/update_files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSettings>

#include <cerrno>
#include <initializer_list>
#include <utility>

#include <sys/stat.h>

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

const char* const kRootInvalid = "Update repair root is invalid";
const char* const kEventOwned = "Close the Fenk process that owns this event before repair";

const char* const kLocationsRequired = "Retained source locations are required for repair";
const char* const kLocationsInvalid = "Retained source locations are invalid";
const char* const kLocationMismatch = "Retained %1 location does not match the current repair destination";
const char* const kHistoryElsewhere = "Retained history location does not belong to this event";
const char* const kBackendMismatch = "Retained settings backend does not match this Fenk configuration";

bool says(QString* text, const QString& words, bool result)
{
    if (text != nullptr)
        *text = words;
    return result;
}

bool blocks(QString* message, const char* text)
{
    return says(message, QString::fromUtf8(text), true);
}

bool refuses(QString* error, const QString& text)
{
    return says(error, text, false);
}

enum class PathKind { Missing, Regular, Folder, Other };

// What the path itself is: a link is not followed, and a path that cannot be
// looked at counts as something else than a file or folder.
PathKind ownKind(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Other;
    if (S_ISREG(status.st_mode))
        return PathKind::Regular;
    return S_ISDIR(status.st_mode) ? PathKind::Folder : PathKind::Other;
}

bool absoluteAndClean(const QString& path)
{
    return QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path && !path.contains(QChar(u'\0'));
}

// The place a file would be written, with its folder's links resolved, so two
// spellings of one place compare equal; empty when the text is not a clean
// absolute path, names a link or anything but a regular file, or lies in a
// folder that does not exist.
QString normalisedFileLocation(const QString& path)
{
    if (!absoluteAndClean(path))
        return {};
    const PathKind kind = ownKind(path);
    if (kind != PathKind::Missing && kind != PathKind::Regular)
        return {};
    const QFileInfo file(path);
    const QString folder = QFileInfo(file.path()).canonicalFilePath();
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(file.fileName());
}

// A retained history folder that lies directly in the event's folder under
// its own name; it need not exist yet.
bool besideEvent(const QJsonValue& retained, const QString& eventFolder, const QString& name)
{
    const QString path = retained.toString();
    if (!retained.isString() || !absoluteAndClean(path))
        return false;
    const PathKind kind = ownKind(path);
    if (kind != PathKind::Missing && kind != PathKind::Folder)
        return false;
    const QFileInfo folder(path);
    return folder.fileName() == name && QFileInfo(folder.path()).canonicalFilePath() == eventFolder;
}

bool sameBackend(const QJsonObject& retained, const QSettings& settings)
{
    const QJsonValue format = retained.value(QStringLiteral("format"));
    const QJsonValue scope = retained.value(QStringLiteral("scope"));
    return retained.value(QStringLiteral("organization")) == QJsonValue(settings.organizationName()) &&
           retained.value(QStringLiteral("application")) == QJsonValue(settings.applicationName()) &&
           format.isDouble() && format.toDouble() == static_cast<double>(settings.format()) && scope.isDouble() &&
           scope.toDouble() == static_cast<double>(settings.scope()) &&
           retained.value(QStringLiteral("fileName")) == QJsonValue(settings.fileName());
}

} // namespace

bool fenkUpdateRepairBlocksStartup(const QString& dataRoot, QString* message)
{
    if (message != nullptr)
        message->clear();
    using Kind = FenkUpdateFileRead::Kind;
    const FenkUpdateFileRead record = readUpdateFile(
        QDir(dataRoot).filePath(QString::fromLatin1(kUpdateRepairRecordName)), 0, kUpdateRepairRecordMaxBytes);
    if (record.kind == Kind::Missing)
        return false;
    if (record.kind != Kind::Read || record.readFailed)
        return blocks(message, kUnreadable);
    const QJsonDocument document = QJsonDocument::fromJson(record.bytes);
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

std::unique_ptr<QLockFile> fenkAcquireUpdateRepairLease(const QString& root, QString* error)
{
    if (error != nullptr)
        error->clear();
    const QFileInfo folder(root);
    if (root.isEmpty() || !folder.isDir() || folder.isSymLink() || folder.canonicalFilePath() != root) {
        refuses(error, QString::fromUtf8(kRootInvalid));
        return nullptr;
    }
    auto lease = std::make_unique<QLockFile>(QDir(root).filePath(QString::fromLatin1(kUpdateRepairLockName)));
    lease->setStaleLockTime(0);
    if (!lease->tryLock(0)) {
        refuses(error, QString::fromUtf8(kEventOwned));
        return nullptr;
    }
    return lease;
}

bool fenkValidateUpdateRepairDestinations(const QString& snapshotFolder, const QMap<QString, QString>& destinations,
                                          const QSettings& settings, QString* error)
{
    if (error != nullptr)
        error->clear();
    using Kind = FenkUpdateFileRead::Kind;
    const FenkUpdateFileRead file = readUpdateFile(
        QDir(snapshotFolder).filePath(QString::fromLatin1(kUpdateSourceLocationsName)), 0,
        kUpdateSourceLocationsMaxBytes);
    if (file.kind != Kind::Read)
        return refuses(error, QString::fromUtf8(kLocationsRequired));
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(file.bytes, &parsed);
    const QJsonObject retained = document.object();
    if (parsed.error != QJsonParseError::NoError || !document.isObject() ||
        retained.value(QStringLiteral("schemaVersion")).toInt() != 1)
        return refuses(error, QString::fromUtf8(kLocationsInvalid));
    for (const char* key : {"eventRecovery", "portableSettings", "profileSecurity"}) {
        const QString name = QString::fromLatin1(key);
        const QString destination = normalisedFileLocation(destinations.value(name));
        if (destination.isEmpty() || normalisedFileLocation(retained.value(name).toString()) != destination)
            return refuses(error, QString::fromUtf8(kLocationMismatch).arg(name));
    }
    const QString eventFolder =
        QFileInfo(QFileInfo(destinations.value(QStringLiteral("eventRecovery"))).path()).canonicalFilePath();
    for (const auto& [key, name] : {std::pair{"sessionHistory", "session-history"},
                                    std::pair{"recoveryArchives", "recovery-archives"}}) {
        if (!besideEvent(retained.value(QString::fromLatin1(key)), eventFolder, QString::fromLatin1(name)))
            return refuses(error, QString::fromUtf8(kHistoryElsewhere));
    }
    if (!sameBackend(retained.value(QStringLiteral("qtSettings")).toObject(), settings))
        return refuses(error, QString::fromUtf8(kBackendMismatch));
    return true;
}

} // namespace fenk::qtquick
