#include "core/session/session.h"

#include "core/media/tests/media_fixture.h"
#include "core/primitives/primitive_diagnostics.h"
#include "core/text/text_normalization.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fenk::core {
namespace {

using testing::TempDir;
using testing::cdgBytes;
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

std::vector<std::string> paths(const std::vector<Song>& songs)
{
    std::vector<std::string> out;
    for (const Song& each : songs) {
        out.push_back(each.path);
    }
    return out;
}

TEST(SessionLibrary, FreshSession)
{
    const Session session;
    EXPECT_EQ(session.singerRevision(), 1u);
    EXPECT_EQ(session.queueRevision(), 1u);
    EXPECT_EQ(session.historyRevision(), 1u);
    EXPECT_EQ(session.nextSongId(), 1);
    EXPECT_EQ(session.nextSingerId(), 1);
    EXPECT_EQ(session.nextQueueEntryId(), 1);
    EXPECT_EQ(session.nextHistoryEntryId(), 1);
    EXPECT_EQ(session.playbackState().musicVolume, 0.85);
    EXPECT_EQ(session.playbackState().status, kPlaybackStopped);
    EXPECT_TRUE(session.songs().empty());
    EXPECT_TRUE(session.singers().empty());
    EXPECT_TRUE(session.queue().empty());
    EXPECT_TRUE(session.history().empty());
    EXPECT_EQ(session.current(), nullptr);
    EXPECT_EQ(session.providerSongCount(), 0u);
    EXPECT_EQ(session.findSong(1), nullptr);
    EXPECT_EQ(session.findSongByPath(""), nullptr);
}

TEST(SessionLibrary, TrimControlWhitespace)
{
    struct Case {
        const char* name;
        std::string input;
        std::string want;
    };
    const Case kCases[] = {
        {"tab and line feed become spaces, outer ones go", "\tAnna\nMaria  ", "Anna Maria"},
        {"space, DEL, space is empty", std::string(" \x7F "), ""},
        {"inner runs of spaces stay", "a   b", "a   b"},
        {"only control bytes is empty", std::string("\x01\x02\x1F"), ""},
        {"bytes from 0x80 are not white space", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
        {"inner control byte becomes one space", std::string("a\x01" "b"), "a b"},
        {"empty stays empty", "", ""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(detail::trimControlWhitespace(c.input), c.want) << c.name;
    }
}

TEST(SessionLibrary, AvailableSessionId)
{
    struct Case {
        const char* name;
        std::int32_t counter;
        std::int32_t want;
    };
    const Case kCases[] = {
        {"0 is exhausted", 0, 0},
        {"negative is exhausted", -7, 0},
        {"1 is the first id", 1, 1},
        {"the largest id is handed out", 2147483646, 2147483646},
        {"one past the largest is exhausted", 2147483647, 0},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(detail::availableSessionId(c.counter), c.want) << c.name;
    }
}

TEST(SessionLibrary, AddSongRefusals)
{
    Session session;
    PrimitiveDiagnostics diagnostics;
    {
        PrimitiveDiagnosticScope scope(diagnostics);
        EXPECT_EQ(session.addSong(song("")), 0) << "empty path";
        EXPECT_EQ(session.addSong(song("/m/a.mp3", "T", "TOOLONG")), 0) << "provider of 7 letters";
        EXPECT_EQ(diagnostics.rejected, 0u) << "a well-formed code that is too long records nothing";
        EXPECT_EQ(session.addSong(song("/m/a.mp3", "T", "\xFF")), 0) << "provider not UTF-8";
    }
    EXPECT_EQ(diagnostics.first.target, static_cast<std::uint32_t>(PrimitiveTarget::KaraokeProvider));
    EXPECT_TRUE(session.songs().empty());
    EXPECT_EQ(session.nextSongId(), 1) << "no id was used";
}

TEST(SessionLibrary, AddSongStoresNormalisedProviderAndUpdatesByPath)
{
    Session session;
    const std::int32_t first = session.addSong(song("/m/a.mp3", "Old", " sc "));
    const std::int32_t second = session.addSong(song("/m/b.mp3", "B"));
    ASSERT_EQ(first, 1);
    ASSERT_EQ(second, 2);
    EXPECT_EQ(session.findSong(first)->karaokeProvider, "SC") << "stored normalised, not as given";
    EXPECT_EQ(session.providerSongCount(), 1u);

    Song update = song("/m/a.mp3", "New");
    update.id = 77;
    update.artist = "Someone";
    update.format = "zip";
    update.cdgPath = "/m/a.cdg";
    EXPECT_EQ(session.addSong(update), first) << "the existing id, the given one ignored";
    ASSERT_EQ(session.songs().size(), 2u);
    const Song& stored = session.songs()[0];
    EXPECT_EQ(stored.path, "/m/a.mp3") << "the path keeps its place";
    EXPECT_EQ(stored.title, "New");
    EXPECT_EQ(stored.artist, "Someone");
    EXPECT_EQ(stored.format, "zip");
    EXPECT_EQ(stored.cdgPath, "/m/a.cdg");
    EXPECT_EQ(stored.karaokeProvider, "");
    EXPECT_EQ(session.providerSongCount(), 0u) << "an empty provider after a non-empty one";
    EXPECT_EQ(session.nextSongId(), 3);

    EXPECT_EQ(session.addSong(song("/m/b.mp3", "B", "zm")), second);
    EXPECT_EQ(session.providerSongCount(), 1u);
}

TEST(SessionLibrary, PathsCompareAsBytes)
{
    Session session;
    // Added out of order, so every lookup depends on the index being sorted.
    const std::vector<std::string> added = {"/m/b", "/m/a", "/m/ab", "/m/B", "/m/a/", "/m/\xC3\xA9", "/m/"};
    for (const std::string& path : added) {
        ASSERT_NE(session.addSong(song(path)), 0) << path;
    }
    EXPECT_EQ(session.songs().size(), added.size()) << "paths differing by case are different songs";
    for (std::size_t at = 0; at < added.size(); ++at) {
        const Song* found = session.findSongByPath(added[at]);
        ASSERT_NE(found, nullptr) << added[at];
        EXPECT_EQ(found->id, static_cast<std::int32_t>(at + 1)) << added[at];
        EXPECT_EQ(session.findSong(found->id), found);
    }
    EXPECT_EQ(session.findSongByPath("/m/A"), nullptr);
    EXPECT_EQ(session.findSongByPath("/m/a/x"), nullptr);
    EXPECT_EQ(session.findSongByPath("/m"), nullptr);
    EXPECT_EQ(session.findSong(0), nullptr);
    EXPECT_EQ(session.findSong(8), nullptr);
}

TEST(SessionLibrary, AddSongFromFile)
{
    TempDir dir;
    writeFile(dir / "Artist - Title.mp3", mp3Bytes());
    writeFile(dir / "Artist - Title.cdg", cdgBytes(4));
    const std::string media = pathToUtf8(dir / "Artist - Title.mp3");
    const std::string cdg = pathToUtf8(dir / "Artist - Title.cdg");

    Session fromFile;
    const std::int32_t id = fromFile.addSong(media, "  ", "Ignored", "");
    ASSERT_EQ(id, 1);
    const Song* named = fromFile.findSong(id);
    EXPECT_EQ(named->title, "Title") << "an empty title takes the file's names";
    EXPECT_EQ(named->artist, "Artist") << "the artist argument is not used";
    EXPECT_EQ(named->format, "mp3");
    EXPECT_EQ(named->cdgPath, cdg);

    Session formatOnly;
    formatOnly.addSong(media, "", "", " mp3+g ");
    EXPECT_EQ(formatOnly.songs()[0].format, "mp3+g") << "a given format replaces the file's";

    // The path as given, not resolved: the "." stays.
    const std::string dotted = pathToUtf8(dir.path()) + "/./Artist - Title.mp3";
    Session overridden;
    overridden.addSong(dotted, "\tMy Title", "Me\n", "");
    const Song& given = overridden.songs()[0];
    EXPECT_EQ(given.path, dotted);
    EXPECT_EQ(given.title, "My Title");
    EXPECT_EQ(given.artist, "Me");
    EXPECT_EQ(given.format, "") << "an empty format is stored as given";
    EXPECT_EQ(given.cdgPath, cdg);

    EXPECT_EQ(overridden.addSong("", "T", "A", "mp3"), 0);
}

TEST(SessionLibrary, Search)
{
    Session session;
    for (const char* path : {"/m/Queen - Bohemian Rhapsody.mp3", "/other/Bohemian Like You.mp3",
                             "/m/ABBA - Waterloo.mp3", "/m/queen - rhapsody live.mp3",
                             "/queen/Bohemian/nothing.mp3"}) {
        session.addSong(song(path));
    }
    EXPECT_EQ(paths(session.search("", 0)).size(), 5u);
    EXPECT_EQ(paths(session.search("", 0))[2], "/m/ABBA - Waterloo.mp3") << "library order";
    EXPECT_EQ(paths(session.search("queen rhapsody", 0)),
              (std::vector<std::string>{"/m/Queen - Bohemian Rhapsody.mp3", "/m/queen - rhapsody live.mp3"}));
    EXPECT_EQ(paths(session.search("bohemian", 2)),
              (std::vector<std::string>{"/m/Queen - Bohemian Rhapsody.mp3", "/other/Bohemian Like You.mp3"}))
        << "the limit stops the search; folder names are not searched";
    EXPECT_TRUE(session.search("queen bohemian nothing", 0).empty());
}

} // namespace
} // namespace fenk::core
