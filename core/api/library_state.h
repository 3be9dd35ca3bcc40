#pragma once

// The library state a core handle keeps besides its session: the answers of
// the library query and search with their match caches, the installed common
// file-name word cache, and the index-load lock, counters and report.
// Internal to the core library.

#include "core/api/fenk_api.h"
#include "core/media/common_search_cache.h"
#include "core/media/media_search.h"
#include "core/primitives/primitive_diagnostics.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::core::detail {

// A match list longer than this is not kept: 4,000,000 bytes of indices at
// most, however large the library.
inline constexpr std::size_t kMaxCachedMatches = 500000;

// Every match of the last unfiltered library query.
struct LibraryQueryCache {
    // Library indices in the order of the answer.
    std::vector<std::uint64_t> matches;
    // The search plan's normalised text the matches belong to.
    std::string queryText;
    std::uint64_t librarySize = 0;
    // Set only when `matches` is complete.
    bool valid = false;
};

// The question a filtered match list answers.
struct FilteredQueryKey {
    std::string queryText;
    std::string providerKey;
    // Ascending; empty unless hideRecent.
    std::vector<std::int32_t> recentSongIds;
    SongSearchField field = SongSearchField::All;
    SongSearchStrategy strategy = SongSearchStrategy::AllWords;
    bool hideRecent = false;
    bool venueFavorites = false;

    bool operator==(const FilteredQueryKey&) const = default;
};

// Every match of the last filtered library query, in library order. It
// carries no library size: every library change clears it.
struct FilteredQueryCache {
    std::vector<std::uint64_t> matches;
    FilteredQueryKey key;
    bool valid = false;
};

// The common word cache looks at file-name stems only, while a file-name
// match also sees the extension: a word that occurs in an extension of the
// library (the "mp" of ".mp3") would be answered short. The distinct
// lower-cased extensions of the songs a cache was built from tell which
// words it answers exactly.
struct CommonCacheExtensions {
    std::vector<std::string> extensions;
    // More distinct extensions than are worth checking per query: the cache
    // then answers no query.
    bool overflow = false;
};

struct LibraryQueryState {
    std::vector<std::uint64_t> searchResults;
    std::vector<std::uint64_t> libraryResults;
    LibraryQueryCache libraryQueryCache;
    FilteredQueryCache filteredQueryCache;
    bool lastSearchCacheHit = false;

    std::shared_ptr<const CommonFilenameWordCache> installedCommonCache;
    CommonCacheExtensions installedCacheExtensions;
    // The cache that left service at the last library change, kept so that
    // the next snapshot frees it outside the lock.
    std::shared_ptr<const CommonFilenameWordCache> retiredCommonCache;
    // Hits and misses of caches that left service, saturating.
    std::uint64_t commonCacheHits = 0;
    std::uint64_t commonCacheMisses = 0;
    // Both never 0; a wrap gives 1.
    std::uint64_t libraryGeneration = 1;
    std::uint64_t commonCacheBuildSequence = 1;
};

struct IndexLoadState {
    // Serialises whole index loads and imports; taken before apiMutex, never
    // while holding it.
    std::mutex indexLoadMutex;
    // Written by the loading thread and read by any thread without a lock.
    std::atomic<std::uint64_t> indexProgressProcessed{0};
    std::atomic<std::uint64_t> indexProgressTotal{0};
    // Guarded by apiMutex, like the report.
    bool lastIndexRebuilt = false;
    PrimitiveDiagnostics lastIndexDiagnostics;
};

// The reset every library change runs, under apiMutex: empties both result
// lists and both match caches, retires the installed common cache and moves
// the library generation and the build sequence on.
void clear_library_query_state(fenk_core& core) noexcept;
// clear_library_query_state, then the first up to 100 library songs as the
// search results (left empty when that allocation fails).
void populate_default_search_results(fenk_core& core) noexcept;

// The cache file name of a media folder in the several-folders load:
// "media-index-v5-<64-bit hash of the folder's text>.cache".
std::string mediaIndexCacheFileName(std::string_view folder);

// Adds with saturation at 2^64-1.
std::uint64_t saturatingTotal(std::uint64_t a, std::uint64_t b) noexcept;
// The next value of a counter that is never 0.
std::uint64_t nextNonZero(std::uint64_t counter) noexcept;

// The distinct lower-cased extensions of the songs' file names.
CommonCacheExtensions commonCacheExtensions(std::span<const Song> songs);
// True when the installed cache's answer for the word equals a scan of the
// file names.
bool commonCacheAnswersExactly(const CommonCacheExtensions& extensions, std::string_view word) noexcept;

} // namespace fenk::core::detail
