#include "core/primitives/stability_primitives.h"

#include "core/primitives/stability_kernel.h"
#include "core/primitives/primitive_diagnostics.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace fenk::core::detail {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

struct Rejection {
    std::uint32_t reason;
    std::uint64_t offset;
    std::uint64_t expected;
    std::uint64_t actual;
};

// Runs `call` under a fresh collector and returns what it recorded.
template <typename Call>
PrimitiveDiagnostics collect(Call&& call)
{
    PrimitiveDiagnostics diagnostics;
    PrimitiveDiagnosticScope scope(diagnostics);
    call();
    return diagnostics;
}

void expectRecorded(const PrimitiveDiagnostics& d, PrimitiveTarget target, std::uint64_t length,
                    const Rejection& want, const char* name)
{
    SCOPED_TRACE(name);
    ASSERT_EQ(d.rejected, 1u);
    EXPECT_EQ(d.first.target, static_cast<std::uint32_t>(target));
    EXPECT_EQ(d.first.reason, want.reason);
    EXPECT_EQ(d.first.offset, want.offset);
    EXPECT_EQ(d.first.length, length);
    EXPECT_EQ(d.first.expected, want.expected);
    EXPECT_EQ(d.first.actual, want.actual);
}

TEST(UnsignedToken, Cases)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::optional<std::uint64_t> want;
        Rejection rejection;
    };
    const Case kCases[] = {
        {"largest value", "18446744073709551615", kMax, {}},
        {"leading zeros", "007", 7, {}},
        {"one past the largest", "18446744073709551616", std::nullopt, {5, 19, 0, 0}},
        {"empty", "", std::nullopt, {2, 0, 1, 0}},
        {"sign first", "+1", std::nullopt, {3, 0, 0, 0}},
        {"letter later", "12a", std::nullopt, {4, 2, 0, 0}},
        {"space", " 1", std::nullopt, {3, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        std::optional<std::uint64_t> got;
        const auto d = collect([&] { got = parseUnsignedToken(c.text); });
        EXPECT_EQ(got, c.want) << c.name;
        if (!c.want) {
            expectRecorded(d, PrimitiveTarget::UnsignedToken, c.text.size(), c.rejection, c.name);
        } else {
            EXPECT_EQ(d.rejected, 0u) << c.name;
        }
    }
}

TEST(SignedToken, Cases)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::optional<std::int64_t> want;
        Rejection rejection;
    };
    const Case kCases[] = {
        {"smallest value", "-9223372036854775808", std::numeric_limits<std::int64_t>::min(), {}},
        {"largest value", "9223372036854775807", std::numeric_limits<std::int64_t>::max(), {}},
        {"minus zero", "-0", 0, {}},
        {"one past the largest", "9223372036854775808", std::nullopt, {5, 18, 0, 0}},
        {"one past the smallest", "-9223372036854775809", std::nullopt, {5, 19, 0, 0}},
        {"lone minus", "-", std::nullopt, {2, 1, 1, 0}},
        {"plus sign", "+5", std::nullopt, {3, 0, 0, 0}},
        {"minus then letter", "-x", std::nullopt, {3, 1, 0, 0}},
        {"digits then letter", "12a", std::nullopt, {4, 2, 0, 0}},
        {"empty", "", std::nullopt, {2, 0, 1, 0}},
    };
    for (const Case& c : kCases) {
        std::optional<std::int64_t> got;
        const auto d = collect([&] { got = parseSignedToken(c.text); });
        EXPECT_EQ(got, c.want) << c.name;
        if (!c.want) {
            expectRecorded(d, PrimitiveTarget::SignedToken, c.text.size(), c.rejection, c.name);
        }
    }
}

TEST(CountToken, Cases)
{
    struct Case {
        const char* name;
        std::string_view text;
        int maximum;
        std::optional<std::int32_t> want;
        Rejection rejection;
    };
    const Case kCases[] = {
        {"at the maximum", "255", 255, 255, {}},
        {"above the maximum", "300", 255, std::nullopt, {6, 0, 255, 300}},
        {"negative maximum refuses anything", "1", -1, std::nullopt, {6, 0, 0, 0}},
        {"negative maximum before grammar", "x", -1, std::nullopt, {6, 0, 0, 0}},
        {"empty", "", 10, std::nullopt, {2, 0, 1, 0}},
        {"overflow past 64 bits", "99999999999999999999", 10, std::nullopt, {5, 19, 0, 0}},
    };
    for (const Case& c : kCases) {
        std::optional<std::int32_t> got;
        const auto d = collect([&] { got = parseCountToken(c.text, c.maximum); });
        EXPECT_EQ(got, c.want) << c.name;
        if (!c.want) {
            expectRecorded(d, PrimitiveTarget::CountToken, c.text.size(), c.rejection, c.name);
        }
    }
}

TEST(BooleanToken, Cases)
{
    struct Case {
        std::string_view text;
        std::optional<bool> want;
    };
    const Case kCases[] = {
        {"0", false}, {"1", true}, {"no", false}, {"yes", true}, {"true", true}, {"false", false},
        {"True", std::nullopt}, {" yes", std::nullopt}, {"", std::nullopt}, {"2", std::nullopt},
    };
    for (const Case& c : kCases) {
        std::optional<bool> got;
        const auto d = collect([&] { got = parseBooleanToken(c.text); });
        EXPECT_EQ(got, c.want) << "'" << c.text << "'";
        if (!c.want) {
            expectRecorded(d, PrimitiveTarget::BooleanToken, c.text.size(),
                           {10, 0, 0, c.text.size()}, "boolean");
        }
    }
}

TEST(TabFields, SplitsIntoExactFields)
{
    std::array<ByteField, 3> fields{};
    ASSERT_TRUE(splitTabFields("a\t\tb", fields));
    EXPECT_EQ(fields[0].offset, 0u);
    EXPECT_EQ(fields[0].length, 1u);
    EXPECT_EQ(fields[1].offset, 2u);
    EXPECT_EQ(fields[1].length, 0u);
    EXPECT_EQ(fields[2].offset, 3u);
    EXPECT_EQ(fields[2].length, 1u);

    std::array<ByteField, 2> crlf{};
    ASSERT_TRUE(splitTabFields("x\r\n\ty", crlf)) << "only tabs separate";
    EXPECT_EQ(crlf[0].length, 3u);
}

TEST(TabFields, Rejections)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::size_t count;
        Rejection rejection;
    };
    const Case kCases[] = {
        {"too few fields asked", "a\t\tb", 2, {7, 0, 2, 3}},
        {"empty text has no field", "", 1, {7, 0, 1, 0}},
        {"zero fields", "a", 0, {1, 0, 0, 0}},
        {"more than 64 fields", "a", 65, {1, 0, 64, 65}},
    };
    for (const Case& c : kCases) {
        std::vector<ByteField> fields(c.count, ByteField{77, 77});
        bool ok = true;
        const auto d = collect([&] { ok = splitTabFields(c.text, fields); });
        EXPECT_FALSE(ok) << c.name;
        expectRecorded(d, PrimitiveTarget::TabFields, c.text.size(), c.rejection, c.name);
        for (const ByteField& f : fields) {
            EXPECT_EQ(f.offset, 77u) << c.name << ": the caller's span is untouched";
        }
    }
}

TEST(TabFields, SixtyFourFieldsFit)
{
    std::string line(63, '\t');
    std::array<ByteField, 64> fields{};
    EXPECT_TRUE(splitTabFields(line, fields));
    EXPECT_EQ(fields[63].offset, 63u);
}

TEST(CacheField, EscapesExactlyFourBytesAndRoundTrips)
{
    const std::string raw = std::string("a\tb\nc\rd\\e\x01", 11) + std::string(1, '\0') + "\xff";
    const std::string encoded = encodeCacheField(raw);
    EXPECT_EQ(encoded, std::string("a\\tb\\nc\\rd\\\\e\x01", 15) + std::string(1, '\0') + "\xff");
    EXPECT_EQ(decodeCacheField(encoded), raw);
}

TEST(CacheField, DecodeEdgeCases)
{
    EXPECT_EQ(decodeCacheField("ab\\"), "ab\\") << "a trailing backslash stays";
    EXPECT_EQ(decodeCacheField("\\x\\\\"), "x\\");
    EXPECT_EQ(decodeCacheField(""), "");
}

TEST(JsonString, Escapes)
{
    EXPECT_EQ(encodeJsonString(std::string("\x01", 1)), "\\u0001");
    EXPECT_EQ(encodeJsonString("\x1f"), "\\u001f");
    EXPECT_EQ(encodeJsonString("\x0b"), "\\u000b");
    EXPECT_EQ(encodeJsonString("\"\\\b\f\n\r\t"), "\\\"\\\\\\b\\f\\n\\r\\t");
    EXPECT_EQ(encodeJsonString("/\x7f\xc3\xa9"), "/\x7f\xc3\xa9");
}

TEST(Codec, KernelTwoPassContract)
{
    const std::string_view text = "a\tb";
    FenkPlaxVerdict verdict{};
    std::uint64_t written = 0;
    fenk_core_cache_encode(&verdict, reinterpret_cast<const std::uint8_t*>(text.data()),
                           text.size(), nullptr, 0, &written);
    EXPECT_EQ(verdict.reason, 0u);
    EXPECT_EQ(written, 4u);

    std::array<std::uint8_t, 3> small{};
    fenk_core_cache_encode(&verdict, reinterpret_cast<const std::uint8_t*>(text.data()),
                           text.size(), small.data(), small.size(), &written);
    EXPECT_EQ(verdict.reason, 8u);
    EXPECT_EQ(verdict.expected, 4u);
    EXPECT_EQ(verdict.actual, 3u);

    fenk_core_cache_encode(&verdict, nullptr, 0, nullptr, 5, &written);
    EXPECT_EQ(verdict.reason, 1u) << "null destination with a capacity";
    fenk_core_cache_encode(&verdict, nullptr, 3, nullptr, 0, &written);
    EXPECT_EQ(verdict.reason, 1u) << "missing data with a length";
    EXPECT_EQ(verdict.actual, 3u);
}

TEST(RecordBudget, Cases)
{
    struct Case {
        const char* name;
        std::uint64_t used;
        std::uint64_t limit;
        int wanted;
        std::uint64_t recordBytes;
        bool want;
        Rejection rejection;
    };
    const Case kCases[] = {
        {"fits", 10, 110, 5, 20, true, {}},
        {"one too many", 10, 110, 6, 20, false, {9, 0, 5, 6}},
        {"limit below used", 11, 10, 0, 1, false, {9, 0, 0, 0}},
        {"negative wanted", 0, 10, -1, 1, false, {9, 0, 0, 0}},
        {"zero record size", 0, 10, 1, 0, false, {9, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        bool got = !c.want;
        const auto d = collect([&] { got = recordBudget(c.used, c.limit, c.wanted, c.recordBytes); });
        EXPECT_EQ(got, c.want) << c.name;
        if (!c.want) {
            expectRecorded(d, PrimitiveTarget::RecordBudget, 0, c.rejection, c.name);
        }
    }
}

TEST(SaturatingSum, Saturates)
{
    EXPECT_EQ(saturatingSizeSum(kMax, 1), kMax);
    EXPECT_EQ(saturatingSizeSum(kMax - 1, 1), kMax);
    EXPECT_EQ(saturatingSizeSum(2, 3), 5u);
}

TEST(Kernels, NullSlotsAndHugeLengthsAreRejected)
{
    FenkPlaxVerdict verdict{};
    std::uint64_t value = 0;
    fenk_core_parse_unsigned(&verdict, nullptr, 0, nullptr);
    EXPECT_EQ(verdict.reason, 1u);
    fenk_core_parse_unsigned(&verdict, reinterpret_cast<const std::uint8_t*>("1"),
                             std::size_t{1} << 63, &value);
    EXPECT_EQ(verdict.reason, 1u);
    EXPECT_EQ(verdict.actual, std::uint64_t{1} << 63);
    fenk_core_parse_unsigned(&verdict, nullptr, 0, &value);
    EXPECT_EQ(verdict.reason, 2u) << "empty input with a null pointer is an empty view";
}

} // namespace
} // namespace fenk::core::detail
