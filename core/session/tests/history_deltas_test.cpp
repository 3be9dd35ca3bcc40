#include "core/session/history_deltas.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fenk::core::detail {
namespace {

constexpr std::int32_t A = 1;
constexpr std::int32_t B = 2;
constexpr std::int32_t C = 3;
constexpr std::int32_t D = 4;

std::vector<Singer> singers(std::initializer_list<std::int32_t> ids)
{
    std::vector<Singer> list;
    for (const std::int32_t id : ids) {
        list.push_back(Singer{id, std::string(1, static_cast<char>('A' + id - 1))});
    }
    return list;
}

OperatorState stateOf(std::vector<Singer> rotation)
{
    OperatorState state;
    state.nextSingerId = 10;
    state.nextQueueEntryId = 10;
    state.singers = std::move(rotation);
    return state;
}

std::vector<std::int32_t> idsOf(const std::vector<Singer>& list)
{
    std::vector<std::int32_t> ids;
    for (const Singer& singer : list) {
        ids.push_back(singer.id);
    }
    return ids;
}

TEST(HistoryDeltas, SequenceDeltaTable)
{
    struct Change {
        std::int32_t id;
        std::optional<std::string> before;
        std::optional<std::string> after;
    };
    struct Case {
        const char* name;
        std::vector<Singer> before;
        std::vector<Singer> after;
        std::vector<Change> changes;
        std::vector<OrderChange> order;
    };
    std::vector<Singer> renamed = singers({A, B, C});
    renamed[1].name = "Bea";
    const Case kCases[] = {
        {"A B C becomes C A B: three links, no entities", singers({A, B, C}), singers({C, A, B}), {},
         {{0, A, C}, {B, C, 0}, {C, 0, A}}},
        {"renaming B stores B alone", singers({A, B, C}), renamed, {{B, "B", "Bea"}}, {}},
        {"adding D at the end", singers({A, B, C}), singers({A, B, C, D}), {{D, std::nullopt, "D"}},
         {{C, 0, D}, {D, std::nullopt, 0}}},
        {"removing every singer", singers({A, B}), singers({}),
         {{A, "A", std::nullopt}, {B, "B", std::nullopt}}, {{0, A, 0}, {A, B, std::nullopt}, {B, 0, std::nullopt}}},
        {"moving one of many changes three links", singers({A, B, C, D}), singers({A, C, B, D}), {},
         {{A, B, C}, {B, C, D}, {C, D, B}}},
        {"empty on both sides", singers({}), singers({}), {}, {}},
        {"equal sequences", singers({A, B}), singers({A, B}), {}, {}},
    };
    for (const Case& c : kCases) {
        const SequenceDelta<Singer> delta = makeSequenceDelta(c.before, c.after);
        ASSERT_EQ(delta.changes.size(), c.changes.size()) << c.name;
        for (std::size_t at = 0; at < c.changes.size(); ++at) {
            const EntityChange<Singer>& got = delta.changes[at];
            EXPECT_EQ(got.id, c.changes[at].id) << c.name;
            EXPECT_EQ(got.before ? std::optional(got.before->name) : std::nullopt, c.changes[at].before) << c.name;
            EXPECT_EQ(got.after ? std::optional(got.after->name) : std::nullopt, c.changes[at].after) << c.name;
        }
        EXPECT_EQ(delta.order, c.order) << c.name;

        // Every delta applies forwards to its before side and backwards to
        // its after side.
        OperatorDelta action;
        action.singers = delta;
        OperatorState out;
        ASSERT_TRUE(applyDelta(stateOf(c.before), action, true, out)) << c.name;
        EXPECT_TRUE(equalVisibleState(out, stateOf(c.after))) << c.name;
        ASSERT_TRUE(applyDelta(stateOf(c.after), action, false, out)) << c.name;
        EXPECT_TRUE(equalVisibleState(out, stateOf(c.before))) << c.name;
    }
}

TEST(HistoryDeltas, ApplyRefusesAStateItDoesNotExpect)
{
    const OperatorState before = stateOf(singers({A, B, C}));
    OperatorState after = before;
    after.singers.push_back(Singer{D, "D"});
    std::rotate(after.singers.begin(), after.singers.begin() + 2, after.singers.end());
    const OperatorDelta action = makeOperatorDelta(before, after);

    struct Case {
        const char* name;
        OperatorState state;
        bool forward;
        bool want;
    };
    OperatorState renamed = after;
    renamed.singers[1].name = "Dee";
    OperatorState reordered = after;
    std::swap(reordered.singers[0], reordered.singers[1]);
    OperatorState withD = before;
    withD.singers.push_back(Singer{D, "D"});
    const Case kCases[] = {
        {"backwards to the after state", after, false, true},
        {"forwards to the before state", before, true, true},
        {"backwards after the added singer was renamed", renamed, false, false},
        {"backwards after the order changed", reordered, false, false},
        {"forwards when the added singer already exists", withD, true, false},
        {"forwards to the after state", after, true, false},
    };
    for (const Case& c : kCases) {
        OperatorState out;
        EXPECT_EQ(applyDelta(c.state, action, c.forward, out), c.want) << c.name;
    }
    OperatorState out;
    ASSERT_TRUE(applyDelta(after, action, false, out));
    EXPECT_EQ(idsOf(out.singers), (std::vector<std::int32_t>{A, B, C}));
}

TEST(HistoryDeltas, CurrentRowChanges)
{
    OperatorState before = stateOf(singers({A, B}));
    before.queue = {{5, A, 1, {}}, {6, B, 2, {}}};
    OperatorState after = before;
    after.current = after.queue.front();
    after.queue.erase(after.queue.begin());
    const OperatorDelta action = makeOperatorDelta(before, after);
    EXPECT_TRUE(action.currentChanged);
    EXPECT_FALSE(action.currentBefore);
    EXPECT_EQ(action.currentAfter, (OperatorQueueEntry{5, A, 1, {}}));

    OperatorState other = after;
    other.current = OperatorQueueEntry{9, B, 2, {}};
    OperatorState out;
    EXPECT_FALSE(applyDelta(other, action, false, out)) << "a different current row";
    ASSERT_TRUE(applyDelta(after, action, false, out));
    EXPECT_FALSE(out.current);
    EXPECT_EQ(out.queue, before.queue);

    const OperatorDelta still = makeOperatorDelta(after, after);
    EXPECT_FALSE(still.currentChanged);
    EXPECT_FALSE(still.currentBefore);
    EXPECT_FALSE(still.currentAfter);
}

TEST(HistoryDeltas, NextIdsAreCopiedNotRecorded)
{
    OperatorState before = stateOf(singers({A}));
    OperatorState after = stateOf(singers({A, B}));
    after.nextSingerId = 30;
    const OperatorDelta action = makeOperatorDelta(before, after);
    OperatorState later = after;
    later.nextSingerId = 44;
    later.nextQueueEntryId = 45;
    OperatorState out;
    ASSERT_TRUE(applyDelta(later, action, false, out));
    EXPECT_EQ(out.nextSingerId, 44);
    EXPECT_EQ(out.nextQueueEntryId, 45);

    OperatorState onlyIds = before;
    onlyIds.nextSingerId = 99;
    EXPECT_TRUE(equalVisibleState(before, onlyIds)) << "states differing only in next ids look the same";
}

TEST(HistoryDeltas, IdsMustBeUniqueAndPositive)
{
    struct Case {
        const char* name;
        std::vector<OperatorQueueEntry> before;
        std::vector<OperatorQueueEntry> after;
        bool throws;
    };
    const Case kCases[] = {
        {"repeated ids on the general path", {{1, 1, 1, {}}, {2, 1, 1, {}}}, {{1, 1, 1, {}}, {1, 1, 2, {}}, {3, 1, 1, {}}}, true},
        {"an id of 0 on the general path", {{1, 1, 1, {}}}, {{0, 1, 1, {}}, {1, 1, 1, {}}}, true},
        {"repeated ids on the fast path are not looked at", {{1, 1, 1, {}}, {1, 1, 1, {}}}, {{1, 1, 2, {}}, {1, 1, 1, {}}}, false},
    };
    for (const Case& c : kCases) {
        if (c.throws) {
            try {
                (void)makeSequenceDelta(c.before, c.after);
                ADD_FAILURE() << c.name;
            } catch (const std::invalid_argument& error) {
                EXPECT_STREQ(error.what(), "Operator history requires unique positive IDs") << c.name;
            }
        } else {
            EXPECT_NO_THROW((void)makeSequenceDelta(c.before, c.after)) << c.name;
        }
    }
    OperatorState broken = stateOf(singers({A}));
    broken.singers.push_back(Singer{A, "A"});
    const OperatorDelta action = makeOperatorDelta(stateOf(singers({A})), stateOf(singers({A, B})));
    OperatorState out;
    EXPECT_THROW(applyDelta(broken, action, false, out), std::invalid_argument);
}

TEST(HistoryDeltas, OrderedUnionAndEdges)
{
    const std::vector<Singer> before = singers({B, A});
    const std::vector<Singer> after = singers({C, A, D});
    EXPECT_EQ(orderedUnionIds(before, after, false), (std::vector<std::int32_t>{B, A, C, D}));
    EXPECT_EQ(orderedUnionIds(before, after, true), (std::vector<std::int32_t>{0, B, A, C, D}));
    const OrderEdges edges = orderEdges(before);
    EXPECT_EQ(edges.size(), 3u);
    EXPECT_EQ(nextFor(edges, 0), B);
    EXPECT_EQ(nextFor(edges, A), 0);
    EXPECT_EQ(nextFor(edges, C), std::nullopt);
    EXPECT_EQ(nextFor(orderEdges(singers({})), 0), 0);
    std::vector<Singer> repeated = singers({A, B});
    repeated.push_back(Singer{A, "A"});
    EXPECT_EQ(nextFor(orderEdges(repeated), A), B) << "the first occurrence keeps its link";
}

} // namespace
} // namespace fenk::core::detail
