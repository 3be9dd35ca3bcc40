#include "platform/qt-quick/media_stream_probe.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace fenk::qtquick {
namespace {

// A header container states its streams in its first kilobytes; a small
// buffer keeps a probe of a large in-memory file from copying more.
constexpr int kIoBufferBytes = 16'384;
// A headerless container is read until FFmpeg's analysis limits say its
// streams are known; this only bounds a source that stalls.
constexpr auto kProbeBudget = std::chrono::seconds(5);

// Exactly one source: shared bytes, or an open file.
struct ProbeSource {
    QByteArray bytes;
    std::int64_t bytesPosition = 0;
    QIODevice* device = nullptr;
    std::function<bool()> cancelled;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + kProbeBudget;

    bool mustStop() const
    {
        return (cancelled && cancelled()) || std::chrono::steady_clock::now() >= deadline;
    }

    std::int64_t size() const { return device == nullptr ? bytes.size() : device->size(); }

    static int read(void* opaque, std::uint8_t* buffer, int size)
    {
        auto& source = *static_cast<ProbeSource*>(opaque);
        if (source.mustStop())
            return AVERROR_EXIT;
        if (source.device == nullptr) {
            const std::int64_t remaining = source.bytes.size() - source.bytesPosition;
            if (remaining <= 0)
                return AVERROR_EOF;
            const int count = static_cast<int>(std::min<std::int64_t>(remaining, size));
            std::memcpy(buffer, source.bytes.constData() + source.bytesPosition, static_cast<std::size_t>(count));
            source.bytesPosition += count;
            return count;
        }
        const qint64 read = source.device->read(reinterpret_cast<char*>(buffer), size);
        if (read > 0)
            return static_cast<int>(read);
        return read == 0 || source.device->atEnd() ? AVERROR_EOF : AVERROR(EIO);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence)
    {
        auto& source = *static_cast<ProbeSource*>(opaque);
        const std::int64_t total = source.size();
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE)
            return total;
        const std::int64_t current = source.device == nullptr ? source.bytesPosition : source.device->pos();
        std::int64_t target = -1;
        if (whence == SEEK_SET)
            target = offset;
        else if (whence == SEEK_CUR)
            target = current + offset;
        else if (whence == SEEK_END)
            target = total + offset;
        if (target < 0 || target > total)
            return AVERROR(EINVAL);
        if (source.device == nullptr)
            source.bytesPosition = target;
        else if (!source.device->seek(target))
            return AVERROR(EIO);
        return target;
    }

    static int interrupt(void* opaque) { return static_cast<ProbeSource*>(opaque)->mustStop() ? 1 : 0; }
};

QString tagOf(const AVDictionary* metadata, const char* key)
{
    const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
    return entry != nullptr ? QString::fromUtf8(entry->value) : QString();
}

MediaStreamTrack trackOf(const AVStream& stream)
{
    QString language = tagOf(stream.metadata, "language");
    // "und" is the container's way of saying that no language is known.
    if (language == QLatin1String("und"))
        language.clear();
    return {language, tagOf(stream.metadata, "title")};
}

MediaStreamTracks probe(ProbeSource& source)
{
    // Every failure here becomes empty lists; FFmpeg's own log stays quiet.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    if (source.mustStop())
        return {};
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
    if (buffer == nullptr)
        return {};
    AVIOContext* io = avio_alloc_context(buffer, kIoBufferBytes, 0, &source, &ProbeSource::read, nullptr,
                                         source.size() >= 0 ? &ProbeSource::seek : nullptr);
    if (io == nullptr) {
        av_free(buffer);
        return {};
    }
    MediaStreamTracks tracks;
    AVFormatContext* format = avformat_alloc_context();
    if (format != nullptr) {
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->interrupt_callback = {&ProbeSource::interrupt, &source};
        // The context is freed by FFmpeg when the open fails.
        if (avformat_open_input(&format, nullptr, nullptr, nullptr) >= 0) {
            const bool headerless = (format->ctx_flags & AVFMTCTX_NOHEADER) != 0 || format->nb_streams == 0;
            if (headerless)
                avformat_find_stream_info(format, nullptr);
            if (!source.mustStop()) {
                for (unsigned i = 0; i < format->nb_streams; ++i) {
                    const AVStream& stream = *format->streams[i];
                    const AVMediaType type = stream.codecpar->codec_type;
                    if (type == AVMEDIA_TYPE_VIDEO && (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
                        tracks.video.push_back(trackOf(stream));
                    else if (type == AVMEDIA_TYPE_SUBTITLE)
                        tracks.subtitle.push_back(trackOf(stream));
                }
            }
            avformat_close_input(&format);
        }
    }
    av_freep(&io->buffer);
    avio_context_free(&io);
    return tracks;
}

} // namespace

MediaStreamTracks probeMediaStreamsOfBytes(const QByteArray& bytes, const std::function<bool()>& cancelled)
{
    if (bytes.isEmpty())
        return {};
    ProbeSource source;
    source.bytes = bytes;
    source.cancelled = cancelled;
    return probe(source);
}

MediaStreamTracks probeMediaStreamsOfFile(const QString& path, const std::function<bool()>& cancelled)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential() || file.size() <= 0)
        return {};
    ProbeSource source;
    source.device = &file;
    source.cancelled = cancelled;
    return probe(source);
}

} // namespace fenk::qtquick
