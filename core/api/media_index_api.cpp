#include "core/api/fenk_api.h"

#include "core/api/core_handle.h"
#include "core/api/library_state.h"
#include "core/media/media_index_cache.h"
#include "core/text/text_normalization.h"

#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using fenk::core::MediaIndexCacheMode;
using fenk::core::MediaIndexCancelled;
using fenk::core::Session;
using fenk::core::Song;
using fenk::core::detail::kPathInputRefused;

namespace {

constexpr const char* kCancelled = "Media indexing cancelled";
constexpr const char* kLoadFailed = "Media index load failed";

// Any other number asks for the checked cache, the safe middle.
MediaIndexCacheMode cacheModeOf(int mode) noexcept
{
    switch (mode) {
    case 0:
        return MediaIndexCacheMode::Unchecked;
    case 2:
        return MediaIndexCacheMode::Rebuild;
    default:
        return MediaIndexCacheMode::Verified;
    }
}

void askCancel(fenk_index_cancel_callback cancel, void* user)
{
    if (cancel != nullptr && cancel(user) != 0) {
        throw MediaIndexCancelled(kCancelled);
    }
}

// Reports shifted by `before` songs, so several folders count as one load.
fenk::core::MediaIndexProgress progressOf(fenk_core& core, fenk_index_cancel_callback cancel, void* user,
                                          std::uint64_t before)
{
    return [&core, cancel, user, before](std::uint64_t processed, std::uint64_t total) {
        askCancel(cancel, user);
        core.indexLoad.indexProgressProcessed.store(fenk::core::detail::saturatingTotal(processed, before),
                                                    std::memory_order_relaxed);
        core.indexLoad.indexProgressTotal.store(fenk::core::detail::saturatingTotal(total, before),
                                                std::memory_order_relaxed);
    };
}

void setErrorLocked(fenk_core& core, const char* message) noexcept
{
    try {
        std::lock_guard lock(core.apiMutex);
        core.lastError = message;
    } catch (...) {
    }
}

// The songs replace the library (the empty-scan refusal
// included), the default search results follow and the last error is
// cleared. Returns the library size.
int installLoaded(fenk_core& core, std::vector<Song> songs, bool rebuilt)
{
    // Staged before the lock, and the replaced library freed after it, so
    // that other callers wait only for the install.
    const std::size_t found = songs.size();
    Session::StagedLibrary staged = Session::stageLibrary(std::move(songs));
    std::vector<Song> replaced;
    std::lock_guard lock(core.apiMutex);
    core.session.refuseEmptyScan(found);
    replaced = core.session.installStagedLibrary(std::move(staged));
    const auto size = static_cast<std::int32_t>(core.session.songs().size());
    fenk::core::detail::populate_default_search_results(core);
    core.lastError.clear();
    core.indexLoad.lastIndexRebuilt = rebuilt;
    return size;
}

// Runs a whole load; every failure leaves its message and 0, the library as
// it was.
template <typename Load>
int guardedLoad(fenk_core& core, Load&& load) noexcept
{
    try {
        return load();
    } catch (const std::exception& error) {
        setErrorLocked(core, error.what());
    } catch (...) {
        setErrorLocked(core, kLoadFailed);
    }
    return 0;
}

// MurmurHash2, 64-bit: the name of a folder's cache file must stay what it
// was, or every start would rebuild every folder.
std::uint64_t folderHash(std::string_view text) noexcept
{
    constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
    constexpr std::uint64_t seed = 0xc70f6907ULL;
    const auto mix = [](std::uint64_t v) { return v ^ (v >> 47); };
    std::uint64_t h = seed ^ (static_cast<std::uint64_t>(text.size()) * m);
    std::size_t at = 0;
    for (; text.size() - at >= 8; at += 8) {
        std::uint64_t k = 0;
        for (int byte = 7; byte >= 0; --byte) {
            k = (k << 8) | static_cast<unsigned char>(text[at + static_cast<std::size_t>(byte)]);
        }
        h ^= mix(k * m) * m;
        h *= m;
    }
    if (at < text.size()) {
        std::uint64_t k = 0;
        for (std::size_t byte = text.size(); byte > at; --byte) {
            k = (k << 8) | static_cast<unsigned char>(text[byte - 1]);
        }
        h ^= k;
        h *= m;
    }
    h = mix(h) * m;
    return mix(h);
}

} // namespace

namespace fenk::core::detail {

std::string mediaIndexCacheFileName(std::string_view folder)
{
    return "media-index-v5-" + std::to_string(folderHash(folder)) + ".cache";
}

} // namespace fenk::core::detail

extern "C" {

int fenk_load_or_rebuild_index_mode_cancellable(fenk_core* core, const char* mediaRoot, const char* cacheFile,
                                                int mode, fenk_index_cancel_callback cancel, void* user)
{
    if (core == nullptr) {
        return 0;
    }
    return guardedLoad(*core, [&] {
        std::lock_guard loading(core->indexLoad.indexLoadMutex);
        const std::optional<std::string_view> root = fenk::core::boundedExternalPathString(mediaRoot);
        const std::optional<std::string_view> cache = fenk::core::boundedExternalPathString(cacheFile);
        if (!root || !cache) {
            setErrorLocked(*core, kPathInputRefused);
            return 0;
        }
        core->indexLoad.indexProgressProcessed.store(0, std::memory_order_relaxed);
        core->indexLoad.indexProgressTotal.store(0, std::memory_order_relaxed);
        fenk::core::MediaIndexLoadResult loaded =
            fenk::core::loadOrRebuildMediaIndex(fenk::core::pathFromUtf8(*root), fenk::core::pathFromUtf8(*cache),
                                                cacheModeOf(mode), progressOf(*core, cancel, user, 0));
        // A cancel after the loader returned still throws the songs away.
        askCancel(cancel, user);
        return installLoaded(*core, std::move(loaded.songs), loaded.rebuilt);
    });
}

int fenk_load_or_rebuild_index_mode(fenk_core* core, const char* mediaRoot, const char* cacheFile, int mode)
{
    return fenk_load_or_rebuild_index_mode_cancellable(core, mediaRoot, cacheFile, mode, nullptr, nullptr);
}

int fenk_load_or_rebuild_index(fenk_core* core, const char* mediaRoot, const char* cacheFile)
{
    return fenk_load_or_rebuild_index_mode_cancellable(core, mediaRoot, cacheFile, 1, nullptr, nullptr);
}

int fenk_load_or_rebuild_index_paths_mode_cancellable(fenk_core* core, const char* const* mediaRoots, int count,
                                                      const char* cacheDirectory, int mode,
                                                      fenk_index_cancel_callback cancel, void* user)
{
    if (core == nullptr || mediaRoots == nullptr || count <= 0) {
        return 0;
    }
    return guardedLoad(*core, [&] {
        std::lock_guard loading(core->indexLoad.indexLoadMutex);
        const std::optional<std::string_view> directory = fenk::core::boundedExternalPathString(cacheDirectory);
        if (!directory) {
            setErrorLocked(*core, kPathInputRefused);
            return 0;
        }
        std::vector<std::string_view> roots;
        for (int at = 0; at < count; ++at) {
            const std::optional<std::string_view> root = fenk::core::boundedExternalPathString(mediaRoots[at]);
            if (!root || root->empty()) {
                setErrorLocked(*core, kPathInputRefused);
                return 0;
            }
            bool seen = false;
            for (const std::string_view earlier : roots) {
                seen = seen || earlier == *root;
            }
            if (!seen) {
                roots.push_back(*root);
            }
        }
        core->indexLoad.indexProgressProcessed.store(0, std::memory_order_relaxed);
        core->indexLoad.indexProgressTotal.store(0, std::memory_order_relaxed);
        std::vector<Song> songs;
        std::uint64_t before = 0;
        bool rebuilt = false;
        for (const std::string_view root : roots) {
            askCancel(cancel, user);
            const std::filesystem::path cache = fenk::core::pathFromUtf8(*directory) /
                                                fenk::core::detail::mediaIndexCacheFileName(root);
            fenk::core::MediaIndexLoadResult loaded = fenk::core::loadOrRebuildMediaIndex(
                fenk::core::pathFromUtf8(root), cache, cacheModeOf(mode), progressOf(*core, cancel, user, before));
            askCancel(cancel, user);
            before = fenk::core::detail::saturatingTotal(before, loaded.songs.size());
            rebuilt = rebuilt || loaded.rebuilt;
            songs.insert(songs.end(), std::make_move_iterator(loaded.songs.begin()),
                         std::make_move_iterator(loaded.songs.end()));
        }
        return installLoaded(*core, std::move(songs), rebuilt);
    });
}

uint64_t fenk_index_progress_processed(fenk_core* core)
{
    return core == nullptr ? 0 : core->indexLoad.indexProgressProcessed.load(std::memory_order_relaxed);
}

uint64_t fenk_index_progress_total(fenk_core* core)
{
    return core == nullptr ? 0 : core->indexLoad.indexProgressTotal.load(std::memory_order_relaxed);
}

int fenk_last_index_rebuilt(fenk_core* core)
{
    if (core == nullptr) {
        return 0;
    }
    try {
        std::lock_guard lock(core->apiMutex);
        return core->indexLoad.lastIndexRebuilt ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

} // extern "C"
