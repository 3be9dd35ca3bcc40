// Staging of the common file-name word cache: the songs leave the core in
// short locked batches, the cache is built and old caches are freed without
// the lock, and a cache is installed only for the library it was built from.

#include "core/api/core_handle.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <new>
#include <vector>

using fenk::core::CommonFilenameWordCache;
using fenk::core::Song;
using fenk::core::detail::CommonCacheExtensions;
using fenk::core::detail::LibraryQueryState;

struct fenk_common_cache_snapshot {
    std::vector<Song> songs;
    std::shared_ptr<const CommonFilenameWordCache> built;
    CommonCacheExtensions builtExtensions;
    // The cache this snapshot's install displaced, and the retired cache it
    // took over at creation: both freed by the snapshot's thread.
    std::shared_ptr<const CommonFilenameWordCache> replaced;
    std::shared_ptr<const CommonFilenameWordCache> retired;
    std::uint64_t generation = 0;
    std::uint64_t buildSequence = 0;
    std::uint64_t sourceSongs = 0;
    bool prepared = false;
    bool isBuilt = false;
    bool installed = false;
};

namespace {

constexpr int kMinimumWords = 100;
constexpr int kDefaultWords = 25000;
constexpr int kMaximumWords = 50000;
constexpr int kDefaultBatch = 500;
// One batch holds the core lock for at most this many song copies.
constexpr int kMaximumBatch = 16000;

int clampedInt(std::uint64_t value) noexcept
{
    return static_cast<int>(std::min<std::uint64_t>(value, std::numeric_limits<int>::max()));
}

template <typename Result, typename Read>
Result readInstalled(fenk_core* core, Read&& read) noexcept
{
    if (core == nullptr) {
        return Result{};
    }
    try {
        std::lock_guard lock(core->apiMutex);
        const CommonFilenameWordCache* cache = core->library.installedCommonCache.get();
        return cache ? static_cast<Result>(read(*cache, core->library)) : Result{};
    } catch (...) {
        return Result{};
    }
}

bool snapshotCurrent(const fenk_core& core, const fenk_common_cache_snapshot& snapshot) noexcept
{
    return core.library.libraryGeneration == snapshot.generation &&
           core.library.commonCacheBuildSequence == snapshot.buildSequence;
}

std::uint64_t commonCacheTotal(fenk_core* core, std::uint64_t LibraryQueryState::*retired,
                               std::atomic<std::uint64_t> CommonFilenameWordCache::*counter) noexcept
{
    if (core == nullptr) {
        return 0;
    }
    try {
        std::lock_guard lock(core->apiMutex);
        const LibraryQueryState& state = core->library;
        const CommonFilenameWordCache* cache = state.installedCommonCache.get();
        const std::uint64_t installed = cache ? (cache->*counter).load() : 0;
        return fenk::core::detail::saturatingTotal(state.*retired, installed);
    } catch (...) {
        return 0;
    }
}

} // namespace

extern "C" {

fenk_common_cache_snapshot* fenk_common_cache_snapshot_create(fenk_core* core)
{
    if (core == nullptr) {
        return nullptr;
    }
    try {
        auto snapshot = std::make_unique<fenk_common_cache_snapshot>();
        std::lock_guard lock(core->apiMutex);
        LibraryQueryState& state = core->library;
        snapshot->sourceSongs = core->session.songs().size();
        snapshot->generation = state.libraryGeneration;
        snapshot->retired = std::move(state.retiredCommonCache);
        state.retiredCommonCache.reset();
        state.commonCacheBuildSequence = fenk::core::detail::nextNonZero(state.commonCacheBuildSequence);
        snapshot->buildSequence = state.commonCacheBuildSequence;
        return snapshot.release();
    } catch (...) {
        return nullptr;
    }
}

int fenk_common_cache_snapshot_prepare(fenk_common_cache_snapshot* snapshot)
{
    if (snapshot == nullptr || snapshot->isBuilt) {
        return 0;
    }
    try {
        snapshot->songs.reserve(static_cast<std::size_t>(snapshot->sourceSongs));
        snapshot->prepared = true;
        return 1;
    } catch (...) {
        return 0;
    }
}

int fenk_common_cache_snapshot_copy_next(fenk_core* core, fenk_common_cache_snapshot* snapshot, int batch)
{
    if (core == nullptr || snapshot == nullptr || !snapshot->prepared || snapshot->isBuilt) {
        return -1;
    }
    try {
        std::lock_guard lock(core->apiMutex);
        const auto songs = core->session.songs();
        if (!snapshotCurrent(*core, *snapshot) || songs.size() != snapshot->sourceSongs) {
            return -1;
        }
        const std::size_t copied = snapshot->songs.size();
        if (copied > songs.size()) {
            return -1;
        }
        if (copied == songs.size()) {
            return 0;
        }
        const int size = batch <= 0 ? kDefaultBatch : std::min(batch, kMaximumBatch);
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(size), songs.size() - copied);
        for (std::size_t at = copied; at < copied + count; ++at) {
            snapshot->songs.push_back(songs[at]);
        }
        return static_cast<int>(count);
    } catch (...) {
        return -1;
    }
}

int fenk_common_cache_snapshot_build(fenk_common_cache_snapshot* snapshot, int wordLimit)
{
    if (snapshot == nullptr) {
        return 0;
    }
    const int limit = wordLimit <= 0 ? kDefaultWords : std::clamp(wordLimit, kMinimumWords, kMaximumWords);
    if (snapshot->isBuilt) {
        return snapshot->built && snapshot->built->configuredWords == static_cast<std::uint64_t>(limit) ? 1 : 0;
    }
    if (!snapshot->prepared || snapshot->songs.size() != snapshot->sourceSongs) {
        return 0;
    }
    try {
        fenk::core::CommonFilenameWordCacheConfig config;
        config.wordLimit = static_cast<unsigned>(limit);
        std::shared_ptr<CommonFilenameWordCache> cache = fenk::core::buildCommonFilenameWordCache(snapshot->songs, config);
        if (!cache) {
            return 0;
        }
        CommonCacheExtensions extensions = fenk::core::detail::commonCacheExtensions(snapshot->songs);
        snapshot->built = std::move(cache);
        snapshot->builtExtensions = std::move(extensions);
        snapshot->songs.clear();
        snapshot->songs.shrink_to_fit();
        snapshot->isBuilt = true;
        return 1;
    } catch (...) {
        return 0;
    }
}

int fenk_common_cache_install(fenk_core* core, fenk_common_cache_snapshot* snapshot)
{
    if (core == nullptr || snapshot == nullptr || !snapshot->built || snapshot->installed) {
        return 0;
    }
    try {
        std::lock_guard lock(core->apiMutex);
        LibraryQueryState& state = core->library;
        if (!snapshotCurrent(*core, *snapshot) || core->session.songs().size() != snapshot->built->songCount) {
            return 0;
        }
        // Copied before anything changes, so that a failure changes nothing.
        CommonCacheExtensions extensions = snapshot->builtExtensions;
        if (const CommonFilenameWordCache* old = state.installedCommonCache.get()) {
            state.commonCacheHits = fenk::core::detail::saturatingTotal(state.commonCacheHits, old->hits.load());
            state.commonCacheMisses = fenk::core::detail::saturatingTotal(state.commonCacheMisses, old->misses.load());
        }
        snapshot->replaced = std::move(state.installedCommonCache);
        state.installedCommonCache = snapshot->built;
        state.installedCacheExtensions = std::move(extensions);
        snapshot->installed = true;
        return 1;
    } catch (...) {
        return 0;
    }
}

void fenk_common_cache_snapshot_release_retired(fenk_common_cache_snapshot* snapshot)
{
    if (snapshot == nullptr) {
        return;
    }
    snapshot->replaced.reset();
    snapshot->retired.reset();
}

void fenk_common_cache_snapshot_destroy(fenk_common_cache_snapshot* snapshot)
{
    delete snapshot;
}

uint64_t fenk_common_cache_snapshot_generation(fenk_common_cache_snapshot* snapshot)
{
    return snapshot ? snapshot->generation : 0;
}

int fenk_common_cache_snapshot_source_songs(fenk_common_cache_snapshot* snapshot)
{
    return snapshot ? clampedInt(snapshot->sourceSongs) : 0;
}

int fenk_common_cache_ready(fenk_core* core)
{
    return readInstalled<int>(core, [](const CommonFilenameWordCache&, const LibraryQueryState&) { return 1; });
}

uint64_t fenk_common_cache_generation(fenk_core* core)
{
    if (core == nullptr) {
        return 0;
    }
    try {
        std::lock_guard lock(core->apiMutex);
        return core->library.libraryGeneration;
    } catch (...) {
        return 0;
    }
}

int fenk_common_cache_configured_words(fenk_core* core)
{
    return readInstalled<int>(core, [](const CommonFilenameWordCache& cache, const LibraryQueryState&) {
        return clampedInt(cache.configuredWords);
    });
}

int fenk_common_cache_actual_words(fenk_core* core)
{
    return readInstalled<int>(core, [](const CommonFilenameWordCache& cache, const LibraryQueryState&) {
        return clampedInt(cache.actualWords);
    });
}

int fenk_common_cache_source_songs(fenk_core* core)
{
    return readInstalled<int>(core, [](const CommonFilenameWordCache& cache, const LibraryQueryState&) {
        return clampedInt(cache.songCount);
    });
}

uint64_t fenk_common_cache_index_references(fenk_core* core)
{
    return readInstalled<std::uint64_t>(
        core, [](const CommonFilenameWordCache& cache, const LibraryQueryState&) { return cache.indexReferences; });
}

uint64_t fenk_common_cache_storage_bytes(fenk_core* core)
{
    return readInstalled<std::uint64_t>(
        core, [](const CommonFilenameWordCache& cache, const LibraryQueryState&) { return cache.storageBytes; });
}

double fenk_common_cache_build_milliseconds(fenk_core* core)
{
    return readInstalled<double>(
        core, [](const CommonFilenameWordCache& cache, const LibraryQueryState&) { return cache.buildMilliseconds; });
}

// The totals of caches that left service count on without an installed cache.
uint64_t fenk_common_cache_hits(fenk_core* core)
{
    return commonCacheTotal(core, &LibraryQueryState::commonCacheHits, &CommonFilenameWordCache::hits);
}

uint64_t fenk_common_cache_misses(fenk_core* core)
{
    return commonCacheTotal(core, &LibraryQueryState::commonCacheMisses, &CommonFilenameWordCache::misses);
}

int fenk_common_cache_last_search_hit(fenk_core* core)
{
    if (core == nullptr) {
        return 0;
    }
    try {
        std::lock_guard lock(core->apiMutex);
        return core->library.lastSearchCacheHit ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int fenk_common_cache_minimum_words(void)
{
    return kMinimumWords;
}

int fenk_common_cache_default_words(void)
{
    return kDefaultWords;
}

int fenk_common_cache_maximum_words(void)
{
    return kMaximumWords;
}

} // extern "C"
