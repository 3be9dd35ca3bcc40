// Several threads calling getters and mutators on one core. Built as its own
// program so that the ThreadSanitizer tree can build and run just this.

#include "core/api/tests/api_test_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace fenk::core::testing {
namespace {

constexpr int kThreads = 6;
constexpr int kRounds = 300;

struct Outcome {
    int added = 0;
    int deleted = 0;
    bool revisionsOrdered = true;
    bool scratchKept = true;
};

void runShow(fenk_core* core, int thread, int songs, Outcome& outcome)
{
    std::uint64_t lastSingers = 0;
    std::uint64_t lastQueue = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::string name = "t";
        name += std::to_string(thread);
        name += '-';
        name += std::to_string(round);
        const int singer = fenk_add_singer(core, name.c_str());
        if (singer == 0) {
            continue;
        }
        ++outcome.added;

        // A text this thread read must survive every other thread's calls.
        const char* mine = fenk_singer_name(core, 0);
        const std::string copy = mine;

        const int song = 1 + round % songs;
        const int entry = fenk_enqueue_for_singer(core, song, singer);
        const int partners[] = {fenk_singer_id(core, 0)};
        fenk_set_queued_entry_partners(core, entry, partners, 1);
        fenk_move_queued_entry_to_top(core, entry);
        fenk_move_queued_entry(core, entry, -1);
        if (round % 3 == 0) {
            fenk_activate_queued_entry(core, entry);
            fenk_play(core);
        } else if (round % 3 == 1) {
            fenk_advance(core);
            fenk_pause(core);
        } else {
            fenk_previous(core);
            fenk_stop(core);
        }
        fenk_set_music_volume(core, (round % 10) / 10.0);
        name += " renamed";
        fenk_update_singer(core, singer, name.c_str());
        if (round % 4 == 0 && fenk_delete_singer(core, singer) == 1) {
            ++outcome.deleted;
        }
        // Only this thread's own text getters may replace its scratch.
        if (std::strcmp(mine, copy.c_str()) != 0) {
            outcome.scratchKept = false;
        }
        (void)fenk_current_title(core);
        (void)fenk_queue_partner_name(core, 0, 0);
        (void)fenk_history_singer(core, fenk_history_count(core) - 1);
        (void)fenk_playback_status(core);
        (void)fenk_music_volume(core);
        const std::uint64_t singers = fenk_singer_revision(core);
        const std::uint64_t queue = fenk_queue_revision(core);
        if (singers < lastSingers || queue < lastQueue) {
            outcome.revisionsOrdered = false;
        }
        lastSingers = singers;
        lastQueue = queue;
    }
}

TEST(SessionApiThreads, GettersAndMutatorsOnOneCore)
{
    ApiCore core;
    const int songs = 5;
    for (int n = 0; n < songs; ++n) {
        core.addSong("song " + std::to_string(n));
    }
    std::vector<Outcome> outcomes(kThreads);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back(runShow, core.get(), thread, songs, std::ref(outcomes[static_cast<std::size_t>(thread)]));
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    int added = 0;
    int deleted = 0;
    for (const Outcome& outcome : outcomes) {
        added += outcome.added;
        deleted += outcome.deleted;
        EXPECT_TRUE(outcome.scratchKept) << "another thread overwrote a returned text";
        EXPECT_TRUE(outcome.revisionsOrdered) << "a revision went down";
    }
    EXPECT_EQ(added, kThreads * kRounds);
    EXPECT_EQ(fenk_singer_count(core), added - deleted);
    // Every singer id was handed out once, whatever the interleaving.
    std::vector<int> ids = singerIds(core);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(core.get()->session.nextSingerId(), added + 1);
}

TEST(SessionApiThreads, SeparateCoresInParallel)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&failures] {
            for (int round = 0; round < 50; ++round) {
                fenk_core* core = fenk_core_create();
                const int singer = fenk_add_singer(core, "Solo");
                if (singer != 1 || std::strcmp(fenk_singer_name(core, 0), "Solo") != 0) {
                    ++failures;
                }
                fenk_core_destroy(core);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
} // namespace fenk::core::testing
