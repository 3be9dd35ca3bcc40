// The provider catalogue, the normal form of a code and the split of a file
// stem, and the agreement of this library's catalogue with the core's.

#include "providers.h"

#include "core/media/karaoke_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fenk_tagloom {
namespace {

using structured::Value;

TEST(ProviderCatalog, DocumentHasItsMembersInOrder)
{
    const Value& doc = providers::catalog();
    std::vector<std::string> keys;
    for (const auto& [key, value] : doc.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"schemaVersion", "researchDate", "providers"}));
    EXPECT_EQ(doc["schemaVersion"], 1);
    EXPECT_EQ(doc["researchDate"], "2026-10-04");
    ASSERT_EQ(doc["providers"].size(), 37u);
    const std::vector<std::string> recordKeys = {"code", "name", "kind", "basis", "source", "evidence", "note"};
    const std::vector<std::string> bases = {"Catalog code", "Community code", "Brand initials", "Brand name",
                                            "Resonel alias"};
    std::vector<std::string> codes;
    for (const auto& record : doc["providers"]) {
        std::vector<std::string> got;
        for (const auto& [key, value] : record.items()) {
            got.push_back(key);
            EXPECT_TRUE(value.is_string()) << key;
        }
        EXPECT_EQ(got, recordKeys);
        const std::string code = record["code"];
        EXPECT_EQ(providers::normalize(code), code);
        EXPECT_GE(code.size(), 2u);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), code), 0) << code;
        codes.push_back(code);
        EXPECT_EQ(std::count(bases.begin(), bases.end(), record["basis"].get<std::string>()), 1) << code;
    }
    EXPECT_EQ(doc["providers"][0]["note"], "Keep disc/track numbers separate from the provider.");
    EXPECT_EQ(doc["providers"][35]["note"], "Research redirected to Karaoke Downloads / Mr Entertainer. Prefer the "
                                            "original recording label when known.");
    EXPECT_EQ(doc["providers"][2]["note"], "");
}

TEST(ProviderCatalog, AgreesWithTheCoreTableRowForRow)
{
    const Value& ours = providers::catalog()["providers"];
    ASSERT_EQ(ours.size(), fenk::core::karaokeProviderCatalog.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ours[i]["code"].get<std::string>(), fenk::core::karaokeProviderCatalog[i].code);
        EXPECT_EQ(ours[i]["name"].get<std::string>(), fenk::core::karaokeProviderCatalog[i].name);
    }
}

TEST(ProviderCatalog, FirstUseFromManyThreadsSharesOneDocument)
{
    std::vector<const Value*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            seen[i] = &providers::catalog();
            EXPECT_TRUE(providers::known("BKD"));
        });
    for (auto& t : threads)
        t.join();
    for (const Value* p : seen)
        EXPECT_EQ(p, seen.front());
}

TEST(ProviderCodes, Known)
{
    struct Case {
        const char* code;
        bool known;
    };
    const Case kCases[] = {
        {"SC", true}, {"BKD", true}, {"DAM", true}, {"sc", false}, {"SCX", false}, {"", false}, {"K1", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(providers::known(c.code), c.known);
    }
}

TEST(ProviderCodes, Normalize)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> code;
    };
    const Case kCases[] = {
        {"trimmed and upper-cased", "  sc ", "SC"},
        {"digits are kept", "k1", "K1"},
        {"one digit", "7", "7"},
        {"not in the catalogue still normalises", "zzz", "ZZZ"},
        {"Unicode white space is trimmed", "\u3000mre\u00A0", "MRE"},
        {"empty", "", std::nullopt},
        {"only spaces", "   ", std::nullopt},
        {"four characters", "ABCD", std::nullopt},
        {"hyphen", "S-C", std::nullopt},
        {"inner space", "S C", std::nullopt},
        {"full-width letter", "\uFF33C", std::nullopt},
        {"accented letter", "\u00C9C", std::nullopt},
        {"not UTF-8", "S\xFF", std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(providers::normalize(c.text), c.code);
    }
}

TEST(ProviderCodes, FilenameParts)
{
    struct Case {
        const char* stem;
        const char* rest;
        std::optional<std::string> code;
    };
    const Case kCases[] = {
        {"[SC] Artist - Title", "Artist - Title", "SC"},
        {"Artist - Title [sf]", "Artist - Title", "SF"},
        {"[SC]Title", "Title", "SC"},
        {"  [PHM]   Song  ", "Song", "PHM"},
        {"[SC]", "[SC]", std::nullopt},
        {"[ SC] Title", "[ SC] Title", std::nullopt},
        {"[XYZ] Title", "[XYZ] Title", std::nullopt},
        {"Title [SC] Live", "Title [SC] Live", std::nullopt},
        {"[SC] Title [Live]", "[SC] Title [Live]", std::nullopt},
        {"[PHM] [PHM]", "[PHM] [PHM]", std::nullopt},
        {"]SC[ Title", "]SC[ Title", std::nullopt},
        {"Title [SCSF]", "Title [SCSF]", std::nullopt},
        {"  plain name ", "plain name", std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stem);
        const auto [rest, code] = providers::filename_parts(c.stem);
        EXPECT_EQ(rest, c.rest);
        EXPECT_EQ(code, c.code);
    }
}

} // namespace
} // namespace fenk_tagloom
