#include "core/documents/ad_schedule_kernel.h"

#include <limits>

static_assert(sizeof(FenkAdScheduleFact) == 20);

namespace {

constexpr int64_t kLastMillisecondOfDay = 86399999;

bool factAdmissible(const FenkAdScheduleFact* fact)
{
    return fact != nullptr && reinterpret_cast<uintptr_t>(fact) % alignof(FenkAdScheduleFact) == 0;
}

int64_t nonNegativeRemainder(int64_t value, int64_t divisor)
{
    const int64_t r = value % divisor;
    return r < 0 ? r + divisor : r;
}

bool due(const FenkAdScheduleFact& ad, int64_t t, int32_t weekday)
{
    if ((ad.flags & FENK_AD_SCHEDULE_ENABLED) == 0 || ad.startMs < 0 ||
        ad.startMs > kLastMillisecondOfDay || ad.endMs > kLastMillisecondOfDay ||
        static_cast<int64_t>(ad.startMs) == static_cast<int64_t>(ad.endMs) || t < 0 ||
        t > kLastMillisecondOfDay || weekday < 1 || weekday > 7) {
        return false;
    }
    const int64_t start = ad.startMs;
    const int64_t end = ad.endMs;
    int32_t day = weekday;
    if (start < end) {
        if (t < start || t >= end) {
            return false;
        }
    } else {
        if (t < end) {
            // The hours after midnight belong to the evening that began the window.
            day = weekday == 1 ? 7 : weekday - 1;
        } else if (t < start) {
            return false;
        }
    }
    const bool everyDay = (ad.flags & FENK_AD_SCHEDULE_DAYS_GIVEN) == 0 && ad.daysMask == 0;
    if (!everyDay && (ad.daysMask & (1 << day)) == 0) {
        return false;
    }
    const bool hasPath = (ad.flags & FENK_AD_SCHEDULE_HAS_MEDIA_PATH) != 0;
    if ((ad.flags & FENK_AD_SCHEDULE_PICTURE_OR_FILM) != 0 && !hasPath) {
        return false;
    }
    return hasPath || (ad.flags & FENK_AD_SCHEDULE_HAS_TEXT) != 0;
}

} // namespace

extern "C" {

bool fenk_core_ad_matches(const FenkAdScheduleFact* fact, int64_t timeOfDayMs, int32_t weekday)
{
    return factAdmissible(fact) && due(*fact, timeOfDayMs, weekday);
}

int64_t fenk_core_ad_slot(const FenkAdScheduleFact* facts, uint64_t count, int64_t nowMs,
                          int64_t timeOfDayMs, int32_t weekday, int32_t slotSeconds,
                          int32_t defaultDurationSeconds, bool limitToDuration, bool suppress)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(facts);
    if (count == 0 || !factAdmissible(facts) ||
        count > std::numeric_limits<uint64_t>::max() / sizeof(FenkAdScheduleFact) ||
        start > std::numeric_limits<uintptr_t>::max() - count * sizeof(FenkAdScheduleFact) ||
        suppress || timeOfDayMs < 0 || timeOfDayMs > kLastMillisecondOfDay || weekday < 1 ||
        weekday > 7) {
        return -1;
    }
    int64_t dueCount = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (due(facts[i], timeOfDayMs, weekday)) {
            ++dueCount;
        }
    }
    if (dueCount == 0) {
        return -1;
    }
    const int64_t slotMs = slotSeconds > 0 ? int64_t{slotSeconds} * 1000 : 1;
    const int64_t position = nonNegativeRemainder(nowMs / slotMs, dueCount);
    const int64_t phase = nonNegativeRemainder(nowMs, slotMs);

    int64_t seen = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (!due(facts[i], timeOfDayMs, weekday)) {
            continue;
        }
        if (seen++ != position) {
            continue;
        }
        if (limitToDuration) {
            const int32_t seconds =
                facts[i].durationSeconds > 0 ? facts[i].durationSeconds : defaultDurationSeconds;
            int64_t shownMs = int64_t{seconds} * 1000;
            if (shownMs <= 0) {
                shownMs = 1;
            }
            if (shownMs < int64_t{slotSeconds} * 1000 && phase >= shownMs) {
                return -1;
            }
        }
        return static_cast<int64_t>(i);
    }
    return -1;
}

} // extern "C"
