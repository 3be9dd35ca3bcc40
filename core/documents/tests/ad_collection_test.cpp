#include "core/documents/ad_collection.h"

#include "core/documents/ad_collection_kernel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace fenk::core {
namespace {

std::u16string u(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

AdCollectionFact textAd(std::u16string id)
{
    AdCollectionFact ad;
    ad.title = u"Happy hour";
    ad.placement = u"overlay";
    ad.mediaType = u"text";
    ad.startTime = u"18:00";
    ad.endTime = u"20:00";
    ad.text = u"Two for one";
    ad.id = std::move(id);
    ad.fallbackId = ad.id + u"-2";
    ad.daysOfWeek = {5, 6};
    ad.durationSeconds = 15;
    ad.enabled = true;
    return ad;
}

AdCollectionProjection single(const AdCollectionFact& ad)
{
    const std::vector<AdCollectionProjection> out = normalizeAdCollection(std::span(&ad, 1));
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? AdCollectionProjection{} : out.front();
}

TEST(AdCollection, FieldRules)
{
    struct Case {
        const char* name;
        std::function<void(AdCollectionFact&)> edit;
        std::function<void(AdCollectionProjection&)> want;
    };
    const std::u16string padded130 = u"    " + std::u16string(126, u'x');
    const Case kCases[] = {
        {"a clean ad stays as it is", [](AdCollectionFact&) {}, [](AdCollectionProjection&) {}},
        {"media type Video with spaces and a path",
         [](AdCollectionFact& a) { a.mediaType = u" Video "; a.mediaPath = u"/ads/clip.mp4"; },
         [](AdCollectionProjection& p) { p.mediaType = u"video"; p.mediaPath = u"/ads/clip.mp4"; }},
        {"video without a media path is text",
         [](AdCollectionFact& a) { a.mediaType = u"video"; }, [](AdCollectionProjection&) {}},
        {"media path of spaces only counts as none",
         [](AdCollectionFact& a) { a.mediaType = u"image"; a.mediaPath = u"  \u3000"; },
         [](AdCollectionProjection&) {}},
        {"unknown media type is text",
         [](AdCollectionFact& a) { a.mediaType = u"gif"; a.mediaPath = u"/a.gif"; },
         [](AdCollectionProjection& p) { p.mediaPath = u"/a.gif"; }},
        {"placement Overlay", [](AdCollectionFact& a) { a.placement = u"\tOverlay\x7F"; },
         [](AdCollectionProjection&) {}},
        {"unknown placement", [](AdCollectionFact& a) { a.placement = u"ticker"; },
         [](AdCollectionProjection& p) { p.placement = u"fullscreen"; }},
        {"empty placement", [](AdCollectionFact& a) { a.placement.clear(); },
         [](AdCollectionProjection& p) { p.placement = u"fullscreen"; }},
        {"placement with a no-break space is not trimmed by the choice",
         [](AdCollectionFact& a) { a.placement = u"marquee\u00A0"; },
         [](AdCollectionProjection& p) { p.placement = u"fullscreen"; }},
        {"title cut to 120 units, then trimmed",
         [&](AdCollectionFact& a) { a.title = padded130; },
         [](AdCollectionProjection& p) { p.title = std::u16string(116, u'x'); }},
        {"start time trimmed, then cut to 8 units",
         [](AdCollectionFact& a) { a.startTime = u"  21:30:00 and more"; },
         [](AdCollectionProjection& p) { p.startTime = u"21:30:00"; }},
        {"text cut to 512 units, then trimmed",
         [](AdCollectionFact& a) { a.text = u"\u2028" + std::u16string(600, u't'); },
         [](AdCollectionProjection& p) { p.text = std::u16string(511, u't'); }},
        {"media path cut to 8192 units, then trimmed",
         [](AdCollectionFact& a) { a.mediaPath = u" " + std::u16string(9000, u'p'); a.mediaType = u"image"; },
         [](AdCollectionProjection& p) { p.mediaPath = std::u16string(8191, u'p'); p.mediaType = u"image"; }},
        {"local file uses the local path as given",
         [](AdCollectionFact& a) { a.isLocalFile = true; a.mediaPath = u"file:///x"; a.localPath = u" /x.png "; a.mediaType = u"image"; },
         [](AdCollectionProjection& p) { p.mediaPath = u" /x.png "; p.mediaType = u"image"; }},
        {"duration 0 stays", [](AdCollectionFact& a) { a.durationSeconds = 0; },
         [](AdCollectionProjection& p) { p.durationSeconds = 0; }},
        {"duration 3 is 5", [](AdCollectionFact& a) { a.durationSeconds = 3; },
         [](AdCollectionProjection& p) { p.durationSeconds = 5; }},
        {"duration 601 is 600", [](AdCollectionFact& a) { a.durationSeconds = 601; },
         [](AdCollectionProjection& p) { p.durationSeconds = 600; }},
        {"duration -4 is 5", [](AdCollectionFact& a) { a.durationSeconds = -4; },
         [](AdCollectionProjection& p) { p.durationSeconds = 5; }},
        {"weekdays outside 1..7 ignored, duplicates harmless",
         [](AdCollectionFact& a) { a.daysOfWeek = {0, 8, 9, 7, 7, 1}; },
         [](AdCollectionProjection& p) { p.daysMask = (1u << 7) | (1u << 1); }},
        {"only invalid weekdays give mask 0", [](AdCollectionFact& a) { a.daysOfWeek = {0, 8, 9}; },
         [](AdCollectionProjection& p) { p.daysMask = 0; }},
        {"disabled", [](AdCollectionFact& a) { a.enabled = false; },
         [](AdCollectionProjection& p) { p.enabled = false; }},
    };
    const AdCollectionProjection base{u"Happy hour", u"overlay", u"text", u"18:00", u"20:00",
                                      u"Two for one", u"", u"ad-1", 15, true,
                                      (1u << 5) | (1u << 6)};
    for (const Case& c : kCases) {
        AdCollectionFact ad = textAd(u"ad-1");
        c.edit(ad);
        AdCollectionProjection want = base;
        c.want(want);
        const AdCollectionProjection got = single(ad);
        EXPECT_TRUE(got == want) << c.name << ": title " << got.title.size() << ", text "
                                 << got.text.size() << ", path " << got.mediaPath.size();
    }
}

TEST(AdCollection, DuplicateIdentifiersTakeTheirFallback)
{
    std::vector<AdCollectionFact> ads = {textAd(u"same"), textAd(u"same"), textAd(u"same"),
                                         textAd(u"other")};
    ads[1].fallbackId = u"second";
    ads[2].fallbackId = u"third";
    const auto out = normalizeAdCollection(ads);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].id, u"same");
    EXPECT_EQ(out[1].id, u"second");
    EXPECT_EQ(out[2].id, u"third");
    EXPECT_EQ(out[3].id, u"other");
}

TEST(AdCollection, OnlyTheFirst128)
{
    std::vector<AdCollectionFact> ads;
    for (int i = 0; i < 129; ++i) {
        ads.push_back(textAd(u("ad-" + std::to_string(i))));
    }
    const auto out = normalizeAdCollection(ads);
    ASSERT_EQ(out.size(), 128u);
    EXPECT_EQ(out.front().id, u"ad-0");
    EXPECT_EQ(out.back().id, u"ad-127");
    EXPECT_TRUE(normalizeAdCollection({}).empty());
}

TEST(AdCollection, KernelRefusesBadViews)
{
    const std::u16string title = u"abc";
    FenkAdCollectionRecord record{};
    FenkAdCollectionOut out{};
    record.title = {reinterpret_cast<const std::uint16_t*>(title.data()), title.size()};
    FenkAdCollection* ok = fenk_core_ad_collection(&record, 1, &out);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(out.count, 1u);
    fenk_core_ad_collection_free(ok);
    fenk_core_ad_collection_free(nullptr);

    FenkAdCollectionRecord odd = record;
    odd.title.data = reinterpret_cast<const std::uint16_t*>(
        reinterpret_cast<const char*>(title.data()) + 1);
    odd.title.length = 1;
    EXPECT_EQ(fenk_core_ad_collection(&odd, 1, &out), nullptr) << "odd UTF-16 pointer";

    FenkAdCollectionRecord null = record;
    null.text = {nullptr, 4};
    EXPECT_EQ(fenk_core_ad_collection(&null, 1, &out), nullptr) << "null with a length";

    FenkAdCollectionRecord huge = record;
    huge.text.length = std::uint64_t{1} << 62;
    EXPECT_EQ(fenk_core_ad_collection(&huge, 1, &out), nullptr) << "length of 2^62";

    FenkAdCollectionRecord days = record;
    alignas(4) std::uint8_t dayBytes[12] = {};
    days.days = reinterpret_cast<const std::int32_t*>(dayBytes + 2);
    days.dayCount = 1;
    EXPECT_EQ(fenk_core_ad_collection(&days, 1, &out), nullptr) << "misaligned weekdays";

    FenkAdCollectionRecord onOut = record;
    onOut.id = {reinterpret_cast<const std::uint16_t*>(&out), 4};
    EXPECT_EQ(fenk_core_ad_collection(&onOut, 1, &out), nullptr) << "view over the out record";

    EXPECT_EQ(fenk_core_ad_collection(&record, 1, nullptr), nullptr) << "no out record";
    EXPECT_EQ(fenk_core_ad_collection(nullptr, 1, &out), nullptr) << "no facts";
    std::vector<FenkAdCollectionRecord> many(129, record);
    EXPECT_EQ(fenk_core_ad_collection(many.data(), many.size(), &out), nullptr) << "129 facts";
}

constexpr std::int64_t kHour = 3600 * 1000;
constexpr std::int32_t kMonday = 1, kThursday = 4, kFriday = 5, kSaturday = 6, kSunday = 7;

AdScheduleFact window(std::int64_t startHour, std::int64_t endHour, std::int32_t daysMask,
                      std::int32_t flags = FENK_AD_SCHEDULE_ENABLED | FENK_AD_SCHEDULE_HAS_TEXT |
                                           FENK_AD_SCHEDULE_DAYS_GIVEN)
{
    return AdScheduleFact{static_cast<std::int32_t>(startHour * kHour),
                          static_cast<std::uint32_t>(endHour * kHour), 0, daysMask, flags};
}

TEST(AdSchedule, DueCheck)
{
    const std::int32_t kFridayOnly = 1 << kFriday;
    const std::int32_t kSundayOnly = 1 << kSunday;
    struct Case {
        const char* name;
        AdScheduleFact ad;
        std::int64_t time;
        std::int32_t weekday;
        bool want;
    };
    constexpr std::int32_t kEnabledText = FENK_AD_SCHEDULE_ENABLED | FENK_AD_SCHEDULE_HAS_TEXT;
    const Case kCases[] = {
        {"over midnight: Friday 23:00", window(22, 2, kFridayOnly), 23 * kHour, kFriday, true},
        {"over midnight: Saturday 01:00", window(22, 2, kFridayOnly), 1 * kHour, kSaturday, true},
        {"over midnight: not Friday 01:00", window(22, 2, kFridayOnly), 1 * kHour, kFriday, false},
        {"over midnight: not Friday 03:00", window(22, 2, kFridayOnly), 3 * kHour, kFriday, false},
        {"over midnight: not Saturday 03:00", window(22, 2, kFridayOnly), 3 * kHour, kSaturday, false},
        {"over midnight: not Saturday 23:00", window(22, 2, kFridayOnly), 23 * kHour, kSaturday, false},
        {"over midnight: Friday 22:00 exactly", window(22, 2, kFridayOnly), 22 * kHour, kFriday, true},
        {"over midnight: Saturday 02:00 is the end", window(22, 2, kFridayOnly), 2 * kHour, kSaturday, false},
        {"Sunday evening runs into Monday", window(22, 2, kSundayOnly), kHour, kMonday, true},
        {"day window start", window(18, 20, kFridayOnly), 18 * kHour, kFriday, true},
        {"day window end excluded", window(18, 20, kFridayOnly), 20 * kHour, kFriday, false},
        {"day window other day", window(18, 20, kFridayOnly), 19 * kHour, kThursday, false},
        {"no list and no mask: every day", window(18, 20, 0, kEnabledText), 19 * kHour, kThursday, true},
        {"list of invalid days: never", window(18, 20, 0), 19 * kHour, kThursday, false},
        {"start equals end: never", window(5, 5, 0, kEnabledText), 5 * kHour, kFriday, false},
        {"disabled", window(18, 20, 0, FENK_AD_SCHEDULE_HAS_TEXT), 19 * kHour, kFriday, false},
        {"negative start", AdScheduleFact{-1, 1000, 0, 0, kEnabledText}, 500, kFriday, false},
        {"unreadable end", AdScheduleFact{0, 0xFFFFFFFFu, 0, 0, kEnabledText}, 500, kFriday, false},
        {"end past the day", AdScheduleFact{0, 86400000, 0, 0, kEnabledText}, 500, kFriday, false},
        {"last millisecond of the day", AdScheduleFact{0, 86399999, 0, 0, kEnabledText}, 86399998, kFriday, true},
        {"time past the day", window(0, 2, 0, kEnabledText), 86400000, kFriday, false},
        {"negative time", window(22, 2, 0, kEnabledText), -1, kFriday, false},
        {"weekday 0", window(18, 20, 0, kEnabledText), 19 * kHour, 0, false},
        {"weekday 8", window(18, 20, 0, kEnabledText), 19 * kHour, 8, false},
        {"picture without a path", window(18, 20, 0, kEnabledText | FENK_AD_SCHEDULE_PICTURE_OR_FILM), 19 * kHour, kFriday, false},
        {"picture with a path", window(18, 20, 0, FENK_AD_SCHEDULE_ENABLED | FENK_AD_SCHEDULE_PICTURE_OR_FILM | FENK_AD_SCHEDULE_HAS_MEDIA_PATH), 19 * kHour, kFriday, true},
        {"nothing to show", window(18, 20, 0, FENK_AD_SCHEDULE_ENABLED), 19 * kHour, kFriday, false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(scheduledAdMatches(c.ad, c.time, c.weekday), c.want) << c.name;
    }
    EXPECT_FALSE(fenk_core_ad_matches(nullptr, 0, kFriday));
}

TEST(AdSchedule, RotationThroughDueAds)
{
    constexpr std::int32_t kEnabledText = FENK_AD_SCHEDULE_ENABLED | FENK_AD_SCHEDULE_HAS_TEXT;
    // Ads 0, 2 and 3 are due; ad 1 is disabled.
    const std::vector<AdScheduleFact> ads = {
        window(0, 23, 0, kEnabledText), window(0, 23, 0, FENK_AD_SCHEDULE_HAS_TEXT),
        window(0, 23, 0, kEnabledText), window(0, 23, 0, kEnabledText)};
    const std::int64_t noon = 12 * kHour;
    const std::int64_t base = 1'700'000'010'000; // a slot boundary for 30 s slots
    ASSERT_EQ(base % 30000, 0);
    const std::int64_t firstSlot = (base / 30000) % 3;
    const std::int64_t dueOrder[] = {0, 2, 3};
    for (int slot = 0; slot < 7; ++slot) {
        const std::int64_t want = dueOrder[(firstSlot + slot) % 3];
        EXPECT_EQ(selectScheduledAd(ads, base + slot * 30000, noon, kFriday, 30, 10, false, false), want)
            << "slot " << slot;
        EXPECT_EQ(selectScheduledAd(ads, base + slot * 30000 + 29999, noon, kFriday, 30, 10, false, false), want)
            << "end of slot " << slot;
    }
    EXPECT_EQ(selectScheduledAd(ads, base, noon, kFriday, 30, 10, false, true), -1) << "suppressed";
    EXPECT_EQ(selectScheduledAd({}, base, noon, kFriday, 30, 10, false, false), -1) << "no ads";
    EXPECT_EQ(selectScheduledAd(ads, base, 86400000, kFriday, 30, 10, false, false), -1);
    EXPECT_EQ(selectScheduledAd(ads, base, noon, 0, 30, 10, false, false), -1);
    EXPECT_EQ(selectScheduledAd(ads, base, 23 * kHour, kFriday, 30, 10, false, false), -1)
        << "none due";
    EXPECT_EQ(selectScheduledAd(ads, 7, noon, kFriday, 0, 10, false, false), dueOrder[7 % 3])
        << "slot of 0 s counts milliseconds";
}

TEST(AdSchedule, LimitToDuration)
{
    AdScheduleFact ad = window(0, 23, 0, FENK_AD_SCHEDULE_ENABLED | FENK_AD_SCHEDULE_HAS_TEXT);
    ad.durationSeconds = 10;
    const std::vector<AdScheduleFact> ads = {ad};
    const std::int64_t noon = 12 * kHour;
    const std::int64_t slotStart = 1'700'000'010'000;
    struct Case {
        const char* name;
        std::int64_t phase;
        std::int32_t slotSeconds;
        std::int32_t duration;
        std::int32_t defaultDuration;
        bool limit;
        std::int64_t want;
    };
    const Case kCases[] = {
        {"first second", 0, 30, 10, 20, true, 0},
        {"last moment of the 10 s", 9999, 30, 10, 20, true, 0},
        {"after 10 s", 10000, 30, 10, 20, true, -1},
        {"end of the slot", 29999, 30, 10, 20, true, -1},
        {"without the limit", 20000, 30, 10, 20, false, 0},
        {"default duration when 0", 15000, 30, 0, 20, true, 0},
        {"default duration ends", 20000, 30, 0, 20, true, -1},
        {"duration as long as the slot", 29999, 30, 30, 20, true, 0},
        {"duration and default both 0: 1 ms", 1, 30, 0, 0, true, -1},
        {"duration and default both 0: first ms", 0, 30, 0, 0, true, 0},
    };
    for (const Case& c : kCases) {
        std::vector<AdScheduleFact> list = ads;
        list[0].durationSeconds = c.duration;
        EXPECT_EQ(selectScheduledAd(list, slotStart + c.phase, noon, kFriday, c.slotSeconds,
                                    c.defaultDuration, c.limit, false),
                  c.want)
            << c.name;
    }
}

} // namespace
} // namespace fenk::core
