#pragma once

// The audience ad list: normalisation of the stored ads into bounded ad
// records, the due check of one ad (windows may run over midnight) and the
// choice of the ad for the current rotation slot. Text is UTF-16, the
// application's string form. GUI thread in practice; pure, any thread.

#include "core/documents/ad_schedule_kernel.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fenk::core {

// At most this many ads take part; later ones are left out.
inline constexpr std::size_t kAdCollectionLimit = 128;

// One stored ad as the application hands it over.
struct AdCollectionFact {
    std::u16string title;
    std::u16string placement;
    std::u16string mediaType;
    std::u16string startTime;
    std::u16string endTime;
    std::u16string text;
    std::u16string mediaPath;
    std::u16string id;
    std::u16string fallbackId; // used when `id` is already taken by an earlier ad
    std::u16string localPath;
    std::vector<std::int32_t> daysOfWeek; // ISO weekdays 1..7
    std::int32_t durationSeconds = 0;
    bool enabled = false;
    bool isLocalFile = false;
};

struct AdCollectionProjection {
    std::u16string title;
    std::u16string placement;
    std::u16string mediaType;
    std::u16string startTime;
    std::u16string endTime;
    std::u16string text;
    std::u16string mediaPath;
    std::u16string id;
    std::int32_t durationSeconds = 0;
    bool enabled = false;
    std::uint32_t daysMask = 0; // bit d for ISO weekday d

    bool operator==(const AdCollectionProjection&) const = default;
};

using AdScheduleFact = FenkAdScheduleFact;

// One projection per ad among the first 128, in order. Throws
// std::runtime_error "invalid Plax ad collection view" when the kernel
// refuses or answers another count, and "invalid Plax ad string view" for a
// returned text view that cannot be right.
std::vector<AdCollectionProjection> normalizeAdCollection(std::span<const AdCollectionFact> ads);

// True when the ad is due at `timeOfDayMs` (since midnight) on ISO `weekday`.
bool scheduledAdMatches(const AdScheduleFact& ad, std::int64_t timeOfDayMs, std::int32_t weekday);

// Index of the ad that fills the current slot, or -1: every due ad gets one
// slot in turn, in list order; with `limitToDuration` an ad shorter than the
// slot leaves the rest of it empty.
std::int64_t selectScheduledAd(std::span<const AdScheduleFact> ads, std::int64_t nowMs,
                               std::int64_t timeOfDayMs, std::int32_t weekday,
                               std::int32_t slotSeconds, std::int32_t defaultDurationSeconds,
                               bool limitToDuration, bool suppress);

} // namespace fenk::core
