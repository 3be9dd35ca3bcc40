#include "platform/qt-quick/karaoke_zip_preparation.h"

#include "platform/qt-quick/zip_member_extraction.h"
#include "core/text/text_normalization.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <exception>
#include <fstream>
#include <stdexcept>

namespace {

// The end record alone takes 22 bytes; anything smaller is no archive.
constexpr qint64 kMinArchiveBytes = 22;
constexpr qint64 kMaxArchiveBytes = 536'870'912;

QJsonObject memberIdentity(const fenk::core::KaraokeZipMember& member)
{
    return {
        {QStringLiteral("name"),
         QString::fromUtf8(member.name.data(), static_cast<qsizetype>(member.name.size()))},
        {QStringLiteral("crc32"), static_cast<double>(member.crc32)},
        {QStringLiteral("bytes"), static_cast<double>(member.uncompressedSize)},
    };
}

// Streams one member into `name` inside the staging folder.
QString stageMember(QFile& archive, const QTemporaryDir& staging, const QString& name,
                    const fenk::core::KaraokeZipMember& member, const std::shared_ptr<std::atomic<bool>>& cancel)
{
    QFile target(staging.filePath(name));
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("Unable to create ZIP staging asset");
    if (QString failure = fenkExtractZipMember(archive, target, member, cancel); !failure.isEmpty())
        return failure;
    if (!target.flush())
        return QStringLiteral("Unable to flush ZIP staging asset");
    target.close();
    return {};
}

} // namespace

QJsonObject fenkKaraokeZipIdentity(const fenk::core::KaraokeZipPair& pair)
{
    return {{QStringLiteral("audio"), memberIdentity(pair.audio)},
            {QStringLiteral("graphics"), memberIdentity(pair.graphics)}};
}

FenkZipPreparation fenkPrepareKaraokeZip(const QString& archivePath, const std::shared_ptr<std::atomic<bool>>& cancel,
                                         const QJsonObject& expectedIdentity)
{
    const auto cancelled = [&cancel] { return cancel && cancel->load(); };
    FenkZipPreparation result;
    if (cancelled()) {
        result.error = QStringLiteral("ZIP preparation cancelled");
        return result;
    }
    const QFileInfo info(archivePath);
    if (!info.isFile() || info.isSymLink() || info.size() < kMinArchiveBytes || info.size() > kMaxArchiveBytes) {
        result.error = QStringLiteral("Karaoke ZIP must be a bounded regular file");
        return result;
    }
    result.archivePath = info.canonicalFilePath();

    try {
        const QByteArray utf8 = result.archivePath.toUtf8();
        std::ifstream input(
            fenk::core::pathFromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))),
            std::ios::in | std::ios::binary);
        if (!input.is_open())
            throw std::runtime_error("Unable to open karaoke ZIP");
        result.pair = fenk::core::readKaraokeZipDirectory(input, static_cast<std::uint64_t>(info.size()), cancelled);
    } catch (const std::exception& failure) {
        result.error = QString::fromUtf8(failure.what());
        return result;
    }

    if (!expectedIdentity.isEmpty() && fenkKaraokeZipIdentity(result.pair) != expectedIdentity) {
        result.error = QStringLiteral("Karaoke archive members changed since the saved performance");
        return result;
    }

    // Dropped on every way out but success, which deletes whatever was staged.
    auto staging = std::make_shared<QTemporaryDir>();
    if (!staging->isValid()) {
        result.error = QStringLiteral("Unable to create ZIP staging directory");
        return result;
    }
    QFile archive(result.archivePath);
    if (!archive.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Unable to reopen karaoke ZIP");
        return result;
    }
    const QString audioName = QStringLiteral("audio.mp3");
    const QString graphicsName = QStringLiteral("graphics.cdg");
    for (const auto& [name, member] : {std::pair{audioName, &result.pair.audio},
                                       std::pair{graphicsName, &result.pair.graphics}}) {
        if (QString failure = stageMember(archive, *staging, name, *member, cancel); !failure.isEmpty()) {
            result.error = failure;
            return result;
        }
    }
    if (cancelled()) {
        result.error = QStringLiteral("ZIP preparation cancelled");
        return result;
    }
    result.audioPath = staging->filePath(audioName);
    result.graphicsPath = staging->filePath(graphicsName);
    result.stagingDirectory = std::move(staging);
    return result;
}
