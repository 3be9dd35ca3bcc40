// CD+G on the operator side: a request on the render thread until its frame
// is delivered on the GUI thread, beside the render call alone; the queued
// preview picture beside its seven renders without PNG encoding; and the GUI
// thread's longest stall while read-ahead reads ten songs on its lane.

#include "platform/qt-quick/cdg_playback.h"
#include "platform/qt-quick/operator_state.h"

#include "core/api/fenk_api.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;
using fenk::qtquick::FenkCdgPlayback;
using fenk::qtquick::FenkQtQuickOperatorState;
using Clock = std::chrono::steady_clock;

constexpr int kStreamSeconds = 300;

// Five minutes of the kind of stream karaoke discs carry: half the packets
// empty, most of the rest text tiles, now and then a colour load or a clear.
QString fiveMinuteStream(const QTemporaryDir& dir)
{
    std::mt19937 rng(37);
    QByteArray bytes;
    const int packets = kStreamSeconds * 300;
    bytes.reserve(packets * 24);
    for (int i = 0; i < packets; ++i) {
        std::array<char, 24> p{};
        const unsigned r = rng() % 1000;
        if (i < 2 || r < 3) {
            p[0] = 9;
            p[1] = i == 1 ? 30 : 1;
            for (int b = 4; b < 20; ++b)
                p[static_cast<std::size_t>(b)] = static_cast<char>(rng() & 0x3F);
        } else if (r >= 500) {
            p[0] = 9;
            p[1] = r < 900 ? 6 : 38;
            p[4] = static_cast<char>(rng() % 16);
            p[5] = static_cast<char>(rng() % 16);
            p[6] = static_cast<char>(rng() % 18);
            p[7] = static_cast<char>(rng() % 50);
            for (int b = 8; b < 20; ++b)
                p[static_cast<std::size_t>(b)] = static_cast<char>(rng() & 0x3F);
        }
        bytes.append(p.data(), 24);
    }
    const QString path = dir.filePath(u"five-minutes.cdg"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

struct Material {
    QTemporaryDir dir;
    QString cdg = fiveMinuteStream(dir);
};

const Material& material()
{
    static const Material shared;
    return shared;
}

FenkCdgPlayback::Renderer loadedRenderer()
{
    FenkCdgPlayback::Renderer renderer(fenk_cdg_renderer_create(), fenk_cdg_renderer_destroy);
    if (fenk_cdg_renderer_load(renderer.get(), material().cdg.toUtf8().constData()) != 1 ||
        fenk_cdg_renderer_prepare_seek_checkpoints(renderer.get(), nullptr, nullptr) != 1)
        return nullptr;
    return renderer;
}

void report(benchmark::State& state, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}

// Playback at 30 frames a second: each request is the next frame, and the
// time runs from the request until the frame callback on this thread.
void BM_RenderThreadRequestToDeliveredFrame(benchmark::State& state)
{
    bool delivered = false;
    FenkCdgPlayback playback([&](FenkCdgPlayback::Frame) { delivered = true; });
    playback.adopt(loadedRenderer(), 1);
    std::vector<double> ms;
    int frame = 0;
    for (auto _ : state) {
        delivered = false;
        const auto start = Clock::now();
        playback.request(frame * 1000.0 / 30, frame);
        while (!delivered)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        frame = (frame + 1) % (kStreamSeconds * 30);
    }
    report(state, ms);
}
BENCHMARK(BM_RenderThreadRequestToDeliveredFrame)->Iterations(3000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The reference: the same frames rendered by the flat call on this thread.
void BM_RenderCallAlone(benchmark::State& state)
{
    const FenkCdgPlayback::Renderer renderer = loadedRenderer();
    std::vector<double> ms;
    int frame = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(fenk_cdg_renderer_render(renderer.get(), frame / 30.0));
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        frame = (frame + 1) % (kStreamSeconds * 30);
    }
    report(state, ms);
}
BENCHMARK(BM_RenderCallAlone)->Iterations(3000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PreviewPictureDataUrl(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FenkQtQuickOperatorState::cdgPreviewFrameDataUrl(material().cdg));
}
BENCHMARK(BM_PreviewPictureDataUrl)->UseRealTime()->Unit(benchmark::kMillisecond);

// The reference: load and the seven sample renders, without the PNG.
void BM_PreviewSevenRendersWithoutPng(benchmark::State& state)
{
    const QByteArray path = material().cdg.toUtf8();
    for (auto _ : state) {
        fenk_cdg_renderer* renderer = fenk_cdg_renderer_create();
        fenk_cdg_renderer_load(renderer, path.constData());
        for (const double seconds : {1.0, 2.5, 4.0, 6.0, 8.0, 10.0, 12.0})
            benchmark::DoNotOptimize(fenk_cdg_renderer_render(renderer, seconds));
        fenk_cdg_renderer_destroy(renderer);
    }
}
BENCHMARK(BM_PreviewSevenRendersWithoutPng)->UseRealTime()->Unit(benchmark::kMillisecond);

// Ten 8 MiB MP3s read ahead on lane 2 while a 1 ms timer runs on the GUI
// thread; the figure is the worst lateness of that timer.
void BM_GuiStallDuringReadAhead(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(u"source.mp3"_s);
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                               u"sine=frequency=440:duration=210"_s, u"-ac"_s, u"2"_s, u"-b:a"_s, u"320k"_s, source});
    if (!ffmpeg.waitForFinished(120'000) || ffmpeg.exitCode() != 0) {
        state.SkipWithError("ffmpeg failed");
        return;
    }
    double worstMs = 0;
    qint64 bytes = 0;
    int round = 0;
    for (auto _ : state) {
        QStringList songs;
        for (int i = 0; i < 10; ++i) {
            const QString path = dir.filePath(u"song-%1-%2.mp3"_s.arg(round).arg(i));
            QFile::copy(source, path);
            songs.append(path);
        }
        ++round;
        FenkQtQuickOperatorState operatorState;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        auto last = Clock::now();
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(now - last).count() - 1.0);
            last = now;
        });
        // Two at a time fit the queued budget; the follow-up passes read the rest.
        operatorState.scheduleQueuedMediaPreloads(songs.mid(0, 2));
        tick.start();
        last = Clock::now();
        QElapsedTimer limit;
        limit.start();
        int wanted = 2;
        while (limit.elapsed() < 60'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (!operatorState.mediaWorkInProgress()) {
                if (wanted == 10)
                    break;
                wanted = std::min(10, wanted + 2);
                operatorState.scheduleQueuedMediaPreloads(songs.mid(0, wanted));
            }
        }
        tick.stop();
        bytes += QFileInfo(source).size() * 10;
    }
    state.counters["worst_timer_lateness_ms"] = worstMs;
    state.counters["song_MiB"] = static_cast<double>(QFileInfo(source).size()) / 1'048'576;
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_GuiStallDuringReadAhead)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// The reference: the same timer for the same second with nothing read, so
// that what the machine itself adds shows beside the figure above.
void BM_GuiTimerLatenessAlone(benchmark::State& state)
{
    double worstMs = 0;
    for (auto _ : state) {
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        auto last = Clock::now();
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(now - last).count() - 1.0);
            last = now;
        });
        tick.start();
        last = Clock::now();
        QElapsedTimer limit;
        limit.start();
        while (limit.elapsed() < 900)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        tick.stop();
    }
    state.counters["worst_timer_lateness_ms"] = worstMs;
}
BENCHMARK(BM_GuiTimerLatenessAlone)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication application(argc, argv);
    // The operator state keeps its files under a folder of this run.
    QTemporaryDir dataRoot;
    qputenv("FENK_UI_SMOKE_DATA_ROOT", dataRoot.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
