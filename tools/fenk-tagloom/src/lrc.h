#pragma once

// Line-timed lyrics in LRC text: parsing into cues and metadata tags, and
// formatting them back in one canonical layout that parses to the same
// lists. Strict: word-timed (enhanced) lines, a text that begins with a
// second timestamp, several offset tags and unbalanced brackets are refused,
// not guessed at. Any thread; no state.

#include "json_rules.h"
#include "result.h"
#include "structured.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenk_tagloom::lrc {

using structured::Value;

inline constexpr std::size_t kMaxRequestBytes = 2'097'152;
inline constexpr std::size_t kMaxTextBytes = 262'144;          // parsed or formatted LRC text
inline constexpr std::size_t kMaxTimestampsPerLine = 4'096;
inline constexpr std::size_t kMaxCues = 4'096;
inline constexpr std::size_t kMaxCueTextBytes = 65'536;        // one cue, and all cues together
inline constexpr std::size_t kMaxTags = 128;
inline constexpr std::size_t kMaxKeyBytes = 64;
inline constexpr std::size_t kMaxValueBytes = 1'024;
inline constexpr std::size_t kMaxMinuteDigits = 8;

inline constexpr std::string_view kInvalidSpan = "Invalid LRC request span";
inline constexpr std::string_view kRequestNotObject = "LRC request must be an object";
inline constexpr std::string_view kRequestShape = "Use only action/text for parse, or action/cues/metadata for format";
inline constexpr std::string_view kTextNotString = "LRC text must be a string";
inline constexpr std::string_view kProcessingFailed = "LRC processing failed";
inline constexpr std::string_view kTextBounds = "LRC text exceeds limits or contains an embedded line break/NUL";
inline constexpr std::string_view kMetadataShape = "LRC metadata requires only key and value";
inline constexpr std::string_view kKeyNotString = "LRC key must be a string";
inline constexpr std::string_view kValueNotString = "LRC value must be a string";
inline constexpr std::string_view kInvalidKey = "Invalid LRC metadata key";
inline constexpr std::string_view kBracketsInValue = "LRC metadata cannot contain brackets";
inline constexpr std::string_view kInvalidOffset = "LRC offset must be a signed 32-bit millisecond integer";
inline constexpr std::string_view kCueCount = "LRC needs 1\u20134096 timed lines";
inline constexpr std::string_view kCueShape = "LRC cue requires only time and text";
inline constexpr std::string_view kInvalidTime = "LRC time must be an unsigned 32-bit millisecond integer";
inline constexpr std::string_view kNotChronological = "LRC cues must be chronological";
inline constexpr std::string_view kCueTextNotString = "LRC cue text must be a string";
inline constexpr std::string_view kLeadingTimestamp =
    "LRC line text cannot begin with another timestamp; use a reviewed alternative";
// A text that opens a bracket it never closes would format into a line that
// does not parse back.
inline constexpr std::string_view kLeadingOpenBracket = "LRC line text cannot begin with an unclosed bracket";
inline constexpr std::string_view kEnhanced = "Enhanced word-timed LRC requires a separate reviewed conversion";
inline constexpr std::string_view kTotalText = "LRC exceeds 65536 lyric text bytes";
inline constexpr std::string_view kMultipleOffsets = "Multiple LRC offsets require explicit resolution";
inline constexpr std::string_view kParseBounds = "LRC exceeds 256 KiB or contains NUL";
inline constexpr std::string_view kMissingBracket = ": missing closing bracket";
inline constexpr std::string_view kExpectedLine = ": expected a timestamp or metadata tag";
inline constexpr std::string_view kTooManyTimestamps = "Too many timestamps on one LRC line";
inline constexpr std::string_view kTooManyCues = "At most 4096 LRC timed lines are supported";
inline constexpr std::string_view kInvalidMetadata = "Invalid LRC metadata";
inline constexpr std::string_view kTooManyTags = "At most 128 LRC metadata tags are supported";
inline constexpr std::string_view kCuesNotArray = "LRC cues must be an array";
inline constexpr std::string_view kMetadataNotArray = "LRC metadata must be an array";
inline constexpr std::string_view kFormattedTooLong = "Formatted LRC exceeds 256 KiB";

// Milliseconds of the text between the brackets of a timestamp
// ("mm:ss", "mm:ss.f" to "mm:ss.fff"); none for anything else.
std::optional<std::uint32_t> timestamp(std::string_view inner);

// At most `limitBytes`, and no NUL, line feed or carriage return.
Status text(std::string_view value, std::size_t limitBytes);

// One {"key", "value"} object.
Status metadata(const Value& tag);

// The whole cue list: 1 to 4096 {"time", "text"} objects in time order.
Status cues(const Value& list);

// The value of the one offset tag of a metadata list, none without one.
Result<std::optional<std::int32_t>> offset(const Value& tags);

// LRC text to {"ok", "cues", "metadata", "offsetMs", "offsetApplied", "reordered"}.
Result<Value> parse(std::string_view lrcText);

// A {"action", "cues", "metadata"} request to LRC text.
Result<std::string> format(const Value& request);

} // namespace fenk_tagloom::lrc
