#pragma once

// Karaoke provider codes: the built-in catalogue of known providers, the
// normal form of a code, the code stored in a TXXX frame described
// "KARAOKE_PROVIDER" and the code written into a file name. Any thread;
// never fails.

#include "id3.h"
#include "structured.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace fenk_tagloom::providers {

inline constexpr std::string_view kRecordDescription = "KARAOKE_PROVIDER";

// The catalogue document ("schemaVersion", "researchDate", "providers"),
// parsed on the first call of this or `known` and shared, unchanged, for the
// life of the process.
const structured::Value& catalog();
// True when a catalogue record's code equals `code` byte for byte.
bool known(std::string_view code);

// The code a stored value stands for: the text trimmed of Unicode white
// space, when 1 to 3 ASCII letters or digits remain, upper-cased; none for
// anything else, text that is not UTF-8 included.
std::optional<std::string> normalize(std::string_view value);
// A code of 1 to 3 ASCII letters and digits, upper-cased, from the only such
// frame; none when that frame is flagged, holds anything else, or has a twin.
std::optional<std::string> from_tag(const Tag& tag);

// True when some readable TXXX frame has that description, whatever it holds.
bool has_record(const Tag& tag);

// Splits "[CODE] rest" or "rest [CODE]" when the stem holds one bracket pair,
// at its start or end, around a catalogue code without edge spaces; else the
// trimmed stem and none.
std::pair<std::string, std::optional<std::string>> filename_parts(std::string_view stem);

} // namespace fenk_tagloom::providers
