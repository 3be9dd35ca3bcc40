#include "core/primitives/primitive_diagnostics.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace fenk::core {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

PrimitiveFailure failure(std::uint32_t target, std::uint32_t reason, std::uint64_t offset = 0)
{
    return PrimitiveFailure{target, reason, offset, 10, 20, 30, 999};
}

TEST(PrimitiveDiagnostics, NoScopeRecordsNothing)
{
    PrimitiveDiagnostics untouched;
    recordPrimitiveFailure(failure(1, 2));
    {
        PrimitiveDiagnosticScope scope(untouched);
    }
    EXPECT_EQ(untouched, PrimitiveDiagnostics{});
}

TEST(PrimitiveDiagnostics, IgnoresOutOfRangeTargetsAndZeroReason)
{
    PrimitiveDiagnostics collector;
    PrimitiveDiagnosticScope scope(collector);
    recordPrimitiveFailure(failure(48, 2));
    recordPrimitiveFailure(failure(0, 2));
    recordPrimitiveFailure(failure(5, 0));
    EXPECT_EQ(collector, PrimitiveDiagnostics{});
}

TEST(PrimitiveDiagnostics, FirstFailureKeptAndTargetsCounted)
{
    PrimitiveDiagnostics collector;
    PrimitiveDiagnosticScope scope(collector);
    recordPrimitiveFailure(failure(3, 6, 7));
    recordPrimitiveFailure(failure(47, 1, 8));
    EXPECT_EQ(collector.rejected, 2u);
    EXPECT_EQ(collector.first, (PrimitiveFailure{3, 6, 7, 10, 20, 30, 0}));
    EXPECT_EQ(collector.byTarget[2], 1u);
    EXPECT_EQ(collector.byTarget[46], 1u);
}

TEST(PrimitiveDiagnostics, RecordNumberComesFromInnermostRecordScope)
{
    PrimitiveDiagnostics collector;
    PrimitiveDiagnosticScope scope(collector);
    {
        PrimitiveRecordScope outer(4);
        {
            PrimitiveRecordScope inner(9);
            recordPrimitiveFailure(failure(1, 2));
        }
    }
    EXPECT_EQ(collector.first.record, 9u);
    PrimitiveDiagnostics second;
    {
        PrimitiveDiagnosticScope again(second);
        recordPrimitiveFailure(failure(1, 2));
    }
    EXPECT_EQ(second.first.record, 0u) << "record scopes restore the previous number";
}

TEST(PrimitiveDiagnostics, NestedScopeOverSameCollectorDoesNotDoubleCounts)
{
    PrimitiveDiagnostics collector;
    PrimitiveDiagnosticScope outer(collector);
    {
        PrimitiveDiagnosticScope inner(collector);
        recordPrimitiveFailure(failure(2, 2));
    }
    EXPECT_EQ(collector.rejected, 1u);
    EXPECT_EQ(collector.byTarget[1], 1u);
}

TEST(PrimitiveDiagnostics, MergeIntoEmptyOuterTakesInnerFirst)
{
    PrimitiveDiagnostics outer;
    PrimitiveDiagnostics inner;
    PrimitiveDiagnosticScope outerScope(outer);
    {
        PrimitiveDiagnosticScope innerScope(inner);
        recordPrimitiveFailure(failure(7, 9, 1));
        recordPrimitiveFailure(failure(8, 9, 2));
    }
    EXPECT_EQ(outer.rejected, 2u);
    EXPECT_EQ(outer.first, inner.first);
    EXPECT_EQ(inner.rejected, 2u) << "the inner collector keeps its contents";
    EXPECT_EQ(outer.byTarget[6], 1u);
    EXPECT_EQ(outer.byTarget[7], 1u);
}

TEST(PrimitiveDiagnostics, MergeKeepsOuterFirstAndAddsCounts)
{
    PrimitiveDiagnostics outer;
    PrimitiveDiagnostics inner;
    PrimitiveDiagnosticScope outerScope(outer);
    recordPrimitiveFailure(failure(1, 3, 11));
    {
        PrimitiveDiagnosticScope innerScope(inner);
        recordPrimitiveFailure(failure(1, 4, 22));
    }
    EXPECT_EQ(outer.rejected, 2u);
    EXPECT_EQ(outer.first.offset, 11u);
    EXPECT_EQ(outer.byTarget[0], 2u);
}

TEST(PrimitiveDiagnostics, CountersSaturate)
{
    PrimitiveDiagnostics outer;
    outer.rejected = kMax;
    outer.byTarget[0] = kMax;
    outer.first = failure(1, 1);
    PrimitiveDiagnostics inner;
    PrimitiveDiagnosticScope outerScope(outer);
    recordPrimitiveFailure(failure(1, 2));
    {
        PrimitiveDiagnosticScope innerScope(inner);
        recordPrimitiveFailure(failure(1, 2));
    }
    EXPECT_EQ(outer.rejected, kMax);
    EXPECT_EQ(outer.byTarget[0], kMax);
}

TEST(PrimitiveDiagnostics, JsonOfZeroCollector)
{
    std::string zeros;
    for (int i = 0; i < 47; ++i) {
        zeros += i == 0 ? "0" : ",0";
    }
    EXPECT_EQ(primitiveDiagnosticsJson(PrimitiveDiagnostics{}),
              "{\"rejected\":0,\"target\":0,\"reason\":0,\"offset\":0,\"length\":0,"
              "\"expected\":0,\"actual\":0,\"record\":0,\"byTarget\":[" + zeros + "]}");
}

TEST(PrimitiveDiagnostics, JsonOfRecordedFailure)
{
    PrimitiveDiagnostics collector;
    {
        PrimitiveDiagnosticScope scope(collector);
        PrimitiveRecordScope record(5);
        recordPrimitiveFailure(PrimitiveFailure{47, 10, kMax, 2, 3, 4, 0});
    }
    const std::string json = primitiveDiagnosticsJson(collector);
    EXPECT_EQ(json.rfind("{\"rejected\":1,\"target\":47,\"reason\":10,\"offset\":18446744073709551615,"
                         "\"length\":2,\"expected\":3,\"actual\":4,\"record\":5,\"byTarget\":[0,",
                         0),
              0u)
        << json;
    EXPECT_EQ(json.substr(json.size() - 6), ",0,1]}");
}

} // namespace
} // namespace fenk::core
