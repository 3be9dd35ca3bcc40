#include "core/api/tests/api_test_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fenk::core::testing {
namespace {

constexpr const char* kRefusedText = "Text input is unterminated or longer than 32 KiB";

TEST(SingerApi, NamesAndRefusedText)
{
    ApiCore core;
    EXPECT_EQ(fenk_add_singer(core, nullptr), 1) << "null is the empty name";
    EXPECT_STREQ(fenk_singer_name(core, 0), "Singer");
    EXPECT_EQ(fenk_add_singer(core, " \x01\t"), 2);
    EXPECT_STREQ(fenk_singer_name(core, 1), "Singer") << "blank and control bytes only";
    EXPECT_EQ(fenk_add_singer(core, "\tAnna\nMaria  "), 3);
    EXPECT_STREQ(fenk_singer_name(core, 2), "Anna Maria");
    EXPECT_EQ(fenk_add_singer(core, "Anna Maria"), 4) << "names need not be unique";
    EXPECT_STREQ(fenk_last_error(core), "");

    const std::string atLimit(32768, 'a');
    EXPECT_EQ(fenk_add_singer(core, atLimit.c_str()), 5) << "32,768 bytes are accepted";
    EXPECT_EQ(std::string(fenk_singer_name(core, 4)), atLimit);

    const std::string overLimit(32769, 'b');
    const std::uint64_t revision = fenk_singer_revision(core);
    EXPECT_EQ(fenk_add_singer(core, overLimit.c_str()), 0);
    EXPECT_STREQ(fenk_last_error(core), kRefusedText);
    EXPECT_EQ(fenk_singer_count(core), 5) << "nothing added";
    EXPECT_EQ(fenk_singer_revision(core), revision) << "a refused input never reaches the session";

    // No NUL anywhere: only the first 32,769 bytes may be read.
    const std::vector<char> unterminated(32769, 'c');
    EXPECT_EQ(fenk_add_singer(core, unterminated.data()), 0);
    EXPECT_EQ(fenk_update_singer(core, 1, unterminated.data()), 0);
    EXPECT_EQ(fenk_enqueue(core, 1, unterminated.data()), 0);
    EXPECT_EQ(fenk_restore_history_entry(core, 1, 1, unterminated.data(), 1), 0);

    EXPECT_EQ(fenk_add_singer(core, "Zed"), 6);
    EXPECT_STREQ(fenk_last_error(core), kRefusedText) << "success never clears the last error";
}

TEST(SingerApi, UpdateDeleteAndMove)
{
    ApiCore core;
    for (const char* name : {"A", "B", "C", "D"}) {
        fenk_add_singer(core, name);
    }
    struct Case {
        const char* name;
        int got;
        int want;
        std::vector<int> order;
    };
    // Rows run in order on one rotation.
    std::vector<Case> rows;
    const auto row = [&](const char* name, int got, int want) { rows.push_back({name, got, want, singerIds(core)}); };
    row("move D before B", fenk_move_singer_before(core, 4, 2), 1);
    EXPECT_EQ(rows.back().order, (std::vector<int>{1, 4, 2, 3}));
    row("move A to the end", fenk_move_singer_before(core, 1, 0), 1);
    EXPECT_EQ(rows.back().order, (std::vector<int>{4, 2, 3, 1}));
    row("move B before A (later)", fenk_move_singer_before(core, 2, 1), 1);
    EXPECT_EQ(rows.back().order, (std::vector<int>{4, 3, 2, 1}));
    row("move onto itself even when unknown", fenk_move_singer_before(core, 9, 9), 1);
    row("move an unknown singer", fenk_move_singer_before(core, 9, 1), 0);
    row("move before an unknown singer", fenk_move_singer_before(core, 1, 9), 0);
    EXPECT_EQ(rows.back().order, (std::vector<int>{4, 3, 2, 1}));
    row("rename to blank", fenk_update_singer(core, 1, " \t"), 0);
    row("rename to null", fenk_update_singer(core, 1, nullptr), 0);
    row("rename an unknown singer", fenk_update_singer(core, 9, "X"), 0);
    row("rename", fenk_update_singer(core, 3, " Cee "), 1);
    row("delete an unknown singer", fenk_delete_singer(core, 9), 0);
    row("delete", fenk_delete_singer(core, 2), 1);
    EXPECT_EQ(rows.back().order, (std::vector<int>{4, 3, 1}));
    for (const Case& c : rows) {
        EXPECT_EQ(c.got, c.want) << c.name;
    }
    EXPECT_STREQ(fenk_singer_name(core, 1), "Cee");
    EXPECT_STREQ(fenk_last_error(core), "") << "session refusals leave no text";
}

TEST(SingerApi, SingerCap)
{
    ApiCore core;
    const int song = core.addSong("song");
    for (int n = 1; n < 10000; ++n) {
        ASSERT_EQ(fenk_add_singer(core, "x"), n);
    }
    EXPECT_EQ(fenk_add_singer(core, "last"), 10000) << "the 10,000th singer is accepted";
    EXPECT_EQ(fenk_add_singer(core, "one too many"), 0);
    EXPECT_EQ(fenk_enqueue(core, song, "new"), 0) << "enqueue refuses before creating a singer";
    EXPECT_EQ(fenk_singer_count(core), 10000);
    EXPECT_EQ(fenk_queue_count(core), 0);
    ASSERT_EQ(fenk_delete_singer(core, 10000), 1);
    EXPECT_EQ(fenk_add_singer(core, "again"), 10001) << "ids are never reused";
}

TEST(QueueApi, QueueCap)
{
    ApiCore core;
    const int song = core.addSong("song");
    const int singer = fenk_add_singer(core, "Ann");
    for (int n = 1; n < 100000; ++n) {
        ASSERT_EQ(fenk_enqueue_for_singer(core, song, singer), n);
    }
    EXPECT_EQ(fenk_enqueue_for_singer(core, song, singer), 100000) << "the 100,000th entry is accepted";
    EXPECT_EQ(fenk_enqueue_for_singer(core, song, singer), 0);
    EXPECT_EQ(fenk_enqueue(core, song, "Bob"), 0);
    EXPECT_EQ(fenk_singer_count(core), 1) << "no singer left behind";
    EXPECT_EQ(fenk_queue_count(core), 100000);
    ASSERT_EQ(fenk_activate_queued_entry(core, 1), 1);
    EXPECT_EQ(fenk_enqueue_for_singer(core, song, singer), 100001) << "the current entry is not counted";
}

TEST(QueueApi, EnqueueAndGetters)
{
    ApiCore core;
    const int song = core.addSong("First Song", "sc");
    EXPECT_EQ(fenk_enqueue(core, 99, "Ghost"), 0);
    EXPECT_EQ(fenk_singer_count(core), 0) << "an unknown song leaves no singer behind";
    EXPECT_EQ(fenk_enqueue_for_singer(core, song, 99), 0) << "unknown singer";

    const int ann = fenk_add_singer(core, "Ann");
    const int entry = fenk_enqueue(core, song, "Ann");
    ASSERT_EQ(entry, 1);
    EXPECT_EQ(fenk_singer_count(core), 2) << "enqueue with a known name still creates a singer";
    EXPECT_NE(fenk_queue_singer_id(core, 0), ann);
    EXPECT_EQ(fenk_queue_singer_id(core, 0), 2);
    EXPECT_EQ(fenk_queue_song_id(core, 0), song);
    EXPECT_STREQ(fenk_queue_singer(core, 0), "Ann");
    EXPECT_STREQ(fenk_queue_title(core, 0), "First Song");
    EXPECT_STREQ(fenk_queue_artist(core, 0), "Artist of First Song");
    EXPECT_STREQ(fenk_queue_path(core, 0), "/media/First Song.mp3");
    EXPECT_STREQ(fenk_queue_cdg_path(core, 0), "/media/First Song.cdg");
    EXPECT_STREQ(fenk_queue_provider(core, 0), "SC");

    struct Case {
        const char* name;
        int got;
    };
    const Case kOutOfRange[] = {
        {"queue id at -1", fenk_queue_id(core, -1)},
        {"queue id at count", fenk_queue_id(core, 1)},
        {"singer id at count", fenk_singer_id(core, fenk_singer_count(core))},
        {"partner slot 4", fenk_queue_partner_id(core, 0, 4)},
        {"partner slot -1", fenk_queue_partner_id(core, 0, -1)},
        {"empty partner slot", fenk_queue_partner_id(core, 0, 0)},
    };
    for (const Case& c : kOutOfRange) {
        EXPECT_EQ(c.got, 0) << c.name;
    }
    EXPECT_STREQ(fenk_singer_name(core, fenk_singer_count(core)), "");
    EXPECT_STREQ(fenk_queue_title(core, -1), "");
    EXPECT_STREQ(fenk_queue_partner_name(core, 0, 4), "");

    EXPECT_EQ(fenk_remove_queued_entry(core, 99), 0);
    EXPECT_EQ(fenk_remove_queued_entry(core, entry), 1);
    EXPECT_EQ(fenk_queue_count(core), 0);
}

// Queue A1 B1 A2 B2 A3: Ann (1) has entries 1, 3, 5 and Bob (2) entries 2, 4.
ApiCore* alternatingQueue()
{
    auto* core = new ApiCore;
    const int song = core->addSong("song");
    fenk_add_singer(*core, "Ann");
    fenk_add_singer(*core, "Bob");
    fenk_add_singer(*core, "Cy");
    for (const int singer : {1, 2, 1, 2, 1}) {
        fenk_enqueue_for_singer(*core, song, singer);
    }
    return core;
}

TEST(QueueApi, Reordering)
{
    enum { A1 = 1, B1 = 2, A2 = 3, B2 = 4, A3 = 5 };
    struct Case {
        const char* name;
        int (*run)(fenk_core*);
        int want;
        std::vector<int> order;
        std::uint64_t queueBumps;
    };
    const Case kCases[] = {
        {"A3 one step earlier swaps with A2", [](fenk_core* c) { return fenk_move_queued_entry(c, A3, -1); }, 1, {A1, B1, A3, B2, A2}, 1},
        {"the magnitude does not matter", [](fenk_core* c) { return fenk_move_queued_entry(c, A3, -40); }, 1, {A1, B1, A3, B2, A2}, 1},
        {"A1 one step later swaps with A2", [](fenk_core* c) { return fenk_move_queued_entry(c, A1, 3); }, 1, {A2, B1, A1, B2, A3}, 1},
        {"A1 earlier is refused", [](fenk_core* c) { return fenk_move_queued_entry(c, A1, -1); }, 0, {A1, B1, A2, B2, A3}, 1},
        {"A3 later is refused", [](fenk_core* c) { return fenk_move_queued_entry(c, A3, 1); }, 0, {A1, B1, A2, B2, A3}, 1},
        {"direction 0 is refused", [](fenk_core* c) { return fenk_move_queued_entry(c, A2, 0); }, 0, {A1, B1, A2, B2, A3}, 1},
        {"A3 to top in three steps", [](fenk_core* c) { return fenk_move_queued_entry_to_top(c, A3); }, 1, {A3, B1, A1, B2, A2}, 3},
        {"A1 to top is refused", [](fenk_core* c) { return fenk_move_queued_entry_to_top(c, A1); }, 0, {A1, B1, A2, B2, A3}, 1},
        {"unknown to top is refused", [](fenk_core* c) { return fenk_move_queued_entry_to_top(c, 99); }, 0, {A1, B1, A2, B2, A3}, 1},
        {"B1 to Ann after her last entry", [](fenk_core* c) { return fenk_move_queued_entry_to_singer_before(c, B1, 1, 0); }, 1, {A1, A2, B2, A3, B1}, 1},
        {"B1 to Ann before A2", [](fenk_core* c) { return fenk_move_queued_entry_to_singer_before(c, B1, 1, A2); }, 1, {A1, B1, A2, B2, A3}, 1},
        {"B1 to Ann before B2 is refused", [](fenk_core* c) { return fenk_move_queued_entry_to_singer_before(c, B1, 1, B2); }, 0, {A1, B1, A2, B2, A3}, 1},
        {"A2 to Cy, who has no entries, goes last", [](fenk_core* c) { return fenk_move_queued_entry_to_singer_before(c, A2, 3, 0); }, 1, {A1, B1, B2, A3, A2}, 1},
        {"own id as before-entry succeeds unchanged", [](fenk_core* c) { return fenk_move_queued_entry_to_singer_before(c, 77, 3, 77); }, 1, {A1, B1, A2, B2, A3}, 1},
        {"own id with an unknown singer is refused", [](fenk_core* c) { return fenk_move_queued_entry_to_singer_before(c, A1, 9, A1); }, 0, {A1, B1, A2, B2, A3}, 1},
        {"an unknown entry is refused", [](fenk_core* c) { return fenk_move_queued_entry_to_singer_before(c, 77, 1, 0); }, 0, {A1, B1, A2, B2, A3}, 1},
    };
    for (const Case& c : kCases) {
        std::unique_ptr<ApiCore> core(alternatingQueue());
        const std::uint64_t before = fenk_queue_revision(*core);
        EXPECT_EQ(c.run(*core), c.want) << c.name;
        EXPECT_EQ(queueIds(*core), c.order) << c.name;
        EXPECT_EQ(fenk_queue_revision(*core) - before, c.queueBumps) << c.name;
    }

    std::unique_ptr<ApiCore> core(alternatingQueue());
    ASSERT_EQ(fenk_move_queued_entry_to_singer_before(*core, B1, 1, 0), 1);
    EXPECT_EQ(fenk_queue_id(*core, 4), B1) << "the moved entry keeps its id";
    EXPECT_EQ(fenk_queue_singer_id(*core, 4), 1);
    EXPECT_STREQ(fenk_queue_singer(*core, 4), "Ann");
}

TEST(QueueApi, Partners)
{
    ApiCore core;
    const int song = core.addSong("duet");
    for (const char* name : {"Owner", "P2", "P3", "P4", "P5"}) {
        fenk_add_singer(core, name);
    }
    const std::string longName(1025, 'n');
    const int longSinger = fenk_add_singer(core, longName.c_str());
    const int entry = fenk_enqueue_for_singer(core, song, 1);

    struct Case {
        const char* name;
        std::vector<int> ids;
        int want;
    };
    const Case kCases[] = {
        {"the entry's own singer", {2, 1}, 0},
        {"a repeated id", {2, 2}, 0},
        {"not a singer", {2, 99}, 0},
        {"id 0", {0}, 0},
        {"a partner name over 1024 bytes", {longSinger}, 0},
        {"four partners", {5, 4, 3, 2}, 1},
        {"the same four again", {5, 4, 3, 2}, 0},
        {"fewer partners", {3}, 1},
        {"an empty list clears", {}, 1},
        {"clearing again changes nothing", {}, 0},
    };
    for (const Case& c : kCases) {
        const std::uint64_t before = fenk_queue_revision(core);
        EXPECT_EQ(fenk_set_queued_entry_partners(core, entry, c.ids.empty() ? nullptr : c.ids.data(),
                                                 static_cast<int>(c.ids.size())),
                  c.want)
            << c.name;
        EXPECT_EQ(fenk_queue_revision(core) - before, static_cast<std::uint64_t>(c.want)) << c.name;
    }
    const int five[] = {2, 3, 4, 5, 2};
    EXPECT_EQ(fenk_set_queued_entry_partners(core, entry, five, 5), 0) << "count 5";
    EXPECT_EQ(fenk_set_queued_entry_partners(core, entry, five, -1), 0) << "negative count";
    EXPECT_EQ(fenk_set_queued_entry_partners(core, entry, nullptr, 2), 0) << "null with count 2";
    EXPECT_EQ(fenk_set_queued_entry_partners(core, 99, five, 1), 0) << "unknown entry";

    ASSERT_EQ(fenk_set_queued_entry_partners(core, entry, five + 1, 3), 1);
    EXPECT_EQ(fenk_queue_partner_id(core, 0, 0), 3);
    EXPECT_STREQ(fenk_queue_partner_name(core, 0, 2), "P5");
    EXPECT_STREQ(fenk_queue_partner_name(core, 0, 3), "");

    ASSERT_EQ(fenk_update_singer(core, 4, "Renamed"), 1);
    EXPECT_STREQ(fenk_queue_partner_name(core, 0, 1), "Renamed") << "partner copies follow a rename";
    ASSERT_EQ(fenk_delete_singer(core, 4), 1);
    struct Slot {
        int id;
        const char* name;
    };
    const Slot kWant[] = {{3, "P3"}, {5, "P5"}, {0, ""}, {0, ""}};
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(fenk_queue_partner_id(core, 0, slot), kWant[slot].id) << "slot " << slot;
        EXPECT_STREQ(fenk_queue_partner_name(core, 0, slot), kWant[slot].name) << "slot " << slot;
    }
}

TEST(QueueApi, HandedOverEntryDropsItsNewSingerAsPartner)
{
    ApiCore core;
    const int song = core.addSong("duet");
    fenk_add_singer(core, "Ann");
    fenk_add_singer(core, "Bob");
    fenk_add_singer(core, "Cy");
    const int entry = fenk_enqueue_for_singer(core, song, 1);
    const int partners[] = {2, 3};
    ASSERT_EQ(fenk_set_queued_entry_partners(core, entry, partners, 2), 1);
    ASSERT_EQ(fenk_move_queued_entry_to_singer_before(core, entry, 2, 0), 1);
    EXPECT_EQ(fenk_queue_partner_id(core, 0, 0), 3) << "Bob cannot partner himself";
    EXPECT_EQ(fenk_queue_partner_id(core, 0, 1), 0);
    EXPECT_STREQ(fenk_queue_singer(core, 0), "Bob");
}

TEST(QueueApi, SlotChecksComeBeforeTheLock)
{
    ApiCore core;
    // While another thread holds the lock, only calls that never take it
    // can return.
    std::promise<void> locked;
    std::promise<void> release;
    std::thread holder([&] {
        std::lock_guard lock(core.get()->apiMutex);
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    auto calls = std::async(std::launch::async, [&] {
        const int partners[] = {1, 2, 3, 4, 5};
        return fenk_queue_partner_id(core, 0, 4) + fenk_current_partner_id(core, -1) +
               fenk_history_partner_id(core, 0, 7) + (*fenk_queue_partner_name(core, 0, 4) ? 1 : 0) +
               (*fenk_current_partner_name(core, 4) ? 1 : 0) + (*fenk_history_partner_name(core, 0, -2) ? 1 : 0) +
               fenk_set_queued_entry_partners(core, 1, partners, 5) +
               fenk_restore_current_partners(core, nullptr, 1) +
               fenk_restore_history_partners(core, 0, nullptr, 2);
    });
    const bool done = calls.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    holder.join();
    ASSERT_TRUE(done) << "a refused slot or count waited for the lock";
    EXPECT_EQ(calls.get(), 0);
}

TEST(ScratchText, SharedPerThreadNotAcrossThreads)
{
    ApiCore core;
    fenk_add_singer(core, "Ann");
    fenk_add_singer(core, "Bob");
    const char* first = fenk_singer_name(core, 0);
    const char* second = fenk_singer_name(core, 1);
    EXPECT_EQ(first, second) << "one scratch per thread";
    EXPECT_STREQ(first, "Bob") << "the first pointer now shows the second text";
    const char* neutral = fenk_singer_name(core, 5);
    EXPECT_STREQ(neutral, "");
    EXPECT_NE(neutral, first) << "the neutral text is static, not the scratch";
    EXPECT_STREQ(first, "Bob");

    const char* mine = fenk_singer_name(core, 0);
    std::string theirs;
    std::thread other([&] {
        const char* text = fenk_singer_name(core, 1);
        theirs = text;
    });
    other.join();
    EXPECT_STREQ(mine, "Ann") << "another thread's call left this thread's text alone";
    EXPECT_EQ(theirs, "Bob");
}

} // namespace
} // namespace fenk::core::testing
