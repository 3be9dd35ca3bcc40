#include "core/session/session.h"

#include "core/media/tests/media_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fenk::core {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::mp3Bytes;
using testing::writeFile;

Song song(std::string path, std::string title = "T", std::string provider = {})
{
    Song made;
    made.path = std::move(path);
    made.title = std::move(title);
    made.artist = "A";
    made.format = "mp3";
    made.karaokeProvider = std::move(provider);
    return made;
}

std::vector<std::string> libraryPaths(const Session& session)
{
    std::vector<std::string> out;
    for (const Song& each : session.songs()) {
        out.push_back(each.path);
    }
    return out;
}

std::vector<std::int32_t> libraryIds(const Session& session)
{
    std::vector<std::int32_t> out;
    for (const Song& each : session.songs()) {
        out.push_back(each.id);
    }
    return out;
}

std::vector<std::int32_t> queueIds(const Session& session)
{
    std::vector<std::int32_t> out;
    for (const QueueEntry& entry : session.queue()) {
        out.push_back(entry.id);
    }
    return out;
}

struct Revisions {
    std::uint64_t singer, queue, history;
    bool operator==(const Revisions&) const = default;
};

Revisions revisions(const Session& session)
{
    return {session.singerRevision(), session.queueRevision(), session.historyRevision()};
}

// Three songs a, b, c; one singer with a and b queued and c on stage.
struct Event {
    Session session;
    std::int32_t a = 0, b = 0, c = 0, singer = 0, qa = 0, qb = 0;

    Event()
    {
        a = session.addSong(song("/m/a.mp3", "A"));
        b = session.addSong(song("/m/b.mp3", "B"));
        c = session.addSong(song("/m/c.mp3", "C", "SC"));
        singer = session.addSinger("Anna");
        session.enqueueForSinger(c, singer);
        qa = session.enqueueForSinger(a, singer);
        qb = session.enqueueForSinger(b, singer);
        session.advance();
        session.play();
    }
};

TEST(SessionReplacement, SameSongsInAnotherOrderKeepEveryIdAndEntry)
{
    Event event;
    const Revisions before = revisions(event.session);
    const std::int32_t currentId = event.session.current()->id;
    event.session.replaceLibrary({song("/m/c.mp3", "C2", "SC"), song("/m/a.mp3"), song("/m/b.mp3")});

    EXPECT_EQ(libraryPaths(event.session), (std::vector<std::string>{"/m/c.mp3", "/m/a.mp3", "/m/b.mp3"}));
    EXPECT_EQ(libraryIds(event.session), (std::vector<std::int32_t>{event.c, event.a, event.b}));
    EXPECT_EQ(queueIds(event.session), (std::vector<std::int32_t>{event.qa, event.qb}));
    ASSERT_NE(event.session.current(), nullptr);
    EXPECT_EQ(event.session.current()->id, currentId);
    EXPECT_EQ(event.session.current()->song.title, "C2") << "entries take the new library's fields";
    EXPECT_EQ(event.session.playbackState().status, kPlaybackPlaying);
    EXPECT_EQ(revisions(event.session), (Revisions{before.singer + 1, before.queue + 1, before.history + 1}));
    EXPECT_EQ(event.session.findSong(event.c)->path, "/m/c.mp3");
    EXPECT_EQ(event.session.findSongByPath("/m/b.mp3")->id, event.b);
    EXPECT_EQ(event.session.providerSongCount(), 1u);
    EXPECT_EQ(event.session.nextSongId(), 4);
}

TEST(SessionReplacement, DroppedSongsLeaveQueueAndStageAndUnbindHistory)
{
    Event event;
    event.session.advance(); // c to history, a on stage
    event.session.replaceLibrary({song("/m/b.mp3"), song("/m/d.mp3")});

    EXPECT_EQ(queueIds(event.session), (std::vector<std::int32_t>{event.qb}));
    EXPECT_EQ(event.session.current(), nullptr);
    EXPECT_EQ(event.session.playbackState().status, kPlaybackStopped);
    ASSERT_EQ(event.session.history().size(), 1u);
    EXPECT_EQ(event.session.history()[0].song.id, 0);
    EXPECT_EQ(event.session.history()[0].song.path, "/m/c.mp3");
    EXPECT_EQ(event.session.history()[0].song.title, "C");
    EXPECT_EQ(libraryIds(event.session), (std::vector<std::int32_t>{event.b, 4}));
    EXPECT_EQ(event.session.providerSongCount(), 0u);
}

TEST(SessionReplacement, ListShapes)
{
    struct Case {
        const char* name;
        std::vector<Song> given;
        std::vector<std::string> wantPaths;
        std::vector<std::string> wantTitles;
        std::vector<std::int32_t> wantIds;
    };
    const Case kCases[] = {
        {"a path twice is one song at the first place with the second's fields",
         {song("/x.mp3", "first"), song("/y.mp3", "y"), song("/x.mp3", "second")},
         {"/x.mp3", "/y.mp3"},
         {"second", "y"},
         {1, 2}},
        {"an empty path is skipped", {song("", "none"), song("/y.mp3", "y")}, {"/y.mp3"}, {"y"}, {1}},
        {"an empty list empties the library", {}, {}, {}, {}},
    };
    for (const Case& c : kCases) {
        Session session;
        session.replaceLibrary(c.given);
        std::vector<std::string> titles;
        for (const Song& each : session.songs()) {
            titles.push_back(each.title);
        }
        EXPECT_EQ(libraryPaths(session), c.wantPaths) << c.name;
        EXPECT_EQ(titles, c.wantTitles) << c.name;
        EXPECT_EQ(libraryIds(session), c.wantIds) << c.name;
    }
}

TEST(SessionReplacement, PathThatLeavesAndReturnsGetsANewId)
{
    Session session;
    session.replaceLibrary({song("/x.mp3"), song("/y.mp3")});
    session.replaceLibrary({song("/y.mp3")});
    session.replaceLibrary({song("/x.mp3"), song("/y.mp3")});
    EXPECT_EQ(libraryIds(session), (std::vector<std::int32_t>{3, 2}));
}

TEST(SessionReplacement, UntitledPlayedSongThatLeavesRefusesTheWholeReplacement)
{
    Session session;
    const std::int32_t untitled = session.addSong(song("/m/u.mp3", ""));
    const std::int32_t kept = session.addSong(song("/m/k.mp3"));
    const std::int32_t singer = session.addSinger("Anna");
    session.enqueueForSinger(untitled, singer);
    const std::int32_t queued = session.enqueueForSinger(kept, singer);
    session.advance();
    session.advance(); // the untitled song is played, the kept one on stage
    ASSERT_EQ(session.history().size(), 1u);
    const Revisions before = revisions(session);

    try {
        session.replaceLibrary({song("/m/k.mp3", "new"), song("/m/n.mp3")});
        FAIL() << "replacement accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Library replacement leaves the event failing its state invariants");
    }
    EXPECT_EQ(libraryPaths(session), (std::vector<std::string>{"/m/u.mp3", "/m/k.mp3"}));
    EXPECT_EQ(libraryIds(session), (std::vector<std::int32_t>{untitled, kept}));
    EXPECT_EQ(session.findSongByPath("/m/k.mp3")->title, "T");
    EXPECT_EQ(session.nextSongId(), 3) << "the counter is put back";
    ASSERT_NE(session.current(), nullptr);
    EXPECT_EQ(session.current()->id, queued);
    EXPECT_EQ(session.history()[0].song.id, untitled);
    EXPECT_EQ(revisions(session), (Revisions{before.singer + 1, before.queue + 1, before.history + 1}))
        << "the refused event still counts its bumps";
}

TEST(SessionReplacement, ScanFolderAddsAndUpdates)
{
    TempDir dir;
    writeFile(dir / "lib/Artist - One.mp3", mp3Bytes());
    writeFile(dir / "lib/Artist - Two.mp3", mp3Bytes());
    fs::create_directories(dir / "empty");
    Session session;
    const std::int32_t own = session.addSong(song("/elsewhere/own.mp3"));
    const Revisions before = revisions(session);

    EXPECT_EQ(session.scanFolder((dir / "empty").string()), 0);
    EXPECT_EQ(revisions(session), before) << "an empty scan changes nothing";
    EXPECT_EQ(session.songs().size(), 1u);

    EXPECT_EQ(session.scanFolder((dir / "lib").string()), 2);
    ASSERT_EQ(session.songs().size(), 3u);
    EXPECT_EQ(session.songs()[0].id, own);
    const std::vector<std::int32_t> ids = libraryIds(session);
    EXPECT_EQ(session.scanFolder((dir / "lib").string()), 2) << "found again, not added again";
    EXPECT_EQ(libraryIds(session), ids);

    EXPECT_THROW(session.scanFolder((dir / "missing").string()), std::exception);
    EXPECT_EQ(libraryIds(session), ids);
}

TEST(SessionReplacement, EmptyFolderDoesNotWipeALibrary)
{
    TempDir dir;
    fs::create_directories(dir / "mount");
    writeFile(dir / "lib/Artist - One.mp3", mp3Bytes());
    Event event;
    const Revisions before = revisions(event.session);
    try {
        event.session.replaceLibraryFromFolder((dir / "mount").string());
        FAIL() << "empty scan accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Media folder holds no songs; the present library is kept");
    }
    EXPECT_EQ(event.session.songs().size(), 3u);
    EXPECT_EQ(event.session.queue().size(), 2u);
    EXPECT_NE(event.session.current(), nullptr);
    EXPECT_EQ(revisions(event.session), before);

    EXPECT_EQ(event.session.replaceLibraryFromFolder((dir / "lib").string()), 1);
    EXPECT_EQ(event.session.songs().size(), 1u);
    EXPECT_TRUE(event.session.queue().empty());
    EXPECT_EQ(event.session.current(), nullptr);

    Session empty;
    EXPECT_EQ(empty.replaceLibraryFromFolder((dir / "mount").string()), 0) << "nothing to lose";
    EXPECT_TRUE(empty.songs().empty());
}

TEST(SessionReplacement, IndexedFolderReportsRebuildAndRefusesAnEmptyRoot)
{
    TempDir dir;
    writeFile(dir / "lib/Artist - One.mp3", mp3Bytes());
    fs::create_directories(dir / "mount");
    Session session;
    bool rebuilt = false;
    EXPECT_EQ(session.loadOrRebuildIndexedFolder((dir / "lib").string(), (dir / "lib.cache").string(), &rebuilt,
                                                 MediaIndexCacheMode::Verified, {}),
              1);
    EXPECT_TRUE(rebuilt);
    EXPECT_EQ(session.loadOrRebuildIndexedFolder((dir / "lib").string(), (dir / "lib.cache").string(), &rebuilt,
                                                 MediaIndexCacheMode::Verified, {}),
              1);
    EXPECT_FALSE(rebuilt) << "the second load comes from the cache";
    EXPECT_THROW(session.loadOrRebuildIndexedFolder((dir / "mount").string(), (dir / "mount.cache").string(),
                                                    nullptr, MediaIndexCacheMode::Rebuild, {}),
                 std::runtime_error);
    EXPECT_EQ(session.songs().size(), 1u);
}

} // namespace
} // namespace fenk::core
