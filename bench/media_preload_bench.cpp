// Whole-file preload reads against the plain system calls they wrap, and the
// audio probe against the ffprobe program on the same files.

#include "platform/qt-quick/audio_probe.h"
#include "platform/qt-quick/media_preload.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace fenk::qtquick;

constexpr qint64 kFileBytes = 200 * 1'048'576;

struct Material {
    QTemporaryDir dir;
    QString big;
    QString mp3;
    QString m4a;
    QByteArray mp3Bytes;
    QByteArray m4aBytes;
};

bool runFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, QStringList{u"-v"_s, u"error"_s, u"-y"_s} + arguments);
    return ffmpeg.waitForFinished(300'000) && ffmpeg.exitCode() == 0;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Made once: a 200 MiB file of varied bytes (read once so it is page-cached)
// and a five-minute tone in MP3 and M4A.
Material& material()
{
    static Material* made = [] {
        auto* m = new Material;
        m->big = m->dir.filePath(u"big.bin"_s);
        {
            QFile file(m->big);
            file.open(QIODevice::WriteOnly);
            QByteArray chunk(1'048'576, '\0');
            for (qint64 i = 0; i < kFileBytes / chunk.size(); ++i) {
                for (qsizetype j = 0; j < chunk.size(); j += 4096)
                    chunk[j] = static_cast<char>(i + j / 4096);
                file.write(chunk);
            }
        }
        readAll(m->big);
        const QStringList tone{u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=300:sample_rate=44100"_s,
                               u"-ac"_s, u"2"_s};
        m->mp3 = m->dir.filePath(u"five-minutes.mp3"_s);
        m->m4a = m->dir.filePath(u"five-minutes.m4a"_s);
        runFfmpeg(tone + QStringList{u"-c:a"_s, u"libmp3lame"_s, m->mp3});
        runFfmpeg(tone + QStringList{u"-c:a"_s, u"aac"_s, m->m4a});
        m->mp3Bytes = readAll(m->mp3);
        m->m4aBytes = readAll(m->m4a);
        return m;
    }();
    return *made;
}

void BM_ReadMediaPreload(benchmark::State& state)
{
    const QString path = material().big;
    for (auto _ : state) {
        const QVariantMap result = readMediaPreload(path, kMediaPreloadLimitBytes, nullptr);
        if (!result.value(u"ok"_s).toBool())
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_ReadMediaPreload)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: open, read(2) in 1 MiB chunks into a buffer allocated once.
void BM_PlainReadLoop(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(material().big);
    std::unique_ptr<char[]> buffer(new char[kFileBytes]);
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        qint64 offset = 0;
        while (offset < kFileBytes) {
            const ssize_t read = ::read(fd, buffer.get() + offset, std::min<qint64>(1'048'576, kFileBytes - offset));
            if (read <= 0)
                break;
            offset += read;
        }
        ::close(fd);
        benchmark::DoNotOptimize(buffer.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_PlainReadLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same loop into a buffer allocated for each read, as a whole-file
// preload must: the difference to the loop above is the cost of faulting in
// 200 MiB of fresh pages.
void BM_PlainReadLoopFreshBuffer(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(material().big);
    for (auto _ : state) {
        std::unique_ptr<char[]> buffer(new char[kFileBytes]);
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        qint64 offset = 0;
        while (offset < kFileBytes) {
            const ssize_t read = ::read(fd, buffer.get() + offset, std::min<qint64>(1'048'576, kFileBytes - offset));
            if (read <= 0)
                break;
            offset += read;
        }
        ::close(fd);
        benchmark::DoNotOptimize(buffer.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_PlainReadLoopFreshBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Memcpy200MiB(benchmark::State& state)
{
    std::vector<char> from(kFileBytes, 'a');
    std::vector<char> to(kFileBytes, 'b');
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kFileBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_Memcpy200MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void probeBytes(benchmark::State& state, const QByteArray& bytes)
{
    for (auto _ : state) {
        const AudioProbeResult result = probeAudioBytes(bytes, {});
        if (result.status != AudioProbeStatus::Decoded)
            state.SkipWithError("probe failed");
        benchmark::DoNotOptimize(result);
    }
}

void ffprobe(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        QProcess process;
        process.start(u"ffprobe"_s, {u"-v"_s, u"error"_s, path});
        if (!process.waitForFinished(60'000) || process.exitCode() != 0)
            state.SkipWithError("ffprobe failed");
    }
}

void BM_ProbeAudioBytesMp3(benchmark::State& state) { probeBytes(state, material().mp3Bytes); }
void BM_ProbeAudioBytesM4a(benchmark::State& state) { probeBytes(state, material().m4aBytes); }
void BM_FfprobeMp3(benchmark::State& state) { ffprobe(state, material().mp3); }
void BM_FfprobeM4a(benchmark::State& state) { ffprobe(state, material().m4a); }
BENCHMARK(BM_ProbeAudioBytesMp3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfprobeMp3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProbeAudioBytesM4a)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfprobeM4a)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
