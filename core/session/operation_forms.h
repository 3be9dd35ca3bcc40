#pragma once

// What the dispatcher and the state report share, internal to the session
// area: the parameter readers, the builders of the standard results and the
// JSON forms of texts, numbers, songs and queue entries. Reentrant; reader
// and admission failures land in the calling thread's diagnostics scope.

#include "core/session/operations.h"
#include "core/session/session.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace fenk::core {

using OperationParameters = std::unordered_map<std::string, std::string>;

// The largest operation name and parameter key, and the largest value.
inline constexpr std::uint64_t kOperationNameLimitBytes = 128;
inline constexpr std::uint64_t kOperationValueLimitBytes = 32768;

inline constexpr char kInvalidCommandBytes[] = "Invalid command bytes or size";

// Readers. Each throws std::invalid_argument with the message the caller
// answers (for example "Missing parameter: name"); they change nothing.

// The value under exactly `key`, or nothing.
std::optional<std::string_view> optionalParameter(const OperationParameters& parameters, std::string_view key);
// Present and at most 32 KiB; empty is fine.
std::string_view requiredString(const OperationParameters& parameters, std::string_view key);
// An optional "-" and ASCII digits, nothing else, within the 32-bit range.
std::int32_t requiredInt(const OperationParameters& parameters, std::string_view key);
// The C library's text-to-double conversion pinned to the "C" locale (leading
// white space, decimal and hexadecimal forms), over the whole text, finite.
double requiredDouble(const OperationParameters& parameters, std::string_view key);
// Empty when absent or empty; otherwise well-formed UTF-8.
std::filesystem::path optionalPath(const OperationParameters& parameters, std::string_view key);
std::uint64_t optionalUint64(const OperationParameters& parameters, std::string_view key,
                             std::uint64_t fallback);
// "0", "1", "no", "yes", "true" or "false".
bool optionalBool(const OperationParameters& parameters, std::string_view key, bool fallback);

// Builders of the standard results.

// 200 "ok"; field "message" when not empty; the JSON is left to the caller.
OperationResult makeOk(std::string_view message);
// {"status":"error","message":m} and field "message" even when empty.
OperationResult makeError(std::int32_t statusCode, std::string_view message);
// {"status":"ok",key:value} with ,"message":m when m is not empty.
OperationResult resultWithInt(std::string_view key, std::int32_t value, std::string_view message);
// {"status":"ok","changed":b} with ,"message":m when m is not empty.
OperationResult boolResult(bool changed, std::string_view message);
// Attaches the diagnostics; when something was rejected, also the field and
// a "primitiveDiagnostics" member at the end of a JSON object.
OperationResult withDiagnostics(OperationResult result, const PrimitiveDiagnostics& diagnostics);

// JSON forms.

namespace detail {

// One JSON string. Bytes that are not well-formed UTF-8 become U+FFFD, so
// the reply parses whatever bytes a file name holds; everything else is
// escaped by the core's JSON string codec.
void appendJsonString(std::string& out, std::string_view text);
// The shortest text that reads back as exactly this double, in the "C"
// form whatever the process locale (0.85 stays 0.85, a time in seconds
// since the epoch keeps every digit it has). JSON has no infinities or NaN:
// those are written as null.
void appendJsonNumber(std::string& out, double value);
void appendJsonInteger(std::string& out, std::int64_t value);
void appendJsonUnsigned(std::string& out, std::uint64_t value);
// ,"partners":[{"singerId":id,"singer":name},…] for the slots with a name,
// in slot order; nothing when every name is empty.
void appendPartnersJson(std::string& out, const std::array<std::int32_t, kMaxPerformancePartners>& ids,
                        const std::array<std::string, kMaxPerformancePartners>& names);

} // namespace detail

void appendSongJson(std::string& out, const Song& song);
void appendQueueEntryJson(std::string& out, const QueueEntry& entry);

// How a tracked action ended once its session call had run.
enum class TrackedCommit {
    // The history recorded the change as one action.
    Recorded,
    // The history saw no visible change and closed the transaction.
    NothingVisible,
    // The history could not record (it refused or threw) although the call
    // reported an effect.
    Failed,
};

// Whether a tracked action is answered as done. A change the session made
// stays in place whatever the history did, so a history that failed to
// record it must not make the answer say that nothing happened; the action
// is then simply not undoable.
bool plannedTrackedActionDone(bool callHadEffect, TrackedCommit commit) noexcept;

} // namespace fenk::core
