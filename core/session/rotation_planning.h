#pragma once

// Who sings next in the rotation: a pure function of the singers in rotation
// order, what each has queued, their status and who is performing now. Any
// thread; the only side effect is the calling thread's diagnostics.

#include <cstdint>
#include <span>
#include <vector>

namespace fenk::core {

// Singer status values as the plan reads them.
inline constexpr std::uint32_t kRotationReady = 0;
inline constexpr std::uint32_t kRotationAway = 1;
inline constexpr std::uint32_t kRotationSkipped = 2;

struct RotationCandidate {
    // At least 1.
    std::int32_t singerId = 0;
    // The singer owns at least one queue row.
    bool hasQueuedSong = false;
    // kRotationReady, kRotationAway or kRotationSkipped.
    std::uint32_t state = kRotationReady;
};

struct RotationPlan {
    // 0 when nobody can sing.
    std::int32_t nextEligibleSingerId = 0;
    // The skipped singers passed over before the chosen one, in rotation
    // order.
    std::vector<std::int32_t> skippedSingerIds;
};

// The first ready singer with a queued song after passing over the others,
// the performing singer (0 for none) only when nobody else is ready; away
// singers are passed silently, skipped ones are reported. Throws
// std::invalid_argument "Rotation plan admission failed" after recording a
// primitive failure (target 39) for more than 10000 candidates, an id below
// 1 or a state above 2; std::runtime_error "invalid Plax rotation output"
// when the kernel's answer does not hold together.
RotationPlan planRotation(std::span<const RotationCandidate> candidates, std::int32_t performingSingerId);

} // namespace fenk::core
