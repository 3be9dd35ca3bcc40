#pragma once

// Strict UTF-8 scanning with the offset of the first fault, for kernels that
// must report where a text stops being valid. Internal to the kernels.

#include <stddef.h>
#include <stdint.h>

namespace fenk_core_plax::utf8_scan {

// Offset of the first byte that does not start a complete, shortest-form
// sequence of a scalar value (no surrogates, nothing above U+10FFFF);
// `length` when the whole text is valid.
inline size_t firstInvalid(const uint8_t* data, size_t length) noexcept
{
    size_t i = 0;
    while (i < length) {
        const uint8_t lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t need = 0;
        uint8_t low = 0x80;
        uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            if (lead == 0xE0) {
                low = 0xA0;
            } else if (lead == 0xED) {
                high = 0x9F;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            if (lead == 0xF0) {
                low = 0x90;
            } else if (lead == 0xF4) {
                high = 0x8F;
            }
        } else {
            return i;
        }
        if (length - i - 1 < need) {
            return i;
        }
        const uint8_t second = data[i + 1];
        if (second < low || second > high) {
            return i;
        }
        for (size_t k = 2; k <= need; ++k) {
            if (data[i + k] < 0x80 || data[i + k] > 0xBF) {
                return i;
            }
        }
        i += need + 1;
    }
    return length;
}

// Offset of the first NUL byte, or `length` when there is none.
inline size_t firstNul(const uint8_t* data, size_t length) noexcept
{
    for (size_t i = 0; i < length; ++i) {
        if (data[i] == 0) {
            return i;
        }
    }
    return length;
}

} // namespace fenk_core_plax::utf8_scan
