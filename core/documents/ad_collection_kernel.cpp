#include "core/documents/ad_collection_kernel.h"

#include "core/text/text_kernel.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

// The record layouts are the flat interface: 23 words in, 144 bytes out.
static_assert(sizeof(FenkAdCollectionRecord) == 23 * 8);
static_assert(sizeof(FenkAdProjectionRecord) == 144);

struct FenkAdCollection {
    std::vector<FenkAdProjectionRecord> records;
};

namespace {

constexpr uint64_t kMaxAds = 128;
constexpr uint64_t kViewLimit = uint64_t{1} << 62;
constexpr uint64_t kTitleUnits = 120;
constexpr uint64_t kTimeUnits = 8;
constexpr uint64_t kTextUnits = 512;
constexpr uint64_t kMediaPathUnits = 8192;

const uint16_t kFullscreen[] = {'f', 'u', 'l', 'l', 's', 'c', 'r', 'e', 'e', 'n'};
const uint16_t kOverlay[] = {'o', 'v', 'e', 'r', 'l', 'a', 'y'};
const uint16_t kMarquee[] = {'m', 'a', 'r', 'q', 'u', 'e', 'e'};
const uint16_t kImage[] = {'i', 'm', 'a', 'g', 'e'};
const uint16_t kVideo[] = {'v', 'i', 'd', 'e', 'o'};
const uint16_t kText[] = {'t', 'e', 'x', 't'};

template <size_t N>
constexpr FenkUtf16View word(const uint16_t (&units)[N])
{
    return FenkUtf16View{units, N};
}

const FenkUtf16View kPlacements[] = {word(kFullscreen), word(kOverlay), word(kMarquee)};
const FenkUtf16View kMediaTypes[] = {word(kImage), word(kVideo), word(kText)};

bool rangeOverlaps(uintptr_t a, uint64_t aBytes, uintptr_t b, uint64_t bBytes)
{
    return aBytes != 0 && bBytes != 0 && a < b + bBytes && b < a + aBytes;
}

bool wraps(uintptr_t start, uint64_t bytes)
{
    return start > std::numeric_limits<uintptr_t>::max() - bytes;
}

bool viewAdmissible(const FenkUtf16View& view, const FenkAdCollectionOut* out)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(view.data);
    if (view.length >= kViewLimit || start % alignof(uint16_t) != 0 ||
        (view.data == nullptr && view.length != 0)) {
        return false;
    }
    const uint64_t bytes = view.length * sizeof(uint16_t);
    return !wraps(start, bytes) &&
           !rangeOverlaps(start, bytes, reinterpret_cast<uintptr_t>(out), sizeof *out);
}

bool factAdmissible(const FenkAdCollectionRecord& fact, const FenkAdCollectionOut* out)
{
    const FenkUtf16View* views[] = {&fact.title,   &fact.placement, &fact.mediaType,
                                    &fact.startTime, &fact.endTime, &fact.text,
                                    &fact.mediaPath, &fact.id,      &fact.fallbackId,
                                    &fact.localPath};
    for (const FenkUtf16View* view : views) {
        if (!viewAdmissible(*view, out)) {
            return false;
        }
    }
    const uintptr_t days = reinterpret_cast<uintptr_t>(fact.days);
    return days % alignof(int32_t) == 0 && (fact.days != nullptr || fact.dayCount == 0) &&
           fact.dayCount < kViewLimit && !wraps(days, fact.dayCount * sizeof(int32_t));
}

FenkUtf16View cut(FenkUtf16View view, uint64_t maximum)
{
    if (view.length > maximum) {
        view.length = maximum;
    }
    return view;
}

FenkUtf16View trimmed(FenkUtf16View view)
{
    while (view.length > 0 && fenk_core_plax::text::is_white_space(view.data[0])) {
        ++view.data;
        --view.length;
    }
    while (view.length > 0 && fenk_core_plax::text::is_white_space(view.data[view.length - 1])) {
        --view.length;
    }
    if (view.length == 0) {
        view.data = nullptr;
    }
    return view;
}

bool equalUnits(const FenkUtf16View& a, const FenkUtf16View& b)
{
    return a.length == b.length &&
           (a.length == 0 || std::memcmp(a.data, b.data, a.length * sizeof(uint16_t)) == 0);
}

uint16_t lowerAscii(uint16_t unit)
{
    return unit >= 'A' && unit <= 'Z' ? static_cast<uint16_t>(unit + 0x20) : unit;
}

// The allowed word the value names, ignoring ASCII case and the control
// bytes and spaces around it; the default for anything else.
template <size_t N>
FenkUtf16View choice(FenkUtf16View value, const FenkUtf16View (&words)[N], FenkUtf16View fallback)
{
    while (value.length > 0 && (value.data[0] <= 0x20 || value.data[0] == 0x7F)) {
        ++value.data;
        --value.length;
    }
    while (value.length > 0 &&
           (value.data[value.length - 1] <= 0x20 || value.data[value.length - 1] == 0x7F)) {
        --value.length;
    }
    for (const FenkUtf16View& allowed : words) {
        if (allowed.length != value.length) {
            continue;
        }
        bool same = true;
        for (uint64_t i = 0; i < value.length && same; ++i) {
            same = lowerAscii(value.data[i]) == allowed.data[i];
        }
        if (same) {
            return allowed;
        }
    }
    return fallback;
}

FenkAdProjectionRecord normalized(const FenkAdCollectionRecord& fact,
                                  const std::vector<FenkAdProjectionRecord>& earlier)
{
    FenkAdProjectionRecord ad{};
    ad.id = fact.id;
    for (const FenkAdProjectionRecord& done : earlier) {
        if (equalUnits(done.id, fact.id)) {
            ad.id = fact.fallbackId;
            break;
        }
    }
    ad.mediaPath = (fact.flags & FENK_AD_LOCAL_FILE) != 0 ? fact.localPath
                                                           : trimmed(cut(fact.mediaPath, kMediaPathUnits));
    ad.mediaType = choice(fact.mediaType, kMediaTypes, word(kText));
    if (ad.mediaPath.length == 0 && ad.mediaType.data != kText) {
        ad.mediaType = word(kText);
    }
    ad.title = trimmed(cut(fact.title, kTitleUnits));
    ad.placement = choice(fact.placement, kPlacements, word(kFullscreen));
    ad.startTime = cut(trimmed(fact.startTime), kTimeUnits);
    ad.endTime = cut(trimmed(fact.endTime), kTimeUnits);
    ad.text = trimmed(cut(fact.text, kTextUnits));
    for (uint64_t i = 0; i < fact.dayCount; ++i) {
        const int32_t day = fact.days[i];
        if (day >= 1 && day <= 7) {
            ad.daysMask |= 1u << day;
        }
    }
    const int32_t duration = fact.durationSeconds;
    ad.durationSeconds = duration == 0 ? 0 : (duration < 5 ? 5 : (duration > 600 ? 600 : duration));
    ad.enabled = (fact.flags & FENK_AD_ENABLED) != 0 ? 1 : 0;
    return ad;
}

} // namespace

extern "C" {

FenkAdCollection* fenk_core_ad_collection(const FenkAdCollectionRecord* facts, uint64_t count,
                                          FenkAdCollectionOut* out)
{
    const uintptr_t factStart = reinterpret_cast<uintptr_t>(facts);
    const uintptr_t outStart = reinterpret_cast<uintptr_t>(out);
    if (count > kMaxAds || factStart % alignof(FenkAdCollectionRecord) != 0 ||
        (facts == nullptr && count != 0) || wraps(factStart, count * sizeof *facts) ||
        out == nullptr || outStart % alignof(FenkAdCollectionOut) != 0 ||
        rangeOverlaps(outStart, sizeof *out, factStart, count * sizeof *facts)) {
        return nullptr;
    }
    for (uint64_t i = 0; i < count; ++i) {
        if (!factAdmissible(facts[i], out)) {
            return nullptr;
        }
    }
    FenkAdCollection* handle = new (std::nothrow) FenkAdCollection;
    if (handle == nullptr) {
        return nullptr;
    }
    try {
        handle->records.reserve(static_cast<size_t>(count));
        for (uint64_t i = 0; i < count; ++i) {
            handle->records.push_back(normalized(facts[i], handle->records));
        }
    } catch (...) {
        delete handle;
        return nullptr;
    }
    out->records = handle->records.data();
    out->count = handle->records.size();
    return handle;
}

void fenk_core_ad_collection_free(FenkAdCollection* handle)
{
    delete handle;
}

} // extern "C"
