#include "core/api/core_handle.h"

#include "core/api/tests/api_test_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace fenk::core::testing {
namespace {

TEST(CoreHandle, NewCore)
{
    EXPECT_STREQ(fenk_last_error(nullptr), "Invalid Fenk core");
    ApiCore core;
    ASSERT_NE(core.get(), nullptr);
    EXPECT_STREQ(fenk_last_error(core), "");
    EXPECT_EQ(fenk_singer_count(core), 0);
    EXPECT_EQ(fenk_queue_count(core), 0);
    EXPECT_EQ(fenk_history_count(core), 0);
    EXPECT_STREQ(fenk_playback_status(core), "stopped");
    EXPECT_EQ(fenk_music_volume(core), 0.85);
    EXPECT_EQ(fenk_singer_revision(core), 1u);
    EXPECT_EQ(fenk_queue_revision(core), 1u);
    EXPECT_EQ(fenk_history_revision(core), 1u);
}

TEST(CoreHandle, NullCoreGivesNeutralResults)
{
    const int ids[] = {1};
    const fenk_event_person people[] = {{1, "A"}};
    struct Case {
        const char* name;
        int got;
    };
    const Case kInts[] = {
        {"singer count", fenk_singer_count(nullptr)},
        {"singer id", fenk_singer_id(nullptr, 0)},
        {"add singer", fenk_add_singer(nullptr, "A")},
        {"update singer", fenk_update_singer(nullptr, 1, "A")},
        {"delete singer", fenk_delete_singer(nullptr, 1)},
        {"move singer", fenk_move_singer_before(nullptr, 1, 0)},
        {"queue count", fenk_queue_count(nullptr)},
        {"queue id", fenk_queue_id(nullptr, 0)},
        {"queue singer id", fenk_queue_singer_id(nullptr, 0)},
        {"queue song id", fenk_queue_song_id(nullptr, 0)},
        {"queue partner id", fenk_queue_partner_id(nullptr, 0, 0)},
        {"enqueue", fenk_enqueue(nullptr, 1, "A")},
        {"enqueue for singer", fenk_enqueue_for_singer(nullptr, 1, 1)},
        {"remove queued entry", fenk_remove_queued_entry(nullptr, 1)},
        {"move queued entry", fenk_move_queued_entry(nullptr, 1, 1)},
        {"move to top", fenk_move_queued_entry_to_top(nullptr, 1)},
        {"move to singer", fenk_move_queued_entry_to_singer_before(nullptr, 1, 1, 0)},
        {"set partners", fenk_set_queued_entry_partners(nullptr, 1, ids, 1)},
        {"current singer id", fenk_current_singer_id(nullptr)},
        {"current song id", fenk_current_song_id(nullptr)},
        {"current partner id", fenk_current_partner_id(nullptr, 0)},
        {"activate", fenk_activate_queued_entry(nullptr, 1)},
        {"advance", fenk_advance(nullptr)},
        {"advance for singer", fenk_advance_for_singer(nullptr, 1)},
        {"previous", fenk_previous(nullptr)},
        {"replay", fenk_replay_history_entry(nullptr, 1, 1)},
        {"restore current", fenk_restore_current(nullptr, 1, 1)},
        {"restore current partners", fenk_restore_current_partners(nullptr, ids, 1)},
        {"history count", fenk_history_count(nullptr)},
        {"history id", fenk_history_id(nullptr, 0)},
        {"history singer id", fenk_history_singer_id(nullptr, 0)},
        {"history song id", fenk_history_song_id(nullptr, 0)},
        {"history partner id", fenk_history_partner_id(nullptr, 0, 0)},
        {"restore history entry", fenk_restore_history_entry(nullptr, 1, 1, "A", 1)},
        {"restore history partners", fenk_restore_history_partners(nullptr, 0, people, 1)},
        {"play", fenk_play(nullptr)},
    };
    for (const Case& c : kInts) {
        EXPECT_EQ(c.got, 0) << c.name;
    }
    for (const char* text :
         {fenk_singer_name(nullptr, 0), fenk_queue_singer(nullptr, 0), fenk_queue_title(nullptr, 0),
          fenk_queue_artist(nullptr, 0), fenk_queue_path(nullptr, 0), fenk_queue_cdg_path(nullptr, 0),
          fenk_queue_provider(nullptr, 0), fenk_queue_partner_name(nullptr, 0, 0), fenk_current_singer(nullptr),
          fenk_current_title(nullptr), fenk_current_artist(nullptr), fenk_current_path(nullptr),
          fenk_current_cdg_path(nullptr), fenk_current_provider(nullptr), fenk_current_partner_name(nullptr, 0),
          fenk_history_singer(nullptr, 0), fenk_history_title(nullptr, 0), fenk_history_artist(nullptr, 0),
          fenk_history_path(nullptr, 0), fenk_history_cdg_path(nullptr, 0), fenk_history_provider(nullptr, 0),
          fenk_history_partner_name(nullptr, 0, 0)}) {
        EXPECT_EQ(text, detail::kNeutralText) << "the static empty text";
    }
    EXPECT_STREQ(fenk_playback_status(nullptr), "stopped");
    EXPECT_EQ(fenk_music_volume(nullptr), 0) << "0, not 0.85";
    EXPECT_EQ(fenk_history_played_at(nullptr, 0), 0);
    EXPECT_EQ(fenk_singer_revision(nullptr), 0u);
    EXPECT_EQ(fenk_queue_revision(nullptr), 0u);
    EXPECT_EQ(fenk_history_revision(nullptr), 0u);
    fenk_clear_queue(nullptr);
    fenk_clear_current(nullptr);
    fenk_reset_event(nullptr);
    fenk_pause(nullptr);
    fenk_stop(nullptr);
    fenk_set_music_volume(nullptr, 0.5);
    fenk_core_destroy(nullptr);
}

TEST(CoreHandle, BoundedText)
{
    const std::string atLimit(32768, 'a');
    const std::string overLimit(32769, 'a');
    // No NUL within the bytes the rule may read.
    const std::vector<char> unterminated(32769, 'a');
    struct Case {
        const char* name;
        const char* text;
        std::size_t limit;
        bool accepted;
        std::size_t length;
    };
    const Case kCases[] = {
        {"null is the empty text", nullptr, 32768, true, 0},
        {"empty", "", 32768, true, 0},
        {"32,768 bytes", atLimit.c_str(), 32768, true, 32768},
        {"32,769 bytes", overLimit.c_str(), 32768, false, 0},
        {"no NUL in the first 32,769 bytes", unterminated.data(), 32768, false, 0},
        {"a small limit", "abcd", 3, false, 0},
        {"a small limit met", "abc", 3, true, 3},
        {"bytes are taken as they are", "\xFF\xFE", 3, true, 2},
    };
    for (const Case& c : kCases) {
        const std::optional<std::string_view> got = detail::bounded_c_string(c.text, c.limit);
        ASSERT_EQ(got.has_value(), c.accepted) << c.name;
        if (got) {
            EXPECT_EQ(got->size(), c.length) << c.name;
        }
    }
}

TEST(CoreHandle, BoundedPath)
{
    std::string path(32768, 'p');
    path[0] = '/';
    std::string damaged = path;
    damaged[100] = '\xFF';
    std::string accented = std::string(32766, 'p') + "\xC3\xA9";
    const std::string cut = std::string(32767, 'p') + "\xC3";
    const std::string overLimit(32769, 'p');
    struct Case {
        const char* name;
        const char* text;
        bool accepted;
    };
    const Case kCases[] = {
        {"null is the empty path", nullptr, true},
        {"32,768 bytes of UTF-8", path.c_str(), true},
        {"a two-byte character ending at the limit", accented.c_str(), true},
        {"one byte replaced by 0xFF", damaged.c_str(), false},
        {"a character cut at the end", cut.c_str(), false},
        {"32,769 bytes", overLimit.c_str(), false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(boundedExternalPathString(c.text).has_value(), c.accepted) << c.name;
    }
}

TEST(CoreHandle, ScratchCopiesTextFromItself)
{
    const char* whole = detail::store_core_string("hello world");
    const char* tail = detail::store_core_string(std::string_view(whole + 6, 5));
    EXPECT_STREQ(tail, "world");
    EXPECT_EQ(tail, whole) << "the same scratch";
    const char* head = detail::store_core_string(std::string_view(tail, 3));
    EXPECT_STREQ(head, "wor");
}

TEST(CoreHandle, SerialsAreNeverReused)
{
    std::set<std::uint64_t> serials;
    std::uint64_t last = 0;
    for (int n = 0; n < 64; ++n) {
        // Freed right away, so the allocator is free to hand the address out
        // again; the serial must still be new.
        fenk_core* core = fenk_core_create();
        ASSERT_NE(core, nullptr);
        EXPECT_GT(core->serial, last);
        last = core->serial;
        serials.insert(core->serial);
        fenk_core_destroy(core);
    }
    EXPECT_EQ(serials.size(), 64u);
}

TEST(CoreHandle, CoresShareNothing)
{
    ApiCore first;
    {
        ApiCore second;
        fenk_add_singer(second, std::string(40000, 'x').c_str());
        fenk_add_singer(second, "Other");
        EXPECT_STREQ(fenk_last_error(first), "") << "the failure text belongs to one core";
    }
    fenk_add_singer(first, "Mine");
    ApiCore third;
    EXPECT_EQ(fenk_singer_count(third), 0);
    EXPECT_STREQ(fenk_last_error(third), "");
    EXPECT_EQ(fenk_singer_count(first), 1);
    EXPECT_STREQ(fenk_singer_name(first, 0), "Mine");
}

TEST(CoreHandle, EntryPointsReenterOnTheHoldingThread)
{
    ApiCore core;
    std::lock_guard lock(core.get()->apiMutex);
    EXPECT_EQ(fenk_add_singer(core, "Ann"), 1);
    EXPECT_STREQ(fenk_singer_name(core, 0), "Ann");
}

} // namespace
} // namespace fenk::core::testing
