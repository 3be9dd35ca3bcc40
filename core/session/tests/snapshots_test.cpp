#include "core/session/snapshots.h"

#include "core/primitives/primitive_diagnostics.h"
#include "core/session/snapshots_kernel.h"
#include "core/zip/karaoke_zip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace fenk::core {
namespace {

Song song(std::string path, std::string title = "T")
{
    Song made;
    made.path = std::move(path);
    made.title = std::move(title);
    return made;
}

// Songs 1 (/m/one.mp3), 2 (/m/two.mp3), 3 (/m/three.zip); singers Ann (1),
// Bob (2), Cy (3); queue Ann/1 (1), Bob/2 (2); current Cy/3 (3) stopped;
// one history row of Ann's.
Session event()
{
    Session session;
    session.addSong(song("/m/one.mp3", "One"));
    session.addSong(song("/m/two.mp3", "Two"));
    session.addSong(song("/m/three.zip", "Three"));
    session.addSinger("Ann");
    session.addSinger("Bob");
    session.addSinger("Cy");
    session.enqueueForSinger(1, 1);
    session.enqueueForSinger(2, 2);
    session.enqueueForSinger(3, 3);
    session.activateQueuedEntry(3);
    session.restoreHistoryEntry(1, 1, "Ann", 1000);
    return session;
}

std::shared_ptr<const KaraokeZipIdentity> identity(std::string audio, std::string graphics)
{
    auto made = std::make_shared<KaraokeZipIdentity>();
    made->audioName = std::move(audio);
    made->audioCrc32 = 7;
    made->audioSize = 100;
    made->graphicsName = std::move(graphics);
    made->graphicsCrc32 = 8;
    made->graphicsSize = 200;
    return made;
}

struct Failure {
    std::uint32_t reason = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t expected = 0;
    std::uint64_t actual = 0;
};

// No failure recorded.
constexpr Failure kNone{};

Failure firstFailure(const PrimitiveDiagnostics& diagnostics)
{
    return {diagnostics.first.reason, diagnostics.first.offset, diagnostics.first.length,
            diagnostics.first.expected, diagnostics.first.actual};
}

void expectFailure(const PrimitiveDiagnostics& diagnostics, const Failure& want, const char* name)
{
    if (want.reason == 0) {
        EXPECT_EQ(diagnostics.rejected, 0u) << name;
        return;
    }
    EXPECT_EQ(diagnostics.rejected, 1u) << name;
    EXPECT_EQ(diagnostics.first.target, static_cast<std::uint32_t>(PrimitiveTarget::SessionInvariant)) << name;
    const Failure got = firstFailure(diagnostics);
    EXPECT_EQ(got.reason, want.reason) << name;
    EXPECT_EQ(got.offset, want.offset) << name;
    EXPECT_EQ(got.length, want.length) << name;
    EXPECT_EQ(got.expected, want.expected) << name;
    EXPECT_EQ(got.actual, want.actual) << name;
}

// Kernel -----------------------------------------------------------------

struct KernelInput {
    std::vector<FenkPlaxStateSinger> singers{{1, 1}, {2, 1}};
    std::vector<FenkPlaxStateEntry> entries{{1, 1, 1, 0, 0}, {2, 2, 1, 0, 0}};
    std::vector<FenkPlaxStateEntry> history{{1, 1, 1, 0, 5}};
    std::uint32_t hasCurrent = 1;
    std::uint32_t historyAbsent = 0;
    std::int32_t nextSinger = 3;
    std::int32_t nextEntry = 3;
    std::int32_t nextHistory = 2;
    double volume = 0.5;
    std::int32_t status = 1;
    // Negative: exactly the rows.
    long scratch = -1;
};

FenkPlaxVerdict runKernel(const KernelInput& in)
{
    const std::size_t rows = in.singers.size() + in.entries.size() + in.history.size();
    std::vector<std::int32_t> scratch(in.scratch < 0 ? rows : static_cast<std::size_t>(in.scratch));
    FenkPlaxVerdict verdict{99, 99, 99, 99};
    FenkPlaxVerdict* returned = fenk_core_state_preflight(
        &verdict, in.singers.data(), in.singers.size(), in.entries.data(), in.entries.size(),
        in.history.data(), in.history.size(), in.hasCurrent, in.historyAbsent, in.nextSinger,
        in.nextEntry, in.nextHistory, in.volume, in.status, scratch.data(), scratch.size());
    EXPECT_EQ(returned, &verdict);
    return verdict;
}

TEST(StatePreflightKernel, Table)
{
    using Edit = std::function<void(KernelInput&)>;
    struct Case {
        const char* name;
        Edit edit;
        FenkPlaxVerdict want;
    };
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const Case kCases[] = {
        {"a consistent event passes", [](KernelInput&) {}, {0, 0, 0, 0}},
        {"10001 singers", [](KernelInput& in) { in.singers.assign(10001, {1, 1}); }, {9, 0, 10000, 10001}},
        {"has-current above 1", [](KernelInput& in) { in.hasCurrent = 2; }, {9, 0, 100000, 2}},
        {"history-absent above 1", [](KernelInput& in) { in.historyAbsent = 2; }, {9, 0, 100000, 2}},
        {"fewer entry rows than has-current", [](KernelInput& in) { in.entries.clear(); }, {9, 0, 100000, 1}},
        {"100001 entries besides the current row",
         [](KernelInput& in) { in.entries.assign(100002, {1, 1, 1, 0, 0}); }, {9, 0, 100000, 100002}},
        {"100000 entries besides the current row pass the count",
         [](KernelInput& in) { in.entries.assign(100001, {1, 1, 1, 0, 0}); }, {10, 2, 0, 0}},
        {"100001 history rows", [](KernelInput& in) { in.history.assign(100001, {1, 1, 1, 0, 0}); },
         {9, 0, 100000, 100001}},
        {"history rows while history is absent", [](KernelInput& in) { in.historyAbsent = 1; }, {9, 0, 100000, 2}},
        {"scratch one word short", [](KernelInput& in) { in.scratch = 4; }, {8, 0, 5, 4}},
        {"a singer id of 0", [](KernelInput& in) { in.singers[1].id = 0; }, {10, 1, 0, 0}},
        {"a name that is not visible", [](KernelInput& in) { in.singers[0].nameVisible = 0; }, {10, 0, 0, 0}},
        {"nameVisible must be exactly 1", [](KernelInput& in) { in.singers[1].nameVisible = 2; }, {10, 1, 0, 0}},
        {"repeated singer ids", [](KernelInput& in) { in.singers[1].id = 1; }, {10, 0, 0, 0}},
        {"next singer id equal to the largest", [](KernelInput& in) { in.nextSinger = 2; }, {10, 0, 0, 0}},
        {"no singers and next singer id 0",
         [](KernelInput& in) {
             in.singers.clear();
             in.entries.clear();
             in.hasCurrent = 0;
             in.status = 0;
             in.history.clear();
             in.nextSinger = 0;
         },
         {10, 0, 0, 0}},
        {"an entry of a singer not in the rotation", [](KernelInput& in) { in.entries[1].singerId = 7; }, {10, 3, 0, 0}},
        {"an entry id of 0", [](KernelInput& in) { in.entries[0].id = 0; }, {10, 2, 0, 0}},
        {"an entry whose song does not resolve", [](KernelInput& in) { in.entries[1].songResolves = 0; }, {10, 3, 0, 0}},
        {"an entry with a reserved value", [](KernelInput& in) { in.entries[0].reserved = 1; }, {10, 2, 0, 0}},
        {"repeated entry ids", [](KernelInput& in) { in.entries[1].id = 1; }, {10, 2, 0, 0}},
        {"next entry id equal to the largest", [](KernelInput& in) { in.nextEntry = 2; }, {10, 2, 0, 0}},
        {"a history row of a deleted singer passes", [](KernelInput& in) { in.history[0].singerId = 9; }, {0, 0, 0, 0}},
        {"a history row of singer 0 passes", [](KernelInput& in) { in.history[0].singerId = 0; }, {0, 0, 0, 0}},
        {"a history row of a negative singer", [](KernelInput& in) { in.history[0].singerId = -1; }, {10, 4, 0, 0}},
        {"a history row unbound", [](KernelInput& in) { in.history[0].songResolves = 0; }, {10, 4, 0, 0}},
        {"played at NaN", [nan](KernelInput& in) { in.history[0].playedAt = nan; }, {10, 4, 0, 0}},
        {"played at infinity", [inf](KernelInput& in) { in.history[0].playedAt = inf; }, {10, 4, 0, 0}},
        {"played at -1", [](KernelInput& in) { in.history[0].playedAt = -1; }, {10, 4, 0, 0}},
        {"played at -0 passes", [](KernelInput& in) { in.history[0].playedAt = -0.0; }, {0, 0, 0, 0}},
        {"repeated history ids",
         [](KernelInput& in) { in.history.push_back(in.history[0]); in.nextHistory = 5; }, {10, 4, 0, 0}},
        {"next history id equal to the largest", [](KernelInput& in) { in.nextHistory = 1; }, {10, 4, 0, 0}},
        {"a non-finite volume", [nan](KernelInput& in) { in.volume = nan; }, {10, 4, 0, 0}},
        {"a volume out of range passes", [](KernelInput& in) { in.volume = 7; }, {0, 0, 0, 0}},
        {"history absent skips its checks",
         [nan](KernelInput& in) {
             in.history.clear();
             in.historyAbsent = 1;
             in.volume = nan;
             in.nextHistory = 0;
         },
         {0, 0, 0, 0}},
        {"status 3", [](KernelInput& in) { in.status = 3; }, {10, 5, 0, 0}},
        {"status -1", [](KernelInput& in) { in.status = -1; }, {10, 5, 0, 0}},
        {"playing without a current row",
         [](KernelInput& in) { in.hasCurrent = 0; }, {10, 5, 0, 0}},
        {"paused without a current row",
         [](KernelInput& in) { in.hasCurrent = 0; in.status = 2; }, {10, 5, 0, 0}},
        {"stopped without a current row passes",
         [](KernelInput& in) { in.hasCurrent = 0; in.status = 0; }, {0, 0, 0, 0}},
        {"25 singers sorted by the general sort",
         [](KernelInput& in) {
             in.singers.clear();
             for (int id = 25; id >= 1; --id) {
                 in.singers.push_back({id, 1});
             }
             in.nextSinger = 26;
         },
         {0, 0, 0, 0}},
        {"25 singers with one repeat",
         [](KernelInput& in) {
             in.singers.clear();
             for (int id = 25; id >= 1; --id) {
                 in.singers.push_back({id == 13 ? 20 : id, 1});
             }
             in.nextSinger = 26;
         },
         {10, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        KernelInput in;
        c.edit(in);
        const FenkPlaxVerdict got = runKernel(in);
        EXPECT_EQ(got.reason, c.want.reason) << c.name;
        EXPECT_EQ(got.offset, c.want.offset) << c.name;
        EXPECT_EQ(got.expected, c.want.expected) << c.name;
        EXPECT_EQ(got.actual, c.want.actual) << c.name;
    }
}

TEST(StatePreflightKernel, RefusesBuffersItWasNotGiven)
{
    alignas(8) unsigned char raw[64] = {};
    std::int32_t scratch[8] = {};
    const FenkPlaxStateSinger singers[] = {{1, 1}};
    const FenkPlaxStateEntry entries[] = {{1, 1, 1, 0, 0}};
    const auto call = [&](const FenkPlaxStateSinger* s, std::size_t sc, const FenkPlaxStateEntry* e, std::size_t ec,
                          std::int32_t* scr, std::size_t scrLen) {
        FenkPlaxVerdict verdict{};
        fenk_core_state_preflight(&verdict, s, sc, e, ec, nullptr, 0, 0, 1, 2, 2, 1, 0.5, 0, scr, scrLen);
        return verdict.reason;
    };
    struct Case {
        const char* name;
        std::uint32_t got;
        std::uint32_t want;
    };
    const Case kCases[] = {
        {"all given", call(singers, 1, entries, 1, scratch, 8), 0},
        {"missing singer rows", call(nullptr, 1, entries, 1, scratch, 8), 1},
        {"missing entry rows", call(singers, 1, nullptr, 1, scratch, 8), 1},
        {"missing scratch", call(singers, 1, entries, 1, nullptr, 8), 1},
        {"misaligned entry rows",
         call(singers, 1, reinterpret_cast<const FenkPlaxStateEntry*>(raw + 4), 1, scratch, 8), 1},
        {"misaligned singer rows",
         call(reinterpret_cast<const FenkPlaxStateSinger*>(raw + 2), 1, entries, 1, scratch, 8), 1},
        {"scratch overlapping the singer rows",
         call(reinterpret_cast<const FenkPlaxStateSinger*>(scratch), 1, entries, 1, scratch, 8), 1},
        {"scratch of 2^61 words", call(singers, 1, entries, 1, scratch, std::size_t{1} << 61), 1},
        {"empty arrays may be null", call(nullptr, 0, nullptr, 0, nullptr, 0), 0},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.got, c.want) << c.name;
    }
}

// Event snapshots ------------------------------------------------------------

TEST(EventState, CaptureAndRestoreLeavesEveryListEqual)
{
    Session session = event();
    session.restoreHistoryEntry(song("/gone/old.mp3", "Old"), 9, "Gone", 500);
    session.play();
    const EventState before = session.captureEventState();
    const std::uint64_t singers = session.singerRevision();
    const std::uint64_t queue = session.queueRevision();
    const std::uint64_t history = session.historyRevision();

    ASSERT_TRUE(session.restoreEventState(session.captureEventState()));
    const EventState after = session.captureEventState();
    EXPECT_EQ(session.singerRevision(), singers + 1);
    EXPECT_EQ(session.queueRevision(), queue + 1);
    EXPECT_EQ(session.historyRevision(), history + 1);
    ASSERT_EQ(after.singers.size(), 3u);
    for (std::size_t at = 0; at < after.singers.size(); ++at) {
        EXPECT_EQ(after.singers[at].id, before.singers[at].id);
        EXPECT_EQ(after.singers[at].name, before.singers[at].name);
    }
    ASSERT_EQ(after.queue.size(), 2u);
    EXPECT_EQ(after.queue[1].song.path, "/m/two.mp3");
    EXPECT_EQ(after.queue[1].singer, "Bob");
    ASSERT_TRUE(after.current);
    EXPECT_EQ(after.current->id, 3);
    ASSERT_EQ(after.history.size(), 2u);
    EXPECT_EQ(after.history[1].song.id, 0) << "the unbound history song stays unbound";
    EXPECT_EQ(after.history[1].singerId, 9);
    EXPECT_EQ(after.nextSingerId, before.nextSingerId);
    EXPECT_EQ(after.nextQueueEntryId, before.nextQueueEntryId);
    EXPECT_EQ(after.nextHistoryEntryId, before.nextHistoryEntryId);
    EXPECT_EQ(after.playback.status, kPlaybackPlaying);
}

TEST(EventState, RestoreRefusals)
{
    using Edit = std::function<void(EventState&)>;
    struct Case {
        const char* name;
        Edit edit;
        bool want;
        Failure failure;
    };
    const auto partners = [](std::array<std::int32_t, 4> ids) {
        return [ids](EventState& s) { s.queue[0].partnerIds = ids; };
    };
    const double nan = std::nan("");
    // Rows: 3 singers, 2 queue rows, 1 current row, 1 history row.
    const Case kCases[] = {
        {"unchanged", [](EventState&) {}, true, kNone},
        {"next singer id equal to the largest", [](EventState& s) { s.nextSingerId = 3; }, false, {10, 0, 7, 0, 0}},
        {"10001 singers refused before the kernel",
         [](EventState& s) { s.singers.assign(10001, Singer{1, "x"}); }, false, {9, 0, 10001, 10000, 10001}},
        {"100001 queue entries refused before the kernel",
         [](EventState& s) { s.queue.resize(100001); }, false, {9, 0, 100001, 100000, 100001}},
        {"100001 history entries refused before the kernel",
         [](EventState& s) { s.history.resize(100001); }, false, {9, 0, 100001, 100000, 100001}},
        {"a queue entry of a deleted singer",
         [](EventState& s) { s.singers.erase(s.singers.begin() + 1); }, false, {10, 2 + 1, 6, 0, 0}},
        {"a history entry of a deleted singer is kept",
         [](EventState& s) { s.history[0].singerId = 44; }, true, kNone},
        {"playing without a current entry",
         [](EventState& s) { s.current.reset(); s.playback.status = kPlaybackPlaying; }, false, {10, 6, 6, 0, 0}},
        {"a queue song no longer in the library",
         [](EventState& s) { s.queue[0].song = song("/gone/one.mp3", "One"); }, false, {10, 3, 7, 0, 0}},
        {"a queue song found by path under another id",
         [](EventState& s) { s.queue[0].song.id = 77; }, true, kNone},
        {"a history song no longer in the library, with a title",
         [](EventState& s) { s.history[0].song = song("/gone/one.mp3", "One"); }, true, kNone},
        {"a history song no longer in the library, without a title",
         [](EventState& s) { s.history[0].song = song("/gone/one.mp3", ""); }, false, {10, 6, 7, 0, 0}},
        {"queue partners 3, 0, 2, 0", partners({3, 0, 2, 0}), false, kNone},
        {"queue partners 3, 2", partners({3, 2, 0, 0}), true, kNone},
        {"a queue partner who is the entry's own singer", partners({1, 0, 0, 0}), false, kNone},
        {"a queue partner not in the snapshot", partners({8, 0, 0, 0}), false, kNone},
        {"a current entry with a queue entry's id",
         [](EventState& s) { s.current->id = 2; }, false, {10, 3, 7, 0, 0}},
        {"a history partner known only by name",
         [](EventState& s) { s.history[0].partnerNames[0] = "Guest"; }, true, kNone},
        {"an empty history slot followed by a named one",
         [](EventState& s) { s.history[0].partnerNames[1] = "Guest"; }, false, kNone},
        {"a name that cleans to nothing",
         [](EventState& s) { s.singers[0].name = " \t "; }, false, {10, 0, 7, 0, 0}},
        {"a name with control bytes is cleaned",
         [](EventState& s) { s.singers[0].name = "\tA\x01n "; }, true, kNone},
        {"a non-finite volume", [nan](EventState& s) { s.playback.musicVolume = nan; }, false, {10, 6, 7, 0, 0}},
        {"a volume above 1 is clamped", [](EventState& s) { s.playback.musicVolume = 4; }, true, kNone},
        {"an archive identity that does not fit the song",
         [](EventState& s) { s.current->song.archiveIdentity = identity("a.mp3", "a.mp3"); }, false, kNone},
    };
    for (const Case& c : kCases) {
        Session session = event();
        const EventState original = session.captureEventState();
        EventState state = original;
        c.edit(state);
        PrimitiveDiagnostics diagnostics;
        bool got = false;
        {
            PrimitiveDiagnosticScope scope(diagnostics);
            got = session.restoreEventState(state);
        }
        EXPECT_EQ(got, c.want) << c.name;
        expectFailure(diagnostics, c.failure, c.name);
        if (!c.want) {
            const EventState now = session.captureEventState();
            EXPECT_EQ(now.singers.size(), original.singers.size()) << c.name;
            EXPECT_EQ(now.singers[0].name, "Ann") << c.name;
            EXPECT_EQ(now.queue.size(), original.queue.size()) << c.name;
            EXPECT_EQ(now.queue[0].partnerIds, original.queue[0].partnerIds) << c.name;
            EXPECT_EQ(now.history.size(), original.history.size()) << c.name;
            EXPECT_EQ(now.playback.musicVolume, original.playback.musicVolume) << c.name;
        }
    }
}

TEST(EventState, RestoreBindsNamesSongsAndVolume)
{
    Session session = event();
    EventState state = session.captureEventState();
    state.singers[0].name = "\tA\x01n ";
    state.queue[0].singer = "stale";
    state.queue[0].song.title = "stale title";
    state.queue[0].partnerIds = {3, 0, 0, 0};
    state.queue[0].partnerNames = {"old", "", "", "junk"};
    state.history[0].singer = "  ";
    state.history[0].partnerIds = {2, 0, 0, 0};
    state.history[0].partnerNames = {"", "Guest", "", ""};
    state.history[0].song = song("/gone/x.mp3", "Gone");
    state.history[0].song.id = 1;
    state.playback.musicVolume = 3;
    ASSERT_TRUE(session.restoreEventState(state));

    EXPECT_EQ(session.singers()[0].name, "A n");
    const QueueEntry& first = session.queue()[0];
    EXPECT_EQ(first.singer, "A n");
    EXPECT_EQ(first.song.title, "One") << "a copy of the library song";
    EXPECT_EQ(first.partnerNames[0], "Cy");
    EXPECT_EQ(first.partnerNames[3], "");
    const HistoryEntry& played = session.history()[0];
    EXPECT_EQ(played.singer, "A n") << "an empty history name takes the singer's";
    EXPECT_EQ(played.partnerNames[0], "Bob") << "an empty partner name of a singer is filled";
    EXPECT_EQ(played.partnerIds[1], 0);
    EXPECT_EQ(played.partnerNames[1], "Guest");
    EXPECT_EQ(played.song.id, 0);
    EXPECT_EQ(played.song.path, "/gone/x.mp3");
    EXPECT_EQ(session.playbackState().musicVolume, 1.0);
}

TEST(EventState, RestoreKeepsAFittingArchiveIdentity)
{
    Session session = event();
    EventState state = session.captureEventState();
    const auto kept = identity("song.mp3", "song.cdg");
    state.current->song.archiveIdentity = kept;
    ASSERT_TRUE(session.restoreEventState(state));
    ASSERT_NE(session.current(), nullptr);
    EXPECT_EQ(session.current()->song.archiveIdentity, kept);
    EXPECT_EQ(session.current()->song.title, "Three");
}

TEST(EventState, HistoryOfADeletedSingerNamedSinger)
{
    Session session = event();
    EventState state = session.captureEventState();
    state.history[0].singerId = 40;
    state.history[0].singer = "";
    ASSERT_TRUE(session.restoreEventState(state));
    EXPECT_EQ(session.history()[0].singer, "Singer");
}

// Operator snapshots ---------------------------------------------------------

TEST(OperatorState, CaptureReducesRowsToIds)
{
    Session session = event();
    const std::int32_t partners[] = {3};
    ASSERT_TRUE(session.setQueuedEntryPartners(1, partners));
    const OperatorState state = session.captureOperatorState();
    EXPECT_EQ(state.nextSingerId, 4);
    EXPECT_EQ(state.nextQueueEntryId, 4);
    ASSERT_EQ(state.queue.size(), 2u);
    EXPECT_EQ(state.queue[0], (OperatorQueueEntry{1, 1, 1, {3, 0, 0, 0}}));
    EXPECT_EQ(state.queue[1], (OperatorQueueEntry{2, 2, 2, {0, 0, 0, 0}}));
    ASSERT_TRUE(state.current);
    EXPECT_EQ(*state.current, (OperatorQueueEntry{3, 3, 3, {0, 0, 0, 0}}));
}

TEST(OperatorState, RestoreRefusals)
{
    using Edit = std::function<void(OperatorState&)>;
    struct Case {
        const char* name;
        std::int32_t status;
        Edit edit;
        bool want;
        Failure failure;
    };
    // Rows: 3 singers, 2 queue rows, 1 current row.
    const Case kCases[] = {
        {"unchanged", kPlaybackStopped, [](OperatorState&) {}, true, kNone},
        {"partners 3, 0, 2, 0", kPlaybackStopped, [](OperatorState& s) { s.queue[0].partnerIds = {3, 0, 2, 0}; }, false, kNone},
        {"partners 3, 2", kPlaybackStopped, [](OperatorState& s) { s.queue[0].partnerIds = {3, 2, 0, 0}; }, true, kNone},
        {"partner repeated", kPlaybackStopped, [](OperatorState& s) { s.queue[0].partnerIds = {3, 3, 0, 0}; }, false, kNone},
        {"a song id the library lacks", kPlaybackStopped, [](OperatorState& s) { s.queue[1].songId = 9; }, false, {10, 4, 6, 0, 0}},
        {"a row of a singer not in the snapshot", kPlaybackStopped,
         [](OperatorState& s) { s.singers.pop_back(); }, false, {10, 4, 5, 0, 0}},
        {"a current row with a queue row's id", kPlaybackStopped, [](OperatorState& s) { s.current->id = 1; }, false, {10, 3, 6, 0, 0}},
        {"no current row while playing", kPlaybackPlaying, [](OperatorState& s) { s.current.reset(); }, false, {10, 5, 5, 0, 0}},
        {"no current row while paused", kPlaybackPaused, [](OperatorState& s) { s.current.reset(); }, false, {10, 5, 5, 0, 0}},
        {"a current row while playing", kPlaybackPlaying, [](OperatorState& s) { s.current->songId = 1; }, true, kNone},
        {"no current row while stopped", kPlaybackStopped, [](OperatorState& s) { s.current.reset(); }, true, kNone},
        {"10001 singers refused before the kernel", kPlaybackStopped,
         [](OperatorState& s) { s.singers.assign(10001, Singer{1, "x"}); }, false, {9, 0, 10001, 10000, 10001}},
        {"100001 queue rows refused before the kernel", kPlaybackStopped,
         [](OperatorState& s) { s.queue.resize(100001); }, false, {9, 0, 100001, 100000, 100001}},
        {"next queue id equal to the largest", kPlaybackStopped,
         [](OperatorState& s) { s.nextQueueEntryId = 3; }, false, {10, 3, 6, 0, 0}},
    };
    for (const Case& c : kCases) {
        Session session = event();
        if (c.status != kPlaybackStopped) {
            session.play();
        }
        if (c.status == kPlaybackPaused) {
            session.pause();
        }
        OperatorState state = session.captureOperatorState();
        c.edit(state);
        const std::uint64_t singers = session.singerRevision();
        const std::uint64_t queue = session.queueRevision();
        PrimitiveDiagnostics diagnostics;
        bool got = false;
        {
            PrimitiveDiagnosticScope scope(diagnostics);
            got = session.restoreOperatorState(state);
        }
        EXPECT_EQ(got, c.want) << c.name;
        expectFailure(diagnostics, c.failure, c.name);
        EXPECT_EQ(session.singerRevision(), singers + 1) << c.name;
        EXPECT_EQ(session.queueRevision(), queue + 1) << c.name;
        EXPECT_EQ(session.playbackState().status, c.status) << c.name;
        if (!c.want) {
            EXPECT_EQ(session.queue().size(), 2u) << c.name;
            EXPECT_NE(session.current(), nullptr) << c.name;
        }
    }
}

TEST(OperatorState, RestoreInstallsRowsAndNeverLowersNextIds)
{
    Session session = event();
    session.addSinger("Dee");
    OperatorState state = session.captureOperatorState();
    state.singers.pop_back();
    state.nextSingerId = 4;
    state.queue[0].partnerIds = {2, 0, 0, 0};
    std::swap(state.queue[0], state.queue[1]);
    state.current.reset();
    ASSERT_TRUE(session.restoreOperatorState(state));
    EXPECT_EQ(session.nextSingerId(), 5) << "the session's larger counter stays";
    EXPECT_EQ(session.singers().size(), 3u);
    ASSERT_EQ(session.queue().size(), 2u);
    EXPECT_EQ(session.queue()[0].id, 2);
    EXPECT_EQ(session.queue()[1].partnerNames[0], "Bob");
    EXPECT_EQ(session.queue()[1].singer, "Ann");
    EXPECT_EQ(session.current(), nullptr);
    EXPECT_EQ(session.history().size(), 1u) << "history is not part of an operator snapshot";

    state = session.captureOperatorState();
    state.nextSingerId = 9;
    ASSERT_TRUE(session.restoreOperatorState(state));
    EXPECT_EQ(session.nextSingerId(), 9) << "a larger snapshot counter raises the session's";
    EXPECT_EQ(session.addSinger("Eve"), 9);
}

} // namespace
} // namespace fenk::core
