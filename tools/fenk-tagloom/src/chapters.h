#pragma once

// CHAP and CTOC frames as chapter records: reading, the graph check, encoding
// edits into a frame plan, moving byte offsets when the audio moves, and the
// reviewed repair of a protected graph. A frame that cannot be shown exactly
// becomes a protected record and makes the graph read-only; byte offsets are
// only kept or cleared, never invented. Pure functions; any thread.

#include "id3.h"
#include "json_rules.h"
#include "result.h"
#include "structured.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fenk_tagloom::chapters {

using structured::Value;

inline constexpr std::size_t kMaxRecords = 512;
inline constexpr std::size_t kMaxChildren = 255;
inline constexpr std::size_t kMaxSubframes = 256;
inline constexpr std::size_t kMaxTitleBytes = 65'536;
inline constexpr std::size_t kMaxRemovals = 512;
inline constexpr std::uint32_t kIgnoreOffset = 0xFFFF'FFFF;

inline constexpr std::string_view kUnterminatedId = "Unterminated chapter ID";
inline constexpr std::string_view kLatin1Ids = "Chapter IDs must use Latin-1 bytes";
inline constexpr std::string_view kIdLength = "Chapter IDs need 1\u2013255 non-NUL bytes";
inline constexpr std::string_view kSubframeBounds = "Truncated/over-limit chapter subframes";
inline constexpr std::string_view kSubframeId = "Invalid chapter subframe ID";
inline constexpr std::string_view kSubframeExtent = "Invalid chapter subframe extent";
inline constexpr std::string_view kTitleAmbiguous = "Multiple/flagged chapter titles require explicit resolution";
inline constexpr std::string_view kTitleEncoding = "Invalid chapter title encoding";
inline constexpr std::string_view kTitleBounds = "Chapter title exceeds text bounds";
inline constexpr std::string_view kNestedChapters = "Nested chapter frames require explicit structural review";
inline constexpr std::string_view kFlaggedFrame = "Flagged chapter frames remain protected";
inline constexpr std::string_view kTruncatedTiming = "Truncated chapter timing/offsets";
inline constexpr std::string_view kEndBeforeStart = "Chapter end precedes its start";
inline constexpr std::string_view kTocHeader = "Invalid TOC flags or child count";
inline constexpr std::string_view kOpaqueIdentities = "Opaque chapter identities prevent graph editing";
inline constexpr std::string_view kUniqueIds = "Chapter and TOC IDs must be unique";
inline constexpr std::string_view kOneTopLevel = "Only one top-level TOC is allowed";
inline constexpr std::string_view kChildrenArray = "TOC children must be an array";
inline constexpr std::string_view kChildCount = "Each TOC needs 1\u2013255 children";
inline constexpr std::string_view kChildrenIds = "TOC children must be IDs";
inline constexpr std::string_view kRepeatedChild = "Repeated child or top-level TOC used as a child";
inline constexpr std::string_view kMissingChild = "TOC references a missing chapter/TOC";
inline constexpr std::string_view kCycle = "TOC graph contains a cycle";
inline constexpr std::string_view kNotObject = "Chapter records must be objects";
inline constexpr std::string_view kUnknownKind = "Unknown chapter kind";
inline constexpr std::string_view kUnknownProperties = "Unknown/protected chapter properties";
inline constexpr std::string_view kRetainOriginal = "Original chapter kind and opaque subframes must be retained";
inline constexpr std::string_view kChildId = "TOC child must be an ID";
inline constexpr std::string_view kKeepOffsets = "Keep chapter byte offsets or explicitly clear them to use timestamps";
inline constexpr std::string_view kIndexedTime =
    "Changing an indexed chapter time requires explicitly clearing its byte offset";
inline constexpr std::string_view kExtraEncoding = "Invalid opaque chapter subframe encoding";
inline constexpr std::string_view kInjectExtra = "New chapters cannot inject opaque subframes";
inline constexpr std::string_view kNamedNeedsTitle = "A named chapter needs titlePresent";
inline constexpr std::string_view kNotArray = "__chapters must be an array";
inline constexpr std::string_view kProtectedGraph = "Chapter graph is protected or exceeds 512 records";
inline constexpr std::string_view kInvalidSourceIndex = "Invalid chapter source index";
inline constexpr std::string_view kRepeatedSourceIndex = "Repeated chapter source index";
inline constexpr std::string_view kUnknownSourceIndex = "Unknown chapter source index";
inline constexpr std::string_view kProtectedEdited = "Protected chapter cannot be edited";
inline constexpr std::string_view kProtectedRemoved = "Protected chapter cannot be removed";

inline constexpr std::string_view kRelocateFlagged = "Cannot relocate flagged chapter data";
inline constexpr std::string_view kRelocateTruncated = "Cannot relocate truncated chapter data";
inline constexpr std::string_view kInsideMetadata = "Chapter byte offset points inside original metadata";
inline constexpr std::string_view kRelocatedOverflow = "Relocated chapter byte offset overflows";
inline constexpr std::string_view kIgnoreCollision = "Relocated chapter offset collides with ignore sentinel";
inline constexpr std::string_view kOutsideSound = "DFF chapter byte offset lies outside sound payload";
inline constexpr std::string_view kDffBounds = "DFF relocated offset exceeds bounds";
inline constexpr std::string_view kDffOverflow = "DFF chapter offset overflows";
inline constexpr std::string_view kRepairLimit = "Repair requires all chapter records within the 512-record limit";
inline constexpr std::string_view kInvalidOrdinal = "Invalid inspected chapter ordinal";
inline constexpr std::string_view kInvalidRepairSource = "Invalid inspected repair source";
inline constexpr std::string_view kRemovalsArray = "Repair removals must be an array of at most 512 source ordinals";
inline constexpr std::string_view kRemovalOrdinals = "Repair removals must be source ordinals";
inline constexpr std::string_view kRemovalUnknown = "Unknown or repeated repair removal ordinal";
inline constexpr std::string_view kRebuildProtected =
    "Remove or resolve protected chapter records before rebuilding contents";
inline constexpr std::string_view kRebuildDuplicate =
    "Choose which duplicate chapter ID to retain before rebuilding contents";
inline constexpr std::string_view kRebuildLimit = "Rebuilt contents would exceed the 512-record limit";
inline constexpr std::string_view kRepairObject = "Chapter repair must be an object";
inline constexpr std::string_view kRepairShape =
    "Chapter repair requires source/remove/rebuildContents and explicit reviewed approval";
inline constexpr std::string_view kRepairStale = "Chapter repair source is incomplete or changed; review again";
inline constexpr std::string_view kRebuildBoolean = "Rebuild choice must be boolean";
inline constexpr std::string_view kRepairDiffers = "Chapter repair differs from the approved complete target";

inline constexpr std::string_view kExplicitRemoval = "Explicit removal";
inline constexpr std::string_view kContentsRemoval =
    "Contents reconstruction replaces the complete old TOC, including its nested metadata";
inline constexpr std::string_view kGeneratedIdPrefix = "resonel-contents-";

// Frames of the tag to leave out, and new CHAP/CTOC frames (identifier,
// complete payload) in edit order; the caller adds the frame headers.
struct ChapterFramePlan {
    std::set<std::size_t> dropped;
    std::vector<std::pair<std::string, std::string>> frames;
};

struct Nested {
    std::optional<std::string> title;
    bool titlePresent = false;
    std::string extra;  // every other sub-frame and trailing zero padding, as stored
};

// One sound-data chunk of a DSDIFF file: where its header starts and the size
// of its data (the 12-byte chunk header excluded).
struct SoundSpan {
    std::uint64_t start = 0;
    std::uint64_t dataSize = 0;
};

// One planned byte replacement of a DSDIFF file.
struct Replacement {
    std::uint64_t offset = 0;
    std::uint64_t oldLength = 0;
    std::uint64_t newLength = 0;
};

// Reads an element ID at the front of `cursor` and moves past its zero byte.
Result<std::string> id(std::string_view& cursor);
Result<std::string> id_bytes(std::string_view text);
Result<Nested> nested(std::string_view bytes, std::uint8_t version);
Result<Value> read(const Frame& frame, std::size_t sourceIndex, std::uint8_t version);

// `records`, `writable`, `limited`, `recordCount`, `reason`. Never fails.
Value inspect(const Tag& tag);

Status graph(const Value& records);

// `stored` is the inspected record the edited one replaces, or null for a
// new record. Returns ("CHAP" or "CTOC", payload).
Result<std::pair<std::string, std::string>> encode(const Value& record, const Value* stored, std::uint8_t version);

// Appends one TIT2 sub-frame holding `textPayload` (encoding byte and text).
void append(std::string& buffer, std::string_view textPayload, std::uint8_t version);

Result<std::string> required(const Value& record, std::string_view name);
Result<std::uint32_t> number(const Value& record, std::string_view name);
Result<bool> boolean(const Value& record, std::string_view name);

// The edit check of a `__chapters` value against inspected records.
Result<ChapterFramePlan> validate(const Value& records, bool writable, std::uint8_t version, const Value& edits);
Result<ChapterFramePlan> rewrite(const Tag& tag, const Value& edits);

// Moves CHAP byte offsets in `newTag` (a complete tag: header, frames,
// padding) by the change of length against `oldTag`. On failure earlier
// frames may already be patched; the caller drops the bytes.
Status leading(const Tag& oldTag, std::string& newTag);

// Moves CHAP byte offsets of a tag embedded in a DSDIFF file through the
// adapter's planned replacements; offsets must point into sound data.
Status relocate(std::string& tagBytes, const std::vector<SoundSpan>& spans,
                const std::vector<Replacement>& mapping);

// `records`, `removed`, `rebuildContents`. `remove` is null when missing.
Result<Value> repair_plan(const Value& records, const Value& remove, bool rebuild);
Result<ChapterFramePlan> repair(const Tag& tag, const Value& request, const Value& target);

} // namespace fenk_tagloom::chapters
