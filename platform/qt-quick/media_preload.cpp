#include "platform/qt-quick/media_preload.h"

#include "platform/qt-quick/audio_probe.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

namespace fenk::qtquick {
namespace {

constexpr qint64 kPreloadChunkBytes = 1'048'576;

bool cancelled(const MediaCancelFlag& cancel)
{
    return cancel && cancel->load(std::memory_order_acquire);
}

QVariantMap cancelledResult()
{
    return {{QStringLiteral("cancelled"), true}};
}

QVariantMap failedResult(const QString& reason)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("reason"), reason}};
}

} // namespace

QVariantMap readMediaPreload(const QString& path, qint64 maximumBytes, const MediaCancelFlag& cancel)
{
    if (cancelled(cancel))
        return cancelledResult();
    QFile file(path);
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable())
        return failedResult(QStringLiteral("unreadable"));
    const qint64 size = info.size();
    if (size < 1 || size > maximumBytes) {
        QVariantMap refused = failedResult(QStringLiteral("size"));
        refused.insert(QStringLiteral("bytes"), size);
        return refused;
    }
    if (cancelled(cancel))
        return cancelledResult();
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return failedResult(QStringLiteral("open"));

    QByteArray bytes;
    bytes.resize(size);
    char* const data = bytes.data();
    qint64 offset = 0;
    while (offset < size) {
        if (cancelled(cancel))
            return cancelledResult();
        const qint64 read = file.read(data + offset, std::min(kPreloadChunkBytes, size - offset));
        if (read <= 0)
            return failedResult(QStringLiteral("short-read"));
        offset += read;
    }
    if (cancelled(cancel))
        return cancelledResult();
    if (file.size() != size || !file.atEnd())
        return failedResult(QStringLiteral("changed"));
    return {{QStringLiteral("ok"), true}, {QStringLiteral("bytes"), bytes}};
}

QVariantMap readQualifiedAudioPreload(const QString& path, qint64 maximumBytes, const MediaCancelFlag& cancel)
{
    if (cancelled(cancel))
        return cancelledResult();
    if (QFileInfo(path).isSymLink())
        return failedResult(QStringLiteral("Audio symlinks are not supported"));
    const QVariantMap read = readMediaPreload(path, maximumBytes, cancel);
    if (!read.value(QStringLiteral("ok")).toBool())
        return read;
    return qualifyPreparedAudio(read.value(QStringLiteral("bytes")).toByteArray(), cancel);
}

QVariantMap qualifyPreparedAudio(const QByteArray& bytes, const MediaCancelFlag& cancel)
{
    const AudioProbeResult probe = probeAudioBytes(bytes, [&cancel] { return cancelled(cancel); });
    if (probe.status == AudioProbeStatus::Cancelled || cancelled(cancel))
        return cancelledResult();
    if (probe.status != AudioProbeStatus::Decoded)
        return failedResult(QStringLiteral("Audio cannot be decoded: %1").arg(probe.message));
    return {{QStringLiteral("ok"), true}, {QStringLiteral("bytes"), bytes}};
}

bool isStandaloneVideoMediaPath(const QString& path)
{
    static const QStringList videoSuffixes{QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mov"),
                                           QStringLiteral("mkv"), QStringLiteral("webm"), QStringLiteral("avi")};
    return videoSuffixes.contains(QFileInfo(path).suffix().toLower());
}

} // namespace fenk::qtquick
