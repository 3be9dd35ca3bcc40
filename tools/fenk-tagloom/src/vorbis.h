#pragma once

// Vorbis comment packets and FLAC picture structures: the reader and writer
// of the comment list that FLAC, Ogg Vorbis, Opus and Speex share. Names,
// values, order and duplicates are kept exactly as stored. Any thread.

#include "tags.h"

#include <optional>
#include <string>
#include <string_view>

namespace fenk_tagloom::vorbis {

// One allocation of the reader; a longer stored length is damage.
inline constexpr std::size_t kMaxAllocation = 16'777'216;

inline constexpr std::string_view kPictureComment = "METADATA_BLOCK_PICTURE";

// The comment structure (vendor, count, fields) at the start of `packet`.
// `picturesInComments` turns METADATA_BLOCK_PICTURE fields into pictures, as
// Ogg streams store them. Strict reading refuses any damage: a field without
// "=", text that is not UTF-8, a picture that does not decode. Best-attempt
// reading skips such a field. `consumed` receives the bytes read.
std::optional<tags::NativeVorbis> read_comments(std::string_view packet, bool strict, bool picturesInComments,
                                                std::size_t* consumed = nullptr);

// Vendor and items in list order, then the pictures as
// METADATA_BLOCK_PICTURE fields when `picturesInComments`.
std::string write_comments(const tags::NativeVorbis& native, bool picturesInComments);

// The body of a FLAC PICTURE block.
std::optional<std::pair<tags::Picture, tags::PictureInfo>> read_picture(std::string_view block);
std::string write_picture(const tags::Picture& picture, const tags::PictureInfo& info);

} // namespace fenk_tagloom::vorbis
