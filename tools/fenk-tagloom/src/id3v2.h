#pragma once

// ID3v2 as the metadata layer sees it: a best-attempt reader of v2.2, v2.3
// and v2.4 tags into the shared item list, the writer of a v2.4 tag from one,
// and the tag's placement at the start of a stream. Frames the item list does
// not interpret are written back byte for byte when they came from a v2.4
// tag or an unflagged v2.3 frame. Any thread.

#include "result.h"
#include "stream.h"
#include "tags.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fenk_tagloom::id3v2 {

inline constexpr std::uint64_t kMaxTagBytes = 16'777'216;

// The whole length of an ID3v2 tag (header, body, footer) whose header is
// `header` (10 bytes), or none when the bytes are no tag header.
std::optional<std::uint64_t> tag_length(std::string_view header);

// The length of the tag at `offset` of the stream, 0 when there is none;
// a tag cut short by the end of the stream ends there.
Result<std::uint64_t> tag_length_at(media::Stream& stream, std::uint64_t offset);

// A whole tag, header included. None when even the header is damaged;
// frames after the first damaged one are dropped.
std::optional<tags::Tag> read_tag(std::string_view tag);

// A v2.4 tag of the items and pictures, followed by `padding` zero bytes.
// None when a frame would exceed the tag size limit.
std::optional<std::string> write_tag(const tags::Tag& tag, std::size_t padding);

// The TXXX records of the tag in stored order: (description, values).
std::vector<std::pair<std::string, std::vector<std::string>>> user_texts(const tags::Tag& tag);

// Replaces the leading tag of the stream (or inserts one): the audio stays
// in place when the new tag fits the old span.
Status write_leading(media::Stream& stream, const tags::Tag& tag, std::string_view failure);

} // namespace fenk_tagloom::id3v2
