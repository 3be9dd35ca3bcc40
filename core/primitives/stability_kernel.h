#pragma once

// Stability kernels: token parsers, the tab splitter, the cache-field and
// JSON-string codecs, the record budget and the saturating sum.

#include "core/primitives/plax.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

void fenk_core_parse_unsigned(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                              uint64_t* out);
void fenk_core_parse_signed(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                            int64_t* out);
void fenk_core_parse_count(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                           int32_t maximum, int32_t* out);
void fenk_core_parse_boolean(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                             bool* out);
void fenk_core_split_tabs(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                          FenkPlaxByteField* fields, uint64_t count);

// Two-pass codecs: a null destination with capacity 0 only sizes the output.
void fenk_core_cache_encode(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                            uint8_t* destination, uint64_t capacity, uint64_t* written);
void fenk_core_cache_decode(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                            uint8_t* destination, uint64_t capacity, uint64_t* written);
void fenk_core_json_encode(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                           uint8_t* destination, uint64_t capacity, uint64_t* written);

void fenk_core_record_budget(FenkPlaxVerdict* verdict, uint64_t used, uint64_t limit,
                             int32_t wanted, uint64_t recordBytes);
uint64_t fenk_core_saturating_sum(uint64_t a, uint64_t b);

#ifdef __cplusplus
}
#endif
