#pragma once

// USLT and SYLT frames as lyric records and back. A frame that cannot be
// shown exactly becomes a read-only record with a reason and is never
// rewritten; an edit that is not unambiguous is refused as a whole. Pure
// functions; any thread.

#include "id3.h"
#include "json_rules.h"
#include "result.h"
#include "structured.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fenk_tagloom::lyrics {

using structured::Value;

inline constexpr std::size_t kMaxRecords = 64;
inline constexpr std::size_t kMaxPayloadBytes = 279'552;
inline constexpr std::size_t kMaxDescriptorBytes = 1'024;
inline constexpr std::size_t kMaxTextBytes = 65'536;      // one text, and all cue texts of one frame
inline constexpr std::size_t kMaxCues = 4'096;

inline constexpr std::string_view kFlagged = "Flagged lyrics are preserved without decoding";
inline constexpr std::string_view kPayloadBounds = "Truncated or over-limit lyrics frame";
inline constexpr std::string_view kEncodingForVersion = "Lyrics encoding is not valid for this ID3 version";
inline constexpr std::string_view kInvalidLanguageBytes = "Invalid lyric language";
inline constexpr std::string_view kLanguageCode = "Use a three-letter language code, or XXX for unknown";
inline constexpr std::string_view kTimestampOrContent = "Unknown lyric timestamp format or content type";
inline constexpr std::string_view kTruncatedTimestamp = "Truncated lyrics timestamp";
inline constexpr std::string_view kTextBytesExceeded = "Lyrics exceed 65536 text bytes";
inline constexpr std::string_view kUnsorted = "Unsorted lyrics timestamps are preserved without editing";
inline constexpr std::string_view kTooManyCuesRead = "Lyrics exceed 4096 cues";
inline constexpr std::string_view kMpegFrames = "MPEG-frame timestamps require explicit time conversion";
inline constexpr std::string_view kDuplicateReason = "Duplicate language/description records require explicit resolution";
inline constexpr std::string_view kNotArray = "__lyrics must be an array";
inline constexpr std::string_view kRecordLimit = "At most 64 lyrics records may be edited; original preserved";
inline constexpr std::string_view kInvalidSourceIndex = "Invalid lyric source index";
inline constexpr std::string_view kRepeatedSourceIndex = "Repeated lyric source index";
inline constexpr std::string_view kUnknownSourceIndex = "Unknown lyric source index";
inline constexpr std::string_view kProtectedEdited = "Protected lyric record cannot be edited";
inline constexpr std::string_view kProtectedRemoved = "Protected lyric record cannot be removed";
inline constexpr std::string_view kOpaqueIdentities =
    "Opaque lyric records prevent adding or renaming records; their identities cannot be verified";
inline constexpr std::string_view kNotObject = "Lyrics records must be objects";
inline constexpr std::string_view kUnknownKind = "Unknown lyrics kind";
inline constexpr std::string_view kUnknownProperties = "Unknown or protected lyrics record properties";
inline constexpr std::string_view kMillisecondsRequired = "New or edited lyrics require millisecond timestamps";
inline constexpr std::string_view kInvalidContentType = "Invalid lyrics content type";
inline constexpr std::string_view kCuesNotArray = "Lyrics cues must be an array";
inline constexpr std::string_view kTooManyCues = "At most 4096 lyrics cues are supported";
inline constexpr std::string_view kCueShape = "Each cue requires only time and text";
inline constexpr std::string_view kCueTime = "Lyrics time must be a 32-bit unsigned integer";
inline constexpr std::string_view kNotChronological = "Lyrics cues must be chronological";
inline constexpr std::string_view kDuplicate = "Duplicate lyric language/description";

// Frames to leave out (positions in the tag's frame list) and new frames
// (identifier, payload) in edit order. Empty means nothing changes.
struct LyricPlan {
    std::set<std::size_t> dropped;
    std::vector<std::pair<std::string, std::string>> frames;
};

// `records`, `writable`, `limited`, `recordCount`. Never fails.
Value inspect(const Tag& tag);

// Checks an edited record list against the inspected records of a tag of
// the given version and plans the frames.
Result<LyricPlan> validate(std::uint8_t version, const Value& records, bool writable, const Value& edits);

Result<LyricPlan> rewrite(const Tag& tag, const Value& edits);

// (kind, language, description) when all three are strings.
std::optional<std::array<std::string, 3>> identity(const Value& record);

Status language(std::string_view text);
Result<std::string> required(const Value& record, std::string_view name);
Status bounded_text(std::string_view text, std::size_t limit);

} // namespace fenk_tagloom::lyrics
