#pragma once

// The multi-container media entry: reads or edits the metadata of one audio
// file of any container the library knows, through the caller's stream
// callback only, and delivers exactly one result document.
//
// Contract with callers: the library cannot undo an in-place write. A failure
// during or after writing (a stream error while the tail moves, a read-back
// that differs) is reported as a failure although bytes may already have
// changed. Callers therefore always edit a temporary copy in the same folder
// as the original, and rename it over the original only after a result with
// "ok": true; on any other result they delete the copy.
//
// Threads: any thread; the call runs to its end on the caller's thread, stream
// and result callbacks included, and keeps nothing afterwards.

#include "json_rules.h"
#include "lib.h"
#include "result.h"
#include "stream.h"
#include "structured.h"
#include "tags.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fenk_tagloom::media {

using structured::Value;

inline constexpr std::size_t kMaxRequestBytes = 33'554'432;
inline constexpr std::uint64_t kMaxStreamBytes = 4'294'967'296;
inline constexpr std::size_t kSignatureBytes = 16;
inline constexpr std::size_t kMaxFieldValueBytes = 65'536;
inline constexpr std::size_t kMaxVorbisMetadata = 16'777'216;
inline constexpr std::size_t kMaxInspectedPictures = 64;
inline constexpr std::size_t kMaxInspectedImageBytes = 16'777'216;
inline constexpr std::size_t kMaxRawEntries = 512;
inline constexpr std::size_t kMaxRawChars = 1'024;

inline constexpr std::string_view kInvalidEditSpan = "Invalid edit span";
inline constexpr std::string_view kStreamTooLarge = "Audio stream exceeds 4 GiB";
inline constexpr std::string_view kAdapterFailed = "TagLoom media adapter failed";
inline constexpr std::string_view kEditsObject = "Edits must be an object";
inline constexpr std::string_view kUnknownField = "Unknown metadata field";
inline constexpr std::string_view kNoPrimaryTag = "Primary tag unavailable";
inline constexpr std::string_view kMultiUnavailable = "Multiple-value editing unavailable for this container";
inline constexpr std::string_view kCustomUnavailable = "Custom editing unavailable for this container";
inline constexpr std::string_view kFieldsStrings = "Fields must be strings";
inline constexpr std::string_view kInvalidField = "Invalid metadata field";
inline constexpr std::string_view kNotWritableSuffix = " is not writable in this format";
inline constexpr std::string_view kTotalNotWritable = "Track total is not writable";
inline constexpr std::string_view kUnknownMulti = "Unknown multiple-value field";
inline constexpr std::string_view kMultiRefused = "Multiple-value field is unavailable";
inline constexpr std::string_view kInspectionBounds = "Embedded artwork exceeds 64 pictures/16 MiB inspection bounds";
inline constexpr std::string_view kReservedVorbisName = "Invalid/reserved Vorbis custom name; use its dedicated field";
inline constexpr std::string_view kDuplicateCustom = "Duplicate custom names";
inline constexpr std::string_view kVorbisTooLarge = "Vorbis metadata exceeds 16 MiB";
inline constexpr std::string_view kPictureInfo = "Picture information cannot be derived from the image";
// Every edit is read back from the stream before success is reported.
inline constexpr std::string_view kReadBack = "Written metadata did not read back as edited";

// One row of the media field table.
struct MediaField {
    std::string_view name;
    tags::ItemKind kind;
    bool multi;
};

extern const MediaField kMediaFields[22];

// The entry. Does nothing when either callback is null; otherwise calls the
// result callback exactly once (raw output always null, length 0) before it
// returns. A null request inspects; a request edits and then inspects.
void fenk_tagloom_media(FenkTagloomStreamCallback stream, void* streamUser, const unsigned char* request,
                        std::size_t requestLength, FenkTagloomResultCallback result, void* user);

// The generic path's pieces.
Result<tags::NativeVorbis> native_vorbis(Stream& stream, tags::FileKind kind);
Status vorbis_name(std::string_view name);
Status apply_custom(tags::NativeVorbis& native, const Value& custom);
Status apply_vorbis_projection(tags::NativeVorbis& native, const tags::Tag& unedited, const tags::Tag& edited);
Value inspect(const tags::Tag& tag);
Value inspect_custom(const std::vector<std::pair<std::string, std::string>>& items);

// The generic path for a file already read: inspection, or edit then
// inspection of the re-read file.
Result<Value> generic(Stream& stream, tags::File file, const tags::NativeVorbis* native,
                      const unsigned char* request, std::size_t requestLength);

} // namespace fenk_tagloom::media
