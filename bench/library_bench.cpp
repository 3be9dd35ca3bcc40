// A 500,000-song library through the flat interface: importing an indexer
// generation of that size (time, and the peak memory of a process that does
// nothing else), and the latency of the queries an operator types, each
// beside a fresh scan of the same question without any cache.

#include "core/api/core_handle.h"
#include "core/api/fenk_api.h"
#include "core/media/media_search.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kTracks = 500000;
constexpr int kArtists = 20000;

// Syllables make a few thousand distinct words, so that some are common and
// most are rare, as in a real catalogue.
std::string word(std::mt19937& random)
{
    static const char* const kSyllables[] = {"la", "mo", "ri", "ta", "ne", "so", "ku", "vi", "da", "pe",
                                             "lo", "ve", "ni", "ra", "sa", "me", "to", "ka", "bi", "zu"};
    const int syllables = std::uniform_int_distribution<int>(2, 3)(random);
    std::string text;
    for (int n = 0; n < syllables; ++n) {
        text += kSyllables[std::uniform_int_distribution<int>(0, 19)(random)];
    }
    return text;
}

std::string phrase(std::mt19937& random, int words)
{
    std::string text;
    for (int n = 0; n < words; ++n) {
        std::string each = word(random);
        each[0] = static_cast<char>(each[0] - 'a' + 'A');
        text += (n ? " " : "") + each;
    }
    return text;
}

const fs::path& generation()
{
    static const fs::path directory = [] {
        const fs::path dir = fs::temp_directory_path() / ("fenk-library-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ofstream manifest(dir / "manifest.json");
        manifest << "{\"schema\":\"fenk.fst-index.v1\",\"mediaRoot\":\"/srv/karaoke\",\"tracks\":" << kTracks << "}";
        std::ofstream tracks(dir / "tracks.tsv");
        tracks << "ordinal\tmedia_rel\tcdg_rel\tartist\ttitle\tprovider\n";
        std::mt19937 random(7);
        std::vector<std::string> artists;
        for (int n = 0; n < kArtists; ++n) {
            artists.push_back(phrase(random, 2));
        }
        static const char* const kProviders[] = {"", "", "SC", "SF", "CB"};
        for (int n = 0; n < kTracks; ++n) {
            const std::string& artist = artists[std::uniform_int_distribution<int>(0, kArtists - 1)(random)];
            const std::string title = phrase(random, std::uniform_int_distribution<int>(1, 4)(random));
            const char* provider = kProviders[n % 5];
            const std::string stem = artist + "/" + (*provider ? std::string("[") + provider + "] " : "") + artist +
                                     " - " + title + " " + std::to_string(n);
            tracks << n << '\t' << stem << ".mp3\t" << stem << ".cdg\t" << artist << '\t' << title << '\t'
                   << provider << '\n';
        }
        return dir;
    }();
    return directory;
}

struct GenerationCleanup {
    ~GenerationCleanup()
    {
        std::error_code error;
        fs::remove_all(fs::temp_directory_path() / ("fenk-library-bench-" + std::to_string(::getpid())), error);
    }
} g_cleanup;

// Peak resident memory of a fresh process that imports the generation once,
// against one that only reads the table's lines.
double childPeakMiB(const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        std::_Exit(0);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ImportPeakMemory(benchmark::State& state)
{
    const std::string dir = generation().string();
    double imported = 0;
    double readOnly = 0;
    for (auto _ : state) {
        imported = childPeakMiB([&] {
            fenk_core* core = fenk_core_create();
            std::_Exit(fenk_load_plax_index_tracks(core, dir.c_str()) == kTracks ? 0 : 1);
        });
        readOnly = childPeakMiB([&] {
            std::ifstream in(generation() / "tracks.tsv");
            std::string line;
            std::size_t bytes = 0;
            while (std::getline(in, line)) {
                bytes += line.size();
            }
            std::_Exit(bytes > 0 ? 0 : 1);
        });
    }
    state.counters["peak_MiB"] = imported;
    state.counters["reference_read_only_peak_MiB"] = readOnly;
}
BENCHMARK(BM_ImportPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportGeneration(benchmark::State& state)
{
    const std::string dir = generation().string();
    for (auto _ : state) {
        fenk_core* core = fenk_core_create();
        const int songs = fenk_load_plax_index_tracks(core, dir.c_str());
        if (songs != kTracks) {
            state.SkipWithError(fenk_last_error(core));
        }
        state.PauseTiming();
        fenk_core_destroy(core);
        state.ResumeTiming();
    }
    state.counters["tracks"] = kTracks;
}
BENCHMARK(BM_ImportGeneration)->Unit(benchmark::kMillisecond)->Iterations(3);


fenk_core* library()
{
    static fenk_core* core = [] {
        fenk_core* made = fenk_core_create();
        fenk_load_plax_index_tracks(made, generation().string().c_str());
        fenk_common_cache_snapshot* snapshot = fenk_common_cache_snapshot_create(made);
        fenk_common_cache_snapshot_prepare(snapshot);
        while (fenk_common_cache_snapshot_copy_next(made, snapshot, 16000) > 0) {
        }
        fenk_common_cache_snapshot_build(snapshot, 0);
        fenk_common_cache_install(made, snapshot);
        fenk_common_cache_snapshot_destroy(snapshot);
        return made;
    }();
    return core;
}

// Words an operator would type: taken from real titles of the library.
std::vector<std::string> typedWords()
{
    std::mt19937 random(11);
    std::vector<std::string> words;
    for (int n = 0; n < 25; ++n) {
        words.push_back(word(random));
    }
    return words;
}

// Runs every query once per iteration, each timed alone; reports the median
// and the worst latency in milliseconds.
void latency(benchmark::State& state, const std::vector<std::function<void()>>& queries,
             const std::function<void()>& before = {})
{
    std::vector<double> times;
    for (auto _ : state) {
        for (const auto& query : queries) {
            if (before) {
                before();
            }
            const auto start = std::chrono::steady_clock::now();
            query();
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
    state.counters["queries"] = static_cast<double>(times.size());
}

// Forgets every kept answer, so that each question starts cold (the common
// cache stays installed).
void forgetAnswers(fenk_core* core)
{
    std::lock_guard lock(core->apiMutex);
    core->library.libraryQueryCache = {};
    core->library.filteredQueryCache = {};
}

// The library view, field All: every keystroke of a word.
void BM_LibraryViewAllFieldsTyping(benchmark::State& state)
{
    fenk_core* core = library();
    std::vector<std::function<void()>> queries;
    for (const std::string& typed : typedWords()) {
        queries.emplace_back([core, typed] {
            for (std::size_t length = 1; length <= typed.size(); ++length) {
                benchmark::DoNotOptimize(fenk_library_query_filtered_with_provider(
                    core, typed.substr(0, length).c_str(), 0, 250, 0, 0, 0, 0, nullptr));
            }
        });
    }
    latency(state, queries, [core] { forgetAnswers(core); });
    state.SetLabel("per word typed");
}
BENCHMARK(BM_LibraryViewAllFieldsTyping)->Unit(benchmark::kMillisecond)->Iterations(1);

// One keystroke of the library view, field All (one question).
void BM_LibraryViewAllFieldsQuery(benchmark::State& state)
{
    fenk_core* core = library();
    std::vector<std::function<void()>> queries;
    for (const std::string& typed : typedWords()) {
        queries.emplace_back([core, typed] {
            benchmark::DoNotOptimize(
                fenk_library_query_filtered_with_provider(core, typed.c_str(), 0, 250, 0, 0, 0, 0, nullptr));
        });
    }
    latency(state, queries, [core] { forgetAnswers(core); });
}
BENCHMARK(BM_LibraryViewAllFieldsQuery)->Unit(benchmark::kMillisecond)->Iterations(1);

// Turning pages of one question: served from the kept match list.
void BM_LibraryViewPageTurn(benchmark::State& state)
{
    fenk_core* core = library();
    fenk_library_query_filtered_with_provider(core, "la", 0, 250, 0, 0, 0, 0, nullptr);
    std::vector<std::function<void()>> queries;
    for (int page = 0; page < 50; ++page) {
        queries.emplace_back([core, page] {
            benchmark::DoNotOptimize(
                fenk_library_query_filtered_with_provider(core, "la", page * 250, 250, 0, 0, 0, 0, nullptr));
        });
    }
    latency(state, queries);
}
BENCHMARK(BM_LibraryViewPageTurn)->Unit(benchmark::kMillisecond)->Iterations(1);

// File-name query, one keystroke after another: the first scans or hits the
// common cache, the rest refine the kept list.
void BM_FileNameTypingRefined(benchmark::State& state)
{
    fenk_core* core = library();
    std::vector<std::function<void()>> queries;
    for (const std::string& typed : typedWords()) {
        queries.emplace_back([core, typed] {
            for (std::size_t length = 1; length <= typed.size(); ++length) {
                benchmark::DoNotOptimize(fenk_library_query(core, typed.substr(0, length).c_str(), 0, 250));
            }
        });
    }
    latency(state, queries, [core] { forgetAnswers(core); });
    state.SetLabel("per word typed");
}
BENCHMARK(BM_FileNameTypingRefined)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same keystrokes answered by a fresh scan each time: the reference.
void BM_FileNameTypingFreshScan(benchmark::State& state)
{
    fenk_core* core = library();
    const auto songs = core->session.songs();
    std::vector<std::function<void()>> queries;
    for (const std::string& typed : typedWords()) {
        queries.emplace_back([songs, typed] {
            for (std::size_t length = 1; length <= typed.size(); ++length) {
                benchmark::DoNotOptimize(fenk::core::searchSongsWindow(songs, typed.substr(0, length), 0, 250,
                                                                       fenk::core::SongSearchField::FileName,
                                                                       fenk::core::SongSearchStrategy::AllWords));
            }
        });
    }
    latency(state, queries);
    state.SetLabel("per word typed");
}
BENCHMARK(BM_FileNameTypingFreshScan)->Unit(benchmark::kMillisecond)->Iterations(1);

// A whole word of the file names: one lookup in the common cache.
void BM_FileNameCommonWord(benchmark::State& state)
{
    fenk_core* core = library();
    std::vector<std::function<void()>> queries;
    int hits = 0;
    for (const std::string& typed : typedWords()) {
        queries.emplace_back([core, typed, &hits] {
            benchmark::DoNotOptimize(fenk_library_query(core, typed.c_str(), 0, 250));
            hits += fenk_common_cache_last_search_hit(core);
        });
    }
    latency(state, queries, [core] { forgetAnswers(core); });
    state.counters["cache_hits"] = hits;
}
BENCHMARK(BM_FileNameCommonWord)->Unit(benchmark::kMillisecond)->Iterations(1);

// The all-fields question answered by a fresh scan: the reference of the
// library view's keystroke.
void BM_AllFieldsFreshScan(benchmark::State& state)
{
    fenk_core* core = library();
    const auto songs = core->session.songs();
    std::vector<std::function<void()>> queries;
    for (const std::string& typed : typedWords()) {
        queries.emplace_back([songs, typed] {
            benchmark::DoNotOptimize(fenk::core::searchSongsWindow(songs, typed, 0, 250, fenk::core::SongSearchField::All,
                                                                   fenk::core::SongSearchStrategy::AllWords));
        });
    }
    latency(state, queries);
}
BENCHMARK(BM_AllFieldsFreshScan)->Unit(benchmark::kMillisecond)->Iterations(1);

// The search overlay (All fields, first 100) and the song-request page
// (file names, first 50): both stop at their limit.
void BM_SearchOverlay(benchmark::State& state)
{
    fenk_core* core = library();
    std::vector<std::function<void()>> queries;
    for (const std::string& typed : typedWords()) {
        queries.emplace_back([core, typed] {
            benchmark::DoNotOptimize(fenk_search_filtered_with_provider(core, typed.c_str(), 100, 0, 0, 0, 0, nullptr));
        });
        queries.emplace_back([core, typed] { benchmark::DoNotOptimize(fenk_search(core, typed.c_str(), 50)); });
    }
    latency(state, queries);
}
BENCHMARK(BM_SearchOverlay)->Unit(benchmark::kMillisecond)->Iterations(1);

// Artist field with a provider filter and hide-recent on.
void BM_FilteredArtistProvider(benchmark::State& state)
{
    fenk_core* core = library();
    std::vector<std::function<void()>> queries;
    for (const std::string& typed : typedWords()) {
        queries.emplace_back([core, typed] {
            benchmark::DoNotOptimize(
                fenk_library_query_filtered_with_provider(core, typed.c_str(), 0, 250, 2, 0, 1, 0, "SC"));
        });
    }
    latency(state, queries, [core] { forgetAnswers(core); });
}
BENCHMARK(BM_FilteredArtistProvider)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
