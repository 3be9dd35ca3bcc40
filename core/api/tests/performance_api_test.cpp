#include "core/api/tests/api_test_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace fenk::core::testing {
namespace {

double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Songs 1..3; singers Ann (1), Bob (2), Cy (3); queue Ann/1 (entry 1),
// Bob/2 (entry 2), Ann/3 (entry 3).
struct Event {
    ApiCore core;
    Event()
    {
        core.addSong("one");
        core.addSong("two");
        core.addSong("three");
        fenk_add_singer(core, "Ann");
        fenk_add_singer(core, "Bob");
        fenk_add_singer(core, "Cy");
        fenk_enqueue_for_singer(core, 1, 1);
        fenk_enqueue_for_singer(core, 2, 2);
        fenk_enqueue_for_singer(core, 3, 1);
    }
};

TEST(PerformanceApi, AdvanceMovesTheCurrentEntryToHistory)
{
    Event event;
    fenk_core* core = event.core;
    EXPECT_EQ(fenk_current_singer_id(core), 0) << "nothing on stage";
    EXPECT_STREQ(fenk_current_title(core), "");

    ASSERT_EQ(fenk_advance(core), 1);
    EXPECT_EQ(fenk_current_song_id(core), 1);
    EXPECT_STREQ(fenk_current_singer(core), "Ann");
    EXPECT_STREQ(fenk_current_path(core), "/media/one.mp3");
    EXPECT_STREQ(fenk_current_cdg_path(core), "/media/one.cdg");
    EXPECT_STREQ(fenk_current_artist(core), "Artist of one");
    EXPECT_EQ(queueIds(core), (std::vector<int>{2, 3}));
    EXPECT_EQ(fenk_history_count(core), 0);
    ASSERT_EQ(fenk_play(core), 1);

    const double before = nowSeconds();
    ASSERT_EQ(fenk_advance(core), 1);
    const double after = nowSeconds();
    EXPECT_STREQ(fenk_playback_status(core), "stopped") << "a new entry on stage is stopped";
    ASSERT_EQ(fenk_history_count(core), 1);
    EXPECT_EQ(fenk_history_id(core, 0), 1);
    EXPECT_EQ(fenk_history_singer_id(core, 0), 1);
    EXPECT_EQ(fenk_history_song_id(core, 0), 1);
    EXPECT_STREQ(fenk_history_singer(core, 0), "Ann");
    EXPECT_STREQ(fenk_history_title(core, 0), "one");
    EXPECT_STREQ(fenk_history_artist(core, 0), "Artist of one");
    EXPECT_STREQ(fenk_history_path(core, 0), "/media/one.mp3");
    EXPECT_STREQ(fenk_history_cdg_path(core, 0), "/media/one.cdg");
    EXPECT_STREQ(fenk_history_provider(core, 0), "");
    EXPECT_GE(fenk_history_played_at(core, 0), before - 1e-3);
    EXPECT_LE(fenk_history_played_at(core, 0), after + 1e-3);
    EXPECT_EQ(fenk_history_played_at(core, 1), 0) << "out of range";

    ASSERT_EQ(fenk_advance(core), 1);
    const std::uint64_t queueRevision = fenk_queue_revision(core);
    EXPECT_EQ(fenk_advance(core), 0) << "a current entry and an empty queue";
    EXPECT_EQ(fenk_history_count(core), 3);
    EXPECT_EQ(fenk_current_singer_id(core), 0);
    EXPECT_STREQ(fenk_playback_status(core), "stopped");

    const std::uint64_t historyRevision = fenk_history_revision(core);
    EXPECT_EQ(fenk_advance(core), 0) << "neither a current entry nor a queue";
    EXPECT_EQ(fenk_queue_revision(core), queueRevision + 2);
    EXPECT_EQ(fenk_history_revision(core), historyRevision) << "only the queue revision moved";
    EXPECT_EQ(historyIds(core), (std::vector<int>{1, 2, 3}));
}

TEST(PerformanceApi, AdvanceForSinger)
{
    Event event;
    fenk_core* core = event.core;
    ASSERT_EQ(fenk_advance_for_singer(core, 2), 1);
    EXPECT_EQ(fenk_current_singer_id(core), 2);
    EXPECT_EQ(queueIds(core), (std::vector<int>{1, 3}));
    EXPECT_EQ(fenk_advance_for_singer(core, 3), 0) << "Cy has no queue entry";
    EXPECT_EQ(fenk_current_singer_id(core), 2) << "the current entry stays where it is";
    EXPECT_EQ(fenk_history_count(core), 0);
    EXPECT_EQ(fenk_advance_for_singer(core, 99), 0) << "not a singer";
    ASSERT_EQ(fenk_advance_for_singer(core, 1), 1);
    EXPECT_EQ(fenk_current_song_id(core), 1) << "the singer's first entry";
    EXPECT_EQ(fenk_history_singer_id(core, 0), 2);
}

TEST(PerformanceApi, ActivateReturnsTheCurrentEntryUnplayed)
{
    Event event;
    fenk_core* core = event.core;
    ASSERT_EQ(fenk_activate_queued_entry(core, 2), 1);
    ASSERT_EQ(fenk_play(core), 1);
    ASSERT_EQ(fenk_activate_queued_entry(core, 3), 1);
    EXPECT_EQ(queueIds(core), (std::vector<int>{2, 1})) << "the old current entry waits at the front, id unchanged";
    EXPECT_EQ(fenk_current_song_id(core), 3);
    EXPECT_EQ(fenk_history_count(core), 0) << "nothing recorded as played";
    EXPECT_STREQ(fenk_playback_status(core), "stopped");
    EXPECT_EQ(fenk_activate_queued_entry(core, 3), 0) << "the current entry is not in the queue";
}

TEST(PerformanceApi, PreviousSkipsEntriesOfDeletedSingers)
{
    Event event;
    fenk_core* core = event.core;
    fenk_advance(core); // Ann/1 on stage
    fenk_advance(core); // Ann/1 played; Bob/2 on stage
    fenk_advance(core); // Bob/2 played; Ann/3 on stage
    ASSERT_EQ(historyIds(core), (std::vector<int>{1, 2}));
    const int partners[] = {3};
    ASSERT_EQ(fenk_restore_history_entry(core, 2, 2, "Bob", 10), 1);
    ASSERT_EQ(fenk_delete_singer(core, 2), 1);
    ASSERT_EQ(fenk_current_singer_id(core), 1);
    EXPECT_EQ(fenk_restore_current_partners(core, partners, 1), 1);

    ASSERT_EQ(fenk_previous(core), 1);
    EXPECT_EQ(historyIds(core), (std::vector<int>{2, 3})) << "Bob's newer rows stay; Ann's row is taken";
    EXPECT_EQ(fenk_current_song_id(core), 1);
    EXPECT_EQ(fenk_current_singer_id(core), 1);
    EXPECT_EQ(fenk_current_partner_id(core, 0), 0);
    EXPECT_EQ(fenk_queue_id(core, 0), 3) << "the old current entry returns to the queue front with its id";
    EXPECT_EQ(fenk_queue_partner_id(core, 0, 0), 3);
    EXPECT_EQ(fenk_previous(core), 0) << "only rows of the deleted singer are left";
    EXPECT_STREQ(fenk_history_singer(core, 0), "Bob") << "history rows still show the deleted singer";
}

TEST(PerformanceApi, PreviousGivesANewEntryId)
{
    Event event;
    fenk_core* core = event.core;
    fenk_advance(core);
    fenk_advance(core);
    ASSERT_EQ(fenk_previous(core), 1);
    EXPECT_EQ(fenk_current_song_id(core), 1);
    EXPECT_EQ(queueIds(core), (std::vector<int>{2, 3}));
    ASSERT_EQ(fenk_advance(core), 1);
    EXPECT_EQ(historyIds(core), (std::vector<int>{2})) << "the replayed row went; history ids are never reused";
}

TEST(PerformanceApi, ReplayHistoryEntry)
{
    Event event;
    fenk_core* core = event.core;
    fenk_advance(core);
    fenk_advance(core); // history 1: Ann/one; Bob/two on stage
    const int partners[] = {3};
    ASSERT_EQ(fenk_restore_current_partners(core, partners, 1), 1);
    fenk_advance(core); // history 2: Bob/two with Cy; Ann/three on stage

    ASSERT_EQ(fenk_replay_history_entry(core, 2, 1), 1) << "Ann sings Bob's song";
    EXPECT_EQ(fenk_current_singer_id(core), 1);
    EXPECT_EQ(fenk_current_song_id(core), 2);
    EXPECT_EQ(fenk_current_partner_id(core, 0), 3) << "partners other than the singer come along";
    EXPECT_STREQ(fenk_current_partner_name(core, 0), "Cy");
    EXPECT_EQ(fenk_history_count(core), 2) << "the history entry stays";
    EXPECT_EQ(fenk_queue_song_id(core, 0), 3) << "the old current entry went to the queue front";

    ASSERT_EQ(fenk_play(core), 1);
    const int queued = fenk_queue_count(core);
    ASSERT_EQ(fenk_replay_history_entry(core, 2, 1), 1) << "already on stage for Ann";
    EXPECT_STREQ(fenk_playback_status(core), "stopped") << "only playback stops";
    EXPECT_EQ(fenk_queue_count(core), queued);

    ASSERT_EQ(fenk_replay_history_entry(core, 2, 3), 1) << "Cy sings it";
    EXPECT_EQ(fenk_current_partner_id(core, 0), 0) << "Cy is not her own partner";
    EXPECT_EQ(fenk_replay_history_entry(core, 99, 1), 0) << "unknown history entry";
    EXPECT_EQ(fenk_replay_history_entry(core, 1, 99), 0) << "unknown singer";
}

TEST(PerformanceApi, RestoreCurrentAndClear)
{
    Event event;
    fenk_core* core = event.core;
    EXPECT_EQ(fenk_restore_current(core, 99, 1), 0);
    EXPECT_EQ(fenk_restore_current(core, 1, 99), 0);
    std::uint64_t revision = fenk_queue_revision(core);
    ASSERT_EQ(fenk_restore_current(core, 2, 3), 1);
    EXPECT_GT(fenk_queue_revision(core), revision) << "a view refreshing on revisions sees the new entry";
    EXPECT_EQ(fenk_current_singer_id(core), 3);
    EXPECT_STREQ(fenk_current_singer(core), "Cy");
    EXPECT_EQ(fenk_queue_count(core), 3) << "the queue is untouched";

    ASSERT_EQ(fenk_play(core), 1);
    revision = fenk_queue_revision(core);
    fenk_clear_current(core);
    EXPECT_GT(fenk_queue_revision(core), revision);
    EXPECT_EQ(fenk_current_singer_id(core), 0);
    EXPECT_STREQ(fenk_playback_status(core), "stopped");
    EXPECT_EQ(fenk_history_count(core), 0) << "nothing recorded";
}

TEST(PerformanceApi, PlaybackStatusAndVolume)
{
    Event event;
    fenk_core* core = event.core;
    EXPECT_EQ(fenk_play(core), 0) << "no current entry";
    EXPECT_STREQ(fenk_playback_status(core), "stopped");
    fenk_pause(core);
    EXPECT_STREQ(fenk_playback_status(core), "stopped") << "pause while stopped stays stopped";
    fenk_advance(core);

    struct Step {
        const char* name;
        void (*run)(fenk_core*);
        const char* status;
        std::uint64_t queueBumps;
    };
    const Step kSteps[] = {
        {"play", [](fenk_core* c) { fenk_play(c); }, "playing", 1},
        {"play again", [](fenk_core* c) { fenk_play(c); }, "playing", 0},
        {"pause", [](fenk_core* c) { fenk_pause(c); }, "paused", 1},
        {"pause again", [](fenk_core* c) { fenk_pause(c); }, "paused", 0},
        {"play from paused", [](fenk_core* c) { fenk_play(c); }, "playing", 1},
        {"stop", [](fenk_core* c) { fenk_stop(c); }, "stopped", 1},
        {"stop again", [](fenk_core* c) { fenk_stop(c); }, "stopped", 0},
    };
    for (const Step& step : kSteps) {
        const std::uint64_t before = fenk_queue_revision(core);
        step.run(core);
        EXPECT_STREQ(fenk_playback_status(core), step.status) << step.name;
        EXPECT_EQ(fenk_queue_revision(core) - before, step.queueBumps) << step.name;
    }

    EXPECT_EQ(fenk_music_volume(core), 0.85);
    fenk_set_music_volume(core, 1.5);
    EXPECT_EQ(fenk_music_volume(core), 1.0);
    fenk_set_music_volume(core, -0.2);
    EXPECT_EQ(fenk_music_volume(core), 0.0);
    fenk_set_music_volume(core, std::nan(""));
    EXPECT_EQ(fenk_music_volume(core), 0.0);
}

TEST(PerformanceApi, DeletingTheSingerOnStageStopsPlayback)
{
    Event event;
    fenk_core* core = event.core;
    fenk_advance(core);
    fenk_play(core);
    fenk_advance(core); // Ann/1 played, Bob/2 on stage
    fenk_play(core);
    ASSERT_EQ(fenk_delete_singer(core, 2), 1);
    EXPECT_EQ(fenk_current_singer_id(core), 0);
    EXPECT_STREQ(fenk_playback_status(core), "stopped");
    EXPECT_EQ(queueIds(core), (std::vector<int>{3}));
    ASSERT_EQ(fenk_update_singer(core, 1, "Annie"), 1);
    EXPECT_STREQ(fenk_history_singer(core, 0), "Ann") << "a rename leaves history alone";
    EXPECT_STREQ(fenk_queue_singer(core, 0), "Annie");
}

TEST(PerformanceApi, RestoreHistoryEntry)
{
    Event event;
    fenk_core* core = event.core;
    struct Case {
        const char* name;
        int songId;
        int singerId;
        const char* singerName;
        double playedAt;
        int want;
        const char* storedName;
    };
    const Case kCases[] = {
        {"a played-at time of 0", 1, 1, nullptr, 0, 1, "Ann"},
        {"a singer no longer in the rotation", 2, 42, "Gone", 12.5, 1, "Gone"},
        {"singer id 0 without a name", 3, 0, "", 13, 1, "Singer"},
        {"an unknown song", 99, 1, "Ann", 1, 0, nullptr},
        {"a negative time", 1, 1, "Ann", -1, 0, nullptr},
        {"a NaN time", 1, 1, "Ann", std::nan(""), 0, nullptr},
    };
    for (const Case& c : kCases) {
        const int before = fenk_history_count(core);
        EXPECT_EQ(fenk_restore_history_entry(core, c.songId, c.singerId, c.singerName, c.playedAt), c.want) << c.name;
        ASSERT_EQ(fenk_history_count(core), before + c.want) << c.name;
        if (c.want == 1) {
            EXPECT_STREQ(fenk_history_singer(core, before), c.storedName) << c.name;
            EXPECT_EQ(fenk_history_played_at(core, before), c.playedAt) << c.name;
        }
    }
    EXPECT_STREQ(fenk_last_error(core), "");
    const std::string tooLong(32769, 'x');
    EXPECT_EQ(fenk_restore_history_entry(core, 1, 1, tooLong.c_str(), 1), 0);
    EXPECT_STREQ(fenk_last_error(core), "Text input is unterminated or longer than 32 KiB");
}

TEST(PerformanceApi, RestoreHistoryPartners)
{
    Event event;
    fenk_core* core = event.core;
    ASSERT_EQ(fenk_restore_history_entry(core, 1, 1, "Ann", 5), 1);
    const std::string atLimit(1024, 'n');
    const std::string overLimit(1025, 'n');

    struct Case {
        const char* name;
        std::vector<fenk_event_person> partners;
        int index;
        int want;
    };
    const Case kCases[] = {
        {"a guest known only by name", {{0, "Guest"}, {2, "Bob"}}, 0, 1},
        {"two guests known only by name", {{0, "G1"}, {0, "G2"}}, 0, 1},
        {"a name of 1024 bytes", {{3, atLimit.c_str()}}, 0, 1},
        {"a name of 1025 bytes", {{3, overLimit.c_str()}}, 0, 0},
        {"an empty name", {{3, ""}}, 0, 0},
        {"a null name", {{3, nullptr}}, 0, 0},
        {"the entry's own singer", {{1, "Ann"}}, 0, 0},
        {"a repeated id", {{2, "Bob"}, {2, "Bob"}}, 0, 0},
        {"a negative id", {{-2, "Bob"}}, 0, 0},
        {"an index outside the history", {{2, "Bob"}}, 1, 0},
        {"a negative index", {{2, "Bob"}}, -1, 0},
    };
    for (const Case& c : kCases) {
        ASSERT_EQ(fenk_restore_history_partners(core, 0, nullptr, 0), 1) << "count 0 clears";
        EXPECT_EQ(fenk_history_partner_id(core, 0, 0), 0);
        const std::uint64_t before = fenk_history_revision(core);
        EXPECT_EQ(fenk_restore_history_partners(core, c.index, c.partners.data(), static_cast<int>(c.partners.size())),
                  c.want)
            << c.name;
        EXPECT_EQ(fenk_history_revision(core) - before, static_cast<std::uint64_t>(c.want)) << c.name;
        if (c.want == 1) {
            for (std::size_t slot = 0; slot < c.partners.size(); ++slot) {
                EXPECT_EQ(fenk_history_partner_id(core, 0, static_cast<int>(slot)), c.partners[slot].id) << c.name;
                EXPECT_STREQ(fenk_history_partner_name(core, 0, static_cast<int>(slot)), c.partners[slot].name) << c.name;
            }
        } else {
            EXPECT_STREQ(fenk_history_partner_name(core, 0, 0), "") << c.name << ": unchanged";
        }
    }
    const fenk_event_person five[] = {{0, "a"}, {0, "b"}, {0, "c"}, {0, "d"}, {0, "e"}};
    EXPECT_EQ(fenk_restore_history_partners(core, 0, five, 5), 0) << "count 5";
    EXPECT_EQ(fenk_restore_history_partners(core, 0, nullptr, 1), 0) << "null with count 1";
}

TEST(PerformanceApi, RestoreCurrentPartners)
{
    Event event;
    fenk_core* core = event.core;
    const int partners[] = {2, 3};
    EXPECT_EQ(fenk_restore_current_partners(core, partners, 2), 0) << "no current entry";
    fenk_advance(core);
    const int own[] = {1};
    EXPECT_EQ(fenk_restore_current_partners(core, own, 1), 0) << "the current singer";
    ASSERT_EQ(fenk_restore_current_partners(core, partners, 2), 1);
    EXPECT_STREQ(fenk_current_partner_name(core, 1), "Cy");
    EXPECT_EQ(fenk_restore_current_partners(core, partners, 2), 1) << "also when unchanged";
    fenk_play(core);
    EXPECT_EQ(fenk_restore_current_partners(core, partners, 1), 0) << "refused while playing";
    fenk_pause(core);
    EXPECT_EQ(fenk_restore_current_partners(core, partners, 1), 0) << "refused while paused";
    EXPECT_EQ(fenk_current_partner_id(core, 1), 3) << "unchanged";
}

TEST(PerformanceApi, ResetEventKeepsLibraryAndCounters)
{
    Event event;
    fenk_core* core = event.core;
    fenk_advance(core);
    fenk_advance(core);
    fenk_set_music_volume(core, 0.5);
    const std::uint64_t singers = fenk_singer_revision(core);
    const std::uint64_t queue = fenk_queue_revision(core);
    const std::uint64_t history = fenk_history_revision(core);
    fenk_reset_event(core);
    EXPECT_EQ(fenk_singer_revision(core), singers + 1);
    EXPECT_EQ(fenk_queue_revision(core), queue + 1);
    EXPECT_EQ(fenk_history_revision(core), history + 1);
    EXPECT_EQ(fenk_singer_count(core), 0);
    EXPECT_EQ(fenk_queue_count(core), 0);
    EXPECT_EQ(fenk_history_count(core), 0);
    EXPECT_EQ(fenk_current_singer_id(core), 0);
    EXPECT_EQ(fenk_music_volume(core), 0.5);
    const int singer = fenk_add_singer(core, "New");
    EXPECT_EQ(singer, 4) << "ids are not reused after a reset";
    EXPECT_EQ(fenk_enqueue_for_singer(core, 1, singer), 4) << "the library stays";
}

} // namespace
} // namespace fenk::core::testing
