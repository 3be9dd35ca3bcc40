#pragma once

// The strict reader and writer of the leading ID3v2.3/2.4 tag of an MP3
// stream. Whatever it cannot represent exactly is refused with a sentence;
// frames it does not interpret are kept byte for byte. Pure functions over
// byte buffers; any thread.

#include "result.h"
#include "structured.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fenk_tagloom {

inline constexpr std::size_t kHeaderBytes = 10;
inline constexpr std::uint64_t kMaxTagSize = 16'777'216;     // after the header, read and written
inline constexpr std::size_t kMaxFrames = 65'536;
inline constexpr std::size_t kMaxFieldBytes = 65'536;        // one edited value, UTF-8

inline constexpr std::string_view kTruncatedHeader = "Truncated ID3 header";
inline constexpr std::string_view kUnsupportedVersion = "Unsupported ID3 version";
inline constexpr std::string_view kHeaderFlags = "ID3 header flags are unsupported; original file was preserved";
inline constexpr std::string_view kInvalidSyncsafe = "Invalid ID3 syncsafe size";
inline constexpr std::string_view kTagTooLarge = "ID3 tag exceeds the 16 MiB limit";
inline constexpr std::string_view kTruncatedTag = "Truncated ID3 tag";
inline constexpr std::string_view kNonzeroPadding = "Nonzero ID3 padding";
inline constexpr std::string_view kTruncatedFrameHeader = "Truncated ID3 frame header";
inline constexpr std::string_view kInvalidFrameId = "Invalid ID3 frame identifier";
inline constexpr std::string_view kInvalidFrame = "Invalid or truncated ID3 frame";
inline constexpr std::string_view kFlaggedEditable =
    "Flagged editable ID3 frames are unsupported; original file was preserved";
inline constexpr std::string_view kTooManyFrames = "Too many ID3 frames";
inline constexpr std::string_view kTruncatedComment = "Truncated ID3 comment";
inline constexpr std::string_view kMissingCommentTerminator = "Missing ID3 comment descriptor terminator";
inline constexpr std::string_view kUtf16NeedsBom = "UTF-16 ID3 text requires a BOM";
inline constexpr std::string_view kOddUtf16 = "Odd-length UTF-16 ID3 text";
inline constexpr std::string_view kInvalidUtf16 = "Invalid UTF-16 ID3 text";
inline constexpr std::string_view kInvalidUtf8 = "Invalid UTF-8 ID3 text";
inline constexpr std::string_view kUnsupportedEncoding = "Unsupported ID3 text encoding";
inline constexpr std::string_view kUnknownField = "Unknown metadata field: ";
inline constexpr std::string_view kFieldsMustBeStrings = "Metadata fields must be strings";
inline constexpr std::string_view kFieldBounds = "Metadata field exceeds bounds or contains NUL";
inline constexpr std::string_view kRewriteTooLarge = "Rewritten tag exceeds the 16 MiB limit";
// CHAP and CTOC frames locate chapters by byte offsets into the file, so an
// edit may not move the audio while they are present.
inline constexpr std::string_view kChaptersWouldMove =
    "Edited tag no longer fits the space its chapter offsets depend on; original file was preserved";

struct Frame {
    std::string id;
    std::array<std::uint8_t, 2> flags{};  // status, format
    std::string raw;                       // header and payload as stored

    std::string_view payload() const { return std::string_view(raw).substr(kHeaderBytes); }
};

struct Tag {
    std::uint8_t version = 4;
    std::vector<Frame> frames;
    // Basic fields in the order the frames first supplied them; first occurrence wins.
    std::vector<std::pair<std::string, std::string>> fields;
    std::uint64_t audio_offset = 0;

    const std::string* field(std::string_view name) const;
};

// The seven basic fields, in the order rewrite writes their frames.
inline constexpr std::array<std::string_view, 7> kBasicFields = {"title", "artist", "album", "year",
                                                                 "track", "genre",  "comment"};

Result<std::uint64_t> tag_extent(std::string_view bytes);
Result<std::uint32_t> syncsafe(std::string_view bytes);
Result<Tag> parse(std::string_view bytes);
Result<std::string> decoded_text(std::string_view bytes, std::uint8_t encoding);
Result<std::string> text(std::string_view bytes, std::uint8_t encoding);
std::string encoded_text(std::string_view text, std::uint8_t version);
// (descriptor, text), still encoded, as views into the payload.
Result<std::pair<std::string_view, std::string_view>> comment_parts(std::string_view payload);
Result<std::string> rewrite(const Tag& tag, const structured::Value& edits);

} // namespace fenk_tagloom
