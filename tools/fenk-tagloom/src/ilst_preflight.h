#pragma once

// The box-tree check run before an MP4 item list is read: it walks the whole
// stream's box headers, refuses trees that leave their parents, run out of
// bytes, hold too many boxes or more than one item list, and flags item-list
// data that the item model does not represent. It only seeks and reads
// headers and a few payload bytes; nothing is written. Any thread.

#include "result.h"
#include "stream.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fenk_tagloom::ilst::preflight {

inline constexpr std::uint64_t kMaxBoxes = 65'536;
inline constexpr std::uint64_t kMaxIlstBytes = 16'777'216;
// Item lists sit under "moov", "udta" and "meta"; deeper trees are not
// descended into, which also bounds the recursion.
inline constexpr unsigned kMaxDepth = 3;

inline constexpr std::string_view kBounds = "MP4 box bounds exceeded or truncated header";
inline constexpr std::string_view kOutside = "MP4 box extends outside its parent";
inline constexpr std::string_view kOneIlst = "MP4 requires one ilst of at most 16 MiB";
inline constexpr std::string_view kShortMeta = "Truncated MP4 metadata container";
inline constexpr std::string_view kShortData = "Truncated MP4 data header";
inline constexpr std::string_view kShortFreeform = "Truncated MP4 freeform header";

struct Extent {
    std::uint64_t payload = 0;  // first byte after the header
    std::string type;           // four bytes as stored
    std::uint64_t end = 0;      // one past the box's last byte
};

// What one walk shares across its levels. The item list's extent is kept so
// the reader reads exactly the list that was checked.
struct Walk {
    std::uint64_t boxes = 0;
    bool ilstSeen = false;
    bool unmodelled = false;
    std::uint64_t ilstPayload = 0;
    std::uint64_t ilstEnd = 0;
};

// The header at `position` inside a parent ending at `end`; counts one box.
Result<Extent> header(media::Stream& stream, std::uint64_t position, std::uint64_t end, std::uint64_t& boxes);

// Walks the boxes from `start` to `end` at `depth` (0 at the top).
Status walk(media::Stream& stream, std::uint64_t start, std::uint64_t end, unsigned depth, Walk& state);

} // namespace fenk_tagloom::ilst::preflight
