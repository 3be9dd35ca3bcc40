#pragma once

// Ogg pages of Vorbis, Opus and Speex streams: the reader of the header
// packets of the first logical stream and the writer that re-pages them with
// a new comment packet. When the page count changes, later pages of the same
// stream are renumbered and their checksums recomputed one page at a time;
// their data never moves through memory as a whole.

#include "result.h"
#include "stream.h"
#include "tags.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenk_tagloom::ogg {

// The codec of the first packet of the first logical stream, or none.
std::optional<tags::FileKind> codec(std::string_view firstPacket);

// CRC-32 of an Ogg page (polynomial 04C11DB7, not reflected, start 0), with
// the checksum field taken as zero.
std::uint32_t page_crc(std::string_view page);

// The comment list of the stream. Strict reading refuses a comment packet
// with any damage; page checksums are not judged, as other readers do not
// either and writing recomputes them. Failures are "failed to parse <kind>
// file" or a stream sentence.
Result<tags::NativeVorbis> read(media::Stream& stream, tags::FileKind kind, bool strict);

// Replaces the comment packet with one of the list, pictures as
// METADATA_BLOCK_PICTURE comments.
Status write(media::Stream& stream, tags::FileKind kind, const tags::NativeVorbis& native);

} // namespace fenk_tagloom::ogg
