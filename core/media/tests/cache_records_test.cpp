#include "core/media/cache_records_kernel.h"

#include "core/media/cache_hierarchy.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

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


using namespace std::string_literals;

FenkPlaxBytes view(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string_view text(const FenkPlaxBytes& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data), static_cast<std::size_t>(bytes.length)};
}

// Encodes a record; empty optional-like marker "<null>" when refused.
std::string encode(const FenkPlaxCacheRecord& record, uint64_t written = 0)
{
    FenkPlaxBytes out{};
    FenkPlaxCacheLine* line = fenk_core_cache_record_encode(&record, written, &out);
    if (line == nullptr) {
        return "<null>";
    }
    std::string result(text(out));
    fenk_core_cache_record_free(line);
    return result;
}

FenkPlaxCacheRecord songRecord(uint64_t id, std::string_view path, std::string_view format = "mp3")
{
    FenkPlaxCacheRecord record{};
    record.kind = FENK_CACHE_SONG_RECORD;
    record.numbers[0] = id;
    record.views[2] = view(path);
    record.views[3] = view("Title");
    record.views[4] = view("Artist");
    record.views[5] = view(format);
    return record;
}

// Owns a reader and feeds it whole lines, counting bytes like the file reader.
class Feed {
public:
    Feed(std::string_view root, uint64_t fileSize)
        : m_reader(fenk_core_cache_reader(reinterpret_cast<const uint8_t*>(root.data()), root.size(),
                                          fileSize))
    {
    }
    ~Feed() { fenk_core_cache_reader_free(m_reader); }
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    bool step(std::string_view line)
    {
        const uint64_t consumed = m_consumed + line.size() + 1;
        m_last = FenkPlaxCacheRecord{};
        const bool accepted =
            fenk_core_cache_step(m_reader, reinterpret_cast<const uint8_t*>(line.data()),
                                 line.size(), consumed, &m_last);
        m_lastConsumed = consumed;
        if (accepted) {
            m_consumed = consumed;
        }
        return accepted;
    }

    // Steps every line and answers the index of the first refused one, or -1.
    int stepAll(const std::vector<std::string>& lines)
    {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!step(lines[i])) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    std::vector<FenkPlaxCacheFailure> failures(std::string_view line)
    {
        std::array<FenkPlaxCacheFailure, 3> out{};
        const uint64_t n =
            fenk_core_cache_failures(m_reader, reinterpret_cast<const uint8_t*>(line.data()),
                                     line.size(), m_lastConsumed, out.data(), out.size());
        EXPECT_LE(n, 3u);
        return {out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n)};
    }

    bool finished() const { return fenk_core_cache_finish(m_reader); }
    FenkPlaxCacheReader* reader() { return m_reader; }
    const FenkPlaxCacheRecord& last() const { return m_last; }

private:
    FenkPlaxCacheReader* m_reader;
    uint64_t m_consumed = 0;
    uint64_t m_lastConsumed = 0;
    FenkPlaxCacheRecord m_last{};
};

const std::vector<std::string> kPreamble = {"FENK_MEDIA_INDEX_V7", "ROOT\t/media", "DIRS\t1",
                                            "DIR\t.\t5\t1\t7", "SONGS\t1"};

std::vector<std::string> withSong(const std::string& song)
{
    std::vector<std::string> lines = kPreamble;
    lines.push_back(song);
    return lines;
}

TEST(CacheRecordEncode, EveryKindIsOneLine)
{
    FenkPlaxCacheRecord header{};
    header.kind = FENK_CACHE_HEADER_RECORD;
    FenkPlaxCacheRecord root{};
    root.kind = FENK_CACHE_ROOT_RECORD;
    root.views[1] = view("/media\\x");
    FenkPlaxCacheRecord dirs{};
    dirs.kind = FENK_CACHE_DIRECTORY_COUNT_RECORD;
    dirs.numbers[0] = 0;
    FenkPlaxCacheRecord dir{};
    dir.kind = FENK_CACHE_DIRECTORY_RECORD;
    dir.views[1] = view("a\tb");
    dir.numbers[0] = static_cast<uint64_t>(INT64_MIN);
    dir.numbers[1] = 3;
    dir.numbers[2] = UINT64_MAX;
    FenkPlaxCacheRecord zip = songRecord(2, "z/b.zip", "zip");
    zip.flags = FENK_CACHE_HAS_ARCHIVE_IDENTITY | FENK_CACHE_ZIP_MEDIA_PATH;
    zip.views[7] = view("song.mp3");
    zip.views[10] = view("song.cdg");
    zip.numbers[1] = 4294967295u;
    zip.numbers[2] = 268435456;
    zip.numbers[3] = 0;
    zip.numbers[4] = 67108864;

    EXPECT_EQ(encode(header), "FENK_MEDIA_INDEX_V7\n");
    EXPECT_EQ(encode(root), "ROOT\t/media\\\\x\n");
    EXPECT_EQ(encode(dirs), "DIRS\t0\n");
    EXPECT_EQ(encode(dir), "DIR\ta\\tb\t-9223372036854775808\t3\t18446744073709551615\n");
    EXPECT_EQ(encode(songRecord(1, "a\nb.mp3")), "SONG\t1\ta\\nb.mp3\tTitle\tArtist\tmp3\t\t\t\t\t\t\t\n");
    EXPECT_EQ(encode(zip),
              "SONG\t2\tz/b.zip\tTitle\tArtist\tzip\t\tsong.mp3\t4294967295\t268435456\tsong.cdg\t0\t"
              "67108864\n");
}

TEST(CacheRecordEncode, RefusedRecords)
{
    FenkPlaxCacheRecord zipWithoutIdentity = songRecord(1, "b.zip");
    zipWithoutIdentity.flags = FENK_CACHE_ZIP_MEDIA_PATH;
    FenkPlaxCacheRecord audioTooLarge = songRecord(1, "b.zip");
    audioTooLarge.flags = FENK_CACHE_HAS_ARCHIVE_IDENTITY;
    audioTooLarge.numbers[2] = 268435457;
    FenkPlaxCacheRecord graphicsTooLarge = songRecord(1, "b.zip");
    graphicsTooLarge.flags = FENK_CACHE_HAS_ARCHIVE_IDENTITY;
    graphicsTooLarge.numbers[4] = 67108865;
    FenkPlaxCacheRecord trailer{};
    trailer.kind = FENK_CACHE_TRAILER_RECORD;
    FenkPlaxCacheRecord badView = songRecord(1, "a.mp3");
    badView.views[12] = {nullptr, 3};
    const std::string longest(1048576 - 5, 'r');
    FenkPlaxCacheRecord longestRoot{};
    longestRoot.kind = FENK_CACHE_ROOT_RECORD;
    longestRoot.views[1] = view(longest);
    const std::string escapes(524285, '\\');
    FenkPlaxCacheRecord escapedRoot{};
    escapedRoot.kind = FENK_CACHE_ROOT_RECORD;
    const std::string escapedText = escapes + "r";
    escapedRoot.views[1] = view(escapedText);

    EXPECT_EQ(encode(zipWithoutIdentity), "<null>");
    EXPECT_EQ(encode(audioTooLarge), "<null>");
    EXPECT_EQ(encode(graphicsTooLarge), "<null>");
    EXPECT_EQ(encode(trailer), "<null>");
    EXPECT_EQ(encode(badView), "<null>");
    EXPECT_EQ(encode(songRecord(1, "a.mp3"), 268435457), "<null>");
    EXPECT_EQ(encode(songRecord(1, "a.mp3"), 268435456 - 10), "<null>");
    EXPECT_EQ(encode(longestRoot).size(), 1048577u);
    const std::string longer = longest + "r";
    longestRoot.views[1] = view(longer);
    EXPECT_EQ(encode(longestRoot), "<null>");
    // Escapes count twice against the line bound.
    EXPECT_EQ(encode(escapedRoot).size(), 1048577u);
    const std::string moreEscapes = escapes + "\\";
    escapedRoot.views[1] = view(moreEscapes);
    EXPECT_EQ(encode(escapedRoot), "<null>");
    EXPECT_EQ(fenk_core_cache_record_encode(nullptr, 0, nullptr), nullptr);
}

TEST(CacheReader, EmptyLibraryIsComplete)
{
    const std::string file = "FENK_MEDIA_INDEX_V7\nROOT\t/media\nDIRS\t0\nSONGS\t0\n";
    Feed feed("/media", file.size());
    EXPECT_EQ(feed.stepAll({"FENK_MEDIA_INDEX_V7", "ROOT\t/media", "DIRS\t0"}), -1);
    EXPECT_FALSE(feed.finished());
    EXPECT_TRUE(feed.step("SONGS\t0"));
    EXPECT_EQ(feed.last().kind, static_cast<uint32_t>(FENK_CACHE_SONG_COUNT_RECORD));
    EXPECT_TRUE(feed.finished());
}

TEST(CacheReader, DecodesRecords)
{
    Feed feed("/media", 1000);
    ASSERT_EQ(feed.stepAll({"FENK_MEDIA_INDEX_V7", "ROOT\t/media", "DIRS\t2"}), -1);
    ASSERT_TRUE(feed.step("DIR\ta\\tb\\\t-9223372036854775808\t007\t18446744073709551615"));
    EXPECT_EQ(feed.last().kind, static_cast<uint32_t>(FENK_CACHE_DIRECTORY_RECORD));
    EXPECT_EQ(text(feed.last().views[1]), "a\tb\\");
    EXPECT_EQ(feed.last().numbers[0], static_cast<uint64_t>(INT64_MIN));
    EXPECT_EQ(feed.last().numbers[1], 7u);
    EXPECT_EQ(feed.last().numbers[2], UINT64_MAX);
    ASSERT_TRUE(feed.step("DIR\t\\q\t0\t0\t0"));
    EXPECT_EQ(text(feed.last().views[1]), "q");
    ASSERT_TRUE(feed.step("SONGS\t2"));
    ASSERT_TRUE(feed.step("SONG\t1\ta.mp3\tT\\\\\tA\tmp\\t3\tx.cdg\t\t\t\t\t\t"));
    const FenkPlaxCacheRecord& song = feed.last();
    EXPECT_EQ(song.kind, static_cast<uint32_t>(FENK_CACHE_SONG_RECORD));
    EXPECT_EQ(song.numbers[0], 1u);
    EXPECT_EQ(song.flags, 0u);
    EXPECT_EQ(text(song.views[3]), "T\\");
    EXPECT_EQ(text(song.views[5]), "mp\t3");
    EXPECT_EQ(text(song.views[6]), "x.cdg");
    EXPECT_EQ(text(song.views[13]), "mp\\t3");
    ASSERT_TRUE(feed.step("SONG\t2\tb/c.ZIP\tT\tA\tzip\t\ts.mp3\t4294967295\t268435456\ts.cdg\t0\t67108864"));
    EXPECT_EQ(feed.last().flags, static_cast<uint32_t>(FENK_CACHE_HAS_ARCHIVE_IDENTITY));
    EXPECT_EQ(text(feed.last().views[7]), "s.mp3");
    EXPECT_EQ(text(feed.last().views[10]), "s.cdg");
    EXPECT_EQ(feed.last().numbers[1], 4294967295u);
    EXPECT_EQ(feed.last().numbers[2], 268435456u);
    EXPECT_EQ(feed.last().numbers[4], 67108864u);
    EXPECT_TRUE(feed.finished());
    EXPECT_TRUE(feed.step(""));
    EXPECT_EQ(feed.last().kind, static_cast<uint32_t>(FENK_CACHE_TRAILER_RECORD));
    EXPECT_TRUE(feed.step(""));
    EXPECT_FALSE(feed.step("SONG\t3\tc.mp3\tT\tA\tmp3\t\t\t\t\t\t\t"));
    EXPECT_TRUE(feed.finished());
}

TEST(CacheReader, RefusedLines)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int refused;
    };
    const std::string zip = "SONG\t1\ta/b.zip\tT\tA\tzip\t\t";
    const Case kCases[] = {
        {"foreign header", {"FENK_MEDIA_INDEX_V6"}, 0},
        {"header with trailing space", {"FENK_MEDIA_INDEX_V7 "}, 0},
        {"root with a trailing slash", {"FENK_MEDIA_INDEX_V7", "ROOT\t/media/"}, 1},
        {"root with an extra field", {"FENK_MEDIA_INDEX_V7", "ROOT\t/media\tx"}, 1},
        {"lower-case keyword", {"FENK_MEDIA_INDEX_V7", "root\t/media"}, 1},
        {"directory count above the cap", {"FENK_MEDIA_INDEX_V7", "ROOT\t/media", "DIRS\t100001"}, 2},
        {"signed directory count", {"FENK_MEDIA_INDEX_V7", "ROOT\t/media", "DIRS\t+1"}, 2},
        {"directory lines skipped", {"FENK_MEDIA_INDEX_V7", "ROOT\t/media", "DIRS\t1", "SONGS\t0"}, 3},
        {"empty directory path",
         {"FENK_MEDIA_INDEX_V7", "ROOT\t/media", "DIRS\t1", "DIR\t\t0\t0\t0"}, 3},
        {"duplicate directory",
         {"FENK_MEDIA_INDEX_V7", "ROOT\t/media", "DIRS\t2", "DIR\ta\t0\t0\t0", "DIR\ta\t1\t1\t1"}, 4},
        {"escaped duplicate directory",
         {"FENK_MEDIA_INDEX_V7", "ROOT\t/media", "DIRS\t2", "DIR\ta\t0\t0\t0", "DIR\t\\a\t1\t1\t1"}, 4},
        {"modified time past the signed range",
         {"FENK_MEDIA_INDEX_V7", "ROOT\t/media", "DIRS\t1", "DIR\ta\t9223372036854775808\t0\t0"}, 3},
        {"lone minus", {"FENK_MEDIA_INDEX_V7", "ROOT\t/media", "DIRS\t1", "DIR\ta\t-\t0\t0"}, 3},
        {"song count above the cap", {"FENK_MEDIA_INDEX_V7", "ROOT\t/media", "DIRS\t0", "SONGS\t500001"}, 3},
        {"first song with id 2", withSong("SONG\t2\ta.mp3\tT\tA\tmp3\t\t\t\t\t\t\t"), 5},
        {"song with id 0", withSong("SONG\t0\ta.mp3\tT\tA\tmp3\t\t\t\t\t\t\t"), 5},
        {"song with twelve fields", withSong("SONG\t1\ta.mp3\tT\tA\tmp3\t\t\t\t\t\t"), 5},
        {"zip without identity", withSong("SONG\t1\ta/b.ZIP\tT\tA\tzip\t\t\t\t\t\t\t"), 5},
        {"mp3 with an audio member", withSong("SONG\t1\ta/b.mp3\tT\tA\tmp3\t\tx.mp3\t\t\t\t\t"), 5},
        {"mp3 with a zero size field", withSong("SONG\t1\ta/b.mp3\tT\tA\tmp3\t\t\t\t0\t\t\t"), 5},
        {"zip with equal member names", withSong(zip + "s.mp3\t1\t2\ts.mp3\t3\t4"), 5},
        {"zip with a CRC of 2^32", withSong(zip + "s.mp3\t4294967296\t2\ts.cdg\t3\t4"), 5},
        {"zip with audio past its cap", withSong(zip + "s.mp3\t1\t268435457\ts.cdg\t3\t4"), 5},
        {"zip with graphics past its cap", withSong(zip + "s.mp3\t1\t2\ts.cdg\t3\t67108865"), 5},
        {"zip with an empty member name", withSong(zip + "\t1\t2\ts.cdg\t3\t4"), 5},
        {"zip with a NUL in a name", withSong(zip + "s\0.mp3\t1\t2\ts.cdg\t3\t4"s), 5},
        {"zip with invalid UTF-8 in a name", withSong(zip + "s\xff.mp3\t1\t2\ts.cdg\t3\t4"), 5},
        {"zip with a signed size", withSong(zip + "s.mp3\t1\t-2\ts.cdg\t3\t4"), 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Feed feed("/media", 4096);
        EXPECT_EQ(feed.stepAll(c.lines), c.refused);
    }
}

TEST(CacheReader, AcceptsZipIdentityBoundaries)
{
    const std::string name1024(1024, 'n');
    Feed feed("/media", 8192);
    EXPECT_EQ(feed.stepAll(withSong("SONG\t1\tb.zip\tT\tA\tzip\t\t" + name1024 + "\t0\t1\tg.cdg\t0\t1")),
              -1);
    Feed longer("/media", 8192);
    EXPECT_EQ(longer.stepAll(withSong("SONG\t1\tb.zip\tT\tA\tzip\t\t" + name1024 +
                                      "n\t0\t1\tg.cdg\t0\t1")),
              5);
    Feed shortPath("/media", 8192);
    // ".zip" alone is four bytes and counts as a karaoke ZIP path.
    EXPECT_EQ(shortPath.stepAll(withSong("SONG\t1\t.zip\tT\tA\tzip\t\t\t\t\t\t\t")), 5);
    Feed notZip("/media", 8192);
    EXPECT_EQ(notZip.stepAll(withSong("SONG\t1\tzip\tT\tA\tzip\t\t\t\t\t\t\t")), -1);
}

TEST(CacheReader, CountsMustFitTheBytesLeft)
{
    const std::string dirs = "DIRS\t10";
    const uint64_t before = 20 + 12 + dirs.size() + 1;
    {
        Feed feed("/media", before + 100);
        ASSERT_EQ(feed.stepAll({"FENK_MEDIA_INDEX_V7", "ROOT\t/media"}), -1);
        EXPECT_FALSE(feed.step(dirs));
        const auto items = feed.failures(dirs);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].target, 7u);
        EXPECT_EQ(items[0].reason, 9u);
        EXPECT_EQ(items[0].offset, 0u);
        EXPECT_EQ(items[0].length, 0u);
        EXPECT_EQ(items[0].expected, 8u);
        EXPECT_EQ(items[0].actual, 10u);
        EXPECT_EQ(items[0].record, 0u);
    }
    {
        Feed feed("/media", before + 120);
        ASSERT_EQ(feed.stepAll({"FENK_MEDIA_INDEX_V7", "ROOT\t/media"}), -1);
        EXPECT_TRUE(feed.step(dirs));
    }
    {
        const std::string songs = "SONGS\t2";
        Feed feed("/media", 20 + 12 + 7 + songs.size() + 1 + 35);
        ASSERT_EQ(feed.stepAll({"FENK_MEDIA_INDEX_V7", "ROOT\t/media", "DIRS\t0"}), -1);
        EXPECT_FALSE(feed.step(songs));
        const auto items = feed.failures(songs);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].target, 7u);
        EXPECT_EQ(items[0].expected, 1u);
        EXPECT_EQ(items[0].actual, 2u);
    }
}

TEST(CacheReader, ByteCountsBeyondTheFileAreRefused)
{
    Feed feed("/media", 10);
    EXPECT_FALSE(feed.step("FENK_MEDIA_INDEX_V7"));
    EXPECT_TRUE(feed.failures("FENK_MEDIA_INDEX_V7").empty());
    EXPECT_EQ(fenk_core_cache_reader(reinterpret_cast<const uint8_t*>("/m"), 2, 268435457), nullptr);
    FenkPlaxCacheReader* largest =
        fenk_core_cache_reader(reinterpret_cast<const uint8_t*>("/m"), 2, 268435456);
    EXPECT_NE(largest, nullptr);
    fenk_core_cache_reader_free(largest);
    fenk_core_cache_reader_free(nullptr);
}

TEST(CacheReader, LineLengthBound)
{
    const std::string root(1048576 - 5, 'r');
    Feed longest(root, 4 * 1048576);
    ASSERT_TRUE(longest.step("FENK_MEDIA_INDEX_V7"));
    EXPECT_TRUE(longest.step("ROOT\t" + root));
    Feed longer(root + "r", 4 * 1048576);
    ASSERT_TRUE(longer.step("FENK_MEDIA_INDEX_V7"));
    EXPECT_FALSE(longer.step("ROOT\t" + root + "r"));
}

TEST(CacheReader, RefusalLeavesTheReaderAlone)
{
    Feed feed("/media", 4096);
    ASSERT_EQ(feed.stepAll({"FENK_MEDIA_INDEX_V7", "ROOT\t/media", "DIRS\t2", "DIR\ta\t0\t0\t0"}), -1);
    const FenkPlaxCacheRecord before = feed.last();
    FenkPlaxCacheRecord out{};
    out.kind = 99;
    const std::string line = "DIR\ta\t1\t1\t1";
    EXPECT_FALSE(fenk_core_cache_step(feed.reader(), reinterpret_cast<const uint8_t*>(line.data()),
                                      line.size(), 100, &out));
    EXPECT_EQ(out.kind, 99u);
    EXPECT_EQ(text(before.views[1]), "a");
    EXPECT_TRUE(feed.step("DIR\tb\t0\t0\t0"));
    EXPECT_TRUE(feed.step("SONGS\t0"));
    EXPECT_TRUE(feed.finished());
}

TEST(CacheReader, InvalidArguments)
{
    Feed feed("/media", 4096);
    FenkPlaxCacheRecord out{};
    const uint8_t* header = reinterpret_cast<const uint8_t*>("FENK_MEDIA_INDEX_V7");
    EXPECT_FALSE(fenk_core_cache_step(nullptr, header, 19, 20, &out));
    EXPECT_FALSE(fenk_core_cache_step(feed.reader(), header, 19, 20, nullptr));
    EXPECT_FALSE(fenk_core_cache_step(feed.reader(), nullptr, 19, 20, &out));
    EXPECT_FALSE(fenk_core_cache_step(feed.reader(), header, uint64_t{1} << 63, 20, &out));
    // An output record that overlaps the line is refused.
    alignas(FenkPlaxCacheRecord) uint8_t buffer[sizeof(FenkPlaxCacheRecord)] = {};
    std::memcpy(buffer, header, 19);
    EXPECT_FALSE(fenk_core_cache_step(feed.reader(), buffer, 19, 20,
                                      reinterpret_cast<FenkPlaxCacheRecord*>(buffer)));
    EXPECT_TRUE(fenk_core_cache_step(feed.reader(), header, 19, 20, &out));
    EXPECT_FALSE(fenk_core_cache_finish(nullptr));
    std::array<FenkPlaxCacheFailure, 3> items{};
    EXPECT_EQ(fenk_core_cache_failures(feed.reader(), header, 19, 20, items.data(), 2), UINT64_MAX);
    EXPECT_EQ(fenk_core_cache_failures(nullptr, header, 19, 20, items.data(), 3), UINT64_MAX);
}

TEST(CacheReader, FailureDescriptions)
{
    struct Case {
        const char* name;
        std::vector<std::string> before;
        std::string line;
        std::vector<FenkPlaxCacheFailure> want;
    };
    const std::vector<std::string> root = {"FENK_MEDIA_INDEX_V7", "ROOT\t/media"};
    const std::vector<std::string> dirs = {"FENK_MEDIA_INDEX_V7", "ROOT\t/media", "DIRS\t2",
                                           "DIR\t.\t0\t0\t0"};
    const std::vector<std::string> songs = {"FENK_MEDIA_INDEX_V7", "ROOT\t/media", "DIRS\t0",
                                            "SONGS\t3", "SONG\t1\ta.mp3\tT\tA\tmp3\t\t\t\t\t\t\t"};
    const Case kCases[] = {
        {"foreign header", {}, "FENK_MEDIA_INDEX_V6", {}},
        {"wrong root", root, "ROOT\t/other", {}},
        {"root line split wrong", root, "ROOT", {{4, 7, 0, 4, 2, 1, 0}}},
        {"directory count not a number", root, "DIRS\t1x", {{3, 4, 1, 2, 0, 0, 0}}},
        {"directory count above the cap", root, "DIRS\t100001", {{3, 6, 0, 6, 100000, 100001, 0}}},
        {"directory count empty", root, "DIRS\t", {{3, 2, 0, 0, 1, 0, 0}}},
        {"directory line with three fields", dirs, "DIR\ta\t0", {{4, 7, 0, 7, 5, 3, 2}}},
        {"directory with three bad numbers",
         dirs,
         "DIR\ta\t-\tx\t18446744073709551616",
         {{2, 2, 1, 1, 1, 0, 2}, {1, 3, 0, 1, 0, 0, 2}, {1, 5, 19, 20, 0, 0, 2}}},
        {"duplicate directory", dirs, "DIR\t.\t0\t0\t0", {}},
        {"song id out of sequence", songs, "SONG\t3\tb.mp3\tT\tA\tmp3\t\t\t\t\t\t\t", {}},
        {"song id above the cap", songs, "SONG\t500001\tb.mp3\tT\tA\tmp3\t\t\t\t\t\t\t",
         {{3, 6, 0, 6, 500000, 500001, 2}}},
        {"song with a wrong keyword", songs, "SONGX\t2\tb.mp3\tT\tA\tmp3\t\t\t\t\t\t\t", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Feed feed("/media", 4096);
        ASSERT_EQ(feed.stepAll(c.before), -1);
        EXPECT_FALSE(feed.step(c.line));
        const auto items = feed.failures(c.line);
        ASSERT_EQ(items.size(), c.want.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(items[i].target, c.want[i].target);
            EXPECT_EQ(items[i].reason, c.want[i].reason);
            EXPECT_EQ(items[i].offset, c.want[i].offset);
            EXPECT_EQ(items[i].length, c.want[i].length);
            EXPECT_EQ(items[i].expected, c.want[i].expected);
            EXPECT_EQ(items[i].actual, c.want[i].actual);
            EXPECT_EQ(items[i].record, c.want[i].record);
        }
    }
}

TEST(CachePathOrder, StrictlyIncreasing)
{
    Feed feed("/media", 100);
    const auto path = [&](std::string_view p) {
        return fenk_core_cache_path(feed.reader(), reinterpret_cast<const uint8_t*>(p.data()),
                                    p.size());
    };
    EXPECT_FALSE(fenk_core_cache_path(feed.reader(), nullptr, 0));
    EXPECT_TRUE(path("/media/b"));
    EXPECT_FALSE(path("/media/b"));
    EXPECT_FALSE(path("/media/a"));
    EXPECT_FALSE(path("/media/"));
    EXPECT_TRUE(path("/media/b/c"));
    EXPECT_TRUE(path("/media/\xc3\xa9"));
    EXPECT_FALSE(path("/media/z"));
}

TEST(CachePathOrder, ComponentOrder)
{
    // The folder scan and the media index number songs in this order, so a
    // cache written in it must read back.
    struct Case {
        const char* name;
        std::string_view first;
        std::string_view second;
        bool want;
    };
    const Case kCases[] = {
        {"a file before a sibling folder's files whose name sorts after a slash", "/m/a/b.mp3", "/m/a-b/c.mp3",
         true},
        {"the same pair the other way round", "/m/a-b/c.mp3", "/m/a/b.mp3", false},
        {"a folder's songs before a file named like the folder with an extension", "/m/a/x.mp3", "/m/a.mp3",
         true},
        {"a file named like a folder with an extension, then the folder", "/m/a.mp3", "/m/a/x.mp3", false},
        {"a component prefix first", "/m/a", "/m/a/b", true},
        {"bytes above 0x7F after ASCII", "/m/z.mp3", "/m/\xc3\xa9.mp3", true},
        {"upper case before lower case", "/m/B.mp3", "/m/a.mp3", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Feed feed("/m", 100);
        const auto path = [&](std::string_view p) {
            return fenk_core_cache_path(feed.reader(), reinterpret_cast<const uint8_t*>(p.data()), p.size());
        };
        EXPECT_TRUE(path(c.first));
        EXPECT_EQ(path(c.second), c.want);
    }
}

TEST(CacheHierarchy, Trees)
{
    using fenk::core::CacheDirectoryFact;
    struct Case {
        const char* name;
        std::vector<CacheDirectoryFact> facts;
        bool want;
    };
    const Case kCases[] = {
        {"root alone", {{".", ".", true}}, true},
        {"nested, parents first", {{".", ".", true}, {"a", ".", true}, {"a/b", "a", true}}, true},
        {"nested, child first", {{"a/b", "a", true}, {"a", ".", true}, {".", ".", true}}, true},
        {"missing parent", {{".", ".", true}, {"a/b", "a", true}}, false},
        {"no root", {{"a", ".", true}}, false},
        {"empty list", {}, false},
        {"unsafe fact", {{".", ".", true}, {"a/", ".", false}}, false},
        {"repeated path", {{".", ".", true}, {"a", ".", true}, {"a", ".", true}}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fenk::core::admitCacheDirectoryHierarchy(c.facts), c.want);
    }
    std::vector<std::string> names;
    for (int i = 0; i < 100000; ++i) {
        names.push_back(cat({"d", std::to_string(i)}));
    }
    std::vector<CacheDirectoryFact> many = {{".", ".", true}};
    for (int i = 0; i < 99999; ++i) {
        many.push_back({names[static_cast<std::size_t>(i)], ".", true});
    }
    EXPECT_TRUE(fenk::core::admitCacheDirectoryHierarchy(many));
    many.push_back({names[99999], ".", true});
    EXPECT_FALSE(fenk::core::admitCacheDirectoryHierarchy(many));
}

} // namespace
