#include "platform/qt-quick/identity_migration.h"

#include "platform/qt-quick/profile_security.h"
#include "platform/qt-quick/startup_diagnostics.h"
#include "core/primitives/file_handles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fenk::qtquick::ostrand {
namespace {

const char* const kCannotReadLegacySettings = "Cannot read legacy settings.";
const char* const kCannotCreateSettingsDirectory = "Cannot create settings directory.";
const char* const kMigrationActive = "Another identity migration is active.";
const char* const kLegacyRootIrregular = "Legacy data root is not a regular directory.";
const char* const kNewRootLink = "New data root is a symbolic link.";
const char* const kNewRootNotDirectory = "New data root is not a directory.";
const char* const kCannotCreateParent = "Cannot create migration parent.";
const char* const kCannotStage = "Cannot stage identity migration.";
const char* const kIrregularLegacyData = "Legacy data contains links, special files or too many entries.";
const char* const kLegacyApplicationRunning = "Close the legacy application before migrating its data.";
const char* const kCannotStageDirectory = "Cannot stage legacy data directory.";
const char* const kCannotCopyFile = "Cannot copy legacy data file.";
const char* const kLegacyDataChanged = "Legacy data changed during migration.";
const char* const kNewRootChanged = "New data root changed during migration.";
const char* const kCannotPublish = "Cannot publish migrated data.";
const char* const kCannotPersistSettings = "Cannot persist migrated settings.";
const char* const kCannotPersistReceipt = "Cannot persist migration receipt.";

const char* const kUnreadableEnvelope = "Profile security migration refused an unreadable envelope.";
const char* const kMigrationComplete = "Ostrand identity migration complete: ";

const QStandardPaths::StandardLocation kMigratedLocations[] = {
    QStandardPaths::AppDataLocation,
    QStandardPaths::AppLocalDataLocation,
    QStandardPaths::AppConfigLocation,
};

bool fail(QString* error, const char* reason)
{
    if (error != nullptr)
        *error = QString::fromLatin1(reason);
    return false;
}

void setCurrentIdentity()
{
    QCoreApplication::setOrganizationName(QString::fromLatin1(kCurrentOrganizationName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(kCurrentOrganizationDomain));
}

// A lock file that counts as free only once its owner process is gone. Qt's
// default stale time would hand over a lock older than 30 s while its owner
// still runs: a long migration, or the former program holding its lock for
// a whole session.
std::unique_ptr<QLockFile> heldLock(const QString& path)
{
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

struct Seen {
    qint64 sizeBytes = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    friend bool operator==(const Seen&, const Seen&) = default;
};

std::optional<Seen> seenNow(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return Seen{status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

struct Listed {
    QString relativePath;
    bool folder = false;
    Seen seen;
};

// Large enough that a file of a few hundred MiB takes a few hundred calls.
constexpr std::size_t kCopyChunkBytes = 1 << 20;

// Copies the former file into a new file at `copyPath`, with the former
// file's permission bits, and gives the SHA-256 of the bytes copied: the
// former file is read once for both. Nothing when either side fails.
std::optional<QByteArray> copiedDigest(const QString& legacyPath, const QString& copyPath, std::vector<char>& buffer)
{
    const core::detail::UniqueFd in(::open(QFile::encodeName(legacyPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (in.get() < 0 || ::fstat(in.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    core::detail::UniqueFd out(::open(QFile::encodeName(copyPath).constData(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, status.st_mode & 0777));
    if (out.get() < 0 || ::fchmod(out.get(), status.st_mode & 0777) != 0)
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const bool copied = core::detail::readChunks(in.get(), buffer, [&](const char* bytes, std::size_t length) {
        hash.addData(QByteArrayView(bytes, static_cast<qsizetype>(length)));
        return core::detail::writeAll(out.get(), std::string_view(bytes, length));
    });
    if (!copied || ::close(out.release()) != 0)
        return std::nullopt;
    return hash.result();
}

std::optional<QByteArray> digestOf(const QString& path, std::vector<char>& buffer)
{
    const core::detail::UniqueFd in(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0)
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const bool read = core::detail::readChunks(in.get(), buffer, [&](const char* bytes, std::size_t length) {
        hash.addData(QByteArrayView(bytes, static_cast<qsizetype>(length)));
        return true;
    });
    return read ? std::optional<QByteArray>(hash.result()) : std::nullopt;
}

bool isEmptyFolder(const QString& path)
{
    return QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

bool copyLegacyData(const QString& legacyRoot, const QString& newRoot, QString* error)
{
    if (legacyRoot == newRoot)
        return true;
    const QFileInfo legacyInfo(legacyRoot);
    if (!legacyInfo.exists() && !legacyInfo.isSymLink())
        return true;
    if (legacyInfo.isSymLink() || !legacyInfo.isDir())
        return fail(error, kLegacyRootIrregular);
    const QFileInfo newInfo(newRoot);
    if (newInfo.isSymLink())
        return fail(error, kNewRootLink);
    if (newInfo.exists()) {
        if (!newInfo.isDir())
            return fail(error, kNewRootNotDirectory);
        // Data already there is never overwritten.
        if (!isEmptyFolder(newRoot))
            return true;
    }
    const QString parent = newInfo.absolutePath();
    if (!QDir().mkpath(parent))
        return fail(error, kCannotCreateParent);
    // Owner-only, removed with its partial copy unless published; a folder
    // left by a crash keeps its random name and is never reused.
    QTemporaryDir staging(QDir(parent).filePath(QStringLiteral(".ostrand-migration-XXXXXX")));
    if (!staging.isValid())
        return fail(error, kCannotStage);

    std::vector<std::unique_ptr<QLockFile>> heldLocks;
    std::vector<Listed> listed;
    const QDir legacy(legacyRoot);
    int entries = 0;
    QDirIterator walk(legacyRoot, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QFileInfo entry = walk.fileInfo();
        if (++entries > kMaximumLegacyEntries || entry.isSymLink() || !(entry.isDir() || entry.isFile()))
            return fail(error, kIrregularLegacyData);
        if (entry.isFile() && entry.fileName().endsWith(u".lock")) {
            // Held until the copy ends; releasing removes the file.
            std::unique_ptr<QLockFile> lock = heldLock(path);
            if (!lock)
                return fail(error, kLegacyApplicationRunning);
            heldLocks.push_back(std::move(lock));
            continue;
        }
        Listed item{legacy.relativeFilePath(path), entry.isDir(), {}};
        if (!item.folder) {
            const std::optional<Seen> seen = seenNow(path);
            if (!seen)
                return fail(error, kIrregularLegacyData);
            item.seen = *seen;
        }
        listed.push_back(std::move(item));
    }

    const QDir target(staging.path());
    std::vector<char> buffer(kCopyChunkBytes);
    for (const Listed& item : listed) {
        const QString copyPath = target.filePath(item.relativePath);
        if (item.folder) {
            if (!QDir().mkpath(copyPath))
                return fail(error, kCannotStageDirectory);
            continue;
        }
        const QString legacyPath = legacy.filePath(item.relativePath);
        if (!QDir().mkpath(QFileInfo(copyPath).absolutePath()))
            return fail(error, kCannotCopyFile);
        const std::optional<QByteArray> copied = copiedDigest(legacyPath, copyPath, buffer);
        if (!copied)
            return fail(error, kCannotCopyFile);
        // The copy is good only when the former file is still the one the
        // walk saw and the copy on disk holds the bytes read from it.
        if (seenNow(legacyPath) != item.seen || digestOf(copyPath, buffer) != copied)
            return fail(error, kLegacyDataChanged);
    }

    if (QFileInfo(newRoot).isDir() && !QDir().rmdir(newRoot))
        return fail(error, kNewRootChanged);
    if (std::rename(QFile::encodeName(staging.path()).constData(), QFile::encodeName(newRoot).constData()) != 0)
        return fail(error, kCannotPublish);
    staging.setAutoRemove(false);
    return true;
}

bool migrateIdentity(const QString& formerDomain, bool isolated, QString* error)
{
    const QString applicationName = QCoreApplication::applicationName();
    setCurrentIdentity();
    if (isolated)
        return true;
    const QString receipt = QString::fromLatin1(kMigrationReceiptKey);
    if (QSettings().value(receipt).toBool())
        return true;

    QCoreApplication::setOrganizationName(QString::fromLatin1(kFormerOrganizationName));
    QCoreApplication::setOrganizationDomain(formerDomain);
    std::map<QString, QVariant> formerValues;
    QSettings::Status formerStatus = QSettings::NoError;
    {
        const QSettings former;
        for (const QString& key : former.allKeys())
            formerValues.emplace(key, former.value(key));
        formerStatus = former.status();
    }
    std::vector<QString> legacyRoots;
    for (const QStandardPaths::StandardLocation location : kMigratedLocations)
        legacyRoots.push_back(QStandardPaths::writableLocation(location));
    setCurrentIdentity();
    if (formerStatus != QSettings::NoError)
        return fail(error, kCannotReadLegacySettings);

    QSettings current;
    if (current.value(receipt).toBool())
        return true;
    const QString settingsFolder = QFileInfo(current.fileName()).absolutePath();
    if (!QDir().mkpath(settingsFolder))
        return fail(error, kCannotCreateSettingsDirectory);
    const std::unique_ptr<QLockFile> migrationLock =
        heldLock(QDir(settingsFolder).filePath(applicationName + QStringLiteral(".ostrand-migration.lock")));
    if (!migrationLock)
        return fail(error, kMigrationActive);

    for (std::size_t i = 0; i < legacyRoots.size(); ++i) {
        if (!copyLegacyData(legacyRoots[i], QStandardPaths::writableLocation(kMigratedLocations[i]), error))
            return false;
    }
    for (const auto& [key, value] : formerValues) {
        if (!current.contains(key))
            current.setValue(key, value);
    }
    current.sync();
    if (current.status() != QSettings::NoError)
        return fail(error, kCannotPersistSettings);
    current.setValue(receipt, true);
    current.sync();
    if (current.status() != QSettings::NoError)
        return fail(error, kCannotPersistReceipt);
    return true;
}

int convertProfileSecurityStore()
{
    using State = FenkProfileSecurityFile::State;
    constexpr int kFailed = 2;
    const QString path = fenkProfileSecurityStorePath(QString());
    const FenkProfileSecurityFile file = readProfileSecurityStoreFile(path);
    if (file.state == State::CannotOpen)
        return kFailed;
    if (file.state == State::Unreadable) {
        std::fprintf(stderr, "%s\n", kUnreadableEnvelope);
        return kFailed;
    }
    if (file.state == State::Opened && file.formerEnvelope &&
        !writeProfileSecurityStoreFile(path, profileSecurityEnvelope(file.inner), QJsonDocument::Compact))
        return kFailed;
    const QByteArray line = kMigrationComplete + QSettings().fileName().toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace fenk::qtquick::ostrand
