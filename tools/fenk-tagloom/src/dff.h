#pragma once

// DSDIFF: the chunk tree of the file, the audio description and the DST
// frame index, the native title and artist chunks and the embedded ID3v2
// chunk; their inspection, and an edit planned as byte patches against the
// file as read, applied from the end towards the start and read back. Runs
// on the caller's thread during one media call.

#include "chapters.h"
#include "json_rules.h"
#include "result.h"
#include "stream.h"
#include "structured.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fenk_tagloom::dff {

using structured::Value;

inline constexpr std::uint64_t kMinStreamBytes = 16;
inline constexpr std::uint64_t kMaxStreamBytes = 4'294'967'296;
inline constexpr std::uint64_t kMaxMetadataBytes = 16'777'216;
inline constexpr std::size_t kMaxChunks = 65'536;
inline constexpr std::size_t kMaxNotes = 128;
inline constexpr std::uint32_t kMaxDstFrames = 1'000'000;
inline constexpr std::size_t kMaxDstChunks = 2'000'001;
inline constexpr std::uint32_t kMaxNativeText = 65'536;
inline constexpr std::size_t kMaxRawEntries = 512;

inline constexpr std::string_view kExtentBounds = "DFF chunk extent exceeds bounds";
inline constexpr std::string_view kChunkHeader = "Invalid DFF chunk header/extent";
inline constexpr std::string_view kChunkCount = "DFF chunk count exceeds bounds";
inline constexpr std::string_view kMetadataBounds = "DFF metadata exceeds 16 MiB";
inline constexpr std::string_view kFileBounds = "DFF file size exceeds bounds";
inline constexpr std::string_view kForm = "Invalid DFF Form";
inline constexpr std::string_view kFormatVersion = "Invalid DFF format version";
inline constexpr std::string_view kSoundProperty = "Invalid DFF Sound Property";
inline constexpr std::string_view kTruncatedAudio = "Truncated DFF audio description";
inline constexpr std::string_view kAudio = "Invalid DFF audio description";
inline constexpr std::string_view kSoundIdentity = "DFF sound/compression identity mismatch";
inline constexpr std::string_view kInterleaved = "DFF interleaved DSD length mismatch";
inline constexpr std::string_view kId3Header = "DFF ID3 chunk lacks an ID3 header";
inline constexpr std::string_view kTruncatedId3 = "Truncated DFF ID3";
inline constexpr std::string_view kDstStart = "DFF DST must start with one Frame Information chunk";
inline constexpr std::string_view kDstCountRate = "Unsupported DFF DST frame count/rate";
inline constexpr std::string_view kDstChunks = "DFF DST chunk count exceeds bounds";
inline constexpr std::string_view kDstFrameBounds = "DFF DST frame count/size exceeds bounds";
inline constexpr std::string_view kDstDuplicate = "Duplicate DFF DST Frame Information";
inline constexpr std::string_view kDstCount = "DFF DST frame count mismatch";
inline constexpr std::string_view kTruncatedNative = "Truncated DFF native text";
inline constexpr std::string_view kNativeAscii = "Nonstandard DFF native ASCII text retained read only";

inline constexpr std::string_view kEditsObject = "Edits must be an object";
inline constexpr std::string_view kPolicyObject = "DFF policy must be an object";
inline constexpr std::string_view kPolicyKey = "Unknown DFF policy key";
inline constexpr std::string_view kPolicyAction = "DFF policy needs a native action";
inline constexpr std::string_view kPolicyUnknown = "Unknown DFF native policy";
inline constexpr std::string_view kUnknownValue = "Unknown DFF value field";
inline constexpr std::string_view kUnknownField = "Unknown/invalid DFF field";
inline constexpr std::string_view kReadOnly = "DFF metadata is read only; unchanged copies preserve exact bytes";
inline constexpr std::string_view kNativeValue =
    "DFF native title/artist needs one ASCII value; explicitly preserve or remove native text before using "
    "Unicode/lists";
inline constexpr std::string_view kRelocated = "DFF relocated offset exceeds bounds";
inline constexpr std::string_view kPatchBounds = "DFF changed metadata exceeds the complete 16 MiB span budget";
inline constexpr std::string_view kReadBack = "DFF complete metadata/index readback failed";

struct Chunk {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::array<char, 4> id{};

    std::string_view name() const { return std::string_view(id.data(), 4); }
    std::uint64_t extent() const { return 12 + size + (size % 2); }
};

struct Source {
    std::optional<Chunk> diin;
    std::optional<Chunk> id3;
    std::optional<Chunk> dsti;
    std::vector<Chunk> chunks;
    std::vector<std::pair<std::string, std::string>> native;
    std::string id3_bytes;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> frames;
    std::vector<std::string> notes;
    std::uint64_t length = 0;
    Chunk prop;
    bool id3_in_prop = false;
    bool read_only = false;
};

struct Patch {
    std::string bytes;
    std::uint64_t offset = 0;
    std::uint64_t old_length = 0;
};

enum class NativePolicy { Sync, Preserve, Remove };

Result<Source> source(media::Stream& stream);
Result<Value> model(const Source& source);
Result<Chunk> chunk_at(media::Stream& stream, std::uint64_t position, std::uint64_t end,
                       std::vector<std::string>& notes);
Result<std::vector<Chunk>> chunks(media::Stream& stream, std::uint64_t start, std::uint64_t end,
                                  std::vector<std::string>& notes);
Result<Chunk> one(const std::vector<Chunk>& list, std::string_view id);
Result<std::string> read(media::Stream& stream, std::uint64_t position, std::uint64_t length);
Result<std::string> data(media::Stream& stream, const Chunk& chunk);
void note(std::vector<std::string>& notes, std::string_view text);
// The text, or a note as the failure.
Result<std::string> counted(std::string_view data);
Result<std::vector<std::pair<std::uint64_t, std::uint64_t>>> dst_frames(media::Stream& stream, std::uint64_t offset,
                                                                         std::uint64_t size,
                                                                         std::vector<std::string>& notes);

// The serialised chunk: id, 64-bit big-endian size, data, pad byte when odd.
std::string chunk(std::string_view id, std::string_view data);

// `edits` null inspects.
Result<Value> process(media::Stream& stream, const Value* edits);
Result<std::optional<Patch>> native_changes(media::Stream& stream, const Source& source, const Value& before,
                                            const Value& after, NativePolicy policy, bool explicitPolicy);
void append_native(std::string& body, std::string_view id, std::string_view text);
Result<Patch> id3_patch(media::Stream& stream, const Source& source, std::string_view tag);

} // namespace fenk_tagloom::dff
