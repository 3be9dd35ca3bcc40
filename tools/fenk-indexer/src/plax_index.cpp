#include "fenk_plax_index.h"

#include "index.h"
#include "plax_internal.h"
#include "publication.h"
#include "resource.h"

#include "utf8.h"

#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace fenk_indexer {
namespace {

enum Stage : std::uint32_t { kStageDeliver = 11, kStageDone = 12, kStagePrune = 13 };

// Texts longer than this many bytes are refused by their size.
constexpr std::size_t kPathBytes = 32768;

// Stops any internal failure at the boundary: the caller sees an ordinary
// failure with outcome 3, the stage reached kept.
template <typename Body, typename Failed>
auto ffi_guard(std::uint32_t operation, Failed failed, Body&& body) noexcept -> Failed
{
    try {
        return body();
    } catch (...) {
        FenkPlaxIndexDiagnostic record = diagnostic();
        diagnostic_set(FenkPlaxIndexDiagnostic{operation, record.stage, kOutcomeInternal, 0, 0});
        return failed;
    }
}

}  // namespace

std::optional<std::string> cstr_to_path(const char* path)
{
    if (path == nullptr) {
        return std::nullopt;
    }
    const std::size_t length = ::strnlen(path, kPathBytes + 1);
    if (length > kPathBytes) {
        diagnostic_outcome(kOutcomeBoundExceeded);
        return std::nullopt;
    }
    const std::string_view text(path, length);
    if (fenk_tagloom::utf8::findFault(text) || fenk_tagloom::utf8::trimSpace(text).empty()) {
        return std::nullopt;
    }
    return std::string(text);
}

}  // namespace fenk_indexer

using namespace fenk_indexer;

extern "C" FenkPlaxIndex* fenk_plax_index_open(const char* path)
{
    return ffi_guard(kOperationOpen, static_cast<FenkPlaxIndex*>(nullptr), [&]() -> FenkPlaxIndex* {
        diagnostic_begin(kOperationOpen);
        std::optional<std::string> admitted = cstr_to_path(path);
        if (!admitted) {
            return nullptr;
        }
        Result<Index> loaded = load_index(*admitted);
        if (!loaded.ok()) {
            return nullptr;
        }
        const std::uint64_t tracks = loaded.value().tracks.size();
        auto* handle = new FenkPlaxIndex{std::move(loaded.value())};
        diagnostic_finish(kOperationOpen, tracks, 0);
        return handle;
    });
}

extern "C" int32_t fenk_plax_index_search(const FenkPlaxIndex* handle, const char* query, uint32_t distance,
                                          size_t limit, FenkPlaxIndexRowCallback callback, void* user)
{
    return ffi_guard(kOperationSearch, std::int32_t{-1}, [&]() -> std::int32_t {
        diagnostic_begin(kOperationSearch);
        if (limit == 0 || handle == nullptr || callback == nullptr) {
            return -1;
        }
        if (limit > kResultLimit) {
            diagnostic_outcome(kOutcomeBoundExceeded);
            return -1;
        }
        if (query == nullptr) {
            return -1;
        }
        const std::size_t length = ::strnlen(query, kQueryBytes + 1);
        if (length > kQueryBytes) {
            diagnostic_outcome(kOutcomeBoundExceeded);
            return -1;
        }
        const std::string_view text(query, length);
        if (fenk_tagloom::utf8::findFault(text)) {
            return -1;
        }
        const Index& index = handle->index;
        Result<std::vector<std::uint32_t>> ordinals = index.ordinals(text, distance, true, limit);
        if (!ordinals.ok()) {
            return -1;
        }
        diagnostic_stage(kStageDeliver);
        std::uint64_t inspected = 0;
        std::uint64_t skipped = 0;
        std::uint64_t delivered = 0;
        for (const std::uint32_t ordinal : ordinals.value()) {
            ++inspected;
            if (ordinal >= index.tracks.size()) {
                return -1;
            }
            const Track& track = index.tracks[ordinal];
            // The texts go out as C strings: one holding a NUL would arrive
            // cut short, so its row is skipped and counted instead.
            bool hasNul = false;
            for (const std::string* text : {&track.mediaPath, &track.cdgPath, &track.artist, &track.title}) {
                hasNul = hasNul || text->find('\0') != std::string::npos;
            }
            if (hasNul) {
                ++skipped;
                continue;
            }
            const bool providerUsable = track.provider.find('\0') == std::string::npos;
            const FenkPlaxIndexResult row{ordinal,
                                          track.mediaPath.c_str(),
                                          track.cdgPath.c_str(),
                                          track.artist.c_str(),
                                          track.title.c_str(),
                                          providerUsable ? track.provider.c_str() : ""};
            callback(&row, user);
            ++delivered;
            if (delivered == limit) {
                break;
            }
        }
        diagnostic_finish(kOperationSearch, inspected, skipped);
        return delivered > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(delivered);
    });
}

extern "C" void fenk_plax_index_close(FenkPlaxIndex* handle) { delete handle; }

extern "C" const char* fenk_plax_index_generation(const FenkPlaxIndex* handle)
{
    return handle == nullptr ? nullptr : handle->index.generation.c_str();
}

extern "C" uint64_t fenk_plax_index_memory_bytes(void) { return resource::memory_bytes(); }

extern "C" FenkPlaxIndexDiagnostic fenk_plax_index_diagnostic(void) { return diagnostic(); }

extern "C" int32_t fenk_plax_index_prune(const char* path)
{
    return ffi_guard(kOperationPrune, std::int32_t{-1}, [&]() -> std::int32_t {
        diagnostic_begin(kOperationPrune);
        std::optional<std::string> admitted = cstr_to_path(path);
        if (!admitted) {
            return -1;
        }
        diagnostic_stage(kStagePrune);
        // The error text stays inside: the caller reads the record.
        const Status pruned = publication::prune(*admitted);
        if (pruned.ok()) {
            diagnostic_finish(kOperationPrune, 0, 0);
        }
        // The check-load inside pruning reports as an open.
        FenkPlaxIndexDiagnostic record = diagnostic();
        record.operation = kOperationPrune;
        diagnostic_set(record);
        return pruned.ok() ? 0 : -1;
    });
}

extern "C" size_t fenk_plax_index_query_limit(void) { return kQueryBytes; }

extern "C" size_t fenk_plax_index_result_limit(void) { return kResultLimit; }
