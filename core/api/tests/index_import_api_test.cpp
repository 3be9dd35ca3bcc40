#include "core/api/fenk_api.h"

#include "core/api/core_handle.h"
#include "core/api/tests/api_test_fixture.h"
#include "core/media/tests/media_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fenk::core {
namespace {

namespace fs = std::filesystem;
using testing::ApiCore;
using testing::TempDir;
using testing::writeFile;

const fs::path kPairArchive = fs::path(FENK_SOURCE_DIR) / "fuzz/seeds/karaoke_zip/stored-pair.zip";
constexpr const char* kHeader5 = "ordinal\tmedia_rel\tcdg_rel\tartist\ttitle\n";
constexpr const char* kHeader6 = "ordinal\tmedia_rel\tcdg_rel\tartist\ttitle\tprovider\n";

std::string manifestWithRoot(const std::string& root, const std::string& extra = {})
{
    return "{\"mediaRoot\":\"" + root + "\"" + extra + "}";
}

// A generation directory with the two files; an absent text leaves its file out.
fs::path writeGeneration(const TempDir& dir, const std::string& name, const std::optional<std::string>& manifest,
                         const std::optional<std::string>& tracks)
{
    const fs::path generation = dir / name;
    fs::create_directories(generation);
    if (manifest) {
        writeFile(generation / "manifest.json", *manifest);
    }
    if (tracks) {
        writeFile(generation / "tracks.tsv", *tracks);
    }
    return generation;
}

std::string jsonNumber(const std::string& json, const std::string& key)
{
    const std::string needle = "\"" + key + "\":";
    const std::size_t at = json.find(needle);
    if (at == std::string::npos) {
        return "?";
    }
    const std::size_t from = at + needle.size();
    return json.substr(from, json.find_first_of(",}", from) - from);
}

std::vector<std::string> libraryPaths(fenk_core* core)
{
    std::vector<std::string> out;
    for (int at = 0; at < fenk_song_count(core); ++at) {
        out.push_back(fenk_song_path(core, at));
    }
    return out;
}

TEST(IndexImport, Refusals)
{
    TempDir dir;
    const std::string row0 = "0\ta.mp3\t\tArtist\tTitle\n";
    const std::string longLine = "0\t" + std::string(1048577, 'a') + "\n";
    struct Case {
        const char* name;
        std::optional<std::string> manifest;
        std::optional<std::string> tracks;
        const char* error;
        const char* target;
        const char* reason;
        const char* record;
    };
    const Case kCases[] = {
        {"no manifest", std::nullopt, kHeader5, "Plax index manifest is unavailable or exceeds its read limit", "37",
         "6", "0"},
        {"manifest over 1 MiB", manifestWithRoot("/m", ",\"pad\":\"" + std::string(1048576, 'x') + "\""), kHeader5,
         "Plax index manifest is unavailable or exceeds its read limit", "37", "6", "0"},
        {"no mediaRoot", "{\"schema\":\"fenk.fst-index.v1\"}", kHeader5,
         "Plax index manifest has an invalid mediaRoot", "37", "10", "0"},
        {"mediaRoot of three spaces", manifestWithRoot("   "), kHeader5,
         "Plax index manifest has an invalid mediaRoot", "37", "10", "0"},
        {"mediaRoot that is a number", "{\"mediaRoot\":5}", kHeader5, "Plax index manifest has an invalid mediaRoot",
         "34", "10", "0"},
        {"malformed manifest", "{\"mediaRoot\":", kHeader5, "Plax index manifest has an invalid mediaRoot", "33",
         "?", "0"},
        {"another schema", manifestWithRoot("/m", ",\"schema\":\"other\""), kHeader5,
         "Plax index manifest schema is invalid", "37", "10", "0"},
        {"quoted track count", manifestWithRoot("/m", ",\"tracks\":\"3\""), kHeader5,
         "Plax index manifest track count is invalid", "37", "6", "0"},
        {"track count over the cap", manifestWithRoot("/m", ",\"tracks\":500001"), kHeader5,
         "Plax index manifest track count is invalid", "37", "6", "0"},
        {"no table", manifestWithRoot("/m"), std::nullopt, "Plax index tracks.tsv is unavailable", "37", "1", "0"},
        {"empty table", manifestWithRoot("/m"), "", "Plax index track header is missing", "37", "2", "0"},
        {"bad header", manifestWithRoot("/m"), "ordinal\tmedia\n", "Plax index track header is invalid", "35", "?",
         "0"},
        {"empty line after the header", manifestWithRoot("/m"), std::string(kHeader5) + row0 + "\n",
         "Plax index track row is invalid", "36", "7", "2"},
        {"ordinal gap", manifestWithRoot("/m"), std::string(kHeader5) + "1\ta.mp3\t\t\t\n",
         "Plax index track row is invalid", "36", "10", "1"},
        {"line over the buffer", manifestWithRoot("/m"), std::string(kHeader5) + longLine,
         "Plax index track row is unreadable or too long", "37", "6", "1"},
        {"line one byte over 1 MiB", manifestWithRoot("/m"),
         std::string(kHeader5) + "0\t" + std::string(1048575, 'a') + "\n",
         "Plax index track row is too long", "37", "6", "1"},
        {"two rows with one normalised path", manifestWithRoot("/m"),
         std::string(kHeader5) + row0 + "1\tx/../a.mp3\t\t\t\n",
         "Plax index has an oversized or duplicate media path", "37", "10", "2"},
        {"row count disagrees", manifestWithRoot("/m", ",\"tracks\":2"), std::string(kHeader5) + row0,
         "Plax index manifest track count disagrees", "37", "7", "0"},
    };
    for (const Case& c : kCases) {
        ApiCore core;
        core.addSong("kept");
        const fs::path generation = writeGeneration(dir, c.name, c.manifest, c.tracks);
        EXPECT_EQ(fenk_load_plax_index_tracks(core, generation.c_str()), 0) << c.name;
        EXPECT_STREQ(fenk_last_error(core), c.error) << c.name;
        const std::string report = fenk_last_index_diagnostics_json(core);
        EXPECT_EQ(jsonNumber(report, "target"), c.target) << c.name << ": " << report;
        if (std::string(c.reason) != "?") {
            EXPECT_EQ(jsonNumber(report, "reason"), c.reason) << c.name << ": " << report;
        }
        EXPECT_EQ(jsonNumber(report, "record"), c.record) << c.name << ": " << report;
        EXPECT_EQ(libraryPaths(core), (std::vector<std::string>{"/media/kept.mp3"})) << c.name;
    }
}

TEST(IndexImport, DirectoryInputs)
{
    ApiCore core;
    EXPECT_EQ(fenk_load_plax_index_tracks(nullptr, "/x"), 0);
    EXPECT_EQ(fenk_load_plax_index_tracks(core, nullptr), 0);
    EXPECT_STREQ(fenk_last_error(core), "");
    EXPECT_EQ(fenk_load_plax_index_tracks(core, "\xC3\x28"), 0);
    EXPECT_STREQ(fenk_last_error(core), "Plax index directory is invalid");
    const std::string report = fenk_last_index_diagnostics_json(core);
    EXPECT_EQ(jsonNumber(report, "expected"), "32768") << report;
    EXPECT_STREQ(fenk_last_index_diagnostics_json(nullptr), "{}");
}

TEST(IndexImport, SongsFromRows)
{
    TempDir dir;
    const std::string root = (dir / "media").string();
    fs::create_directories(dir / "media");
    fs::copy_file(kPairArchive, dir / "media/Pair.zip");
    const std::string tracks = std::string(kHeader5) +
                               "0\tsongs/[SC] Artist - Song.mp3\tsongs/[SC] Artist - Song.cdg\tArt\\tist\tTitle\r\n"
                               "1\t/abs/b.MP4\t\t\tB\n"
                               "2\tx/../c\t\t\t\t\n"
                               "3\tPair.zip\t\t\tZ\tXYZ9\n"
                               "4\td.mp3\t\t\tD\tsf";
    const fs::path generation =
        writeGeneration(dir, "gen", manifestWithRoot(root, ",\"schema\":\"fenk.fst-index.v1\",\"tracks\":5"), tracks);
    ApiCore core;
    ASSERT_EQ(fenk_load_plax_index_tracks(core, generation.c_str()), 5) << fenk_last_error(core);
    EXPECT_EQ(libraryPaths(core), (std::vector<std::string>{root + "/songs/[SC] Artist - Song.mp3", "/abs/b.MP4",
                                                            root + "/c", root + "/Pair.zip", root + "/d.mp3"}));
    EXPECT_STREQ(fenk_song_cdg_path(core, 0), (root + "/songs/[SC] Artist - Song.cdg").c_str());
    EXPECT_STREQ(fenk_song_artist(core, 0), "Art\tist");
    EXPECT_STREQ(fenk_song_title(core, 0), "Title") << "the CR of a CRLF line is not part of the row";
    EXPECT_STREQ(fenk_song_format(core, 0), "MP3");
    EXPECT_STREQ(fenk_song_provider(core, 0), "SC") << "five fields: the provider from the file name";
    EXPECT_STREQ(fenk_song_format(core, 1), "MP4");
    EXPECT_STREQ(fenk_song_format(core, 2), "") << "no extension";
    EXPECT_STREQ(fenk_song_format(core, 3), "ZIP");
    EXPECT_STREQ(fenk_song_provider(core, 3), "") << "a six-field provider that is no code";
    EXPECT_STREQ(fenk_song_provider(core, 4), "SF") << "the last row without its LF, its provider normalised";
    EXPECT_NE(core.get()->session.songs()[3].archiveIdentity, nullptr);
    EXPECT_STREQ(fenk_last_error(core), "");
    EXPECT_EQ(jsonNumber(fenk_last_index_diagnostics_json(core), "rejected"), "0");
    EXPECT_EQ(fenk_search_count(core), 5) << "the default search list";
    EXPECT_EQ(core.get()->indexLoad.indexProgressTotal.load(), 5u);
    EXPECT_TRUE(core.get()->indexLoad.lastIndexRebuilt);
}

TEST(IndexImport, HeaderOnlyTableEmptiesTheLibrary)
{
    TempDir dir;
    ApiCore core;
    core.addSong("old");
    const fs::path generation = writeGeneration(dir, "gen", manifestWithRoot("/m", ",\"tracks\":0"), kHeader6);
    EXPECT_EQ(fenk_load_plax_index_tracks(core, generation.c_str()), 0);
    EXPECT_STREQ(fenk_last_error(core), "");
    EXPECT_EQ(fenk_song_count(core), 0);
}

TEST(IndexImport, MediaRootKeepsItsSpaces)
{
    TempDir dir;
    ApiCore core;
    const fs::path generation =
        writeGeneration(dir, "gen", manifestWithRoot(" /m "), std::string(kHeader5) + "0\ta.mp3\t\t\t\n");
    ASSERT_EQ(fenk_load_plax_index_tracks(core, generation.c_str()), 1) << fenk_last_error(core);
    EXPECT_STREQ(fenk_song_path(core, 0), " /m /a.mp3");
}

TEST(IndexImport, UnreadableArchiveSkipsItsRowOnly)
{
    TempDir dir;
    const std::string root = (dir / "media").string();
    fs::create_directories(dir / "media");
    writeFile(dir / "media/Broken.zip", "not a zip");
    const std::string tracks = std::string(kHeader5) + "0\ta.mp3\t\t\tA\n" + "1\tGone.zip\t\t\tG\n" +
                               "2\tBroken.zip\t\t\tB\n" + "3\tb.mp3\t\t\tB\n";
    const fs::path generation = writeGeneration(dir, "gen", manifestWithRoot(root, ",\"tracks\":4"), tracks);
    ApiCore core;
    ASSERT_EQ(fenk_load_plax_index_tracks(core, generation.c_str()), 2) << fenk_last_error(core);
    EXPECT_EQ(libraryPaths(core), (std::vector<std::string>{root + "/a.mp3", root + "/b.mp3"}));
    const std::string report = fenk_last_index_diagnostics_json(core);
    EXPECT_EQ(jsonNumber(report, "rejected"), "2") << report;
    EXPECT_EQ(jsonNumber(report, "target"), "37") << report;
    EXPECT_EQ(jsonNumber(report, "record"), "2") << "the first skipped row: " << report;

    // A later fault still reports itself, not a skipped archive.
    const fs::path bad = writeGeneration(dir, "bad", manifestWithRoot(root),
                                         std::string(kHeader5) + "0\tGone.zip\t\t\t\n1\ta.mp3\t\t\t\n1\tb.mp3\t\t\t\n");
    EXPECT_EQ(fenk_load_plax_index_tracks(core, bad.c_str()), 0);
    EXPECT_STREQ(fenk_last_error(core), "Plax index track row is invalid");
    const std::string failed = fenk_last_index_diagnostics_json(core);
    EXPECT_EQ(jsonNumber(failed, "target"), "36") << failed;
    EXPECT_EQ(jsonNumber(failed, "record"), "3") << failed;
}

TEST(IndexImport, ReplacementKeepsTheEventAndResetsTheReport)
{
    TempDir dir;
    ApiCore core;
    const fs::path first = writeGeneration(dir, "one", manifestWithRoot("/m"),
                                           std::string(kHeader5) + "0\ta.mp3\t\t\tA\n1\tb.mp3\t\t\tB\n");
    ASSERT_EQ(fenk_load_plax_index_tracks(core, first.c_str()), 2);
    const int idB = fenk_song_id(core, 1);
    const int singer = fenk_add_singer(core, "Anna");
    const int entry = fenk_enqueue_for_singer(core, idB, singer);
    ASSERT_NE(entry, 0);

    const fs::path broken = writeGeneration(dir, "broken", manifestWithRoot("/m"), "bad\n");
    EXPECT_EQ(fenk_load_plax_index_tracks(core, broken.c_str()), 0);
    EXPECT_EQ(jsonNumber(fenk_last_index_diagnostics_json(core), "rejected"), "1");

    const fs::path second = writeGeneration(dir, "two", manifestWithRoot("/m"),
                                            std::string(kHeader5) + "0\tc.mp3\t\t\tC\n1\tb.mp3\t\t\tB2\n");
    ASSERT_EQ(fenk_load_plax_index_tracks(core, second.c_str()), 2);
    EXPECT_EQ(fenk_song_id(core, 1), idB) << "a path that stays keeps its id";
    EXPECT_EQ(fenk_song_index_by_id(core, 1), -1) << "a.mp3 left with its id";
    EXPECT_EQ(testing::queueIds(core), (std::vector<int>{entry}));
    EXPECT_STREQ(fenk_queue_title(core, 0), "B2");
    EXPECT_EQ(jsonNumber(fenk_last_index_diagnostics_json(core), "rejected"), "0");
}

TEST(IndexImport, SecondImportWaitsForTheFirst)
{
    TempDir dir;
    ApiCore core;
    const fs::path generation =
        writeGeneration(dir, "gen", manifestWithRoot("/m"), std::string(kHeader5) + "0\ta.mp3\t\t\tA\n");
    std::unique_lock held(core.get()->indexLoad.indexLoadMutex);
    std::atomic<int> result{-1};
    std::thread second([&]() { result = fenk_load_plax_index_tracks(core, generation.c_str()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result.load(), -1) << "the import ran while another held the index-load lock";
    EXPECT_EQ(fenk_song_count(core), 0) << "other calls go on meanwhile";
    held.unlock();
    second.join();
    EXPECT_EQ(result.load(), 1);
}

} // namespace
} // namespace fenk::core
