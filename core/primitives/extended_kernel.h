#pragma once

// Wire and event-data admissions: HTTP request framing of the song-request
// server, local control frames, PCM blocks and frame counts, the order graph,
// performance partners and archive identities. Pure functions of their
// arguments; any thread.

#include "core/primitives/plax.h"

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

// One node of a linked order: `next` names the following id, 0 = end. A
// graph is sorted by id; the head has id 0.
typedef struct FenkPlaxOrderNode {
    int32_t id;
    int32_t next;
} FenkPlaxOrderNode;

// Writes the ids in chain order (count - 1 of them) when every real node is
// reached exactly once from the head. `flags` is scratch, one byte a node.
void fenk_core_order_graph(FenkPlaxVerdict* verdict, const FenkPlaxOrderNode* nodes, size_t count,
                           int32_t* order, size_t orderCapacity, uint8_t* flags,
                           size_t flagsSize);

// One partner slot. flags bit 0: a singer the session knows; bit 1: a
// stored partner name is present.
typedef struct FenkPlaxPartnerFact {
    int32_t singerId;
    int32_t flags;
    uint64_t knownNameBytes;
    uint64_t storedNameBytes;
} FenkPlaxPartnerFact;

// Mode 0 queued/current, 1 history entry, 2 whole-event queue/current,
// 3 whole-event history. At most four slots, no repeated non-zero id.
bool fenk_core_partners(int32_t ownerId, const FenkPlaxPartnerFact* slots, size_t count,
                        uint32_t mode, uint64_t nameLimit);

typedef struct FenkPlaxArchiveMember {
    const uint8_t* name;
    uint64_t nameLength;
    double crc32;
    double bytes;
    uint32_t hasCrc32;
} FenkPlaxArchiveMember;

typedef struct FenkPlaxArchiveIdentity {
    FenkPlaxArchiveMember audio;
    FenkPlaxArchiveMember graphics;
} FenkPlaxArchiveIdentity;

// Level 0 a song's live identity (path ends ".zip"), 1 a recovery
// document's stored members, 2 a media index cache entry.
bool fenk_core_archive_identity(const uint8_t* path, size_t pathLength,
                                const FenkPlaxArchiveIdentity* identity, uint32_t level,
                                uint32_t wellFormed);

#ifdef __cplusplus
}
#endif
