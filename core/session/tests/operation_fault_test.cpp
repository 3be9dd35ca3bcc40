// Allocation failures swept through tracked actions. This program replaces
// the global allocation functions, so it is a program of its own: one
// allocation of the calling thread can be made to fail, the n-th after the
// guard opens.

#include "core/session/operations.h"

#include "core/session/operator_history.h"
#include "core/session/tests/fail_nth_allocation.h"

#include <gtest/gtest.h>

#include <string>

namespace fenk::core {
namespace {

struct Sweep {
    // Runs in which the change happened but the history recorded nothing.
    int changedUnrecorded = 0;
    bool completed = false;
};

// `request` against an event with singers Ann (1) and Bob (2) and song 1,
// once per possible failing allocation. `changed` tells whether the
// session took the change.
template <typename Changed>
Sweep sweep(const OperationRequest& request, Changed&& changed)
{
    Sweep outcome;
    Song song;
    song.path = "/m/one.mp3";
    song.title = "One";
    {
        // The dispatcher's tables are built on first use; built here, the
        // sweep counts only the allocations of the request itself.
        Session warm;
        dispatchCoreOperation(warm, nullptr, request);
    }
    for (long n = 0; n < 100000 && !outcome.completed; ++n) {
        SCOPED_TRACE(n);
        Session session;
        session.addSong(song);
        session.addSinger("Ann");
        session.addSinger("Bob");
        OperatorHistory history(kMaxOperatorHistoryActions);
        OperationResult result;
        {
            FailNthAllocation guard(n);
            result = dispatchCoreOperation(session, &history, request);
            outcome.completed = !guard.triggered();
        }
        const bool took = changed(session);
        const bool answeredNotDone = result.statusCode == 200 && result.json.find("\"changed\":false") != std::string::npos;
        EXPECT_FALSE(took && answeredNotDone) << "a change in place answered as not done: " << result.json;
        EXPECT_FALSE(history.transactionOpen()) << "no transaction is left open";
        if (took && result.statusCode == 200 && history.undoCount() == 0) {
            ++outcome.changedUnrecorded;
            // The history holds nothing that could undo the wrong thing,
            // and takes the next action again.
            EXPECT_EQ(dispatchCoreOperation(session, &history, {"operator_history_undo", {}}).json,
                      R"({"status":"ok","changed":false,"message":"Undo applied"})");
            EXPECT_TRUE(changed(session)) << "cancelling never rolls the session back";
            EXPECT_EQ(dispatchCoreOperation(session, &history, {"add_singer", {{"name", "Dee"}}}).statusCode, 200);
            EXPECT_EQ(history.undoCount(), 1u);
        }
    }
    return outcome;
}

TEST(TrackedActionFaults, AddedSingerWhoseRecordFailedIsReportedAdded)
{
    const Sweep outcome = sweep({"add_singer", {{"name", "Cy"}}},
                                [](const Session& session) { return session.singers().size() == 3; });
    EXPECT_TRUE(outcome.completed);
    EXPECT_GT(outcome.changedUnrecorded, 0) << "some failure hit the history's commit";
}

TEST(TrackedActionFaults, RenamedSingerWhoseRecordFailedIsReportedChanged)
{
    const Sweep outcome = sweep({"update_singer", {{"name", "Anna"}, {"singerId", "1"}}},
                                [](const Session& session) { return session.singers()[0].name == "Anna"; });
    EXPECT_TRUE(outcome.completed);
    EXPECT_GT(outcome.changedUnrecorded, 0);
}

TEST(TrackedActionFaults, QueuedSongWhoseRecordFailedIsReportedQueued)
{
    const Sweep outcome = sweep({"enqueue_for_singer", {{"singerId", "2"}, {"songId", "1"}}},
                                [](const Session& session) { return session.queue().size() == 1; });
    EXPECT_TRUE(outcome.completed);
    EXPECT_GT(outcome.changedUnrecorded, 0);
}

} // namespace
} // namespace fenk::core
