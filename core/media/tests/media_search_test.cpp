#include "core/media/media_search.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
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


Song song(std::int32_t id, std::string path, std::string artist, std::string title,
          std::string provider = {})
{
    Song s;
    s.id = id;
    s.path = std::move(path);
    s.artist = std::move(artist);
    s.title = std::move(title);
    s.karaokeProvider = std::move(provider);
    return s;
}

std::vector<std::int32_t> ids(const std::vector<Song>& songs)
{
    std::vector<std::int32_t> out;
    for (const Song& s : songs) {
        out.push_back(s.id);
    }
    return out;
}

const std::vector<Song> kLibrary = {
    song(1, "/music/Rock/track01.mp3", "Band", "Night Song"),
    song(2, "/music/SC/SC1234-05.mp3", "Someone", "Other", "SC"),
    song(3, "/music/Pop\\Dance Fever.mp3", "ABBA", "Dancing Queen"),
    song(4, "/music/misc/sc-mix.mp3", "Misc", "Mix"),
    song(5, "/music/fr/chanson.mp3", "Chanteuse", "\xc3\xa9t\xc3\xa9"),
    song(6, "/music/SF/x.mp3", "Nobody", "Nothing", "SF"),
};

TEST(SongSearchPlan, TrimsLowersAndSplits)
{
    const SongSearchQueryPlan plan = buildSongSearchQueryPlan("  Band \t NIGHT\xc3\x89  ");
    EXPECT_EQ(plan.normalized, "band   night\xc3\x89");
    ASSERT_EQ(plan.terms.size(), 2u);
    EXPECT_EQ(plan.terms[0].offset, 0u);
    EXPECT_EQ(plan.terms[0].length, 4u);
    EXPECT_EQ(plan.terms[1].offset, 7u);
    EXPECT_EQ(plan.terms[1].length, 7u);
    EXPECT_EQ(normalizeSongSearchQuery("\t  "), "");
    EXPECT_TRUE(buildSongSearchQueryPlan("   ").terms.empty());
}

TEST(SongSearch, Matches)
{
    using F = SongSearchField;
    using S = SongSearchStrategy;
    struct Case {
        const char* name;
        const char* query;
        F field;
        S strategy;
        std::vector<std::int32_t> want;
    };
    const Case kCases[] = {
        {"empty query returns the library", "", F::Title, S::AllWords, {1, 2, 3, 4, 5, 6}},
        {"space-only query returns the library", "   ", F::Artist, S::AnyWord, {1, 2, 3, 4, 5, 6}},
        {"two words in two fields", "Band  Night", F::All, S::AllWords, {1}},
        {"two words in the title only", "Band  Night", F::Title, S::AllWords, {}},
        {"any word in the title", "Band  Night", F::Title, S::AnyWord, {1}},
        {"provider code and names", "sc", F::All, S::AllWords, {2, 4}},
        {"catalogue name", "sound choice", F::All, S::AllWords, {2}},
        {"catalogue name needs the field All", "sound", F::Title, S::AllWords, {}},
        {"non-ASCII case is not folded", "\xc3\x89T\xc3\x89", F::All, S::AllWords, {}},
        {"non-ASCII bytes match as they are", "\xc3\xa9t\xc3\xa9", F::Title, S::AllWords, {5}},
        {"folders are not file names", "rock", F::FileName, S::AllWords, {}},
        {"folders are not searched by All", "music", F::All, S::AnyWord, {}},
        {"backslash ends a folder too", "pop", F::FileName, S::AllWords, {}},
        {"file name after a backslash", "fever", F::FileName, S::AllWords, {3}},
        {"file name includes the extension", ".mp3", F::FileName, S::AllWords, {1, 2, 3, 4, 5, 6}},
        {"upper-case query against mixed case", "QUEEN", F::All, S::AllWords, {3}},
        {"any word across songs", "queen mix", F::All, S::AnyWord, {3, 4}},
        {"all words across songs", "queen mix", F::All, S::AllWords, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(searchSongs(kLibrary, c.query, 0, c.field, c.strategy)), c.want);
        const SongSearchQueryPlan plan = buildSongSearchQueryPlan(c.query);
        std::vector<std::int32_t> byPlan;
        std::vector<std::int32_t> byText;
        for (const Song& s : kLibrary) {
            if (songMatchesSearchQueryPlan(s, plan, c.field, c.strategy)) {
                byPlan.push_back(s.id);
            }
            if (songMatchesNormalizedSearchQuery(s, plan.normalized, c.field, c.strategy)) {
                byText.push_back(s.id);
            }
        }
        EXPECT_EQ(byPlan, c.want);
        EXPECT_EQ(byText, c.want);
    }
}

TEST(SongSearch, UnknownStrategyMatchesOnlyTheEmptyQuery)
{
    const auto strategy = static_cast<SongSearchStrategy>(2);
    EXPECT_TRUE(searchSongs(kLibrary, "band", 0, SongSearchField::All, strategy).empty());
    EXPECT_EQ(searchSongs(kLibrary, "", 0, SongSearchField::All, strategy).size(), 6u);
    EXPECT_FALSE(songMatchesNormalizedSearchQuery(kLibrary[0], "band", SongSearchField::All, strategy));
    EXPECT_FALSE(songMatchesNormalizedSearchQuery(kLibrary[0], " \t", SongSearchField::All,
                                                  SongSearchStrategy::AllWords));
    EXPECT_TRUE(songMatchesNormalizedSearchQuery(kLibrary[0], "", SongSearchField::All, strategy));
}

TEST(SongSearch, LimitAndWindow)
{
    std::vector<Song> five;
    for (int i = 1; i <= 7; ++i) {
        five.push_back(song(i, cat({"/m/", i % 3 == 0 ? "skip" : "hit", std::to_string(i), ".mp3"}),
                            "", ""));
    }
    // Matches "hit": ids 1, 2, 4, 5, 7.
    const auto field = SongSearchField::FileName;
    const auto all = SongSearchStrategy::AllWords;
    EXPECT_EQ(ids(searchSongs(five, "hit", 2, field, all)), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(ids(searchSongs(five, "hit", 0, field, all)), (std::vector<std::int32_t>{1, 2, 4, 5, 7}));
    EXPECT_EQ(ids(searchSongs(five, "hit", 9, field, all)), (std::vector<std::int32_t>{1, 2, 4, 5, 7}));

    struct Case {
        std::uint64_t offset;
        std::uint64_t page;
        std::vector<std::int32_t> want;
    };
    const Case kCases[] = {
        {3, 2, {5, 7}}, {0, 2, {1, 2}}, {10, 2, {}}, {2, 0, {4, 5, 7}}, {4, 5, {7}}, {5, 1, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.page);
        const SongSearchWindow window = searchSongsWindow(five, "hit", c.offset, c.page, field, all);
        EXPECT_EQ(ids(window.songs), c.want);
        EXPECT_EQ(window.totalMatches, 5u);
    }
}

} // namespace
} // namespace fenk::core
