#pragma once

// DSF (DSD stream file): the fixed header chunks, the trailing ID3v2 tag the
// header points to, its inspection and its in-place edit through the
// caller's stream. Anything the adapter cannot model makes the metadata read
// only rather than failing. Runs on the caller's thread during one media call.

#include "json_rules.h"
#include "result.h"
#include "stream.h"
#include "structured.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fenk_tagloom::dsf {

using structured::Value;

inline constexpr std::uint64_t kHeaderBytes = 92;
inline constexpr std::uint64_t kMaxStreamBytes = 4'294'967'296;
inline constexpr std::uint64_t kMaxRegionBytes = 16'777'226;
inline constexpr std::uint64_t kMaxSampleCount = 18'446'744'073'709'518'848ull;

inline constexpr std::string_view kSizeBounds = "DSF size exceeds bounds";
inline constexpr std::string_view kChunkHeaders = "Invalid DSF chunk headers";
inline constexpr std::string_view kAudioDescription = "Unsupported DSF audio description";
inline constexpr std::string_view kDataExtent = "Invalid DSF Data extent";
inline constexpr std::string_view kSampleOverflow = "DSF sample count overflow";
inline constexpr std::string_view kPaddedSize = "DSF sample count and padded Data size disagree";
inline constexpr std::string_view kPointer = "Invalid DSF metadata pointer";
inline constexpr std::string_view kRegionBounds = "DSF metadata exceeds 16 MiB";
inline constexpr std::string_view kNotId3 = "DSF metadata pointer does not reference ID3";
inline constexpr std::string_view kTruncatedId3 = "Truncated DSF ID3";
inline constexpr std::string_view kEditsObject = "Edits must be an object";
inline constexpr std::string_view kLyricsArray = "Lyrics edits must be an array";
inline constexpr std::string_view kValueObjects = "Value edits must be objects";
inline constexpr std::string_view kUnknownValue = "Unknown DSF value field";
inline constexpr std::string_view kChaptersArray = "Chapter edits must be an array";
inline constexpr std::string_view kUnknownField = "Unknown/invalid DSF field edit";
inline constexpr std::string_view kReadOnly = "DSF metadata is read only; unchanged copies preserve exact bytes";
inline constexpr std::string_view kEditedTooLarge = "Edited DSF exceeds 4 GiB";
inline constexpr std::string_view kReadBack = "Exact DSF ID3/header readback failed";

inline constexpr std::string_view kSizeMismatch = "Declared DSF size disagrees with physical file; metadata is read only";
inline constexpr std::string_view kVersionReserved = "Unknown DSF version/reserved data retained read only";
inline constexpr std::string_view kChannelType = "Unknown/mismatched DSF channel type retained read only";
inline constexpr std::string_view kForeignBytes = "Unmodeled DSF bytes outside Data/ID3 retained read only";
inline constexpr std::string_view kTrailing = "Additional/unmodeled DSF trailing metadata retained read only";
inline constexpr std::string_view kLegacyWarning =
    "Older/special DSF ID3 is read only; container conversion review remains pending";

struct Source {
    std::string metadata;
    std::vector<std::string> warnings;
    std::uint64_t stream_length = 0;
    std::uint64_t metadata_offset = 0;
    std::uint64_t tag_length = 0;
    bool read_only = false;
};

Result<std::string> read(media::Stream& stream, std::uint64_t position, std::uint64_t length);
Result<Source> source(media::Stream& stream);
Result<Value> model(const Source& source);
// `edits` null inspects.
Result<Value> process(media::Stream& stream, const Value* edits);

// The messages of the no-op scan that differ between the DSF and DSDIFF
// adapters.
struct EditMessages {
    std::string_view unknownValue;
    std::string_view unknownField;
};

// True when every member of `edits` repeats what `document` holds; a member
// that does not validate fails the scan with its message.
Result<bool> unchanged(const Value& edits, const Value& document, const EditMessages& messages);

} // namespace fenk_tagloom::dsf
