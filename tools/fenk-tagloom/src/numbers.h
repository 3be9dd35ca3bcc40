#pragma once

// Locale-independent number reading shared by the JSON and GCF readers.

#include <optional>
#include <string>
#include <string_view>

namespace fenk_tagloom::numbers {

// Reads text that matches the JSON number pattern as a double. A value too
// large to be finite gives nothing; one too small to be non-zero gives zero
// of its sign.
std::optional<double> finiteDouble(std::string_view text);

// Appends `byte` as two lower-case hexadecimal digits.
void appendHexByte(std::string& out, unsigned char byte);

// True when the whole text matches -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view text);

} // namespace fenk_tagloom::numbers
