#include "core/session/operator_history.h"

#include "core/session/snapshots.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::core {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Built by appending: g++ 12 warns falsely on literal + to_string.
std::string numbered(std::string_view prefix, long number, std::string_view suffix = {})
{
    std::string text(prefix);
    text += std::to_string(number);
    text += suffix;
    return text;
}

Song song(std::string path, std::string title = "T")
{
    Song made;
    made.path = std::move(path);
    made.title = std::move(title);
    return made;
}

// Songs 1 and 2, singers Ann (1) and Bob (2), queue Ann/1 (1), Bob/2 (2).
Session event()
{
    Session session;
    session.addSong(song("/m/one.mp3"));
    session.addSong(song("/m/two.mp3"));
    session.addSinger("Ann");
    session.addSinger("Bob");
    session.enqueueForSinger(1, 1);
    session.enqueueForSinger(2, 2);
    return session;
}

std::vector<std::int32_t> singerIds(const Session& session)
{
    std::vector<std::int32_t> ids;
    for (const Singer& singer : session.singers()) {
        ids.push_back(singer.id);
    }
    return ids;
}

// One bracketed action; the commit's answer.
bool act(OperatorHistory& history, Session& session, const std::function<void(Session&)>& change)
{
    EXPECT_TRUE(history.begin(session));
    change(session);
    return history.commit(session);
}

TEST(OperatorHistory, ActionLimitIsClamped)
{
    struct Case {
        const char* name;
        std::uint64_t requested;
        std::uint64_t want;
    };
    const Case kCases[] = {
        {"0 gives 1", 0, 1},
        {"1 stays", 1, 1},
        {"512 stays", 512, 512},
        {"513 gives 512", 513, 512},
        {"1000 gives 512", 1000, 512},
        {"the largest value gives 512", kMax, 512},
    };
    for (const Case& c : kCases) {
        const OperatorHistory history(c.requested);
        EXPECT_EQ(history.actionLimit(), c.want) << c.name;
        EXPECT_EQ(history.deltaByteLimit(), 134217728u) << c.name;
    }
}

TEST(OperatorHistory, NewHistoryHoldsNothing)
{
    const OperatorHistory history(512);
    EXPECT_FALSE(history.transactionOpen());
    EXPECT_EQ(history.undoCount(), 0u);
    EXPECT_EQ(history.redoCount(), 0u);
    EXPECT_EQ(history.deltaBytes(), 0u);
    EXPECT_EQ(history.residentBytes(), 0u);
}

TEST(OperatorHistory, MisuseChangesNothing)
{
    Session session = event();
    OperatorHistory history(512);
    EXPECT_FALSE(history.commit(session)) << "commit without a transaction";
    EXPECT_FALSE(history.undo(session)) << "undo with nothing recorded";
    EXPECT_FALSE(history.redo(session)) << "redo with nothing recorded";
    ASSERT_TRUE(act(history, session, [](Session& s) { s.addSinger("Cy"); }));
    ASSERT_TRUE(history.begin(session));
    EXPECT_FALSE(history.begin(session)) << "a second begin";
    EXPECT_TRUE(history.transactionOpen()) << "the first transaction stays open";
    EXPECT_FALSE(history.undo(session)) << "undo inside a transaction";
    EXPECT_FALSE(history.redo(session)) << "redo inside a transaction";
    EXPECT_EQ(history.undoCount(), 1u);
    history.cancel();
    EXPECT_FALSE(history.transactionOpen());
    EXPECT_EQ(singerIds(session), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST(OperatorHistory, UndoAndRedoOfAnAddedSingerKeepItsId)
{
    Session session = event();
    OperatorHistory history(512);
    ASSERT_TRUE(act(history, session, [](Session& s) { EXPECT_EQ(s.addSinger("Cy"), 3); }));
    EXPECT_EQ(history.undoCount(), 1u);

    const std::uint64_t singerRevision = session.singerRevision();
    const std::uint64_t queueRevision = session.queueRevision();
    const std::uint64_t historyRevision = session.historyRevision();
    ASSERT_TRUE(history.undo(session));
    EXPECT_EQ(singerIds(session), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(session.nextSingerId(), 4) << "an undone action keeps its ids used";
    EXPECT_EQ(session.singerRevision(), singerRevision + 1);
    EXPECT_EQ(session.queueRevision(), queueRevision + 1);
    EXPECT_EQ(session.historyRevision(), historyRevision);
    EXPECT_EQ(history.undoCount(), 0u);
    EXPECT_EQ(history.redoCount(), 1u);

    ASSERT_TRUE(history.redo(session));
    EXPECT_EQ(singerIds(session), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(session.singers().back().name, "Cy");
    EXPECT_EQ(session.nextSingerId(), 4);
    EXPECT_EQ(history.undoCount(), 1u);
    EXPECT_EQ(history.redoCount(), 0u);

    ASSERT_TRUE(history.undo(session));
    ASSERT_TRUE(act(history, session, [](Session& s) { EXPECT_EQ(s.addSinger("Dee"), 4); }));
    EXPECT_EQ(history.redoCount(), 0u) << "a commit after an undo empties the redo list";
}

TEST(OperatorHistory, CommitWithoutVisibleChangeKeepsRedo)
{
    Session session = event();
    OperatorHistory history(512);
    ASSERT_TRUE(act(history, session, [](Session& s) { s.addSinger("Cy"); }));
    ASSERT_TRUE(history.undo(session));
    ASSERT_TRUE(history.begin(session));
    const std::int32_t added = session.addSinger("Temp");
    session.deleteSinger(added);
    EXPECT_FALSE(history.commit(session));
    EXPECT_FALSE(history.transactionOpen());
    EXPECT_EQ(history.redoCount(), 1u);
    ASSERT_TRUE(history.redo(session)) << "the id the transaction used up is not an outside change";
    EXPECT_EQ(singerIds(session), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(session.nextSingerId(), 5);
}

TEST(OperatorHistory, ActionLimitEvictsTheOldest)
{
    struct Case {
        const char* name;
        std::uint64_t limit;
        int actions;
        std::uint64_t kept;
    };
    const Case kCases[] = {
        {"limit 1 keeps only the newest", 1, 3, 1},
        {"limit 512 with 512 actions", 512, 512, 512},
        {"limit 512 with 513 actions", 512, 513, 512},
    };
    for (const Case& c : kCases) {
        Session session = event();
        OperatorHistory history(c.limit);
        for (int n = 0; n < c.actions; ++n) {
            ASSERT_TRUE(act(history, session, [n](Session& s) { s.updateSinger(1, numbered("Ann ", n)); }))
                << c.name;
        }
        EXPECT_EQ(history.undoCount(), c.kept) << c.name;
        std::uint64_t undone = 0;
        while (history.undo(session)) {
            ++undone;
        }
        EXPECT_EQ(undone, c.kept) << c.name;
        const int oldest = c.actions - static_cast<int>(c.kept) - 1;
        const std::string want = oldest < 0 ? "Ann" : numbered("Ann ", oldest);
        EXPECT_EQ(session.singers()[0].name, want) << c.name;
    }
}

TEST(OperatorHistory, BytesEvictTheOldestButKeepTheNewest)
{
    // A rename is charged both names: a rename between 30 MiB names costs
    // about 60 MiB, one between 65 MiB names more than 128 MiB by itself.
    const auto bigName = [](char fill, std::size_t mib) { return std::string(mib << 20, fill); };
    Session session = event();
    OperatorHistory history(512);
    ASSERT_TRUE(act(history, session, [](Session& s) { s.updateSinger(2, "Bo"); }));
    ASSERT_TRUE(act(history, session, [&](Session& s) { s.updateSinger(1, bigName('a', 30)); }));
    ASSERT_TRUE(act(history, session, [&](Session& s) { s.updateSinger(1, bigName('b', 30)); }));
    EXPECT_EQ(history.undoCount(), 3u) << "about 90 MiB charged";
    ASSERT_TRUE(act(history, session, [&](Session& s) { s.updateSinger(1, bigName('c', 30)); }));
    EXPECT_EQ(history.undoCount(), 2u) << "the two oldest went until about 120 MiB were left";
    EXPECT_LE(history.deltaBytes(), history.deltaByteLimit());

    ASSERT_TRUE(act(history, session, [&](Session& s) { s.updateSinger(1, bigName('d', 65)); }));
    EXPECT_EQ(history.undoCount(), 1u);
    ASSERT_TRUE(act(history, session, [&](Session& s) { s.updateSinger(1, bigName('e', 65)); }));
    EXPECT_EQ(history.undoCount(), 1u) << "one action always stays";
    EXPECT_GT(history.deltaBytes(), history.deltaByteLimit());
    ASSERT_TRUE(history.undo(session));
    EXPECT_EQ(session.singers()[0].name, bigName('d', 65));
    EXPECT_FALSE(history.undo(session));
}

TEST(OperatorHistory, CurrentRowChangesWaitForStop)
{
    struct Case {
        const char* name;
        std::int32_t status;
        bool want;
    };
    const Case kCases[] = {
        {"stopped", kPlaybackStopped, true},
        {"playing", kPlaybackPlaying, false},
        {"paused", kPlaybackPaused, false},
    };
    for (const Case& c : kCases) {
        Session session = event();
        OperatorHistory history(512);
        ASSERT_TRUE(act(history, session, [](Session& s) { s.activateQueuedEntry(1); })) << c.name;
        if (c.status != kPlaybackStopped) {
            session.play();
        }
        if (c.status == kPlaybackPaused) {
            session.pause();
        }
        EXPECT_EQ(history.undo(session), c.want) << c.name;
        EXPECT_EQ(history.undoCount(), c.want ? 0u : 1u) << c.name;
        if (!c.want) {
            session.stop();
            EXPECT_TRUE(history.undo(session)) << c.name << ": after stopping";
        }
        EXPECT_EQ(session.current(), nullptr) << c.name;
        EXPECT_EQ(session.queue().size(), 2u) << c.name;
    }
}

TEST(OperatorHistory, OutsideChangesDropTheRecordedActions)
{
    struct Case {
        const char* name;
        std::function<void(Session&)> outside;
        std::function<bool(OperatorHistory&, Session&)> next;
        bool want;
        std::uint64_t undo;
        std::uint64_t redo;
    };
    const auto undo = [](OperatorHistory& h, Session& s) { return h.undo(s); };
    const auto redo = [](OperatorHistory& h, Session& s) { return h.redo(s); };
    const auto begin = [](OperatorHistory& h, Session& s) { return h.begin(s); };
    const auto addAndDelete = [](Session& s) { s.deleteSinger(s.addSinger("Temp")); };
    const Case kCases[] = {
        {"a singer added, then undo", [](Session& s) { s.addSinger("Out"); }, undo, false, 0, 0},
        {"a singer added, then begin", [](Session& s) { s.addSinger("Out"); }, begin, true, 0, 0},
        {"an id used up, then undo", addAndDelete, undo, false, 0, 0},
        {"an id used up, then redo", addAndDelete, redo, false, 0, 0},
        {"an id used up, then begin", addAndDelete, begin, true, 0, 0},
        {"nothing, then undo", [](Session&) {}, undo, true, 1, 2},
    };
    for (const Case& c : kCases) {
        Session session = event();
        OperatorHistory history(512);
        ASSERT_TRUE(act(history, session, [](Session& s) { s.addSinger("Cy"); })) << c.name;
        ASSERT_TRUE(act(history, session, [](Session& s) { s.addSinger("Dee"); })) << c.name;
        ASSERT_TRUE(act(history, session, [](Session& s) { s.addSinger("Eve"); })) << c.name;
        ASSERT_TRUE(history.undo(session)) << c.name;
        c.outside(session);
        EXPECT_EQ(c.next(history, session), c.want) << c.name;
        EXPECT_EQ(history.undoCount(), c.undo) << c.name;
        EXPECT_EQ(history.redoCount(), c.redo) << c.name;
    }
}

TEST(OperatorHistory, CancelledChangeIsAnOutsideChange)
{
    Session session = event();
    OperatorHistory history(512);
    ASSERT_TRUE(act(history, session, [](Session& s) { s.addSinger("Cy"); }));
    ASSERT_TRUE(history.undo(session));
    ASSERT_TRUE(history.begin(session));
    session.addSinger("Kept");
    history.cancel();
    EXPECT_EQ(session.singers().back().name, "Kept") << "cancel does not roll back";
    EXPECT_FALSE(history.redo(session));
    EXPECT_EQ(history.undoCount(), 0u);
    EXPECT_EQ(history.redoCount(), 0u);
    ASSERT_TRUE(act(history, session, [](Session& s) { s.addSinger("After"); })) << "records normally again";
    EXPECT_EQ(history.undoCount(), 1u);
}

TEST(OperatorHistory, FallenIdCountersAreRaisedAgain)
{
    Session session = event();
    OperatorHistory history(512);
    ASSERT_TRUE(act(history, session, [](Session& s) { s.addSinger("Cy"); }));
    // An event restored from older data can bring lower counters back.
    EventState older = session.captureEventState();
    older.singers.pop_back();
    older.nextSingerId = 3;
    ASSERT_TRUE(session.restoreEventState(older));
    ASSERT_EQ(session.nextSingerId(), 3);
    EXPECT_TRUE(history.begin(session));
    EXPECT_EQ(session.nextSingerId(), 4) << "singer 3 was handed out before";
    EXPECT_EQ(history.undoCount(), 0u);
    EXPECT_EQ(session.addSinger("Dee"), 4);
    EXPECT_TRUE(history.commit(session));
}

TEST(OperatorHistory, ResidentBytesCountTheHeldStates)
{
    Session session = event();
    OperatorHistory history(512);
    ASSERT_TRUE(act(history, session, [](Session& s) { s.addSinger("Cy"); }));
    const std::uint64_t idle = history.residentBytes();
    const std::uint64_t deltas = history.deltaBytes();
    EXPECT_GT(deltas, 0u);
    EXPECT_GT(idle, deltas) << "the synchronized state is charged";
    ASSERT_TRUE(history.begin(session));
    const std::uint64_t open = history.residentBytes();
    EXPECT_GT(open, idle) << "so is the baseline";
    EXPECT_EQ(history.deltaBytes(), deltas);
    history.cancel();
    EXPECT_EQ(history.residentBytes(), idle);
    history.clear();
    EXPECT_EQ(history.residentBytes(), 0u);
    EXPECT_EQ(history.undoCount(), 0u);
}

TEST(OperatorHistory, ChargesFollowTheFixedEstimates)
{
    // Cy added to Ann and Bob: one singer change and two order links, each
    // list grown by one push at a time (capacity 1 and 2); the synchronized
    // state holds three singers and two queue rows at exact capacity. Every
    // name is short (capacity 15, charged 16).
    Session session = event();
    OperatorHistory history(512);
    ASSERT_TRUE(act(history, session, [](Session& s) { s.addSinger("Cy"); }));
    const std::uint64_t name = std::string().capacity() + 1;
    const std::uint64_t delta = 168 + (48 + 20 * 2 + 104 * 1 + name) + 48;
    const std::uint64_t state = 88 + 40 * 3 + 28 * 2 + 3 * name;
    EXPECT_EQ(history.deltaBytes(), delta);
    EXPECT_EQ(history.residentBytes(), delta + state);
}

TEST(OperatorHistory, MovedHistoryKeepsItsActions)
{
    Session session = event();
    OperatorHistory first(8);
    ASSERT_TRUE(act(first, session, [](Session& s) { s.addSinger("Cy"); }));
    OperatorHistory second(std::move(first));
    EXPECT_EQ(second.undoCount(), 1u);
    EXPECT_EQ(second.actionLimit(), 8u);
    OperatorHistory third(1);
    third = std::move(second);
    EXPECT_TRUE(third.undo(session));
}

TEST(OperatorHistoryMetadata, Formulas)
{
    struct EstimateCase {
        const char* name;
        std::uint64_t a, b, c, d;
        std::uint64_t want;
    };
    const EstimateCase kEstimates[] = {
        {"all zero", 0, 0, 0, 0, 160},
        {"each term", 1, 2, 3, 4, 160 + 1 + 2 + 144 + 4},
        {"c = 2^60 saturates", 0, 0, std::uint64_t{1} << 60, 0, kMax},
        {"a near the top saturates", kMax - 100, 0, 0, 0, kMax},
    };
    for (const EstimateCase& c : kEstimates) {
        EXPECT_EQ(estimateOperatorHistoryMetadataBytes(c.a, c.b, c.c, c.d), c.want) << c.name;
    }
    struct TrimCase {
        const char* name;
        std::uint64_t count, bytes;
        bool want;
    };
    const TrimCase kTrims[] = {
        {"513 actions", 513, 0, true},
        {"512 actions", 512, 0, false},
        {"one action of any size", 1, kMax, false},
        {"two actions over 128 MiB", 2, 134217729, true},
        {"two actions at 128 MiB", 2, 134217728, false},
    };
    for (const TrimCase& c : kTrims) {
        EXPECT_EQ(shouldTrimOperatorHistoryMetadata(c.count, c.bytes), c.want) << c.name;
    }
}

TEST(StructurallyValidUtf8, Table)
{
    struct Case {
        const char* name;
        std::string_view text;
        bool want;
    };
    const Case kCases[] = {
        {"empty text", "", true},
        {"ASCII", "abc", true},
        {"two-byte form", "\xC3\xA9", true},
        {"largest code point", "\xF4\x8F\xBF\xBF", true},
        {"lone continuation byte", "\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"encoded surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut-off sequence", "\xE2\x82", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(isStructurallyValidUtf8(c.text), c.want) << c.name;
    }
}

} // namespace
} // namespace fenk::core
