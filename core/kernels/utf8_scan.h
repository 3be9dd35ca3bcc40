#pragma once

// Strict UTF-8 scan shared by the kernels that must name the first bad byte:
// no overlong forms, no surrogates, nothing above U+10FFFF.

#include <cstddef>
#include <cstdint>

namespace fenk::kernels {

// Offset where the valid prefix ends: `length` for valid text, otherwise the
// lead byte of the first invalid or truncated sequence.
inline std::size_t firstInvalidUtf8(const std::uint8_t* data, std::size_t length) noexcept
{
    std::size_t i = 0;
    while (i < length) {
        const std::uint8_t lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t size = 0;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            size = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            size = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            size = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return i;
        }
        if (length - i < size || data[i + 1] < low || data[i + 1] > high) {
            return i;
        }
        for (std::size_t k = 2; k < size; ++k) {
            if (data[i + k] < 0x80 || data[i + k] > 0xBF) {
                return i;
            }
        }
        i += size;
    }
    return length;
}

} // namespace fenk::kernels
