#include "core/documents/settings_text_kernel.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr uint64_t kHalfRange = uint64_t{1} << 63;
constexpr uint64_t kMaxMarkerCount = uint64_t{1} << 59;
constexpr size_t kColorLength = 7;
constexpr size_t kMaxSkinTokenBytes = 64;

bool rejected(const uint8_t* data, uint64_t length)
{
    return length >= kHalfRange || (data == nullptr && length != 0);
}

bool isLetter(uint8_t byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

bool isDigit(uint8_t byte)
{
    return byte >= '0' && byte <= '9';
}

bool isHexDigit(uint8_t byte)
{
    return isDigit(byte) || (byte >= 'A' && byte <= 'F') || (byte >= 'a' && byte <= 'f');
}

} // namespace

extern "C" {

uint32_t fenk_core_hex_color(uint8_t* data, size_t length)
{
    if (rejected(data, length)) {
        return FENK_SETTINGS_REJECTED;
    }
    if (length != kColorLength || data[0] != '#') {
        return FENK_SETTINGS_NO;
    }
    for (size_t i = 1; i < kColorLength; ++i) {
        if (!isHexDigit(data[i])) {
            return FENK_SETTINGS_NO;
        }
    }
    for (size_t i = 1; i < kColorLength; ++i) {
        if (data[i] >= 'a' && data[i] <= 'f') {
            data[i] = static_cast<uint8_t>(data[i] - 0x20);
        }
    }
    return FENK_SETTINGS_YES;
}

uint32_t fenk_core_skin_token(const uint8_t* data, size_t length)
{
    if (rejected(data, length)) {
        return FENK_SETTINGS_REJECTED;
    }
    if (length < 1 || length > kMaxSkinTokenBytes || !isLetter(data[0])) {
        return FENK_SETTINGS_NO;
    }
    for (size_t i = 1; i < length; ++i) {
        const uint8_t byte = data[i];
        if (!isLetter(byte) && !isDigit(byte) && byte != '_' && byte != '-') {
            return FENK_SETTINGS_NO;
        }
    }
    return FENK_SETTINGS_YES;
}

uint32_t fenk_core_contains_marker(const uint8_t* data, size_t length,
                                   const FenkPlaxTextView* markers, uint64_t markerCount)
{
    if (rejected(data, length)) {
        return FENK_SETTINGS_REJECTED;
    }
    if (markerCount == 0) {
        return FENK_SETTINGS_NO;
    }
    if (markers == nullptr || markerCount >= kMaxMarkerCount) {
        return FENK_SETTINGS_REJECTED;
    }
    for (uint64_t m = 0; m < markerCount; ++m) {
        const FenkPlaxTextView marker = markers[m];
        if (marker.length == 0) {
            return FENK_SETTINGS_YES;
        }
        if (rejected(marker.data, marker.length)) {
            return FENK_SETTINGS_REJECTED;
        }
        if (marker.length > length) {
            continue;
        }
        for (size_t at = 0; at + marker.length <= length; ++at) {
            if (std::memcmp(data + at, marker.data, marker.length) == 0) {
                return FENK_SETTINGS_YES;
            }
        }
    }
    return FENK_SETTINGS_NO;
}

uint32_t fenk_core_end_fade(uint32_t flags, double position, double duration, double fade,
                            double minimumFade, double maximumFade)
{
    constexpr uint32_t kAll = FENK_END_FADE_FIRST | FENK_END_FADE_SECOND | FENK_END_FADE_THIRD;
    if ((flags & kAll) != kAll) {
        return 0;
    }
    if (!std::isfinite(position) || !std::isfinite(duration) || !std::isfinite(fade)) {
        return 0;
    }
    const double clamped = fade < minimumFade ? minimumFade : (fade > maximumFade ? maximumFade : fade);
    const double fadeMs = clamped * 1000.0;
    return fadeMs > 0.0 && fadeMs < duration && position >= duration - fadeMs && position < duration
               ? 1
               : 0;
}

int32_t fenk_core_audience_position(int32_t fallback, int32_t minimum, int32_t maximum,
                                    double value)
{
    if (!std::isfinite(value)) {
        return fallback;
    }
    double roundedValue = std::round(value);
    if (roundedValue < minimum) {
        roundedValue = minimum;
    }
    if (roundedValue > maximum) {
        roundedValue = maximum;
    }
    // The bounds are 32-bit, so the clamped value always converts exactly.
    return static_cast<int32_t>(roundedValue);
}

uint64_t fenk_core_search_word_limit(uint64_t requested, uint64_t defaultLimit, uint64_t minimum,
                                     uint64_t maximum)
{
    const uint64_t value = requested == 0 ? defaultLimit : requested;
    if (value < minimum) {
        return minimum;
    }
    if (value >= maximum) {
        return maximum;
    }
    return value;
}

} // extern "C"
