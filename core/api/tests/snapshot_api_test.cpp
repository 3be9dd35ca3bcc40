#include "core/api/tests/api_test_fixture.h"
#include "core/zip/karaoke_zip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace fenk::core::testing {
namespace {

// Songs: 1 "/media/one.mp3", 2 "/media/two.mp3", 3 "/media/pack.zip" with an
// archive identity. Singers Ann (1), Bob (2); queue Ann/one (1) with Bob as
// partner, Bob/pack (2); current Ann/two (3); one history row.
void fillEvent(ApiCore& core)
{
    core.addSong("one");
    core.addSong("two");
    Song pack;
    pack.path = "/media/pack.zip";
    pack.title = "Pack";
    pack.format = "zip";
    auto identity = std::make_shared<KaraokeZipIdentity>();
    identity->audioName = "pack.mp3";
    identity->audioCrc32 = 0xDEADBEEF;
    identity->audioSize = 1234;
    identity->graphicsName = "pack.cdg";
    identity->graphicsCrc32 = 7;
    identity->graphicsSize = 96;
    pack.archiveIdentity = identity;
    ASSERT_EQ(core.get()->session.addSong(pack), 3);
    fenk_add_singer(core, "Ann");
    fenk_add_singer(core, "Bob");
    ASSERT_EQ(fenk_enqueue_for_singer(core, 1, 1), 1);
    const int partners[] = {2};
    ASSERT_EQ(fenk_set_queued_entry_partners(core, 1, partners, 1), 1);
    ASSERT_EQ(fenk_enqueue_for_singer(core, 3, 2), 2);
    ASSERT_EQ(fenk_restore_current(core, 2, 1), 1);
    ASSERT_EQ(fenk_restore_history_entry(core, 1, 2, "Bob", 1700000000.5), 1);
}

using Snapshot = std::unique_ptr<fenk_event_snapshot, decltype(&fenk_event_snapshot_destroy)>;

Snapshot take(fenk_core* core)
{
    return Snapshot(fenk_event_snapshot_create(core), &fenk_event_snapshot_destroy);
}

TEST(EventSnapshotApi, ReadsEveryRow)
{
    ApiCore core;
    fillEvent(core);
    const Snapshot snapshot = take(core);
    ASSERT_NE(snapshot, nullptr);
    const fenk_event_snapshot* s = snapshot.get();
    EXPECT_EQ(fenk_event_snapshot_singer_count(s), 2);
    EXPECT_EQ(fenk_event_snapshot_queue_count(s), 2);
    EXPECT_EQ(fenk_event_snapshot_history_count(s), 1);

    fenk_event_person person{};
    ASSERT_EQ(fenk_event_snapshot_singer(s, 1, &person), 1);
    EXPECT_EQ(person.id, 2);
    EXPECT_STREQ(person.name, "Bob");

    fenk_event_entry entry{};
    entry.playedAt = -5;
    ASSERT_EQ(fenk_event_snapshot_queue(s, 0, &entry), 1);
    EXPECT_EQ(entry.id, 1);
    EXPECT_EQ(entry.singerId, 1);
    EXPECT_STREQ(entry.singer, "Ann");
    EXPECT_EQ(entry.song.songId, 1);
    EXPECT_STREQ(entry.song.title, "one");
    EXPECT_STREQ(entry.song.artist, "Artist of one");
    EXPECT_STREQ(entry.song.path, "/media/one.mp3");
    EXPECT_STREQ(entry.song.cdgPath, "/media/one.cdg");
    EXPECT_STREQ(entry.song.karaokeProvider, "");
    EXPECT_EQ(entry.playedAt, -5) << "queue rows leave playedAt as the caller set it";
    ASSERT_EQ(fenk_event_snapshot_queue_partner(s, 0, 0, &person), 1);
    EXPECT_EQ(person.id, 2);
    EXPECT_STREQ(person.name, "Bob");
    EXPECT_EQ(fenk_event_snapshot_queue_partner(s, 0, 1, &person), 0) << "an empty slot";

    ASSERT_EQ(fenk_event_snapshot_current(s, &entry), 1);
    EXPECT_EQ(entry.id, 3);
    EXPECT_STREQ(entry.song.path, "/media/two.mp3");
    EXPECT_EQ(entry.playedAt, -5);

    ASSERT_EQ(fenk_event_snapshot_history(s, 0, &entry), 1);
    EXPECT_EQ(entry.singerId, 2);
    EXPECT_STREQ(entry.singer, "Bob");
    EXPECT_EQ(entry.playedAt, 1700000000.5) << "history rows overwrite playedAt";

    fenk_event_archive_member member{};
    ASSERT_EQ(fenk_event_snapshot_queue_archive_member(s, 1, 0, &member), 1);
    EXPECT_STREQ(member.name, "pack.mp3");
    EXPECT_EQ(member.crc32, 0xDEADBEEFu);
    EXPECT_EQ(member.bytes, 1234u);
    ASSERT_EQ(fenk_event_snapshot_queue_archive_member(s, 1, 1, &member), 1);
    EXPECT_STREQ(member.name, "pack.cdg");
    EXPECT_EQ(member.bytes, 96u);
}

TEST(EventSnapshotApi, NeutralResults)
{
    ApiCore core;
    fillEvent(core);
    fenk_clear_current(core);
    const Snapshot snapshot = take(core);
    const fenk_event_snapshot* s = snapshot.get();
    fenk_event_entry entry{};
    entry.id = 42;
    fenk_event_person person{77, "untouched"};
    fenk_event_archive_member member{"untouched", 1, 2};
    struct Case {
        const char* name;
        int got;
    };
    const Case kCases[] = {
        {"queue index -1", fenk_event_snapshot_queue(s, -1, &entry)},
        {"queue index at the count", fenk_event_snapshot_queue(s, 2, &entry)},
        {"history index at the count", fenk_event_snapshot_history(s, 1, &entry)},
        {"singer index -1", fenk_event_snapshot_singer(s, -1, &person)},
        {"no current entry", fenk_event_snapshot_current(s, &entry)},
        {"no current partner", fenk_event_snapshot_current_partner(s, 0, &person)},
        {"no current archive member", fenk_event_snapshot_current_archive_member(s, 0, &member)},
        {"partner slot 4", fenk_event_snapshot_queue_partner(s, 0, 4, &person)},
        {"partner slot -1", fenk_event_snapshot_queue_partner(s, 0, -1, &person)},
        {"a song that is not a karaoke ZIP, member 0", fenk_event_snapshot_queue_archive_member(s, 0, 0, &member)},
        {"a song that is not a karaoke ZIP, member 1", fenk_event_snapshot_queue_archive_member(s, 0, 1, &member)},
        {"member 2 of a karaoke ZIP", fenk_event_snapshot_queue_archive_member(s, 1, 2, &member)},
        {"member -1 of a karaoke ZIP", fenk_event_snapshot_queue_archive_member(s, 1, -1, &member)},
        {"history member 2", fenk_event_snapshot_history_archive_member(s, 0, 2, &member)},
        {"null out-record", fenk_event_snapshot_queue(s, 0, nullptr)},
        {"null snapshot", fenk_event_snapshot_queue(nullptr, 0, &entry)},
        {"null snapshot singers", fenk_event_snapshot_singer_count(nullptr)},
        {"null snapshot history", fenk_event_snapshot_history_count(nullptr)},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.got, 0) << c.name;
    }
    EXPECT_EQ(entry.id, 42) << "records stay as they were";
    EXPECT_EQ(person.id, 77);
    EXPECT_STREQ(person.name, "untouched");
    EXPECT_STREQ(member.name, "untouched");
    EXPECT_EQ(fenk_event_snapshot_create(nullptr), nullptr);
    fenk_event_snapshot_destroy(nullptr);
}

TEST(EventSnapshotApi, HistoryIsSharedUntilItChanges)
{
    ApiCore core;
    fillEvent(core);
    // Shared rows hand out the very same text pointers.
    const auto firstSinger = [](const Snapshot& snapshot) {
        fenk_event_entry entry{};
        EXPECT_EQ(fenk_event_snapshot_history(snapshot.get(), 0, &entry), 1);
        return entry.singer;
    };
    const Snapshot first = take(core);
    const Snapshot second = take(core);
    EXPECT_EQ(firstSinger(first), firstSinger(second)) << "one list shared";
    fenk_add_singer(core, "Cy");
    fenk_enqueue_for_singer(core, 1, 3);
    const Snapshot third = take(core);
    EXPECT_EQ(firstSinger(third), firstSinger(first)) << "rotation and queue changes do not copy the history";
    EXPECT_EQ(fenk_event_snapshot_queue_count(third.get()), 3);

    ASSERT_EQ(fenk_advance(core), 1);
    const Snapshot fourth = take(core);
    EXPECT_NE(firstSinger(fourth), firstSinger(first)) << "a history change makes a new copy";
    EXPECT_EQ(fenk_event_snapshot_history_count(fourth.get()), 2);
    EXPECT_EQ(fenk_event_snapshot_history_count(first.get()), 1) << "the earlier snapshot keeps its rows";
    fenk_event_entry entry{};
    ASSERT_EQ(fenk_event_snapshot_history(first.get(), 0, &entry), 1);
    EXPECT_STREQ(entry.singer, "Bob");
}

TEST(EventSnapshotApi, TextsOutliveTheCore)
{
    fenk_event_snapshot* snapshot = nullptr;
    fenk_event_person person{};
    fenk_event_entry entry{};
    {
        ApiCore core;
        fillEvent(core);
        snapshot = fenk_event_snapshot_create(core);
        ASSERT_NE(snapshot, nullptr);
        ASSERT_EQ(fenk_event_snapshot_singer(snapshot, 0, &person), 1);
        ASSERT_EQ(fenk_event_snapshot_queue(snapshot, 1, &entry), 1);
        fenk_update_singer(core, 1, "Renamed");
        fenk_clear_queue(core);
    }
    EXPECT_STREQ(person.name, "Ann");
    EXPECT_STREQ(entry.song.title, "Pack");
    fenk_event_archive_member member{};
    EXPECT_EQ(fenk_event_snapshot_queue_archive_member(snapshot, 1, 0, &member), 1);
    EXPECT_STREQ(member.name, "pack.mp3");
    fenk_event_snapshot_destroy(snapshot);
}

TEST(EventSnapshotApi, HistoryPartnerKnownOnlyByName)
{
    ApiCore core;
    fillEvent(core);
    const fenk_event_person partners[] = {{0, "Guest"}};
    ASSERT_EQ(fenk_restore_history_partners(core, 0, partners, 1), 1);
    const Snapshot snapshot = take(core);
    fenk_event_person person{};
    ASSERT_EQ(fenk_event_snapshot_history_partner(snapshot.get(), 0, 0, &person), 1);
    EXPECT_EQ(person.id, 0);
    EXPECT_STREQ(person.name, "Guest");
    EXPECT_EQ(fenk_event_snapshot_history_partner(snapshot.get(), 0, 1, &person), 0);
}

TEST(ArchiveIdentityApi, CurrentIdentityHandle)
{
    ApiCore core;
    fillEvent(core);
    EXPECT_EQ(fenk_current_archive_identity_create(nullptr), nullptr);
    EXPECT_EQ(fenk_current_archive_identity_create(core), nullptr) << "the current song is not a ZIP";
    ASSERT_EQ(fenk_activate_queued_entry(core, 2), 1);
    fenk_archive_identity* identity = fenk_current_archive_identity_create(core);
    ASSERT_NE(identity, nullptr);
    fenk_clear_current(core);
    fenk_event_archive_member member{};
    ASSERT_EQ(fenk_archive_identity_member(identity, 1, &member), 1) << "the handle outlives the entry";
    EXPECT_STREQ(member.name, "pack.cdg");
    EXPECT_EQ(member.crc32, 7u);
    EXPECT_EQ(fenk_archive_identity_member(identity, 2, &member), 0);
    EXPECT_EQ(fenk_archive_identity_member(identity, 0, nullptr), 0);
    EXPECT_EQ(fenk_archive_identity_member(nullptr, 0, &member), 0);
    fenk_archive_identity_destroy(identity);
    fenk_archive_identity_destroy(nullptr);
    fenk_clear_current(core);
    EXPECT_EQ(fenk_current_archive_identity_create(core), nullptr) << "no current entry";
}

TEST(ArchiveIdentityApi, RestoreEntryPoints)
{
    const std::string longName(1025, 'g');
    const std::string limitName(1024, 'g');
    const fenk_event_archive_member audio{"a.mp3", 11, 100};
    const fenk_event_archive_member graphics{"a.cdg", 12, 200};
    const fenk_event_archive_member tooLong{longName.c_str(), 12, 200};
    const fenk_event_archive_member atLimit{limitName.c_str(), 12, 200};
    const fenk_event_archive_member empty{"", 12, 200};
    const fenk_event_archive_member nullName{nullptr, 12, 200};
    const fenk_event_archive_member sameName{"a.mp3", 12, 200};
    struct Case {
        const char* name;
        const fenk_event_archive_member* audio;
        const fenk_event_archive_member* graphics;
        int want;
    };
    const Case kCases[] = {
        {"both members", &audio, &graphics, 1},
        {"a graphics name of 1024 bytes", &audio, &atLimit, 1},
        {"a graphics name of 1025 bytes", &audio, &tooLong, 0},
        {"an empty graphics name", &audio, &empty, 0},
        {"a null graphics name", &audio, &nullName, 0},
        {"a null graphics record", &audio, nullptr, 0},
        {"a null audio record", nullptr, &graphics, 0},
        {"the two members named alike", &audio, &sameName, 0},
    };
    for (const Case& c : kCases) {
        ApiCore core;
        fillEvent(core);
        // A karaoke ZIP song whose identity was not read yet.
        Song bare;
        bare.path = "/media/bare.zip";
        bare.title = "Bare";
        ASSERT_EQ(core.get()->session.addSong(bare), 4);
        ASSERT_EQ(fenk_restore_current(core, 4, 1), 1);
        EXPECT_EQ(fenk_restore_current_archive_identity(core, c.audio, c.graphics), c.want) << c.name;
        fenk_archive_identity* identity = fenk_current_archive_identity_create(core);
        EXPECT_EQ(identity != nullptr, c.want == 1) << c.name << ": a refusal leaves the entry without one";
        fenk_event_archive_member member{};
        EXPECT_EQ(fenk_archive_identity_member(identity, 0, &member), c.want) << c.name;
        fenk_archive_identity_destroy(identity);
        EXPECT_STREQ(fenk_last_error(core), "") << c.name;
    }
    {
        ApiCore core;
        fillEvent(core);
        ASSERT_EQ(fenk_activate_queued_entry(core, 2), 1);
        fenk_play(core);
        EXPECT_EQ(fenk_restore_current_archive_identity(core, &audio, &graphics), 0) << "only while stopped";
    }

    ApiCore core;
    fillEvent(core);
    EXPECT_EQ(fenk_restore_queued_archive_identity(core, 2, &audio, &graphics), 1);
    EXPECT_EQ(fenk_restore_queued_archive_identity(core, 1, &audio, &graphics), 0) << "not a ZIP song";
    EXPECT_EQ(fenk_restore_queued_archive_identity(core, 9, &audio, &graphics), 0) << "no such entry";
    EXPECT_EQ(fenk_restore_history_archive_identity(core, 1, &audio, &graphics), 0) << "position = count";
    EXPECT_EQ(fenk_restore_history_archive_identity(core, -1, &audio, &graphics), 0);
    EXPECT_EQ(fenk_restore_queued_archive_identity(nullptr, 2, &audio, &graphics), 0);
    const Snapshot snapshot = take(core);
    fenk_event_archive_member member{};
    ASSERT_EQ(fenk_event_snapshot_queue_archive_member(snapshot.get(), 1, 0, &member), 1);
    EXPECT_STREQ(member.name, "a.mp3");
    EXPECT_EQ(member.crc32, 11u);
}

TEST(ArchiveIdentityApi, RestoreOnAHistoryZip)
{
    ApiCore core;
    fillEvent(core);
    ASSERT_EQ(fenk_activate_queued_entry(core, 2), 1);
    ASSERT_EQ(fenk_advance(core), 1);
    ASSERT_EQ(fenk_history_count(core), 2);
    const fenk_event_archive_member audio{"b.mp3", 1, 2};
    const fenk_event_archive_member graphics{"b.cdg", 3, 4};
    EXPECT_EQ(fenk_restore_history_archive_identity(core, 0, &audio, &graphics), 0) << "row 0 is an MP3";
    EXPECT_EQ(fenk_restore_history_archive_identity(core, 1, &audio, &graphics), 1);
    const Snapshot snapshot = take(core);
    fenk_event_archive_member member{};
    ASSERT_EQ(fenk_event_snapshot_history_archive_member(snapshot.get(), 1, 1, &member), 1);
    EXPECT_STREQ(member.name, "b.cdg");
    EXPECT_EQ(member.bytes, 4u);
}

} // namespace
} // namespace fenk::core::testing
