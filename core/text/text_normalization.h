#pragma once

// UTF-8 repairs, cuts and ASCII lowering over the text kernels, and the
// conversions between UTF-8 text and filesystem paths. Paths cross the core
// as UTF-8 bytes: on this platform a path's native form is a byte string
// taken to be UTF-8, and nothing here converts between encodings.
// No shared state; any thread.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace fenk::core::detail {

// Each of these four throws std::length_error "Plax UTF-8 cleanup rejected
// byte range" when the kernel refuses the buffer or answers a length longer
// than the text; otherwise the text keeps the length the kernel answered.

// Replaces each invalid UTF-8 sequence with one space.
void replaceInvalidUtf8(std::string& text);
// Replaces U+2028, U+2029 and the C1 controls (U+0085 among them) with one space.
void replaceUtf8LineSeparators(std::string& text);
// Cuts to at most `maximumBytes` without splitting a sequence; an invalid
// byte inside the window also ends the kept text.
void truncateToValidUtf8(std::string& text, std::size_t maximumBytes);
// Keeps at most `maximumCodePoints` code points.
void truncateUtf8CodePoints(std::string& text, std::size_t maximumCodePoints);

// A copy in which every byte that does not start a well-formed sequence
// becomes U+FFFD, for texts shown or sent to readers that insist on UTF-8
// (JSON replies): the damage stays visible where a space would hide it.
std::string withReplacementCharacters(std::string_view text);

// Lowers A..Z only; every other byte stays. Throws std::length_error "Plax
// ASCII normalization rejected byte range" when the kernel refuses.
std::string lower(std::string text);

} // namespace fenk::core::detail

namespace fenk::core {

// True when path text `a` sorts before `b` in the library's path order
// (component by component, see fenk_core_path_compare).
bool pathTextPrecedes(std::string_view a, std::string_view b) noexcept;

// A path whose native string holds exactly these bytes.
std::filesystem::path pathFromUtf8(std::string_view text);
// The path's native bytes unchanged.
std::string pathToUtf8(const std::filesystem::path& path);
// The path with every run of separators as one "/", a trailing separator
// kept; "." and ".." stay and bytes are not converted.
std::string genericPathToUtf8(const std::filesystem::path& path);

} // namespace fenk::core
