#pragma once

// How the flat interface reads the texts and paths callers hand it: a
// caller's buffer may be unterminated or huge, so no rule ever reads more
// than its limit plus one byte. Pure; any thread.

#include <cstddef>
#include <optional>
#include <string_view>

namespace fenk::core {

// Longest text input the flat interface accepts unless a family names another.
inline constexpr std::size_t kBoundedTextLimit = 32768;
// Longest path, in bytes, the flat interface accepts.
inline constexpr std::size_t kBoundedPathLimit = 32768;

namespace api {

// The text before the first NUL among the first `limit` + 1 bytes; absent
// when there is none. Null reads as the empty text. Bytes are taken as they
// are, without an encoding check.
std::optional<std::string_view> bounded_c_string(const char* text,
                                                 std::size_t limit = kBoundedTextLimit);

} // namespace api

// The bounded text rule with the path limit, and the bytes must be
// well-formed UTF-8; absent otherwise. Null reads as the empty path.
std::optional<std::string_view> boundedExternalPathString(const char* text);

} // namespace fenk::core
