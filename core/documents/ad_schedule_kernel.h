#pragma once

// Kernels that decide, second by second, whether an audience ad is due and
// which due ad fills the current rotation slot. Stateless: the rotation
// follows from the wall clock alone.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Bits of FenkAdScheduleFact.flags.
enum {
    FENK_AD_SCHEDULE_ENABLED = 1,
    FENK_AD_SCHEDULE_HAS_TEXT = 2,
    FENK_AD_SCHEDULE_HAS_MEDIA_PATH = 4,
    FENK_AD_SCHEDULE_PICTURE_OR_FILM = 8, // the media type is image or video
    FENK_AD_SCHEDULE_DAYS_GIVEN = 16,
};

// One ad as the schedule sees it (20 bytes).
typedef struct FenkAdScheduleFact {
    int32_t startMs;         // since midnight; negative when unreadable
    uint32_t endMs;          // since midnight; all ones when unreadable
    int32_t durationSeconds; // 0 or less: the default duration
    int32_t daysMask;        // bit d for ISO weekday d
    int32_t flags;
} FenkAdScheduleFact;

// True when the ad is due at this time of day (ms since midnight) on this
// ISO weekday (1 Monday .. 7 Sunday).
bool fenk_core_ad_matches(const FenkAdScheduleFact* fact, int64_t timeOfDayMs, int32_t weekday);

// Index of the ad for the current slot, or -1.
int64_t fenk_core_ad_slot(const FenkAdScheduleFact* facts, uint64_t count, int64_t nowMs,
                          int64_t timeOfDayMs, int32_t weekday, int32_t slotSeconds,
                          int32_t defaultDurationSeconds, bool limitToDuration, bool suppress);

#ifdef __cplusplus
}
#endif
