#pragma once

// Replaces one byte span of a caller stream in place: the tail moves in
// bounded chunks, the length changes, the new bytes are written and read
// back. There is no undo; a failure once the tail has started to move leaves
// the stream as far as the work got, which is why callers edit a copy.

#include "json_rules.h"
#include "stream.h"

#include <cstdint>
#include <string_view>

namespace fenk_tagloom::stream_replace {

inline constexpr std::uint64_t kMaxStreamBytes = 4'294'967'296;
inline constexpr std::uint64_t kMaxReplacementBytes = 16'777'216;
// Memory stays at one buffer of at most this size (the tail, when shorter)
// plus the read-back copy, whatever the file size.
inline constexpr std::size_t kStagingBytes = 1'048'576;

inline constexpr std::string_view kSpanBounds = "Replacement span exceeds staging bounds";
inline constexpr std::string_view kEditedTooLarge = "Edited stream exceeds 4 GiB";
inline constexpr std::string_view kReadbackFailed = "Exact staged span readback failed";

Status replace(media::Stream& stream, std::uint64_t start, std::uint64_t oldLength, const unsigned char* bytes,
               std::uint64_t newLength);

inline Status replace(media::Stream& stream, std::uint64_t start, std::uint64_t oldLength, std::string_view bytes)
{
    return replace(stream, start, oldLength, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

} // namespace fenk_tagloom::stream_replace
