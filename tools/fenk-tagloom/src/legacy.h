#pragma once

// Older and irregular leading ID3v2 tags (v2.2, whole-tag unsynchronisation,
// extended headers, footers, flagged frames): a strict reader that converts
// them into the ordinary in-memory tag without dropping a frame, notes every
// normalisation step as a sentence, and the read-only inspection and the
// normalisation review built on it. Pure functions over byte buffers; any
// thread, also in parallel.

#include "id3.h"
#include "lib.h"
#include "result.h"
#include "structured.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk_tagloom::legacy {

using structured::Value;

inline constexpr std::uint64_t kMaxBodyBytes = 16'777'216;
inline constexpr std::size_t kMaxSourceFrames = 65'536;
inline constexpr std::size_t kMaxEntryTagBytes = 16'777'236;  // body limit plus header and footer
inline constexpr std::size_t kMaxPlanBytes = 33'554'432;
inline constexpr std::size_t kMaxExtentProbe = 10;
inline constexpr std::size_t kSourceIdsPerPage = 512;

inline constexpr std::string_view kTruncatedHeader = "Truncated ID3 header";
inline constexpr std::string_view kVersion = "Unsupported ID3 version/revision";
inline constexpr std::string_view kReservedFlags = "Reserved ID3 header flags";
inline constexpr std::string_view kCompressed22 = "ID3v2.2 compression has no standardized scheme";
inline constexpr std::string_view kTooLarge = "ID3 tag exceeds 16 MiB";
inline constexpr std::string_view kNoTag = "Legacy review requires a leading ID3 tag";
inline constexpr std::string_view kTruncatedContainer = "Truncated ID3 container";
inline constexpr std::string_view kSyncsafe = "Invalid ID3 syncsafe size";
inline constexpr std::string_view kFooter = "ID3 footer does not match the header";
inline constexpr std::string_view kAmbiguousEscape = "Ambiguous unsynchronization escape";
inline constexpr std::string_view kUnescapedSync = "Unescaped synchronization in flagged ID3 data";
inline constexpr std::string_view kTruncatedExtended = "Truncated extended header";
inline constexpr std::string_view kExtended23Size = "Invalid v2.3 extended header size";
inline constexpr std::string_view kExtended23Flags = "Invalid v2.3 extended flags/CRC";
inline constexpr std::string_view kExtended24 = "Invalid v2.4 extended header";
inline constexpr std::string_view kExtendedFlagData = "Invalid extended flag data";
inline constexpr std::string_view kSyncsafeCrc = "Invalid syncsafe CRC";
inline constexpr std::string_view kExtendedData = "Unexpected extended-header data";
inline constexpr std::string_view kUpdateTag = "Update tags require complete multi-tag resolution before conversion";
inline constexpr std::string_view kNonzeroPadding = "Nonzero ID3 padding";
inline constexpr std::string_view kTruncatedFrameHeader = "Truncated frame header";
inline constexpr std::string_view kFrameId = "Invalid frame identifier";
inline constexpr std::string_view kFrameSize = "Invalid/truncated legacy frame";
inline constexpr std::string_view kFrameFlags = "Reserved frame flags";
inline constexpr std::string_view kGrouping = "Missing grouping identity";
inline constexpr std::string_view kDataLength = "Missing data length indicator";
inline constexpr std::string_view kDataLengthMismatch = "Data length indicator mismatch";
inline constexpr std::string_view kPicture = "Truncated v2.2 picture header";
inline constexpr std::string_view kTooManyFrames = "Too many ID3 frames";
inline constexpr std::string_view kPaddingMismatch = "Extended-header padding mismatch";
inline constexpr std::string_view kFooterPadding = "Footer tags cannot contain padding";
inline constexpr std::string_view kCrcMismatch = "Extended-header CRC mismatch";

inline constexpr std::string_view kNormalizeBoolean = "Normalize must be a boolean";
inline constexpr std::string_view kArchiveBoolean = "ArchiveSource must be a boolean";
inline constexpr std::string_view kArchiveTooLarge =
    "Original-tag archive would exceed the 16 MiB target bound; explicitly omit the archive or reduce other output";
inline constexpr std::string_view kArchiveExtent = "Invalid original-tag archive extent";
inline constexpr std::string_view kSpan = "Invalid legacy review span";
inline constexpr std::string_view kPlanObject = "Legacy plan must be an object";
inline constexpr std::string_view kFailed = "Legacy review failed";
inline constexpr std::string_view kArchiveScope =
    "Complete original leading tag bytes only; audio/trailers are not included. Private archive is not player-readable.";
inline constexpr std::string_view kArchivedNote =
    "Normalized frame archived privately; exact input bytes require the complete source archive";

// The owner of the PRIV frame that carries a complete source tag.
inline constexpr std::string_view kArchiveOwner = "org.fenk.tagloom.id3.source";
inline constexpr std::string_view kArchiveMagic = "KRB1";

struct Source {
    Tag tag;
    std::vector<std::string> frame_ids;
    std::vector<std::vector<std::string>> frame_notes;
    std::vector<std::string> notes;
    std::string bytes;
    std::uint8_t version = 0;
    std::uint8_t flags = 0;
};

struct Extended {
    std::uint64_t size = 0;
    std::optional<std::uint64_t> padding;
    std::optional<std::uint32_t> crc;
    std::vector<std::string> notes;
};

// 0 when the bytes do not begin a tag, else header + body (+ footer).
Result<std::uint64_t> extent(const unsigned char* bytes, std::size_t length);
Result<Source> source(const unsigned char* bytes, std::size_t length);
Result<std::string> unsync(const unsigned char* bytes, std::size_t length);
std::uint32_t crc32(const unsigned char* bytes, std::size_t length);
std::string framed(std::string_view id, std::string_view payload, std::uint8_t status, std::uint8_t format,
                   std::uint8_t targetVersion);
std::optional<std::string> mapped22(const unsigned char* id, std::size_t length);

// String-view conveniences over the same functions.
Result<std::uint64_t> extent(std::string_view bytes);
Result<Source> source(std::string_view bytes);
Result<std::string> unsync(std::string_view bytes);

struct Preview {
    Value document;
    std::string target;
};

Result<Value> inspect(const unsigned char* bytes, std::size_t length);
Result<Preview> preview(const unsigned char* bytes, std::size_t length, const Value& plan);
Result<std::vector<std::string>> archived_sources(const unsigned char* bytes, std::size_t length);
std::string archive_prefix();

// Entries. The result callback is called exactly once, synchronously; the
// raw bytes are the review's target bytes (empty otherwise).
void fenk_tagloom_legacy(const unsigned char* tag, std::size_t tagLength, const unsigned char* plan,
                         std::size_t planLength, FenkTagloomResultCallback result, void* user);
// Reads at most ten bytes: the extent, 0 for no tag, -1 for any error.
std::int64_t fenk_tagloom_legacy_extent(const unsigned char* bytes, std::size_t length);

} // namespace fenk_tagloom::legacy

namespace fenk_tagloom {

// Two frame lists are the same when they hold equally many frames whose
// stored bytes are pairwise equal; the DSF and DSDIFF edits then write nothing.
bool same_frame_list(const std::vector<Frame>& a, const std::vector<Frame>& b);

// Removes `name` by moving the document's last member into its place, so
// container models can drop a member without reordering the rest.
void remove_by_swap(structured::Value& document, std::string_view name);

} // namespace fenk_tagloom
