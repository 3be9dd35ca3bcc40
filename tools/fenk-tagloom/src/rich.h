#pragma once

// Readers of ID3 payloads with several parts. Any thread; no state.

#include "id3.h"
#include "json_rules.h"
#include "result.h"
#include "structured.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fenk_tagloom::rich {

inline constexpr std::string_view kMissingTerminator = "Missing text terminator";
inline constexpr std::string_view kEmptyUserText = "Empty user text";

// The bytes before the first terminator unit and those after it.
Result<std::pair<std::string_view, std::string_view>> terminated(std::string_view bytes, std::uint8_t encoding);

// (description, value) of a TXXX-shaped payload; several values are joined
// with U+0000.
Result<std::pair<std::string, std::string>> descriptor(const Frame& frame);

} // namespace fenk_tagloom::rich

// The rich inspection and editor of a whole tag: the 22 named fields, custom
// entries (TXXX), pictures (APIC), and through their modules the lyrics and
// chapter frames. Inspection never fails; an edit is refused as a whole with
// one sentence, and frames it does not change are written back byte for byte.

namespace fenk_tagloom::rich {

using structured::Value;

// One row of the field table: the field, the frame that carries it (or, for
// catalog and barcode, the TXXX description), and whether it holds lists.
struct FieldRow {
    std::string_view name;
    std::string_view carrier;
    bool multi;
};

// Fixed order: the order of `fields`, `multiple`, `writableFields` and of the
// field warnings.
inline constexpr std::array<FieldRow, 22> kFieldTable = {{
    {"title", "TIT2", true},       {"artist", "TPE1", true},     {"album", "TALB", true},
    {"year", "TDRC", false},       {"track", "TRCK", false},     {"genre", "TCON", true},
    {"comment", "COMM", false},    {"albumArtist", "TPE2", true}, {"composer", "TCOM", true},
    {"conductor", "TPE3", true},   {"lyricist", "TEXT", true},   {"publisher", "TPUB", true},
    {"copyright", "TCOP", false},  {"language", "TLAN", true},   {"disc", "TPOS", false},
    {"isrc", "TSRC", false},       {"key", "TKEY", false},       {"bpm", "TBPM", false},
    {"grouping", "TIT1", true},    {"subtitle", "TIT3", true},   {"catalog", "CATALOGNUMBER", false},
    {"barcode", "BARCODE", false},
}};

inline constexpr std::size_t kMaxRawRecords = 512;
inline constexpr std::size_t kMaxCustomRecords = 512;
inline constexpr std::size_t kMaxShownValues = 64;
inline constexpr std::size_t kMaxShownChars = 4'096;
inline constexpr std::size_t kMaxWarnings = 128;
inline constexpr std::size_t kMaxValues = 64;
inline constexpr std::size_t kMaxValueChars = 4'096;
inline constexpr std::size_t kMaxCustomNameChars = 128;
inline constexpr std::size_t kMaxPictureBytes = 8'388'608;
inline constexpr std::size_t kMaxImageSide = 4'096;
inline constexpr std::uint64_t kMaxImagePixels = 16'000'000;
inline constexpr std::size_t kMaxCustomEdits = 128;
inline constexpr std::size_t kMaxPictures = 64;
inline constexpr std::size_t kMaxPictureBase64 = 12'582'912;
inline constexpr std::size_t kMaxNewImagesBytes = 16'777'216;
inline constexpr std::size_t kMaxDescriptionBytes = 4'096;
inline constexpr std::uint8_t kMaxPictureType = 20;

inline constexpr std::string_view kUnavailableComment = "Unavailable comment";
inline constexpr std::string_view kEmptyText = "Empty text";
inline constexpr std::string_view kFlaggedPicture = "Flagged picture preserved without preview";
inline constexpr std::string_view kEmptyPicture = "Empty picture";
inline constexpr std::string_view kInvalidMime = "Invalid picture MIME";
inline constexpr std::string_view kMissingPictureType = "Missing picture type";
inline constexpr std::string_view kUnsupportedPicture = "Unsupported picture frame";
inline constexpr std::string_view kValuesArray = "Values must be an array";
inline constexpr std::string_view kValuesCount = "At most 64 values are supported";
inline constexpr std::string_view kValuesStrings = "Values must be strings";
inline constexpr std::string_view kValueBounds = "Each value must contain 1\u20134096 characters and no NUL";
inline constexpr std::string_view kCustomName =
    "Custom names must contain 1\u2013128 characters without surrounding spaces or control characters";
inline constexpr std::string_view kLyricsLimitedWarning =
    "Lyrics inspection limited to 64 records; lyrics editing disabled";

inline constexpr std::string_view kInvalidText = "Invalid metadata text";
inline constexpr std::string_view kMultiUnavailable = ": multiple-value editing unavailable for this tag";
inline constexpr std::string_view kMustBeObject = " must be an object";
inline constexpr std::string_view kTooManyCustomEdits = "At most 128 custom edits are supported";
inline constexpr std::string_view kReservedName = "Use the dedicated field for catalog/barcode";
inline constexpr std::string_view kV3CustomList =
    "ID3v2.3 custom fields support one value; explicit conversion is required for lists";
inline constexpr std::string_view kOpaqueUserText = "Opaque/flagged user text prevents custom editing; original preserved";
inline constexpr std::string_view kArtworkArray = "Artwork must be an array";
inline constexpr std::string_view kTooManyPictures = "At most 64 pictures are supported";
inline constexpr std::string_view kRepairNeedsTarget = "Chapter repair requires its complete approved target";
inline constexpr std::string_view kUnknownPictureSource = "Unknown picture source";
inline constexpr std::string_view kArtworkTooLarge = "Artwork exceeds 16 MiB";
inline constexpr std::string_view kRichTooLarge = "Rewritten tag exceeds 16 MiB";
inline constexpr std::string_view kPictureMime = "Picture MIME required";
inline constexpr std::string_view kPictureType = "Invalid picture type";
inline constexpr std::string_view kPictureDescription = "Picture description required";
inline constexpr std::string_view kPictureDescriptionBounds = "Invalid picture description";
inline constexpr std::string_view kPictureBounds = "Picture exceeds bounds";
inline constexpr std::string_view kPictureEncoding = "Invalid picture encoding";
inline constexpr std::string_view kPictureImage = "Use a PNG or JPEG up to 8 MiB, 4096 pixels per side and 16 megapixels";
// The written tag is parsed back before it is handed out; a tag that does
// not read as planned is never reported as a successful edit.
inline constexpr std::string_view kReadBack = "Rewritten tag did not read back as edited; original preserved";

// A new picture of an edit, checked.
struct NewPicture {
    std::string mime;
    std::string description;
    std::uint8_t type = 0;
    std::string image;
};

bool mapped(const Frame& frame, std::string_view field, std::string_view carrier);
Value picture(std::string_view mime, std::uint8_t type, std::string_view description, std::string_view image,
              std::size_t sourceIndex);
bool image_valid(std::string_view image, std::string_view mime);
Result<std::vector<std::string>> value_list(const Value& value);
Status custom_name(std::string_view name);

// The inspection document of a parsed tag. Never fails; reads only the tag.
Value inspect(const Tag& tag);

Result<NewPicture> validate_picture(const Value& item);
// The member's object, null when absent, or "<name> must be an object".
Result<const Value*> edit_map(const Value& edits, std::string_view name);
void append_frame(std::string& buffer, std::string_view id, std::string_view payload, std::uint8_t version);

// The complete new tag with chapter byte offsets not yet moved.
Result<std::string> rewrite_unlocated(const Tag& tag, const Value& edits);
// The complete new tag with chapter byte offsets moved to follow the audio.
Result<std::string> rewrite(const Tag& tag, const Value& edits);

} // namespace fenk_tagloom::rich
