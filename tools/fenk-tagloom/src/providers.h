#pragma once

// The karaoke-provider code stored in a TXXX frame described
// "KARAOKE_PROVIDER". Any thread; never fails.

#include "id3.h"

#include <optional>
#include <string>
#include <string_view>

namespace fenk_tagloom::providers {

inline constexpr std::string_view kRecordDescription = "KARAOKE_PROVIDER";

// The code a stored value stands for: the text trimmed of Unicode white
// space, when 1 to 3 ASCII letters or digits remain, upper-cased; none for
// anything else, text that is not UTF-8 included.
std::optional<std::string> normalize(std::string_view value);
// A code of 1 to 3 ASCII letters and digits, upper-cased, from the only such
// frame; none when that frame is flagged, holds anything else, or has a twin.
std::optional<std::string> from_tag(const Tag& tag);

// True when some readable TXXX frame has that description, whatever it holds.
bool has_record(const Tag& tag);

} // namespace fenk_tagloom::providers
