#include "core/api/fenk_api.h"

#include "core/api/core_handle.h"
#include "core/api/tests/api_test_fixture.h"
#include "core/media/tests/media_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fenk::core {
namespace {

namespace fs = std::filesystem;
using testing::ApiCore;
using testing::TempDir;
using testing::mp3Bytes;
using testing::writeFile;

TEST(LibraryApi, AccessorsByIndex)
{
    ApiCore core;
    const int id = core.addSong("one", "SC");
    core.get()->lastError = "earlier";
    struct Case {
        const char* name;
        int index;
        int wantId;
        const char* wantTitle;
        const char* wantPath;
        const char* wantProvider;
    };
    const Case kCases[] = {
        {"first song", 0, id, "one", "/media/one.mp3", "SC"},
        {"index -1 is neutral", -1, 0, "", "", ""},
        {"index at the count is neutral", 1, 0, "", "", ""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(fenk_song_id(core, c.index), c.wantId) << c.name;
        EXPECT_STREQ(fenk_song_title(core, c.index), c.wantTitle) << c.name;
        EXPECT_STREQ(fenk_song_path(core, c.index), c.wantPath) << c.name;
        EXPECT_STREQ(fenk_song_provider(core, c.index), c.wantProvider) << c.name;
    }
    EXPECT_STREQ(fenk_song_artist(core, 0), "Artist of one");
    EXPECT_STREQ(fenk_song_format(core, 0), "mp3");
    EXPECT_STREQ(fenk_song_cdg_path(core, 0), "/media/one.cdg");
    EXPECT_EQ(fenk_song_count(core), 1);
    EXPECT_EQ(fenk_song_count(nullptr), 0);
    EXPECT_STREQ(fenk_song_title(nullptr, 0), "");
    EXPECT_STREQ(fenk_last_error(core), "earlier") << "getters never touch the last error";
}

TEST(LibraryApi, LookUps)
{
    ApiCore core;
    core.addSong("one");
    const int two = core.addSong("two");
    struct Case {
        const char* name;
        const char* path;
        int want;
    };
    const Case kCases[] = {
        {"exact path", "/media/two.mp3", two},
        {"trailing slash differs", "/media/two.mp3/", 0},
        {"letter case differs", "/media/Two.mp3", 0},
        {"null path", nullptr, 0},
        {"not UTF-8", "/media/\xC3\x28", 0},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(fenk_song_id_for_path(core, c.path), c.want) << c.name;
    }
    EXPECT_EQ(fenk_song_index_by_id(core, two), 1);
    EXPECT_EQ(fenk_song_index_by_id(core, 0), -1);
    EXPECT_EQ(fenk_song_index_by_id(core, -3), -1);
    EXPECT_EQ(fenk_song_index_by_id(core, 99), -1);
    EXPECT_EQ(fenk_song_index_by_id(nullptr, two), -1);
    core.get()->session.replaceLibrary({core.get()->session.songs()[0]});
    EXPECT_EQ(fenk_song_index_by_id(core, two), -1) << "an id removed by a replacement";
    EXPECT_STREQ(fenk_last_error(core), "");
}

TEST(LibraryApi, RequiresCdgPair)
{
    struct Case {
        const char* extension;
        int want;
    };
    const Case kCases[] = {{".MP3", 1}, {"mp3", 1}, {"Mp3", 1}, {"zip", 0}, {".mp4", 0}, {"", 0}, {nullptr, 0}};
    for (const Case& c : kCases) {
        EXPECT_EQ(fenk_song_requires_cdg_pair(c.extension), c.want) << (c.extension ? c.extension : "null");
    }
}

TEST(LibraryApi, AddSongOverrides)
{
    TempDir dir;
    const std::string path = (dir / "[SC] Singer - Tune.mp3").string();
    writeFile(path, mp3Bytes());
    struct Case {
        const char* name;
        const char* title;
        const char* artist;
        const char* format;
        const char* provider;
        bool nullProvider;
        const char* wantTitle;
        const char* wantArtist;
        const char* wantFormat;
        const char* wantProvider;
    };
    const Case kCases[] = {
        {"a title with spaces before and a tab after replaces names and empties the rest", "  Own\t", "", "",
         "", true, "Own", "", "", "SC"},
        {"empty title and artist keep the file's names; a format replaces only the format", "", "", " MP4 ", "",
         true, "Tune", "Singer", "MP4", "SC"},
        {"an empty provider text clears the provider from the file name", "", "", "", "", false, "Tune",
         "Singer", "mp3", ""},
        {"a provider text is stored normalised", "", "", "", " sf ", false, "Tune", "Singer", "mp3", "SF"},
        {"only TAB, LF, CR and space are trimmed", "\vOwn", "", "", "", true, "\vOwn", "", "", "SC"},
    };
    for (const Case& c : kCases) {
        ApiCore core;
        const int id = fenk_add_song_with_provider(core, path.c_str(), c.title, c.artist, c.format,
                                                   c.nullProvider ? nullptr : c.provider);
        ASSERT_NE(id, 0) << c.name << ": " << fenk_last_error(core);
        EXPECT_STREQ(fenk_song_title(core, 0), c.wantTitle) << c.name;
        EXPECT_STREQ(fenk_song_artist(core, 0), c.wantArtist) << c.name;
        EXPECT_STREQ(fenk_song_format(core, 0), c.wantFormat) << c.name;
        EXPECT_STREQ(fenk_song_provider(core, 0), c.wantProvider) << c.name;
    }
}

TEST(LibraryApi, AddSongRefusals)
{
    const std::string longest = "/" + std::string(32767, 'a');
    const std::string tooLong = longest + "a";
    const std::string longText(32769, 't');
    struct Case {
        const char* name;
        const char* path;
        const char* title;
        const char* provider;
        int wantAccepted;
        const char* wantError;
    };
    const Case kCases[] = {
        {"a path of 32768 bytes is accepted", longest.c_str(), "T", nullptr, 1, "earlier"},
        {"a path of 32769 bytes is refused", tooLong.c_str(), "T", nullptr, 0,
         "Path is missing, unterminated, or longer than 32 KiB"},
        {"a path that is not UTF-8", "/m/\xC3\x28.mp3", "T", nullptr, 0,
         "Path is missing, unterminated, or longer than 32 KiB"},
        {"a title over 32 KiB", "/m/a.mp3", longText.c_str(), nullptr, 0,
         "Text input is unterminated or longer than 32 KiB"},
        {"an unknown provider code leaves the last error", "/m/a.mp3", "T", "!!!", 0, "earlier"},
        {"an unreadable provider text leaves the last error", "/m/a.mp3", "T", longText.c_str(), 0, "earlier"},
        {"an empty path is refused by the library", "", "T", nullptr, 0, "earlier"},
    };
    for (const Case& c : kCases) {
        ApiCore core;
        core.get()->lastError = "earlier";
        const int id = fenk_add_song_with_provider(core, c.path, c.title, "", "", c.provider);
        EXPECT_EQ(id != 0, c.wantAccepted == 1) << c.name;
        EXPECT_EQ(fenk_song_count(core), c.wantAccepted) << c.name;
        EXPECT_STREQ(fenk_last_error(core), c.wantError) << c.name;
    }
    EXPECT_EQ(fenk_add_song(nullptr, "/m/a.mp3", "T", "", ""), 0);
}

TEST(LibraryApi, AddingAKnownPathUpdatesItAndDropsKeptAnswers)
{
    ApiCore core;
    const int first = fenk_add_song(core, "/m/a.mp3", "Old", "", "mp3");
    fenk_add_song(core, "/m/b.mp3", "B", "", "mp3");
    ASSERT_EQ(fenk_library_query(core, "", 0, 10), 2);
    ASSERT_EQ(fenk_search(core, "", 10), 2);
    EXPECT_EQ(fenk_add_song(core, "/m/a.mp3", "New", "Who", "mp3"), first);
    EXPECT_STREQ(fenk_song_title(core, 0), "New");
    EXPECT_EQ(fenk_library_result_count(core), 0);
    EXPECT_EQ(fenk_search_count(core), 0);
}

TEST(LibraryApi, RestoreHistoryMedia)
{
    TempDir dir;
    const std::string known = (dir / "Singer - Known.mp3").string();
    const std::string gone = (dir / "Band - Gone.mp3").string();
    writeFile(known, mp3Bytes());
    ApiCore core;
    const int id = fenk_add_song(core, known.c_str(), "", "", "");
    ASSERT_NE(id, 0);
    ASSERT_EQ(fenk_search(core, "", 10), 1);
    EXPECT_EQ(fenk_restore_history_media(core, known.c_str(), "", "", 0, "Anna", 100.5), 1);
    EXPECT_EQ(fenk_restore_history_media(core, gone.c_str(), "Own title", "", 0, "Bo", 200), 1);
    core.get()->lastError = "earlier";
    EXPECT_EQ(fenk_restore_history_media_with_provider(core, gone.c_str(), "", "", 0, "Bo", 300, "!!!"), 0);
    EXPECT_STREQ(fenk_last_error(core), "earlier");
    EXPECT_EQ(fenk_restore_history_media(core, "/x/\xC3\x28", "", "", 0, "Bo", 300), 0);
    EXPECT_STREQ(fenk_last_error(core), "Path is missing, unterminated, or longer than 32 KiB");

    ASSERT_EQ(fenk_history_count(core), 2);
    EXPECT_EQ(fenk_history_song_id(core, 0), id) << "bound to the library song of the path";
    EXPECT_EQ(fenk_history_song_id(core, 1), 0);
    EXPECT_STREQ(fenk_history_title(core, 1), "Own title");
    EXPECT_STREQ(fenk_history_artist(core, 1), "Band");
    EXPECT_EQ(fenk_search_count(core), 1) << "a history entry does not change the library";
}

TEST(LibraryApi, ScanFolder)
{
    TempDir dir;
    for (int n = 0; n < 105; ++n) {
        writeFile(dir / "lib" / ("Artist - Song " + std::to_string(1000 + n) + ".mp3"), mp3Bytes());
    }
    fs::create_directories(dir / "empty");
    ApiCore core;
    core.get()->lastError = "earlier";
    EXPECT_EQ(fenk_scan_folder(core, (dir / "lib").c_str()), 105);
    EXPECT_STREQ(fenk_last_error(core), "");
    EXPECT_EQ(fenk_song_count(core), 105);
    EXPECT_EQ(fenk_search_count(core), 100) << "the default search list";
    EXPECT_EQ(fenk_search_song_id(core, 99), fenk_song_id(core, 99));
    EXPECT_TRUE(core.get()->indexLoad.lastIndexRebuilt);

    EXPECT_EQ(fenk_scan_folder(core, (dir / "empty").c_str()), 0);
    EXPECT_EQ(fenk_song_count(core), 105);
    EXPECT_EQ(fenk_scan_folder(core, (dir / "missing").c_str()), 0);
    EXPECT_STRNE(fenk_last_error(core), "") << "the scan's own message";
    EXPECT_EQ(fenk_song_count(core), 105);
    EXPECT_EQ(fenk_scan_folder(core, "/\xC3\x28"), 0);
    EXPECT_STREQ(fenk_last_error(core), "Path is missing, unterminated, or longer than 32 KiB");
    EXPECT_EQ(fenk_scan_folder(nullptr, "/x"), 0);
}

} // namespace
} // namespace fenk::core
