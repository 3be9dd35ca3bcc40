#include "core/api/fenk_api.h"

#include "core/api/core_handle.h"
#include "core/api/library_state.h"
#include "core/api/tests/api_test_fixture.h"
#include "core/media/tests/media_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fenk::core {
namespace {

namespace fs = std::filesystem;
using testing::ApiCore;
using testing::mp3Bytes;
using testing::TempDir;
using testing::writeFile;

void fillFolder(const fs::path& folder, int songs)
{
    for (int n = 0; n < songs; ++n) {
        writeFile(folder / ("Artist - Song " + std::to_string(100 + n) + ".mp3"), mp3Bytes());
    }
}

// Answers 0 until it has been asked `stopAt` times, then 1; records every
// progress pair the core published when it was asked.
struct CancelProbe {
    fenk_core* core = nullptr;
    int calls = 0;
    int stopAt = -1;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;

    static int ask(void* user)
    {
        auto* probe = static_cast<CancelProbe*>(user);
        probe->seen.emplace_back(fenk_index_progress_processed(probe->core), fenk_index_progress_total(probe->core));
        ++probe->calls;
        return probe->stopAt >= 0 && probe->calls > probe->stopAt ? 1 : 0;
    }
};

TEST(MediaIndexApi, CacheFileNameHash)
{
    // Worked out with an independent implementation of the same hash.
    const struct {
        const char* folder;
        const char* want;
    } kCases[] = {
        {"", "media-index-v5-6142509188972423790.cache"},
        {"/media/karaoke", "media-index-v5-17369577227184352341.cache"},
        {"abcdefgh", "media-index-v5-8664279048047335611.cache"},
        {"/m\xC3\xA9""dia/Disco 1", "media-index-v5-6006958001867027528.cache"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(detail::mediaIndexCacheFileName(c.folder), c.want) << c.folder;
    }
}

TEST(MediaIndexApi, LoadsRebuildsAndReusesTheCache)
{
    TempDir dir;
    fillFolder(dir / "lib", 12);
    const std::string cache = (dir / "lib.cache").string();
    ApiCore core;
    core.get()->lastError = "earlier";
    EXPECT_EQ(fenk_load_or_rebuild_index(core, (dir / "lib").c_str(), cache.c_str()), 12);
    EXPECT_STREQ(fenk_last_error(core), "");
    EXPECT_EQ(fenk_last_index_rebuilt(core), 1) << "no cache yet";
    EXPECT_TRUE(fs::is_regular_file(cache));
    EXPECT_EQ(fenk_search_count(core), 12) << "the default search list";

    EXPECT_EQ(fenk_load_or_rebuild_index_mode(core, (dir / "lib").c_str(), cache.c_str(), 7), 12);
    EXPECT_EQ(fenk_last_index_rebuilt(core), 0) << "mode 7 is the checked cache, which still matches";
    EXPECT_EQ(fenk_load_or_rebuild_index_mode(core, (dir / "lib").c_str(), cache.c_str(), 0), 12);
    EXPECT_EQ(fenk_last_index_rebuilt(core), 0);
    EXPECT_EQ(fenk_load_or_rebuild_index_mode(core, (dir / "lib").c_str(), cache.c_str(), 2), 12);
    EXPECT_EQ(fenk_last_index_rebuilt(core), 1) << "mode 2 always rescans";
}

TEST(MediaIndexApi, RefusalsLeaveTheLibrary)
{
    TempDir dir;
    fillFolder(dir / "lib", 3);
    fs::create_directories(dir / "empty");
    const std::string cache = (dir / "c.cache").string();
    ApiCore core;
    ASSERT_EQ(fenk_load_or_rebuild_index(core, (dir / "lib").c_str(), cache.c_str()), 3);

    CancelProbe first;
    first.core = core;
    first.stopAt = 0;
    const std::string lib = (dir / "lib").string();
    const std::string emptyCache = (dir / "e.cache").string();
    struct Case {
        const char* name;
        std::function<int()> call;
        const char* wantError;
    };
    const Case kCases[] = {
        {"unreadable media path", [&] { return fenk_load_or_rebuild_index(core, "/\xC3\x28", cache.c_str()); },
         "Path is missing, unterminated, or longer than 32 KiB"},
        {"unreadable cache path", [&] { return fenk_load_or_rebuild_index(core, lib.c_str(), "/\xFF"); },
         "Path is missing, unterminated, or longer than 32 KiB"},
        {"cancelled at the first question",
         [&] {
             return fenk_load_or_rebuild_index_mode_cancellable(core, lib.c_str(), cache.c_str(), 2,
                                                                &CancelProbe::ask, &first);
         },
         "Media indexing cancelled"},
        {"an empty folder never wipes the library",
         [&] { return fenk_load_or_rebuild_index(core, (dir / "empty").c_str(), emptyCache.c_str()); },
         "Media folder holds no songs; the present library is kept"},
        {"missing media folder, the loader's own message",
         [&] { return fenk_load_or_rebuild_index(core, (dir / "missing").c_str(), cache.c_str()); },
         "filesystem error: Could not resolve media folder"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.call(), 0) << c.name;
        EXPECT_EQ(std::string(fenk_last_error(core)).find(c.wantError), 0u) << c.name << ": " << fenk_last_error(core);
        EXPECT_EQ(fenk_song_count(core), 3) << c.name;
    }
    EXPECT_EQ(first.calls, 1) << "stopped before any scan work";

    // Turning non-zero only after the loader returned still discards the
    // songs: a core of its own counts how often a load of the same 7-song
    // tree asks, and the probe answers 1 only to the last question.
    fillFolder(dir / "lib", 5);
    ASSERT_EQ(fenk_load_or_rebuild_index_mode(core, lib.c_str(), cache.c_str(), 2), 5);
    fillFolder(dir / "lib", 7);
    ApiCore counting;
    CancelProbe counter;
    counter.core = counting;
    const std::string countingCache = (dir / "counting.cache").string();
    ASSERT_EQ(fenk_load_or_rebuild_index_mode_cancellable(counting, lib.c_str(), countingCache.c_str(), 2,
                                                          &CancelProbe::ask, &counter),
              7);
    CancelProbe last;
    last.core = core;
    last.stopAt = counter.calls - 1;
    EXPECT_EQ(fenk_load_or_rebuild_index_mode_cancellable(core, lib.c_str(), cache.c_str(), 2, &CancelProbe::ask, &last),
              0);
    EXPECT_EQ(last.calls, counter.calls) << "stopped at the question after the loader returned";
    EXPECT_STREQ(fenk_last_error(core), "Media indexing cancelled");
    EXPECT_EQ(fenk_song_count(core), 5) << "the 7-song result was thrown away";

    EXPECT_EQ(fenk_load_or_rebuild_index(nullptr, lib.c_str(), cache.c_str()), 0);
    EXPECT_EQ(fenk_index_progress_processed(nullptr), 0u);
    EXPECT_EQ(fenk_last_index_rebuilt(nullptr), 0);
}

TEST(MediaIndexApi, SeveralFoldersInOrderWithShiftedProgress)
{
    TempDir dir;
    fillFolder(dir / "a", 10);
    fillFolder(dir / "b", 20);
    fs::create_directories(dir / "caches");
    const std::string a = (dir / "a").string();
    const std::string b = (dir / "b").string();
    const char* roots[] = {a.c_str(), b.c_str(), a.c_str()};
    ApiCore core;
    CancelProbe probe;
    probe.core = core;
    EXPECT_EQ(fenk_load_or_rebuild_index_paths_mode_cancellable(core, roots, 3, (dir / "caches").c_str(), 1,
                                                                &CancelProbe::ask, &probe),
              30)
        << "the repeated folder loads once";
    EXPECT_EQ(fenk_last_index_rebuilt(core), 1);
    EXPECT_STREQ(fenk_song_path(core, 0), (dir / "a" / "Artist - Song 100.mp3").c_str()) << "folder order";
    EXPECT_STREQ(fenk_song_path(core, 10), (dir / "b" / "Artist - Song 100.mp3").c_str());
    EXPECT_TRUE(fs::is_regular_file(dir / "caches" / detail::mediaIndexCacheFileName(a)));
    EXPECT_TRUE(fs::is_regular_file(dir / "caches" / detail::mediaIndexCacheFileName(b)));
    // Every report of the second folder is shifted by the first folder's 10
    // songs: once the first folder is done, nothing below 10 is published.
    bool secondFolderSeen = false;
    for (const auto& [processed, total] : probe.seen) {
        if (total > 10) {
            secondFolderSeen = true;
        }
        if (secondFolderSeen) {
            EXPECT_GE(processed, 10u);
            EXPECT_GE(total, 10u);
        }
    }
    EXPECT_TRUE(secondFolderSeen);
    EXPECT_EQ(fenk_index_progress_total(core), 30u);

    const char* withEmpty[] = {a.c_str(), ""};
    EXPECT_EQ(fenk_load_or_rebuild_index_paths_mode_cancellable(core, withEmpty, 2, (dir / "caches").c_str(), 1,
                                                                nullptr, nullptr),
              0);
    EXPECT_STREQ(fenk_last_error(core), "Path is missing, unterminated, or longer than 32 KiB");
    EXPECT_EQ(fenk_song_count(core), 30);
    EXPECT_EQ(fenk_load_or_rebuild_index_paths_mode_cancellable(core, roots, 0, (dir / "caches").c_str(), 1,
                                                                nullptr, nullptr),
              0);
    EXPECT_EQ(fenk_load_or_rebuild_index_paths_mode_cancellable(core, nullptr, 2, (dir / "caches").c_str(), 1,
                                                                nullptr, nullptr),
              0);
}

} // namespace
} // namespace fenk::core
