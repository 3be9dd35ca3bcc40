#include "id3.h"

#include "id3_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fenk_tagloom {
namespace {

using namespace fenk_tagloom::testing;
using structured::Value;
using namespace std::string_literals;

std::string header(int version, int revision, int flags, std::string size)
{
    return "ID3"s + static_cast<char>(version) + static_cast<char>(revision) + static_cast<char>(flags) + size;
}

TEST(TagExtent, Cases)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t want;
        std::string_view error;
    };
    const Case kCases[] = {
        {"two bytes", "ID", 0, {}},
        {"no magic", "ABCDEFGHIJ", 0, {}},
        {"magic with six more bytes", "ID3\x04\x00\x00\x00\x00\x00"s, 0, "Truncated ID3 header"},
        {"version 2", header(2, 0, 0, syncsafeBytes(0)), 0, "Unsupported ID3 version"},
        {"version 5", header(5, 0, 0, syncsafeBytes(0)), 0, "Unsupported ID3 version"},
        {"revision 1", header(4, 1, 0, syncsafeBytes(0)), 0, "Unsupported ID3 version"},
        {"unsynchronisation flag", header(4, 0, 0x80, syncsafeBytes(0)), 0,
         "ID3 header flags are unsupported; original file was preserved"},
        {"extended header flag", header(3, 0, 0x40, syncsafeBytes(0)), 0,
         "ID3 header flags are unsupported; original file was preserved"},
        {"footer flag", header(4, 0, 0x10, syncsafeBytes(0)), 0,
         "ID3 header flags are unsupported; original file was preserved"},
        {"size zero", header(4, 0, 0, syncsafeBytes(0)), 10, {}},
        {"size at the cap", header(4, 0, 0, "\x08\x00\x00\x00"s), 16'777'226, {}},
        {"size one over the cap", header(4, 0, 0, "\x08\x00\x00\x01"s), 0, "ID3 tag exceeds the 16 MiB limit"},
        {"size byte with top bit", header(4, 0, 0, "\x00\x00\x80\x00"s), 0, "Invalid ID3 syncsafe size"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = tag_extent(c.bytes);
        EXPECT_EQ(got.error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(got.value, c.want);
        }
    }
    EXPECT_EQ(syncsafe("\x01\x02\x03"s).error, "Invalid ID3 syncsafe size");
    EXPECT_EQ(syncsafe("\x7F\x7F\x7F\x7F"s).value, (1u << 28) - 1);
}

TEST(Parse, Refusals)
{
    const std::string title = frame("TIT2", textPayload("A"));
    struct Case {
        const char* name;
        std::string bytes;
        std::string_view error;
    };
    const Case kCases[] = {
        {"input shorter than the tag", tagOf(4, {title}).substr(0, 15), "Truncated ID3 tag"},
        {"zero padding is accepted", tagOf(4, {title}, 4), {}},
        {"frames ending at the tag end need no padding", tagOf(4, {title}), {}},
        {"short frame header", tagOf(4, {"TIT"s}), "Truncated ID3 frame header"},
        {"lower-case identifier", tagOf(4, {frame("tit2", textPayload("A"))}), "Invalid ID3 frame identifier"},
        {"space in identifier", tagOf(4, {frame("TIT ", textPayload("A"))}), "Invalid ID3 frame identifier"},
        {"frame of size zero", tagOf(4, {frame("TXXX", "")}), "Invalid or truncated ID3 frame"},
        {"frame beyond the tag end", tagOf(4, {frame("TIT2", textPayload("A")).substr(0, 11)}),
         "Invalid or truncated ID3 frame"},
        {"size byte 0x80 in version 4", tagOf(4, {"PRIV\x00\x00\x00\x80\x00\x00"s + std::string(128, 'x')}),
         "Invalid ID3 syncsafe size"},
        {"flagged title", tagOf(4, {frame("TIT2", textPayload("A"), 4, 0x40)}),
         "Flagged editable ID3 frames are unsupported; original file was preserved"},
        {"flagged comment", tagOf(3, {frame("COMM", "\x00" "eng\x00x"s, 3, 0, 0x80)}),
         "Flagged editable ID3 frames are unsupported; original file was preserved"},
        {"UTF-16 title of one byte", tagOf(4, {frame("TIT2", "\x01"s)}), "UTF-16 ID3 text requires a BOM"},
        {"UTF-16 comment descriptor without mark", tagOf(3, {frame("COMM", "\x01" "eng\x00\x00\xFF\xFEx\x00"s, 3)}),
         "UTF-16 ID3 text requires a BOM"},
        {"UTF-16 comment text without its own mark",
         tagOf(3, {frame("COMM", "\x01" "eng\xFF\xFE\x00\x00x\x00"s, 3)}), "UTF-16 ID3 text requires a BOM"},
        {"comment of three bytes", tagOf(4, {frame("COMM", "\x03" "en"s)}), "Truncated ID3 comment"},
        {"comment without descriptor end", tagOf(4, {frame("COMM", "\x03" "engabc"s)}),
         "Missing ID3 comment descriptor terminator"},
        {"odd UTF-16", tagOf(4, {frame("TIT2", "\x02\x00"s)}), "Odd-length UTF-16 ID3 text"},
        {"unpaired surrogate", tagOf(4, {frame("TIT2", "\x02\xD8\x00\x00\x41"s)}), "Invalid UTF-16 ID3 text"},
        {"bad UTF-8", tagOf(4, {frame("TIT2", "\x03\xC3"s)}), "Invalid UTF-8 ID3 text"},
        {"encoding 4", tagOf(4, {frame("TALB", "\x04x"s)}), "Unsupported ID3 text encoding"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.bytes).error, c.error);
    }
    std::string padded = tagOf(4, {title}, 4);
    padded[padded.size() - 2] = 'x';
    EXPECT_EQ(parse(padded).error, "Nonzero ID3 padding");
}

TEST(Parse, FieldsAndFrames)
{
    const std::string first = frame("TIT2", textPayload("First"), 3);
    const std::string second = frame("TIT2", textPayload("Second"), 3);
    const std::string flaggedUserText = frame("TXXX", "\x00" "a\x00" "b"s, 3, 0x80, 0x40);
    const std::string namedComment = frame("COMM", "\x00" "engnote\x00" "kept"s, 3);
    const std::string blankComment = frame("COMM", "\x00" "eng  \x00" "said"s, 3);
    const std::string latin = frame("TPE1", "\x00 w\xE9ird \x00\x00"s, 3);
    const std::string inner = frame("TALB", "\x00" "a\x00" "b"s, 3);
    // A plain 32-bit size byte of 0x80 is fine in a version-3 tag.
    const std::string big = frame("PRIV", std::string(128, 'p'), 3);
    const auto tag = parse(tagOf(3, {first, flaggedUserText, namedComment, second, blankComment, latin, inner, big}, 5));
    ASSERT_TRUE(tag.ok()) << tag.error;
    EXPECT_EQ(tag.value.version, 3);
    ASSERT_EQ(tag.value.frames.size(), 8u);
    EXPECT_EQ(tag.value.frames[3].raw, second);
    EXPECT_EQ(tag.value.frames[1].flags[0], 0x80);
    EXPECT_EQ(tag.value.frames[7].payload(), std::string(128, 'p'));
    const std::vector<std::pair<std::string, std::string>> want = {
        {"title", "First"}, {"comment", "said"}, {"artist", "w\xC3\xA9ird"}, {"album", "a\0b"s}};
    EXPECT_EQ(tag.value.fields, want);
    EXPECT_EQ(tag.value.audio_offset, 10 + first.size() + second.size() + flaggedUserText.size() + namedComment.size()
                                          + blankComment.size() + latin.size() + inner.size() + big.size() + 5);

    const auto none = parse("MP3 data");
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.value.version, 4);
    EXPECT_EQ(none.value.audio_offset, 0u);
    EXPECT_TRUE(none.value.frames.empty());

    for (const char encoding : {'\x00', '\x02', '\x03'}) {
        const auto empty = parse(tagOf(4, {frame("TIT2", std::string(1, encoding))}));
        ASSERT_TRUE(empty.ok()) << empty.error;
        EXPECT_EQ(*empty.value.field("title"), "");
    }
}

TEST(Parse, FrameCountCap)
{
    const std::string one = frame("PRIV", "x");
    std::string body;
    for (std::size_t i = 0; i < kMaxFrames; ++i)
        body += one;
    const auto build = [](const std::string& frames) {
        return "ID3\x04\x00\x00"s + syncsafeBytes(static_cast<std::uint32_t>(frames.size())) + frames;
    };
    const auto atCap = parse(build(body));
    ASSERT_TRUE(atCap.ok()) << atCap.error;
    EXPECT_EQ(atCap.value.frames.size(), kMaxFrames);
    EXPECT_EQ(parse(build(body + one)).error, "Too many ID3 frames");
}

TEST(Text, Decoding)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::uint8_t encoding;
        std::string decoded;
        std::string trimmed;
    };
    const Case kCases[] = {
        {"latin-1 with trailing zeros", "word\0\0"s, 0, "word", "word"},
        {"zero inside stays", "a\0b"s, 0, "a\0b"s, "a\0b"s},
        {"spaces kept then trimmed", " word "s, 0, " word ", "word"},
        {"UTF-16 little-endian", "\xFF\xFE" "A\x00\x3D\xD8\x00\xDE"s, 1, "A\xF0\x9F\x98\x80", "A\xF0\x9F\x98\x80"},
        {"UTF-16 big-endian with mark", "\xFE\xFF\x00" "A"s, 1, "A", "A"},
        {"big-endian keeps a mark as text", "\xFE\xFF\x00" "A"s, 2, "\xEF\xBB\xBF" "A", "\xEF\xBB\xBF" "A"},
        {"UTF-8 with no-break spaces", "\xC2\xA0x\xE3\x80\x80"s, 3, "\xC2\xA0x\xE3\x80\x80", "x"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decoded_text(c.bytes, c.encoding).value, c.decoded);
        EXPECT_EQ(text(c.bytes, c.encoding).value, c.trimmed);
    }
    EXPECT_EQ(encoded_text("A\xF0\x9F\x98\x80", 3), "\x01\xFF\xFE" "A\x00\x3D\xD8\x00\xDE"s);
    EXPECT_EQ(encoded_text("A\xF0\x9F\x98\x80", 4), "\x03" "A\xF0\x9F\x98\x80"s);
    const std::string payload = "\x01" "eng\xFF\xFE" "d\x00\x00\x00" "xy"s;
    const auto parts = comment_parts(payload);
    ASSERT_TRUE(parts.ok());
    EXPECT_EQ(parts.value.first, "\xFF\xFE" "d\x00"s);
    EXPECT_EQ(parts.value.second, "xy");
}

Value edits(std::string_view json)
{
    return structured::readJson(json).value;
}

TEST(Rewrite, Cases)
{
    const std::string title3 = frame("TIT2", textPayload("Old"), 3);
    const std::string year3 = frame("TYER", textPayload("1999"), 3);
    const std::string date3 = frame("TDRC", textPayload("1999"), 3);
    const std::string art3 = frame("APIC", "\x00image/png\x00\x03\x00png"s, 3, 0x40);
    const std::string comment3 = frame("COMM", "\x00" "eng\x00" "old"s, 3);
    const std::string named3 = frame("COMM", "\x00" "engnote\x00" "kept"s, 3);
    const Tag v3 = parse(tagOf(3, {title3, year3, art3, comment3, named3, date3, title3}, 16)).value;
    const Tag v4 = parse(tagOf(4, {frame("TIT2", textPayload("Old"))})).value;
    struct Case {
        const char* name;
        const Tag* tag;
        std::string_view edits;
        std::string want;
        std::string_view error;
    };
    const Case kCases[] = {
        {"empty edits drop only the padding", &v3, "{}", tagOf(3, {title3, year3, art3, comment3, named3, date3, title3}),
         {}},
        {"comment x on version 3", &v3, R"({"comment":"x"})",
         tagOf(3, {title3, year3, art3, named3, date3, title3,
                   frame("COMM", bytes({0x01, 0x65, 0x6E, 0x67, 0xFF, 0xFE, 0, 0, 0xFF, 0xFE, 0x78, 0}), 3)}),
         {}},
        {"comment x on version 4", &v4, R"({"comment":"x"})",
         tagOf(4, {frame("TIT2", textPayload("Old")), frame("COMM", bytes({0x03, 0x65, 0x6E, 0x67, 0, 0x78}))}), {}},
        {"year replaces TYER and TDRC with TYER in version 3", &v3, R"({"year":" 2001 "})",
         tagOf(3, {title3, art3, comment3, named3, title3, frame("TYER", "\x01\xFF\xFE" "2\x00" "0\x00" "0\x00" "1\x00"s, 3)}),
         {}},
        {"year is TDRC in version 4", &v4, R"({"year":"2001"})",
         tagOf(4, {frame("TIT2", textPayload("Old")), frame("TDRC", textPayload("2001"))}), {}},
        {"blank title removes every TIT2", &v3, R"({"title":"  "})",
         tagOf(3, {year3, art3, comment3, named3, date3}), {}},
        {"new frames come in field order", &v4, R"({"genre":"Pop","title":"T","artist":"A"})",
         tagOf(4, {frame("TIT2", textPayload("T")), frame("TPE1", textPayload("A")), frame("TCON", textPayload("Pop"))}),
         {}},
        {"unknown field", &v4, R"({"title":"x","rating":"5"})", {}, "Unknown metadata field: rating"},
        {"number value", &v4, R"({"title":5})", {}, "Metadata fields must be strings"},
        {"NUL in value", &v4, R"({"title":"a\u0000b"})", {}, "Metadata field exceeds bounds or contains NUL"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = rewrite(*c.tag, edits(c.edits));
        EXPECT_EQ(got.error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(got.value, c.want);
        }
    }

    Value atCap = Value::object();
    atCap["title"] = std::string(kMaxFieldBytes, 'a');
    EXPECT_TRUE(rewrite(v4, atCap).ok());
    atCap["title"] = std::string(kMaxFieldBytes + 1, 'a');
    EXPECT_EQ(rewrite(v4, atCap).error, "Metadata field exceeds bounds or contains NUL");

    Tag none;
    EXPECT_EQ(rewrite(none, edits(R"({"title":"A"})")).value,
              bytes({0x49, 0x44, 0x33, 0x04, 0, 0, 0, 0, 0, 0x0C, 0x54, 0x49, 0x54, 0x32, 0, 0, 0, 2, 0, 0, 3, 0x41}));
}

TEST(Rewrite, ChaptersKeepTheAudioInPlace)
{
    const std::string chapter = frame("CHAP", "ch0\x00\x00\x00\x00\x00\x00\x00\x03\xE8\x00\x00\x04\x00\xFF\xFF\xFF\xFF"s);
    const std::string title = frame("TIT2", textPayload("Old"));
    const std::string original = tagOf(4, {chapter, title}, 8);
    const Tag tag = parse(original).value;

    const auto same = rewrite(tag, edits(R"({"title":"Newer"})"));
    ASSERT_TRUE(same.ok()) << same.error;
    EXPECT_EQ(same.value, tagOf(4, {chapter, frame("TIT2", textPayload("Newer"))}, 6));
    EXPECT_EQ(same.value.size(), original.size());

    EXPECT_EQ(rewrite(tag, edits(R"({"title":"Much longer than the padding"})")).error,
              "Edited tag no longer fits the space its chapter offsets depend on; original file was preserved");

    const Tag toc = parse(tagOf(4, {frame("CTOC", "toc\x00\x03\x01" "ch0\x00"s)}, 2)).value;
    EXPECT_EQ(rewrite(toc, edits("{}")).value.size(), toc.audio_offset);
}

} // namespace
} // namespace fenk_tagloom
