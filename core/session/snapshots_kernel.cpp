#include "core/session/snapshots_kernel.h"

#include "core/primitives/verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

namespace verdict = fenk::kernels::verdict;

constexpr size_t kMaxSingerRows = 10000;
constexpr size_t kMaxEntryRows = 100000;
constexpr size_t kMaxHistoryRows = 100000;
// A scratch of 2^61 words or more cannot be a real array on any platform we
// build for, and its byte size would overflow below.
constexpr size_t kMaxScratchWords = size_t{1} << 61;
// Up to this many ids an insertion sort beats the general sort.
constexpr size_t kInsertionSortIds = 20;

// An array the kernel may read: empty, or present, aligned and not wrapping.
bool arrayUsable(const void* data, size_t count, size_t elementBytes, size_t alignment) noexcept
{
    if (count == 0) {
        return true;
    }
    if (data == nullptr) {
        return false;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    if (address % alignment != 0 || count > SIZE_MAX / elementBytes) {
        return false;
    }
    return address <= UINTPTR_MAX - count * elementBytes;
}

bool overlaps(const void* a, size_t aBytes, const void* b, size_t bBytes) noexcept
{
    if (aBytes == 0 || bBytes == 0) {
        return false;
    }
    const auto aBegin = reinterpret_cast<std::uintptr_t>(a);
    const auto bBegin = reinterpret_cast<std::uintptr_t>(b);
    return aBegin < bBegin + bBytes && bBegin < aBegin + aBytes;
}

void sortIds(int32_t* ids, size_t count) noexcept
{
    if (count <= kInsertionSortIds) {
        for (size_t at = 1; at < count; ++at) {
            const int32_t id = ids[at];
            size_t hole = at;
            while (hole > 0 && ids[hole - 1] > id) {
                ids[hole] = ids[hole - 1];
                --hole;
            }
            ids[hole] = id;
        }
        return;
    }
    std::sort(ids, ids + count);
}

// Sorts the ids in place; true when no id repeats and the largest (0 for
// none) is below `next`.
bool uniqueBelow(int32_t* ids, size_t count, int32_t next) noexcept
{
    sortIds(ids, count);
    if (std::adjacent_find(ids, ids + count) != ids + count) {
        return false;
    }
    const int32_t largest = count == 0 ? 0 : ids[count - 1];
    return largest < next;
}

} // namespace

extern "C" FenkPlaxVerdict* fenk_core_state_preflight(
    FenkPlaxVerdict* result, const FenkPlaxStateSinger* singers, size_t singerCount,
    const FenkPlaxStateEntry* entries, size_t entryCount, const FenkPlaxStateEntry* history,
    size_t historyCount, uint32_t hasCurrent, uint32_t historyAbsent, int32_t nextSingerId,
    int32_t nextQueueEntryId, int32_t nextHistoryEntryId, double musicVolume, int32_t status,
    int32_t* scratch, size_t scratchLength)
{
    if (result == nullptr) {
        return result;
    }
    if (singerCount > kMaxSingerRows) {
        verdict::reject(result, verdict::kBudgetExceeded, 0, kMaxSingerRows, singerCount);
        return result;
    }
    if (hasCurrent > 1 || historyAbsent > 1 || historyCount > kMaxHistoryRows ||
        entryCount < hasCurrent || entryCount - hasCurrent > kMaxEntryRows ||
        (historyAbsent == 1 && historyCount != 0)) {
        verdict::reject(result, verdict::kBudgetExceeded, 0, kMaxEntryRows,
                        std::max(entryCount, historyCount));
        return result;
    }
    // Bounded by the caps above, so the sum cannot overflow.
    const size_t totalRows = singerCount + entryCount + historyCount;
    if (scratchLength < totalRows) {
        verdict::reject(result, verdict::kCapacityMismatch, 0, totalRows, scratchLength);
        return result;
    }
    if (scratchLength >= kMaxScratchWords ||
        !arrayUsable(singers, singerCount, sizeof(FenkPlaxStateSinger), alignof(int32_t)) ||
        !arrayUsable(entries, entryCount, sizeof(FenkPlaxStateEntry), alignof(double)) ||
        !arrayUsable(history, historyCount, sizeof(FenkPlaxStateEntry), alignof(double)) ||
        !arrayUsable(scratch, scratchLength, sizeof(int32_t), alignof(int32_t))) {
        verdict::reject(result, verdict::kInvalidArgument);
        return result;
    }
    const size_t scratchBytes = scratchLength * sizeof(int32_t);
    if (overlaps(scratch, scratchBytes, singers, singerCount * sizeof(FenkPlaxStateSinger)) ||
        overlaps(scratch, scratchBytes, entries, entryCount * sizeof(FenkPlaxStateEntry)) ||
        overlaps(scratch, scratchBytes, history, historyCount * sizeof(FenkPlaxStateEntry))) {
        verdict::reject(result, verdict::kInvalidArgument);
        return result;
    }

    for (size_t at = 0; at < singerCount; ++at) {
        if (singers[at].id < 1 || singers[at].nameVisible != 1) {
            verdict::reject(result, verdict::kInvalidContent, at);
            return result;
        }
    }
    int32_t* singerIds = scratch;
    for (size_t at = 0; at < singerCount; ++at) {
        singerIds[at] = singers[at].id;
    }
    if (!uniqueBelow(singerIds, singerCount, nextSingerId)) {
        verdict::reject(result, verdict::kInvalidContent, 0);
        return result;
    }

    for (size_t at = 0; at < entryCount; ++at) {
        const FenkPlaxStateEntry& row = entries[at];
        if (row.id < 1 || row.songResolves != 1 || row.reserved != 0 ||
            !std::binary_search(singerIds, singerIds + singerCount, row.singerId)) {
            verdict::reject(result, verdict::kInvalidContent, singerCount + at);
            return result;
        }
    }
    int32_t* entryIds = scratch + singerCount;
    for (size_t at = 0; at < entryCount; ++at) {
        entryIds[at] = entries[at].id;
    }
    if (!uniqueBelow(entryIds, entryCount, nextQueueEntryId)) {
        verdict::reject(result, verdict::kInvalidContent, singerCount);
        return result;
    }

    if (historyAbsent == 0) {
        for (size_t at = 0; at < historyCount; ++at) {
            const FenkPlaxStateEntry& row = history[at];
            // -0 passes: only a sign on a non-zero time is refused.
            if (row.id < 1 || row.singerId < 0 || row.songResolves != 1 || row.reserved != 0 ||
                !std::isfinite(row.playedAt) || row.playedAt < 0) {
                verdict::reject(result, verdict::kInvalidContent, singerCount + entryCount + at);
                return result;
            }
        }
        int32_t* historyIds = scratch + singerCount + entryCount;
        for (size_t at = 0; at < historyCount; ++at) {
            historyIds[at] = history[at].id;
        }
        if (!uniqueBelow(historyIds, historyCount, nextHistoryEntryId) || !std::isfinite(musicVolume)) {
            verdict::reject(result, verdict::kInvalidContent, singerCount + entryCount);
            return result;
        }
    }

    const auto statusValue = static_cast<uint32_t>(status);
    if (statusValue > 2 || (statusValue != 0 && hasCurrent == 0)) {
        verdict::reject(result, verdict::kInvalidContent, totalRows);
        return result;
    }
    verdict::accept(result);
    return result;
}
