#include "build.h"
#include "resource.h"
#include "scan.h"

#include "program_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace program_support;
using fenk_indexer::ScanOutput;
using fenk_indexer::ScanTrack;

fenk_indexer::Result<ScanOutput> scan(const fs::path& root, std::uint64_t processedBase = 0)
{
    fenk_indexer::resource::Reservation reservation(fenk_indexer::resource::kIndexReservationBytes,
                                                    fenk_indexer::resource::kProcessReservationBytes);
    return fenk_indexer::scan_tracks(root.native(), 0, 1, processedBase, reservation);
}

std::string scanError(const fs::path& root, std::uint64_t processedBase = 0)
{
    auto got = scan(root, processedBase);
    return got.ok() ? std::string("<ok>") : got.error().message;
}

std::string rowsOf(const ScanOutput& output)
{
    std::string rows;
    for (const ScanTrack& t : output.tracks) {
        rows += std::to_string(t.ordinal) + "|" + t.media_rel + "|" + t.cdg_rel + "|" + t.artist + "|" + t.title + "|" +
                t.provider + "\n";
    }
    return rows;
}

// Trees of a hundred thousand folders or a million entries are made in
// memory where the system offers it: on a disk each of them costs a
// journalled write.
class ScanLimits : public TempFolder {
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : work;
        big = base / ("fenk-indexer-limits-" + std::to_string(getpid()));
        fs::remove_all(big);
        fs::create_directories(big);
    }
    void TearDown() override
    {
        fs::remove_all(big);
        TempFolder::TearDown();
    }

    fs::path big;
};

TEST_F(ScanLimits, Depth)
{
    fs::path deepest = work / "root";
    for (int depth = 1; depth <= 64; ++depth) {
        deepest /= "d";
    }
    fs::create_directories(deepest);
    spit(deepest / "Deep - Song.mp3", "x");
    auto scanned = scan(work / "root");
    ASSERT_TRUE(scanned.ok()) << scanned.error().message;
    ASSERT_EQ(scanned.value().tracks.size(), 1u);
    fs::create_directory(deepest / "d");
    EXPECT_EQ(scanError(work / "root"),
              "Media folder nesting exceeded the safe depth limit: " + (deepest / "d").native());
}

TEST_F(ScanLimits, DirectoriesAndQueue)
{
    const fs::path root = big / "root";
    fs::create_directories(root);
    // The root is read too, so 99,999 folders below it are the most.
    for (int i = 0; i < 99999; ++i) {
        fs::create_directory(root / std::to_string(i));
    }
    struct Row {
        const char* name;
        std::string failure;
    };
    const std::vector<Row> rows{
        {"99,999 folders and the root", "<ok>"},
        {"100,000 folders and the root", "Media folder exceeded the safe directory limit"},
        {"100,001 folders waiting at once", "index resource admission exceeded"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(scanError(root), rows[i].failure) << rows[i].name;
        fs::create_directory(root / ("extra" + std::to_string(i)));
    }
}

TEST_F(ScanLimits, Entries)
{
    // Links are counted as entries and otherwise ignored, so they make the
    // cheapest large listing.
    const fs::path root = big / "root";
    fs::create_directories(root);
    const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (int i = 0; i < 1000000; ++i) {
        ASSERT_EQ(::symlinkat("x", folder, std::to_string(i).c_str()), 0) << i;
    }
    ::close(folder);
    EXPECT_EQ(scanError(root), "<ok>");
    ::symlink("x", (root / "one-more").c_str());
    EXPECT_EQ(scanError(root), "Media folder exceeded the safe entry limit");
}

TEST_F(ScanLimits, CandidatesWithEarlierRoots)
{
    const fs::path root = work / "root";
    spit(root / "a.mp3", "x");
    struct Row {
        const char* name;
        int files;
        std::uint64_t processedBase;
        std::string failure;
    };
    const std::vector<Row> rows{
        {"one candidate after 499,999", 1, 499999, "<ok>"},
        {"two candidates after 499,999", 2, 499999, "index resource admission exceeded"},
        {"one candidate after 500,000", 1, 500000, "index resource admission exceeded"},
    };
    for (const Row& row : rows) {
        fs::remove(root / "b.mp3");
        if (row.files == 2) {
            spit(root / "b.mp3", "x");
        }
        EXPECT_EQ(scanError(root, row.processedBase), row.failure) << row.name;
    }
}

class Scan : public TempFolder {};

TEST_F(Scan, RootThatIsNoFolder)
{
    spit(work / "file", "x");
    EXPECT_EQ(scanError(work / "missing"), "No such file or directory");
    EXPECT_EQ(scanError(work / "file"), "Not a directory");
}

TEST_F(Scan, ClassifiesPairsAndNames)
{
    const fs::path root = work / "root";
    const std::string mp3 = silentMp3();
    spit(root / "Song.mp3", mp3);
    spit(root / "song.CDG", cdgBytes(4));
    spit(root / "twice" / "Twice.mp3", mp3);
    spit(root / "twice" / "Twice.cdg", cdgBytes(4));
    spit(root / "twice" / "TWICE.cdg", cdgBytes(4));
    spit(root / "twice" / "twice.cdg", cdgBytes(4));
    spit(root / "bin" / "Bin - Song.mp3", mp3);
    spit(root / "bin" / "Bin - Song.bin", cdgBytes(300) + cdgBytes(10));
    spit(root / "bin" / "Bin - Song.dat", std::string(240, 'x'));
    fs::create_symlink(root / "Song.mp3", root / "Linked.mp3");
    fs::create_symlink(root / "twice", root / "linked-folder");
    spit(root / "zip" / "in" / "Zip - Song.mp3", mp3);
    spit(root / "zip" / "in" / "Zip - Song.cdg", cdgBytes(4));
    const std::string zip = "cd '" + (root / "zip" / "in").native() + "' && zip -q -m ../'Zip - Song.zip' * && rmdir '" +
                            (root / "zip" / "in").native() + "'";
    ASSERT_EQ(std::system(zip.c_str()), 0);
    spit(root / "zip" / "Zip - Song.cdg", cdgBytes(4));
    spit(root / "star" / "notes.txt", "#TITLE:Star Title\n#ARTIST:Star Artist\n#MP3:a.mp3\n#BPM:100\n: 0 1 0 x\n");
    spit(root / "star" / "a.mp3", mp3);
    spit(root / "star" / "notes.cdg", cdgBytes(4));
    spit(root / "a" / "b.mp3", mp3);
    spit(root / "a-b.mp3", mp3);
    spit(root / "odd" / "Back\\Slash - Name.mp3", mp3);
    spit(root / "\xe3\x80\x80Wide - Space\xc2\xa0.mp3", mp3);
    spit(root / "[SC] Named - Provider.mp3", mp3);
    spit(root / std::string("bad \xff.mp3"), mp3);
    spit(root / std::string("bad \xff.cdg"), cdgBytes(4));
    spit(root / std::string("ignored \xff.md"), "text");
    fs::create_directories(root / std::string("folder \xfe"));
    spit(root / std::string("folder \xfe") / "Hidden.mp3", mp3);

    auto scanned = scan(root);
    ASSERT_TRUE(scanned.ok()) << scanned.error().message;
    EXPECT_EQ(rowsOf(scanned.value()),
              "0|Song.mp3|song.CDG||Song|\n"
              "1|[SC] Named - Provider.mp3||Named|Provider|SC\n"
              "2|a/b.mp3|||b|\n"
              "3|a-b.mp3|||a-b|\n"
              "4|bin/Bin - Song.mp3|bin/Bin - Song.bin|Bin|Song|\n"
              "5|odd/Back\\Slash - Name.mp3||Back\\Slash|Name|\n"
              "6|star/a.mp3|||a|\n"
              "7|star/notes.txt||Star Artist|Star Title|\n"
              "8|twice/Twice.mp3|||Twice|\n"
              "9|zip/Zip - Song.zip||Zip|Song|\n"
              "10|\xe3\x80\x80Wide - Space\xc2\xa0.mp3||Wide|Space|\n")
        << rowsOf(scanned.value());
    // The odd names: a folder, an MP3 and a CD+G; the Markdown file is no
    // media whatever its name.
    EXPECT_EQ(scanned.value().skippedNames, 3u);
}

TEST_F(Scan, ProviderFromNameAndTag)
{
    const fs::path root = work / "root";
    fs::create_directories(root);
    struct Row {
        const char* file;
        const char* tag;
        const char* provider;
    };
    const std::vector<Row> rows{
        {"[SC] Artist - Name.mp3", nullptr, "SC"},
        {"[SC] Artist - Tagged.mp3", "sf", "SF"},
        {"[SC] Artist - Rejected.mp3", "TOOLONG", ""},
        {"Artist - Unknown [XYZ].mp3", nullptr, ""},
    };
    std::string want;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string metadata =
            rows[i].tag == nullptr ? std::string() : std::string("-metadata KARAOKE_PROVIDER=") + rows[i].tag + " ";
        ffmpeg("-f lavfi -i anullsrc=r=22050:cl=mono -t 0.1 -c:a libmp3lame -id3v2_version 3 " + metadata + "'" +
               (root / rows[i].file).native() + "'");
    }
    auto scanned = scan(root);
    ASSERT_TRUE(scanned.ok()) << scanned.error().message;
    ASSERT_EQ(scanned.value().tracks.size(), rows.size());
    for (const ScanTrack& track : scanned.value().tracks) {
        for (const Row& row : rows) {
            if (track.media_rel == row.file) {
                EXPECT_EQ(track.provider, row.provider) << row.file;
            }
        }
    }
}

TEST(ScanPaths, RelativeUtf8)
{
    struct Row {
        std::string root;
        std::string path;
        std::string relative;
    };
    const std::vector<Row> rows{
        {"/m", "/m/a/b.mp3", "a/b.mp3"},
        {"/m/", "/m/a/b.mp3", "a/b.mp3"},
        {"/m", "/m/AC\\DC.mp3", "AC\\DC.mp3"},
        {"/m", std::string("/m/bad \xff.mp3"), "bad \xEF\xBF\xBD.mp3"},
        {"/m", "/mm/a.mp3", "<prefix not found>"},
        {"/m/a", "/m", "<prefix not found>"},
    };
    for (const Row& row : rows) {
        auto got = fenk_indexer::relative_utf8(row.root, row.path);
        EXPECT_EQ(got.ok() ? got.value() : "<" + got.error().message + ">", row.relative) << row.path;
    }
}

class Build : public TempFolder {};

std::vector<std::string> tableRows(const fs::path& file)
{
    std::vector<std::string> rows;
    std::istringstream in(slurp(file));
    std::string line;
    while (std::getline(in, line)) {
        rows.push_back(line);
    }
    return rows;
}

TEST_F(Build, RootsAreCanonicalAndCountedOnce)
{
    const fs::path outer = work / "outer";
    spit(outer / "Top - Song.mp3", "x");
    spit(outer / "inner" / "Inner - Song.mp3", "x");
    fs::create_symlink(outer, work / "link");
    const std::string canonical = fs::canonical(outer).native();
    struct Row {
        const char* name;
        std::vector<std::string> roots;
        std::uint64_t tracks;
    };
    const std::vector<Row> rows{
        {"one root", {outer.native()}, 2},
        {"the same root twice", {outer.native(), outer.native()}, 2},
        {"a root and a link to it", {(work / "link").native(), outer.native()}, 2},
        {"a root inside another", {(outer / "inner").native(), outer.native()}, 2},
    };
    for (const Row& row : rows) {
        const fs::path out = work / "out";
        fs::remove_all(out);
        auto built = fenk_indexer::build_index(row.roots, out.native());
        ASSERT_TRUE(built.ok()) << row.name << ": " << built.error().message;
        EXPECT_EQ(built.value().tracks, row.tracks) << row.name;
        const std::vector<std::string> tracks = tableRows(out / "tracks.tsv");
        ASSERT_EQ(tracks.size(), 3u) << row.name;
        EXPECT_EQ(tracks[1], "0\t" + canonical + "/Top - Song.mp3\t\tTop\tSong\t") << row.name;
        EXPECT_EQ(tracks[2], "1\t" + canonical + "/inner/Inner - Song.mp3\t\tInner\tSong\t") << row.name;
    }
}

TEST_F(Build, RootCount)
{
    std::vector<std::string> roots;
    for (int i = 0; i < 65; ++i) {
        fs::create_directories(work / "roots" / std::to_string(i));
        roots.push_back((work / "roots" / std::to_string(i)).native());
    }
    auto over = fenk_indexer::build_index(roots, (work / "over").native());
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().message, "index resource admission exceeded");
    roots.pop_back();
    auto cap = fenk_indexer::build_index(roots, (work / "cap").native());
    EXPECT_TRUE(cap.ok()) << cap.error().message;
    auto none = fenk_indexer::build_index({}, (work / "none").native());
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().message, "at least one --media-root is required");
    auto missing = fenk_indexer::build_index({(work / "missing").native()}, (work / "none").native());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "No such file or directory");
}

TEST_F(Build, EmptyLibrary)
{
    fs::create_directories(work / "media");
    auto built = fenk_indexer::build_index({(work / "media").native()}, (work / "out").native());
    ASSERT_TRUE(built.ok()) << built.error().message;
    EXPECT_EQ(slurp(work / "out" / "tracks.tsv"), "ordinal\tmedia_rel\tcdg_rel\tartist\ttitle\tprovider\n");
    EXPECT_EQ(slurp(work / "out" / "postings.tsv"), "");
    const std::string manifest = slurp(work / "out" / "manifest.json");
    EXPECT_NE(manifest.find("\n  \"tracks\": 0,\n  \"keys\": 0,\n"), std::string::npos) << manifest;
    EXPECT_EQ(built.value().keys, 0u);
}

TEST_F(Build, KeysOfOneTrack)
{
    struct Row {
        const char* name;
        std::string file;
        std::vector<std::string> keys;
    };
    const std::vector<Row> rows{
        {"a one-letter title adds no title key", "x.mp3", {}},
        {"no artist: title and stem keys only", "Don't Stop.mp3", {"don stop", "don stop t", "don t", "don t stop", "stop t"}},
        {"a known provider adds its name", "[SC] Abba - Sos.mp3",
         {"abba sc", "abba sc sos", "abba sos", "sc", "sc abba sos", "sc sos", "sos", "sos abba", "sound choice"}},
    };
    for (const Row& row : rows) {
        const fs::path media = work / "media";
        fs::remove_all(media);
        spit(media / row.file, "x");
        const fs::path out = work / "out";
        fs::remove_all(out);
        auto built = fenk_indexer::build_index({media.native()}, out.native());
        ASSERT_TRUE(built.ok()) << row.name << ": " << built.error().message;
        std::vector<std::string> keys;
        for (const std::string& line : tableRows(out / "postings.tsv")) {
            EXPECT_EQ(line.substr(line.find('\t')), "\t0") << row.name;
            keys.push_back(line.substr(0, line.find('\t')));
        }
        EXPECT_EQ(keys, row.keys) << row.name;
    }
}

}  // namespace

namespace {

// Tracks come out component by component, each compared as bytes: a folder
// sorts by its own name before anything that extends that name.
TEST_F(Scan, TracksInComponentOrder)
{
    const std::string mp3("\xFF\xFB\x90\x00", 4);
    struct Row {
        const char* name;
        std::vector<std::string> files;
        std::string want;
    };
    const Row rows[] = {
        {"a folder sorts before a longer name sharing its start", {"a-b.mp3", "a/b.mp3"}, "a/b.mp3\na-b.mp3\n"},
        {"a space after the folder name still sorts after it", {"a b.mp3", "a/c.mp3"}, "a/c.mp3\na b.mp3\n"},
        {"a name that is a prefix of another sorts first", {"ab.mp3", "a.mp3"}, "a.mp3\nab.mp3\n"},
        {"bytes above ASCII sort last", {"\xC3\xA9.mp3", "z.mp3", "Z.mp3"}, "Z.mp3\nz.mp3\n\xC3\xA9.mp3\n"},
        {"deeper folders follow their own name", {"x/y/z.mp3", "x/y.mp3", "x.y/a.mp3"}, "x/y/z.mp3\nx/y.mp3\nx.y/a.mp3\n"},
    };
    for (const Row& row : rows) {
        const fs::path root = work / "root";
        fs::remove_all(root);
        for (const std::string& file : row.files) {
            spit(root / file, mp3);
        }
        auto got = scan(root);
        ASSERT_TRUE(got.ok()) << row.name << ": " << got.error().message;
        std::string order;
        for (const ScanTrack& t : got.value().tracks) {
            order += t.media_rel + "\n";
        }
        EXPECT_EQ(order, row.want) << row.name;
    }
}

}  // namespace
