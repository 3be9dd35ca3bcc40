#pragma once

// Boundary kernels: the exact little helpers shared by settings normalisation,
// song search and media sniffing. The query and rewrite kernels are dispatched
// by an operation code equal to the primitive-failure target of the wrapper.

#include "core/primitives/plax.h"

#ifdef __cplusplus
extern "C" {
#endif

// A borrowed text: `data` may be null only when `length` is 0.
typedef struct FenkPlaxTextView {
    const uint8_t* data;
    uint64_t length;
} FenkPlaxTextView;

enum {
    FENK_BOUNDARY_OP_CONTROLS = 11,
    FENK_BOUNDARY_OP_BIG_ENDIAN = 13,
    FENK_BOUNDARY_OP_BRAND = 14,
    FENK_BOUNDARY_OP_MP3 = 15,
    FENK_BOUNDARY_OP_ID3 = 16,
    FENK_BOUNDARY_OP_CONTAINS = 17,
    FENK_BOUNDARY_OP_BASENAME = 18,
    FENK_BOUNDARY_OP_SPACES = 19,
    FENK_BOUNDARY_OP_DIGIT = 20,
    FENK_BOUNDARY_OP_CATALOG = 21,
    FENK_BOUNDARY_OP_MP4 = 30,
};

// Bits of the 256-entry class table that ops 20 and 21 read.
enum {
    FENK_BOUNDARY_CLASS_DIGIT = 1,
    FENK_BOUNDARY_CLASS_LETTER = 2,
};

// Answers ops 13-18, 20, 21 and 30 into `answer`. `second` is the needle of
// op 17; `classTable` (256 bytes) is needed by ops 20 and 21.
void fenk_core_boundary_query(FenkPlaxVerdict* verdict, uint32_t op, const uint8_t* data,
                              size_t length, const uint8_t* second, size_t secondLength,
                              const uint8_t* classTable, uint64_t* answer);

// Rewrites `data` in place for ops 11 and 19; the new length is never larger.
void fenk_core_boundary_mutate(FenkPlaxVerdict* verdict, uint32_t op, uint8_t* data,
                               size_t length, uint64_t* newLength);

// 1 when the text equals one of the options byte for byte, else 0.
void fenk_core_boundary_choice(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                               const FenkPlaxTextView* options, size_t count, uint64_t* answer);

int32_t fenk_core_boundary_int(int32_t value, int32_t low, int32_t high);
double fenk_core_boundary_float(double value, double low, double high, double fallback);
int32_t fenk_core_boundary_index(int32_t value, uint64_t count);
double fenk_core_boundary_fraction(double value, double low, double high);
double fenk_core_boundary_throughput(uint64_t bytes, double milliseconds);
uint64_t fenk_core_boundary_rounded(double value);
uint8_t fenk_core_boundary_mask(uint8_t byte);
uint8_t fenk_core_boundary_expand(uint8_t byte);

#ifdef __cplusplus
}
#endif
