#pragma once

// Readers of ID3 payloads with several parts. Any thread; no state.

#include "id3.h"
#include "result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace fenk_tagloom::rich {

inline constexpr std::string_view kMissingTerminator = "Missing text terminator";
inline constexpr std::string_view kEmptyUserText = "Empty user text";

// The bytes before the first terminator unit and those after it.
Result<std::pair<std::string_view, std::string_view>> terminated(std::string_view bytes, std::uint8_t encoding);

// (description, value) of a TXXX-shaped payload; several values are joined
// with U+0000.
Result<std::pair<std::string, std::string>> descriptor(const Frame& frame);

} // namespace fenk_tagloom::rich
