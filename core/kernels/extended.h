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

// Local control frame: a text line, or "FENK-DATA " + 1..10 digits + LF +
// exactly that many payload bytes.
typedef struct FenkPlaxLocalFrame {
    uint32_t status; // 0 incomplete, 1 complete, 2 too large, 3 malformed, 4 bytes after payload
    uint32_t isData;
    uint64_t payloadOffset;
    uint64_t payloadBytes;
} FenkPlaxLocalFrame;

// False (result untouched) for impossible arguments.
bool fenk_core_local_frame(const uint8_t* data, size_t length, uint64_t maximumBytes,
                           FenkPlaxLocalFrame* result);

// Interleaved integer samples (format = bytes per sample: 1 unsigned, 2 or 4
// signed little-endian) to floats in [-1, 1). Audio worker thread: no
// allocation. False for a bad format, inconsistent lengths or overlap.
bool fenk_core_pcm_convert(const uint8_t* input, size_t inputLength, uint32_t format,
                           float* output, size_t sampleCount);

// One decoded block and the hand-off queue it is to join.
typedef struct FenkPlaxPcmAdmission {
    uint64_t sampleRate;
    uint64_t channelCount;
    uint64_t bytesPerSample;
    uint64_t frameCount;
    uint64_t byteCount;
    uint64_t queuedBytes;
    uint64_t queuedMicroseconds;
    uint64_t queuedBlocks;
    uint64_t blockMicroseconds;
    uint32_t mode; // 0 format only, 1 format and queue
    uint32_t reserved;
} FenkPlaxPcmAdmission;

void fenk_core_pcm_block(FenkPlaxVerdict* verdict, const FenkPlaxPcmAdmission* admission);

// Frames for a duration at a sample rate, rounded half away from zero and
// clamped to [minimum, maximum].
void fenk_core_audio_frames(FenkPlaxVerdict* verdict, uint64_t minimum, uint64_t maximum,
                            uint64_t* frameCount, double rate, double milliseconds);

#ifdef __cplusplus
}
#endif
