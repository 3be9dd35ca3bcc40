#include "core/primitives/queue_limits_kernel.h"

#include "core/primitives/stability_kernel.h"

#include <limits>

namespace {

constexpr uint64_t kSaturated = std::numeric_limits<uint64_t>::max();

// The undo history keeps at most this many actions and, beyond one action,
// at most this many bytes of snapshots and deltas.
constexpr uint64_t kHistoryActionLimit = 512;
constexpr uint64_t kHistoryByteLimit = 134217728;
constexpr uint64_t kMetadataFixedBytes = 160;
constexpr uint64_t kMetadataSlotBytes = 48;
// A lyric record's language and description are short labels; anything
// longer is not a record worth choosing.
constexpr uint64_t kLyricIdentityLimitBytes = 65536;

// The admission codes are returned to callers as the selection's status:
// never renumber.
constexpr int32_t kRecordUsable = 1;
constexpr int32_t kRecordUnusable = 4;
constexpr int32_t kRecordMpegFrames = 5;
constexpr int32_t kRecordUnknownFormat = 6;
constexpr int32_t kRecordNotLyrics = 7;
constexpr int32_t kRecordOtherKind = 8;

constexpr int32_t kKindSynchronised = 1;
constexpr int32_t kKindOther = 2;
constexpr int32_t kFormatMpegFrames = 1;
constexpr int32_t kFormatMilliseconds = 2;
constexpr int32_t kContentLyrics = 1;

uint64_t saturatingMultiply(uint64_t a, uint64_t b)
{
    return b != 0 && a > kSaturated / b ? kSaturated : a * b;
}

} // namespace

extern "C" {

uint64_t fenk_core_queue_identity(uint64_t previous)
{
    // Wraps on purpose: 0 is never handed out, so it tells the caller the
    // identity space is spent.
    return previous + 1;
}

uint64_t fenk_core_queue_rejections(uint64_t count)
{
    return fenk_core_saturating_sum(count, 1);
}

uint64_t fenk_core_queue_high_water(uint64_t highWater, uint64_t observed)
{
    return observed > highWater ? observed : highWater;
}

uint64_t fenk_core_history_capacity(uint64_t base, uint64_t count, uint64_t unitBytes)
{
    return fenk_core_saturating_sum(base, saturatingMultiply(count, unitBytes));
}

uint64_t fenk_core_history_metadata(uint64_t a, uint64_t b, uint64_t slots, uint64_t d)
{
    uint64_t total = fenk_core_saturating_sum(a, kMetadataFixedBytes);
    total = fenk_core_saturating_sum(total, b);
    total = fenk_core_saturating_sum(total, saturatingMultiply(kMetadataSlotBytes, slots));
    return fenk_core_saturating_sum(total, d);
}

bool fenk_core_history_trim(uint64_t actions, uint64_t bytes)
{
    return actions > kHistoryActionLimit || (actions >= 2 && bytes > kHistoryByteLimit);
}

uint64_t fenk_core_history_limit(uint64_t requested)
{
    if (requested == 0) {
        return 1;
    }
    return requested < kHistoryActionLimit ? requested : kHistoryActionLimit;
}

bool fenk_core_history_evict(uint64_t actions, uint64_t bytes)
{
    // Never evicts the last action, however large it is.
    return bytes > kHistoryByteLimit && actions > 1;
}

bool fenk_core_lyric_identity(uint64_t languageBytes, uint64_t descriptionBytes)
{
    return languageBytes <= kLyricIdentityLimitBytes &&
           descriptionBytes <= kLyricIdentityLimitBytes;
}

int32_t fenk_core_lyric_record(int32_t kind, bool unusable, int32_t timestampFormat,
                               int32_t contentType)
{
    if (unusable) {
        return kRecordUnusable;
    }
    if (kind == kKindOther) {
        return kRecordOtherKind;
    }
    if (kind != kKindSynchronised) {
        return kRecordUsable;
    }
    if (timestampFormat == kFormatMpegFrames) {
        return kRecordMpegFrames;
    }
    if (timestampFormat == kFormatMilliseconds) {
        return contentType == kContentLyrics ? kRecordUsable : kRecordNotLyrics;
    }
    return kRecordUnknownFormat;
}

} // extern "C"
