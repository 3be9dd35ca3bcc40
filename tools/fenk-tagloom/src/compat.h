#pragma once

// Decoding the pieces of multi-part ID3 payloads: one segment, or a list of
// values separated by terminators. Any thread; no state.

#include "result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fenk_tagloom::compat {

inline constexpr std::size_t kMaxTextValues = 65'537;
inline constexpr std::string_view kTooManyValues = "Too many text values";

// A UTF-16 segment without a byte-order mark of its own borrows the mark of
// the enclosing bytes.
Result<std::string> decode_segment(std::string_view segment, std::uint8_t encoding, std::string_view enclosing);

// At least one value: empty input gives one empty value.
Result<std::vector<std::string>> decode_list(std::string_view bytes, std::uint8_t encoding);

// As decode_list, with the byte-order mark of an earlier text of the same
// frame lent to bytes in encoding 1 that carry none.
Result<std::vector<std::string>> decode_list_inherited(std::string_view bytes, std::uint8_t encoding,
                                                       std::string_view earlier);

} // namespace fenk_tagloom::compat
