#include "core/api/tests/api_test_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace fenk::core::testing {
namespace {

TEST(OperatorHistoryApi, NullAndNewCores)
{
    ApiCore core;
    for (fenk_core* each : {static_cast<fenk_core*>(nullptr), core.get()}) {
        const char* which = each == nullptr ? "null core" : "new core";
        EXPECT_EQ(fenk_operator_history_undo_count(each), 0) << which;
        EXPECT_EQ(fenk_operator_history_redo_count(each), 0) << which;
        EXPECT_EQ(fenk_operator_history_delta_bytes(each), 0u) << which;
        EXPECT_EQ(fenk_operator_history_resident_bytes(each), 0u) << which;
        EXPECT_EQ(fenk_operator_history_transaction_open(each), 0) << which;
        EXPECT_EQ(fenk_operator_history_commit(each), -1) << which << ": no transaction";
        EXPECT_EQ(fenk_operator_history_undo(each), 0) << which;
        EXPECT_EQ(fenk_operator_history_redo(each), 0) << which;
    }
    EXPECT_EQ(fenk_operator_history_begin(nullptr), 0);
    fenk_operator_history_cancel(nullptr);
    fenk_operator_history_clear(nullptr);
}

TEST(OperatorHistoryApi, Constants)
{
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(fenk_operator_history_action_limit(), 512);
    EXPECT_EQ(fenk_operator_history_metadata_byte_limit(), 134217728);
    EXPECT_EQ(fenk_operator_history_estimate_metadata_bytes(0, 0, 0, 0), 160u);
    EXPECT_EQ(fenk_operator_history_estimate_metadata_bytes(0, 0, std::uint64_t{1} << 60, 0), kMax);
    EXPECT_EQ(fenk_operator_history_should_trim_metadata(513, 0), 1);
    EXPECT_EQ(fenk_operator_history_should_trim_metadata(2, 134217728), 0);
    EXPECT_EQ(fenk_operator_history_should_trim_metadata(2, 134217729), 1);
}

TEST(OperatorHistoryApi, CommitResults)
{
    ApiCore core;
    fenk_add_singer(core, "Ann");

    ASSERT_EQ(fenk_operator_history_begin(core), 1);
    EXPECT_EQ(fenk_operator_history_begin(core), 0) << "already open";
    EXPECT_EQ(fenk_operator_history_transaction_open(core), 1);
    EXPECT_EQ(fenk_operator_history_commit(core), 0) << "nothing visible changed";
    EXPECT_EQ(fenk_operator_history_transaction_open(core), 0);
    EXPECT_EQ(fenk_operator_history_commit(core), -1) << "closed";

    ASSERT_EQ(fenk_operator_history_begin(core), 1);
    ASSERT_EQ(fenk_add_singer(core, "Bob"), 2);
    EXPECT_EQ(fenk_operator_history_commit(core), 1);
    EXPECT_EQ(fenk_operator_history_undo_count(core), 1);
    EXPECT_GT(fenk_operator_history_delta_bytes(core), 0u);
    EXPECT_GT(fenk_operator_history_resident_bytes(core), fenk_operator_history_delta_bytes(core));

    EXPECT_EQ(fenk_operator_history_undo(core), 1);
    EXPECT_EQ(singerIds(core), (std::vector<int>{1}));
    EXPECT_EQ(fenk_operator_history_redo(core), 1);
    EXPECT_EQ(singerIds(core), (std::vector<int>{1, 2}));
    EXPECT_EQ(fenk_operator_history_undo_count(core), 1) << "undo then redo leaves the counts";
    EXPECT_EQ(fenk_operator_history_redo_count(core), 0);
    EXPECT_STREQ(fenk_last_error(core), "") << "the family leaves no text";
}

TEST(OperatorHistoryApi, OneOperatorActionWithAMove)
{
    ApiCore core;
    const int song = core.addSong("one");
    fenk_add_singer(core, "Ann");
    fenk_add_singer(core, "Bob");
    ASSERT_EQ(fenk_enqueue_for_singer(core, song, 2), 1);

    // Add a singer and place them second, as an insert mode would.
    ASSERT_EQ(fenk_operator_history_begin(core), 1);
    const int cy = fenk_add_singer(core, "Cy");
    ASSERT_EQ(fenk_move_singer_before(core, cy, 2), 1);
    ASSERT_EQ(fenk_operator_history_commit(core), 1);
    EXPECT_EQ(singerIds(core), (std::vector<int>{1, 3, 2}));

    ASSERT_EQ(fenk_operator_history_begin(core), 1);
    ASSERT_EQ(fenk_delete_singer(core, 2), 1);
    ASSERT_EQ(fenk_operator_history_commit(core), 1);
    EXPECT_EQ(fenk_queue_count(core), 0);

    ASSERT_EQ(fenk_operator_history_undo(core), 1);
    EXPECT_EQ(singerIds(core), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(queueIds(core), (std::vector<int>{1}));
    EXPECT_STREQ(fenk_queue_singer(core, 0), "Bob") << "names are looked up again";
    ASSERT_EQ(fenk_operator_history_undo(core), 1);
    EXPECT_EQ(singerIds(core), (std::vector<int>{1, 2}));
    EXPECT_EQ(fenk_add_singer(core, "Dee"), 4) << "the undone singer's id stays used";
}

TEST(OperatorHistoryApi, ResetAndClear)
{
    ApiCore core;
    ASSERT_EQ(fenk_operator_history_begin(core), 1);
    fenk_add_singer(core, "Ann");
    ASSERT_EQ(fenk_operator_history_commit(core), 1);
    ASSERT_EQ(fenk_operator_history_begin(core), 1);
    fenk_add_singer(core, "Bob");
    ASSERT_EQ(fenk_operator_history_commit(core), 1);
    ASSERT_EQ(fenk_operator_history_undo(core), 1);

    fenk_reset_event(core);
    EXPECT_EQ(fenk_operator_history_undo_count(core), 1) << "a reset leaves the history alone";
    EXPECT_EQ(fenk_operator_history_redo_count(core), 1);
    EXPECT_EQ(fenk_operator_history_undo(core), 0) << "the reset was an outside change";
    EXPECT_EQ(fenk_operator_history_undo_count(core), 0);

    ASSERT_EQ(fenk_operator_history_begin(core), 1);
    fenk_add_singer(core, "Cy");
    ASSERT_EQ(fenk_operator_history_commit(core), 1);
    ASSERT_EQ(fenk_operator_history_begin(core), 1);
    fenk_operator_history_clear(core);
    EXPECT_EQ(fenk_operator_history_undo_count(core), 0);
    EXPECT_EQ(fenk_operator_history_redo_count(core), 0);
    EXPECT_EQ(fenk_operator_history_transaction_open(core), 0);
    EXPECT_EQ(fenk_operator_history_resident_bytes(core), 0u);
}

TEST(OperatorHistoryApi, CancelClosesWithoutRollingBack)
{
    ApiCore core;
    ASSERT_EQ(fenk_operator_history_begin(core), 1);
    fenk_add_singer(core, "Ann");
    fenk_operator_history_cancel(core);
    EXPECT_EQ(fenk_operator_history_transaction_open(core), 0);
    EXPECT_EQ(fenk_singer_count(core), 1);
    EXPECT_EQ(fenk_operator_history_commit(core), -1);
}

} // namespace
} // namespace fenk::core::testing
