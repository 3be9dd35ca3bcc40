#pragma once

// The 128-byte ID3v1 tail at the end of an audio file: inspection, and the
// review of a plan to keep it, drop it, or build it anew from field values
// (given by the caller, or read from the leading ID3v2 tag as a draft edit
// would leave it). Reviews are strict: a value that does not fit is reported
// with the choices that would make it fit, never shortened silently. Pure
// functions over bytes; any thread, no state.

#include "result.h"
#include "structured.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenk_tagloom::id3v1 {

using structured::Value;

inline constexpr std::size_t kTailBytes = 128;
inline constexpr std::size_t kMaxPlanBytes = 524'288;
inline constexpr std::size_t kMaxDraftTagBytes = 16'777'226;
inline constexpr std::size_t kMaxDraftBytes = 33'554'432;
// Several source values, as one ID3v2 frame may hold.
inline constexpr std::size_t kMaxSourceValues = 64;
// Characters of one source value or override; far above any field width, it
// only bounds the work of a review.
inline constexpr std::size_t kMaxSourceChars = 65'536;
inline constexpr std::uint8_t kNoGenre = 255;
inline constexpr std::size_t kGenreCount = 192;

inline constexpr std::string_view kTailTooLong = "ID3v1 tail must be at most 128 bytes";
inline constexpr std::string_view kInvalidBuffer = "Invalid ID3v1 buffer";
inline constexpr std::string_view kPlanNotObject = "ID3v1 plan must be an object";
inline constexpr std::string_view kInternalFailure = "TagLoom internal failure";
inline constexpr std::string_view kUnknownRequestKey = "Unknown ID3v1 request key: ";
inline constexpr std::string_view kActionNotString = "Action must be a string";
inline constexpr std::string_view kUnknownAction = "ID3v1 action must be preserve, sync or remove";
inline constexpr std::string_view kOnlyAction = "Preserve/remove accepts only its action";
inline constexpr std::string_view kVersionNotString = "Version must be a string";
inline constexpr std::string_view kUnknownVersion = "ID3v1 version must be 1.0 or 1.1";
inline constexpr std::string_view kMustBeObject = " must be an object";
inline constexpr std::string_view kSyncNeedsFields = "Sync requires fields";
inline constexpr std::string_view kUnknownField = "Unknown ID3v1 field";
inline constexpr std::string_view kSyncNeedsAllFields =
    "Sync requires all seven fields; omitted values must not silently clear trailers";
inline constexpr std::string_view kListsOfStrings = "Field lists must contain strings";
inline constexpr std::string_view kFieldShape = "Fields must be strings or lists of at most 64 strings";
inline constexpr std::string_view kSourceBounds = "ID3v1 source values exceed review bounds or contain NUL";
inline constexpr std::string_view kOverrideNotString = "Overrides must be strings";
inline constexpr std::string_view kOverrideBounds = "Invalid override value";
inline constexpr std::string_view kResolutionNotArray = "Resolution must be an array of choices";
inline constexpr std::string_view kChoiceNotString = "Resolution choices must be strings";
inline constexpr std::string_view kUnknownChoice = "Unknown or duplicate ID3v1 resolution";
inline constexpr std::string_view kChoiceNotForField = "Resolution does not apply to this field";

inline constexpr std::string_view kMultipleValues = "Multiple values require First Value or an explicit replacement";
inline constexpr std::string_view kYearIssue = "Only a four-digit year fits; choose Year Only or an explicit replacement";
inline constexpr std::string_view kTrackIssue =
    "Track must be blank or 1\u2013255 in v1.1; choose Number Only or an explicit replacement";
inline constexpr std::string_view kGenreIssue =
    "Genre needs one recognized name/code (0\u2013191), or an explicit blank replacement";
inline constexpr std::string_view kTrailingSpace =
    "Trailing spaces are ambiguous with padding; supply an explicit replacement without trailing spaces";
inline constexpr std::string_view kTextExceeds = "Text exceeds ";
inline constexpr std::string_view kTextExceedsEnd = " bytes; choose Truncate or an explicit replacement";
inline constexpr std::string_view kNotLatin1 = "Latin-1 cannot represent this text; supply an explicit replacement or blank";

inline constexpr std::string_view kPlanRequired = "Secondary-tag plan required";
inline constexpr std::string_view kPendingConversion = "Save or clear ID3v2 conversion before secondary-tag review";
inline constexpr std::string_view kDraftPlanNotObject = "Secondary-tag plan must be an object";
inline constexpr std::string_view kDraftHasFields = "Draft review obtains fields from the actual leading tag";
inline constexpr std::string_view kFlaggedPrimary = "Flagged primary fields cannot be synchronized";
inline constexpr std::string_view kInvalidDraftSpan = "Invalid secondary-tag span";

// Names of the codes 0-191, the ID3v1 list continued by the Winamp
// extensions. Stored tails hold the code, so the order is fixed forever.
extern const std::array<std::string_view, kGenreCount> kGenres;

// Latin-1 bytes as UTF-8 text, byte for byte; never fails.
std::string text(std::string_view bytes);

// The code of a genre text: 255 for the empty text, a number 0-191 (bare,
// with one "+", or in parentheses), or a list name compared without regard
// to ASCII case.
std::optional<std::uint8_t> genre_code(std::string_view text);

// The inspection object of a tail; the absent object for anything but 128
// bytes beginning with "TAG". Fails only for more than 128 bytes.
Result<Value> inspect(std::string_view tail);

// A review: its result document and the bytes the caller is to write at the
// end of the file (empty for none).
struct Review {
    Value document;
    std::string raw;
};

// The member when it is an object, null when absent, else
// "<name> must be an object".
Result<const Value*> object(const Value& plan, std::string_view name);

// Reviews a plan object against the given tail.
Result<Review> preview(std::string_view tail, const Value& plan);

// Reviews the "__id3v1" plan of a draft object against the tail, with the
// rest of the draft applied to the leading tag `tag` as the rich editor
// would apply it.
Result<Review> preview_draft(std::string_view tag, std::string_view tail, Value draft);

} // namespace fenk_tagloom::id3v1
