#include "core/media/common_search_cache.h"

#include "core/primitives/primitive_diagnostics.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <cstring>
#include <random>
#include <initializer_list>
#include <string>
#include <thread>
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


std::vector<Song> songsAt(const std::vector<std::string>& paths)
{
    std::vector<Song> songs;
    for (const std::string& path : paths) {
        Song song;
        song.path = path;
        songs.push_back(song);
    }
    return songs;
}

std::vector<std::uint32_t> lookup(const CommonFilenameWordCache& cache, std::string_view word)
{
    std::span<const std::uint32_t> out;
    if (!lookupCommonFilenameWordCache(cache, word, out)) {
        return {};
    }
    return {out.begin(), out.end()};
}

bool cached(const CommonFilenameWordCache& cache, std::string_view word)
{
    std::span<const std::uint32_t> out;
    return lookupCommonFilenameWordCache(cache, word, out);
}

// Sets an environment variable for one test and restores its absence.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) { ::setenv(name, value, 1); }
    ~ScopedEnv() { ::unsetenv(m_name); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
};

TEST(CommonWordCache, StemsAndTokens)
{
    const auto cache = buildCommonFilenameWordCache(
        songsAt({"Artists/Nova Band - Skyline.mp3", "nova_band_hits.cdg", "C:\\Music\\NoExtension",
                 "/m/.hidden", "/m/folder/", "/m/Glove Song.mp3", "/m/love love LOVE.mp3",
                 "/m/tr\xc3\xa8s-bien.mp3", "/m/" + std::string(48, 'x') + "-" + std::string(49, 'y') + ".mp3"}),
        {});
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->songCount, 9u);
    EXPECT_EQ(lookup(*cache, "nova"), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(lookup(*cache, "band"), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(lookup(*cache, "noextension"), (std::vector<std::uint32_t>{2}));
    EXPECT_FALSE(cached(*cache, "music"));
    EXPECT_FALSE(cached(*cache, "artists"));
    EXPECT_FALSE(cached(*cache, "mp3"));
    EXPECT_FALSE(cached(*cache, "hidden"));
    EXPECT_FALSE(cached(*cache, "folder"));
    // "love" is a token of song 6 only, but as a cached word it also finds
    // the song whose stem is "Glove Song"; repeats list a song once.
    EXPECT_EQ(lookup(*cache, "love"), (std::vector<std::uint32_t>{5, 6}));
    // Non-ASCII bytes separate tokens.
    EXPECT_EQ(lookup(*cache, "tr"), (std::vector<std::uint32_t>{7}));
    EXPECT_EQ(lookup(*cache, "bien"), (std::vector<std::uint32_t>{7}));
    EXPECT_EQ(lookup(*cache, std::string(48, 'x')), (std::vector<std::uint32_t>{8}));
    EXPECT_FALSE(cached(*cache, std::string(49, 'y')));
    EXPECT_FALSE(cached(*cache, std::string(48, 'y')));
    for (std::size_t i = 1; i < cache->entries.size(); ++i) {
        EXPECT_LT(cache->entries[i - 1].word, cache->entries[i].word);
    }
    EXPECT_EQ(cache->actualWords, cache->entries.size());
}

// One entry record (a std::string and a std::vector) on this platform; the
// sizes below are worked out with it.
constexpr std::uint64_t kEntryRecordBytes = 56;
static_assert(sizeof(CommonFilenameWordCache::Entry) == kEntryRecordBytes);

TEST(CommonWordCache, Totals)
{
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::uint64_t words;
        std::uint64_t references;
        std::uint64_t storageBytes;
    };
    const Case kCases[] = {
        // love {0, 1}, song {0}: 2 records, 3 references of 4 bytes, 4 + 4 word bytes.
        {"two words, one shared", {"/m/love song.mp3", "/m/love.mp3"}, 2, 3, 2 * 56 + 3 * 4 + 8},
        // a {0}: 1 record, 1 reference, 1 word byte.
        {"one letter", {"/m/a.mp3"}, 1, 1, 56 + 4 + 1},
        // glove {0}, love {0, 1} (inside "Glove" too), song {0}: 3 records,
        // 4 references, 5 + 4 + 4 word bytes.
        {"a word inside another", {"/m/Glove Song.mp3", "/m/love.mp3"}, 3, 4, 3 * 56 + 4 * 4 + 13},
        {"no words", {"/m/-.mp3"}, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto before = std::chrono::steady_clock::now();
        const auto cache = buildCommonFilenameWordCache(songsAt(c.paths), {});
        const double elapsedMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->actualWords, c.words);
        EXPECT_EQ(cache->indexReferences, c.references);
        EXPECT_EQ(cache->storageBytes, c.storageBytes);
        EXPECT_EQ(cache->songCount, c.paths.size());
        EXPECT_GT(cache->buildMilliseconds, 0.0) << "the build is timed";
        EXPECT_LE(cache->buildMilliseconds, elapsedMs) << "in milliseconds, within the call";
    }
}

TEST(CommonWordCache, WordRunLimit)
{
    std::string words128;
    for (int i = 0; i < 128; ++i) {
        words128 += "a ";
    }
    EXPECT_NE(buildCommonFilenameWordCache(songsAt({"/m/" + words128 + ".mp3"}), {}), nullptr);
    EXPECT_EQ(buildCommonFilenameWordCache(songsAt({"/m/ok.mp3", "/m/" + words128 + "a.mp3"}), {}),
              nullptr);
    // Runs of 49 letters or more are not words and do not count.
    std::string longRuns;
    for (int i = 0; i < 200; ++i) {
        longRuns += std::string(49, 'q') + " ";
    }
    EXPECT_NE(buildCommonFilenameWordCache(songsAt({"/m/" + longRuns + ".mp3"}), {}), nullptr);
}

TEST(CommonWordCache, EmptyLibraryAndWordLimits)
{
    const auto empty = buildCommonFilenameWordCache({}, {});
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->entries.empty());
    EXPECT_EQ(empty->songCount, 0u);
    EXPECT_EQ(empty->configuredWords, 25000u);

    std::vector<std::string> paths;
    for (int i = 0; i < 300; ++i) {
        paths.push_back(cat({"/m/w", std::to_string(1000 + i), ".mp3"}));
    }
    const std::vector<Song> songs = songsAt(paths);
    struct Case {
        unsigned limit;
        std::uint64_t configured;
        std::uint64_t words;
    };
    const Case kCases[] = {{0, 100, 100}, {20, 100, 100}, {250, 250, 250}, {60000, 50000, 300}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.limit);
        const auto cache = buildCommonFilenameWordCache(songs, {c.limit});
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->configuredWords, c.configured);
        EXPECT_EQ(cache->actualWords, c.words);
    }
}

TEST(CommonWordCache, RankingByCountThenBytes)
{
    // 98 common words in 20 songs each, then alpha and beta in 10 songs and
    // gamma in 9: with room for 100 words gamma is dropped.
    std::string common;
    for (int i = 0; i < 98; ++i) {
        common += cat({"k", std::to_string(100 + i), "z "});
    }
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        paths.push_back("/m/" + common + ".mp3");
    }
    for (int i = 0; i < 10; ++i) {
        paths.push_back("/m/beta alpha.mp3");
    }
    for (int i = 0; i < 9; ++i) {
        paths.push_back("/m/gamma.mp3");
    }
    const auto byCount = buildCommonFilenameWordCache(songsAt(paths), {100});
    ASSERT_NE(byCount, nullptr);
    EXPECT_EQ(byCount->actualWords, 100u);
    EXPECT_TRUE(cached(*byCount, "alpha"));
    EXPECT_TRUE(cached(*byCount, "beta"));
    EXPECT_FALSE(cached(*byCount, "gamma"));

    // One more common word: alpha and beta tie and alpha wins by byte order.
    for (int i = 0; i < 20; ++i) {
        paths[static_cast<std::size_t>(i)] = "/m/" + common + "k999z.mp3";
    }
    const auto byBytes = buildCommonFilenameWordCache(songsAt(paths), {100});
    ASSERT_NE(byBytes, nullptr);
    EXPECT_TRUE(cached(*byBytes, "alpha"));
    EXPECT_FALSE(cached(*byBytes, "beta"));
    EXPECT_TRUE(cached(*byBytes, "k999z"));
}

TEST(CommonWordCache, LookupCountsHitsAndMisses)
{
    const auto cache = buildCommonFilenameWordCache(songsAt({"/m/love.mp3"}), {});
    ASSERT_NE(cache, nullptr);
    std::span<const std::uint32_t> out;
    EXPECT_FALSE(lookupCommonFilenameWordCache(*cache, "Love", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(lookupCommonFilenameWordCache(*cache, "lov", out));
    EXPECT_FALSE(lookupCommonFilenameWordCache(*cache, "lovee", out));
    EXPECT_TRUE(lookupCommonFilenameWordCache(*cache, "love", out));
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(cache->hits.load(), 1u);
    EXPECT_EQ(cache->misses.load(), 3u);
    cache->hits.store(UINT64_MAX);
    EXPECT_TRUE(lookupCommonFilenameWordCache(*cache, "love", out));
    EXPECT_EQ(cache->hits.load(), UINT64_MAX);

    std::vector<std::thread> threads;
    cache->misses.store(0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&]() {
            std::span<const std::uint32_t> local;
            for (int i = 0; i < 1000; ++i) {
                lookupCommonFilenameWordCache(*cache, "absent", local);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(cache->misses.load(), 4000u);
}

TEST(CommonWordCache, WorkerCount)
{
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    struct Case {
        const char* name;
        const char* setting; // null: unset
        std::size_t songs;
        unsigned want;
        std::uint64_t rejected;
    };
    const Case kCases[] = {
        {"small library ignores the setting", "0", 3000, 1, 0},
        {"setting capped by songs per worker", "16", 10000, 4, 0},
        {"setting capped at eight", "16", 100000, 8, 0},
        {"setting of one", "1", 100000, 1, 0},
        {"setting of zero falls back", "0", 10000, std::min(hardware, 4u), 1},
        {"setting above 32 bits falls back", "4294967296", 10000, std::min(hardware, 4u), 1},
        {"setting that is not a number falls back", "many", 10000, std::min(hardware, 4u), 1},
        {"empty setting", "", 100000, std::min(hardware, 8u), 0},
        {"unset", nullptr, 4096, std::min(hardware, 2u), 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.setting != nullptr) {
            ::setenv("FENK_COMMON_CACHE_WORKERS", c.setting, 1);
        } else {
            ::unsetenv("FENK_COMMON_CACHE_WORKERS");
        }
        PrimitiveDiagnostics diagnostics;
        {
            PrimitiveDiagnosticScope scope(diagnostics);
            EXPECT_EQ(detail::commonFilenameWordCacheWorkers(c.songs), c.want);
        }
        EXPECT_EQ(diagnostics.rejected, c.rejected);
        if (c.rejected > 0) {
            EXPECT_EQ(diagnostics.first.target, 1u);
        }
        if (c.rejected > 0 && std::string_view(c.setting) != "many") {
            EXPECT_EQ(diagnostics.first, (PrimitiveFailure{1, 6, 0, std::strlen(c.setting), 4294967295u, 0, 0}));
        }
    }
    ::unsetenv("FENK_COMMON_CACHE_WORKERS");
}

TEST(CommonWordCache, ParallelBuildEqualsSerialBuild)
{
    std::mt19937 random(7);
    const std::vector<std::string> vocabulary = {
        "love", "night", "band", "glove", "dance", "queen", "sc", "karaoke", "1999", "mix",
        "remix", "live", "song", "baby", "heart", "fire", "rain", "summer", "blue", "dream"};
    std::vector<std::string> paths;
    for (int i = 0; i < 24000; ++i) {
        std::string stem;
        const int words = 1 + static_cast<int>(random() % 6);
        for (int w = 0; w < words; ++w) {
            stem += vocabulary[random() % vocabulary.size()];
            stem += (random() % 3 == 0) ? "" : (random() % 2 == 0 ? " " : "_");
        }
        stem += std::to_string(random() % 5000);
        paths.push_back(cat({"/lib/", std::to_string(i % 50), "/", stem, ".mp3"}));
    }
    const std::vector<Song> songs = songsAt(paths);
    std::shared_ptr<CommonFilenameWordCache> serial;
    std::shared_ptr<CommonFilenameWordCache> parallel;
    {
        ScopedEnv env("FENK_COMMON_CACHE_WORKERS", "1");
        serial = buildCommonFilenameWordCache(songs, {300});
    }
    {
        ScopedEnv env("FENK_COMMON_CACHE_WORKERS", "8");
        ASSERT_EQ(detail::commonFilenameWordCacheWorkers(songs.size()), 8u);
        parallel = buildCommonFilenameWordCache(songs, {300});
    }
    ASSERT_NE(serial, nullptr);
    ASSERT_NE(parallel, nullptr);
    EXPECT_EQ(serial->actualWords, 300u);
    EXPECT_EQ(parallel->configuredWords, serial->configuredWords);
    EXPECT_EQ(parallel->actualWords, serial->actualWords);
    EXPECT_EQ(parallel->indexReferences, serial->indexReferences);
    EXPECT_EQ(parallel->storageBytes, serial->storageBytes);
    ASSERT_EQ(parallel->entries.size(), serial->entries.size());
    for (std::size_t i = 0; i < serial->entries.size(); ++i) {
        SCOPED_TRACE(serial->entries[i].word);
        EXPECT_EQ(parallel->entries[i].word, serial->entries[i].word);
        EXPECT_EQ(parallel->entries[i].songs, serial->entries[i].songs);
    }
    // A cached word's list is exactly the songs whose stem contains it.
    const auto& love = serial->entries[static_cast<std::size_t>(
        std::find_if(serial->entries.begin(), serial->entries.end(),
                     [](const auto& e) { return e.word == "love"; }) -
        serial->entries.begin())];
    std::vector<std::uint32_t> want;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string stem = paths[i].substr(paths[i].rfind('/') + 1);
        if (stem.substr(0, stem.rfind('.')).find("love") != std::string::npos) {
            want.push_back(static_cast<std::uint32_t>(i));
        }
    }
    EXPECT_EQ(love.songs, want);

    // A refusing stem in any block refuses the parallel build too.
    std::vector<Song> hostile = songs;
    std::string many;
    for (int i = 0; i < 129; ++i) {
        many += "x ";
    }
    hostile[17000].path = "/lib/" + many + ".mp3";
    ScopedEnv env("FENK_COMMON_CACHE_WORKERS", "8");
    EXPECT_EQ(buildCommonFilenameWordCache(hostile, {300}), nullptr);
}

} // namespace
} // namespace fenk::core
