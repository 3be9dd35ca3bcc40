#include "core/media/media_library.h"

#include "core/zip/karaoke_zip.h"
#include "core/media/tests/media_fixture.h"
#include "core/media/media_library_internal.h"
#include "core/primitives/primitive_diagnostics.h"
#include "core/text/text_normalization.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace fenk::core {
namespace {

using namespace fenk::core::testing;

TEST(SongNaming, ParseSongName)
{
    struct Case {
        const char* name;
        std::string input;
        std::string artist;
        std::string title;
    };
    const Case kCases[] = {
        {"catalogue code skipped", "SC8125-01 - Artist - Title", "Artist", "Title"},
        {"digit run is a catalogue code", "12345 - Artist - Title", "Artist", "Title"},
        {"later parts join the title", "Artist - Title - Live", "Artist", "Title - Live"},
        {"two parts never skip a code", "SC8125-01 - Title", "SC8125-01", "Title"},
        {"letters and digits without separator are not a code", "AB12 - Artist - Title", "AB12", "Artist - Title"},
        {"double hyphen", "Artist -- Title", "Artist", "Title"},
        {"slash", "Artist / Title", "Artist", "Title"},
        {"bar", "Artist | Title", "Artist", "Title"},
        {"empty middle parts are skipped", "Artist -  - Title", "Artist", "Title"},
        {"nothing after the hyphen", "Artist -", "", "Artist -"},
        {"by", "Hello by Singer", "Singer", "Hello"},
        {"By in any case", "Walk By Night", "Night", "Walk"},
        {"no space-delimited by", "Goodbye", "", "Goodbye"},
        {"only the first by is used", "Stand By Me by Ben", "Me by Ben", "Stand"},
        {"underscore pair", "Artist_Title", "Artist", "Title"},
        {"hyphen pair", "Artist-Title", "Artist", "Title"},
        {"three hyphen parts are a title", "Up-Down-Song", "", "Up-Down-Song"},
        {"unsupported characters cleaned", "Song: Live?", "", "Song Live"},
        {"only question marks", "???", "", ""},
        {"controls become spaces before splitting", "Artist\t-\tTitle", "Artist", "Title"},
        {"surrounding spaces", "   Artist - Title  ", "Artist", "Title"},
        {"empty", "", "", ""},
        {"multi-byte text kept", "Bj\xC3\xB6rk - J\xC3\xB3ga", "Bj\xC3\xB6rk", "J\xC3\xB3ga"},
    };
    for (const Case& c : kCases) {
        const media::ParsedName got = media::parseSongName(c.input);
        EXPECT_EQ(got.artist, c.artist) << c.name;
        EXPECT_EQ(got.title, c.title) << c.name;
    }
}

TEST(SongNaming, Helpers)
{
    EXPECT_EQ(media::trim("\x01 a b \x7F"), "a b");
    EXPECT_EQ(media::collapseUnsupportedMediaSetCharacters("a<>:\"\\|?*b"), "a b");
    EXPECT_EQ(media::splitBySeparator(" a -  - b ", " - "), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(media::splitBySeparator("a", " - "), (std::vector<std::string>{"a"}));
    EXPECT_EQ(media::splitBySeparator("a - ", " - "), (std::vector<std::string>{"a", ""}));
}

TEST(SongBuilders, KnownMediaPaths)
{
    TempDir dir;
    const Song song = songFromKnownMediaPaths(7, dir / "sub/../[SC] Artist - Title.mp3", dir / "x/./a.cdg");
    EXPECT_EQ(song.id, 7);
    EXPECT_EQ(song.path, pathToUtf8(dir / "[SC] Artist - Title.mp3")) << "lexically normal";
    EXPECT_EQ(song.artist, "Artist");
    EXPECT_EQ(song.title, "Title");
    EXPECT_EQ(song.format, "mp3");
    EXPECT_EQ(song.karaokeProvider, "SC");
    EXPECT_EQ(song.cdgPath, pathToUtf8(dir / "x/a.cdg"));
    EXPECT_EQ(song.archiveIdentity, nullptr);

    const Song noCdg = songFromKnownMediaPaths(1, dir / "????.mkv", {});
    EXPECT_EQ(noCdg.title, "????") << "a title that cleans to nothing falls back to the raw stem";
    EXPECT_EQ(noCdg.cdgPath, "");
    EXPECT_EQ(noCdg.format, "mkv");

    const Song unknown = songFromKnownMediaPaths(1, dir / "missing.dat", {});
    EXPECT_EQ(unknown.format, "") << "no extension row and nothing to sniff";
}

TEST(SongBuilders, BackslashInLinuxNames)
{
    TempDir dir;
    const fs::path media = dir / "A\\B - Song.mp3";
    writeFile(media, mp3Bytes());
    const Song fromPath = songFromPath(1, media, false);
    EXPECT_EQ(fromPath.artist, "B");
    EXPECT_EQ(fromPath.title, "Song");
    EXPECT_EQ(fromPath.path, pathToUtf8(media));
    const Song known = songFromKnownMediaPaths(1, media, {});
    EXPECT_EQ(known.artist, "A B");
    EXPECT_EQ(known.title, "Song");
}

TEST(SongBuilders, FromPathResolvesAndPairs)
{
    TempDir dir;
    writeFile(dir / "real/Song.mp3", mp3Bytes());
    writeFile(dir / "real/SONG.CDG", cdgBytes(2));
    fs::create_directory_symlink(dir / "real", dir / "via");
    const Song song = songFromPath(3, dir / "via/./Song.mp3", true);
    EXPECT_EQ(song.path, pathToUtf8(dir / "real/Song.mp3")) << "weakly canonical";
    EXPECT_EQ(song.cdgPath, pathToUtf8(dir / "real/SONG.CDG"));
    EXPECT_EQ(songFromPath(3, dir / "via/Song.mp3", false).cdgPath, "");

    const Song missing = songFromPath(4, dir / "nowhere/Artist - Gone.mp3", true);
    EXPECT_EQ(missing.title, "Gone");
    EXPECT_EQ(missing.cdgPath, "") << "an unlistable folder pairs nothing";
}

TEST(SongBuilders, AssumingCdgPair)
{
    const Song song = songFromPathAssumingCdgPair(2, "/m/a.mp3");
    EXPECT_EQ(song.cdgPath, "/m/a.cdg");
    EXPECT_EQ(expectedCdgPath("/m/a.b.mp3"), "/m/a.b.cdg");
    EXPECT_EQ(expectedCdgPath("/m/a"), "/m/a.cdg");
}

TEST(SongBuilders, UltraStarSongsNameThemselves)
{
    TempDir dir;
    writeFile(dir / "song.mp3", mp3Bytes());
    writeFile(dir / "Other - Name.txt", ultraStarText("Song", "Band", "song.mp3"));
    writeFile(dir / "Other - Name.cdg", cdgBytes(1));
    writeFile(dir / "Other - Name.json",
              media::songMetadataSidecarDocument("Sidecar", "Sidecar", pathToUtf8(dir / "Other - Name.txt"), false, "OK"));
    for (const Song& song : {songFromKnownMediaPaths(1, dir / "Other - Name.txt", dir / "Other - Name.cdg"),
                             songFromPath(1, dir / "Other - Name.txt", true)}) {
        EXPECT_EQ(song.title, "Song");
        EXPECT_EQ(song.artist, "Band");
        EXPECT_EQ(song.format, "ultrastar");
        EXPECT_EQ(song.cdgPath, "");
    }
    writeFile(dir / "bad.txt", "no header");
    EXPECT_THROW(songFromKnownMediaPaths(1, dir / "bad.txt", {}), std::invalid_argument);
}

TEST(SongBuilders, KaraokeZipIdentity)
{
    TempDir dir;
    fs::copy_file(fs::path(FENK_SOURCE_DIR) / "fuzz/seeds/karaoke_zip/stored-pair.zip", dir / "Artist - Song.ZIP");
    const Song song = songFromKnownMediaPaths(1, dir / "Artist - Song.ZIP", dir / "Artist - Song.cdg");
    ASSERT_NE(song.archiveIdentity, nullptr);
    EXPECT_EQ(song.archiveIdentity->audioName, "a.mp3");
    EXPECT_EQ(song.archiveIdentity->graphicsName, "a.cdg");
    EXPECT_EQ(song.format, "zip");
    EXPECT_EQ(*karaokeZipIdentityForPath(dir / "Artist - Song.ZIP"), *song.archiveIdentity);
}

TEST(SongBuilders, ZipThatIsALinkIsRefused)
{
    TempDir dir;
    writeFile(dir / "real.bin", "PK");
    fs::create_symlink(dir / "real.bin", dir / "Song.ZIP");
    for (const auto& build : std::initializer_list<std::function<Song()>>{
             [&] { return songFromKnownMediaPaths(1, dir / "Song.ZIP", {}); },
             [&] { return songFromPathAssumingCdgPair(1, dir / "Song.ZIP"); },
         }) {
        try {
            build();
            ADD_FAILURE() << "expected a refusal";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "Karaoke ZIP must be a regular file");
        }
    }
    EXPECT_EQ(karaokeZipIdentityForPath(dir / "Song.mp3"), nullptr);
}

TEST(SongBuilders, ProviderSplitRejectionNamesByRawStem)
{
    TempDir dir;
    PrimitiveDiagnostics diagnostics;
    Song song;
    {
        PrimitiveDiagnosticScope scope(diagnostics);
        song = songFromKnownMediaPaths(1, dir / "Bad\xFF - Name.mp3", {});
    }
    EXPECT_EQ(song.title, "Bad\xFF - Name");
    EXPECT_EQ(song.artist, "");
    EXPECT_EQ(diagnostics.first.target, 41u);
    EXPECT_EQ(diagnostics.first.reason, 10u);
}

} // namespace
} // namespace fenk::core
