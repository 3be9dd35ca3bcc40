#include "automata.h"
#include "index.h"
#include "keymap.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace fenk_indexer {
namespace {

using testing::buildRanked;
using testing::openMap;

std::size_t editDistance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

std::vector<std::string> fuzzyKeys(const KeyMap& map, const std::string& query, std::uint32_t distance)
{
    Result<LevenshteinAutomaton> automaton = LevenshteinAutomaton::build(query, distance);
    EXPECT_TRUE(automaton.ok());
    std::vector<std::string> keys;
    LevenshteinAutomaton& inner = automaton.value();
    EXPECT_EQ(streamKeys(map, inner,
                         [&](std::string_view key, std::uint64_t) {
                             keys.emplace_back(key);
                             return true;
                         }),
              StreamEnd::Complete);
    return keys;
}

TEST(Levenshtein, MatchesABruteForceScan)
{
    std::mt19937 rng(20261216);
    const std::string alphabet = "abcd ";
    const auto randomText = [&](std::size_t maxLength) {
        std::string s(rng() % (maxLength + 1), 'a');
        for (char& c : s) {
            c = alphabet[rng() % alphabet.size()];
        }
        return s;
    };
    for (int set = 0; set < 6; ++set) {
        std::set<std::string> unique;
        while (unique.size() < 400) {
            unique.insert(randomText(9));
        }
        const std::vector<std::string> keys(unique.begin(), unique.end());
        const KeyMap map = openMap(buildRanked(keys));
        for (int q = 0; q < 25; ++q) {
            const std::string query = randomText(7);
            for (std::uint32_t distance = 0; distance <= 3; ++distance) {
                std::vector<std::string> want;
                for (const std::string& key : keys) {
                    if (editDistance(key, query) <= distance) {
                        want.push_back(key);
                    }
                }
                EXPECT_EQ(fuzzyKeys(map, query, distance), want)
                    << "query '" << query << "' distance " << distance << " key set " << set;
            }
        }
    }
}

TEST(Levenshtein, StateCountsAndLimit)
{
    struct Case {
        const char* name;
        std::string text;
        std::uint32_t distance;
        std::size_t states;
    };
    // Rows of the edit-distance table, entries above the distance clipped:
    // the empty text has one row per distance value; "a" at distance 1 has
    // [0 1] [1 0] [1 1] [2 1].
    const Case kCases[] = {
        {"empty text, distance 0", "", 0, 1},
        {"empty text, distance 3", "", 3, 4},
        {"one byte, distance 1", "a", 1, 4},
        {"distance 7 is built as 3", "", 7, 4},
    };
    for (const Case& c : kCases) {
        Result<LevenshteinAutomaton> automaton = LevenshteinAutomaton::build(c.text, c.distance);
        ASSERT_TRUE(automaton.ok()) << c.name;
        EXPECT_EQ(automaton.value().stateCount(), c.states) << c.name;
    }
    // The number of states grows with the text; a long query at distance 3
    // passes the 10,000-state limit and is refused as exhausted work.
    std::string longText;
    while (longText.size() < 1000) {
        longText += "abcdefghij klmnopqrst ";
    }
    const Result<LevenshteinAutomaton> tooBig = LevenshteinAutomaton::build(longText, 3);
    ASSERT_FALSE(tooBig.ok());
    EXPECT_EQ(tooBig.error().message, "index search work budget exceeded");
    EXPECT_EQ(tooBig.error().outcome, kOutcomeWorkExceeded);
    const Result<LevenshteinAutomaton> fits = LevenshteinAutomaton::build(longText.substr(0, 60), 3);
    ASSERT_TRUE(fits.ok());
    EXPECT_LE(fits.value().stateCount(), LevenshteinAutomaton::kMaxStates);
}

TEST(WorkBudget, OneStepPerTransitionExamined)
{
    // Root with transitions a and b to the empty final node. The prefix "a"
    // stream examines both transitions: two steps.
    const KeyMap map = openMap(buildRanked({"a", "b"}));
    const PrefixAutomaton prefix("a");
    struct Case {
        std::uint64_t budget;
        bool exhausted;
        std::size_t keys;
        std::uint64_t left;
    };
    const Case kCases[] = {
        {3, false, 1, 1},
        {2, false, 1, 0},
        {1, true, 1, 0},  // "a" is taken, the step to "b" is refused
        {0, true, 0, 0},
    };
    for (const Case& c : kCases) {
        std::uint64_t remaining = c.budget;
        bool exhausted = false;
        WorkAutomaton<PrefixAutomaton> work(prefix, remaining, exhausted);
        std::size_t keys = 0;
        streamKeys(map, work, [&](std::string_view, std::uint64_t) {
            ++keys;
            return true;
        });
        EXPECT_EQ(exhausted, c.exhausted) << "budget " << c.budget;
        EXPECT_EQ(keys, c.keys) << "budget " << c.budget;
        EXPECT_EQ(remaining, c.left) << "budget " << c.budget;
    }
}

TEST(Normalize, Cases)
{
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    };
    const Case kCases[] = {
        {"upper case folds", "ABBA Waterloo", "abba waterloo"},
        {"an accented letter splits its word", "Beyonc\xc3\xa9", "beyonc"},
        {"an accented letter inside a word", "Caf\xc3\xa9 Society", "caf society"},
        {"a dash is one space", "AC-DC", "ac dc"},
        {"runs of separators and ends", "  --Hello,   World!!  ", "hello world"},
        {"only punctuation", "?!... --", ""},
        {"digits stay", "99 Luftballons", "99 luftballons"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(normalize(c.text), c.want) << c.name;
        EXPECT_EQ(normalized_query(c.text), c.want) << c.name;
    }
}

TEST(QueryVariants, Cases)
{
    EXPECT_EQ(query_variants("waterloo"), (std::vector<std::string>{"waterloo"}));
    EXPECT_EQ(query_variants("waterloo abba"),
              (std::vector<std::string>{"abba waterloo", "waterloo abba"}));
    EXPECT_EQ(query_variants("b a b"), (std::vector<std::string>{"a b", "b a b"}));
    const std::string eight = "h g f e d c b a";
    const std::string nine = "i h g f e d c b a";
    // The text, the sorted words and 28 pairs.
    EXPECT_EQ(query_variants(eight).size(), 1u + 1u + 28u);
    // The text and the sorted words only.
    EXPECT_EQ(query_variants(nine), (std::vector<std::string>{"a b c d e f g h i", nine}));
}

}  // namespace
}  // namespace fenk_indexer
