#include "platform/qt-quick/update_data_snapshot.h"

#include "platform/qt-quick/update_files.h"
#include "platform/qt-quick/update_repair_gate.h"

#include "core/primitives/file_handles.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fenk::qtquick {

namespace {

const char* const kPathInvalid = "Update data snapshot path is invalid";
const char* const kReceiptUnavailable = "Update data receipt is unavailable";
const char* const kReceiptIdentity = "Update data receipt identity is invalid";
const char* const kUnexpectedFiles = "Update snapshot contains unexpected files";
const char* const kComponentInvalid = "Update snapshot component is invalid";
const char* const kComponentLimits = "Update snapshot component limits are invalid";
const char* const kDataLimit = "Update snapshot exceeds its data limit";
const char* const kComponentChanged = "Update snapshot component is unavailable or changed";
const char* const kComponentUnreadable = "Update snapshot component could not be read";
const char* const kComponentGrew = "Update snapshot component grew during validation";
const char* const kComponentHash = "Update snapshot component hash differs";
const char* const kLocationsLimits = "Update source locations exceed their limits";
const char* const kLocationsSchema = "Update source locations schema is invalid";
const char* const kLocationInvalid = "Update source location is invalid";
const char* const kBackendIdentity = "Update settings backend identity is invalid";
const char* const kBackendType = "Update settings backend type is unsupported";

// Components are hashed in pieces: a component may be as large as the whole
// snapshot, and is never held in memory.
constexpr std::size_t kHashChunkBytes = 262144;

bool fails(QString* error, const char* text)
{
    if (error != nullptr)
        *error = QString::fromUtf8(text);
    return false;
}

// Entries of the folder besides "." and "..", hidden ones and special files
// included; nothing when it cannot be listed.
std::optional<qsizetype> entryCount(const QString& folder)
{
    const core::detail::OpenDirectory listing(::opendir(QFile::encodeName(folder).constData()));
    if (listing.get() == nullptr)
        return std::nullopt;
    qsizetype count = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ++count;
    }
    return count;
}

// A size within one component's bound, or nothing for any other value.
std::optional<qint64> componentSize(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double size = value.toDouble();
    if (std::trunc(size) != size || size < 0 || size > static_cast<double>(kUpdateSnapshotMaxBytes))
        return std::nullopt;
    return static_cast<qint64>(size);
}

// Hashes the component at `path`, which the receipt says holds `size` bytes,
// reading it as it stands now.
bool componentMatches(const QString& path, qint64 size, const QString& digest, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return fails(error, kComponentChanged);
    const core::detail::UniqueFd file = core::detail::openRegularFile(AT_FDCWD, name.constData(), &status);
    if (file.get() < 0 || status.st_size != size)
        return fails(error, kComponentChanged);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> chunk(kHashChunkBytes);
    qint64 total = 0;
    bool grew = false;
    const bool read = core::detail::readChunks(file.get(), chunk, [&](const char* bytes, std::size_t length) {
        total += static_cast<qint64>(length);
        // A file still being written is refused before more of it is read.
        grew = total > size;
        if (!grew)
            hash.addData(QByteArrayView(bytes, static_cast<qsizetype>(length)));
        return !grew;
    });
    if (grew)
        return fails(error, kComponentGrew);
    if (!read)
        return fails(error, kComponentUnreadable);
    if (total != size || QString::fromLatin1(hash.result().toHex()) != digest)
        return fails(error, kComponentHash);
    return true;
}

bool cleanLocation(const QJsonValue& value)
{
    const QString path = value.toString();
    return value.isString() && !path.isEmpty() && QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path &&
           !path.contains(QChar(u'\0'));
}

bool namedText(const QJsonValue& value)
{
    return value.isString() && !value.toString().isEmpty() && !value.toString().contains(QChar(u'\0'));
}

bool qtNumbering(const QJsonValue& value)
{
    return value.isDouble() && (value.toDouble() == 0 || value.toDouble() == 1);
}

bool soundSourceLocations(const QString& path, QString* error)
{
    const FenkUpdateFileRead file = readUpdateFile(path, 0, kUpdateSourceLocationsMaxBytes);
    if (file.kind != FenkUpdateFileRead::Kind::Read)
        return fails(error, kLocationsLimits);
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(file.bytes, &parsed);
    const QJsonObject locations = document.object();
    const QJsonValue schema = locations.value(QStringLiteral("schemaVersion"));
    if (parsed.error != QJsonParseError::NoError || !document.isObject() || !schema.isDouble() ||
        schema.toDouble() != 1)
        return fails(error, kLocationsSchema);
    for (const char* key : {"eventRecovery", "portableSettings", "profileSecurity", "sessionHistory",
                            "recoveryArchives"}) {
        if (!cleanLocation(locations.value(QString::fromLatin1(key))))
            return fails(error, kLocationInvalid);
    }
    const QJsonObject backend = locations.value(QStringLiteral("qtSettings")).toObject();
    for (const char* key : {"organization", "application", "fileName"}) {
        if (!namedText(backend.value(QString::fromLatin1(key))))
            return fails(error, kBackendIdentity);
    }
    if (!qtNumbering(backend.value(QStringLiteral("format"))) || !qtNumbering(backend.value(QStringLiteral("scope"))))
        return fails(error, kBackendType);
    return true;
}

} // namespace

bool fenkValidateUpdateDataSnapshot(const QString& snapshotFolder, const QString& installedVersion, QString* error)
{
    if (error != nullptr)
        error->clear();
    const QFileInfo folder(snapshotFolder);
    if (snapshotFolder.isEmpty() || !folder.isDir() || folder.isSymLink() ||
        folder.canonicalFilePath() != snapshotFolder)
        return fails(error, kPathInvalid);
    const QDir snapshot(snapshotFolder);
    const FenkUpdateFileRead receiptFile = readUpdateFile(
        snapshot.filePath(QString::fromLatin1(kUpdateSnapshotReceiptName)), 0, kUpdateSnapshotReceiptMaxBytes);
    if (receiptFile.kind != FenkUpdateFileRead::Kind::Read)
        return fails(error, kReceiptUnavailable);
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(receiptFile.bytes, &parsed);
    const QJsonObject receipt = document.object();
    const QJsonValue schema = receipt.value(QStringLiteral("schemaVersion"));
    const QJsonValue version = receipt.value(QStringLiteral("installedVersion"));
    const QJsonObject components = receipt.value(QStringLiteral("components")).toObject();
    if (parsed.error != QJsonParseError::NoError || !document.isObject() || !schema.isDouble() ||
        schema.toDouble() != 1 || !version.isString() || version.toString() != installedVersion ||
        components.isEmpty() || components.size() > kUpdateSnapshotMaxComponents)
        return fails(error, kReceiptIdentity);
    if (entryCount(snapshotFolder) != components.size() + 1)
        return fails(error, kUnexpectedFiles);
    // Anchored at the very end: a name or digest with a line feed after it
    // is refused too.
    static const QRegularExpression componentName(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9][a-z0-9._-]{0,95}")));
    static const QRegularExpression digestText(QRegularExpression::anchoredPattern(QStringLiteral("[a-f0-9]{64}")));
    qint64 total = 0;
    // A JSON object keeps its members in ascending name order.
    for (auto it = components.begin(); it != components.end(); ++it) {
        const QString name = it.key();
        if (!componentName.match(name).hasMatch() || name == QLatin1String(kUpdateSnapshotReceiptName) ||
            !it.value().isObject())
            return fails(error, kComponentInvalid);
        const QJsonObject entry = it.value().toObject();
        const std::optional<qint64> size = componentSize(entry.value(QStringLiteral("size")));
        const QJsonValue digest = entry.value(QStringLiteral("sha256"));
        if (!size || !digest.isString() || !digestText.match(digest.toString()).hasMatch())
            return fails(error, kComponentLimits);
        total += *size;
        if (total > kUpdateSnapshotMaxBytes)
            return fails(error, kDataLimit);
        if (!componentMatches(snapshot.filePath(name), *size, digest.toString(), error))
            return false;
    }
    const QString locations = QString::fromLatin1(kUpdateSourceLocationsName);
    if (components.contains(locations) && !soundSourceLocations(snapshot.filePath(locations), error))
        return false;
    return true;
}

} // namespace fenk::qtquick
