#include "platform/qt-quick/media_stream_probe.h"

#include "platform/qt-quick/ffmpeg_io_source.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <chrono>
#include <cstdint>
#include <mutex>

namespace fenk::qtquick {
namespace {

// A header container states its streams in its first kilobytes; a small
// buffer keeps a probe of a large in-memory file from copying more.
constexpr int kIoBufferBytes = 16'384;
// A headerless container is read until FFmpeg's analysis limits say its
// streams are known; this only bounds a source that stalls.
constexpr auto kProbeBudget = std::chrono::seconds(5);

struct ProbeSource {
    FfmpegIoSource io;
    std::function<bool()> cancelled;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + kProbeBudget;

    bool mustStop() const
    {
        return (cancelled && cancelled()) || std::chrono::steady_clock::now() >= deadline;
    }

    static int read(void* opaque, std::uint8_t* buffer, int size)
    {
        auto& source = *static_cast<ProbeSource*>(opaque);
        return source.mustStop() ? AVERROR_EXIT : source.io.read(buffer, size);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence)
    {
        return static_cast<ProbeSource*>(opaque)->io.seek(offset, whence);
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
                                         source.io.size() >= 0 ? &ProbeSource::seek : nullptr);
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
    source.io.bytes = bytes;
    source.cancelled = cancelled;
    return probe(source);
}

MediaStreamTracks probeMediaStreamsOfFile(const QString& path, const std::function<bool()>& cancelled)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential() || file.size() <= 0)
        return {};
    ProbeSource source;
    source.io.device = &file;
    source.cancelled = cancelled;
    return probe(source);
}

} // namespace fenk::qtquick
