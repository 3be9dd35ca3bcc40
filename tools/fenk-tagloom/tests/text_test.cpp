#include "compat.h"
#include "id3_builder.h"
#include "providers.h"
#include "rich.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fenk_tagloom {
namespace {

using namespace fenk_tagloom::testing;
using namespace std::string_literals;

TEST(Terminated, AlignedUnits)
{
    const std::string oddZero = "a\x00\x00\x00" "b\x00"s;  // zero at odd offset 1 then 2..3 aligned
    const auto split = rich::terminated(oddZero, 1);
    ASSERT_TRUE(split.ok());
    EXPECT_EQ(split.value.first, "a\x00"s);
    EXPECT_EQ(split.value.second, "b\x00"s);
    EXPECT_EQ(rich::terminated("ab\x00"s, 2).error, "Missing text terminator");  // trailing odd byte is not scanned
    EXPECT_EQ(rich::terminated("ab"s, 0).error, "Missing text terminator");
}

TEST(DecodeList, Cases)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::uint8_t encoding;
        std::vector<std::string> want;
        std::string_view error;
    };
    const Case kCases[] = {
        {"empty input is one empty value", "", 0, {""}, {}},
        {"one terminator ends one value", "a\x00"s, 0, {"a"}, {}},
        {"two values", "a\x00" "b\x00"s, 0, {"a", "b"}, {}},
        {"two terminators add an empty value", "a\x00" "b\x00\x00"s, 0, {"a", "b", ""}, {}},
        {"later UTF-16 values borrow the first mark", "\xFF\xFE" "a\x00\x00\x00" "b\x00"s, 1, {"a", "b"}, {}},
        {"encoding 7 even when empty", "", 7, {}, "Unsupported ID3 text encoding"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = compat::decode_list(c.bytes, c.encoding);
        EXPECT_EQ(got.error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(got.value, c.want);
        }
    }
    EXPECT_EQ(compat::decode_segment("\x41"s, 1, "\xFF\xFE"s).error, "Odd-length UTF-16 ID3 text");
    EXPECT_EQ(compat::decode_list_inherited("b\x00"s, 1, "\xFF\xFE" "a\x00"s).value, std::vector<std::string>{"b"});

    std::string many;
    for (std::size_t i = 0; i < compat::kMaxTextValues; ++i)
        many += "x\x00"s;
    EXPECT_EQ(compat::decode_list(many, 0).value.size(), compat::kMaxTextValues);
    EXPECT_EQ(compat::decode_list(many + "y", 0).error, "Too many text values");
}

Frame userText(std::string_view payload, std::uint8_t flags = 0)
{
    Frame f;
    f.id = "TXXX";
    f.flags = {flags, 0};
    f.raw = frame("TXXX", payload, 4, flags);
    return f;
}

TEST(Descriptor, Cases)
{
    const auto plain = rich::descriptor(userText("\x03" "KEY\x00" "v1\x00" "v2"s));
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain.value.first, "KEY");
    EXPECT_EQ(plain.value.second, "v1\x00v2"s);
    const auto inherited = rich::descriptor(userText("\x01\xFF\xFE" "K\x00\x00\x00" "v\x00"s));
    ASSERT_TRUE(inherited.ok()) << inherited.error;
    EXPECT_EQ(inherited.value.second, "v");
    EXPECT_EQ(rich::descriptor(userText("\x00" "KEY"s)).error, "Missing text terminator");
    Frame empty;
    empty.raw = std::string(10, '\0');
    EXPECT_EQ(rich::descriptor(empty).error, "Empty user text");
}

Tag tagWith(std::initializer_list<Frame> frames)
{
    Tag tag;
    tag.frames = frames;
    return tag;
}

TEST(Providers, Cases)
{
    const Frame code = userText("\x03KARAOKE_PROVIDER\x00 sc "s);
    const Frame four = userText("\x03KARAOKE_PROVIDER\x00SCDK"s);
    const Frame flagged = userText("\x03KARAOKE_PROVIDER\x00SC"s, 0x40);
    const Frame symbol = userText("\x03KARAOKE_PROVIDER\x00S-C"s);
    const Frame other = userText("\x03karaoke_provider\x00ZZ"s);
    const Frame unreadable = userText("\x01KARAOKE_PROVIDER\x00\x00"s);
    struct Case {
        const char* name;
        Tag tag;
        std::optional<std::string> code;
        bool present;
    };
    const Case kCases[] = {
        {"no frames", tagWith({}), std::nullopt, false},
        {"code is trimmed and upper-cased", tagWith({other, code}), "SC", true},
        {"four letters are no code", tagWith({four}), std::nullopt, true},
        {"flagged record", tagWith({flagged}), std::nullopt, true},
        {"symbol in the code", tagWith({symbol}), std::nullopt, true},
        {"a second record voids the first", tagWith({code, code}), std::nullopt, true},
        {"description compares exactly", tagWith({other}), std::nullopt, false},
        {"unreadable frames are skipped", tagWith({unreadable, code}), "SC", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(providers::from_tag(c.tag), c.code);
        EXPECT_EQ(providers::has_record(c.tag), c.present);
    }
}

} // namespace
} // namespace fenk_tagloom
