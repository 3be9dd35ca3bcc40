#pragma once

// The writer of MP4 item lists: the list serialised as an "ilst" box, the
// "moov" box planned around it, and the in-place rewrite of the file through
// the caller stream. When the movie box changes size, every chunk offset that
// points past the change moves with the bytes, so the sample data stays
// found whether it lies before or after the movie box. Any thread; nothing
// is kept between calls.

#include "ilst.h"
#include "result.h"
#include "stream.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fenk_tagloom::ilst {

// The movie box is held in memory while it is rebuilt; its sample tables
// grow with the running time, and this bound leaves room for days of audio.
inline constexpr std::uint64_t kMaxMoovBytes = 67'108'864;
inline constexpr std::uint64_t kMaxEditedBytes = 4'294'967'296;
// Moving the bytes after the movie box uses one buffer of this size.
inline constexpr std::size_t kMoveBytes = 1'048'576;

inline constexpr std::string_view kNotMp4 = "File type cannot hold an MP4 item list";
inline constexpr std::string_view kOneMoov = "MP4 file needs exactly one moov box of at most 64 MiB";
inline constexpr std::string_view kIlstOutsideMoov = "MP4 item list outside the moov box cannot be rewritten";
inline constexpr std::string_view kMalformedMoov = "MP4 moov box is malformed";
inline constexpr std::string_view kSizeField = "MP4 box outgrows its size field";
inline constexpr std::string_view kOffsetField = "MP4 chunk offset outgrows its field";
// Fragments address their samples from offsets this writer does not move.
inline constexpr std::string_view kFragmented =
    "Fragmented MP4 cannot grow or shrink its moov box; original retained";
inline constexpr std::string_view kEditedTooLarge = "Edited stream exceeds 4 GiB";

// The "ilst" box of the list, header included.
std::string serialised(const ItemList& items);

struct MoovPlan {
    std::string moov;        // the whole new movie box
    std::int64_t delta = 0;  // its size minus the old one's
};

// The movie box `moov`, stored at file offset `at`, with its item list
// replaced by the box `ilst` (placed under "udta" and "meta", created as
// needed, when it has none). A free box right after the list absorbs a
// change of size; what is left over becomes a free box again. When the size
// still changes, the sizes of the enclosing boxes and every "stco" and
// "co64" entry that points past the change are moved by the difference.
Result<MoovPlan> planned_moov(std::string_view moov, std::uint64_t at, std::string_view ilst);

// Rewrites the item list of the MP4 file on `stream` in place. A failure
// once bytes have moved leaves a stream the caller must discard.
Status save(media::Stream& stream, const ItemList& items);

} // namespace fenk_tagloom::ilst
