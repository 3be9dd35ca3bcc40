#include "platform/qt-quick/ffmpeg_audio_reader.h"

#include "platform/qt-quick/ffmpeg_io_source.h"

#include <QIODevice>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdio>
#include <limits>
#include <mutex>

namespace fenk::qtquick {
namespace {

// Big enough that a page-cached file is read in few calls, small enough that
// a slow source is checked for cancellation often.
constexpr int kIoBufferBytes = 65'536;

const QString kNoDecoderMessage = QStringLiteral("The installed multimedia backend cannot decode audio");

QString ffmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) < 0)
        std::snprintf(text, sizeof text, "FFmpeg error %d", code);
    return QString::fromUtf8(text);
}

// FFmpeg logs to standard error by default; every failure reaches the caller
// as a result instead, so its own log stays quiet.
void silenceFfmpegLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

int sourceBytesPerSample(int format)
{
    switch (av_get_packed_sample_fmt(static_cast<AVSampleFormat>(format))) {
    case AV_SAMPLE_FMT_U8:
        return 1;
    case AV_SAMPLE_FMT_S16:
        return 2;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_FLT:
        return 4;
    default:
        return 0;
    }
}

} // namespace

struct FfmpegAudioReader::State {
    AudioReaderStop stop;
    AudioReadStatus stopStatus = AudioReadStatus::Ok;

    FfmpegIoSource source;

    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    AVRational timeBase{1, 1};
    std::int64_t streamStart = 0;
    bool draining = false;
    std::int64_t nextStartMicroseconds = 0;
    std::int64_t skipUntilMicroseconds = 0;

    // The resampler is built for one input geometry and rebuilt when a frame
    // arrives in another.
    int resamplerFormat = -1;
    int resamplerRate = 0;
    AVChannelLayout resamplerLayout{};

    ~State()
    {
        swr_free(&resampler);
        av_channel_layout_uninit(&resamplerLayout);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io != nullptr) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // Any thread the reader runs on. Records why reading must end.
    bool mustStop()
    {
        if (stopStatus != AudioReadStatus::Ok)
            return true;
        if (stop.cancelled && stop.cancelled())
            stopStatus = AudioReadStatus::Cancelled;
        else if (std::chrono::steady_clock::now() >= stop.deadline)
            stopStatus = AudioReadStatus::DeadlineExpired;
        return stopStatus != AudioReadStatus::Ok;
    }

    static int readSource(void* opaque, std::uint8_t* buffer, int size)
    {
        auto& state = *static_cast<State*>(opaque);
        return state.mustStop() ? AVERROR_EXIT : state.source.read(buffer, size);
    }

    static std::int64_t seekSource(void* opaque, std::int64_t offset, int whence)
    {
        return static_cast<State*>(opaque)->source.seek(offset, whence);
    }

    AudioReadResult stopped() const { return {stopStatus, QString()}; }

    // Turns an FFmpeg failure into a result. Once a stop was recorded, any
    // failure is its echo: FFmpeg may report our refusal to read as an error
    // of its own.
    AudioReadResult failure(int code) const
    {
        if (stopStatus != AudioReadStatus::Ok)
            return stopped();
        return {AudioReadStatus::Failed, ffmpegErrorText(code)};
    }

    AudioReadResult open()
    {
        silenceFfmpegLog();
        if (mustStop())
            return stopped();
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
        if (buffer == nullptr)
            return failure(AVERROR(ENOMEM));
        io = avio_alloc_context(buffer, kIoBufferBytes, 0, this, &State::readSource, nullptr,
                                source.size() >= 0 ? &State::seekSource : nullptr);
        if (io == nullptr) {
            av_free(buffer);
            return failure(AVERROR(ENOMEM));
        }
        format = avformat_alloc_context();
        if (format == nullptr)
            return failure(AVERROR(ENOMEM));
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (const int opened = avformat_open_input(&format, nullptr, nullptr, nullptr); opened < 0)
            return failure(opened); // the context is freed on failure
        // Fills in what the container header left open and estimates the
        // duration; a stream it cannot complete may still decode.
        avformat_find_stream_info(format, nullptr);
        if (stopStatus != AudioReadStatus::Ok)
            return stopped();

        const AVCodec* decoder = nullptr;
        streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (streamIndex == AVERROR_STREAM_NOT_FOUND)
            return {AudioReadStatus::EndOfStream, QString()};
        if (streamIndex == AVERROR_DECODER_NOT_FOUND || decoder == nullptr)
            return {AudioReadStatus::Failed, kNoDecoderMessage};
        if (streamIndex < 0)
            return failure(streamIndex);
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            if (static_cast<int>(i) != streamIndex)
                format->streams[i]->discard = AVDISCARD_ALL;
        }
        const AVStream* stream = format->streams[streamIndex];
        timeBase = stream->time_base;
        streamStart = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;

        codec = avcodec_alloc_context3(decoder);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (codec == nullptr || packet == nullptr || frame == nullptr)
            return failure(AVERROR(ENOMEM));
        if (const int copied = avcodec_parameters_to_context(codec, stream->codecpar); copied < 0)
            return failure(copied);
        // Audio decodes far faster than real time on one thread; more would
        // only add start-up cost and cross-thread hand-offs.
        codec->thread_count = 1;
        codec->pkt_timebase = timeBase;
        if (const int opened = avcodec_open2(codec, decoder, nullptr); opened < 0)
            return failure(opened);
        return {AudioReadStatus::Ok, QString()};
    }

    bool isOpen() const { return codec != nullptr && avcodec_is_open(codec) > 0; }

    int prepareResampler(const AVFrame& decoded)
    {
        if (resampler != nullptr && decoded.format == resamplerFormat && decoded.sample_rate == resamplerRate &&
            av_channel_layout_compare(&decoded.ch_layout, &resamplerLayout) == 0)
            return 0;
        swr_free(&resampler);
        av_channel_layout_uninit(&resamplerLayout);
        AVChannelLayout input{};
        if (decoded.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&input, decoded.ch_layout.nb_channels);
        else if (const int copied = av_channel_layout_copy(&input, &decoded.ch_layout); copied < 0)
            return copied;
        AVChannelLayout output{};
        av_channel_layout_default(&output, decoded.ch_layout.nb_channels);
        int built = swr_alloc_set_opts2(&resampler, &output, AV_SAMPLE_FMT_FLT, decoded.sample_rate, &input,
                                        static_cast<AVSampleFormat>(decoded.format), decoded.sample_rate, 0,
                                        nullptr);
        av_channel_layout_uninit(&input);
        av_channel_layout_uninit(&output);
        if (built >= 0)
            built = swr_init(resampler);
        if (built < 0) {
            swr_free(&resampler);
            return built;
        }
        resamplerFormat = decoded.format;
        resamplerRate = decoded.sample_rate;
        return av_channel_layout_copy(&resamplerLayout, &decoded.ch_layout);
    }

    // Converts the decoded frame; false (with `code`) when it cannot.
    bool convert(DecodedAudioBlock& block, int& code)
    {
        const int channels = frame->ch_layout.nb_channels;
        if (channels < 1 || frame->sample_rate < 1 || frame->nb_samples < 1) {
            code = AVERROR_INVALIDDATA;
            return false;
        }
        if ((code = prepareResampler(*frame)) < 0)
            return false;
        const int capacity = swr_get_out_samples(resampler, frame->nb_samples);
        if (capacity < 0) {
            code = capacity;
            return false;
        }
        block.samples.resize(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(channels));
        auto* out = reinterpret_cast<std::uint8_t*>(block.samples.data());
        const int converted = swr_convert(resampler, &out, capacity,
                                          const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
        if (converted < 0) {
            code = converted;
            return false;
        }
        block.samples.resize(static_cast<std::size_t>(converted) * static_cast<std::size_t>(channels));
        block.sampleRate = frame->sample_rate;
        block.channelCount = channels;
        block.frameCount = converted;
        block.sourceBytesPerSample = sourceBytesPerSample(frame->format);

        const std::int64_t pts = frame->best_effort_timestamp;
        block.startMicroseconds =
            pts != AV_NOPTS_VALUE ? std::max<std::int64_t>(0, av_rescale_q(pts - streamStart, timeBase, AV_TIME_BASE_Q))
                                  : nextStartMicroseconds;
        nextStartMicroseconds =
            block.startMicroseconds + av_rescale(converted, AV_TIME_BASE, frame->sample_rate);
        return true;
    }

    // Drops what lies before the position a seek asked for.
    bool trimBeforeSkipPoint(DecodedAudioBlock& block)
    {
        if (skipUntilMicroseconds <= block.startMicroseconds)
            return true;
        const std::int64_t dropFrames =
            av_rescale(skipUntilMicroseconds - block.startMicroseconds, block.sampleRate, AV_TIME_BASE);
        if (dropFrames >= block.frameCount)
            return false;
        block.samples.erase(block.samples.begin(), block.samples.begin() + dropFrames * block.channelCount);
        block.frameCount -= dropFrames;
        block.startMicroseconds = skipUntilMicroseconds;
        return true;
    }

    AudioReadResult readBlock(DecodedAudioBlock& block)
    {
        for (;;) {
            if (mustStop())
                return stopped();
            if (!isOpen())
                return {AudioReadStatus::Failed, ffmpegErrorText(AVERROR(EINVAL))};
            const int received = avcodec_receive_frame(codec, frame);
            if (received == 0) {
                int code = 0;
                const bool converted = convert(block, code);
                av_frame_unref(frame);
                if (!converted)
                    return failure(code);
                if (!trimBeforeSkipPoint(block))
                    continue;
                skipUntilMicroseconds = 0;
                return {AudioReadStatus::Ok, QString()};
            }
            if (received == AVERROR_EOF)
                return {AudioReadStatus::EndOfStream, QString()};
            // A damaged frame is skipped, as a player would.
            if (received != AVERROR(EAGAIN) && received != AVERROR_INVALIDDATA)
                return failure(received);
            if (draining)
                return {AudioReadStatus::EndOfStream, QString()};

            const int demuxed = av_read_frame(format, packet);
            if (demuxed < 0 && stopStatus != AudioReadStatus::Ok)
                return stopped();
            if (demuxed == AVERROR_EOF || (demuxed < 0 && avio_feof(format->pb))) {
                draining = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (demuxed < 0)
                return failure(demuxed);
            if (packet->stream_index == streamIndex) {
                const int sent = avcodec_send_packet(codec, packet);
                if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
                    av_packet_unref(packet);
                    return failure(sent);
                }
            }
            av_packet_unref(packet);
        }
    }

    AudioReadResult seek(std::int64_t positionMicroseconds)
    {
        if (mustStop())
            return stopped();
        if (!isOpen())
            return {AudioReadStatus::Failed, ffmpegErrorText(AVERROR(EINVAL))};
        const std::int64_t position = std::max<std::int64_t>(0, positionMicroseconds);
        const std::int64_t target = streamStart + av_rescale_q(position, AV_TIME_BASE_Q, timeBase);
        const int moved = avformat_seek_file(format, streamIndex, std::numeric_limits<std::int64_t>::min(), target,
                                             target, 0);
        if (moved < 0)
            return failure(moved);
        avcodec_flush_buffers(codec);
        draining = false;
        nextStartMicroseconds = position;
        skipUntilMicroseconds = position;
        return {AudioReadStatus::Ok, QString()};
    }
};

FfmpegAudioReader::FfmpegAudioReader(AudioReaderStop stop) : m_state(std::make_unique<State>())
{
    m_state->stop = std::move(stop);
}

FfmpegAudioReader::~FfmpegAudioReader() = default;

AudioReadResult FfmpegAudioReader::openBytes(const QByteArray& bytes)
{
    if (m_state->format != nullptr || m_state->io != nullptr)
        return {AudioReadStatus::Failed, ffmpegErrorText(AVERROR(EINVAL))};
    m_state->source.bytes = bytes;
    return m_state->open();
}

AudioReadResult FfmpegAudioReader::openDevice(QIODevice& device)
{
    if (m_state->format != nullptr || m_state->io != nullptr || !device.isReadable())
        return {AudioReadStatus::Failed, ffmpegErrorText(AVERROR(EINVAL))};
    m_state->source.device = &device;
    m_state->source.deviceBase = device.isSequential() ? 0 : device.pos();
    return m_state->open();
}

AudioReadResult FfmpegAudioReader::readBlock(DecodedAudioBlock& block)
{
    return m_state->readBlock(block);
}

AudioReadResult FfmpegAudioReader::seek(std::int64_t positionMicroseconds)
{
    return m_state->seek(positionMicroseconds);
}

std::int64_t FfmpegAudioReader::durationMicroseconds() const
{
    const State& state = *m_state;
    if (!state.isOpen())
        return -1;
    const AVStream* stream = state.format->streams[state.streamIndex];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return av_rescale_q(stream->duration, state.timeBase, AV_TIME_BASE_Q);
    if (state.format->duration != AV_NOPTS_VALUE && state.format->duration > 0)
        return state.format->duration;
    return -1;
}

int FfmpegAudioReader::sampleRate() const
{
    return m_state->isOpen() ? m_state->codec->sample_rate : 0;
}

int FfmpegAudioReader::channelCount() const
{
    return m_state->isOpen() ? m_state->codec->ch_layout.nb_channels : 0;
}

} // namespace fenk::qtquick
