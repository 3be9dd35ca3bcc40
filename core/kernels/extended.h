#pragma once

// Wire and event-data admissions: HTTP request framing of the song-request
// server, local control frames, PCM blocks and frame counts, the order graph,
// performance partners and archive identities. Pure functions of their
// arguments; any thread.

#include "plax.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// Outcome of one HTTP framing admission. All 64-bit fields are 0 unless
// `outcome` is 1.
typedef struct FenkPlaxHttpFrame {
    uint32_t outcome; // 0 incomplete, 1 complete, 400, 413, 414
    uint32_t cause;   // 0 none, 1..5 (see the core wrapper)
    uint64_t frameBytes;
    uint64_t headerEnd; // offset of CR LF CR LF
    uint64_t methodBytes;
    uint64_t targetOffset;
    uint64_t targetBytes;
} FenkPlaxHttpFrame;

// Verdict reason 1 (result untouched) for impossible arguments, 0 otherwise;
// then `result` holds the outcome.
void fenk_core_http_frame(FenkPlaxVerdict* verdict, const uint8_t* data, size_t length,
                          uint64_t requestLimit, uint64_t bodyLimit, uint64_t targetLimit,
                          FenkPlaxHttpFrame* result);

#ifdef __cplusplus
}
#endif
