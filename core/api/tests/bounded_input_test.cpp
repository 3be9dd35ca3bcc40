#include "core/api/core_handle.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fenk::core {
namespace {

// A heap buffer of exactly these bytes, without a terminator unless the
// bytes hold one: the address sanitizer then catches any read past it.
std::unique_ptr<char[]> exactBuffer(const std::string& bytes)
{
    auto buffer = std::make_unique<char[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer.get());
    return buffer;
}

struct Case {
    const char* name;
    std::string bytes; // handed over as an exact buffer
    std::optional<std::size_t> wantLength;
};

TEST(BoundedInput, TextRule)
{
    const std::string limit(detail::kCoreTextLimitBytes, 'a');
    const Case kCases[] = {
        {"empty text", std::string(1, '\0'), 0},
        {"text before the first NUL", std::string("ab\0cd", 5), 2},
        {"limit is accepted", limit + '\0', detail::kCoreTextLimitBytes},
        {"limit plus one is refused", limit + "a" + '\0', std::nullopt},
        {"no NUL in limit plus one bytes is refused", limit + "a", std::nullopt},
        {"bytes are not checked as UTF-8", std::string("\xFF\xFE", 3), 2},
    };
    for (const Case& c : kCases) {
        const auto buffer = exactBuffer(c.bytes);
        const std::optional<std::string_view> got = detail::bounded_c_string(buffer.get(), detail::kCoreTextLimitBytes);
        ASSERT_EQ(got.has_value(), c.wantLength.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->size(), *c.wantLength) << c.name;
            EXPECT_EQ(got->data(), buffer.get()) << c.name;
        }
    }
    EXPECT_EQ(detail::bounded_c_string(nullptr, detail::kCoreTextLimitBytes), std::optional<std::string_view>(""));
    // Another limit: three bytes and a NUL within four.
    const auto three = exactBuffer(std::string("abc\0", 4));
    EXPECT_EQ(detail::bounded_c_string(three.get(), 3), std::optional<std::string_view>("abc"));
    const auto four = exactBuffer("abcd");
    EXPECT_EQ(detail::bounded_c_string(four.get(), 3), std::nullopt);
}

TEST(BoundedInput, PathRule)
{
    // 32768 bytes of two-byte characters.
    std::string longest;
    while (longest.size() < detail::kCorePathLimitBytes) {
        longest += "\xC3\xA9";
    }
    std::string damaged = longest;
    damaged[100] = '\xFF';
    const Case kCases[] = {
        {"longest well-formed path", longest + '\0', detail::kCorePathLimitBytes},
        {"one byte more is refused", longest + "a" + '\0', std::nullopt},
        {"unterminated is refused", longest + "a", std::nullopt},
        {"a 0xFF byte is refused", damaged + '\0', std::nullopt},
        {"a cut-off sequence is refused", std::string("/tmp/\xC3\0", 7), std::nullopt},
        {"a surrogate is refused", std::string("/\xED\xA0\x80\0", 5), std::nullopt},
        {"plain path", std::string("/tmp/a.cdg\0", 11), 10},
    };
    for (const Case& c : kCases) {
        const auto buffer = exactBuffer(c.bytes);
        const std::optional<std::string_view> got = boundedExternalPathString(buffer.get());
        ASSERT_EQ(got.has_value(), c.wantLength.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->size(), *c.wantLength) << c.name;
        }
    }
    EXPECT_EQ(boundedExternalPathString(nullptr), std::optional<std::string_view>(""));
}

} // namespace
} // namespace fenk::core
