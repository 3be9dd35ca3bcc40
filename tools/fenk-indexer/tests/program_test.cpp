#include "build.h"
#include "cli.h"
#include "karaoke_zip_check.h"
#include "media_probe.h"
#include "output.h"
#include "scan.h"

#include "program_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace program_support;

class IndexerProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = fs::temp_directory_path() / ("fenk-indexer-program-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(work);
        media = work / "media";
        fs::create_directories(media);
    }
    void TearDown() override { fs::remove_all(work); }

    void makeTree()
    {
        const fs::path song = media / "Queen - Bohemian Rhapsody.mp3";
        ffmpeg("-f lavfi -i anullsrc=r=22050:cl=mono -t 0.2 -c:a libmp3lame '" + song.native() + "'");
        spit(media / "Queen - Bohemian Rhapsody.cdg", cdgBytes(300));
        spit(media / "pop" / "ABBA - Waterloo.mp3", slurp(song));
        fs::create_directories(media / "video");
        spit(media / "pop" / "abba - waterloo.CDG", cdgBytes(10));
        ffmpeg("-f lavfi -i color=c=black:s=32x32:d=0.2 -pix_fmt yuv420p '" + (media / "video" / "Toto - Africa.mp4").native() + "'");
        fs::create_directories(media / "zips");
        spit(work / "zip" / "Nena - 99 Luftballons.mp3", slurp(song));
        spit(work / "zip" / "Nena - 99 Luftballons.cdg", cdgBytes(10));
        const std::string zip = "cd '" + (work / "zip").native() + "' && zip -q '" +
                                (media / "zips" / "Nena - 99 Luftballons.zip").native() + "' *.mp3 *.cdg";
        ASSERT_EQ(std::system(zip.c_str()), 0);
        // Title and artist come from the header, not from the file name.
        spit(media / "ultrastar" / "Song" / "notes.txt",
             "#TITLE:The Final Countdown\n#ARTIST:Europe\n#MP3:song.mp3\n#BPM:120\n: 0 4 0 We're\nE\n");
        spit(media / "ultrastar" / "Song" / "song.mp3", slurp(song));
        // Names an audio file that is not there: no song.
        spit(media / "ultrastar" / "Lost" / "Lost - Song.txt",
             "#TITLE:Lost\n#ARTIST:Nobody\n#MP3:gone.mp3\n#BPM:120\n: 0 4 0 la\nE\n");
        spit(media / "notes" / "readme.md", "not media\n");
        // Not a karaoke archive: a ZIP without the MP3 and CD+G pair.
        const std::string plain = "cd '" + (media / "notes").native() + "' && zip -q Broken.zip readme.md";
        ASSERT_EQ(std::system(plain.c_str()), 0);
        // No extension: known as MPEG audio by its first bytes, and paired like an MP3.
        spit(media / "sniffed" / "Blondie - Call Me", slurp(song));
        spit(media / "sniffed" / "Blondie - Call Me.cdg", cdgBytes(10));
    }

    fs::path work;
    fs::path media;
};

TEST(IndexerOutput, ProgressLines)
{
    struct Row {
        std::uint64_t percent;
        std::string status;
        std::string line;
    };
    const std::vector<Row> rows{
        {5, "Scanning", "PROGRESS\t{\"percent\":5,\"processed\":1,\"total\":2,\"status\":\"Scanning\"}\n"},
        {100, "x", "PROGRESS\t{\"percent\":99,\"processed\":1,\"total\":2,\"status\":\"x\"}\n"},
        {7, "a \"q\" \\ b", "PROGRESS\t{\"percent\":7,\"processed\":1,\"total\":2,\"status\":\"a \\\"q\\\" \\\\ b\"}\n"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(fenk_indexer::progress_line(row.percent, 1, 2, row.status), row.line);
    }
}

TEST(IndexerOutput, JsonEscape)
{
    EXPECT_EQ(fenk_indexer::json_escape(std::string("a\x01/\xc3\xa9\t", 6)), "a\\u0001/\xc3\xa9\\t");
}

TEST(IndexerCommandLine, NumericOptions)
{
    struct Row {
        std::optional<std::string> text;
        std::uint64_t value;
    };
    const std::vector<Row> rows{
        {"3", 3}, {"+4", 4}, {"", 2}, {"+", 2}, {"-1", 2}, {"1x", 2}, {"4294967296", 2}, {"4294967295", 4294967295u},
        {std::nullopt, 2},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(fenk_indexer::parse_unsigned(row.text, UINT32_MAX, 2), row.value) << row.text.value_or("<none>");
    }
}

TEST(IndexerCommandLine, OptionPairs)
{
    const std::vector<std::string> args{"fenk-indexer", "rebuild", "--media-root", "--out", "/x", "--media-root", "/m"};
    EXPECT_EQ(fenk_indexer::arg_values(args, "--media-root"), (std::vector<std::string>{"--out", "/m"}));
    EXPECT_EQ(fenk_indexer::arg_value(args, "--out"), std::optional<std::string>("/x"));
    EXPECT_EQ(fenk_indexer::arg_value({"a", "--out"}, "--out"), std::nullopt);
}

TEST(IndexerScan, ArtistTitleSplit)
{
    struct Row {
        std::string name;
        std::string artist;
        std::string title;
    };
    const std::vector<Row> rows{
        {"Artist - Title", "Artist", "Title"},
        {"A - B - C", "A", "B - C"},
        {"Just A Title", "", "Just A Title"},
        {"Artist -", "", "Artist -"},
        {" - Title", "", "- Title"},
        {"\xe3\x80\x80" "Artist\xc2\xa0 - \xe2\x80\x83" "Title\xe2\x80\xa8", "Artist", "Title"},
        {"\xc2\xa0 - Title", "", "- Title"},
    };
    for (const Row& row : rows) {
        const auto got = fenk_indexer::split_artist_title(row.name);
        EXPECT_EQ(got.artist, row.artist) << row.name;
        EXPECT_EQ(got.title, row.title) << row.name;
    }
}

TEST(IndexerBuild, TokenKeys)
{
    EXPECT_EQ(fenk_indexer::sorted_token_key("Queen - Bohemian Rhapsody queen"), "bohemian queen rhapsody");
    EXPECT_EQ(fenk_indexer::sorted_token_pair_keys("a b c d e f g h").size(), 28u);
    EXPECT_TRUE(fenk_indexer::sorted_token_pair_keys("a b c d e f g h i").empty());
    EXPECT_EQ(fenk_indexer::sorted_token_pair_keys("Don't Stop"),
              (std::vector<std::string>{"don stop", "don t", "stop t"}));
}

TEST(IndexerMediaCapabilities, RowsAgreeWithTheCoreTable)
{
    struct Row {
        std::string extension;
        int kind, lyrics, inspection, companion, direct;
    };
    const std::vector<Row> rows{
        {"avi", 1, 3, 0, 0, 1},  {"flac", 0, 0, 0, 0, 1}, {"m4a", 0, 0, 0, 0, 1},  {"m4v", 1, 3, 0, 0, 1},
        {"mkv", 1, 3, 0, 0, 1},  {"mov", 1, 3, 0, 0, 1},  {"MP3", 0, 1, 0, 1, 1},  {".mp4", 1, 3, 0, 0, 1},
        {"ogg", 0, 0, 0, 0, 1},  {"opus", 0, 0, 0, 0, 1}, {"Wav", 0, 0, 0, 0, 1},  {"webm", 1, 3, 0, 0, 1},
        {"zip", 2, 3, 1, 2, 1},  {"txt", 3, 2, 2, 2, 0},
    };
    for (const Row& row : rows) {
        const auto got = fenk_indexer::media_capabilities::for_extension(row.extension);
        ASSERT_TRUE(got.has_value()) << row.extension;
        EXPECT_EQ((std::vector<int>{got->kind, got->lyrics, got->inspection, got->companion, got->direct}),
                  (std::vector<int>{row.kind, row.lyrics, row.inspection, row.companion, row.direct}))
            << row.extension;
    }
    for (const std::string& missing : {std::string(), std::string("..mp3"), std::string("cdg"), std::string(16, 'a')}) {
        EXPECT_FALSE(fenk_indexer::media_capabilities::for_extension(missing).has_value()) << missing;
    }
}

TEST(IndexerMediaHeader, Mp3Prefix)
{
    struct Row {
        std::vector<std::uint8_t> bytes;
        bool mpeg;
    };
    std::vector<std::uint8_t> late(1030, 0);
    late[1025] = 0xFF;
    late[1026] = 0xFB;
    late[1027] = 0x90;
    std::vector<std::uint8_t> edge(1028, 0);
    edge[1024] = 0xFF;
    edge[1025] = 0xFB;
    edge[1026] = 0x90;
    const std::vector<Row> rows{
        {{0xFF, 0xFB, 0x90, 0x00}, true},
        {{0xFF, 0xFB, 0xF0, 0x00}, false},
        {{0xFF, 0xFB, 0x00, 0x00}, false},
        {{0xFF, 0xF3, 0x9C, 0x00}, false},
        {{0xFF, 0xFB, 0x90}, false},
        {{'I', 'D', '3', 4, 0, 0, 0, 0, 1, 0}, true},
        {{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x00}, true},
        {{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0x00, 0xFF, 0xFB, 0x90, 0x00}, false},
        {{'I', 'D', '3', 4, 0, 0, 0x80, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x00}, true},
        {late, false},
        {edge, true},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(fenk_indexer::media_header::mp3_prefix(rows[i].bytes), rows[i].mpeg) << i;
    }
}

TEST_F(IndexerProgram, KaraokeZipInspection)
{
    makeTree();
    spit(work / "short.zip", std::string(21, 'x'));
    fs::create_symlink(media / "zips" / "Nena - 99 Luftballons.zip", work / "link.zip");
    struct Row {
        fs::path path;
        std::optional<std::string> failure;
    };
    const std::vector<Row> rows{
        {media / "zips" / "Nena - 99 Luftballons.zip", std::nullopt},
        {work / "short.zip", "ZIP size exceeds bounds"},
        {work / "link.zip", "ZIP must be a regular non-symlink file"},
        {work / "missing.zip", "No such file or directory"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(fenk_indexer::karaoke_zip::inspect(row.path.native()), row.failure) << row.path;
    }
    EXPECT_TRUE(fenk_indexer::karaoke_zip::inspect((media / "notes" / "Broken.zip").native()).has_value());
}

TEST_F(IndexerProgram, BenchRunsTheFixedQueries)
{
    makeTree();
    const ChildRun run = runIndexer({"bench", "--media-root", media.native()}, work);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("{\n  \"name\": \"fenk_indexer_bench\",\n  \"tracks\": 7,\n", 0), 0u) << run.out;
    EXPECT_EQ(run.out.find("PROGRESS"), std::string::npos);
    for (const std::string name : {"typo", "reordered", "prefix", "title_artist", "miss"}) {
        EXPECT_NE(run.out.find("    {\"name\": \"" + name + "\", \"query\": "), std::string::npos) << name;
    }
    EXPECT_NE(run.out.find("\"query\": \"bohemian rapsody\", \"distance\": 2, \"prefixMatches\": 0, \"fuzzyMatches\": 1,"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - 20), "  ],\n  \"ok\": true\n}\n");
}

TEST_F(IndexerProgram, WatchSweepsEverySecondAndPruneKeepsCurrent)
{
    makeTree();
    const fs::path index = work / "index";
    const fs::path outFile = work / "watch.out";
    std::vector<std::string> argv{FENK_INDEXER_BINARY, "watch", "--media-root", media.native(), "--out",
                                  index.native(), "--interval-seconds", "0"};
    std::vector<char*> raw;
    for (std::string& a : argv) {
        raw.push_back(a.data());
    }
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    std::size_t updates = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (updates < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::string out = slurp(outFile);
        updates = 0;
        for (std::size_t at = out.find("UPDATED\t"); at != std::string::npos; at = out.find("UPDATED\t", at + 1)) {
            ++updates;
        }
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(updates, 2u);

    const ChildRun pruned = runIndexer({"prune-cache", "--out", index.native()}, work);
    ASSERT_EQ(pruned.status, 0) << pruned.err;
    EXPECT_EQ(pruned.out, "Current media cache retained; obsolete generations removed\n");
    const ChildRun found = runIndexer({"search", "--index", index.native(), "--query", "waterloo"}, work);
    EXPECT_NE(found.out.find("\"label\": \"ABBA - Waterloo\"}"), std::string::npos) << found.out << found.err;
}

TEST_F(IndexerProgram, UsageWithoutSubcommand)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"nonsense"}}) {
        const ChildRun run = runIndexer(args, work);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, fenk_indexer::kUsage);
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(IndexerProgram, RebuildWithoutMediaRootFails)
{
    const ChildRun run = runIndexer({"rebuild", "--out", (work / "index").native()}, work);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "FAILED\n");
    EXPECT_EQ(run.err, "fenk-indexer: index sweep failed: at least one --media-root is required\n"
                       "Error: \"at least one --media-root is required\"\n");
    EXPECT_FALSE(fs::exists(work / "index" / "current.txt"));
}

TEST_F(IndexerProgram, RebuildPublishesAndSearchFindsTypos)
{
    makeTree();
    // A backslash is an ordinary byte of a Linux file name.
    spit(media / "odd" / "AC\\DC - Back In Black.mp3", slurp(media / "pop" / "ABBA - Waterloo.mp3"));
    // One name that is not UTF-8 is skipped, not fatal.
    spit(media / std::string("Bad \xff name.mp3"), slurp(media / "pop" / "ABBA - Waterloo.mp3"));
    fs::create_directories(media / std::string("dir \xfe"));
    const fs::path index = work / "index";
    const ChildRun run = runIndexer({"rebuild", "--media-root", media.native(), "--out", index.native()}, work);
    ASSERT_EQ(run.status, 0) << run.err;

    std::istringstream lines(run.out);
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) {
        all.push_back(line);
    }
    ASSERT_FALSE(all.empty());
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        EXPECT_EQ(all[i].rfind("PROGRESS\t{\"percent\":", 0), 0u) << all[i];
    }
    EXPECT_NE(run.out.find("\"status\":\"Building search index\"}"), std::string::npos);
    EXPECT_NE(run.out.find("PROGRESS\t{\"percent\":95,\"processed\":8,\"total\":8,\"status\":\"Replacing saved library cache\"}\n"),
              std::string::npos);
    EXPECT_EQ(all.back().rfind("UPDATED\ttracks=8\tkeys=", 0), 0u) << all.back();
    EXPECT_NE(all.back().find("\tindexBytes="), std::string::npos);
    EXPECT_NE(run.err.find("fenk-indexer: published 8 tracks, "), std::string::npos);
    EXPECT_NE(run.err.find("fenk-indexer: skipped 2 file or folder names that are not valid UTF-8\n"),
              std::string::npos);

    const std::string pointer = slurp(index / "current.txt");
    ASSERT_EQ(pointer.rfind("generations/", 0), 0u);
    std::string generation = pointer;
    while (!generation.empty() && (generation.back() == '\n' || generation.back() == ' ')) {
        generation.pop_back();
    }
    const std::string tracks = slurp(index / generation / "tracks.tsv");
    const std::string root = fs::canonical(media).native();
    EXPECT_NE(tracks.find("\t" + root + "/Queen - Bohemian Rhapsody.mp3\t" + root +
                          "/Queen - Bohemian Rhapsody.cdg\tQueen\tBohemian Rhapsody\t\n"),
              std::string::npos)
        << tracks;
    EXPECT_NE(tracks.find("/pop/ABBA - Waterloo.mp3\t" + root + "/pop/abba - waterloo.CDG\tABBA\tWaterloo\t"),
              std::string::npos);
    EXPECT_NE(tracks.find("/odd/AC\\\\DC - Back In Black.mp3\t\tAC\\\\DC\tBack In Black\t"), std::string::npos)
        << tracks;
    EXPECT_NE(tracks.find("/zips/Nena - 99 Luftballons.zip\t\tNena\t99 Luftballons\t"), std::string::npos);
    EXPECT_NE(tracks.find("/video/Toto - Africa.mp4\t\tToto\tAfrica\t"), std::string::npos);
    EXPECT_EQ(tracks.find("readme"), std::string::npos);
    EXPECT_EQ(tracks.find("Broken"), std::string::npos);
    EXPECT_NE(tracks.find("/ultrastar/Song/notes.txt\t\tEurope\tThe Final Countdown\t"), std::string::npos);
    EXPECT_EQ(tracks.find("Lost"), std::string::npos);
    EXPECT_NE(tracks.find("/sniffed/Blondie - Call Me\t" + root + "/sniffed/Blondie - Call Me.cdg\tBlondie\tCall Me\t"),
              std::string::npos);
    EXPECT_EQ(tracks.find("Bad "), std::string::npos);

    struct Row {
        std::string query;
        std::string label;
    };
    const std::vector<Row> rows{
        {"bohemian rapsody", "Queen - Bohemian Rhapsody"},
        {"waterlo", "ABBA - Waterloo"},
        {"afirca", "Toto - Africa"},
    };
    for (const Row& row : rows) {
        const ChildRun found = runIndexer({"search", "--index", index.native(), "--query", row.query}, work);
        ASSERT_EQ(found.status, 0) << found.err;
        EXPECT_EQ(found.out.rfind("{\n  \"name\": \"fenk_indexer_search\",\n", 0), 0u) << found.out;
        EXPECT_NE(found.out.find("\"label\": \"" + row.label + "\"}"), std::string::npos) << found.out;
        EXPECT_EQ(found.out.substr(found.out.size() - 20), "  ],\n  \"ok\": true\n}\n");
    }
    const ChildRun miss = runIndexer({"search", "--index", index.native(), "--query", "zzzzzz", "--distance", "-1"}, work);
    ASSERT_EQ(miss.status, 0) << miss.err;
    EXPECT_NE(miss.out.find("  \"distance\": 2,\n"), std::string::npos);
    EXPECT_NE(miss.out.find("  \"matches\": 0,\n  \"results\": [\n  ],\n"), std::string::npos) << miss.out;

    // An unchanged tree rebuilds quickly into a new generation.
    const auto start = std::chrono::steady_clock::now();
    const ChildRun again = runIndexer({"rebuild", "--media-root", media.native(), "--out", index.native()}, work);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("UPDATED\ttracks=8\t"), std::string::npos);
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_NE(slurp(index / "current.txt"), pointer);
    std::size_t generations = 0;
    for (const auto& entry : fs::directory_iterator(index / "generations")) {
        (void)entry;
        ++generations;
    }
    EXPECT_EQ(generations, 1u);
}

TEST_F(IndexerProgram, BuildWritesOneLineAndNoProgress)
{
    makeTree();
    const fs::path out = work / "direct";
    const ChildRun run = runIndexer({"build", "--media-root", media.native(), "--out", out.native()}, work);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("{\"name\":\"fenk_indexer_build\",\"tracks\":7,\"keys\":", 0), 0u) << run.out;
    EXPECT_EQ(run.out.find("PROGRESS"), std::string::npos);
    EXPECT_EQ(run.out.substr(run.out.size() - 12), ",\"ok\":true}\n");
    EXPECT_TRUE(fs::exists(out / "writer.lock"));
    EXPECT_TRUE(fs::exists(out / "keys.fst"));
    const std::string manifest = slurp(out / "manifest.json");
    EXPECT_NE(manifest.find("  \"companionPolicy\": \"unicode17-nfd-simple-unique-v1\",\n"), std::string::npos);
    EXPECT_NE(manifest.find("  \"tracks\": 7,\n"), std::string::npos);

    const ChildRun found = runIndexer({"search", "--index", out.native(), "--query", "the final countdwn"}, work);
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_NE(found.out.find("\"label\": \"Europe - The Final Countdown\"}"), std::string::npos) << found.out;
}

TEST_F(IndexerProgram, MissingOptionsFail)
{
    struct Row {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Row> rows{
        {{"search", "--query", "x"}, "Error: \"--index is required\"\n"},
        {{"search", "--index", "/nowhere"}, "Error: \"--query is required\"\n"},
        {{"build", "--media-root", "/m"}, "Error: \"--out is required\"\n"},
        {{"prune-cache"}, "Error: \"--out is required\"\n"},
        {{"bench"}, "Error: \"--media-root is required\"\n"},
        {{"search", "--index", "/nowhere", "--query", std::string(1025, 'a')},
         "Error: \"index resource admission exceeded\"\n"},
    };
    for (const Row& row : rows) {
        const ChildRun run = runIndexer(row.args, work);
        EXPECT_EQ(run.status, 1) << row.args[0];
        EXPECT_EQ(run.err, row.err) << row.args[0];
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(IndexerProgram, DataEncodesAndDecodes)
{
    spit(work / "doc.json", "{\"title\": \"Waterloo\", \"year\": 1974, \"tags\": [\"pop\", \"abba\"]}");
    const ChildRun encoded = runIndexer({"data", "encode", (work / "doc.json").native()}, work);
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    ASSERT_FALSE(encoded.out.empty());
    EXPECT_NE(encoded.out.front(), '{');
    spit(work / "doc.gcf", encoded.out);
    const ChildRun decoded = runIndexer({"data", "decode", (work / "doc.gcf").native()}, work);
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(decoded.out, "{\"title\":\"Waterloo\",\"year\":1974,\"tags\":[\"pop\",\"abba\"]}\n");
    const ChildRun stats = runIndexer({"data", "stats", (work / "doc.json").native()}, work);
    ASSERT_EQ(stats.status, 0) << stats.err;
    EXPECT_EQ(stats.out, "{\"schemaVersion\":1,\"jsonBytes\":54,\"gcfBytes\":63,\"selected\":\"json\"}\n");
}

TEST_F(IndexerProgram, DataAndCapabilitiesFailures)
{
    spit(work / "doc.json", "{}");
    struct Row {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string usage =
        "{\"schemaVersion\":1,\"status\":\"error\",\"message\":\"Usage: data encode|decode|stats FILE|- "
        "[--format json|gcf|auto]\"}\n";
    const std::vector<Row> rows{
        {{"data"}, usage},
        {{"data", "shrink", (work / "doc.json").native()}, usage},
        {{"data", "encode", (work / "doc.json").native(), (work / "doc.json").native()}, usage},
        {{"data", "encode", (work / "doc.json").native(), "--format"},
         "{\"schemaVersion\":1,\"status\":\"error\",\"message\":\"--format requires json, gcf or auto\"}\n"},
        {{"capabilities", "extra"},
         "{\"schemaVersion\":1,\"status\":\"error\",\"message\":\"capabilities accepts only --format\"}\n"},
        {{"data", "decode", (work / "missing.json").native()},
         "{\"schemaVersion\":1,\"status\":\"error\",\"message\":\"No such file or directory\"}\n"},
    };
    for (const Row& row : rows) {
        const ChildRun run = runIndexer(row.args, work);
        EXPECT_EQ(run.status, 1) << row.args.size();
        EXPECT_EQ(run.err, row.err);
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(IndexerProgram, CapabilitiesDocument)
{
    const ChildRun run = runIndexer({"capabilities"}, work);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "{\"schemaVersion\":1,\"tool\":\"fenk-indexer\",\"version\":\"0.1.0\",\"formats\":[\"json\",\"gcf\","
              "\"auto\"],\"commands\":[\"capabilities\",\"data encode\",\"data decode\",\"data stats\",\"build\","
              "\"watch\",\"search\",\"bench\"],\"maximumBytes\":67108864,\"dataCommandsReadOnly\":true,"
              "\"mediaCommandsReadOnly\":true}\n");
    const ChildRun gcf = runIndexer({"capabilities", "--format", "gcf"}, work);
    ASSERT_EQ(gcf.status, 0) << gcf.err;
    EXPECT_NE(gcf.out.front(), '{');
}

TEST_F(IndexerProgram, BuildTakesTheLeaseBeforeLookingAtRoots)
{
    const fs::path out = work / "made" / "here";
    const ChildRun run = runIndexer({"build", "--out", out.native()}, work);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error: \"at least one --media-root is required\"\n");
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(fs::is_regular_file(out / "writer.lock"));
}

TEST_F(IndexerProgram, RebuildOfTwoRootsReportsEachFolder)
{
    spit(media / "one" / "A - One.mp3", "x");
    spit(media / "one" / "A - Two.mp3", "x");
    spit(media / "two" / "B - Three.mp3", "x");
    const fs::path index = work / "index";
    const std::string first = fs::canonical(media / "one").native();
    const std::string second = fs::canonical(media / "two").native();
    const ChildRun run = runIndexer({"rebuild", "--media-root", (media / "two").native(), "--media-root",
                                     (media / "one").native(), "--out", index.native()},
                                    work);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> want{
        "PROGRESS\t{\"percent\":0,\"processed\":0,\"total\":0,\"status\":\"Scanning folder 1 of 2: " + first + "\"}",
        "PROGRESS\t{\"percent\":10,\"processed\":0,\"total\":2,\"status\":\"Reading song metadata \u00b7 folder 1 of 2\"}",
        "PROGRESS\t{\"percent\":35,\"processed\":2,\"total\":0,\"status\":\"Scanning folder 2 of 2: " + second + "\"}",
        "PROGRESS\t{\"percent\":45,\"processed\":2,\"total\":3,\"status\":\"Reading song metadata \u00b7 folder 2 of 2\"}",
        "PROGRESS\t{\"percent\":70,\"processed\":3,\"total\":3,\"status\":\"Building search index\"}",
        "PROGRESS\t{\"percent\":85,\"processed\":3,\"total\":3,\"status\":\"Saving song table\"}",
        "PROGRESS\t{\"percent\":90,\"processed\":3,\"total\":3,\"status\":\"Saving search index\"}",
        "PROGRESS\t{\"percent\":95,\"processed\":3,\"total\":3,\"status\":\"Replacing saved library cache\"}",
        "PROGRESS\t{\"percent\":97,\"processed\":3,\"total\":3,\"status\":\"Removing previous cache files\"}",
    };
    std::istringstream lines(run.out);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) {
        got.push_back(line);
    }
    ASSERT_EQ(got.size(), want.size() + 1) << run.out;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i], want[i]);
    }
    EXPECT_EQ(got.back().rfind("UPDATED\ttracks=3\tkeys=", 0), 0u) << got.back();
}

TEST_F(IndexerProgram, DataEncodesStandardInput)
{
    spit(work / "doc.json", "{\"a\": [1, 2]}");
    const ChildRun encoded = runIndexer({"data", "encode", "-"}, work, work / "doc.json");
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    spit(work / "doc.gcf", encoded.out);
    const ChildRun decoded = runIndexer({"data", "decode", "-", "--format", "json"}, work, work / "doc.gcf");
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(decoded.out, "{\"a\":[1,2]}\n");
}

TEST_F(IndexerProgram, SearchShowsTheFirst25Of30Matches)
{
    for (int i = 0; i < 30; ++i) {
        spit(media / ("folder " + std::to_string(100 + i)) / "Singer - Waterloo.mp3", "x");
    }
    const fs::path out = work / "index";
    ASSERT_EQ(runIndexer({"build", "--media-root", media.native(), "--out", out.native()}, work).status, 0);
    const ChildRun run = runIndexer({"search", "--index", out.native(), "--query", "Waterlo!", "--distance", "+1"}, work);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string results;
    for (int i = 0; i < 25; ++i) {
        results += "    {\"ordinal\": " + std::to_string(i) + ", \"label\": \"Singer - Waterloo\"}" + (i < 24 ? ",\n" : "\n");
    }
    EXPECT_EQ(run.out.substr(run.out.find("  \"matches\"")),
              "  \"matches\": 30,\n  \"results\": [\n" + results + "  ],\n  \"ok\": true\n}\n");
    EXPECT_NE(run.out.find("  \"query\": \"waterlo\",\n  \"distance\": 1,\n"), std::string::npos) << run.out;
}

TEST_F(IndexerProgram, DataInputCap)
{
    // A document padded with blanks to exactly the cap, and one blank more.
    const std::size_t cap = 67108864;
    spit(work / "cap.json", "[1]" + std::string(cap - 3, ' '));
    spit(work / "over.json", "[1]" + std::string(cap - 2, ' '));
    const ChildRun atCap = runIndexer({"data", "decode", (work / "cap.json").native()}, work);
    EXPECT_EQ(atCap.status, 0) << atCap.err;
    EXPECT_EQ(atCap.out, "[1]\n");
    const ChildRun over = runIndexer({"data", "decode", (work / "over.json").native()}, work);
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.out, "");
    EXPECT_EQ(over.err,
              "{\"schemaVersion\":1,\"status\":\"error\",\"message\":\"Structured input exceeds byte limit\"}\n");
}

}  // namespace
