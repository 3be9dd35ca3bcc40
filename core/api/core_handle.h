#pragma once

// The core handle behind the flat interface and the helpers every family of
// entry points shares. Internal to the core library: the application layer
// sees `fenk_core` only as an opaque pointer.

#include "core/api/fenk_api.h"
#include "core/api/library_state.h"
#include "core/session/operator_history.h"
#include "core/session/session.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct fenk_core {
    // Held by every entry point for its whole body; recursive so that an
    // entry point may be entered again on the thread that holds it.
    std::recursive_mutex apiMutex;
    fenk::core::Session session;
    // What fenk_last_error returns; kept until another failure replaces it.
    std::string lastError;
    // Unique for the life of the process, never reused. Per-thread tables of
    // the interface key their entries by this serial, not by the handle's
    // address: a core created where a destroyed one lived must not inherit
    // the destroyed core's entries.
    std::uint64_t serial = 0;
    // Library query, search and common-cache state, guarded by apiMutex.
    fenk::core::detail::LibraryQueryState library;
    // Index loads and imports: their own lock, progress and report.
    fenk::core::detail::IndexLoadState indexLoad;

    // Undo and redo of the operator's arrangement of `session`.
    fenk::core::OperatorHistory operatorHistory{fenk::core::kMaxOperatorHistoryActions};
    // The history copy the latest event snapshot shares, taken at
    // `historyCacheRevision`; snapshots taken while the history stays the
    // same share it instead of copying up to 100,000 entries again.
    std::shared_ptr<const std::deque<fenk::core::HistoryEntry>> historyCache;
    std::uint64_t historyCacheRevision = 0;
};

namespace fenk::core::detail {

// The longest text input the interface reads, unless a family names another.
inline constexpr std::size_t kCoreTextLimitBytes = 32768;
inline constexpr std::size_t kCorePathLimitBytes = 32768;

inline constexpr const char* kTextInputRefused = "Text input is unterminated or longer than 32 KiB";
inline constexpr const char* kPathInputRefused = "Path is missing, unterminated, or longer than 32 KiB";
inline constexpr const char* kInvalidCore = "Invalid Fenk core";

// The static text every text-returning entry point gives as its neutral
// result; never the scratch. An array, so that every translation unit
// hands out the same object.
inline constexpr char kNeutralText[] = "";

// Copies the text into the calling thread's scratch and returns it
// NUL-terminated. The scratch keeps its capacity, so a text that fits costs
// no allocation; a text lying inside the scratch is copied correctly. The
// previous pointer returned on this thread now shows the new text. Throws
// only std::bad_alloc.
const char* store_core_string(std::string_view text);

// The frame of every entry point that takes a core: a null core gives the
// neutral result without locking; the core's lock is held for the whole
// body; no exception leaves.
template <typename Result, typename Body>
Result coreCall(fenk_core* core, Result neutral, Body&& body) noexcept
{
    if (core == nullptr) {
        return neutral;
    }
    try {
        std::lock_guard lock(core->apiMutex);
        return body(*core);
    } catch (...) {
        return neutral;
    }
}

// The text when a NUL lies within its first limit + 1 bytes (nothing beyond
// them is read); null is the empty text; absent when longer. No encoding
// check.
std::optional<std::string_view> bounded_c_string(const char* text, std::size_t limit) noexcept;

} // namespace fenk::core::detail

namespace fenk::core {

// A path from outside: null is the empty path; absent when there is no NUL
// within the first 32,769 bytes or the bytes are not well-formed UTF-8.
std::optional<std::string_view> boundedExternalPathString(const char* text) noexcept;

} // namespace fenk::core
