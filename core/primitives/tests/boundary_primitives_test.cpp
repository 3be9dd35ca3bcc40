#include "core/primitives/boundary_primitives.h"

#include "core/primitives/boundary_kernel.h"
#include "core/primitives/primitive_diagnostics.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace fenk::core::detail::boundary {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

template <typename Call>
PrimitiveDiagnostics collect(Call&& call)
{
    PrimitiveDiagnostics diagnostics;
    PrimitiveDiagnosticScope scope(diagnostics);
    call();
    return diagnostics;
}

const std::uint8_t* u8(const char* text)
{
    return reinterpret_cast<const std::uint8_t*>(text);
}

TEST(BoundaryNumbers, ClampsAndIndexes)
{
    EXPECT_EQ(clampInt(5, 10, 0), 0) << "high wins when low is above high";
    EXPECT_EQ(clampInt(-5, 0, 10), 0);
    EXPECT_EQ(clampInt(7, 0, 10), 7);
    EXPECT_EQ(clampInt(99, 0, 10), 10);

    EXPECT_EQ(finiteClamp(kNaN, 0, 1, 0.5), 0.5);
    EXPECT_EQ(finiteClamp(kInf, 0, 1, 0.25), 0.25);
    EXPECT_EQ(finiteClamp(-kInf, 0, 1, 0.25), 0.25);
    EXPECT_EQ(finiteClamp(2, 0, 1, 0), 1);
    EXPECT_EQ(finiteClamp(-2, 0, 1, 0), 0);
    EXPECT_EQ(finiteClamp(0.3, 0, 1, 0), 0.3);

    struct IndexCase {
        int value;
        std::size_t count;
        int want;
    };
    const IndexCase kIndexCases[] = {
        {7, 0, 0}, {-3, 5, 0}, {9, 5, 4}, {2, 5, 2}, {4, 5, 4},
        {std::numeric_limits<int>::max(), std::size_t{1} << 40, std::numeric_limits<int>::max()},
    };
    for (const IndexCase& c : kIndexCases) {
        EXPECT_EQ(index(c.value, c.count), c.want) << c.value << " of " << c.count;
    }
}

TEST(BoundaryNumbers, IndexRecordsAnOversizedCountAndStillAnswers)
{
    int got = -1;
    const auto d = collect([&] { got = index(5, 2147483648u); });
    EXPECT_EQ(got, 5);
    ASSERT_EQ(d.rejected, 1u);
    EXPECT_EQ(d.first, (PrimitiveFailure{24, 6, 0, 0, 2147483647, 2147483648u, 0}));

    const auto atCap = collect([&] { got = index(5, 2147483647u); });
    EXPECT_EQ(atCap.rejected, 0u) << "the cap itself is fine";
}

TEST(BoundaryNumbers, FractionThroughputRounding)
{
    EXPECT_EQ(fraction(5, 0, 10), 0.5);
    EXPECT_EQ(fraction(-5, 0, 10), 0.0);
    EXPECT_EQ(fraction(15, 0, 10), 1.0);
    EXPECT_TRUE(std::isnan(fraction(kNaN, 0, 10)));
    EXPECT_EQ(fraction(1, 0, 0), 1.0) << "zero span, positive quotient";
    EXPECT_EQ(fraction(-1, 0, 0), 0.0) << "zero span, negative quotient";
    EXPECT_TRUE(std::isnan(fraction(0, 0, 0))) << "0 / 0";

    EXPECT_EQ(throughput(1000, 500), 2000.0);
    EXPECT_EQ(throughput(1000, 0), 0.0);
    EXPECT_EQ(throughput(1000, -1), 0.0);
    EXPECT_EQ(throughput(1000, kNaN), 0.0);

    struct RoundCase {
        double value;
        std::uint64_t want;
    };
    const RoundCase kRoundCases[] = {
        {2.5, 3},  {2.49, 2}, {0.5, 1},   {-0.4, 0},  {-7, 0},        {0.0, 0},
        {kNaN, 0}, {kInf, 0}, {-kInf, 0}, {1e30, kMax}, {18446744073709549568.0, 18446744073709549568u},
    };
    for (const RoundCase& c : kRoundCases) {
        EXPECT_EQ(rounded(c.value), c.want) << c.value;
    }
}

TEST(BoundaryNumbers, RoundedRecordsOnlyFiniteValuesFromTwoToTheSixtyFour)
{
    const auto big = collect([] { EXPECT_EQ(rounded(18446744073709551616.0), kMax); });
    ASSERT_EQ(big.rejected, 1u);
    EXPECT_EQ(big.first, (PrimitiveFailure{27, 5, 0, 0, 0, 0, 0}));
    EXPECT_EQ(collect([] { rounded(kInf); }).rejected, 0u);
    EXPECT_EQ(collect([] { rounded(18446744073709549568.0); }).rejected, 0u);
}

TEST(BoundaryNumbers, CdgNibbles)
{
    EXPECT_EQ(expand(0x0A), 170);
    EXPECT_EQ(expand(0x0F), 255);
    EXPECT_EQ(expand(0xF0), 0) << "only the low nibble counts";
    EXPECT_EQ(mask(0xFF), 63);
    EXPECT_EQ(mask(0x49), 9);
}

TEST(BoundaryText, ControlsAndSpaces)
{
    struct Case {
        const char* name;
        std::string input;
        std::string controlsWant;
        std::string spacesWant;
    };
    const Case kCases[] = {
        {"tab, line feed and DEL", "a\tb\nc\x7f" "d", "a b c d", "a\tb\nc\x7f" "d"},
        {"NUL and unit separator", std::string("x\0y\x1f", 4), "x y ", std::string("x\0y\x1f", 4)},
        {"three spaces between words", "one   two", "one   two", "one two"},
        {"leading and trailing runs", "  a  ", "  a  ", " a "},
        {"tabs around a space are not spaces", "a\t \tb", "a   b", "a\t \tb"},
        {"UTF-8 letters are kept", "caf\xc3\xa9  \xe2\x82\xac", "caf\xc3\xa9  \xe2\x82\xac",
         "caf\xc3\xa9 \xe2\x82\xac"},
        {"empty", "", "", ""},
        {"long run of line feeds", std::string(70, '\n') + "z", std::string(70, ' ') + "z",
         std::string(70, '\n') + "z"},
    };
    for (const Case& c : kCases) {
        std::string a = c.input;
        controls(a);
        EXPECT_EQ(a, c.controlsWant) << c.name;
        std::string b = c.input;
        spaces(b);
        EXPECT_EQ(b, c.spacesWant) << c.name;
    }
}

TEST(BoundaryText, ChoiceMatchesWholeOptionsOnly)
{
    const std::array<std::string_view, 3> options{"fade", "cut", ""};
    EXPECT_TRUE(choice("cut", options));
    EXPECT_TRUE(choice("", options)) << "an empty text equals an empty option";
    EXPECT_FALSE(choice("Cut", options));
    EXPECT_FALSE(choice("cu", options));
    EXPECT_FALSE(choice("cutx", options));
    EXPECT_FALSE(choice("", std::span<const std::string_view>{}));
}

TEST(BoundaryText, BasenameContainsDigitCatalog)
{
    EXPECT_EQ(basename("/media/songs/a.cdg"), 13u);
    EXPECT_EQ(basename("/media/songs/"), 13u) << "ends in a separator: the length";
    EXPECT_EQ(basename("plain.mp3"), 0u);
    EXPECT_EQ(basename(""), 0u);
    EXPECT_EQ(basename("C:\\music\\x.mp3"), 9u) << "a backslash separates";
    EXPECT_EQ(basename("a\\b/c"), 4u);

    EXPECT_TRUE(contains("The BEATLES - Help", "beatles"));
    EXPECT_FALSE(contains("The BEATLES - Help", "BEATLES")) << "only the field is folded";
    EXPECT_TRUE(contains("abc", ""));
    EXPECT_TRUE(contains("", ""));
    EXPECT_FALSE(contains("ab", "abc"));
    EXPECT_TRUE(contains("xyZ", "yz"));
    EXPECT_FALSE(contains("\xc3\x89t\xc3\xa9", "\xc3\xa9t\xc3\xa9")) << "no folding beyond ASCII";

    EXPECT_TRUE(digit("track 7"));
    EXPECT_FALSE(digit("seven"));
    EXPECT_FALSE(digit(""));

    struct CatalogCase {
        const char* name;
        std::string_view text;
        bool want;
    };
    const CatalogCase kCatalogCases[] = {
        {"five digits", "12345", true},
        {"letters, digits, dash, digits", "SC123-45", true},
        {"dot separator", "CB.90", true},
        {"underscore separator", "zoom_7", true},
        {"letters and digits without separator", "SC12", false},
        {"lone dash", "-", false},
        {"no digit", "AB-CD", false},
        {"18 bytes", "123456789012345678", true},
        {"19 bytes", "1234567890123456789", false},
        {"empty", "", false},
        {"space is not allowed", "12 34", false},
        {"UTF-8 byte is not a letter", "1\xc3\xa9-2", false},
    };
    for (const CatalogCase& c : kCatalogCases) {
        EXPECT_EQ(catalog(c.text), c.want) << c.name;
    }
}

TEST(BoundaryHeaders, BigEndianMp3Id3)
{
    EXPECT_EQ(bigEndian(u8("\x01\x02\x03\x04")), 0x01020304u);
    EXPECT_EQ(bigEndian(u8("\xff\xff\xff\xff")), 0xFFFFFFFFu);

    struct Mp3Case {
        const char* name;
        std::array<std::uint8_t, 4> bytes;
        bool want;
    };
    const Mp3Case kMp3Cases[] = {
        {"MPEG-1 layer III 128 kbit/s", {0xFF, 0xFB, 0x90, 0x00}, true},
        {"byte 3 is not examined", {0xFF, 0xFB, 0x90, 0xFF}, true},
        {"no frame sync", {0xFF, 0xDB, 0x90, 0x00}, false},
        {"first byte not 0xFF", {0xFE, 0xFB, 0x90, 0x00}, false},
        {"layer bits 00", {0xFF, 0xF9, 0x90, 0x00}, false},
        {"reserved version 01", {0xFF, 0xEB, 0x90, 0x00}, false},
        {"free bitrate index 0", {0xFF, 0xFB, 0x00, 0x00}, false},
        {"bad bitrate index 15", {0xFF, 0xFB, 0xF0, 0x00}, false},
        {"reserved sampling rate", {0xFF, 0xFB, 0x9C, 0x00}, false},
    };
    for (const Mp3Case& c : kMp3Cases) {
        EXPECT_EQ(mp3(c.bytes.data()), c.want) << c.name;
    }

    struct Id3Case {
        const char* name;
        std::array<std::uint8_t, 10> bytes;
        std::optional<std::uint64_t> want;
    };
    const Id3Case kId3Cases[] = {
        {"size 257", {'I', 'D', '3', 4, 0, 0, 0, 0, 2, 1}, 257 + 10},
        {"flags are not examined", {'I', 'D', '3', 3, 0, 0xFF, 0, 0, 0, 0}, 10},
        {"largest size", {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}, 268435465},
        {"size byte with the high bit", {'I', 'D', '3', 4, 0, 0, 0, 0x80, 0, 0}, std::nullopt},
        {"version 0xFF", {'I', 'D', '3', 0xFF, 0, 0, 0, 0, 0, 0}, std::nullopt},
        {"revision 0xFF", {'I', 'D', '3', 4, 0xFF, 0, 0, 0, 0, 0}, std::nullopt},
        {"no magic", {'I', 'D', '2', 4, 0, 0, 0, 0, 0, 0}, std::nullopt},
    };
    for (const Id3Case& c : kId3Cases) {
        EXPECT_EQ(id3(c.bytes.data()), c.want) << c.name;
    }
}

std::vector<std::uint8_t> box(std::uint32_t size, const char* type, std::string_view payload)
{
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(size >> 24),
                                  static_cast<std::uint8_t>(size >> 16),
                                  static_cast<std::uint8_t>(size >> 8),
                                  static_cast<std::uint8_t>(size)};
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<std::uint8_t> join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(BoundaryHeaders, Mp4Brands)
{
    const char* const kAccepted[] = {"mp41", "mp42", "isom", "iso6", "qt  ", "M4A ", "M4B ",
                                     "M4P ", "M4V ", "avc1", "MSNV", "dash"};
    for (const char* b : kAccepted) {
        EXPECT_TRUE(brand(b)) << b;
    }
    const char* const kRefused[] = {"qt", "M4A", "m4a ", "3gp4", "isomx", "", "avc2"};
    for (const char* b : kRefused) {
        EXPECT_FALSE(brand(b)) << "'" << b << "'";
    }
}

TEST(BoundaryHeaders, Mp4BoxWalk)
{
    using namespace std::literals;
    const std::string_view zero8 = "\0\0\0\0\0\0\0\0"sv;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool want;
    };
    const Case kCases[] = {
        {"major brand beginning with iso", box(16, "ftyp", "iso5\0\0\0\0"sv), true},
        {"free box of 16 then ftyp M4A", join(box(16, "free", zero8), box(16, "ftyp", "M4A \0\0\0\0"sv)), true},
        {"skip box is stepped over too", join(box(8, "skip", ""sv), box(16, "ftyp", "mp42\0\0\0\0"sv)), true},
        {"free box of size 4 ends the walk", join(box(4, "free", zero8), box(16, "ftyp", "mp42\0\0\0\0"sv)), false},
        {"free box running past the data", join(box(4096, "free", zero8), box(16, "ftyp", "mp42\0\0\0\0"sv)), false},
        {"fewer than 16 bytes", box(15, "ftyp", "mp4"sv), false},
        {"compatible brand after the minor version", box(24, "ftyp", "XXXX\0\0\0\0avc1XXXX"sv), true},
        {"compatible brands only in whole steps", box(22, "ftyp", "XXXX\0\0\0\0XXXXM4"sv), false},
        {"brand beyond the box end is ignored", box(20, "ftyp", "XXXX\0\0\0\0XXXXM4V "sv), false},
        {"size 1 reaches to the end of the data", box(1, "ftyp", "XXXX\0\0\0\0XXXXM4V "sv), true},
        {"size past the data reaches to the end", box(999, "ftyp", "XXXX\0\0\0\0XXXXM4V "sv), true},
        {"ftyp shorter than 16", join(box(8, "ftyp", "mp42"sv), std::vector<std::uint8_t>(12, 0)), false},
        {"other first box", box(16, "moov", "mp42\0\0\0\0"sv), false},
        {"no accepted brand", box(20, "ftyp", "3gp4\0\0\0\0" "3gp4"sv), false},
        {"empty", {}, false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(mp4(c.bytes), c.want) << c.name;
    }
}

TEST(BoundaryWrappers, KernelRejectionIsRecordedAndThrown)
{
    // A length of 2^63 is refused before any byte is read.
    const char byte = 'a';
    const std::string_view huge(&byte, std::size_t{1} << 63);
    const auto d = collect([&] {
        try {
            basename(huge);
            ADD_FAILURE() << "no exception";
        } catch (const std::length_error& e) {
            EXPECT_STREQ(e.what(), "Plax boundary admission failed");
        }
    });
    ASSERT_EQ(d.rejected, 1u);
    EXPECT_EQ(d.first, (PrimitiveFailure{18, 1, 0, std::uint64_t{1} << 63, 0, std::uint64_t{1} << 63, 0}));

    const auto needle = collect([&] {
        EXPECT_THROW(contains("field", huge), std::length_error);
    });
    EXPECT_EQ(needle.first, (PrimitiveFailure{17, 1, 0, 5, 0, std::uint64_t{1} << 63, 0}))
        << "a needle failure reports the field's length";
}

TEST(BoundaryKernels, Rejections)
{
    const std::uint8_t data[4] = {1, 2, 3, 4};
    std::uint64_t answer = 99;
    FenkPlaxVerdict v{};

    fenk_core_boundary_query(&v, FENK_BOUNDARY_OP_BASENAME, data, 4, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(v.reason, 1u) << "missing answer slot";

    fenk_core_boundary_query(&v, FENK_BOUNDARY_OP_BASENAME, nullptr, 3, nullptr, 0, nullptr, &answer);
    EXPECT_EQ(v.reason, 1u);
    EXPECT_EQ(v.actual, 3u);

    fenk_core_boundary_query(&v, FENK_BOUNDARY_OP_BIG_ENDIAN, data, 3, nullptr, 0, nullptr, &answer);
    EXPECT_EQ(v.reason, 6u);
    EXPECT_EQ(v.expected, 4u);
    EXPECT_EQ(v.actual, 3u);

    fenk_core_boundary_query(&v, FENK_BOUNDARY_OP_ID3, data, 4, nullptr, 0, nullptr, &answer);
    EXPECT_EQ(v.reason, 6u);
    EXPECT_EQ(v.expected, 10u);

    fenk_core_boundary_query(&v, FENK_BOUNDARY_OP_DIGIT, data, 4, nullptr, 0, nullptr, &answer);
    EXPECT_EQ(v.reason, 1u) << "class table missing";
    EXPECT_EQ(v.actual, 256u);

    fenk_core_boundary_query(&v, FENK_BOUNDARY_OP_CONTAINS, data, 4, nullptr, 2, nullptr, &answer);
    EXPECT_EQ(v.reason, 1u) << "needle missing";
    EXPECT_EQ(v.actual, 2u);

    fenk_core_boundary_query(&v, 12, data, 4, nullptr, 0, nullptr, &answer);
    EXPECT_EQ(v.reason, 10u) << "choice is not a query op";
    EXPECT_EQ(v.actual, 12u);
    EXPECT_EQ(answer, 99u) << "no answer on rejection";

    std::uint8_t text[3] = {'a', ' ', ' '};
    std::uint64_t newLength = 77;
    fenk_core_boundary_mutate(&v, 13, text, 3, &newLength);
    EXPECT_EQ(v.reason, 10u);
    EXPECT_EQ(v.actual, 13u);
    EXPECT_EQ(newLength, 77u);
    fenk_core_boundary_mutate(&v, FENK_BOUNDARY_OP_SPACES, text, 3, nullptr);
    EXPECT_EQ(v.reason, 1u);
    EXPECT_EQ(v.actual, 3u);

    const FenkPlaxTextView options[2] = {{u8("x"), 1}, {nullptr, 5}};
    fenk_core_boundary_choice(&v, u8("x"), 1, nullptr, 2, &answer);
    EXPECT_EQ(v.reason, 1u) << "options missing";
    EXPECT_EQ(v.actual, 2u);
    fenk_core_boundary_choice(&v, u8("x"), 1, options, std::size_t{1} << 59, &answer);
    EXPECT_EQ(v.reason, 1u) << "too many options";
    fenk_core_boundary_choice(&v, u8("x"), 1, options, 2, &answer);
    EXPECT_EQ(v.reason, 1u) << "option without data";
    EXPECT_EQ(v.actual, 5u);
    fenk_core_boundary_choice(&v, u8("x"), 1, options, 1, &answer);
    EXPECT_EQ(v.reason, 0u);
    EXPECT_EQ(answer, 1u);
}

} // namespace
} // namespace fenk::core::detail::boundary
