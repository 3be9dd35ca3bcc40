#include "core/text/text_normalization.h"

#include "core/text/text_kernel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace fenk::core {
namespace {

using namespace std::string_literals;

constexpr std::uint64_t kRejected = FENK_TEXT_REJECTED;
constexpr std::size_t kTooLong = std::size_t{1} << 63;

std::uint8_t* bytes(std::string& text)
{
    return reinterpret_cast<std::uint8_t*>(text.data());
}

struct TextCase {
    const char* name;
    std::string input;
    std::string want;
};

TEST(Utf8Repair, ReplacesDamageWithSpaces)
{
    const TextCase kCases[] = {
        {"empty", "", ""},
        {"valid text is kept byte for byte", "Bj\xC3\xB6rk \xE2\x82\xAC \xF0\x9F\x8E\xA4", "Bj\xC3\xB6rk \xE2\x82\xAC \xF0\x9F\x8E\xA4"},
        {"lone 0xFF between letters", "a\xFF" "b", "a b"},
        {"lead without continuation keeps the next byte", "\xC3(", " ("},
        {"0xC0 never leads: overlong pair is two spaces", "\xC0\xAF", "  "},
        {"surrogate is one space", "x\xED\xA0\x80y", "x y"},
        {"overlong three-byte form is one space", "\xE0\x80\xAF", " "},
        {"above U+10FFFF is one space", "\xF4\x90\x80\x80!", " !"},
        {"lead byte past 0xF4", "\xF5\x80", "  "},
        {"incomplete tail takes the ASCII in it", "ab\xE2" "c", "ab "},
        {"incomplete four-byte tail", "ok\xF0\x9F\x8E", "ok "},
        {"stray continuation bytes one by one", "\x80\xBF" "a", "  a"},
        {"broken continuation: only the lead goes", "\xE2\x82(", "  ("},
        {"valid sequences after damage are copied", "\xFF\xC3\xA9", " \xC3\xA9"},
    };
    for (const TextCase& c : kCases) {
        std::string text = c.input;
        detail::replaceInvalidUtf8(text);
        EXPECT_EQ(text, c.want) << c.name;
    }
}

TEST(Utf8Separators, ReplacesLineSeparatorsAndC1Controls)
{
    const TextCase kCases[] = {
        {"empty", "", ""},
        {"line separator shrinks by two", "Intro\xE2\x80\xA8Verse", "Intro Verse"},
        {"paragraph separator", "a\xE2\x80\xA9" "b", "a b"},
        {"next line shrinks by one", "a\xC2\x85" "b", "a b"},
        {"first and last C1 control", "\xC2\x80\xC2\x9F", "  "},
        {"no-break space stays", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
        {"lone E2 80 at the end stays", "a\xE2\x80", "a\xE2\x80"},
        {"lone C2 at the end stays", "a\xC2", "a\xC2"},
        {"C0 controls are not touched", "a\n\r\tb", "a\n\r\tb"},
        {"other E2 80 characters stay", "\xE2\x80\x94", "\xE2\x80\x94"},
    };
    for (const TextCase& c : kCases) {
        std::string text = c.input;
        detail::replaceUtf8LineSeparators(text);
        EXPECT_EQ(text, c.want) << c.name;
    }
}

TEST(Utf8Cuts, ByBytes)
{
    struct Case {
        const char* name;
        std::string input;
        std::size_t maximum;
        std::string want;
    };
    const Case kCases[] = {
        {"empty", "", 0, ""},
        {"four-byte emoji at two bytes is dropped", "\xF0\x9F\x8E\xA4", 2, ""},
        {"exactly the maximum is unchanged", "abcd", 4, "abcd"},
        {"short text is not examined", "a\xFF", 5, "a\xFF"},
        {"cut inside a sequence backs off", "ab\xC3\xA9", 3, "ab"},
        {"cut after a sequence", "ab\xC3\xA9z", 4, "ab\xC3\xA9"},
        {"invalid byte in the window ends the text", "a\xFF" "bcdefghij", 10, "a"},
        {"maximum zero", "abc", 0, ""},
    };
    for (const Case& c : kCases) {
        std::string text = c.input;
        detail::truncateToValidUtf8(text, c.maximum);
        EXPECT_EQ(text, c.want) << c.name;
    }
}

TEST(Utf8Cuts, ByCodePoints)
{
    struct Case {
        const char* name;
        std::string input;
        std::size_t maximum;
        std::string want;
    };
    const Case kCases[] = {
        {"empty", "", 3, ""},
        {"three code points of a, n-tilde, o, b", "a\xC3\xB1ob", 3, "a\xC3\xB1o"},
        {"fewer code points than the maximum", "a\xC3\xB1", 5, "a\xC3\xB1"},
        {"exactly the maximum", "abc", 3, "abc"},
        {"maximum zero keeps nothing", "abc", 0, ""},
        {"leading continuation bytes are kept, not counted", "\x80\x80" "ab", 1, "\x80\x80" "a"},
        {"maximum zero keeps leading continuation bytes", "\x80" "ab", 0, "\x80"},
        {"four-byte emoji is one code point", "\xF0\x9F\x8E\xA4x", 1, "\xF0\x9F\x8E\xA4"},
    };
    for (const Case& c : kCases) {
        std::string text = c.input;
        detail::truncateUtf8CodePoints(text, c.maximum);
        EXPECT_EQ(text, c.want) << c.name;
    }
}

TEST(Utf8Validity, StrictDefinition)
{
    struct Case {
        const char* name;
        std::string input;
        bool valid;
    };
    const Case kCases[] = {
        {"empty", "", true},
        {"ASCII longer than a word", "0123456789abcdefghij", true},
        {"all lengths", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA4", true},
        {"largest scalar", "\xF4\x8F\xBF\xBF", true},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"overlong two bytes", "\xC1\xBF", false},
        {"overlong three bytes", "\xE0\x9F\xBF", false},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
        {"last BMP scalar before surrogates", "\xED\x9F\xBF", true},
        {"first surrogate", "\xED\xA0\x80", false},
        {"truncated after ASCII word", "01234567\xE2\x82", false},
        {"stray continuation", "ab\x80", false},
        {"NUL is valid UTF-8", "a\0b"s, true},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(fenk_core_utf8_valid(reinterpret_cast<const std::uint8_t*>(c.input.data()),
                                       c.input.size()),
                  c.valid)
            << c.name;
    }
}

TEST(AsciiLower, LowersOnlyAsciiLetters)
{
    EXPECT_EQ(detail::lower("\xC3\x80" "B.CDG"), "\xC3\x80" "b.cdg");
    EXPECT_EQ(detail::lower("@AZ[`az{"), "@az[`az{");
    EXPECT_EQ(detail::lower(""), "");
}

TEST(TextKernels, EmptyInputIsAcceptedWithoutPointer)
{
    EXPECT_EQ(fenk_core_utf8_repair(nullptr, 0), 0u);
    EXPECT_EQ(fenk_core_utf8_replace_separators(nullptr, 0), 0u);
    EXPECT_EQ(fenk_core_utf8_truncate_bytes(nullptr, 0, 0), 0u);
    EXPECT_EQ(fenk_core_utf8_truncate_codepoints(nullptr, 0, 0), 0u);
    EXPECT_TRUE(fenk_core_utf8_valid(nullptr, 0));
    EXPECT_TRUE(fenk_core_ascii_lower(nullptr, 0));
}

TEST(TextKernels, RejectNullDataAndImpossibleLengths)
{
    std::string text = "abc";
    for (const std::size_t length : {std::size_t{1}, kTooLong}) {
        std::uint8_t* data = length == 1 ? nullptr : bytes(text);
        SCOPED_TRACE(length);
        EXPECT_EQ(fenk_core_utf8_repair(data, length), kRejected);
        EXPECT_EQ(fenk_core_utf8_replace_separators(data, length), kRejected);
        EXPECT_EQ(fenk_core_utf8_truncate_bytes(data, length, 1), kRejected);
        EXPECT_EQ(fenk_core_utf8_truncate_codepoints(data, length, 1), kRejected);
        EXPECT_FALSE(fenk_core_utf8_valid(data, length));
        EXPECT_FALSE(fenk_core_ascii_lower(data, length));
    }
    EXPECT_EQ(text, "abc");
}

TEST(TextKernels, RepairOfCleanTextDoesNotWrite)
{
    // A clean buffer in read-only memory would fault on any write.
    static const char kClean[] = "Caf\xC3\xA9 \xE2\x80\x94 Song";
    const std::size_t size = sizeof(kClean) - 1;
    EXPECT_EQ(fenk_core_utf8_repair(reinterpret_cast<std::uint8_t*>(const_cast<char*>(kClean)), size),
              size);
}

TEST(TextKernels, RepairAndCutsAlwaysLeaveValidText)
{
    // Random bytes biased towards lead and continuation bytes reach every branch.
    std::mt19937 random(20260117);
    const std::uint8_t kPool[] = {'a', 'Z', 0x80, 0xBF, 0xC2, 0xC3, 0xDF, 0xE0, 0xE2, 0xED,
                                  0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0xA0, 0x9F, 0x8F, 0x90};
    for (int round = 0; round < 2000; ++round) {
        std::string text(random() % 24, '\0');
        for (char& byte : text) {
            byte = static_cast<char>(kPool[random() % std::size(kPool)]);
        }
        const std::size_t maximum = random() % 24;
        std::string repaired = text;
        detail::replaceInvalidUtf8(repaired);
        std::string cut = text;
        detail::truncateToValidUtf8(cut, maximum);
        SCOPED_TRACE(round);
        EXPECT_TRUE(fenk_core_utf8_valid(bytes(repaired), repaired.size()));
        EXPECT_LE(repaired.size(), text.size());
        if (text.size() <= maximum) {
            EXPECT_EQ(cut, text);
        } else {
            EXPECT_LE(cut.size(), maximum);
            EXPECT_EQ(text.compare(0, cut.size(), cut), 0);
            EXPECT_TRUE(fenk_core_utf8_valid(bytes(cut), cut.size()));
        }
        if (fenk_core_utf8_valid(bytes(text), text.size())) {
            EXPECT_EQ(repaired, text);
        }
    }
}

TEST(PathConversions, KeepBytes)
{
    const std::string raw = "/media/Bj\xC3\xB6rk/\xFF odd.cdg";
    const std::filesystem::path path = pathFromUtf8(raw);
    EXPECT_EQ(path.native(), raw);
    EXPECT_EQ(pathToUtf8(path), raw);
    EXPECT_EQ(pathToUtf8(pathFromUtf8("")), "");
}

TEST(PathConversions, GenericForm)
{
    const TextCase kCases[] = {
        {"runs of separators collapse, trailing one survives", "/media//karaoke/", "/media/karaoke/"},
        {"root alone", "/", "/"},
        {"several root separators", "///", "/"},
        {"dot elements stay", "a/./b", "a/./b"},
        {"dot-dot stays", "/a/../b", "/a/../b"},
        {"relative name", "song.mp3", "song.mp3"},
        {"empty path", "", ""},
        {"leading run before a name", "//srv///x", "/srv/x"},
        {"bytes are not converted", "A/\xFF\xC3\xA9", "A/\xFF\xC3\xA9"},
    };
    for (const TextCase& c : kCases) {
        EXPECT_EQ(genericPathToUtf8(pathFromUtf8(c.input)), c.want) << c.name;
    }
}

} // namespace
} // namespace fenk::core
