#pragma once

// FLAC metadata blocks: the reader of the block list with its comment block
// and pictures, and the writer that rebuilds the list in place. Blocks other
// than comments, pictures and padding are written back byte for byte; the
// audio frames move only when the new list does not fit the old one and its
// padding. Bytes travel through the caller stream.

#include "result.h"
#include "stream.h"
#include "tags.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fenk_tagloom::flac {

inline constexpr std::uint8_t kStreamInfo = 0;
inline constexpr std::uint8_t kPadding = 1;
inline constexpr std::uint8_t kComments = 4;
inline constexpr std::uint8_t kPicture = 6;

struct Block {
    std::uint8_t type = 0;
    std::string body;
};

struct Layout {
    std::uint64_t marker = 0;      // offset of "fLaC"
    std::uint64_t audio = 0;       // first byte after the last block
    std::vector<Block> blocks;
};

// Strict reading refuses a missing or misplaced STREAMINFO, a second comment
// block, a reserved block type, a block past the end, damaged comments or
// pictures. Best-attempt reading stops at the first damaged block header and
// skips damaged comments and pictures. The failure is "failed to parse Flac
// file" or a stream sentence.
Result<Layout> read(media::Stream& stream, bool strict);

// The comment block (or an empty list) followed by the picture blocks.
Result<tags::NativeVorbis> native(const Layout& layout, bool strict);

// Writes the list's comment block and picture blocks into the stream.
Status write(media::Stream& stream, const tags::NativeVorbis& native);

} // namespace fenk_tagloom::flac
