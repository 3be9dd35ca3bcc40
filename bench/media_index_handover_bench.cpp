// The application's side of a rebuilt 500,000-track index generation: its
// import through the operator state's hand-over (worker import, pruning and
// the GUI-thread completion) against the core's import call alone, with the
// GUI thread's longest stall meanwhile (the worst lateness of a 1 ms timer);
// the bridge's first open of the generation, which runs on the GUI thread
// before the first search after every rebuild; and a search through the
// bridge against the index library's search alone.

#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/plax_index_bridge.h"
#include "platform/qt-quick/plax_index_controller.h"

#include "core/api/fenk_api.h"

#include "fenk_plax_index.h"
#include "generated_index.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fenk::qtquick::FenkPlaxIndexBridge;
using fenk::qtquick::FenkPlaxIndexController;
using fenk::qtquick::FenkQtQuickOperatorState;

constexpr int kTracks = 500000;
constexpr int kArtists = 20000;

// An index root whose current generation holds kTracks tracks, keyed by
// artist, title and both together as an index build keys them.
const fs::path& indexRoot()
{
    static const fs::path root = [] {
        const fs::path dir = fs::temp_directory_path() / ("fenk-handover-bench-" + std::to_string(::getpid()));
        fenk_bench::publishGeneratedIndex(dir, kTracks, kArtists);
        fs::create_directories(dir / ".staging");
        fenk_bench::writeText(dir / "writer.lock", "");
        return dir;
    }();
    return root;
}

QString rootText()
{
    return QString::fromStdString(indexRoot().string());
}

QString generationText()
{
    return QString::fromStdString((indexRoot() / "generations" / "1").string());
}

// Answers the index root the library side would.
struct LibrarySeam : fenk::qtquick::FenkFeatureSeam {
    QVariant invoke(std::string_view operation, const QVariantList&) override
    {
        if (operation == "plaxIndexRootPath")
            return rootText();
        return {};
    }
};

// Measures the worst lateness of a 1 ms timer on the GUI thread.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_worstNs = std::max(m_worstNs, now - m_lastNs - 1000000);
            m_lastNs = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_lastNs = 0;
        m_worstNs = 0;
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return double(std::max<qint64>(m_worstNs, 0)) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_worstNs = 0;
};

void BM_HandOverImport(benchmark::State& bench)
{
    indexRoot();
    FenkQtQuickOperatorState state;
    LibrarySeam seam;
    state.setFeatureSeam(fenk::qtquick::FenkOperatorFeature::Library, &seam);
    auto* controller = state.findChild<FenkPlaxIndexController*>();
    StallMeter meter;
    double worstStallMs = 0;
    for (auto _ : bench) {
        meter.start();
        if (!controller->loadCurrent(rootText()))
            bench.SkipWithError("the generation was not adopted");
        // Sleeps between events; the meter's timer wakes the loop every millisecond.
        while (state.mediaIndexing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        worstStallMs = std::max(worstStallMs, meter.stop());
    }
    bench.counters["songs"] = state.songCount();
    bench.counters["gui_stall_ms"] = worstStallMs;
    state.setFeatureSeam(fenk::qtquick::FenkOperatorFeature::Library, nullptr);
}
BENCHMARK(BM_HandOverImport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LoadPlaxIndexTracksAlone(benchmark::State& bench)
{
    const std::string generation = generationText().toStdString();
    fenk_core* core = fenk_core_create();
    int songs = 0;
    for (auto _ : bench)
        songs = fenk_load_plax_index_tracks(core, generation.c_str());
    bench.counters["songs"] = songs;
    fenk_core_destroy(core);
}
BENCHMARK(BM_LoadPlaxIndexTracksAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BridgeFirstLoad(benchmark::State& bench)
{
    indexRoot();
    for (auto _ : bench) {
        FenkPlaxIndexBridge bridge;
        benchmark::DoNotOptimize(bridge.load(rootText()));
        bench.PauseTiming();
        bridge.close();
        bench.ResumeTiming();
    }
}
BENCHMARK(BM_BridgeFirstLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Typed queries: whole words, a prefix, and a word with one typo.
std::vector<std::string> queries()
{
    return {"lamo", "rita", "kuvi nesota", "dape", "sa", "lamoo", "riat", "zubi lo"};
}

// Opened once: the benchmark library calls each function several times.
FenkPlaxIndexBridge& openBridge()
{
    static FenkPlaxIndexBridge bridge;
    bridge.load(rootText());
    return bridge;
}

FenkPlaxIndex* openIndex()
{
    static FenkPlaxIndex* index = fenk_plax_index_open(indexRoot().string().c_str());
    return index;
}

void BM_BridgeSearch(benchmark::State& bench)
{
    FenkPlaxIndexBridge& bridge = openBridge();
    if (!bridge.ready()) {
        bench.SkipWithError("the generation did not open");
        return;
    }
    const std::vector<std::string> texts = queries();
    std::size_t next = 0;
    qint64 rows = 0;
    for (auto _ : bench) {
        const auto result = bridge.search(QString::fromStdString(texts[next++ % texts.size()]), 1, 50);
        rows += result.rows.size();
    }
    bench.counters["rows_per_query"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BridgeSearch)->Unit(benchmark::kMicrosecond);

void countRow(const FenkPlaxIndexResult*, void* user)
{
    ++*static_cast<qint64*>(user);
}

void BM_LibrarySearchAlone(benchmark::State& bench)
{
    FenkPlaxIndex* index = openIndex();
    if (!index) {
        bench.SkipWithError("the generation did not open");
        return;
    }
    const std::vector<std::string> texts = queries();
    std::size_t next = 0;
    qint64 rows = 0;
    for (auto _ : bench)
        benchmark::DoNotOptimize(fenk_plax_index_search(index, texts[next++ % texts.size()].c_str(), 1, 50, countRow, &rows));
    bench.counters["rows_per_query"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LibrarySearchAlone)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dataRoot;
    qputenv("FENK_UI_SMOKE_DATA_ROOT", dataRoot.path().toUtf8());
    // GStreamer crashes on constructing a media player here; our builds use FFmpeg.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    openBridge().close();
    fenk_plax_index_close(openIndex());
    std::error_code error;
    fs::remove_all(indexRoot(), error);
    return 0;
}
