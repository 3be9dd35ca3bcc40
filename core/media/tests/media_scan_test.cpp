#include "core/media/media_library.h"

#include "core/zip/karaoke_zip.h"
#include "core/media/tests/media_fixture.h"
#include "core/media/media_library_internal.h"
#include "core/text/text_normalization.h"

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>

namespace fenk::core {
namespace {

using namespace fenk::core::testing;

const fs::path kPairArchive = fs::path(FENK_SOURCE_DIR) / "fuzz/seeds/karaoke_zip/stored-pair.zip";

std::string u8(const fs::path& path)
{
    return pathToUtf8(path);
}

// "Café" with a precomposed e-acute and with e plus a combining acute.
const std::string kCafeNfc = "Caf\xC3\xA9";
const std::string kCafeNfd = "Cafe\xCC\x81";

TEST(CdgPairing, FindsTheOneCompanion)
{
    TempDir dir;
    writeFile(dir / "Song.mp3", mp3Bytes());
    writeFile(dir / "SONG.CDG", "");
    writeFile(dir / (kCafeNfc + ".mp3"), mp3Bytes());
    writeFile(dir / (kCafeNfd + ".cdg"), "");
    writeFile(dir / "Other.mp3", mp3Bytes());

    CdgCompanionLookup found = findCdgCompanion(dir / "Song.mp3", {});
    EXPECT_EQ(found.status, CdgCompanionStatus::Found);
    EXPECT_EQ(found.path, u8(dir / "SONG.CDG"));
    found = findCdgCompanion(dir / (kCafeNfc + ".mp3"), {});
    EXPECT_EQ(found.status, CdgCompanionStatus::Found) << "NFC and NFD names pair";
    EXPECT_EQ(found.path, u8(dir / (kCafeNfd + ".cdg")));
    EXPECT_EQ(findCdgCompanion(dir / "Other.mp3", {}).status, CdgCompanionStatus::NotFound);
    EXPECT_EQ(pairedCdgPath(dir / "Song.mp3"), u8(dir / "SONG.CDG"));
}

TEST(CdgPairing, RefusesToGuess)
{
    TempDir dir;
    writeFile(dir / "a/Song.mp3", mp3Bytes());
    writeFile(dir / "a/Song.cdg", "");
    writeFile(dir / "a/song.CDG", "");
    const CdgCompanionLookup twoNames = findCdgCompanion(dir / "a/Song.mp3", {});
    EXPECT_EQ(twoNames.status, CdgCompanionStatus::Ambiguous);
    EXPECT_EQ(twoNames.path, "");

    writeFile(dir / "b/Song.mp3", mp3Bytes());
    writeFile(dir / "b/Song.cdg", "");
    writeFile(dir / "b/Song.bin", cdgBytes(3));
    EXPECT_EQ(findCdgCompanion(dir / "b/Song.mp3", {}).status, CdgCompanionStatus::Ambiguous)
        << "a packet-shaped file counts as a candidate";

    writeFile(dir / "c/Song.mp3", mp3Bytes());
    writeFile(dir / "c/target.cdg", "");
    fs::create_symlink(dir / "c/target.cdg", dir / "c/Song.cdg");
    fs::create_directory(dir / "c/Song.CDG");
    EXPECT_EQ(findCdgCompanion(dir / "c/Song.mp3", {}).status, CdgCompanionStatus::NotFound)
        << "links and folders never qualify";

    writeFile(dir / "d/Song.zip", "");
    writeFile(dir / "d/Song.txt", "");
    writeFile(dir / "d/Song.cdg", "");
    EXPECT_EQ(findCdgCompanion(dir / "d/Song.zip", {}).status, CdgCompanionStatus::NotFound);
    EXPECT_EQ(findCdgCompanion(dir / "d/Song.TXT", {}).status, CdgCompanionStatus::NotFound);
}

TEST(CdgPairing, LookupFailures)
{
    TempDir dir;
    writeFile(dir / "Song.mp3", mp3Bytes());
    writeFile(dir / "Song.cdg", "");
    EXPECT_EQ(findCdgCompanion("Song.mp3", {}).status, CdgCompanionStatus::LookupFailed)
        << "a bare name has no folder to list";
    int asked = 0;
    EXPECT_EQ(findCdgCompanion(dir / "Song.mp3", [&] { return ++asked > 0; }).status,
              CdgCompanionStatus::LookupFailed);
    EXPECT_EQ(asked, 1) << "asked before the first entry";
    EXPECT_EQ(findCdgCompanion(dir / "missing/Song.mp3", {}).status, CdgCompanionStatus::LookupFailed);

    ::chmod(dir.path().c_str(), 0311); // searchable, not listable
    EXPECT_EQ(runAsNobody([&] {
                  return static_cast<int>(findCdgCompanion(dir / "Song.mp3", {}).status);
              }),
              static_cast<int>(CdgCompanionStatus::LookupFailed));
    ::chmod(dir.path().c_str(), 0755);
}

TEST(CdgPairing, EntryBudget)
{
    TempDir dir;
    fs::create_directory(dir / "f");
    for (int i = 0; i < 9999; ++i) {
        touch(dir / "f" / std::to_string(i));
    }
    writeFile(dir / "f/Song.mp3", "");
    EXPECT_EQ(findCdgCompanion(dir / "f/Song.mp3", {}).status, CdgCompanionStatus::NotFound)
        << "exactly 10000 entries are searched to the end";
    writeFile(dir / "f/x-extra", "");
    EXPECT_EQ(findCdgCompanion(dir / "f/Song.mp3", {}).status, CdgCompanionStatus::LookupFailed);
}

TEST(CdgPairing, ResolvedAndExpected)
{
    Song song;
    song.path = "/does/not/exist/a.mp3";
    song.cdgPath = "/given.cdg";
    EXPECT_EQ(resolvedCdgPath(song), "/given.cdg");
    song.cdgPath.clear();
    EXPECT_EQ(resolvedCdgPath(song), "");
    EXPECT_EQ(media::folderPairingKey("/m/Song.mp3"), std::string("/m\0song", 7));
}

std::vector<std::string> relativePaths(const TempDir& dir, const std::vector<Song>& songs)
{
    std::vector<std::string> out;
    for (const Song& song : songs) {
        out.push_back(fs::path(song.path).lexically_relative(dir.path()).generic_string());
    }
    return out;
}

TEST(MediaFolderScan, SortsAndNumbers)
{
    TempDir dir;
    writeFile(dir / "b.mp3", mp3Bytes());
    writeFile(dir / "A.mp3", mp3Bytes());
    writeFile(dir / "sub/c.mp3", mp3Bytes());
    writeFile(dir / "a-b/d.mp3", mp3Bytes());
    writeFile(dir / "a/b.mp3", mp3Bytes());
    writeFile(dir / "cover.jpg", "jpeg");
    const std::vector<Song> songs = scanMediaFolder(dir.path());
    EXPECT_EQ(relativePaths(dir, songs),
              (std::vector<std::string>{"A.mp3", "a/b.mp3", "a-b/d.mp3", "b.mp3", "sub/c.mp3"}))
        << "component order: a/b before a-b/d, upper case before lower case";
    for (std::size_t i = 0; i < songs.size(); ++i) {
        EXPECT_EQ(songs[i].id, static_cast<std::int32_t>(i + 1));
    }
}

TEST(MediaFolderScan, PairsByFolderKey)
{
    TempDir dir;
    writeFile(dir / "one/Song.mp3", mp3Bytes());
    writeFile(dir / "one/SONG.cdg", cdgBytes(1));
    writeFile(dir / "two/Song.mp3", mp3Bytes());
    writeFile(dir / "two/Song.cdg", cdgBytes(1));
    writeFile(dir / "two/song.CDG", cdgBytes(1));
    writeFile(dir / "x/Song.mp3", mp3Bytes());
    writeFile(dir / "y/Song.cdg", cdgBytes(1));
    writeFile(dir / "v/Song.mkv", "video");
    writeFile(dir / "v/Song.cdg", cdgBytes(1));
    writeFile(dir / "z/Song.cdg", cdgBytes(1));
    fs::copy_file(kPairArchive, dir / "z/Song.zip");
    writeFile(dir / ("n/" + kCafeNfd + ".mp3"), mp3Bytes());
    writeFile(dir / ("n/" + kCafeNfc + ".CDG"), cdgBytes(1));
    writeFile(dir / "p/Song.mp3", mp3Bytes());
    writeFile(dir / "p/Song.cdg", mp3Bytes()); // packet bytes that look like a frame header
    writeFile(dir / "u/audio.mp3", mp3Bytes());
    writeFile(dir / "u/Song.txt", ultraStarText("Sung", "Band", "audio.mp3"));
    writeFile(dir / "u/Song.cdg", cdgBytes(1));
    writeFile(dir / "u/notes.txt", "not a song");
    writeFile(dir / "s/track.dat", mp3Bytes());
    writeFile(dir / "s/art.mp3", mp3Bytes());
    writeFile(dir / "s/art.bin", cdgBytes(2));

    std::map<std::string, Song> byPath;
    for (Song& song : scanMediaFolder(dir.path())) {
        byPath[fs::path(song.path).lexically_relative(dir.path()).generic_string()] = std::move(song);
    }
    ASSERT_EQ(byPath.size(), 11u);
    EXPECT_EQ(byPath["u/Song.txt"].format, "ultrastar");
    EXPECT_EQ(byPath["u/Song.txt"].title, "Sung");
    EXPECT_EQ(byPath["u/Song.txt"].cdgPath, "") << "a song text never gets a CD+G path";
    EXPECT_EQ(byPath["p/Song.mp3"].cdgPath, u8(dir / "p/Song.cdg")) << "a .cdg file stays a companion";
    EXPECT_EQ(byPath["one/Song.mp3"].cdgPath, u8(dir / "one/SONG.cdg"));
    EXPECT_EQ(byPath["two/Song.mp3"].cdgPath, "") << "two companions: none";
    EXPECT_EQ(byPath["x/Song.mp3"].cdgPath, "") << "different folders never pair";
    EXPECT_EQ(byPath["v/Song.mkv"].cdgPath, u8(dir / "v/Song.cdg")) << "any media kind pairs";
    EXPECT_EQ(byPath["z/Song.zip"].cdgPath, "") << "a karaoke ZIP never gets a loose CD+G";
    ASSERT_NE(byPath["z/Song.zip"].archiveIdentity, nullptr);
    EXPECT_EQ(byPath["z/Song.zip"].archiveIdentity->audioName, "a.mp3");
    EXPECT_EQ(byPath["z/Song.zip"].format, "zip");
    EXPECT_EQ(byPath["n/" + kCafeNfd + ".mp3"].cdgPath, u8(dir / ("n/" + kCafeNfc + ".CDG")));
    EXPECT_EQ(byPath["s/track.dat"].format, "mp3") << "sniffed media";
    EXPECT_EQ(byPath["s/art.mp3"].cdgPath, u8(dir / "s/art.bin")) << "a packet-shaped companion";

    EXPECT_TRUE(fs::exists(dir / "one/Song.json"));
    EXPECT_TRUE(fs::exists(dir / "v/Song.json"));
    EXPECT_FALSE(fs::exists(dir / "two/Song.json"));
    EXPECT_FALSE(fs::exists(dir / "z/Song.json"));
}

TEST(MediaFolderScan, RescanKeepsCurrentSidecars)
{
    TempDir dir;
    writeFile(dir / "Artist - Title.mp3", mp3Bytes());
    writeFile(dir / "Artist - Title.cdg", cdgBytes(1));
    scanMediaFolder(dir.path());
    const fs::path sidecar = dir / "Artist - Title.json";
    const std::string edited =
        media::songMetadataSidecarDocument("Edited", "Title", u8(dir / "Artist - Title.mp3"), true, "OK");
    writeFile(sidecar, edited);
    const std::vector<Song> songs = scanMediaFolder(dir.path());
    ASSERT_EQ(songs.size(), 1u);
    EXPECT_EQ(songs[0].artist, "Edited");
    EXPECT_EQ(readFile(sidecar), edited);
}

TEST(MediaFolderScan, LinksAreCountedNotFollowed)
{
    TempDir outside;
    writeFile(outside / "Elsewhere.mp3", mp3Bytes());
    TempDir dir;
    writeFile(dir / "real/a.mp3", mp3Bytes());
    fs::create_directory_symlink(outside.path(), dir / "linkdir");
    fs::create_symlink(dir / "real/a.mp3", dir / "link.mp3");
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0644), 0);
    EXPECT_EQ(relativePaths(dir, scanMediaFolder(dir.path())), (std::vector<std::string>{"real/a.mp3"}));

    TempDir holder;
    fs::create_directory_symlink(dir / "real", holder / "media");
    const std::vector<Song> viaLink = scanMediaFolder(holder / "media");
    ASSERT_EQ(viaLink.size(), 1u);
    EXPECT_EQ(viaLink[0].path, u8(dir / "real/a.mp3")) << "the folder itself is resolved first";
}

void expectScanError(const fs::path& folder, const char* message, int code)
{
    try {
        scanMediaFolder(folder);
        ADD_FAILURE() << "expected " << message;
    } catch (const fs::filesystem_error& error) {
        EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        EXPECT_EQ(error.code().value(), code) << message;
    }
}

TEST(MediaFolderScan, Failures)
{
    TempDir dir;
    expectScanError(dir / "missing", "Could not resolve media folder", ENOENT);
    writeFile(dir / "file.mp3", mp3Bytes());
    expectScanError(dir / "file.mp3", "Media folder is not a directory", 20);

    fs::path deep = dir / "deep";
    for (int depth = 1; depth <= 64; ++depth) {
        deep /= "d";
    }
    fs::create_directories(deep);
    writeFile(deep / "bottom.mp3", mp3Bytes());
    EXPECT_EQ(scanMediaFolder(dir / "deep").size(), 1u) << "depth 64 is accepted";
    fs::create_directory(deep / "d");
    expectScanError(dir / "deep", "Media folder nesting exceeded the safe depth limit", 75);

    TempDir locked;
    writeFile(locked / "ok.mp3", mp3Bytes());
    fs::create_directory(locked / "closed");
    ::chmod((locked / "closed").c_str(), 0000);
    const int status = runAsNobody([&] {
        try {
            scanMediaFolder(locked.path());
        } catch (const fs::filesystem_error& error) {
            const bool named = std::string(error.what()).find("Could not open media folder") != std::string::npos;
            return named && error.code().value() == EACCES && error.path1() == locked / "closed" ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace fenk::core
