#pragma once

// Kernel that normalises the audience ad list into bounded ad records. Text
// is UTF-16 (the application's string form); lengths count code units.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A borrowed UTF-16 text: `data` is 2-byte aligned and null only when
// `length` is 0.
typedef struct FenkUtf16View {
    const uint16_t* data;
    uint64_t length;
} FenkUtf16View;

// Bits of FenkAdCollectionRecord.flags.
enum {
    FENK_AD_ENABLED = 1,
    FENK_AD_LOCAL_FILE = 2,
};

// One stored ad as 23 eight-byte words.
typedef struct FenkAdCollectionRecord {
    FenkUtf16View title;
    FenkUtf16View placement;
    FenkUtf16View mediaType;
    FenkUtf16View startTime;
    FenkUtf16View endTime;
    FenkUtf16View text;
    FenkUtf16View mediaPath;
    FenkUtf16View id;
    FenkUtf16View fallbackId;
    FenkUtf16View localPath;
    const int32_t* days;
    uint64_t dayCount;
    int32_t durationSeconds;
    uint32_t flags;
} FenkAdCollectionRecord;

// One normalised ad (144 bytes). Views point into the caller's facts or into
// constant words of the kernel.
typedef struct FenkAdProjectionRecord {
    FenkUtf16View title;
    FenkUtf16View placement;
    FenkUtf16View mediaType;
    FenkUtf16View startTime;
    FenkUtf16View endTime;
    FenkUtf16View text;
    FenkUtf16View mediaPath;
    FenkUtf16View id;
    int32_t durationSeconds;
    int32_t enabled;
    uint32_t daysMask;
    uint32_t reserved; // zero
} FenkAdProjectionRecord;

typedef struct FenkAdCollectionOut {
    const FenkAdProjectionRecord* records;
    uint64_t count;
} FenkAdCollectionOut;

typedef struct FenkAdCollection FenkAdCollection;

// Normalises up to 128 ads in order. Returns the handle that owns the
// records, or null when the call is refused; pass it to the free function.
FenkAdCollection* fenk_core_ad_collection(const FenkAdCollectionRecord* facts, uint64_t count,
                                          FenkAdCollectionOut* out);
// Null is accepted.
void fenk_core_ad_collection_free(FenkAdCollection* handle);

#ifdef __cplusplus
}
#endif
