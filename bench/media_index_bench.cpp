// The media index on a generated library of 500,000 songs (1,000 folders of
// 500 files, made once in a temporary folder): loading from the cache file
// against a full rescan of the same tree, single-word song search with and
// without the common file-name word cache (median and worst over a set of
// queries), and the word cache build with its peak memory.

#include "core/media/common_search_cache.h"
#include "core/media/media_index_cache.h"
#include "core/media/media_search.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

// Heap bytes allocated minus freed while tracking, and their peak, for the
// word cache build's peak memory (resident size would hide reuse of freed
// pages). Off for the other benchmarks so that they pay nothing for it.
std::atomic<bool> g_tracking{false};
std::atomic<std::int64_t> g_liveBytes{0};
std::atomic<std::int64_t> g_peakBytes{0};

void* trackedAllocation(std::size_t size, std::size_t alignment)
{
    void* p = alignment <= alignof(std::max_align_t) ? std::malloc(size == 0 ? 1 : size)
                                                     : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    if (g_tracking.load(std::memory_order_relaxed)) {
        const auto bytes = static_cast<std::int64_t>(malloc_usable_size(p));
        const std::int64_t live = g_liveBytes.fetch_add(bytes) + bytes;
        std::int64_t peak = g_peakBytes.load();
        while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live)) {
        }
    }
    return p;
}

void trackedRelease(void* p) noexcept
{
    if (p != nullptr) {
        if (g_tracking.load(std::memory_order_relaxed)) {
            g_liveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
        }
        std::free(p);
    }
}

void* operator new(std::size_t size) { return trackedAllocation(size, 0); }
void* operator new[](std::size_t size) { return trackedAllocation(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return trackedAllocation(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return trackedAllocation(size, static_cast<std::size_t>(a)); }
void operator delete(void* p) noexcept { trackedRelease(p); }
void operator delete[](void* p) noexcept { trackedRelease(p); }
void operator delete(void* p, std::size_t) noexcept { trackedRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { trackedRelease(p); }
void operator delete(void* p, std::align_val_t) noexcept { trackedRelease(p); }
void operator delete[](void* p, std::align_val_t) noexcept { trackedRelease(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { trackedRelease(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { trackedRelease(p); }

namespace {

namespace fs = std::filesystem;
using namespace fenk::core;

constexpr int kFolders = 1000;
constexpr int kSongsPerFolder = 500;

const std::vector<std::string> kWords = {
    "love", "night", "heart", "fire", "rain", "summer", "dream", "baby", "blue", "girl", "boy",
    "dance", "queen", "king", "home", "road", "river", "light", "dark", "sweet", "wild", "time",
    "world", "star", "moon", "sun", "angel", "devil", "crazy", "lonely", "forever", "tonight",
    "again", "money", "city", "country", "rock", "roll", "soul", "gold", "silver", "golden",
    "shadow", "ocean", "wind", "thunder", "rose", "kiss", "tears", "smile"};
const std::vector<std::string> kProviders = {"SC", "SF", "CB", "DK", "ZM", "KV", "PHM", "SGB"};

// A karaoke-like file name: "Artist - Title Words [SC1234-05].mp3".
std::string songName(std::mt19937& random, int number)
{
    std::string name = "Artist " + std::to_string(random() % 20000) + " -";
    const int words = 1 + static_cast<int>(random() % 4);
    for (int w = 0; w < words; ++w) {
        name += " " + kWords[random() % kWords.size()];
    }
    name += " [" + kProviders[random() % kProviders.size()] + std::to_string(1000 + random() % 9000) + "-" +
            std::to_string(number % 100) + "].mp3";
    return name;
}

struct Library {
    fs::path base;
    fs::path root;
    fs::path cache;

    Library()
    {
        char pattern[] = "/tmp/fenk-media-index-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("cannot create the benchmark folder");
        }
        base = pattern;
        root = base / "library";
        cache = base / "index.cache";
        std::mt19937 random(500000);
        const auto started = std::chrono::steady_clock::now();
        for (int f = 0; f < kFolders; ++f) {
            const fs::path folder = root / ("Disc " + std::to_string(f / 100)) / ("Volume " + std::to_string(f));
            fs::create_directories(folder);
            for (int s = 0; s < kSongsPerFolder; ++s) {
                const fs::path file = folder / songName(random, f * kSongsPerFolder + s);
                const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
        }
        std::fprintf(stderr, "generated %d songs in %.1f s\n", kFolders * kSongsPerFolder,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }

    ~Library()
    {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
};

Library& library()
{
    static Library instance;
    return instance;
}

const std::vector<Song>& songs()
{
    static const std::vector<Song> loaded = [] {
        Library& lib = library();
        return loadOrRebuildMediaIndex(lib.root, lib.cache, MediaIndexCacheMode::Unchecked, {}).songs;
    }();
    return loaded;
}

void BM_FullRescan(benchmark::State& state)
{
    Library& lib = library();
    ::setenv("FENK_MEDIA_INDEX_GENTLE", "0", 1);
    for (auto _ : state) {
        const MediaIndexLoadResult result =
            loadOrRebuildMediaIndex(lib.root, lib.cache, MediaIndexCacheMode::Rebuild, {});
        if (!result.rebuilt || !result.cacheWrite.written || result.songs.size() != 500000) {
            state.SkipWithError("rebuild did not index the library");
        }
        benchmark::DoNotOptimize(result.songs.data());
    }
    state.counters["songs"] = 500000;
}

void BM_LoadFromCache(benchmark::State& state)
{
    Library& lib = library();
    const auto mode = static_cast<MediaIndexCacheMode>(state.range(0));
    ::setenv("FENK_MEDIA_INDEX_GENTLE", "0", 1);
    if (!fs::exists(lib.cache)) {
        loadOrRebuildMediaIndex(lib.root, lib.cache, MediaIndexCacheMode::Rebuild, {});
    }
    state.counters["cache_MiB"] = static_cast<double>(fs::file_size(lib.cache)) / (1 << 20);
    for (auto _ : state) {
        const MediaIndexLoadResult result = loadOrRebuildMediaIndex(lib.root, lib.cache, mode, {});
        if (result.rebuilt || result.songs.size() != 500000) {
            state.SkipWithError("the cache was not used");
        }
        benchmark::DoNotOptimize(result.songs.data());
    }
}

// Vocabulary words, provider codes, a catalogue number, a word in every
// name ("artist") and one in none.
const std::vector<std::string> kQueries = {"love",  "night", "queen", "thunder", "sc",   "phm",
                                           "artist", "1234", "golden", "xyzzy",  "roll", "05"};

struct Latency {
    double medianMs = 0;
    double worstMs = 0;
};

Latency summary(std::vector<double> times)
{
    if (times.empty()) {
        return {};
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

// Every query three times; `onlyFor` (when given) picks the queries whose
// times also enter the second summary.
template <typename Search, typename Pick>
std::pair<Latency, Latency> measure(Search&& search, Pick&& onlyFor, std::size_t& matched)
{
    std::vector<double> all;
    std::vector<double> picked;
    for (int round = 0; round < 3; ++round) {
        for (const std::string& query : kQueries) {
            const auto start = std::chrono::steady_clock::now();
            matched += search(query);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            all.push_back(ms);
            if (onlyFor(query)) {
                picked.push_back(ms);
            }
        }
    }
    return {summary(all), summary(picked)};
}

void BM_SearchWithoutWordCache(benchmark::State& state)
{
    const std::vector<Song>& library = songs();
    Latency latency;
    std::size_t matched = 0;
    for (auto _ : state) {
        latency = measure(
                      [&](const std::string& query) {
                          return searchSongs(library, query, 0, SongSearchField::FileName,
                                             SongSearchStrategy::AllWords)
                              .size();
                      },
                      [](const std::string&) { return false; }, matched)
                      .first;
    }
    state.counters["median_ms"] = latency.medianMs;
    state.counters["worst_ms"] = latency.worstMs;
    benchmark::DoNotOptimize(matched);
}

void BM_SearchWithWordCache(benchmark::State& state)
{
    const std::vector<Song>& library = songs();
    const auto cache = buildCommonFilenameWordCache(library, {25000});
    if (!cache) {
        state.SkipWithError("word cache refused");
        return;
    }
    const auto isCached = [&](const std::string& query) {
        std::span<const std::uint32_t> unused;
        const std::uint64_t hits = cache->hits.load();
        const std::uint64_t misses = cache->misses.load();
        const bool found = lookupCommonFilenameWordCache(*cache, query, unused);
        cache->hits.store(hits);
        cache->misses.store(misses);
        return found;
    };
    std::pair<Latency, Latency> latency;
    std::size_t matched = 0;
    for (auto _ : state) {
        latency = measure(
            [&](const std::string& query) {
                // A cached word is answered from its list; any other falls back to the scan.
                std::span<const std::uint32_t> indices;
                if (lookupCommonFilenameWordCache(*cache, query, indices)) {
                    std::vector<Song> result;
                    result.reserve(indices.size());
                    for (const std::uint32_t index : indices) {
                        result.push_back(library[index]);
                    }
                    return result.size();
                }
                return searchSongs(library, query, 0, SongSearchField::FileName, SongSearchStrategy::AllWords)
                    .size();
            },
            isCached, matched);
    }
    state.counters["median_ms"] = latency.first.medianMs;
    state.counters["worst_ms"] = latency.first.worstMs;
    state.counters["hit_median_ms"] = latency.second.medianMs;
    state.counters["hit_worst_ms"] = latency.second.worstMs;
    state.counters["cached_words"] = static_cast<double>(cache->actualWords);
    state.counters["hits"] = static_cast<double>(cache->hits.load());
    state.counters["misses"] = static_cast<double>(cache->misses.load());
    benchmark::DoNotOptimize(matched);
}

void BM_WordCacheBuild(benchmark::State& state)
{
    const std::vector<Song>& library = songs();
    const std::string workers = std::to_string(state.range(0));
    ::setenv("FENK_COMMON_CACHE_WORKERS", workers.c_str(), 1);
    double peakMiB = 0;
    std::uint64_t entries = 0;
    std::uint64_t storage = 0;
    for (auto _ : state) {
        g_liveBytes.store(0);
        g_peakBytes.store(0);
        g_tracking.store(true);
        auto cache = buildCommonFilenameWordCache(library, {25000});
        g_tracking.store(false);
        peakMiB = static_cast<double>(g_peakBytes.load()) / (1 << 20);
        entries = cache ? cache->actualWords : 0;
        storage = cache ? cache->storageBytes : 0;
        benchmark::DoNotOptimize(cache);
    }
    ::unsetenv("FENK_COMMON_CACHE_WORKERS");
    state.counters["peak_heap_MiB"] = peakMiB;
    state.counters["words"] = static_cast<double>(entries);
    state.counters["storage_MiB"] = static_cast<double>(storage) / (1 << 20);
}

BENCHMARK(BM_FullRescan)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadFromCache)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchWithoutWordCache)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SearchWithWordCache)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WordCacheBuild)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
