#pragma once

// Kernels that admit the indexer's tracks.tsv: the header line, one row and
// the unescaping of one field.

#include "core/primitives/plax.h"

#ifdef __cplusplus
extern "C" {
#endif

// Answers 5 or 6 columns for one of the two exact header layouts.
void fenk_core_track_header(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                            uint64_t* columns);

// Splits one row into 5 or 6 field spans; `fields` must hold 6 entries.
void fenk_core_track_row(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                         uint64_t expectedOrdinal, FenkPlaxByteField* fields,
                         uint64_t fieldCapacity, uint64_t* fieldCount);

// Two-pass decoder of one escaped field: a null destination with capacity 0
// only sizes the output.
void fenk_core_generation_decode(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                                 uint8_t* destination, uint64_t capacity, uint64_t* written);

#ifdef __cplusplus
}
#endif
