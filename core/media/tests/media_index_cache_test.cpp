#include "core/media/media_index_cache.h"

#include "core/media/karaoke_provider.h"
#include "core/media/media_library.h"
#include "core/zip/karaoke_zip.h"
#include "core/primitives/primitive_diagnostics.h"
#include "core/text/text_normalization.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::core {
namespace {

// Concatenates without "literal" + std::string, which g++ 12 at -O3 warns
// about with a false -Wrestrict.
std::string cat(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (const std::string_view part : parts) {
        out += part;
    }
    return out;
}


namespace fs = std::filesystem;
using detail::readCache;
using detail::writeCache;

// A fresh folder under the system's temporary directory, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        static std::atomic<unsigned> counter{0};
        m_path = fs::temp_directory_path() /
                 cat({"fenk-index-test-", std::to_string(::getpid()), "-", std::to_string(counter++)});
        fs::remove_all(m_path);
        fs::create_directories(m_path);
        m_path = fs::canonical(m_path);
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

void writeFile(const fs::path& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

Song makeSong(std::int32_t id, const std::string& path, std::string format, std::string cdg = {})
{
    Song song;
    song.id = id;
    song.path = path;
    song.title = cat({"Title ", std::to_string(id)});
    song.artist = cat({"Artist\t", std::to_string(id)});
    song.format = std::move(format);
    song.cdgPath = std::move(cdg);
    song.karaokeProvider = karaokeProviderFilenameParts(pathToUtf8(fs::path(path).stem())).code;
    return song;
}

void expectSameSongs(const std::vector<Song>& got, const std::vector<Song>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(want[i].path);
        EXPECT_EQ(got[i].id, want[i].id);
        EXPECT_EQ(got[i].path, want[i].path);
        EXPECT_EQ(got[i].title, want[i].title);
        EXPECT_EQ(got[i].artist, want[i].artist);
        EXPECT_EQ(got[i].format, want[i].format);
        EXPECT_EQ(got[i].cdgPath, want[i].cdgPath);
        EXPECT_EQ(got[i].karaokeProvider, want[i].karaokeProvider);
        ASSERT_EQ(got[i].archiveIdentity == nullptr, want[i].archiveIdentity == nullptr);
        if (want[i].archiveIdentity) {
            EXPECT_EQ(*got[i].archiveIdentity, *want[i].archiveIdentity);
        }
    }
}

// An index over a folder that need not exist: the unchecked read looks at
// nothing on disk.
IndexedMedia sampleIndex(const std::string& root)
{
    IndexedMedia index;
    index.directories = {{".", -5, 3, 11}, {"a", 7, 1, 12}, {"a/b\tc", 9, 2, 13}};
    index.songs.push_back(makeSong(1, root + "/a/SC1234-01 - Band - Night.mkv", "mkv"));
    index.songs.push_back(makeSong(2, root + "/a/b\tc/Song.mp3", "mp3", root + "/a/b\tc/Song.cdg"));
    Song zip = makeSong(3, root + "/z.ZIP", "zip");
    auto identity = std::make_shared<KaraokeZipIdentity>();
    identity->audioName = "track.mp3";
    identity->audioCrc32 = 4294967295u;
    identity->audioSize = 1000;
    identity->graphicsName = "track.cdg";
    identity->graphicsCrc32 = 17;
    identity->graphicsSize = 2000;
    zip.archiveIdentity = identity;
    index.songs.push_back(zip);
    return index;
}

TEST(MediaIndexCacheFile, WritesTheExactFormatAndReadsItBack)
{
    TempDir temp;
    const fs::path cache = temp.path() / "index" / "media.cache";
    const std::string root = "/srv/karaoke";
    const IndexedMedia index = sampleIndex(root);
    const MediaIndexCacheWrite write = writeCache(cache, root, index);
    ASSERT_TRUE(write.written) << write.message;
    EXPECT_TRUE(write.message.empty());
    EXPECT_EQ(readFile(cache),
              "FENK_MEDIA_INDEX_V7\n"
              "ROOT\t/srv/karaoke\n"
              "DIRS\t3\n"
              "DIR\t.\t-5\t3\t11\n"
              "DIR\ta\t7\t1\t12\n"
              "DIR\ta/b\\tc\t9\t2\t13\n"
              "SONGS\t3\n"
              "SONG\t1\ta/SC1234-01 - Band - Night.mkv\tTitle 1\tArtist\\t1\tmkv\t\t\t\t\t\t\t\n"
              "SONG\t2\ta/b\\tc/Song.mp3\tTitle 2\tArtist\\t2\tmp3\ta/b\\tc/Song.cdg\t\t\t\t\t\t\n"
              "SONG\t3\tz.ZIP\tTitle 3\tArtist\\t3\tzip\t\ttrack.mp3\t4294967295\t1000\ttrack.cdg\t17\t2000\n");
    // Only the cache file remains: the temporary file was renamed.
    EXPECT_EQ(filesIn(cache.parent_path()), std::vector<std::string>{"media.cache"});

    std::vector<DirectoryFingerprint> directories;
    std::vector<Song> songs;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    ASSERT_TRUE(readCache(cache, root, directories, songs,
                          [&](std::uint64_t a, std::uint64_t b) { progress.emplace_back(a, b); },
                          false, false));
    EXPECT_EQ(directories, index.directories);
    expectSameSongs(songs, index.songs);
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> wantProgress = {{0, 3}, {3, 3}};
    EXPECT_EQ(progress, wantProgress);
}

TEST(MediaIndexCacheFile, RootMustMatchByteForByte)
{
    TempDir temp;
    const fs::path cache = temp.path() / "c";
    ASSERT_TRUE(writeCache(cache, "/media/a", sampleIndex("/media/a")).written);
    std::vector<DirectoryFingerprint> directories;
    std::vector<Song> songs;
    EXPECT_FALSE(readCache(cache, "/media/a/", directories, songs, {}, false, false));
    EXPECT_FALSE(readCache(cache, "/media/b", directories, songs, {}, false, false));
    EXPECT_TRUE(readCache(cache, "/media/a", directories, songs, {}, false, false));
}

TEST(MediaIndexCacheFile, EveryTruncationIsRefused)
{
    TempDir temp;
    const fs::path cache = temp.path() / "c";
    const IndexedMedia index = sampleIndex("/m");
    ASSERT_TRUE(writeCache(cache, "/m", index).written);
    const std::string whole = readFile(cache);
    const fs::path cut = temp.path() / "cut";
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        writeFile(cut, whole.substr(0, size));
        std::vector<DirectoryFingerprint> directories{{"stale", 0, 0, 0}};
        std::vector<Song> songs{Song{}};
        const bool read = readCache(cut, "/m", directories, songs, {}, false, false);
        // The last line is a karaoke ZIP song: without its LF its graphics
        // size may have lost digits, so even the cut after the last digit
        // is refused.
        EXPECT_FALSE(read);
        EXPECT_TRUE(directories.empty());
        EXPECT_TRUE(songs.empty());
    }
}

TEST(MediaIndexCacheFile, LineEndings)
{
    TempDir temp;
    const fs::path cache = temp.path() / "c";
    const std::string lf =
        "FENK_MEDIA_INDEX_V7\nROOT\t/m\nDIRS\t1\nDIR\t.\t0\t1\t2\nSONGS\t1\n"
        "SONG\t1\ta.mp3\tT\tA\tmp3\t\t\t\t\t\t\t\n";
    std::string crlf;
    for (char c : lf) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    for (const std::string& bytes : {lf, crlf, lf + "\n\n", crlf + "\r\n", lf.substr(0, lf.size() - 1),
                                     crlf.substr(0, crlf.size() - 1)}) {
        SCOPED_TRACE(bytes);
        writeFile(cache, bytes);
        std::vector<DirectoryFingerprint> directories;
        std::vector<Song> songs;
        ASSERT_TRUE(readCache(cache, "/m", directories, songs, {}, false, false));
        ASSERT_EQ(songs.size(), 1u);
        EXPECT_EQ(songs[0].path, "/m/a.mp3");
        EXPECT_EQ(songs[0].format, "mp3");
    }
}

TEST(MediaIndexCacheFile, RefusedFiles)
{
    struct Case {
        const char* name;
        std::string body; // song lines after "SONGS\tn"
        bool want = false;
        std::string directories = "DIRS\t2\nDIR\t.\t0\t1\t2\nDIR\ta\t0\t1\t2\n";
    };
    const std::string head = "FENK_MEDIA_INDEX_V7\nROOT\t/m\n";
    const auto song = [](int id, const std::string& path, const std::string& format,
                         const std::string& cdg = "") {
        return cat({"SONG\t", std::to_string(id), "\t", path, "\tT\tA\t", format, "\t", cdg,
                    "\t\t\t\t\t\t\n"});
    };
    const Case kCases[] = {
        {"songs in order", song(1, "a.mp3", "mp3") + song(2, "b.mp3", "mp3"), true},
        {"songs out of order", song(1, "b.mp3", "mp3") + song(2, "a.mp3", "mp3")},
        {"equal song paths", song(1, "a.mp3", "mp3") + song(2, "a.mp3", "mp3")},
        {"songs that sort equal after normalising", song(1, "a/x.mp3", "mp3") + song(2, "a//x.mp3", "mp3")},
        {"songs sharing a folder", song(1, "a/x.mp3", "mp3") + song(2, "a/y.mp3", "mp3"), true},
        {"dot-dot after a song in its folder", song(1, "a/-.mp3", "mp3") + song(2, "a/..", "mp3")},
        {"dot after a song in its folder", song(1, "a/-.mp3", "mp3") + song(2, "a/.", "mp3")},
        {"media path escaping the folder", song(1, "../x.mp3", "mp3")},
        {"media path with a dot element", song(1, "./x.mp3", "mp3")},
        {"absolute media path", song(1, "/x.mp3", "mp3")},
        {"media path with a trailing separator", song(1, "a/", "mp3")},
        {"empty media path", song(1, "", "mp3")},
        {"media path in an unknown folder", song(1, "q/x.mp3", "mp3")},
        {"CDG path in an unknown folder", song(1, "a/x.mp3", "mp3", "q/x.cdg")},
        {"CDG path in a known folder", song(1, "a/x.mp3", "mp3", "a/x.CDG"), true},
        {"CDG path without the extension", song(1, "a/x.mp3", "mp3", "a/x.bin")},
        {"song text stored as mp3", song(1, "a/b.txt", "mp3")},
        {"song text stored as UltraStar", song(1, "a/b.txt", "UltraStar"), true},
        {"unknown extension stored as mp3", song(1, "a/b.kar", "mp3"), true},
        {"unknown extension stored as MP4", song(1, "a/b.kar", "MP4"), true},
        {"unknown extension stored as flac", song(1, "a/b.kar", "flac")},
        {"media extension with any format", song(1, "a/b.OGG", "whatever"), true},
        {"directory escaping the folder", song(1, "a.mp3", "mp3"), false, "DIRS\t1\nDIR\t../x\t0\t1\t2\n"},
        {"absolute directory", song(1, "a.mp3", "mp3"), false, "DIRS\t1\nDIR\t/x\t0\t1\t2\n"},
    };
    TempDir temp;
    const fs::path cache = temp.path() / "c";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int count = static_cast<int>(std::count(c.body.begin(), c.body.end(), '\n'));
        writeFile(cache, cat({head, c.directories, "SONGS\t", std::to_string(count), "\n", c.body}));
        std::vector<DirectoryFingerprint> directories;
        std::vector<Song> songs;
        EXPECT_EQ(readCache(cache, "/m", directories, songs, {}, false, false), c.want);
        EXPECT_EQ(songs.size(), c.want ? static_cast<std::size_t>(count) : 0u);
    }
}

TEST(MediaIndexCacheFile, RefusedLinesLeaveDiagnostics)
{
    TempDir temp;
    const fs::path cache = temp.path() / "c";
    struct Case {
        const char* name;
        std::string bytes;
        PrimitiveFailure first;
        std::uint64_t rejected;
    };
    const std::string head = "FENK_MEDIA_INDEX_V7\nROOT\t/m\n";
    const Case kCases[] = {
        {"foreign file", "PK\x03\x04 not a cache\n", {}, 0},
        {"outdated format", "FENK_MEDIA_INDEX_V6\nROOT\t/m\n", {}, 0},
        {"damaged directory count", head + "DIRS\t1x\n", {3, 4, 1, 2, 0, 0, 0}, 1},
        {"damaged directory line",
         head + "DIRS\t2\nDIR\t.\t0\t0\t0\nDIR\ta\tx\t-1\t1\n",
         {2, 3, 0, 1, 0, 0, 2},
         2},
        {"song count larger than the file", head + "DIRS\t0\nSONGS\t9\n", {7, 9, 0, 0, 0, 9, 0}, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        writeFile(cache, c.bytes);
        PrimitiveDiagnostics diagnostics;
        {
            PrimitiveDiagnosticScope scope(diagnostics);
            std::vector<DirectoryFingerprint> directories;
            std::vector<Song> songs;
            EXPECT_FALSE(readCache(cache, "/m", directories, songs, {}, false, false));
        }
        EXPECT_EQ(diagnostics.rejected, c.rejected);
        EXPECT_EQ(diagnostics.first, c.first);
    }
}

TEST(MediaIndexCacheFile, OversizedAndSpecialFilesAreRefusedUnread)
{
    TempDir temp;
    const fs::path cache = temp.path() / "c";
    writeFile(cache, "FENK_MEDIA_INDEX_V7\nROOT\t/m\nDIRS\t0\nSONGS\t0\n");
    std::vector<DirectoryFingerprint> directories;
    std::vector<Song> songs;
    ASSERT_TRUE(readCache(cache, "/m", directories, songs, {}, false, false));
    fs::resize_file(cache, 268435457);
    EXPECT_FALSE(readCache(cache, "/m", directories, songs, {}, false, false));
    EXPECT_FALSE(readCache(temp.path() / "absent", "/m", directories, songs, {}, false, false));
    const fs::path fifo = temp.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(readCache(fifo, "/m", directories, songs, {}, false, false));
}

TEST(MediaIndexCacheFile, CancellationPassesThrough)
{
    TempDir temp;
    const fs::path cache = temp.path() / "c";
    ASSERT_TRUE(writeCache(cache, "/m", sampleIndex("/m")).written);
    std::vector<DirectoryFingerprint> directories;
    std::vector<Song> songs;
    const auto cancel = [](std::uint64_t processed, std::uint64_t) {
        if (processed > 0) {
            throw MediaIndexCancelled("Media indexing cancelled");
        }
    };
    EXPECT_THROW(readCache(cache, "/m", directories, songs, cancel, false, false), MediaIndexCancelled);
    // Any other exception of the callback is an unusable cache.
    const auto broken = [](std::uint64_t, std::uint64_t) { throw std::runtime_error("broken"); };
    EXPECT_FALSE(readCache(cache, "/m", directories, songs, broken, false, false));
}

TEST(MediaIndexCacheWriter, SongOutsideTheFolderKeepsTheOldCache)
{
    TempDir temp;
    const fs::path cache = temp.path() / "c";
    ASSERT_TRUE(writeCache(cache, "/m", sampleIndex("/m")).written);
    const std::string before = readFile(cache);
    IndexedMedia outside = sampleIndex("/m");
    outside.songs.push_back(makeSong(4, "/other/x.mp3", "mp3"));
    const MediaIndexCacheWrite write = writeCache(cache, "/m", outside);
    EXPECT_FALSE(write.written);
    EXPECT_EQ(write.message, "Media index cache not written: a song lies outside the media folder");
    EXPECT_EQ(readFile(cache), before);
    EXPECT_EQ(filesIn(temp.path()), std::vector<std::string>{"c"});

    // A prefix that only shares letters with the folder is outside it too.
    IndexedMedia sibling;
    sibling.directories = {{".", 0, 0, 0}};
    sibling.songs.push_back(makeSong(1, "/mx/a.mp3", "mp3"));
    EXPECT_FALSE(writeCache(cache, "/m", sibling).written);
    // The folder itself is not a song path.
    sibling.songs[0].path = "/m/";
    EXPECT_FALSE(writeCache(cache, "/m", sibling).written);
}

TEST(MediaIndexCacheWriter, RefusalsAreReported)
{
    TempDir temp;
    const fs::path cache = temp.path() / "c";
    IndexedMedia zipWithout;
    zipWithout.directories = {{".", 0, 0, 0}};
    zipWithout.songs.push_back(makeSong(1, "/m/a.zip", "zip"));
    EXPECT_EQ(writeCache(cache, "/m", zipWithout).message,
              "Media index cache not written: a record was refused");
    EXPECT_EQ(writeCache(cache, "", zipWithout).message,
              "Media index cache not written: the media folder path is empty");
    IndexedMedia tooMany;
    tooMany.directories.resize(100001);
    EXPECT_EQ(writeCache(cache, "/m", tooMany).message,
              "Media index cache not written: too many directories or songs");
    writeFile(temp.path() / "file", "x");
    const MediaIndexCacheWrite blocked = writeCache(temp.path() / "file" / "c", "/m", sampleIndex("/m"));
    EXPECT_FALSE(blocked.written);
    EXPECT_EQ(blocked.message, "Media index cache not written: could not create its temporary file");
    EXPECT_EQ(blocked.error, std::make_error_code(std::errc::not_a_directory));
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_EQ(filesIn(temp.path()), std::vector<std::string>{"file"});
}

TEST(MediaIndexCachePaths, SafeRelativePaths)
{
    struct Case {
        const char* path;
        bool allowDot;
        bool want;
    };
    const Case kCases[] = {
        {"a", false, true},           {"a/b", false, true},   {".", true, true},
        {".", false, false},          {"", true, false},      {"/a", true, false},
        {"a/", true, false},          {"a/./b", true, false}, {"a/../b", true, false},
        {"..", true, false},          {"./a", true, false},   {"a//b", true, false},
        {"a/b.mp3", false, true},     {"...", false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(detail::isSafeRelativePath(c.path, c.allowDot), c.want);
    }
    EXPECT_EQ(detail::relativeCachePath("/m/", "/m/a"), std::optional<std::string>("a"));
    EXPECT_EQ(detail::relativeCachePath("/m/", "/m/"), std::nullopt);
    EXPECT_EQ(detail::relativeCachePath("/m/", "/n/a"), std::nullopt);
}

TEST(MediaIndexCacheDirectories, TreeMustBeSoundAndReal)
{
    TempDir temp;
    const fs::path root = temp.path() / "lib";
    fs::create_directories(root / "a" / "b");
    fs::create_directories(temp.path() / "elsewhere");
    fs::create_directory_symlink(temp.path() / "elsewhere", root / "link");
    struct Case {
        const char* name;
        std::vector<DirectoryFingerprint> directories;
        bool want;
    };
    const Case kCases[] = {
        {"whole tree", {{".", 0, 0, 0}, {"a", 0, 0, 0}, {"a/b", 0, 0, 0}}, true},
        {"missing parent", {{".", 0, 0, 0}, {"a/b", 0, 0, 0}}, false},
        {"no root", {{"a", 0, 0, 0}}, false},
        {"no directories", {}, false},
        {"trailing separator", {{".", 0, 0, 0}, {"a/", 0, 0, 0}}, false},
        {"directory that is gone", {{".", 0, 0, 0}, {"c", 0, 0, 0}}, false},
        {"directory that is a symbolic link", {{".", 0, 0, 0}, {"link", 0, 0, 0}}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detail::validateCachedDirectories(root, c.directories), c.want);
    }
}

class MediaIndexLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("FENK_MEDIA_INDEX_GENTLE", "0", 1);
        m_root = m_temp.path() / "library";
        writeFile(m_root / "b.mp3", "b");
        writeFile(m_root / "A.mp3", "a");
        writeFile(m_root / "sub" / "c.mp3", "c");
        writeFile(m_root / "sub" / "c.cdg", std::string(96, '\0'));
        m_cache = m_temp.path() / "cache" / "index.txt";
    }
    void TearDown() override { ::unsetenv("FENK_MEDIA_INDEX_GENTLE"); }

    MediaIndexLoadResult load(MediaIndexCacheMode mode, const MediaIndexProgress& progress = {})
    {
        return loadOrRebuildMediaIndex(m_root, m_cache, mode, progress);
    }

    TempDir m_temp;
    fs::path m_root;
    fs::path m_cache;
};

TEST_F(MediaIndexLoad, RebuildThenLoadFromCache)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    const auto record = [&](std::uint64_t a, std::uint64_t b) { progress.emplace_back(a, b); };
    const MediaIndexLoadResult built = load(MediaIndexCacheMode::Rebuild, record);
    EXPECT_TRUE(built.rebuilt);
    EXPECT_TRUE(built.cacheWrite.written) << built.cacheWrite.message;
    ASSERT_EQ(built.songs.size(), 3u);
    EXPECT_EQ(built.songs[0].path, pathToUtf8(m_root / "A.mp3"));
    EXPECT_EQ(built.songs[1].path, pathToUtf8(m_root / "b.mp3"));
    EXPECT_EQ(built.songs[2].path, pathToUtf8(m_root / "sub" / "c.mp3"));
    EXPECT_EQ(built.songs[2].cdgPath, pathToUtf8(m_root / "sub" / "c.cdg"));
    for (std::size_t i = 0; i < built.songs.size(); ++i) {
        EXPECT_EQ(built.songs[i].id, static_cast<std::int32_t>(i + 1));
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), std::make_pair(std::uint64_t{0}, std::uint64_t{0}));
    EXPECT_EQ(progress.back(), std::make_pair(std::uint64_t{3}, std::uint64_t{3}));

    for (MediaIndexCacheMode mode : {MediaIndexCacheMode::Unchecked, MediaIndexCacheMode::Verified}) {
        SCOPED_TRACE(static_cast<int>(mode));
        progress.clear();
        const MediaIndexLoadResult cached = load(mode, record);
        EXPECT_FALSE(cached.rebuilt);
        expectSameSongs(cached.songs, built.songs);
        const std::vector<std::pair<std::uint64_t, std::uint64_t>> want = {{0, 0}, {0, 3}, {3, 3}};
        EXPECT_EQ(progress, want);
    }
}

TEST_F(MediaIndexLoad, EmptyFolderWritesAnEmptyCache)
{
    const fs::path empty = m_temp.path() / "empty";
    fs::create_directories(empty);
    const MediaIndexLoadResult result =
        loadOrRebuildMediaIndex(empty, m_cache, MediaIndexCacheMode::Rebuild, {});
    EXPECT_TRUE(result.rebuilt);
    EXPECT_TRUE(result.songs.empty());
    EXPECT_EQ(readFile(m_cache), "FENK_MEDIA_INDEX_V7\nROOT\t" + pathToUtf8(empty) +
                                     "\nDIRS\t1\nDIR\t.\t" +
                                     std::to_string(fs::last_write_time(empty).time_since_epoch().count()) +
                                     "\t0\t14695981039346656037\nSONGS\t0\n");
}

TEST_F(MediaIndexLoad, VerifiedFollowsTheDisk)
{
    ASSERT_TRUE(load(MediaIndexCacheMode::Rebuild).rebuilt);
    // A file no media check accepts changes only timestamps: the cache holds.
    writeFile(m_root / "sub" / "notes.doc", "x");
    fs::remove(m_root / "sub" / "notes.doc");
    EXPECT_FALSE(load(MediaIndexCacheMode::Verified).rebuilt);

    // A new media file: the unchecked mode trusts the cache, verified rebuilds.
    writeFile(m_root / "sub" / "d.mp3", "d");
    const MediaIndexLoadResult stale = load(MediaIndexCacheMode::Unchecked);
    EXPECT_FALSE(stale.rebuilt);
    EXPECT_EQ(stale.songs.size(), 3u);
    const MediaIndexLoadResult fresh = load(MediaIndexCacheMode::Verified);
    EXPECT_TRUE(fresh.rebuilt);
    EXPECT_EQ(fresh.songs.size(), 4u);
    EXPECT_EQ(load(MediaIndexCacheMode::Unchecked).songs.size(), 4u);

    // A cached media file deleted: its song line fails the verified read.
    fs::remove(m_root / "b.mp3");
    const MediaIndexLoadResult afterDelete = load(MediaIndexCacheMode::Verified);
    EXPECT_TRUE(afterDelete.rebuilt);
    ASSERT_EQ(afterDelete.songs.size(), 3u);
    EXPECT_EQ(afterDelete.songs[1].path, pathToUtf8(m_root / "sub" / "c.mp3"));
    EXPECT_EQ(afterDelete.songs[1].id, 2);
}

TEST_F(MediaIndexLoad, UnusableCacheRebuildsAndNeverLeaksAWrongLibrary)
{
    ASSERT_TRUE(load(MediaIndexCacheMode::Rebuild).rebuilt);
    const std::string good = readFile(m_cache);
    const std::vector<std::string> damaged = {
        good.substr(0, good.size() / 2),
        "FENK_MEDIA_INDEX_V6" + good.substr(19),
        "garbage\n",
        "",
    };
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes);
        writeFile(m_cache, bytes);
        const MediaIndexLoadResult result = load(MediaIndexCacheMode::Unchecked);
        EXPECT_TRUE(result.rebuilt);
        EXPECT_TRUE(result.cacheWrite.written);
        EXPECT_EQ(result.songs.size(), 3u);
        const MediaIndexLoadResult again = load(MediaIndexCacheMode::Unchecked);
        EXPECT_FALSE(again.rebuilt);
        expectSameSongs(again.songs, result.songs);
    }
    std::string badCount = good;
    badCount.replace(badCount.find("SONGS\t3"), 7, "SONGS\t3x");
    writeFile(m_cache, badCount);
    const MediaIndexLoadResult result = load(MediaIndexCacheMode::Unchecked);
    EXPECT_TRUE(result.rebuilt);
    EXPECT_EQ(result.diagnostics.first.target, 3u);
    EXPECT_EQ(result.diagnostics.first.reason, 4u);
    EXPECT_EQ(result.diagnostics.first.offset, 1u);
}

TEST_F(MediaIndexLoad, FailedCacheWriteIsReported)
{
    // A caller that forwards only the diagnostics must see why every start
    // rescans: target 5 (the cache encoder), reason 8 (the file did not get
    // its bytes), the system's error number in `actual`.
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> prepare;
        const char* message;
        std::errc error;
    };
    const Case kCases[] = {
        {"cache folder is a file",
         [](const fs::path& temp) {
             writeFile(temp / "blocker", "x");
             return temp / "blocker" / "index.txt";
         },
         "Media index cache not written: could not create its temporary file", std::errc::not_a_directory},
        {"cache path is a folder",
         [](const fs::path& temp) {
             fs::create_directories(temp / "taken" / "index.txt" / "inside");
             return temp / "taken" / "index.txt";
         },
         "Media index cache not written: could not replace the cache file", std::errc::is_a_directory},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_cache = c.prepare(m_temp.path());
        const MediaIndexLoadResult first = load(MediaIndexCacheMode::Unchecked);
        EXPECT_TRUE(first.rebuilt);
        EXPECT_EQ(first.songs.size(), 3u);
        EXPECT_FALSE(first.cacheWrite.written);
        EXPECT_EQ(first.cacheWrite.message, c.message);
        EXPECT_EQ(first.cacheWrite.error, std::make_error_code(c.error));
        EXPECT_EQ(first.diagnostics.rejected, 1u);
        EXPECT_EQ(first.diagnostics.byTarget[4], 1u);
        EXPECT_EQ(first.diagnostics.first,
                  (PrimitiveFailure{5, 8, 0, 0, 0, static_cast<std::uint64_t>(c.error), 0}));
        EXPECT_TRUE(load(MediaIndexCacheMode::Unchecked).rebuilt);
    }
}

TEST_F(MediaIndexLoad, SongsAreNumberedAsTheFolderScanNumbersThem)
{
    // The session keeps ids across rescans: the two ways to build a library
    // must number one tree alike, and the cache must read back what they give.
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> want;
    };
    const Case kCases[] = {
        {"a/b before a-b/c", {"a-b/c.mp3", "a/b.mp3"}, {"a/b.mp3", "a-b/c.mp3"}},
        {"a folder before a file named like it", {"a.mp3", "a/x.mp3", "a.b/y.mp3"},
         {"a/x.mp3", "a.b/y.mp3", "a.mp3"}},
        {"upper case first", {"b.mp3", "B.mp3", "a/A.mp3"}, {"B.mp3", "a/A.mp3", "b.mp3"}},
    };
    int tree = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path root = m_temp.path() / ("tree" + std::to_string(++tree));
        for (const std::string& file : c.files) {
            writeFile(root / file, "x");
        }
        const fs::path cache = m_temp.path() / ("tree" + std::to_string(tree) + ".cache");
        const MediaIndexLoadResult built = loadOrRebuildMediaIndex(root, cache, MediaIndexCacheMode::Rebuild, {});
        const std::vector<Song> scanned = scanMediaFolder(root);
        ASSERT_EQ(built.songs.size(), c.want.size());
        ASSERT_EQ(scanned.size(), c.want.size());
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(built.songs[i].path, pathToUtf8(root / c.want[i]));
            EXPECT_EQ(built.songs[i].id, static_cast<std::int32_t>(i + 1));
            EXPECT_EQ(scanned[i].path, built.songs[i].path);
            EXPECT_EQ(scanned[i].id, built.songs[i].id);
        }
        const MediaIndexLoadResult cached = loadOrRebuildMediaIndex(root, cache, MediaIndexCacheMode::Unchecked, {});
        EXPECT_FALSE(cached.rebuilt) << "the cache reads back in this order";
        expectSameSongs(cached.songs, built.songs);
    }
}

TEST_F(MediaIndexLoad, FolderPaths)
{
    try {
        loadOrRebuildMediaIndex("relative/library", m_cache, MediaIndexCacheMode::Unchecked, {});
        FAIL() << "no exception";
    } catch (const fs::filesystem_error& error) {
        EXPECT_STREQ(error.what(), fs::filesystem_error("Media folder path is not absolute",
                                                        fs::path("relative/library"),
                                                        std::make_error_code(std::errc::invalid_argument))
                                       .what());
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::invalid_argument));
    }
    try {
        loadOrRebuildMediaIndex(m_root / "b.mp3", m_cache, MediaIndexCacheMode::Verified, {});
        FAIL() << "no exception";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::not_a_directory));
        EXPECT_EQ(error.path1(), m_root / "b.mp3");
    }
    try {
        loadOrRebuildMediaIndex(m_root / "absent", m_cache, MediaIndexCacheMode::Rebuild, {});
        FAIL() << "no exception";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::no_such_file_or_directory));
        EXPECT_NE(std::string(error.what()).find("Could not resolve media folder"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(m_cache));
}

TEST_F(MediaIndexLoad, FolderThroughASymbolicLink)
{
    const fs::path link = m_temp.path() / "link";
    fs::create_directory_symlink(m_root, link);
    const MediaIndexLoadResult built =
        loadOrRebuildMediaIndex(link, m_cache, MediaIndexCacheMode::Rebuild, {});
    ASSERT_TRUE(built.rebuilt);
    EXPECT_EQ(built.songs[0].path, pathToUtf8(m_root / "A.mp3"));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    const MediaIndexLoadResult cached = loadOrRebuildMediaIndex(
        link, m_cache, MediaIndexCacheMode::Unchecked,
        [&](std::uint64_t a, std::uint64_t b) { progress.emplace_back(a, b); });
    EXPECT_FALSE(cached.rebuilt);
    expectSameSongs(cached.songs, built.songs);
}

TEST_F(MediaIndexLoad, CancellationDuringReadAndScan)
{
    ASSERT_TRUE(load(MediaIndexCacheMode::Rebuild).rebuilt);
    const std::string good = readFile(m_cache);
    const auto cancelAtSongs = [](std::uint64_t, std::uint64_t total) {
        if (total > 0) {
            throw MediaIndexCancelled("Media indexing cancelled");
        }
    };
    EXPECT_THROW(load(MediaIndexCacheMode::Unchecked, cancelAtSongs), MediaIndexCancelled);
    EXPECT_THROW(load(MediaIndexCacheMode::Rebuild, cancelAtSongs), MediaIndexCancelled);
    const auto cancelAtStart = [](std::uint64_t, std::uint64_t) {
        throw MediaIndexCancelled("Media indexing cancelled");
    };
    EXPECT_THROW(load(MediaIndexCacheMode::Verified, cancelAtStart), MediaIndexCancelled);
    EXPECT_EQ(readFile(m_cache), good);
}

TEST_F(MediaIndexLoad, VerifiedRefusesASymbolicLinkInPlaceOfACachedFolder)
{
    ASSERT_TRUE(load(MediaIndexCacheMode::Rebuild).rebuilt);
    const fs::path moved = m_temp.path() / "moved";
    fs::rename(m_root / "sub", moved);
    fs::create_directory_symlink(moved, m_root / "sub");
    const MediaIndexLoadResult result = load(MediaIndexCacheMode::Verified);
    EXPECT_TRUE(result.rebuilt);
    EXPECT_EQ(result.songs.size(), 2u);
}

} // namespace
} // namespace fenk::core
