#pragma once

// The generic tag reader of the media entry: tells the container from the
// stream's content, reads its tags (best attempt) and writes them back. Only
// this module knows which container module serves which kind. Bytes travel
// through the caller stream; nothing is kept between calls.

#include "result.h"
#include "stream.h"
#include "tags.h"

namespace fenk_tagloom::tagfile {

// Junk skipped before a recognised header, after any leading ID3v2 tag.
inline constexpr std::size_t kMaxJunk = 1'024;

inline constexpr std::string_view kUnknownFile = "failed to parse file";

// The container kind, "failed to parse file" when nothing is recognised, or a
// stream sentence.
Result<tags::FileKind> probe(media::Stream& stream);

// Tags and pictures of a FLAC, Ogg, MPEG, AAC, WAV or AIFF stream; the
// primary tag kind comes first when the file has it.
Result<tags::File> read(media::Stream& stream, tags::FileKind kind);

// The comment list of a Vorbis-tagged container, read strictly;
// "Not a Vorbis-tagged container" for other kinds.
Result<tags::NativeVorbis> native_vorbis(media::Stream& stream, tags::FileKind kind);

// Writes the primary ID3v2 tag into an MPEG, AAC, WAV or AIFF stream.
Status save_id3(media::Stream& stream, tags::FileKind kind, const tags::Tag& tag);

// Writes the comment list into a FLAC or Ogg stream.
Status save_vorbis(media::Stream& stream, tags::FileKind kind, const tags::NativeVorbis& native);

} // namespace fenk_tagloom::tagfile
