#include "core/primitives/queue_limits.h"

#include "core/primitives/queue_limits_kernel.h"

namespace fenk::core::detail {

std::uint64_t queueIdentity(std::uint64_t previous) noexcept
{
    return fenk_core_queue_identity(previous);
}

std::uint64_t queueRejectionCount(std::uint64_t count) noexcept
{
    return fenk_core_queue_rejections(count);
}

std::uint64_t queueHighWater(std::uint64_t highWater, std::uint64_t observed) noexcept
{
    return fenk_core_queue_high_water(highWater, observed);
}

std::uint64_t historyCapacityBytes(std::uint64_t base, std::uint64_t count,
                                   std::uint64_t unitBytes) noexcept
{
    return fenk_core_history_capacity(base, count, unitBytes);
}

std::uint64_t historyMetadataBytes(std::uint64_t a, std::uint64_t b, std::uint64_t slots,
                                   std::uint64_t d) noexcept
{
    return fenk_core_history_metadata(a, b, slots, d);
}

bool historyMetadataTrim(std::uint64_t actions, std::uint64_t bytes) noexcept
{
    return fenk_core_history_trim(actions, bytes);
}

std::uint64_t historyActionLimit(std::uint64_t requested) noexcept
{
    return fenk_core_history_limit(requested);
}

bool historyByteEviction(std::uint64_t actions, std::uint64_t bytes) noexcept
{
    return fenk_core_history_evict(actions, bytes);
}

bool lyricIdentityBounds(std::uint64_t languageBytes, std::uint64_t descriptionBytes) noexcept
{
    return fenk_core_lyric_identity(languageBytes, descriptionBytes);
}

int lyricRecordAdmission(int kind, bool unusable, int timestampFormat, int contentType) noexcept
{
    return fenk_core_lyric_record(kind, unusable, timestampFormat, contentType);
}

} // namespace fenk::core::detail
