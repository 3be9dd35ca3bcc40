#include "core/session/rotation_planning.h"

#include "core/primitives/primitive_diagnostics.h"
#include "core/session/rotation_kernel.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace fenk::core {
namespace {

constexpr std::int32_t A = 1;
constexpr std::int32_t B = 2;
constexpr std::int32_t R = 3;
constexpr std::int32_t S1 = 4;
constexpr std::int32_t S2 = 5;

constexpr std::uint32_t kReady = kRotationReady;
constexpr std::uint32_t kAway = kRotationAway;
constexpr std::uint32_t kSkipped = kRotationSkipped;
constexpr bool kQueued = true;
constexpr bool kNothingQueued = false;

struct Refusal {
    std::uint32_t reason = 0;
    std::uint64_t offset = 0;
    std::uint64_t expected = 0;
    std::uint64_t actual = 0;
};

TEST(RotationPlanning, Table)
{
    struct Case {
        const char* name;
        std::vector<RotationCandidate> rows;
        std::int32_t performing;
        std::int32_t next;
        std::vector<std::int32_t> skipped;
        Refusal refusal;
    };
    std::vector<RotationCandidate> tooMany(10001, RotationCandidate{A, kQueued, kReady});
    std::vector<RotationCandidate> justEnough(10000, RotationCandidate{B, kQueued, kAway});
    justEnough.back() = RotationCandidate{A, kQueued, kReady};
    const Case kCases[] = {
        {"no candidates", {}, 0, 0, {}, {}},
        {"two ready singers: the first", {{A, kQueued, kReady}, {B, kQueued, kReady}}, 0, A, {}, {}},
        {"a skipped singer before a ready one is reported", {{A, kQueued, kSkipped}, {B, kQueued, kReady}}, 0, B, {A}, {}},
        {"a skipped singer with nothing queued is not", {{A, kNothingQueued, kSkipped}, {B, kQueued, kReady}}, 0, B, {}, {}},
        {"a skipped singer after the chosen one is not", {{A, kQueued, kReady}, {B, kQueued, kSkipped}}, 0, A, {}, {}},
        {"away singers are passed silently",
         {{S1, kQueued, kSkipped}, {A, kQueued, kAway}, {S2, kQueued, kSkipped}, {R, kQueued, kReady}}, 0, R, {S1, S2}, {}},
        {"the performing singer waits for the others", {{A, kQueued, kReady}, {B, kQueued, kReady}}, A, B, {}, {}},
        {"the performing singer when nobody else is ready", {{A, kQueued, kReady}, {B, kQueued, kAway}}, A, A, {}, {}},
        {"the performing singer skipped and the rest away", {{A, kQueued, kSkipped}, {B, kQueued, kAway}}, A, 0, {A}, {}},
        {"a performing singer not among the rows", {{A, kQueued, kReady}, {B, kQueued, kReady}}, 9, A, {}, {}},
        {"everybody away", {{A, kQueued, kAway}, {B, kQueued, kAway}}, 0, 0, {}, {}},
        {"nobody with a queued song", {{A, kNothingQueued, kReady}, {B, kNothingQueued, kReady}}, 0, 0, {}, {}},
        {"skipped singers stay listed when nobody is ready", {{A, kQueued, kSkipped}, {B, kQueued, kSkipped}}, 0, 0, {A, B}, {}},
        {"a repeated singer id is considered per row", {{A, kQueued, kSkipped}, {A, kQueued, kReady}}, 0, A, {A}, {}},
        {"10000 candidates are accepted", justEnough, 0, A, {}, {}},
        {"10001 candidates", tooMany, 0, 0, {}, {9, 0, 10000, 10001}},
        {"singer id 0 at index 3",
         {{A, kQueued, kReady}, {B, kQueued, kReady}, {R, kQueued, kReady}, {0, kQueued, kReady}}, 0, 0, {}, {10, 3, 0, 0}},
        {"a negative singer id", {{-4, kQueued, kReady}}, 0, 0, {}, {10, 0, 0, 0}},
        {"state 3", {{A, kQueued, kReady}, {B, kQueued, 3}}, 0, 0, {}, {10, 1, 0, 0}},
        {"state -1 read as unsigned", {{A, kQueued, static_cast<std::uint32_t>(-1)}}, 0, 0, {}, {10, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        PrimitiveDiagnostics diagnostics;
        PrimitiveDiagnosticScope scope(diagnostics);
        if (c.refusal.reason != 0) {
            try {
                (void)planRotation(c.rows, c.performing);
                ADD_FAILURE() << c.name << ": not refused";
            } catch (const std::invalid_argument& error) {
                EXPECT_STREQ(error.what(), "Rotation plan admission failed") << c.name;
            }
            EXPECT_EQ(diagnostics.rejected, 1u) << c.name;
            EXPECT_EQ(diagnostics.first.target, static_cast<std::uint32_t>(PrimitiveTarget::RotationPlan)) << c.name;
            EXPECT_EQ(diagnostics.first.reason, c.refusal.reason) << c.name;
            EXPECT_EQ(diagnostics.first.offset, c.refusal.offset) << c.name;
            EXPECT_EQ(diagnostics.first.length, c.rows.size()) << c.name;
            EXPECT_EQ(diagnostics.first.expected, c.refusal.expected) << c.name;
            EXPECT_EQ(diagnostics.first.actual, c.refusal.actual) << c.name;
            continue;
        }
        const RotationPlan plan = planRotation(c.rows, c.performing);
        EXPECT_EQ(plan.nextEligibleSingerId, c.next) << c.name;
        EXPECT_EQ(plan.skippedSingerIds, c.skipped) << c.name;
        EXPECT_EQ(diagnostics.rejected, 0u) << c.name;
    }
}

TEST(RotationPlanKernel, ChecksItsBuffers)
{
    const FenkPlaxRotationRow rows[] = {{S1, 1, 2}, {S2, 1, 2}, {R, 1, 0}};
    struct Case {
        const char* name;
        const FenkPlaxRotationRow* rows;
        std::uint64_t count;
        bool ids;
        std::uint64_t capacity;
        bool next;
        bool written;
        FenkPlaxVerdict want;
    };
    const Case kCases[] = {
        {"everything given", rows, 3, true, 3, true, true, {0, 0, 0, 0}},
        {"room for exactly the reported ids", rows, 3, true, 2, true, true, {0, 0, 0, 0}},
        {"one id short", rows, 3, true, 1, true, true, {8, 0, 2, 1}},
        {"no ids needed and none given", rows + 2, 1, false, 0, true, true, {0, 0, 0, 0}},
        {"rows missing", nullptr, 3, true, 3, true, true, {1, 0, 0, 0}},
        {"no rows and no count", nullptr, 0, false, 0, true, true, {0, 0, 0, 0}},
        {"ids missing", rows, 3, false, 3, true, true, {1, 0, 0, 0}},
        {"next slot missing", rows, 3, true, 3, false, true, {1, 0, 0, 0}},
        {"written slot missing", rows, 3, true, 3, true, false, {1, 0, 0, 0}},
        {"capacity of 2^61 ids", rows, 3, true, std::uint64_t{1} << 61, true, true, {1, 0, 0, 0}},
        {"10001 rows", rows, 10001, true, 3, true, true, {9, 0, 10000, 10001}},
    };
    for (const Case& c : kCases) {
        std::int32_t ids[3] = {-7, -7, -7};
        std::int32_t next = -7;
        std::uint64_t written = 77;
        const FenkPlaxVerdict got = fenk_core_rotation_plan(c.rows, c.count, 0, c.ids ? ids : nullptr, c.capacity,
                                                            c.next ? &next : nullptr, c.written ? &written : nullptr);
        EXPECT_EQ(got.reason, c.want.reason) << c.name;
        EXPECT_EQ(got.offset, c.want.offset) << c.name;
        EXPECT_EQ(got.expected, c.want.expected) << c.name;
        EXPECT_EQ(got.actual, c.want.actual) << c.name;
        if (got.reason != 0) {
            EXPECT_EQ(next, -7) << c.name << ": nothing written on refusal";
            EXPECT_EQ(written, 77u) << c.name;
            EXPECT_EQ(ids[0], -7) << c.name;
        }
    }
    std::int32_t ids[3] = {};
    std::int32_t next = 0;
    std::uint64_t written = 0;
    ASSERT_EQ(fenk_core_rotation_plan(rows, 3, 0, ids, 3, &next, &written).reason, 0u);
    EXPECT_EQ(next, R);
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(ids[0], S1);
    EXPECT_EQ(ids[1], S2);

    // The ids buffer may not overlap the rows it is computed from.
    std::int32_t shared[9] = {S1, 1, 2, S2, 1, 2, R, 1, 0};
    const FenkPlaxVerdict overlap = fenk_core_rotation_plan(reinterpret_cast<const FenkPlaxRotationRow*>(shared), 3,
                                                            0, shared, 3, &next, &written);
    EXPECT_EQ(overlap.reason, 1u);
    const FenkPlaxRotationRow bad[] = {{A, 2, 0}};
    EXPECT_EQ(fenk_core_rotation_plan(bad, 1, 0, ids, 3, &next, &written).reason, 10u) << "queued flag above 1";
}

} // namespace
} // namespace fenk::core
