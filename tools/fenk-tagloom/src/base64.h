#pragma once

// Standard base64 (RFC 4648 alphabet, `=` padding) for picture data and opaque
// chapter sub-frames. Any thread; no state.

#include <optional>
#include <string>
#include <string_view>

namespace fenk_tagloom::base64 {

std::string encode(std::string_view bytes);

// Strict: padding required, no white space, non-zero trailing bits refused,
// so every accepted text is the one encode would write.
std::optional<std::string> decode(std::string_view text);

} // namespace fenk_tagloom::base64
