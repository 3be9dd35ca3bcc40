#pragma once

// APEv2 tags at the end of a stream, as a secondary tag of MPEG files:
// the reader of their text items in stored order. Any thread.

#include "result.h"
#include "stream.h"
#include "tags.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace fenk_tagloom::apev2 {

inline constexpr std::uint64_t kMaxTagBytes = 16'777'216;

// The tag whose footer ends at `end`, or none when there is no readable one.
// The item key this reader gives an item kind, or none.
std::optional<std::string_view> key_for(tags::ItemKind kind);

Result<std::optional<tags::Tag>> read_before(media::Stream& stream, std::uint64_t end);

} // namespace fenk_tagloom::apev2
