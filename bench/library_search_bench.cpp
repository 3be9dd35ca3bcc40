// The operator's type-ahead search and the library page at 500,000 songs:
// `searchLibrary` on the fuzzy road (the published index) and on the core
// road (filtered queries), each against the bare call it wraps with the same
// arguments (`FenkPlaxIndexBridge::search`, `fenk_search_filtered_with_provider`),
// and a library page of 1,000 rows against the bare page query plus reading
// its rows. Every benchmark reports the median and the worst single call.

#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/plax_index_bridge.h"
#include "platform/qt-quick/plax_index_controller.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include "generated_index.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fenk::qtquick::FenkOperatorStateTestAccess;
using fenk::qtquick::FenkPlaxIndexBridge;
using fenk::qtquick::FenkQtQuickOperatorState;

constexpr int kTracks = 500000;
constexpr int kArtists = 20000;
constexpr int kRows = 250;

std::vector<std::string> firstArtists(std::vector<std::string> artists)
{
    artists.resize(8);
    return artists;
}

std::string withTypo(std::string text, std::size_t at)
{
    text[at] = text[at] == 'x' ? 'y' : 'x';
    return text;
}

// The operator state with the library imported from the generation its index
// controller adopted, so both roads see the same 500,000 songs.
struct Desk {
    QTemporaryDir dir;
    std::string root = dir.filePath(QStringLiteral("plax-fuzzy-index")).toStdString();
    std::vector<std::string> artists = firstArtists(fenk_bench::publishGeneratedIndex(root, kTracks, kArtists));
    std::unique_ptr<FenkQtQuickOperatorState> state = std::make_unique<FenkQtQuickOperatorState>();
    fenk_core* core = FenkOperatorStateTestAccess::core(*state);
    int songs = fenk_load_plax_index_tracks(core, (fs::path(root) / "generations" / "1").c_str());
    FenkPlaxIndexBridge bridge;

    Desk()
    {
        // The overlay searches under the root the index controller last adopted.
        FenkOperatorStateTestAccess::plaxIndexController(*state)->loadCurrent(QString::fromStdString(root));
        bridge.load(QString::fromStdString(root));
    }

    // Prefixes, one typo and two typos (5 to 16 characters, so distance 2).
    std::vector<std::string> fuzzyQueries() const
    {
        std::vector<std::string> queries;
        for (const std::string& artist : artists) {
            queries.push_back(artist.substr(0, 4));
            queries.push_back(withTypo(artist, 1));
            if (artist.size() >= 5 && artist.size() <= 16)
                queries.push_back(withTypo(withTypo(artist, 1), artist.size() - 2));
        }
        return queries;
    }
    std::vector<std::string> coreQueries() const
    {
        std::vector<std::string> queries;
        for (const std::string& artist : artists) {
            queries.push_back(artist.substr(0, 4));
            queries.push_back(artist);
        }
        return queries;
    }
};

Desk& desk()
{
    static Desk made;
    return made;
}

int distanceFor(const std::string& text)
{
    return text.size() >= 5 && text.size() <= 16 ? 2 : 1;
}

// Runs `call` once per query per iteration and reports the median and the
// worst single call in microseconds, and apart from them the first call and
// the worst of the others: the overlay opens the published index on its
// first fuzzy search, which the bare bridge did before the timing.
template <typename Call>
void timeEach(benchmark::State& bench, const std::vector<std::string>& queries, Call&& call)
{
    std::vector<double> samples;
    for (auto _ : bench) {
        for (const std::string& query : queries) {
            QElapsedTimer timer;
            timer.start();
            call(query);
            samples.push_back(double(timer.nsecsElapsed()) / 1000.0);
        }
    }
    bench.counters["first_us"] = samples.front();
    bench.counters["worst_after_first_us"] = *std::max_element(samples.begin() + 1, samples.end());
    std::sort(samples.begin(), samples.end());
    bench.counters["median_us"] = samples[samples.size() / 2];
    bench.counters["worst_us"] = samples.back();
    bench.counters["songs"] = desk().songs;
}

void setFieldFilter(int field)
{
    FenkOperatorStateTestAccess::library(*desk().state).songSearchFieldMode = field;
}

void BM_SearchLibraryFuzzyRoad(benchmark::State& bench)
{
    Desk& d = desk();
    setFieldFilter(0);
    timeEach(bench, d.fuzzyQueries(), [&](const std::string& q) { d.state->searchLibrary(QString::fromStdString(q)); });
    if (!d.state->status().endsWith(QStringLiteral("Plax fuzzy results")))
        bench.SkipWithError("the index did not answer");
}
BENCHMARK(BM_SearchLibraryFuzzyRoad)->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_BareBridgeSearch(benchmark::State& bench)
{
    Desk& d = desk();
    timeEach(bench, d.fuzzyQueries(), [&](const std::string& q) {
        benchmark::DoNotOptimize(d.bridge.search(QString::fromStdString(q), distanceFor(q), kRows));
    });
}
BENCHMARK(BM_BareBridgeSearch)->Unit(benchmark::kMicrosecond)->Iterations(20);

// Title-only searches: a filter sends the overlay to the core.
void BM_SearchLibraryCoreRoad(benchmark::State& bench)
{
    Desk& d = desk();
    setFieldFilter(1);
    timeEach(bench, d.coreQueries(), [&](const std::string& q) { d.state->searchLibrary(QString::fromStdString(q)); });
    setFieldFilter(0);
}
BENCHMARK(BM_SearchLibraryCoreRoad)->Unit(benchmark::kMicrosecond)->Iterations(3);

void BM_BareCoreSearch(benchmark::State& bench)
{
    Desk& d = desk();
    timeEach(bench, d.coreQueries(), [&](const std::string& q) {
        benchmark::DoNotOptimize(fenk_search_filtered_with_provider(d.core, q.c_str(), kRows, 1, 0, 0, 0, ""));
    });
}
BENCHMARK(BM_BareCoreSearch)->Unit(benchmark::kMicrosecond)->Iterations(3);

void BM_LoadLibraryPage1000(benchmark::State& bench)
{
    Desk& d = desk();
    d.state->setLibraryPageSize(1000);
    timeEach(bench, d.coreQueries(), [&](const std::string& q) { d.state->searchLibraryPage(QString::fromStdString(q), true); });
}
BENCHMARK(BM_LoadLibraryPage1000)->Unit(benchmark::kMicrosecond)->Iterations(3);

void BM_BarePageQueryAndRows(benchmark::State& bench)
{
    Desk& d = desk();
    timeEach(bench, d.coreQueries(), [&](const std::string& q) {
        fenk_library_query_filtered_with_provider(d.core, q.c_str(), 0, 1000, 0, 0, 0, 0, "");
        const int rows = fenk_library_result_count(d.core);
        for (int i = 0; i < rows; ++i) {
            benchmark::DoNotOptimize(fenk_library_result_song_id(d.core, i));
            benchmark::DoNotOptimize(fenk_library_result_song_title(d.core, i));
            benchmark::DoNotOptimize(fenk_library_result_song_artist(d.core, i));
            benchmark::DoNotOptimize(fenk_library_result_song_path(d.core, i));
            benchmark::DoNotOptimize(fenk_library_result_song_format(d.core, i));
            benchmark::DoNotOptimize(fenk_library_result_song_cdg_path(d.core, i));
            benchmark::DoNotOptimize(fenk_library_result_song_provider(d.core, i));
        }
    });
}
BENCHMARK(BM_BarePageQueryAndRows)->Unit(benchmark::kMicrosecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The state's files and index root live in a folder of this run.
    QTemporaryDir dataRoot;
    qputenv("FENK_UI_SMOKE_DATA_ROOT", dataRoot.path().toUtf8());
    benchmark::RunSpecifiedBenchmarks();
    desk().state.reset();
    benchmark::Shutdown();
    return 0;
}
