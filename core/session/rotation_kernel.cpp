#include "core/session/rotation_kernel.h"

#include "core/primitives/verdict.h"

#include <cstdint>

namespace {

namespace verdict = fenk::kernels::verdict;

constexpr uint64_t kMaxCandidates = 10000;
// 2^61 ids or more cannot be a real buffer, and their byte size overflows.
constexpr uint64_t kMaxIdCapacity = uint64_t{1} << 61;

constexpr int32_t kReady = 0;
constexpr int32_t kSkipped = 2;

struct Range {
    std::uintptr_t begin;
    std::uintptr_t bytes;
};

bool rangeUsable(const void* data, uint64_t count, uint64_t elementBytes, uint64_t alignment,
                 Range& range) noexcept
{
    range = Range{reinterpret_cast<std::uintptr_t>(data), 0};
    if (count == 0) {
        return data == nullptr || range.begin % alignment == 0;
    }
    if (data == nullptr || range.begin % alignment != 0 || count > UINTPTR_MAX / elementBytes) {
        return false;
    }
    range.bytes = static_cast<std::uintptr_t>(count * elementBytes);
    return range.begin <= UINTPTR_MAX - range.bytes;
}

bool overlap(const Range& a, const Range& b) noexcept
{
    return a.bytes != 0 && b.bytes != 0 && a.begin < b.begin + b.bytes && b.begin < a.begin + a.bytes;
}

// One pass of the plan. `performing` selects the rows considered: the other
// singers (false) or the performing singer's own rows (true). Returns true
// when a ready singer was found; counts, and writes when `ids` is given, the
// skipped singers passed over.
bool planPass(const FenkPlaxRotationRow* rows, uint64_t count, int32_t performingSingerId,
              bool performing, int32_t* ids, uint64_t& reported, int32_t& next) noexcept
{
    for (uint64_t at = 0; at < count; ++at) {
        const FenkPlaxRotationRow& row = rows[at];
        if ((row.singerId == performingSingerId) != performing || row.hasQueuedSong == 0) {
            continue;
        }
        if (row.state == kReady) {
            next = row.singerId;
            return true;
        }
        if (row.state == kSkipped) {
            if (ids != nullptr) {
                ids[reported] = row.singerId;
            }
            ++reported;
        }
    }
    return false;
}

void plan(const FenkPlaxRotationRow* rows, uint64_t count, int32_t performingSingerId, int32_t* ids,
          uint64_t& reported, int32_t& next) noexcept
{
    reported = 0;
    next = 0;
    if (!planPass(rows, count, performingSingerId, false, ids, reported, next)) {
        planPass(rows, count, performingSingerId, true, ids, reported, next);
    }
}

} // namespace

extern "C" FenkPlaxVerdict fenk_core_rotation_plan(const FenkPlaxRotationRow* rows, uint64_t count,
                                                   int32_t performingSingerId, int32_t* ids,
                                                   uint64_t capacity, int32_t* next, uint64_t* written)
{
    FenkPlaxVerdict outcome{};
    FenkPlaxVerdict* result = &outcome;
    if (count > kMaxCandidates) {
        verdict::reject(result, verdict::kBudgetExceeded, 0, kMaxCandidates, count);
        return outcome;
    }
    Range rowRange{};
    Range idRange{};
    Range nextRange{};
    Range writtenRange{};
    if (capacity >= kMaxIdCapacity || next == nullptr || written == nullptr ||
        !rangeUsable(rows, count, sizeof(FenkPlaxRotationRow), alignof(int32_t), rowRange) ||
        !rangeUsable(ids, capacity, sizeof(int32_t), alignof(int32_t), idRange) ||
        !rangeUsable(next, 1, sizeof(int32_t), alignof(int32_t), nextRange) ||
        !rangeUsable(written, 1, sizeof(uint64_t), alignof(uint64_t), writtenRange) ||
        overlap(rowRange, idRange) || overlap(rowRange, nextRange) || overlap(rowRange, writtenRange) ||
        overlap(idRange, nextRange) || overlap(idRange, writtenRange) || overlap(nextRange, writtenRange)) {
        verdict::reject(result, verdict::kInvalidArgument);
        return outcome;
    }
    for (uint64_t at = 0; at < count; ++at) {
        const FenkPlaxRotationRow& row = rows[at];
        if (row.singerId < 1 || static_cast<uint32_t>(row.hasQueuedSong) > 1 ||
            static_cast<uint32_t>(row.state) > 2) {
            verdict::reject(result, verdict::kInvalidContent, at);
            return outcome;
        }
    }
    uint64_t reported = 0;
    int32_t chosen = 0;
    plan(rows, count, performingSingerId, nullptr, reported, chosen);
    if (reported > capacity) {
        verdict::reject(result, verdict::kCapacityMismatch, 0, reported, capacity);
        return outcome;
    }
    plan(rows, count, performingSingerId, ids, reported, chosen);
    *next = chosen;
    *written = reported;
    verdict::accept(result);
    return outcome;
}
