#pragma once

// Kernels behind the setting normalisers: hex colours, skin tokens, marker
// search, the end-of-track fade, audience positions and the search word
// limit. None of them throws or records.

#include "core/primitives/boundary_kernel.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// Answers of the byte-taking kernels below.
enum {
    FENK_SETTINGS_NO = 0,
    FENK_SETTINGS_YES = 1,
    FENK_SETTINGS_REJECTED = 2, // null pointer with a length, or a length of 2^63 or more
};

// A colour is "#" and six hexadecimal digits; a..f are raised in place.
uint32_t fenk_core_hex_color(uint8_t* data, size_t length);
// 1 to 64 bytes: an ASCII letter, then letters, digits, "_" or "-".
uint32_t fenk_core_skin_token(const uint8_t* data, size_t length);
// Whether any of the markers occurs in the text; an empty marker always does.
uint32_t fenk_core_contains_marker(const uint8_t* data, size_t length,
                                   const FenkPlaxTextView* markers, uint64_t markerCount);

// Flag bits of the fade kernel: all three must be set.
enum {
    FENK_END_FADE_FIRST = 1,
    FENK_END_FADE_SECOND = 2,
    FENK_END_FADE_THIRD = 4,
};
// 1 when the position lies within the last `fade` seconds (clamped to
// minimum..maximum) of a track of `duration` ms; positions in ms.
uint32_t fenk_core_end_fade(uint32_t flags, double position, double duration, double fade,
                            double minimumFade, double maximumFade);

// The value rounded (halves away from zero) and clamped; non-finite gives
// the fallback unchanged.
int32_t fenk_core_audience_position(int32_t fallback, int32_t minimum, int32_t maximum,
                                    double value);

// The request (or the default for 0) bounded to minimum..maximum.
uint64_t fenk_core_search_word_limit(uint64_t requested, uint64_t defaultLimit, uint64_t minimum,
                                     uint64_t maximum);

#ifdef __cplusplus
}
#endif
