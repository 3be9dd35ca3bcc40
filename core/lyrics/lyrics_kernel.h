#pragma once

// Lyric kernel: every timed-lyric grammar (LRC, SRT, WebVTT, UltraStar, ID3
// SYLT) behind one entry point that never throws. A parse hands back an owned
// result handle and fills a fixed record of views into it; the views stay
// valid until the handle is passed to fenk_core_lyrics_free.

#include "core/primitives/plax.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// Parser kinds (first argument of fenk_core_lyrics_parse).
enum {
    FENK_LYRICS_LRC_LINE = 0,
    FENK_LYRICS_LRC_ANGLE_WORD = 1,
    FENK_LYRICS_SRT = 2,
    FENK_LYRICS_WEBVTT = 3,
    FENK_LYRICS_ULTRASTAR = 4,
    FENK_LYRICS_ID3_SYLT = 5,
};

// The "no end" marker of cue and word views, and the "no pitch" marker.
#define FENK_LYRICS_NO_TIME INT64_MIN
#define FENK_LYRICS_NO_PITCH INT32_MIN

// One ID3 SYLT segment (input of kind 5). `reserved` is written as 0.
typedef struct FenkLyricSegment {
    uint32_t timestamp;
    uint32_t reserved;
    const uint8_t* data;
    uint64_t length;
} FenkLyricSegment;

typedef struct FenkLyricMetadataPair {
    FenkPlaxBytes key;
    FenkPlaxBytes value;
} FenkLyricMetadataPair;

typedef struct FenkLyricCueView {
    int64_t start;
    int64_t end; // FENK_LYRICS_NO_TIME when the source gave none
    FenkPlaxBytes text;
    FenkPlaxBytes voice;
    uint64_t firstWord; // index into the word view array
    uint64_t wordCount;
} FenkLyricCueView;

typedef struct FenkLyricWordView {
    int64_t start;
    int64_t end; // FENK_LYRICS_NO_TIME when the word has none
    FenkPlaxBytes text;
    int32_t pitch; // FENK_LYRICS_NO_PITCH when the note has none
    int32_t noteType;
} FenkLyricWordView;

// Filled by fenk_core_lyrics_parse. On failure only `error` is meaningful.
typedef struct FenkLyricResult {
    FenkPlaxBytes profile;
    FenkPlaxBytes audioReference;
    FenkPlaxBytes error;
    int64_t offsetMs;
    int64_t playbackStartMs;
    int64_t playbackEndMs; // FENK_LYRICS_NO_TIME when there is none
    const FenkLyricMetadataPair* metadata;
    uint64_t metadataCount;
    const FenkLyricCueView* cues;
    uint64_t cueCount;
    const FenkLyricWordView* words; // all cues' words, each cue's run contiguous
    uint64_t wordCount;
    const FenkPlaxBytes* warnings;
    uint64_t warningCount;
} FenkLyricResult;

typedef struct FenkLyricExport FenkLyricExport;

// Any thread. Kinds 0-4 read `text`; kind 5 reads the segments and the two
// SYLT codes. Returns the result handle, or null: then `out->error` holds a
// constant text, or nothing when the pointers themselves were unusable.
FenkLyricExport* fenk_core_lyrics_parse(uint32_t kind, const uint8_t* text, uint64_t length,
                                        const FenkLyricSegment* segments, uint64_t segmentCount,
                                        int32_t timestampFormat, int32_t contentType,
                                        FenkLyricResult* out);

// Releases a result; null is accepted.
void fenk_core_lyrics_free(FenkLyricExport* result);

// Reads one time stamp: type 0 LRC, 1 SRT, 2 WebVTT. Returns 0 and writes
// milliseconds to `out`, or a code 1..13 (see the lyric timeline's table).
int32_t fenk_core_media_timestamp(const uint8_t* text, uint64_t length, int32_t type, int64_t* out);

// Decodes the six subtitle character references into `destination`; the
// output is never longer than the input. False (nothing written) on a bad
// range, a text over 262,144 bytes or a capacity below the text length.
bool fenk_core_media_entities(const uint8_t* text, uint64_t length, uint8_t* destination,
                              uint64_t capacity, uint64_t* written);

#ifdef __cplusplus
}
#endif
