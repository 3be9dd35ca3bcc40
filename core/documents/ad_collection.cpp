#include "core/documents/ad_collection.h"

#include "core/documents/ad_collection_kernel.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace fenk::core {
namespace {

// Exception texts of this module; callers and tests match them exactly.
constexpr const char* kStringView = "invalid Plax ad string view";
constexpr const char* kCollectionView = "invalid Plax ad collection view";

constexpr std::uint64_t kLongestReturnedView = 2147483647;

FenkUtf16View viewOf(const std::u16string& text)
{
    return FenkUtf16View{reinterpret_cast<const std::uint16_t*>(text.data()), text.size()};
}

std::u16string copied(const FenkUtf16View& view)
{
    if (view.length > kLongestReturnedView || (view.data == nullptr && view.length != 0)) {
        throw std::runtime_error(kStringView);
    }
    return std::u16string(reinterpret_cast<const char16_t*>(view.data),
                          static_cast<std::size_t>(view.length));
}

struct CollectionFree {
    void operator()(FenkAdCollection* handle) const { fenk_core_ad_collection_free(handle); }
};

} // namespace

std::vector<AdCollectionProjection> normalizeAdCollection(std::span<const AdCollectionFact> ads)
{
    const std::size_t count = std::min(ads.size(), kAdCollectionLimit);
    std::vector<FenkAdCollectionRecord> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        const AdCollectionFact& ad = ads[i];
        records[i] = FenkAdCollectionRecord{
            viewOf(ad.title),      viewOf(ad.placement), viewOf(ad.mediaType),
            viewOf(ad.startTime),  viewOf(ad.endTime),   viewOf(ad.text),
            viewOf(ad.mediaPath),  viewOf(ad.id),        viewOf(ad.fallbackId),
            viewOf(ad.localPath),  ad.daysOfWeek.data(), ad.daysOfWeek.size(),
            ad.durationSeconds,
            (ad.enabled ? std::uint32_t{FENK_AD_ENABLED} : 0u) |
                (ad.isLocalFile ? std::uint32_t{FENK_AD_LOCAL_FILE} : 0u)};
    }
    FenkAdCollectionOut out{nullptr, 0};
    const std::unique_ptr<FenkAdCollection, CollectionFree> handle(
        fenk_core_ad_collection(records.data(), records.size(), &out));
    if (!handle || out.count != count || (out.records == nullptr && count != 0)) {
        throw std::runtime_error(kCollectionView);
    }
    std::vector<AdCollectionProjection> result;
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const FenkAdProjectionRecord& r = out.records[i];
        result.push_back(AdCollectionProjection{copied(r.title), copied(r.placement),
                                                copied(r.mediaType), copied(r.startTime),
                                                copied(r.endTime), copied(r.text),
                                                copied(r.mediaPath), copied(r.id),
                                                r.durationSeconds, r.enabled != 0, r.daysMask});
    }
    return result;
}

bool scheduledAdMatches(const AdScheduleFact& ad, std::int64_t timeOfDayMs, std::int32_t weekday)
{
    return fenk_core_ad_matches(&ad, timeOfDayMs, weekday);
}

std::int64_t selectScheduledAd(std::span<const AdScheduleFact> ads, std::int64_t nowMs,
                               std::int64_t timeOfDayMs, std::int32_t weekday,
                               std::int32_t slotSeconds, std::int32_t defaultDurationSeconds,
                               bool limitToDuration, bool suppress)
{
    return fenk_core_ad_slot(ads.data(), ads.size(), nowMs, timeOfDayMs, weekday, slotSeconds,
                             defaultDurationSeconds, limitToDuration, suppress);
}

} // namespace fenk::core
