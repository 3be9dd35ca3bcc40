// The MP4 box-tree check over byte trees built inline: accepted trees, the
// unmodelled flag, and every refusal with its exact sentence.

#include "ilst_preflight.h"
#include "stream_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace fenk_tagloom {
namespace {

using namespace std::string_literals;
namespace pf = ilst::preflight;

std::string be32(std::uint64_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string box(const std::string& type, const std::string& payload)
{
    return be32(8 + payload.size()) + type + payload;
}

std::string data(const std::string& value, char version = 0, std::uint32_t locale = 0)
{
    return box("data", std::string(1, version) + "\0\0\x01"s + be32(locale) + value);
}

std::string meta(const std::string& children, const std::string& flags = "\0\0\0\0"s)
{
    return box("meta", flags + children);
}

std::string tree(const std::string& items)
{
    return box("ftyp", "M4A \0\0\0\0"s) + box("moov", box("udta", meta(box("hdlr", std::string(25, '\0')) + box("ilst", items))));
}

struct Outcome {
    std::string error;
    bool ilst = false;
    bool unmodelled = false;
};

Outcome walk(const std::string& bytes)
{
    testing::MemoryStream s;
    s.data = bytes;
    media::Stream stream{testing::memoryCallback, &s, false};
    pf::Walk state;
    const auto status = pf::walk(stream, 0, bytes.size(), 0, state);
    return {status.error, state.ilstSeen, state.unmodelled};
}

TEST(IlstPreflight, Walks)
{
    const std::string title = box("\xA9nam", data("Song"));
    struct Case {
        const char* name;
        std::string bytes;
        Outcome want;
    };
    const Case kCases[] = {
        {"empty stream passes", "", {"", false, false}},
        {"boxes without an ilst pass", box("ftyp", "M4A ") + box("mdat", "xxxx"), {"", false, false}},
        {"usual place is seen", tree(title), {"", true, false}},
        {"size zero runs to the end", box("ftyp", "M4A ") + "\0\0\0\0mdat"s + "anything", {"", false, false}},
        {"64-bit size of 16 is a bare header", "\0\0\0\x01" "free"s + "\0\0\0\0\0\0\0\x10"s, {"", false, false}},
        {"64-bit size of 15 leaves its parent", "\0\0\0\x01" "free"s + "\0\0\0\0\0\0\0\x0F"s,
         {std::string(pf::kOutside), false, false}},
        {"a box declaring 7 bytes", "\0\0\0\x07" "free"s, {std::string(pf::kOutside), false, false}},
        {"a box past the end", be32(100) + "free", {std::string(pf::kOutside), false, false}},
        {"five trailing bytes", box("free", "") + "abcde", {std::string(pf::kBounds), false, false}},
        {"two ilst boxes", tree(title) + box("ilst", ""), {std::string(pf::kOneIlst), true, false}},
        {"ilst under trak is not seen", box("moov", box("trak", box("udta", meta(box("ilst", ""))))),
         {"", false, false}},
        {"ilst under four meta boxes is not seen", meta(meta(meta(meta(box("ilst", ""))))), {"", false, false}},
        {"ilst under three meta boxes is seen", meta(meta(meta(box("ilst", "")))), {"", true, false}},
        {"locale sets the flag", tree(box("\xA9nam", data("Song", 0, 1))), {"", true, true}},
        {"version byte sets the flag", tree(box("\xA9nam", data("Song", 1))), {"", true, true}},
        {"type indicator alone does not", tree(box("\xA9nam", box("data", "\0\0\0\x15"s + be32(0) + "\x01"))),
         {"", true, false}},
        {"another item child sets the flag", tree(box("\xA9nam", data("Song") + box("free", ""))), {"", true, true}},
        {"free and skip items are passed over", tree(box("free", "zz") + title + box("skip", "")), {"", true, false}},
        {"flagged mean sets the flag",
         tree(box("----", box("mean", "\0\0\0\x01"s + "com.apple.iTunes") + box("name", "\0\0\0\0X"s) + data("v"))),
         {"", true, true}},
        {"flagged meta is still walked", box("moov", box("udta", meta(box("ilst", title), "\0\0\0\x01"s))),
         {"", true, true}},
        {"short meta", box("moov", box("meta", "\0\0"s)), {std::string(pf::kShortMeta), false, false}},
        {"short data", tree(box("\xA9nam", box("data", "\0\0\0\x01"s))), {std::string(pf::kShortData), true, false}},
        {"short name", tree(box("----", box("name", "\0\0"s))), {std::string(pf::kShortFreeform), true, false}},
        {"item child past the item", tree(be32(16) + "\xA9nam" + be32(20) + "data"), {std::string(pf::kOutside), true, false}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Outcome got = walk(c.bytes);
        EXPECT_EQ(got.error, c.want.error);
        if (c.want.error.empty()) {
            EXPECT_EQ(got.ilst, c.want.ilst);
            EXPECT_EQ(got.unmodelled, c.want.unmodelled);
        }
    }
}

TEST(IlstPreflight, IlstSizeBound)
{
    const auto sized = [](std::size_t total) {
        return box("ilst", box("free", std::string(total - 16, '\0')));
    };
    EXPECT_EQ(walk(sized(16'777'216)).error, "");
    EXPECT_EQ(walk(sized(16'777'217)).error, pf::kOneIlst);
}

TEST(IlstPreflight, BoxCountIsSharedByAllLevels)
{
    // 65,535 top-level boxes and one ilst holding one item: 65,537 headers.
    std::string many;
    for (int i = 0; i < 65'535; ++i)
        many += box("free", "");
    EXPECT_EQ(walk(many + box("free", "")).error, "");
    EXPECT_EQ(walk(many + box("ilst", box("free", ""))).error, pf::kBounds);
}

TEST(IlstPreflight, StreamFailures)
{
    testing::MemoryStream s;
    s.data = tree(box("\xA9nam", data("Song")));
    s.failOp = 2;
    media::Stream stream{testing::memoryCallback, &s, false};
    pf::Walk state;
    EXPECT_EQ(pf::walk(stream, 0, s.data.size(), 0, state).error, media::kCallerFailed);
    // A stated length beyond the bytes makes the header read come up short.
    testing::MemoryStream shortStream;
    shortStream.data = "\0\0\0"s;
    media::Stream second{testing::memoryCallback, &shortStream, false};
    pf::Walk other;
    EXPECT_EQ(pf::walk(second, 0, 64, 0, other).error, media::kShortRead);
}

} // namespace
} // namespace fenk_tagloom
