#include "platform/qt-quick/playback_preparation_work.h"

#include "platform/qt-quick/media_preload.h"
#include "platform/qt-quick/ultrastar_preparation.h"
#include "core/api/fenk_api.h"

#include <QByteArray>
#include <QFile>

#include <vector>

namespace fenk::qtquick {
namespace {

constexpr qint64 kReadChunkBytes = 65'536;

QVariantMap failure(const QString& text)
{
    return {{QStringLiteral("error"), text}};
}

// qualifyPreparedAudio's map, its refusal turned into an error text.
QVariantMap qualified(const QByteArray& bytes, const MediaCancelFlag& cancel)
{
    QVariantMap result = qualifyPreparedAudio(bytes, cancel);
    if (result.value(QStringLiteral("cancelled")).toBool())
        return result;
    if (!result.value(QStringLiteral("ok")).toBool())
        return failure(result.value(QStringLiteral("reason")).toString());
    return result;
}

} // namespace

PlaybackAudioRead readBoundedPlaybackAudio(const QString& path, PlaybackAudioSource source,
                                           const std::shared_ptr<std::atomic<bool>>& cancel)
{
    const bool archive = source == PlaybackAudioSource::KaraokeArchive;
    const QString unreadable =
        archive ? QStringLiteral("Unable to read bounded ZIP audio") : QStringLiteral("Unable to read bounded UltraStar audio");
    // A staged file that does not open is no size problem: it has a text of its own.
    const QString openFailed = archive ? QStringLiteral("Unable to open staged ZIP audio") : unreadable;
    const QString tooLarge = archive ? QStringLiteral("ZIP audio exceeds the existing 256 MiB preload bound") : unreadable;
    const QString cancelled =
        archive ? QStringLiteral("ZIP playback preparation cancelled") : QStringLiteral("UltraStar preparation cancelled");
    const qint64 minimumBytes = archive ? 0 : 1;

    PlaybackAudioRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = openFailed;
        return read;
    }
    const qint64 size = file.size();
    if (size < minimumBytes || size > kMediaPreloadLimitBytes) {
        read.error = tooLarge;
        return read;
    }
    read.bytes.reserve(size);
    std::vector<char> chunk(kReadChunkBytes);
    while (!file.atEnd()) {
        if (cancel && cancel->load()) {
            read.error = cancelled;
            read.bytes = QByteArray();
            return read;
        }
        const qint64 got = file.read(chunk.data(), kReadChunkBytes);
        if (got <= 0 || file.error() != QFileDevice::NoError || read.bytes.size() + got > kMediaPreloadLimitBytes) {
            read.error = unreadable;
            read.bytes = QByteArray();
            return read;
        }
        read.bytes.append(chunk.data(), got);
    }
    return read;
}

QVariantMap archivePlaybackWork(const QString& path, const std::shared_ptr<std::atomic<bool>>& cancel,
                                FenkZipPreparation& preparation, const QJsonObject& expectedIdentity)
{
    preparation = fenkPrepareKaraokeZip(path, cancel, expectedIdentity);
    if (!preparation.error.isEmpty())
        return failure(preparation.error);
    const PlaybackAudioRead audio =
        readBoundedPlaybackAudio(preparation.audioPath, PlaybackAudioSource::KaraokeArchive, cancel);
    if (!audio.error.isEmpty())
        return failure(audio.error);
    return qualified(audio.bytes, cancel);
}

QVariantMap ultraStarPlaybackWork(const QString& path, const std::shared_ptr<std::atomic<bool>>& cancel)
{
    const FenkUltraStarPreparation song = fenkPrepareUltraStar(path, cancel);
    if (!song.error.isEmpty())
        return failure(song.error);
    if (cancel && cancel->load())
        return failure(QStringLiteral("UltraStar preparation cancelled"));
    const PlaybackAudioRead audio = readBoundedPlaybackAudio(song.audioPath, PlaybackAudioSource::UltraStarSong, cancel);
    if (!audio.error.isEmpty())
        return failure(audio.error);
    QVariantMap result = qualified(audio.bytes, cancel);
    if (!result.value(QStringLiteral("ok")).toBool())
        return result;
    std::int64_t endMs = -1;
    fenk_lyric_timeline_playback_end_ms(song.timeline.get(), &endMs);
    result.insert(QStringLiteral("startMs"),
                  static_cast<double>(fenk_lyric_timeline_playback_start_ms(song.timeline.get())));
    result.insert(QStringLiteral("endMs"), static_cast<double>(endMs));
    return result;
}

} // namespace fenk::qtquick
