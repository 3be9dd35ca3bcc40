#include "core/media/media_tree_scan.h"

#include "core/media/tests/media_fixture.h"
#include "core/media/media_library.h"
#include "core/media/media_library_internal.h"
#include "core/primitives/primitive_diagnostics.h"
#include "core/text/text_normalization.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <utility>

namespace fenk::core::detail {
namespace {

using namespace fenk::core::testing;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        if (value == nullptr) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value, 1);
        }
    }
    ~ScopedEnv()
    {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

void expectIndexError(const std::function<void()>& scan, const char* message, int code)
{
    try {
        scan();
        ADD_FAILURE() << "expected " << message;
    } catch (const fs::filesystem_error& error) {
        EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        EXPECT_EQ(error.code().value(), code) << message;
    }
}

TEST(MediaTreeScan, Fingerprints)
{
    TempDir dir;
    writeFile(dir / "a.mp3", mp3Bytes());
    writeFile(dir / "a.cdg", cdgBytes(1));
    fs::create_directory(dir / "sub");
    const IndexedMedia plain = scanMediaTree(dir.path(), false, {});
    ASSERT_EQ(plain.directories.size(), 2u);
    EXPECT_EQ(plain.directories[0].relativePath, ".");
    EXPECT_EQ(plain.directories[0].entryCount, 3u);
    EXPECT_EQ(plain.directories[0].nameHash, 1181645886188950116u);
    EXPECT_EQ(plain.directories[0].modifiedTime,
              fs::last_write_time(dir.path()).time_since_epoch().count());
    EXPECT_EQ(plain.directories[1].relativePath, "sub");
    EXPECT_EQ(plain.directories[1].entryCount, 0u);
    EXPECT_EQ(plain.directories[1].nameHash, 14695981039346656037u);
    EXPECT_TRUE(plain.songs.empty());

    // Names that no check accepts, links and FIFOs do not change the fingerprint.
    writeFile(dir / "cover.jpg", "jpeg");
    writeFile(dir / "notes.txt", "no audio here");
    fs::create_symlink(dir / "a.mp3", dir / "link.mp3");
    fs::create_directory_symlink(dir / "sub", dir / "linkdir");
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0644), 0);
    const IndexedMedia again = scanMediaTree(dir.path(), false, {});
    ASSERT_EQ(again.directories.size(), 2u) << "a linked folder is not visited";
    EXPECT_EQ(again.directories[0].entryCount, 3u);
    EXPECT_EQ(again.directories[0].nameHash, 1181645886188950116u);
    EXPECT_NE(again.directories[0].modifiedTime, plain.directories[0].modifiedTime);
}

TEST(MediaTreeScan, CandidatesAndSongs)
{
    TempDir dir;
    writeFile(dir / "a.mp3", mp3Bytes());
    writeFile(dir / "a.cdg", cdgBytes(1));
    writeFile(dir / "A.CDG", cdgBytes(1));
    writeFile(dir / "b/Song.mp3", mp3Bytes());
    writeFile(dir / "b/SONG.cdg", cdgBytes(1));
    writeFile(dir / "b/x.mkv", "video");
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    const IndexedMedia indexed =
        scanMediaTree(dir.path(), true, [&](std::uint64_t done, std::uint64_t total) { reports.emplace_back(done, total); });
    ASSERT_EQ(indexed.directories.size(), 2u);
    EXPECT_EQ(indexed.directories[0].entryCount, 4u) << "both CD+G names enter the hash";
    ASSERT_EQ(indexed.songs.size(), 3u);
    EXPECT_EQ(indexed.songs[0].path, pathToUtf8(dir / "a.mp3"));
    EXPECT_EQ(indexed.songs[0].cdgPath, "") << "two companions of one stem key: none";
    EXPECT_EQ(indexed.songs[0].id, 0);
    EXPECT_EQ(indexed.songs[1].path, pathToUtf8(dir / "b/Song.mp3"));
    EXPECT_EQ(indexed.songs[1].cdgPath, pathToUtf8(dir / "b/SONG.cdg"));
    EXPECT_EQ(indexed.songs[2].cdgPath, "");
    EXPECT_TRUE(fs::exists(dir / "b/Song.json"));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), (std::pair<std::uint64_t, std::uint64_t>{3, 3}));
    EXPECT_EQ(cdgStemKey(dir / "b/SONG.cdg"), "song");
}

TEST(MediaTreeScan, DepthAndChanges)
{
    TempDir dir;
    fs::path deep = dir.path();
    for (int depth = 1; depth <= 64; ++depth) {
        deep /= "d";
    }
    fs::create_directories(deep);
    EXPECT_EQ(scanMediaTree(dir.path(), false, {}).directories.size(), 65u);
    fs::create_directory(deep / "d");
    expectIndexError([&] { scanMediaTree(dir.path(), false, {}); },
                     "Media folder nesting exceeded the safe depth limit", 75);

    TempDir busy;
    for (int i = 0; i < 300; ++i) {
        touch(busy / (std::to_string(i) + ".mp3"));
    }
    bool added = false;
    expectIndexError(
        [&] {
            scanMediaTree(busy.path(), false, [&](std::uint64_t, std::uint64_t) {
                if (!added) {
                    added = true;
                    writeFile(busy / "late.mp3", "");
                }
            });
        },
        "Media folder changed during scan", 131);

    TempDir swapped;
    fs::create_directory(swapped / "sub");
    TempDir elsewhere;
    bool replaced = false;
    expectIndexError(
        [&] {
            scanMediaTree(swapped.path(), false, [&](std::uint64_t, std::uint64_t) {
                if (!replaced) {
                    replaced = true;
                    fs::remove(swapped / "sub");
                    fs::create_directory_symlink(elsewhere.path(), swapped / "sub");
                }
            });
        },
        "Media folder changed or became unsafe during scan", 20);
}

TEST(MediaTreeScan, UnreadableSubfolder)
{
    TempDir dir;
    fs::create_directory(dir / "closed");
    ::chmod((dir / "closed").c_str(), 0000);
    const int status = runAsNobody([&] {
        try {
            scanMediaTree(dir.path(), true, {});
        } catch (const fs::filesystem_error& error) {
            // The timestamp of a closed folder still reads; listing it does not.
            const bool named = std::string(error.what()).find("Could not open media folder") != std::string::npos;
            return named && error.code().value() == EACCES ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(status, 0);
}

TEST(MediaTreeScan, LimitMessages)
{
    const std::pair<MediaTreeLimitExceeded, const char*> kCases[] = {
        {MediaTreeLimitExceeded::Depth, "Media folder nesting exceeded the safe depth limit"},
        {MediaTreeLimitExceeded::Entries, "Media folder exceeded the safe entry limit"},
        {MediaTreeLimitExceeded::Directories, "Media folder exceeded the safe directory limit"},
        {MediaTreeLimitExceeded::Songs, "Media folder exceeded the safe song limit"},
        {MediaTreeLimitExceeded::None, "Media folder exceeded a safe traversal limit"},
    };
    for (const auto& [verdict, message] : kCases) {
        expectIndexError([&] { throwTreeLimitError(verdict, "/m/x"); }, message, 75);
    }
    expectIndexError([] { throwIndexError("Could not open media folder", "/m", {}); },
                     "Could not open media folder", 5);
}

TEST(MediaTreeScan, GentleSwitch)
{
    {
        ScopedEnv env("FENK_MEDIA_INDEX_GENTLE", nullptr);
        EXPECT_TRUE(gentleMediaIndexingEnabled());
    }
    {
        ScopedEnv env("FENK_MEDIA_INDEX_GENTLE", "0");
        EXPECT_FALSE(gentleMediaIndexingEnabled());
    }
    {
        ScopedEnv env("FENK_MEDIA_INDEX_GENTLE", "00");
        EXPECT_TRUE(gentleMediaIndexingEnabled());
    }
}

std::vector<MediaCandidate> virtualCandidates(const TempDir& dir, std::size_t n)
{
    std::vector<MediaCandidate> candidates;
    for (std::size_t i = 0; i < n; ++i) {
        candidates.push_back({dir / ("Artist - Song " + std::to_string(i) + ".mp3"), {}});
    }
    return candidates;
}

using Reports = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

TEST(SongBuilding, SequentialAndParallelProgress)
{
    TempDir dir;
    Reports reports;
    std::vector<std::thread::id> threads;
    const auto record = [&](std::uint64_t done, std::uint64_t total) {
        reports.emplace_back(done, total);
        threads.push_back(std::this_thread::get_id());
    };
    {
        ScopedEnv gentle("FENK_MEDIA_INDEX_GENTLE", nullptr);
        ScopedEnv workers("FENK_MEDIA_INDEX_WORKERS", nullptr);
        const auto candidates = virtualCandidates(dir, 511);
        const std::vector<Song> songs = buildSongsFromCandidates(candidates, record);
        ASSERT_EQ(songs.size(), 511u);
        EXPECT_EQ(songs[300].title, "Song 300");
        EXPECT_EQ(reports, (Reports{{256, 511}, {511, 511}}));

        reports.clear();
        const auto more = virtualCandidates(dir, 512);
        const std::vector<Song> built = buildSongsFromCandidates(more, record);
        EXPECT_EQ(reports, (Reports{{512, 512}})) << "two gentle workers report once, at the end";
        for (std::size_t i = 0; i < built.size(); ++i) {
            ASSERT_EQ(built[i].path, pathToUtf8(more[i].mediaPath)) << "candidate order kept";
        }
    }
    for (const std::thread::id id : threads) {
        EXPECT_EQ(id, std::this_thread::get_id()) << "progress only on the calling thread";
    }
}

TEST(SongBuilding, WorkerOverride)
{
    TempDir dir;
    const auto candidates = virtualCandidates(dir, 600);
    {
        ScopedEnv workers("FENK_MEDIA_INDEX_WORKERS", "1");
        Reports reports;
        buildSongsFromCandidates(candidates, [&](std::uint64_t d, std::uint64_t t) { reports.emplace_back(d, t); });
        EXPECT_EQ(reports, (Reports{{256, 600}, {512, 600}, {600, 600}})) << "one worker: the calling thread";
    }
    for (const char* text : {"0", "4294967296"}) {
        ScopedEnv workers("FENK_MEDIA_INDEX_WORKERS", text);
        PrimitiveDiagnostics diagnostics;
        {
            PrimitiveDiagnosticScope scope(diagnostics);
            EXPECT_EQ(buildSongsFromCandidates(candidates, {}).size(), 600u);
        }
        EXPECT_EQ(diagnostics.first,
                  (PrimitiveFailure{1, 6, 0, std::string_view(text).size(), 4294967295u, 0, 0}))
            << text;
    }
    {
        ScopedEnv workers("FENK_MEDIA_INDEX_WORKERS", "many");
        PrimitiveDiagnostics diagnostics;
        {
            PrimitiveDiagnosticScope scope(diagnostics);
            buildSongsFromCandidates(candidates, {});
        }
        EXPECT_EQ(diagnostics.first.target, 1u);
        EXPECT_EQ(diagnostics.first.reason, 3u) << "the token parser's own failure";
    }
}

TEST(SongBuilding, WorkerFailureIsRethrownAfterJoin)
{
    TempDir dir;
    ScopedEnv workers("FENK_MEDIA_INDEX_WORKERS", "4");
    auto candidates = virtualCandidates(dir, 1100);
    candidates[700].mediaPath = dir / "missing.zip";
    try {
        buildSongsFromCandidates(candidates, {});
        ADD_FAILURE() << "expected the worker's exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Karaoke ZIP must be a regular file");
    }
}

TEST(SongBuilding, WorkersRecordIntoTheCallersCollector)
{
    TempDir dir;
    ScopedEnv workers("FENK_MEDIA_INDEX_WORKERS", "4");
    auto candidates = virtualCandidates(dir, 1100);
    candidates[900].mediaPath = dir / "Bad\xFF.mp3";
    PrimitiveDiagnostics diagnostics;
    {
        PrimitiveDiagnosticScope scope(diagnostics);
        buildSongsFromCandidates(candidates, {});
    }
    EXPECT_EQ(diagnostics.byTarget[40], 1u) << "target 41 from a worker thread";
}

TEST(SongBuilding, SharedSidecarHasOneWriter)
{
    TempDir dir;
    ScopedEnv workers("FENK_MEDIA_INDEX_WORKERS", "8");
    constexpr int kStems = 256;
    constexpr int kPaired = 24;
    // Two media files of one stem, the first in the first block of 256, the
    // second in the next, so two workers build them at once.
    std::vector<MediaCandidate> candidates;
    for (const char* extension : {".mkv", ".mp3"}) {
        for (int i = 0; i < kStems; ++i) {
            const std::string stem = "Song " + std::to_string(i);
            candidates.push_back({dir / (stem + extension), i < kPaired ? dir / (stem + ".cdg") : fs::path()});
        }
    }
    for (int i = 0; i < kPaired; ++i) {
        touch(dir / ("Song " + std::to_string(i) + ".mkv"));
    }
    const std::vector<Song> songs = buildSongsFromCandidates(candidates, {});
    ASSERT_EQ(songs.size(), 512u);
    for (int i = 0; i < kPaired; ++i) {
        const std::string stem = "Song " + std::to_string(i);
        EXPECT_EQ(readFile(dir / (stem + ".json")),
                  media::songMetadataSidecarDocument("", stem, pathToUtf8(dir / (stem + ".mkv")), false, "OK"))
            << "the first candidate of the stem owns the sidecar";
    }
    std::size_t temporaries = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        temporaries += entry.path().filename().string().find(".tmp") != std::string::npos;
    }
    EXPECT_EQ(temporaries, 0u);
}

} // namespace
} // namespace fenk::core::detail
