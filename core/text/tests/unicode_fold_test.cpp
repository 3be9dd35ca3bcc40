#include "core/text/unicode_fold.h"

#include "core/text/text_kernel.h"
#include "core/text/unicode_fold_kernel.h"
#include "core/text/unicode_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fenk::core {
namespace {

namespace fold = fenk_core_plax::unicode_fold;
namespace tables = fenk_core_plax::unicode_tables;

const std::string kUnicodeData = FENK_SOURCE_DIR "/../shared/data/unicode-17.0.0/";

std::string utf8(std::initializer_list<std::uint32_t> scalars)
{
    fold::Bytes bytes;
    for (const std::uint32_t scalar : scalars) {
        fold::append_bytes(bytes, scalar);
    }
    return std::string(bytes.begin(), bytes.end());
}

std::string hexScalars(std::string_view field)
{
    std::istringstream in{std::string(field)};
    std::string token;
    fold::Bytes bytes;
    while (in >> token) {
        fold::append_bytes(bytes, static_cast<std::uint32_t>(std::stoul(token, nullptr, 16)));
    }
    return std::string(bytes.begin(), bytes.end());
}

std::string kernelDecompose(std::string_view text)
{
    const fold::Bytes out = fold::canonical_decompose_bytes(
        {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    return std::string(out.begin(), out.end());
}

template <typename Row>
bool sameRow(const Row& a, const Row& b)
{
    return std::memcmp(&a, &b, sizeof(Row)) == 0;
}

TEST(UnicodeTables, RowCountsAndBothCopiesAgree)
{
    EXPECT_EQ(tables::kCombiningClassRows, 968u);
    EXPECT_EQ(tables::kDecompositionRows, 2081u);
    EXPECT_EQ(tables::kFoldingRows, 1512u);

    const auto classes = fold::parse_pair_table(tables::kCombiningClassText, "class");
    const auto decompositions = fold::parse_decomposition_table(tables::kDecompositionText);
    const auto foldings = fold::parse_pair_table(tables::kFoldingText, "fold");
    ASSERT_EQ(classes.size(), tables::kCombiningClassRows);
    ASSERT_EQ(decompositions.size(), tables::kDecompositionRows);
    ASSERT_EQ(foldings.size(), tables::kFoldingRows);
    for (std::size_t i = 0; i < classes.size(); ++i) {
        EXPECT_TRUE(sameRow(classes[i], tables::kCombiningClasses[i])) << "class row " << i;
        EXPECT_GE(classes[i].value, 1u);
        EXPECT_LE(classes[i].value, 240u);
        EXPECT_TRUE(i == 0 || classes[i - 1].code < classes[i].code) << "class row " << i;
    }
    for (std::size_t i = 0; i < decompositions.size(); ++i) {
        EXPECT_TRUE(sameRow(decompositions[i], tables::kDecompositions[i])) << "mapping row " << i;
        EXPECT_NE(decompositions[i].slots[0], 0u);
        EXPECT_TRUE(i == 0 || decompositions[i - 1].code < decompositions[i].code) << i;
    }
    std::size_t asciiRows = 0;
    for (std::size_t i = 0; i < foldings.size(); ++i) {
        EXPECT_TRUE(sameRow(foldings[i], tables::kFoldings[i])) << "folding row " << i;
        EXPECT_TRUE(i == 0 || foldings[i - 1].code < foldings[i].code) << "folding row " << i;
        if (foldings[i].code < 0x80) {
            // The fast paths lower A..Z without the table.
            EXPECT_EQ(foldings[i].code, 'A' + asciiRows);
            EXPECT_EQ(foldings[i].value, foldings[i].code + 0x20);
            ++asciiRows;
        }
    }
    EXPECT_EQ(asciiRows, 26u);
    // The fast paths also rely on no ASCII code point having a class or a mapping.
    EXPECT_GE(classes.front().code, 0x80u);
    EXPECT_GE(decompositions.front().code, 0x80u);

    const std::string_view text = tables::kFoldingText;
    EXPECT_EQ(text.substr(0, 2), "//");
    EXPECT_NE(text.find("\n{0x41u,0x61u},\n"), std::string_view::npos);
    EXPECT_NE(std::string_view(tables::kDecompositionText).find("\n{0xC0u,{0x41u,0x300u,0x0u,0x0u}},\n"),
              std::string_view::npos);
    EXPECT_NE(std::string_view(tables::kCombiningClassText).find("\n{0x300u,0xE6u},\n"),
              std::string_view::npos);
}

TEST(UnicodeTables, RowGrammar)
{
    const auto pairs = fold::parse_pair_table("// note\r\n\n{0x41u,0x61u},\r\n"
                                              "{ 0X42uu , +62 }\n"
                                              "  {0x1u,0x2u}, indented rows are not rows\n"
                                              "{0x10FFFFu,0x0u}",
                                              "fault");
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].code, 0x41u);
    EXPECT_EQ(pairs[0].value, 0x61u);
    EXPECT_EQ(pairs[1].code, 0x42u);
    EXPECT_EQ(pairs[1].value, 0x62u);
    EXPECT_EQ(pairs[2].code, 0x10FFFFu);

    const auto mappings = fold::parse_decomposition_table("{0x1F82u,{0x3B1u,0x313u,0x300u,0x345u}},,\n");
    ASSERT_EQ(mappings.size(), 1u);
    EXPECT_EQ(mappings[0].code, 0x1F82u);
    EXPECT_EQ(mappings[0].slots[3], 0x345u);

    struct Case {
        const char* name;
        const char* text;
        bool decomposition;
        const char* message;
    };
    const Case kCases[] = {
        {"missing field", "{0x41u},\n", false, "pinned Unicode mapping"},
        {"bad digit", "{0x4Gu,0x61u},\n", false, "pinned Unicode mapping"},
        {"empty number", "{0x41u,u},\n", false, "pinned Unicode mapping"},
        {"too large", "{0x100000000u,0x61u},\n", false, "pinned Unicode mapping"},
        {"four decomposition values", "{0xC0u,{0x41u,0x300u,0x0u}},\n", true, "pinned canonical mapping"},
        {"empty decomposition slot", "{0xC0u,{0x41u,,0x0u,0x0u}},\n", true, "pinned canonical mapping"},
    };
    for (const Case& c : kCases) {
        try {
            if (c.decomposition) {
                fold::parse_decomposition_table(c.text);
            } else {
                fold::parse_pair_table(c.text, "pinned Unicode mapping");
            }
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message) << c.name;
        }
    }
}

TEST(CompanionNameKey, Cases)
{
    struct Case {
        const char* name;
        std::string input;
        std::string want;
    };
    const Case kCases[] = {
        {"empty", "", ""},
        {"ASCII letters are lowered", "Karaoke.CDG", "karaoke.cdg"},
        {"ASCII digits, punctuation and spaces stay", "01 - [AC/DC] Song #2!~\t", "01 - [ac/dc] song #2!~\t"},
        {"long ASCII name takes the word path", "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789",
         "abcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvwxyz 0123456789"},
        {"precomposed E-acute", utf8({0xC9}), utf8({'e', 0x301})},
        {"decomposed E-acute", utf8({'E', 0x301}), utf8({'e', 0x301})},
        {"dotted capital I has no simple folding", utf8({0x130}), utf8({'i', 0x307})},
        {"capital sharp s folds to sharp s", utf8({0x1E9E}), utf8({0xDF})},
        {"SS is not the key of sharp s", "SS", "ss"},
        {"ligature ff stays", utf8({0xFB00}), utf8({0xFB00})},
        {"long s folds to s", utf8({0x17F}), "s"},
        {"ohm sign folds to omega", utf8({0x2126}), utf8({0x3C9})},
        {"ypogegrammeni becomes a starter after folding", utf8({0x1F88}), utf8({0x3B1, 0x313, 0x3B9})},
        {"Hangul syllable with trailing consonant", utf8({0xD55C}), utf8({0x1112, 0x1161, 0x11AB})},
        {"Hangul syllable without trailing consonant", utf8({0xAC00}), utf8({0x1100, 0x1161})},
        {"last Hangul syllable", utf8({0xD7A3}), utf8({0x1112, 0x1175, 0x11C2})},
        {"marks are ordered by class", utf8({'a', 0x301, 0x316}), utf8({'a', 0x316, 0x301})},
        {"marks of equal class keep their order", utf8({'a', 0x301, 0x300}), utf8({'a', 0x301, 0x300})},
        {"marks are ordered before folding turns one into a starter", utf8({'a', 0x345, 0x301}),
         utf8({'a', 0x301, 0x3B9})},
        {"a mark after an ASCII letter stays with it", utf8({'A', 0x301, 'B', 0x316, 0x301}),
         utf8({'a', 0x301, 'b', 0x316, 0x301})},
        {"undecodable bytes stay in place", "AB\xFF" "C\xC3", "ab\xFF" "c\xC3"},
        {"encoded surrogate is three undecodable bytes", "\xED\xA0\x80", "\xED\xA0\x80"},
        {"overlong form stays", "A\xC0\xAF", "a\xC0\xAF"},
        {"folding after decomposition", utf8({0x1E08}), utf8({'c', 0x327, 0x301})},
        {"Cyrillic", utf8({0x419, 0x43E}), utf8({0x438, 0x306, 0x43E})},
        {"Deseret outside the BMP", utf8({0x10400}), utf8({0x10428})},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(companionNameKey(c.input), c.want) << c.name;
    }
}

TEST(CompanionNameKey, LongMarkRunsAreOrderedStably)
{
    // Longer than the insertion-sort run, so the general sort must be stable too.
    std::vector<std::uint32_t> input{'o'};
    std::vector<std::uint32_t> below;
    std::vector<std::uint32_t> above;
    const std::uint32_t kAbove[] = {0x300, 0x301, 0x302};
    const std::uint32_t kBelow[] = {0x316, 0x317};
    for (int i = 0; i < 40; ++i) {
        const std::uint32_t high = kAbove[i % 3];
        const std::uint32_t low = kBelow[i % 2];
        input.push_back(high);
        input.push_back(low);
        above.push_back(high);
        below.push_back(low);
    }
    fold::Bytes text;
    fold::Bytes want;
    fold::append_bytes(want, 'o');
    for (const std::uint32_t item : input) {
        fold::append_bytes(text, item);
    }
    for (const std::uint32_t item : below) {
        fold::append_bytes(want, item);
    }
    for (const std::uint32_t item : above) {
        fold::append_bytes(want, item);
    }
    const std::string name(text.begin(), text.end());
    EXPECT_EQ(companionNameKey(name), std::string(want.begin(), want.end()));
    EXPECT_EQ(unicodeCanonicalDecompose(name), std::string(want.begin(), want.end()));
}

TEST(UnicodeSteps, FoldAndDecomposeAlone)
{
    EXPECT_EQ(unicodeSimpleFold(utf8({0xC9})), utf8({0xE9}));
    EXPECT_EQ(unicodeCanonicalDecompose(utf8({0xC9})), utf8({'E', 0x301}));
    EXPECT_EQ(unicodeSimpleFold("AB\xFF" "C"), "ab\xFF" "c");
    EXPECT_EQ(unicodeCanonicalDecompose("\xE2\x82"), "\xE2\x82");
    EXPECT_EQ(unicodeSimpleFold(""), "");
    EXPECT_EQ(unicodeCanonicalDecompose(""), "");
    EXPECT_EQ(fold::combining_class(0x301), 230);
    EXPECT_EQ(fold::combining_class(0x316), 220);
    EXPECT_EQ(fold::combining_class('a'), 0);
    EXPECT_EQ(fold::combining_class(0x10FFFF), 0);
}

TEST(UnicodeSteps, DecoderItems)
{
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::uint32_t> items;
    };
    const std::uint32_t bad = fold::kUndecodableBase;
    const Case kCases[] = {
        {"every length", utf8({'a', 0xE9, 0x20AC, 0x1F3A4}), {'a', 0xE9, 0x20AC, 0x1F3A4}},
        {"truncated sequence: lead alone, then its continuation", "\xE2\x82", {bad + 0xE2, bad + 0x82}},
        {"never a lead", "\xC1\xF5", {bad + 0xC1, bad + 0xF5}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {bad + 0xF4, bad + 0x90, bad + 0x80, bad + 0x80}},
        {"broken continuation", "\xC3(", {bad + 0xC3, '('}},
    };
    for (const Case& c : kCases) {
        std::vector<std::uint32_t> items;
        fold::decode_items({reinterpret_cast<const std::uint8_t*>(c.input.data()), c.input.size()}, items);
        EXPECT_EQ(items, c.items) << c.name;
        fold::Bytes back;
        fold::encode_items(items, back);
        EXPECT_EQ(std::string(back.begin(), back.end()), c.input) << c.name;
    }
}

TEST(CompanionNameKey, AgreesWithItsStepsOnRandomText)
{
    std::mt19937 random(17);
    const std::uint32_t kPool[] = {'A', 'z', ' ', 0xC9, 0xDF, 0x130, 0x17F, 0x300, 0x301, 0x316,
                                   0x345, 0x399, 0x1E9E, 0x1F88, 0x2126, 0xAC00, 0xD55C, 0xFB00,
                                   0x10400, 0x1D15E, 0x0F73, 0x0F75};
    const char kBadBytes[] = {'\x80', '\xC3', '\xE2', '\xED', '\xFF'};
    for (int round = 0; round < 3000; ++round) {
        fold::Bytes bytes;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            if (random() % 8 == 0) {
                bytes.push_back(static_cast<std::uint8_t>(kBadBytes[random() % sizeof(kBadBytes)]));
            } else {
                fold::append_bytes(bytes, kPool[random() % std::size(kPool)]);
            }
        }
        const std::string name(bytes.begin(), bytes.end());
        const std::string key = companionNameKey(name);
        SCOPED_TRACE(round);
        EXPECT_EQ(key, unicodeCanonicalDecompose(unicodeSimpleFold(unicodeCanonicalDecompose(name))));
        EXPECT_EQ(kernelDecompose(name), unicodeCanonicalDecompose(name));
        EXPECT_EQ(companionNameKey(key), key);
        const bool valid = fenk_core_utf8_valid(bytes.data(), bytes.size());
        if (valid) {
            EXPECT_EQ(fold::companion_key(name), key);
        } else {
            EXPECT_THROW(fold::companion_key(name), std::runtime_error);
        }
    }
}

TEST(CompanionNameKey, NoCodePointGrowsMoreThanThreefold)
{
    // Only a table row or a Hangul syllable can make a code point's key longer.
    std::vector<std::uint32_t> growing;
    for (const auto& row : tables::kDecompositions) {
        growing.push_back(row.code);
    }
    for (const auto& row : tables::kFoldings) {
        growing.push_back(row.code);
    }
    for (std::uint32_t syllable = 0xAC00; syllable <= 0xD7A3; ++syllable) {
        growing.push_back(syllable);
    }
    std::size_t largest = 0;
    std::uint32_t at = 0;
    for (const std::uint32_t scalar : growing) {
        const std::string text = utf8({scalar});
        const std::size_t size = companionNameKey(text).size();
        if (size * 100 / text.size() > largest) {
            largest = size * 100 / text.size();
            at = scalar;
        }
    }
    EXPECT_EQ(largest, 300u) << std::hex << at;
}

TEST(CompanionNameKey, ThreadsGetTheSameKeys)
{
    // Each thread reuses its own buffers; keys must not bleed between threads.
    const std::vector<std::string> names = {utf8({0xC9, 'D', 0x130, 0x1F88}), utf8({0xD55C, 'x'}),
                                            "Plain ASCII.CDG", utf8({0x3A3, 0x345, 0x301, 0x1E9E})};
    std::vector<std::string> want;
    for (const std::string& name : names) {
        want.push_back(companionNameKey(name));
    }
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 500; ++round) {
                const std::size_t at = static_cast<std::size_t>(round + t) % names.size();
                mismatches[t] += companionNameKey(names[at]) != want[at];
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(CompanionKeyKernel, BoundaryChecks)
{
    const std::string text = "Caf\xC3\xA9 Song";
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    FenkPlaxBytes out{};

    FenkCompanionKey* empty = fenk_core_companion_key(nullptr, 0, &out);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(out.length, 0u);
    fenk_core_companion_free(empty);
    fenk_core_companion_free(nullptr);

    EXPECT_EQ(fenk_core_companion_key(nullptr, 1, &out), nullptr);
    EXPECT_EQ(fenk_core_companion_key(data, text.size(), nullptr), nullptr);
    EXPECT_EQ(fenk_core_companion_key(data, std::size_t{1} << 63, &out), nullptr);
    EXPECT_EQ(fenk_core_companion_key(reinterpret_cast<const std::uint8_t*>(UINTPTR_MAX - 4), 16, &out),
              nullptr);

    alignas(FenkPlaxBytes) std::uint8_t storage[sizeof(FenkPlaxBytes) * 3] = {};
    auto* misaligned = reinterpret_cast<FenkPlaxBytes*>(storage + 1);
    EXPECT_EQ(fenk_core_companion_key(data, text.size(), misaligned), nullptr);
    // A result record inside the input bytes would be overwritten by the key.
    auto* inside = reinterpret_cast<FenkPlaxBytes*>(storage + sizeof(FenkPlaxBytes));
    EXPECT_EQ(fenk_core_companion_key(storage, sizeof(storage), inside), nullptr);
    EXPECT_EQ(fenk_core_companion_key(storage + 1, sizeof(FenkPlaxBytes), inside), nullptr);
    // Right after the input is not an overlap.
    FenkCompanionKey* beside = fenk_core_companion_key(storage, sizeof(FenkPlaxBytes), inside);
    EXPECT_NE(beside, nullptr);
    fenk_core_companion_free(beside);

    EXPECT_THROW(
        try { companionNameKey(std::string_view(nullptr, 1)); } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Plax companion key rejected byte range");
            throw;
        },
        std::invalid_argument);
}

TEST(UnicodeData, NormalizationTestNfdColumn)
{
    std::ifstream in(kUnicodeData + "NormalizationTest.txt");
    if (!in) {
        GTEST_SKIP() << "Unicode 17 data not found at " << kUnicodeData;
    }
    std::vector<bool> listed(0x110000);
    std::string line;
    std::size_t lines = 0;
    bool characterPart = false;
    while (std::getline(in, line)) {
        if (line.rfind("@Part", 0) == 0) {
            characterPart = line.rfind("@Part1", 0) == 0;
            continue;
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> columns;
        std::size_t start = 0;
        for (int i = 0; i < 5; ++i) {
            const std::size_t semicolon = line.find(';', start);
            columns.push_back(hexScalars(line.substr(start, semicolon - start)));
            start = semicolon + 1;
        }
        if (characterPart) {
            listed[std::stoul(line, nullptr, 16)] = true;
        }
        // c3 == NFD(c1) == NFD(c2) == NFD(c3) and c5 == NFD(c4) == NFD(c5).
        const int kWant[] = {2, 2, 2, 4, 4};
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(unicodeCanonicalDecompose(columns[i]), columns[kWant[i]]) << line;
            ASSERT_EQ(kernelDecompose(columns[i]), columns[kWant[i]]) << line;
        }
        ++lines;
    }
    EXPECT_GT(lines, 19000u);
    // Every code point the file does not list decomposes to itself.
    const fold::Tables compiled{
        {tables::kCombiningClasses, {}}, {tables::kDecompositions, {}}, {tables::kFoldings, {}}};
    std::vector<std::uint32_t> decomposed;
    for (std::uint32_t scalar = 0; scalar <= 0x10FFFF; ++scalar) {
        if ((scalar < 0xD800 || scalar > 0xDFFF) && !listed[scalar]) {
            const std::uint32_t item[] = {scalar};
            fold::decompose_items(item, compiled, decomposed);
            ASSERT_EQ(decomposed, std::vector<std::uint32_t>{scalar}) << std::hex << scalar;
        }
    }
}

TEST(UnicodeData, SimpleFoldingMatchesCaseFolding)
{
    std::ifstream in(kUnicodeData + "CaseFolding.txt");
    if (!in) {
        GTEST_SKIP() << "Unicode 17 data not found at " << kUnicodeData;
    }
    std::string line;
    std::size_t rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string code;
        std::string status;
        std::string mapping;
        std::getline(fields, code, ';');
        std::getline(fields, status, ';');
        std::getline(fields, mapping, ';');
        if (status == " C" || status == " S") {
            EXPECT_EQ(unicodeSimpleFold(hexScalars(code)), hexScalars(mapping)) << line;
            ++rows;
        }
    }
    EXPECT_EQ(rows, 1512u);
}

} // namespace
} // namespace fenk::core
