#include "platform/qt-quick/portable_settings.h"

#include "platform/qt-quick/settings_store.h"
#include "core/api/fenk_api.h"
#include "core/primitives/file_handles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fenk::qtquick {

namespace {

// Temporary names tried before a write gives up; a clash needs another
// writer choosing the same random name at the same moment.
constexpr int kTemporaryNameAttempts = 16;

qint64 sizeLimit()
{
    return fenk_settings_max_portable_bytes();
}

void insertSection(QJsonObject& document, const char* name, const QJsonObject& section)
{
    if (!section.isEmpty())
        document.insert(QLatin1String(name), section);
}

QJsonObject withMembers(QJsonObject section, const QJsonObject& members)
{
    for (auto it = members.constBegin(); it != members.constEnd(); ++it)
        section.insert(it.key(), it.value());
    return section;
}

QJsonObject mergedSection(QJsonObject base, const QJsonObject& overlay)
{
    for (auto it = overlay.constBegin(); it != overlay.constEnd(); ++it) {
        const QJsonValue existing = base.value(it.key());
        if (it.key().endsWith(QLatin1String("ByPlatform")) && it.value().isObject() && existing.isObject())
            base.insert(it.key(), withMembers(existing.toObject(), it.value().toObject()));
        else
            base.insert(it.key(), it.value());
    }
    return base;
}

// Writes `bytes` to a new file beside `path` and renames it over `path`.
bool replaceAtomically(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const QByteArray temporary =
            target + ".tmp-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written =
            core::detail::writeAll(fd, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))) &&
            ::fsync(fd) == 0;
        const bool closed = ::close(fd) == 0;
        if (!written || !closed || ::rename(temporary.constData(), target.constData()) != 0) {
            ::unlink(temporary.constData());
            return false;
        }
        return core::detail::syncFolder(folder.constData());
    }
    return false;
}

} // namespace

FenkPortableSettingsSections fenkPortableSettingsSections(const QJsonObject& root)
{
    FenkPortableSettingsSections sections;
    sections.media = object(root, QStringLiteral("media"));
    sections.application = object(root, QStringLiteral("application"));
    sections.appearance = object(root, QStringLiteral("appearance"));
    sections.playback = object(root, QStringLiteral("playback"));
    sections.search = object(root, QStringLiteral("search"));
    sections.audio = object(root, QStringLiteral("audio"));
    sections.diagnostics = object(root, QStringLiteral("diagnostics"));
    sections.recording = object(root, QStringLiteral("recording"));
    sections.remote = object(root, QStringLiteral("remote"));
    sections.audience = object(root, QStringLiteral("audience"));
    sections.filler = object(root, QStringLiteral("filler"));
    sections.statistics = object(root, QStringLiteral("statistics"));
    return sections;
}

QJsonObject fenkPortableSettingsDocument(const FenkPortableSettingsDocumentSections& sections,
                                         const FenkOperatorWorkspaceSettingsState& workspace)
{
    QJsonObject document{{QStringLiteral("version"), 1}};
    insertSection(document, "media",
                  withMembers(sections.media, fenkPortableOperatorMediaWorkspaceSettings(workspace)));
    insertSection(document, "application",
                  withMembers(sections.application, fenkPortableOperatorApplicationWorkspaceSettings(workspace)));
    insertSection(document, "interface", sections.interface);
    insertSection(document, "appearance", sections.appearance);
    insertSection(document, "statistics", sections.statistics);
    insertSection(document, "playback", sections.playback);
    insertSection(document, "audio", sections.audio);
    insertSection(document, "search", sections.search);
    insertSection(document, "recording", sections.recording);
    insertSection(document, "diagnostics", sections.diagnostics);
    insertSection(document, "remote", sections.remote);
    insertSection(document, "audience", sections.audience);
    insertSection(document, "filler", sections.filler);
    return document;
}

QJsonObject mergedPortableObjects(const QJsonObject& base, const QJsonObject& overlay)
{
    QJsonObject merged = base;
    for (auto it = overlay.constBegin(); it != overlay.constEnd(); ++it) {
        const QJsonValue existing = base.value(it.key());
        if (it.key() != QLatin1String("lyricSelections") && it.value().isObject() && existing.isObject())
            merged.insert(it.key(), mergedSection(existing.toObject(), it.value().toObject()));
        else
            merged.insert(it.key(), it.value());
    }
    return merged;
}

bool portableAbsolutePathIsValid(const QString& path)
{
    const QString trimmed = path.trimmed();
    return !trimmed.isEmpty() && !QDir::isRelativePath(trimmed);
}

std::mutex& portableSettingsWriteMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<QByteArray> readPortableSettingsBytes(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    // O_NOFOLLOW: a symbolic link at the path is never read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    const qint64 limit = sizeLimit();
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 1 || status.st_size > limit) {
        ::close(fd);
        return std::nullopt;
    }
    // The file may grow between the size check and the read: never take
    // more than one byte past the limit, and refuse what is over it.
    QByteArray bytes(static_cast<qsizetype>(limit + 1), Qt::Uninitialized);
    qsizetype total = 0;
    while (total < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + total, static_cast<size_t>(bytes.size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        total += got;
    }
    ::close(fd);
    if (total < 1 || total > limit)
        return std::nullopt;
    bytes.truncate(total);
    return bytes;
}

std::optional<QJsonObject> parsedPortableSettingsDocument(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

qint64 portableSettingsModifiedMs(const QString& path)
{
    struct stat status {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return static_cast<qint64>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
}

QVariantMap writePortableSettingsFile(const QString& path, const QJsonObject& document)
{
    const QVariantMap failed{{QStringLiteral("ok"), false}};
    const QFileInfo info(path);
    if (path.isEmpty() || info.isSymLink())
        return failed;
    if (!QDir().mkpath(info.absolutePath()))
        return failed;
    QJsonObject existing;
    if (const std::optional<QByteArray> bytes = readPortableSettingsBytes(path)) {
        if (const std::optional<QJsonObject> parsed = parsedPortableSettingsDocument(*bytes))
            existing = *parsed;
    }
    const QByteArray text = QJsonDocument(mergedPortableObjects(existing, document)).toJson(QJsonDocument::Indented);
    if (text.isEmpty() || text.size() > sizeLimit())
        return failed;
    if (!replaceAtomically(path, text))
        return failed;
    return QVariantMap{
        {QStringLiteral("ok"), true},
        {QStringLiteral("modified"), portableSettingsModifiedMs(path)},
        {QStringLiteral("bytes"), text},
    };
}

} // namespace fenk::qtquick
