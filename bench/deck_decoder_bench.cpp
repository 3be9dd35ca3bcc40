// The deck decoder against FFmpeg alone, on a five-minute 320 kbit/s MP3
// made with the ffmpeg program and read from memory:
// - decoding the whole file through the deck decoder (interleaved float
//   blocks with their start time, as the deck's processor receives them)
//   against libavformat and libavcodec decoding the same bytes;
// - 30 random seeks, from the call to the first block at the target (the
//   seek's reset, the thread's wake, av_seek_frame and the decode up to the
//   target), against av_seek_frame plus the decode of one frame.
// Both sides run in the same program on the same bytes; the ratios are
// printed after the table.

#include "platform/qt-quick/deck_decoder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSeekCount = 30;
constexpr qint64 kMediaMs = 300'000;
// A block handed over for a target starts at the target; one from the
// position before the seek almost never starts within this window of it.
constexpr std::int64_t kBlockWindowMicroseconds = 60'000;

const QByteArray& fiveMinuteMp3()
{
    static const QByteArray bytes = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("five.mp3"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("anoisesrc=duration=300:color=pink:amplitude=0.3:sample_rate=48000"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=330:duration=300:sample_rate=48000"),
                      QStringLiteral("-filter_complex"), QStringLiteral("[0][1]amerge=inputs=2"),
                      QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                      QStringLiteral("320k"), path});
        if (!ffmpeg.waitForFinished(300'000) || ffmpeg.exitCode() != 0) {
            std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
            std::abort();
        }
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    return bytes;
}

// What the deck decoder hands over, seen on its own thread.
struct BlockWatch {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    std::int64_t frames = 0;
    // The first block starting at or after `target` once armed.
    std::int64_t targetMicroseconds = -1;
    Clock::time_point firstAtTarget{};
    bool seenTarget = false;
};

void watch(fenk::qtquick::FenkDeckDecoder& decoder, BlockWatch& blocks)
{
    QObject::connect(
        &decoder, &fenk::qtquick::FenkDeckDecoder::audioBufferReceived, &decoder,
        [&blocks](const QAudioBuffer& buffer) {
            const Clock::time_point now = Clock::now();
            std::lock_guard lock(blocks.mutex);
            blocks.frames += buffer.frameCount();
            if (blocks.targetMicroseconds >= 0 && !blocks.seenTarget &&
                buffer.startTime() >= blocks.targetMicroseconds &&
                buffer.startTime() < blocks.targetMicroseconds + kBlockWindowMicroseconds) {
                blocks.seenTarget = true;
                blocks.firstAtTarget = now;
                blocks.changed.notify_all();
            }
        },
        Qt::DirectConnection);
    QObject::connect(
        &decoder, &fenk::qtquick::FenkDeckDecoder::endOfMedia, &decoder,
        [&blocks] {
            std::lock_guard lock(blocks.mutex);
            blocks.ended = true;
            blocks.changed.notify_all();
        },
        Qt::DirectConnection);
}

// libavformat over the bytes in memory, as the deck's reader does.
struct MemoryInput {
    const QByteArray* bytes = nullptr;
    std::int64_t position = 0;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    int stream = -1;

    static int read(void* opaque, std::uint8_t* buffer, int size)
    {
        auto& self = *static_cast<MemoryInput*>(opaque);
        const std::int64_t remaining = self.bytes->size() - self.position;
        if (remaining <= 0)
            return AVERROR_EOF;
        const int count = static_cast<int>(std::min<std::int64_t>(remaining, size));
        std::memcpy(buffer, self.bytes->constData() + self.position, static_cast<std::size_t>(count));
        self.position += count;
        return count;
    }
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence)
    {
        auto& self = *static_cast<MemoryInput*>(opaque);
        if (whence == AVSEEK_SIZE)
            return self.bytes->size();
        const std::int64_t base = (whence & 3) == SEEK_CUR ? self.position
                                  : (whence & 3) == SEEK_END ? self.bytes->size()
                                                             : 0;
        self.position = std::clamp<std::int64_t>(base + offset, 0, self.bytes->size());
        return self.position;
    }

    explicit MemoryInput(const QByteArray& source) : bytes(&source)
    {
        constexpr int kBufferBytes = 65'536;
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferBytes));
        AVIOContext* io = avio_alloc_context(buffer, kBufferBytes, 0, this, &MemoryInput::read, nullptr,
                                             &MemoryInput::seek);
        format = avformat_alloc_context();
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        avformat_open_input(&format, nullptr, nullptr, nullptr);
        avformat_find_stream_info(format, nullptr);
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
        avcodec_open2(codec, decoder, nullptr);
    }
    ~MemoryInput()
    {
        avcodec_free_context(&codec);
        AVIOContext* io = format->pb;
        avformat_close_input(&format);
        av_freep(&io->buffer);
        avio_context_free(&io);
    }

    // Decodes until one frame came out (or the end); the frame count.
    std::int64_t decodeFrames(AVPacket* packet, AVFrame* frame, bool justOne)
    {
        std::int64_t frames = 0;
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0) {
                while (avcodec_receive_frame(codec, frame) >= 0) {
                    frames += frame->nb_samples;
                    benchmark::DoNotOptimize(frame->extended_data[0][0]);
                }
            }
            av_packet_unref(packet);
            if (justOne && frames > 0)
                return frames;
        }
        avcodec_send_packet(codec, nullptr);
        while (avcodec_receive_frame(codec, frame) >= 0)
            frames += frame->nb_samples;
        return frames;
    }
};

void BM_DeckDecoderWholeFile(benchmark::State& state)
{
    const QByteArray& bytes = fiveMinuteMp3();
    std::int64_t frames = 0;
    for (auto _ : state) {
        BlockWatch blocks;
        fenk::qtquick::FenkDeckDecoder decoder;
        watch(decoder, blocks);
        QByteArray shared = bytes;
        QBuffer buffer(&shared);
        buffer.open(QIODevice::ReadOnly);
        // Without a handoff nothing paces the decoder: it decodes at full speed.
        decoder.setSource(&buffer, QUrl());
        decoder.play();
        std::unique_lock lock(blocks.mutex);
        blocks.changed.wait(lock, [&] { return blocks.ended; });
        frames = blocks.frames;
    }
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_DeckDecoderWholeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_LibavcodecWholeFile(benchmark::State& state)
{
    const QByteArray& bytes = fiveMinuteMp3();
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::int64_t frames = 0;
    for (auto _ : state) {
        MemoryInput input(bytes);
        frames = input.decodeFrames(packet, frame, false);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_LibavcodecWholeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

std::vector<qint64> seekTargetsMs()
{
    std::mt19937 random(30);
    std::uniform_int_distribution<qint64> within(1'000, kMediaMs - 5'000);
    std::vector<qint64> targets(kSeekCount);
    for (qint64& target : targets)
        target = within(random);
    return targets;
}

void reportMedianAndWorst(benchmark::State& state, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}

// One iteration is the 30 seeks; each is timed from the call to the first
// block handed over at its target.
void BM_DeckDecoderSeek(benchmark::State& state)
{
    const QByteArray& bytes = fiveMinuteMp3();
    const std::vector<qint64> targets = seekTargetsMs();
    std::vector<double> ms;
    for (auto _ : state) {
        BlockWatch blocks;
        fenk::qtquick::FenkDeckDecoder decoder;
        watch(decoder, blocks);
        QByteArray shared = bytes;
        QBuffer buffer(&shared);
        buffer.open(QIODevice::ReadOnly);
        decoder.setSource(&buffer, QUrl());
        decoder.play();
        {
            std::unique_lock lock(blocks.mutex);
            blocks.changed.wait(lock, [&] { return blocks.frames > 0; });
        }
        for (const qint64 target : targets) {
            // Paused, so no block of the old position is in flight when the
            // watch is armed; the seek then plays on, as a seek while playing.
            decoder.pause();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            {
                std::lock_guard lock(blocks.mutex);
                blocks.targetMicroseconds = target * 1000;
                blocks.seenTarget = false;
            }
            const Clock::time_point started = Clock::now();
            decoder.seek(target);
            decoder.play();
            std::unique_lock lock(blocks.mutex);
            blocks.changed.wait(lock, [&] { return blocks.seenTarget; });
            ms.push_back(std::chrono::duration<double, std::milli>(blocks.firstAtTarget - started).count());
        }
    }
    reportMedianAndWorst(state, ms);
}
BENCHMARK(BM_DeckDecoderSeek)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_AvSeekFramePlusOneDecode(benchmark::State& state)
{
    const QByteArray& bytes = fiveMinuteMp3();
    const std::vector<qint64> targets = seekTargetsMs();
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<double> ms;
    for (auto _ : state) {
        MemoryInput input(bytes);
        input.decodeFrames(packet, frame, true);
        for (const qint64 target : targets) {
            const Clock::time_point started = Clock::now();
            av_seek_frame(input.format, -1, target * 1000, AVSEEK_FLAG_BACKWARD);
            avcodec_flush_buffers(input.codec);
            input.decodeFrames(packet, frame, true);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    reportMedianAndWorst(state, ms);
}
BENCHMARK(BM_AvSeekFramePlusOneDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Prints the deck decoder's figures as multiples of FFmpeg's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string& name = run.run_name.function_name;
            m_seconds[name] = run.GetAdjustedRealTime();
            const auto median = run.counters.find("median_ms");
            if (median != run.counters.end())
                m_medianMs[name] = median->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto ratio = [](const std::map<std::string, double>& figures, const char* ours,
                              const char* reference) {
            const auto a = figures.find(ours);
            const auto b = figures.find(reference);
            if (a != figures.end() && b != figures.end() && b->second > 0)
                std::printf("%s: %.2fx %s\n", ours, a->second / b->second, reference);
        };
        ratio(m_seconds, "BM_DeckDecoderWholeFile", "BM_LibavcodecWholeFile");
        ratio(m_medianMs, "BM_DeckDecoderSeek", "BM_AvSeekFramePlusOneDecode");
    }

private:
    std::map<std::string, double> m_seconds;
    std::map<std::string, double> m_medianMs;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
