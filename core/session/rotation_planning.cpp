#include "core/session/rotation_planning.h"

#include "core/primitives/primitive_diagnostics.h"
#include "core/session/rotation_kernel.h"

#include <algorithm>
#include <stdexcept>

namespace fenk::core {
namespace {

constexpr std::size_t kMaxRotationCandidates = 10000;

[[noreturn]] void refuse(std::uint32_t reason, std::uint64_t offset, std::uint64_t length,
                         std::uint64_t expected, std::uint64_t actual)
{
    recordPrimitiveFailure(PrimitiveTarget::RotationPlan, reason, offset, length, expected, actual);
    throw std::invalid_argument("Rotation plan admission failed");
}

} // namespace

RotationPlan planRotation(std::span<const RotationCandidate> candidates, std::int32_t performingSingerId)
{
    const std::size_t count = candidates.size();
    if (count > kMaxRotationCandidates) {
        refuse(static_cast<std::uint32_t>(PrimitiveReason::BudgetExceeded), 0, count, kMaxRotationCandidates,
               count);
    }
    std::vector<FenkPlaxRotationRow> rows;
    rows.reserve(count);
    for (std::size_t at = 0; at < count; ++at) {
        const RotationCandidate& candidate = candidates[at];
        if (candidate.singerId < 1 || candidate.state > kRotationSkipped) {
            refuse(static_cast<std::uint32_t>(PrimitiveReason::InvalidContent), at, count, 0, 0);
        }
        rows.push_back(FenkPlaxRotationRow{candidate.singerId, candidate.hasQueuedSong ? 1 : 0,
                                           static_cast<std::int32_t>(candidate.state)});
    }
    // Every candidate is reported at most once, so the candidate count is
    // always room enough.
    RotationPlan plan;
    plan.skippedSingerIds.assign(count, 0);
    std::uint64_t written = 0;
    const FenkPlaxVerdict outcome =
        fenk_core_rotation_plan(rows.data(), rows.size(), performingSingerId, plan.skippedSingerIds.data(),
                                plan.skippedSingerIds.size(), &plan.nextEligibleSingerId, &written);
    if (outcome.reason != 0) {
        refuse(outcome.reason, outcome.offset, count, outcome.expected, outcome.actual);
    }
    const bool chosenIsCandidate =
        plan.nextEligibleSingerId == 0 ||
        std::any_of(candidates.begin(), candidates.end(), [&](const RotationCandidate& candidate) {
            return candidate.singerId == plan.nextEligibleSingerId;
        });
    if (written > plan.skippedSingerIds.size() || plan.nextEligibleSingerId < 0 || !chosenIsCandidate) {
        throw std::runtime_error("invalid Plax rotation output");
    }
    plan.skippedSingerIds.resize(static_cast<std::size_t>(written));
    return plan;
}

} // namespace fenk::core
