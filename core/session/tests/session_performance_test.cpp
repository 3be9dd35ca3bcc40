#include "core/session/session.h"

#include "core/zip/karaoke_zip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace fenk::core {
namespace {

Song song(std::string path, std::string title = "T")
{
    Song made;
    made.path = std::move(path);
    made.title = std::move(title);
    return made;
}

// Songs 1..3, singers Ann (1) and Bob (2), queue Ann/song 1 (1), Bob/song 2 (2).
Session smallEvent()
{
    Session session;
    session.addSong(song("/m/one.mp3", "One"));
    session.addSong(song("/m/two.mp3", "Two"));
    session.addSong(song("/m/three.zip", "Three"));
    session.addSinger("Ann");
    session.addSinger("Bob");
    session.enqueueForSinger(1, 1);
    session.enqueueForSinger(2, 2);
    return session;
}

Session onStage(std::int32_t status)
{
    Session session = smallEvent();
    session.activateQueuedEntry(1);
    if (status != kPlaybackStopped) {
        session.play();
    }
    if (status == kPlaybackPaused) {
        session.pause();
    }
    return session;
}

Session withHistory()
{
    Session session = onStage(kPlaybackStopped);
    session.advance();
    return session;
}

std::shared_ptr<const KaraokeZipIdentity> identity(std::string audio, std::string graphics)
{
    auto made = std::make_shared<KaraokeZipIdentity>();
    made->audioName = std::move(audio);
    made->audioCrc32 = 1;
    made->audioSize = 100;
    made->graphicsName = std::move(graphics);
    made->graphicsCrc32 = 2;
    made->graphicsSize = 200;
    return made;
}

struct Bumps {
    std::uint64_t singer;
    std::uint64_t queue;
    std::uint64_t history;
};

TEST(SessionRevisions, Cases)
{
    struct Case {
        const char* name;
        std::function<Session()> setup;
        std::function<bool(Session&)> run;
        bool want;
        Bumps bumps;
    };
    const auto idle = [] { return smallEvent(); };
    const Case kCases[] = {
        {"addSinger bumps singers", idle, [](Session& s) { return s.addSinger("Cy") != 0; }, true, {1, 0, 0}},
        {"updateSinger refused still bumps", idle, [](Session& s) { return s.updateSinger(9, "X"); }, false, {1, 1, 0}},
        {"deleteSinger bumps singers and queue", idle, [](Session& s) { return s.deleteSinger(1); }, true, {1, 1, 0}},
        {"moveSingerBefore onto itself", idle, [](Session& s) { return s.moveSingerBefore(1, 1); }, true, {1, 0, 0}},
        {"enqueueForSinger refused still bumps", idle, [](Session& s) { return s.enqueueForSinger(9, 1) != 0; }, false, {0, 1, 0}},
        {"enqueue bumps through its parts", idle, [](Session& s) { return s.enqueue(1, "Cy") != 0; }, true, {1, 1, 0}},
        {"enqueue refused before any bump", idle, [](Session& s) { return s.enqueue(9, "Cy") != 0; }, false, {0, 0, 0}},
        {"clearQueue", idle, [](Session& s) { s.clearQueue(); return true; }, true, {0, 1, 0}},
        {"setQueuedEntryPartners change", idle, [](Session& s) { const std::int32_t p[] = {2}; return s.setQueuedEntryPartners(1, p); }, true, {0, 1, 0}},
        {"setQueuedEntryPartners no change", idle, [](Session& s) { return s.setQueuedEntryPartners(1, {}); }, false, {0, 0, 0}},
        {"activateQueuedEntry", idle, [](Session& s) { return s.activateQueuedEntry(2); }, true, {0, 1, 0}},
        {"advance with a current entry", [] { return onStage(kPlaybackStopped); }, [](Session& s) { return s.advance(); }, true, {0, 1, 1}},
        {"advance with nothing on stage", idle, [](Session& s) { return s.advance(); }, true, {0, 1, 0}},
        {"previous refused still bumps both", idle, [](Session& s) { return s.previous(); }, false, {0, 1, 1}},
        {"restoreHistoryEntry appends", idle, [](Session& s) { return s.restoreHistoryEntry(1, 1, "", 5); }, true, {0, 0, 1}},
        {"restoreHistoryEntry refused early", idle, [](Session& s) { return s.restoreHistoryEntry(1, -1, "", 5); }, false, {0, 0, 0}},
        {"resetEvent bumps all three", idle, [](Session& s) { s.resetEvent(); return true; }, true, {1, 1, 1}},
        {"setMusicVolume bumps nothing", idle, [](Session& s) { s.setMusicVolume(0.3); return true; }, true, {0, 0, 0}},
        // The status and the current entry are what a now-playing view shows,
        // so changing them must be visible through the queue revision.
        {"restoreCurrent bumps the queue", idle, [](Session& s) { return s.restoreCurrent(3, 2); }, true, {0, 1, 0}},
        {"restoreCurrent refused bumps nothing", idle, [](Session& s) { return s.restoreCurrent(9, 2); }, false, {0, 0, 0}},
        {"clearCurrent with an entry on stage", [] { return onStage(kPlaybackPlaying); }, [](Session& s) { s.clearCurrent(); return true; }, true, {0, 1, 0}},
        {"clearCurrent with nothing to clear", idle, [](Session& s) { s.clearCurrent(); return true; }, true, {0, 0, 0}},
        {"play bumps the queue", [] { return onStage(kPlaybackStopped); }, [](Session& s) { return s.play(); }, true, {0, 1, 0}},
        {"play while playing changes nothing", [] { return onStage(kPlaybackPlaying); }, [](Session& s) { return s.play(); }, true, {0, 0, 0}},
        {"play from paused bumps", [] { return onStage(kPlaybackPaused); }, [](Session& s) { return s.play(); }, true, {0, 1, 0}},
        {"play without an entry", idle, [](Session& s) { return s.play(); }, false, {0, 0, 0}},
        {"pause while playing bumps", [] { return onStage(kPlaybackPlaying); }, [](Session& s) { s.pause(); return true; }, true, {0, 1, 0}},
        {"pause while stopped changes nothing", [] { return onStage(kPlaybackStopped); }, [](Session& s) { s.pause(); return true; }, true, {0, 0, 0}},
        {"stop while paused bumps", [] { return onStage(kPlaybackPaused); }, [](Session& s) { s.stop(); return true; }, true, {0, 1, 0}},
        {"stop while stopped changes nothing", [] { return onStage(kPlaybackStopped); }, [](Session& s) { s.stop(); return true; }, true, {0, 0, 0}},
        {"restoreHistoryPartners", [] { return withHistory(); }, [](Session& s) { const Singer p[] = {{0, "Guest"}}; return s.restoreHistoryPartners(1, p); }, true, {0, 0, 1}},
        {"restoreCurrentPartners", [] { return onStage(kPlaybackStopped); }, [](Session& s) { return s.restoreCurrentPartners({}); }, true, {0, 1, 0}},
    };
    for (const Case& c : kCases) {
        Session session = c.setup();
        const Bumps before{session.singerRevision(), session.queueRevision(), session.historyRevision()};
        EXPECT_EQ(c.run(session), c.want) << c.name;
        EXPECT_EQ(session.singerRevision() - before.singer, c.bumps.singer) << c.name;
        EXPECT_EQ(session.queueRevision() - before.queue, c.bumps.queue) << c.name;
        EXPECT_EQ(session.historyRevision() - before.history, c.bumps.history) << c.name;
    }
}

TEST(SessionHistory, KeepsTheNewestEntries)
{
    Session session = smallEvent();
    HistoryEntry played;
    played.song = *session.findSong(1);
    for (std::size_t n = 0; n < kMaxSessionHistoryEntries; ++n) {
        ASSERT_TRUE(session.appendHistoryEntry(played));
    }
    EXPECT_EQ(session.history().size(), 100000u);
    EXPECT_EQ(session.history().front().id, 1);
    played.id = 5;
    ASSERT_TRUE(session.appendHistoryEntry(played));
    EXPECT_EQ(session.history().size(), 100000u) << "the 100001st drops the oldest";
    EXPECT_EQ(session.history().front().id, 2);
    EXPECT_EQ(session.history().back().id, 100001) << "the carried id is overwritten; ids keep increasing";
}

TEST(SessionHistory, RestoreHistoryEntryBindsOrKeepsUnbound)
{
    struct Case {
        const char* name;
        Song given;
        std::int32_t singerId;
        std::string singerName;
        double playedAt;
        bool want;
        std::int32_t songId;
        std::string title;
        std::string singer;
    };
    Song byIdWrongPath = song("/m/moved.mp3", "Moved");
    byIdWrongPath.id = 1;
    Song byPath = song("/m/two.mp3", "Stale title");
    byPath.id = 40;
    const double inf = std::numeric_limits<double>::infinity();
    const Case kCases[] = {
        {"bound by path when the id names another path", byPath, 1, "Zed", 3, true, 2, "Two", "Zed"},
        {"unbound song keeps its title", byIdWrongPath, 1, "", 3, true, 0, "Moved", "Ann"},
        {"unbound without a title takes the file stem", song("/x/Gone Song.mp3", ""), 0, "", 0, true, 0, "Gone Song", "Singer"},
        {"unbound without a stem is an unknown song", song("/x/", ""), 0, " ", 1, true, 0, "Unknown song", "Singer"},
        {"a deleted singer's id with no name", song("/m/one.mp3"), 77, "\t", 2, true, 1, "One", "Singer"},
        {"an empty path is refused", song(""), 1, "", 1, false, 0, "", ""},
        {"a negative singer id is refused", song("/m/one.mp3"), -1, "", 1, false, 0, "", ""},
        {"played at NaN is refused", song("/m/one.mp3"), 1, "", std::nan(""), false, 0, "", ""},
        {"played at infinity is refused", song("/m/one.mp3"), 1, "", inf, false, 0, "", ""},
        {"played at -1 is refused", song("/m/one.mp3"), 1, "", -1, false, 0, "", ""},
    };
    for (const Case& c : kCases) {
        Session session = smallEvent();
        EXPECT_EQ(session.restoreHistoryEntry(c.given, c.singerId, c.singerName, c.playedAt), c.want) << c.name;
        if (!c.want) {
            EXPECT_TRUE(session.history().empty()) << c.name;
            continue;
        }
        ASSERT_EQ(session.history().size(), 1u) << c.name;
        const HistoryEntry& entry = session.history().back();
        EXPECT_EQ(entry.song.id, c.songId) << c.name;
        EXPECT_EQ(entry.song.title, c.title) << c.name;
        EXPECT_EQ(entry.singer, c.singer) << c.name;
        EXPECT_EQ(entry.singerId, c.singerId) << c.name;
        EXPECT_EQ(entry.playedAt, c.playedAt) << c.name;
    }
}

TEST(SessionArchiveIdentity, Cases)
{
    struct Case {
        const char* name;
        std::string path;
        std::shared_ptr<const KaraokeZipIdentity> identity;
        bool want;
    };
    const Case kCases[] = {
        {"a .zip path", "/m/song.zip", identity("a.mp3", "a.cdg"), true},
        {"the extension in capitals", "/m/SONG.ZIP", identity("a.mp3", "a.cdg"), true},
        {"an .mp3 path", "/m/song.mp3", identity("a.mp3", "a.cdg"), false},
        {"two members of the same name", "/m/song.zip", identity("a.mp3", "a.mp3"), false},
        {"an empty member name", "/m/song.zip", identity("", "a.cdg"), false},
        {"no identity", "/m/song.zip", nullptr, false},
    };
    for (const Case& c : kCases) {
        Session session;
        const std::int32_t songId = session.addSong(song(c.path));
        const std::int32_t singerId = session.addSinger("Ann");
        const std::int32_t queued = session.enqueueForSinger(songId, singerId);
        session.restoreCurrent(songId, singerId);
        session.restoreHistoryEntry(songId, singerId, "", 1);
        const std::int32_t historyId = session.history().back().id;

        EXPECT_EQ(session.restoreQueuedArchiveIdentity(queued, c.identity), c.want) << c.name;
        EXPECT_EQ(session.restoreCurrentArchiveIdentity(c.identity), c.want) << c.name;
        EXPECT_EQ(session.restoreHistoryArchiveIdentity(historyId, c.identity), c.want) << c.name;
        const auto* want = c.want ? c.identity.get() : nullptr;
        EXPECT_EQ(session.queue()[0].song.archiveIdentity.get(), want) << c.name;
        EXPECT_EQ(session.current()->song.archiveIdentity.get(), want) << c.name;
        EXPECT_EQ(session.history().back().song.archiveIdentity.get(), want) << c.name;
        EXPECT_EQ(session.findSong(songId)->archiveIdentity, nullptr) << "the library song is not touched";
    }

    Session playing = onStage(kPlaybackPlaying);
    EXPECT_FALSE(playing.restoreCurrentArchiveIdentity(identity("a.mp3", "a.cdg")));
    Session none = smallEvent();
    EXPECT_FALSE(none.restoreQueuedArchiveIdentity(99, identity("a.mp3", "a.cdg")));
    EXPECT_FALSE(none.restoreHistoryArchiveIdentity(99, identity("a.mp3", "a.cdg")));
}

TEST(SessionPlayback, VolumeAndStatus)
{
    struct Case {
        const char* name;
        double volume;
        double want;
    };
    const Case kCases[] = {
        {"1.5 is clamped to 1", 1.5, 1.0},
        {"-0.2 is clamped to 0", -0.2, 0.0},
        {"NaN is ignored", std::nan(""), 0.85},
        {"infinity is ignored", std::numeric_limits<double>::infinity(), 0.85},
        {"0.4 is kept", 0.4, 0.4},
    };
    for (const Case& c : kCases) {
        Session session;
        session.setMusicVolume(c.volume);
        EXPECT_EQ(session.playbackState().musicVolume, c.want) << c.name;
    }
}

} // namespace
} // namespace fenk::core
