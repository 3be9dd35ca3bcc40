#pragma once

// UTF-8 text kernels: in-place repairs that the core's sanitisers chain
// together, the two cuts, a strict validity test and ASCII lowering.
//
// The length kernels rewrite the caller's bytes front to back and return the
// new length, never larger than the old one. They answer FENK_TEXT_REJECTED (all ones)
// for a null pointer with a non-zero length or a length above the signed
// 64-bit range; a length of 0 gives 0 without looking at the pointer.
// Damaged text is replaced by single spaces, never by U+FFFD, so a repair
// never makes the text longer. Nothing is allocated; any thread may call them.

#include "core/primitives/plax.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FENK_TEXT_REJECTED UINT64_MAX

// Replaces each invalid sequence with one space; an incomplete sequence at
// the end takes the whole tail with it.
uint64_t fenk_core_utf8_repair(uint8_t* data, size_t length);
// Replaces U+2028, U+2029 and the C1 controls U+0080..U+009F with one space.
uint64_t fenk_core_utf8_replace_separators(uint8_t* data, size_t length);
// Length of the longest valid UTF-8 prefix within `maximum` bytes.
uint64_t fenk_core_utf8_truncate_bytes(const uint8_t* data, size_t length, uint64_t maximum);
// Byte length that keeps at most `maximum` code points.
uint64_t fenk_core_utf8_truncate_codepoints(const uint8_t* data, size_t length, uint64_t maximum);
// True for strict UTF-8 (an empty input is valid); false also on rejection.
bool fenk_core_utf8_valid(const uint8_t* data, size_t length);
// Lowers A..Z in place; false only on rejection.
bool fenk_core_ascii_lower(uint8_t* data, size_t length);
// Orders two path texts component by component ("/" separates), each
// component as unsigned bytes, a path that is a prefix of another by
// components first: negative, 0 or positive. So a/b sorts before a-b/c, and
// a/x before a.mp3. The one order in which the library numbers its songs.
int fenk_core_path_compare(const uint8_t* a, size_t aLength, const uint8_t* b, size_t bLength);

#ifdef __cplusplus
}

#include <cstddef>
#include <cstdint>

namespace fenk_core_plax::text {

// Byte length of the well-formed UTF-8 sequence at data[0], or 0 when the
// bytes there (at most `remaining`) do not start one.
std::size_t utf8_sequence_length(const std::uint8_t* data, std::size_t remaining) noexcept;

// Length of the longest valid UTF-8 prefix of the bytes.
std::size_t utf8_valid_prefix(const std::uint8_t* data, std::size_t length) noexcept;

// True when every byte is below 0x80; tests a machine word at a time.
bool ascii_only(const std::uint8_t* data, std::size_t length) noexcept;

// The Unicode White_Space code points. A UTF-16 unit can be passed as it is:
// every one of them lies in the Basic Multilingual Plane, outside the
// surrogates.
constexpr bool is_white_space(std::uint32_t c) noexcept
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

} // namespace fenk_core_plax::text
#endif
