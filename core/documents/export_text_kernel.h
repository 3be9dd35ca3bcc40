#pragma once

// CSV cell kernels for exports opened in spreadsheet programs: the formula
// test, the general cell (sized, then written) and the always-quoted ad cell.
// They never throw; every byte sequence yields a cell.

#include "core/primitives/plax.h"

#ifdef __cplusplus
extern "C" {
#endif

// Answers of fenk_core_formula_prefix.
enum {
    FENK_FORMULA_KEEP = 0,
    FENK_FORMULA_PREFIX = 1,   // prepend one apostrophe
    FENK_FORMULA_REJECTED = 2, // null pointer with a length, or a length of 2^63 or more
};

// Whether the text, after leading spaces, starts with + - = or @.
uint32_t fenk_core_formula_prefix(const uint8_t* data, size_t length);

// Byte length of the general cell of the text, or all-ones when rejected or
// when the size would overflow.
uint64_t fenk_core_csv_size(const uint8_t* data, size_t length);

// Writes the general cell; answers the bytes written, or all-ones when
// rejected, when the buffer is too small or overlaps the text.
uint64_t fenk_core_csv_write(const uint8_t* data, size_t length, uint8_t* output,
                             uint64_t capacity);

// With a null buffer and capacity 0: the ad cell's size. With a buffer: the
// bytes written. All-ones when rejected, too small or overlapping.
uint64_t fenk_core_ad_csv(const uint8_t* data, size_t length, uint8_t* output, uint64_t capacity);

#ifdef __cplusplus
}
#endif
