#include "core/text/text_kernel.h"

#include <cstring>

namespace fenk_core_plax::text {
namespace {

constexpr std::uint64_t kLargestLength = (std::uint64_t{1} << 63) - 1;
constexpr std::uint8_t kSpace = 0x20;

bool admitted(const std::uint8_t* data, std::size_t length) noexcept
{
    return length <= kLargestLength && (data != nullptr || length == 0);
}

bool isContinuation(std::uint8_t byte) noexcept
{
    return (byte & 0xC0) == 0x80;
}

// Expected sequence length from a lead byte; 0 for a byte that never leads.
std::size_t expectedLength(std::uint8_t lead) noexcept
{
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// The second byte carries the overlong, surrogate and range limits; the
// other continuation bytes only need to be continuation bytes.
bool secondByteAllowed(std::uint8_t lead, std::uint8_t second) noexcept
{
    switch (lead) {
    case 0xE0:
        return second >= 0xA0 && second <= 0xBF;
    case 0xED:
        return second >= 0x80 && second <= 0x9F;
    case 0xF0:
        return second >= 0x90 && second <= 0xBF;
    case 0xF4:
        return second >= 0x80 && second <= 0x8F;
    default:
        return isContinuation(second);
    }
}

} // namespace

std::size_t utf8_sequence_length(const std::uint8_t* data, std::size_t remaining) noexcept
{
    const std::size_t need = expectedLength(data[0]);
    if (need == 0 || remaining < need) {
        return 0;
    }
    if (need > 1 && !secondByteAllowed(data[0], data[1])) {
        return 0;
    }
    for (std::size_t i = 2; i < need; ++i) {
        if (!isContinuation(data[i])) {
            return 0;
        }
    }
    return need;
}

bool ascii_only(const std::uint8_t* data, std::size_t length) noexcept
{
    std::size_t i = 0;
    for (; length - i >= 16; i += 16) {
        std::uint64_t a;
        std::uint64_t b;
        std::memcpy(&a, data + i, 8);
        std::memcpy(&b, data + i + 8, 8);
        if (((a | b) & 0x8080808080808080ULL) != 0) {
            return false;
        }
    }
    std::uint8_t high = 0;
    for (; i < length; ++i) {
        high |= data[i];
    }
    return (high & 0x80) == 0;
}

std::size_t utf8_valid_prefix(const std::uint8_t* data, std::size_t length) noexcept
{
    std::size_t i = 0;
    while (i < length) {
        // Runs of ASCII are the common case of file names and titles.
        if (length - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (data[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t size = utf8_sequence_length(data + i, length - i);
        if (size == 0) {
            return i;
        }
        i += size;
    }
    return length;
}

} // namespace fenk_core_plax::text

using namespace fenk_core_plax::text;

extern "C" {

uint64_t fenk_core_utf8_repair(uint8_t* data, size_t length)
{
    if (!admitted(data, length)) {
        return FENK_TEXT_REJECTED;
    }
    std::size_t r = utf8_valid_prefix(data, length);
    if (r == length) {
        return length;
    }
    std::size_t w = r;
    while (r < length) {
        const std::uint8_t lead = data[r];
        if (lead < 0x80) {
            data[w++] = lead;
            ++r;
            continue;
        }
        const std::size_t need = expectedLength(lead);
        if (need == 0) {
            data[w++] = kSpace;
            ++r;
            continue;
        }
        if (length - r < need) {
            // The incomplete tail, ASCII bytes in it included, becomes one space.
            data[w++] = kSpace;
            return w;
        }
        bool continuations = true;
        for (std::size_t i = 1; i < need; ++i) {
            continuations = continuations && isContinuation(data[r + i]);
        }
        if (!continuations) {
            data[w++] = kSpace;
            ++r;
            continue;
        }
        if (!secondByteAllowed(lead, data[r + 1])) {
            // Overlong form, surrogate or beyond U+10FFFF: one space for it all.
            data[w++] = kSpace;
            r += need;
            continue;
        }
        std::memmove(data + w, data + r, need);
        w += need;
        r += need;
    }
    return w;
}

uint64_t fenk_core_utf8_replace_separators(uint8_t* data, size_t length)
{
    if (!admitted(data, length)) {
        return FENK_TEXT_REJECTED;
    }
    std::size_t w = 0;
    std::size_t r = 0;
    while (r < length) {
        const std::size_t remaining = length - r;
        if (remaining >= 3 && data[r] == 0xE2 && data[r + 1] == 0x80 &&
            (data[r + 2] == 0xA8 || data[r + 2] == 0xA9)) {
            data[w++] = kSpace;
            r += 3;
        } else if (remaining >= 2 && data[r] == 0xC2 && data[r + 1] >= 0x80 &&
                   data[r + 1] <= 0x9F) {
            data[w++] = kSpace;
            r += 2;
        } else {
            data[w++] = data[r++];
        }
    }
    return w;
}

uint64_t fenk_core_utf8_truncate_bytes(const uint8_t* data, size_t length, uint64_t maximum)
{
    if (!admitted(data, length)) {
        return FENK_TEXT_REJECTED;
    }
    if (length <= maximum) {
        return length;
    }
    return utf8_valid_prefix(data, static_cast<std::size_t>(maximum));
}

uint64_t fenk_core_utf8_truncate_codepoints(const uint8_t* data, size_t length, uint64_t maximum)
{
    if (!admitted(data, length)) {
        return FENK_TEXT_REJECTED;
    }
    std::uint64_t starts = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (!isContinuation(data[i])) {
            if (starts == maximum) {
                return i;
            }
            ++starts;
        }
    }
    return length;
}

bool fenk_core_utf8_valid(const uint8_t* data, size_t length)
{
    return admitted(data, length) && utf8_valid_prefix(data, length) == length;
}

bool fenk_core_ascii_lower(uint8_t* data, size_t length)
{
    if (!admitted(data, length)) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = data[i];
        data[i] = static_cast<std::uint8_t>(byte + (static_cast<unsigned>(byte - 'A') < 26u ? 0x20 : 0));
    }
    return true;
}

int fenk_core_path_compare(const uint8_t* a, size_t aLength, const uint8_t* b, size_t bLength)
{
    // A separator ends a component, and a component that ended first sorts
    // first: that is a byte order in which "/" ranks below every other byte.
    const std::size_t common = aLength < bLength ? aLength : bLength;
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] != b[i]) {
            const unsigned left = a[i] == '/' ? 0u : a[i] + 1u;
            const unsigned right = b[i] == '/' ? 0u : b[i] + 1u;
            return left < right ? -1 : 1;
        }
    }
    return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
}

} // extern "C"
