#include "platform/qt-quick/mp3_tags.h"

#include "core/media/karaoke_provider.h"
#include "core/primitives/file_handles.h"
#include "tools/fenk-tagloom/src/lib.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fenk::qtquick {
namespace {

constexpr qint64 kHeaderBytes = 10;
// The tag library refuses a tag buffer above this; reading more would only
// hold a file's announced size (up to 256 MiB) in memory to be refused.
constexpr qint64 kLargestTagBytes = 16 * 1024 * 1024 + kHeaderBytes;
// Audio is streamed in chunks of this size, never loaded whole.
constexpr qint64 kCopyChunkBytes = 1024 * 1024;
constexpr int kTemporaryNameAttempts = 16;

const QString kInvalidTagBuffer = QStringLiteral("Invalid TagLoom input buffer");
const QString kSymbolicLink = QStringLiteral("MP3 is a symbolic link; open the file it points to and save that");
const QString kChangedDuringEdit = QStringLiteral("MP3 changed during metadata editing; replacement cancelled");

// The outcome of one tag-library call, copied out of its callback.
struct ProcessedTag {
    QJsonObject result;
    QByteArray output;
};

void receiveTagLoom(const char* document, size_t documentLength, const unsigned char* raw, size_t rawLength,
                    void* user)
{
    auto* processed = static_cast<ProcessedTag*>(user);
    processed->result =
        QJsonDocument::fromJson(QByteArray(document, qsizetype(documentLength))).object();
    if (rawLength > 0)
        processed->output = QByteArray(reinterpret_cast<const char*>(raw), qsizetype(rawLength));
}

void receiveTranscoded(const unsigned char* bytes, size_t length, void* user)
{
    *static_cast<QByteArray*>(user) = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(length));
}

QByteArray structuredTranscode(const QByteArray& document, std::uint32_t format)
{
    QByteArray encoded;
    if (!fenk_tagloom_transcode(reinterpret_cast<const unsigned char*>(document.constData()),
                                size_t(document.size()), format, receiveTranscoded, &encoded))
        return {};
    return encoded;
}

ProcessedTag fileError(const QString& text)
{
    return {QJsonObject{{QStringLiteral("error"), text}}, {}};
}

// Reads the leading tag region of `file` (positioned at its start) and hands
// it, with the edits when given, to the tag library.
ProcessedTag processTag(QFile& file, const QByteArray* edits)
{
    QByteArray tag = file.read(kHeaderBytes);
    if (file.error() != QFileDevice::NoError)
        return fileError(file.errorString());
    const std::int64_t extent =
        fenk_tagloom_extent(reinterpret_cast<const unsigned char*>(tag.constData()), size_t(tag.size()));
    // Refused before the rest is read: the header alone decides.
    if (extent < 0 || extent > kLargestTagBytes)
        return fileError(kInvalidTagBuffer);
    if (extent > tag.size()) {
        const QByteArray rest = file.read(extent - tag.size());
        if (file.error() != QFileDevice::NoError)
            return fileError(file.errorString());
        tag += rest;
    }
    ProcessedTag processed;
    fenk_tagloom_process(reinterpret_cast<const unsigned char*>(tag.constData()), size_t(tag.size()),
                         edits ? reinterpret_cast<const unsigned char*>(edits->constData()) : nullptr,
                         edits ? size_t(edits->size()) : 0, receiveTagLoom, &processed);
    return processed;
}

QByteArray editRequest(const QVariantMap& fields)
{
    QJsonObject request;
    for (const char* key : {"album", "artist", "comment", "genre", "title", "track", "year"})
        request.insert(QLatin1String(key), fields.value(QLatin1String(key)).toString());
    // QJsonObject writes its keys sorted, which is the order above.
    return structuredTranscode(QJsonDocument(request).toJson(QJsonDocument::Compact), 2);
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The new file beside the target; removed unless committed.
class ReplacementFile {
public:
    ReplacementFile(const QByteArray& target, mode_t permissions) : m_target(target)
    {
        for (int attempt = 0; attempt < kTemporaryNameAttempts && m_fd < 0; ++attempt) {
            m_path = target + ".tmp-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
            m_fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (m_fd < 0) {
            m_error = errnoText(errno);
            return;
        }
        // Set after creation, so the umask does not narrow the file's bits.
        if (::fchmod(m_fd, permissions) != 0)
            fail();
    }
    ~ReplacementFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_committed && !m_path.isEmpty())
            ::unlink(m_path.constData());
    }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool isOpen() const { return m_fd >= 0 && m_error.isEmpty(); }
    QString error() const { return m_error; }
    bool write(const QByteArray& bytes)
    {
        if (!core::detail::writeAll(m_fd, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
            return fail();
        return true;
    }
    bool commit(const QByteArray& folder)
    {
        if (::fsync(m_fd) != 0)
            return fail();
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0)
            return fail();
        if (::rename(m_path.constData(), m_target.constData()) != 0)
            return fail();
        m_committed = true;
        // The file is replaced from here on; a folder that cannot be synced
        // only leaves the rename less durable, and saying the save failed
        // would be false.
        core::detail::syncFolder(folder.constData());
        return true;
    }

private:
    bool fail()
    {
        m_error = errnoText(errno);
        return false;
    }

    QByteArray m_target;
    QByteArray m_path;
    int m_fd = -1;
    bool m_committed = false;
    QString m_error;
};

bool failWith(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QString localPathFromUrlText(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed);
    if (url.isValid() && url.isLocalFile())
        return url.toLocalFile();
    return trimmed;
}

bool fileEditorMp3Candidate(const QString& path)
{
    const QFileInfo info(path);
    if (info.suffix().compare(QStringLiteral("mp3"), Qt::CaseInsensitive) == 0)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(kHeaderBytes);
    if (head.startsWith("ID3"))
        return true;
    if (head.size() <= 3)
        return false;
    const auto b0 = std::uint8_t(head[0]);
    const auto b1 = std::uint8_t(head[1]);
    const auto b2 = std::uint8_t(head[2]);
    const int bitrateIndex = b2 >> 4;
    return b0 == 0xFF && (b1 & 0xE0) == 0xE0 && (b1 & 0x18) != 0x08 && (b1 & 0x06) != 0 && bitrateIndex != 0
        && bitrateIndex != 15 && ((b2 >> 2) & 3) != 3;
}

Id3TagReadResult readId3Tag(const QString& path)
{
    Id3TagReadResult read;
    read.tag.insert(QStringLiteral("path"), path);
    read.tag.insert(QStringLiteral("fileName"), QFileInfo(path).fileName());
    read.tag.insert(QStringLiteral("loaded"), false);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.tag.insert(QStringLiteral("error"), file.errorString());
        return read;
    }
    const ProcessedTag processed = processTag(file, nullptr);
    read.ok = processed.result.value(QStringLiteral("ok")).toBool(false);
    if (!read.ok) {
        read.tag.insert(QStringLiteral("error"), processed.result.value(QStringLiteral("error")).toString());
        return read;
    }
    const QJsonObject fields = processed.result.value(QStringLiteral("fields")).toObject();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        read.tag.insert(it.key(), it.value().toString());
    read.tag.insert(QStringLiteral("loaded"), processed.result.value(QStringLiteral("loaded")).toBool());
    QString provider = processed.result.value(QStringLiteral("karaokeProvider")).toString();
    QString source;
    if (processed.result.value(QStringLiteral("karaokeProviderPresent")).toBool()) {
        source = QStringLiteral("metadata");
    } else {
        const QByteArray stem = QFileInfo(path).completeBaseName().toUtf8();
        const fenk::core::KaraokeProviderParts parts =
            fenk::core::karaokeProviderFilenameParts(std::string_view(stem.constData(), size_t(stem.size())));
        provider = QString::fromStdString(parts.code);
        if (!provider.isEmpty())
            source = QStringLiteral("filename");
    }
    read.tag.insert(QStringLiteral("karaokeProvider"), provider);
    read.tag.insert(QStringLiteral("karaokeProviderSource"), source);
    read.audioOffset = qint64(processed.result.value(QStringLiteral("audioOffset")).toDouble(0));
    return read;
}

bool writeId3Tag(const QString& path, const QVariantMap& fields, QString* error)
{
    const QByteArray request = editRequest(fields);
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());

    // The replacement is renamed over the path itself: through a link it
    // would land wherever the link points, perhaps outside the folder.
    const int sourceFd = ::open(target.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (sourceFd < 0)
        return failWith(error, errno == ELOOP ? kSymbolicLink : errnoText(errno));
    struct stat before {};
    if (::fstat(sourceFd, &before) != 0) {
        const int failure = errno;
        ::close(sourceFd);
        return failWith(error, errnoText(failure));
    }
    if (!S_ISREG(before.st_mode)) {
        ::close(sourceFd);
        return failWith(error, QStringLiteral("MP3 is not a regular file"));
    }
    QFile source;
    if (!source.open(sourceFd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(sourceFd);
        return failWith(error, source.errorString());
    }
    const qint64 size = qint64(before.st_size);

    const ProcessedTag processed = processTag(source, &request);
    if (!processed.result.value(QStringLiteral("ok")).toBool(false))
        return failWith(error, processed.result.value(QStringLiteral("error")).toString());
    const qint64 audioOffset = qint64(processed.result.value(QStringLiteral("audioOffset")).toDouble(0));
    if (!source.seek(audioOffset))
        return failWith(error, QStringLiteral("Could not seek to MP3 audio data"));

    ReplacementFile replacement(target, before.st_mode & 07777);
    if (!replacement.isOpen())
        return failWith(error, replacement.error());
    if (!replacement.write(processed.output))
        return failWith(error, replacement.error());
    qint64 copied = 0;
    // One byte past what was there is enough to know the file grew; a
    // writer that keeps appending cannot keep the copy going.
    const qint64 expected = size - audioOffset;
    while (!source.atEnd() && copied <= expected) {
        const QByteArray chunk = source.read(std::min(kCopyChunkBytes, expected + 1 - copied));
        if (chunk.isEmpty())
            return failWith(error, QStringLiteral("Could not read MP3 audio data"));
        if (!replacement.write(chunk))
            return failWith(error, replacement.error());
        copied += chunk.size();
    }

    struct stat after {};
    struct stat now {};
    const bool unchanged = ::fstat(source.handle(), &after) == 0 && qint64(after.st_size) == size
        && copied == expected;
    // The path must still name the file that was read, not a link put there since.
    const bool samePath = ::lstat(target.constData(), &now) == 0 && S_ISREG(now.st_mode)
        && now.st_dev == before.st_dev && now.st_ino == before.st_ino;
    source.close();
    if (!unchanged)
        return failWith(error, kChangedDuringEdit);
    if (!samePath)
        return failWith(error, S_ISLNK(now.st_mode) ? kSymbolicLink : kChangedDuringEdit);
    if (!replacement.commit(QFile::encodeName(info.absolutePath())))
        return failWith(error, replacement.error());
    return true;
}

} // namespace fenk::qtquick
