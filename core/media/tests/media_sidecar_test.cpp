#include "core/media/media_library.h"

#include "core/media/tests/media_fixture.h"
#include "core/media/media_library_internal.h"
#include "core/text/text_normalization.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fenk::core {
namespace {

using namespace fenk::core::testing;

std::vector<std::string> leftovers(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp") != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

Song pairedSong(const TempDir& dir, const std::string& stem, const std::string& extension = ".mp3")
{
    writeFile(dir / (stem + extension), mp3Bytes());
    writeFile(dir / (stem + ".cdg"), cdgBytes(1));
    return songFromKnownMediaPaths(0, dir / (stem + extension), dir / (stem + ".cdg"));
}

TEST(SongSidecar, PathAndEscaping)
{
    EXPECT_EQ(media::songMetadataSidecarPath("/m/Song.mp3"), fs::path("/m/Song.json"));
    EXPECT_EQ(media::songMetadataSidecarPath("/m/a.b.mp3"), fs::path("/m/a.b.json"));
    EXPECT_EQ(media::songMetadataSidecarPath("/m/plain"), fs::path("/m/plain.json"));
    EXPECT_EQ(media::metadataJsonEscape("a\tb\"c\x01\\\n\r\x7F\xC3\xA9"), "a\\tb\\\"c \\\\\\n\\r\x7F\xC3\xA9");
}

TEST(SongSidecar, DocumentBytes)
{
    EXPECT_EQ(media::songMetadataSidecarDocument("Art\"ist", "Ti\ttle", "/m/a.mp3", true, "BAD"),
              "{\n"
              "  \"schema\": \"fenk.song\",\n"
              "  \"version\": 1,\n"
              "  \"artist\": \"Art\\\"ist\",\n"
              "  \"songTitle\": \"Ti\\ttle\",\n"
              "  \"mediaPath\": \"/m/a.mp3\",\n"
              "  \"venueFavorite\": true,\n"
              "  \"filePairHealth\": \"BAD\"\n"
              "}\n");
}

TEST(SongSidecar, FirstScanWritesAndRoundTrips)
{
    TempDir dir;
    const Song song = pairedSong(dir, "Artist - Title");
    ensureSongMetadataSidecar(song);
    const std::string written = readFile(dir / "Artist - Title.json");
    EXPECT_EQ(written, media::songMetadataSidecarDocument("Artist", "Title", song.path, false, "OK"));
    const media::SongMetadataSidecar read = media::readSongMetadataSidecar(song.path, song.path);
    EXPECT_EQ(read.artist, "Artist");
    EXPECT_EQ(read.songTitle, "Title");
    EXPECT_EQ(read.mediaPath, song.path);
    EXPECT_EQ(read.filePairHealth, "OK");
    EXPECT_FALSE(read.venueFavorite);
    EXPECT_TRUE(leftovers(dir.path()).empty());

    Song unpaired = song;
    unpaired.cdgPath.clear();
    fs::remove(dir / "Artist - Title.json");
    ensureSongMetadataSidecar(unpaired);
    EXPECT_FALSE(fs::exists(dir / "Artist - Title.json")) << "only MP3+G pairs get sidecars";
}

TEST(SongSidecar, OperatorEditsSurvive)
{
    TempDir dir;
    const Song first = pairedSong(dir, "Artist - Title");
    const std::string edited = media::songMetadataSidecarDocument("The <Artist>", "", first.path, true, "BAD");
    writeFile(dir / "Artist - Title.json", edited);
    const Song again = songFromKnownMediaPaths(0, first.path, first.cdgPath);
    EXPECT_EQ(again.artist, "The Artist") << "the sidecar wins, cleaned";
    EXPECT_EQ(again.title, "Title") << "an empty songTitle keeps the file-name title";
    ensureSongMetadataSidecar(again);
    EXPECT_EQ(readFile(dir / "Artist - Title.json"), edited) << "a current sidecar is left as it is";
}

TEST(SongSidecar, StaleOrIncompleteSidecarsAreRewritten)
{
    TempDir dir;
    const Song song = pairedSong(dir, "Artist - Title");
    const fs::path sidecar = dir / "Artist - Title.json";

    writeFile(sidecar, media::songMetadataSidecarDocument("X", "Y", "/elsewhere/a.mp3", true, "BAD"));
    ensureSongMetadataSidecar(song);
    EXPECT_EQ(readFile(sidecar), media::songMetadataSidecarDocument("Artist", "Title", song.path, false, "OK"))
        << "a foreign document is replaced and its favourite lost";

    writeFile(sidecar, "{\"schema\": \"fenk.song\", \"version\": 1, \"mediaPath\": \"" + song.path +
                           "\", \"filePairHealth\": \"BAD\"}");
    ensureSongMetadataSidecar(song);
    EXPECT_EQ(readFile(sidecar), media::songMetadataSidecarDocument("Artist", "Title", song.path, false, "BAD"))
        << "a missing venueFavorite is added, the health carried over";

    writeFile(sidecar, "not json");
    ensureSongMetadataSidecar(song);
    EXPECT_EQ(readFile(sidecar), media::songMetadataSidecarDocument("Artist", "Title", song.path, false, "OK"));
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

TEST(SongSidecar, SizeBoundary)
{
    TempDir dir;
    const Song song = pairedSong(dir, "S");
    const fs::path sidecar = dir / "S.json";
    const std::string body = "{\"schema\": \"fenk.song\", \"version\": 1, \"mediaPath\": \"" + song.path +
                             "\", \"filePairHealth\": \"OK\", \"venueFavorite\": true, \"artist\": \"Kept\", \"pad\": \"";
    const std::string tail = "\"}";
    const std::string exact = body + std::string(1048576 - body.size() - tail.size(), 'p') + tail;
    writeFile(sidecar, exact);
    EXPECT_EQ(media::readSongMetadataSidecar(song.path, song.path).artist, "Kept");
    ensureSongMetadataSidecar(song);
    EXPECT_EQ(readFile(sidecar), exact);

    const std::string over = body + std::string(1048577 - body.size() - tail.size(), 'p') + tail;
    writeFile(sidecar, over);
    EXPECT_EQ(media::readSongMetadataSidecar(song.path, song.path).artist, "");
    ensureSongMetadataSidecar(song);
    EXPECT_EQ(readFile(sidecar), media::songMetadataSidecarDocument("", "S", song.path, false, "OK"))
        << "an oversized sidecar counts as absent";
}

TEST(SongSidecar, NeverThroughALinkNorOverASpecialFile)
{
    TempDir dir;
    const Song song = pairedSong(dir, "Song");
    const fs::path target = dir / "target.json";
    writeFile(target, media::songMetadataSidecarDocument("Linked", "Linked", song.path, true, "OK"));
    fs::create_symlink(target, dir / "Song.json");
    EXPECT_EQ(media::readSongMetadataSidecar(song.path, song.path).artist, "") << "a link is not read";
    ensureSongMetadataSidecar(song);
    EXPECT_TRUE(fs::is_symlink(dir / "Song.json"));
    EXPECT_EQ(readFile(target), media::songMetadataSidecarDocument("Linked", "Linked", song.path, true, "OK"));

    TempDir other;
    const Song piped = pairedSong(other, "Song");
    ASSERT_EQ(::mkfifo((other / "Song.json").c_str(), 0644), 0);
    EXPECT_EQ(media::readSongMetadataSidecar(piped.path, piped.path).artist, "") << "must not hang";
    ensureSongMetadataSidecar(piped);
    EXPECT_TRUE(fs::is_fifo(other / "Song.json"));
    EXPECT_TRUE(leftovers(other.path()).empty());
}

TEST(SongSidecar, NeverWrittenThroughAFolderSwappedForALink)
{
    // The walk saw real folders; one of them is swapped for a link to a
    // folder outside the media tree before the sidecar step.
    struct Case {
        const char* name;
        std::string songFolder; // below lib/
        std::string swapped;    // the folder below lib/ that becomes a link
        std::string victimFile; // where the link's target would get the sidecar
    };
    const Case kCases[] = {
        {"the song's own folder", "sub", "sub", "Song.json"},
        {"a folder above the song's", "sub/deeper", "sub", "deeper/Song.json"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path folder = dir / "lib" / c.songFolder;
        writeFile(folder / "Song.mp3", mp3Bytes());
        writeFile(folder / "Song.cdg", cdgBytes(1));
        const Song song = songFromKnownMediaPaths(0, folder / "Song.mp3", folder / "Song.cdg");
        const fs::path victim = dir / "victim";
        writeFile(victim / c.victimFile, "operator settings");
        fs::rename(dir / "lib" / c.swapped, dir / "moved");
        fs::create_directory_symlink(victim, dir / "lib" / c.swapped);

        ensureSongMetadataSidecar(song);
        EXPECT_EQ(readFile(victim / c.victimFile), "operator settings");
        std::size_t files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(victim)) {
            files += entry.is_regular_file() ? 1 : 0;
        }
        EXPECT_EQ(files, 1u) << "nothing else is written there either";
    }
}

TEST(SongSidecar, NameThatIsNotUtf8)
{
    // Old Latin-1 collections: the sidecar holds its texts repaired (one
    // space per invalid byte), is found current on the next scan, and what
    // the operator edits there survives. The song keeps its path's bytes.
    struct Case {
        const char* name;
        std::string stem;
        std::string wantDocumentTitle;
    };
    const Case kCases[] = {
        {"Latin-1 artist and title", "Caf\xE9 - Ol\xE9", "Caf  - Ol "},
        {"Latin-1 byte at the end", "Beyonc\xE9", "Beyonc "},
        {"Latin-1 byte inside a word", "Fran\xE7ois", "Fran ois"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Song song = pairedSong(dir, c.stem);
        EXPECT_EQ(song.path, pathToUtf8(dir / (c.stem + ".mp3")));
        const fs::path sidecar = dir / (c.stem + ".json");
        std::string repairedPath = song.path;
        detail::replaceInvalidUtf8(repairedPath);

        ensureSongMetadataSidecar(song);
        EXPECT_EQ(readFile(sidecar),
                  media::songMetadataSidecarDocument("", c.wantDocumentTitle, repairedPath, false, "OK"));
        struct stat first {};
        ASSERT_EQ(::stat(sidecar.c_str(), &first), 0);
        ensureSongMetadataSidecar(songFromKnownMediaPaths(0, song.path, song.cdgPath));
        struct stat second {};
        ASSERT_EQ(::stat(sidecar.c_str(), &second), 0);
        EXPECT_EQ(first.st_ino, second.st_ino) << "a current sidecar is not rewritten";

        const std::string edited = media::songMetadataSidecarDocument("Edited", "Title", repairedPath, true, "BAD");
        writeFile(sidecar, edited);
        const Song again = songFromKnownMediaPaths(0, song.path, song.cdgPath);
        EXPECT_EQ(again.artist, "Edited");
        EXPECT_EQ(again.title, "Title");
        ensureSongMetadataSidecar(again);
        EXPECT_EQ(readFile(sidecar), edited) << "the operator's edit survives";
        EXPECT_TRUE(leftovers(dir.path()).empty());
    }
}

TEST(SongSidecar, UnwritableFolderLeavesNothingAndDoesNotThrow)
{
    TempDir dir;
    const Song song = pairedSong(dir, "Song");
    ::chmod(dir.path().c_str(), 0555);
    EXPECT_EQ(runAsNobody([&] {
                  try {
                      ensureSongMetadataSidecar(song);
                  } catch (...) {
                      return 1;
                  }
                  return 0;
              }),
              0);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_FALSE(fs::exists(dir / "Song.json"));
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

TEST(SongSidecar, UnreadableSidecarIsReplaced)
{
    TempDir dir;
    const Song song = pairedSong(dir, "Song");
    writeFile(dir / "Song.json", "{}");
    ::chmod((dir / "Song.json").c_str(), 0000);
    ::chmod(dir.path().c_str(), 0777);
    EXPECT_EQ(runAsNobody([&] {
                  ensureSongMetadataSidecar(song);
                  return 0;
              }),
              0);
    EXPECT_EQ(readFile(dir / "Song.json"), media::songMetadataSidecarDocument("", "Song", song.path, false, "OK"));
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

TEST(SongSidecar, SameStemSiblingsDoNotTakeEachOthersSidecar)
{
    TempDir dir;
    writeFile(dir / "Song.mp3", mp3Bytes());
    writeFile(dir / "Song.mkv", "video");
    writeFile(dir / "Song.cdg", cdgBytes(1));
    const Song video = songFromKnownMediaPaths(0, dir / "Song.mkv", dir / "Song.cdg");
    const Song audio = songFromKnownMediaPaths(0, dir / "Song.mp3", dir / "Song.cdg");
    ensureSongMetadataSidecar(video);
    const std::string operatorEdit = media::songMetadataSidecarDocument("Mine", "Mine", video.path, true, "BAD");
    writeFile(dir / "Song.json", operatorEdit);
    ensureSongMetadataSidecar(audio);
    ensureSongMetadataSidecar(video);
    EXPECT_EQ(readFile(dir / "Song.json"), operatorEdit) << "a rescan keeps what the operator stored";

    fs::remove(dir / "Song.mkv");
    ensureSongMetadataSidecar(audio);
    EXPECT_EQ(readFile(dir / "Song.json"), media::songMetadataSidecarDocument("", "Song", audio.path, false, "OK"))
        << "once the owner is gone the sidecar is taken over";
}

TEST(SongSidecar, SameStemSiblingsWithANameThatIsNotUtf8)
{
    TempDir dir;
    const std::string stem = "Caf\xE9";
    writeFile(dir / (stem + ".mp3"), mp3Bytes());
    writeFile(dir / (stem + ".mkv"), "video");
    writeFile(dir / (stem + ".cdg"), cdgBytes(1));
    const Song video = songFromKnownMediaPaths(0, dir / (stem + ".mkv"), dir / (stem + ".cdg"));
    const Song audio = songFromKnownMediaPaths(0, dir / (stem + ".mp3"), dir / (stem + ".cdg"));
    ensureSongMetadataSidecar(video);
    const std::string owned = readFile(dir / (stem + ".json"));
    ensureSongMetadataSidecar(audio);
    EXPECT_EQ(readFile(dir / (stem + ".json")), owned) << "the sibling's sidecar is not taken over";
}

} // namespace
} // namespace fenk::core
