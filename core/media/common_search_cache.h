#pragma once

// The common file-name word cache: for the words that occur in the most file
// names of the library, the songs whose file-name stem contains the word, so
// that a one-word search is one lookup instead of a scan of every path.
// Built once from a snapshot of the library, then only read (apart from its
// two atomic counters).

#include "core/media/song.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::core {

struct CommonFilenameWordCache {
    struct Entry {
        // 1-48 lower-case ASCII letters and digits.
        std::string word;
        // Indices into the snapshot the cache was built from, strictly ascending.
        std::vector<std::uint32_t> songs;
    };

    // The word limit after clamping to 100..50000.
    std::uint64_t configuredWords = 0;
    std::uint64_t actualWords = 0;
    std::uint64_t songCount = 0;
    std::uint64_t indexReferences = 0;
    // The entry records plus, per entry, 4 bytes per song and the word's bytes.
    std::uint64_t storageBytes = 0;
    // Wall time of the build on a monotonic clock.
    double buildMilliseconds = 0;
    // Sorted by word in byte order; words are unique.
    std::vector<Entry> entries;
    // Lookup counters, saturating at 2^64-1. Mutable so that lookups work on
    // a shared, otherwise immutable cache; atomic so that they stay exact if
    // lookups ever run concurrently.
    mutable std::atomic<std::uint64_t> hits{0};
    mutable std::atomic<std::uint64_t> misses{0};
};

struct CommonFilenameWordCacheConfig {
    // Clamped to 100..50000 by the build.
    unsigned wordLimit = 25000;
};

// Builds the cache from `songs` (only their paths are read) on the calling
// thread and up to 8 worker threads per stage (FENK_COMMON_CACHE_WORKERS
// overrides the hardware concurrency for 4096 songs or more). Empty when the
// build is refused: 4294967295 songs or more, a stem with more than 128
// words, or more than 128 MiB of distinct words. A worker's exception is
// rethrown here after all workers of its stage were joined. The songs must
// not change during the build.
std::shared_ptr<CommonFilenameWordCache> buildCommonFilenameWordCache(
    std::span<const Song> songs, CommonFilenameWordCacheConfig config);

// True with `out` viewing the word's song list (valid while the cache lives)
// when `word` equals a cached word byte for byte; false with `out` empty.
// Counts a hit or a miss. Any thread.
bool lookupCommonFilenameWordCache(const CommonFilenameWordCache& cache, std::string_view word,
                                   std::span<const std::uint32_t>& out);

namespace detail {

// The number of threads a build over `songCount` songs uses (1: the calling
// thread alone). Reads FENK_COMMON_CACHE_WORKERS for 4096 songs or more.
unsigned commonFilenameWordCacheWorkers(std::size_t songCount);

} // namespace detail

} // namespace fenk::core
