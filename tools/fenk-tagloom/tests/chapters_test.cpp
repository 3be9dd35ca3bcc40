#include "chapters.h"

#include "chapter_builder.h"
#include "id3_builder.h"
#include "structured.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace fenk_tagloom {
namespace {

using namespace fenk_tagloom::testing;
using namespace std::string_literals;
using structured::Value;

constexpr std::uint32_t kNone = 0xFFFF'FFFF;

Frame makeFrame(std::string_view id, std::string_view payload, int version = 4, std::uint8_t status = 0)
{
    Frame f;
    f.id = std::string(id);
    f.flags = {status, 0};
    f.raw = frame(id, payload, version, status);
    return f;
}

// The chaptered tag most cases start from: a title, a top-level TOC over two
// chapters, the first with byte offsets, the second without.
std::string chapteredTag()
{
    return tagOf(4, {frame("TIT2", textPayload("Song")),
                     frame("CTOC", ctocPayload("toc", 3, {"chA", "chB"}, titleSub("Contents"))),
                     frame("CHAP", chapPayload("chA", 0, 1000, 4096, 5000, titleSub("One"))),
                     frame("CHAP", chapPayload("chB", 1000, 2000, kNone, kNone))});
}

TEST(Chapters, InspectDocument)
{
    const Value document = chapters::inspect(parsed(chapteredTag()));
    EXPECT_EQ(structured::writeJson(document),
              R"({"records":[)"
              R"({"sourceIndex":1,"readOnly":false,"elementId":"toc","kind":"toc","topLevel":true,"ordered":true,)"
              R"("children":["chA","chB"],"title":"Contents","titlePresent":true,"extraFrames":""},)"
              R"({"sourceIndex":2,"readOnly":false,"elementId":"chA","kind":"chapter","startTime":0,"endTime":1000,)"
              R"("startOffset":4096,"endOffset":5000,"title":"One","titlePresent":true,"extraFrames":""},)"
              R"({"sourceIndex":3,"readOnly":false,"elementId":"chB","kind":"chapter","startTime":1000,)"
              R"("endTime":2000,"startOffset":null,"endOffset":null,"title":"","titlePresent":false,"extraFrames":""}],)"
              R"("writable":true,"limited":false,"recordCount":3,"reason":""})");

    const Value empty = chapters::inspect(parsed(tagOf(4, {frame("TIT2", textPayload("x"))})));
    EXPECT_EQ(structured::writeJson(empty), R"({"records":[],"writable":true,"limited":false,"recordCount":0,"reason":""})");
    EXPECT_TRUE(chapters::rewrite(parsed(tagOf(4, {})), Value::array()).value.frames.empty());
}

TEST(Chapters, ReadFrames)
{
    const std::string apic = frame("APIC", "\x00image/png\x00\x03\x00PNG"s);
    std::string many;
    for (int i = 0; i < 256; ++i)
        many += frame("TXXX", "\x03k\x00v"s);
    struct Case {
        const char* name;
        Frame frame;
        int version;
        std::string want;  // the record as compact JSON, or the failure sentence
    };
    const Case kCases[] = {
        {"flagged chapter", makeFrame("CHAP", chapPayload("c", 0, 1, kNone, kNone), 4, 0x40), 4,
         "Flagged chapter frames remain protected"},
        {"unterminated ID", makeFrame("CHAP", "abc"), 4, "Unterminated chapter ID"},
        {"empty ID", makeFrame("CHAP", chapPayload("", 0, 1, kNone, kNone)), 4, "Chapter IDs need 1–255 non-NUL bytes"},
        {"255-byte ID reads", makeFrame("CTOC", ctocPayload(std::string(255, 'i'), 0, {"c"})), 4,
         R"({"sourceIndex":7,"readOnly":false,"elementId":")" + std::string(255, 'i')
             + R"(","kind":"toc","topLevel":false,"ordered":false,"children":["c"],"title":"","titlePresent":false,"extraFrames":""})"},
        {"256-byte ID", makeFrame("CTOC", ctocPayload(std::string(256, 'i'), 0, {"c"})), 4,
         "Chapter IDs need 1–255 non-NUL bytes"},
        {"Latin-1 ID byte", makeFrame("CHAP", chapPayload("\xE9", 5, 5, kNone, kNone)), 4,
         R"({"sourceIndex":7,"readOnly":false,"elementId":"é","kind":"chapter","startTime":5,"endTime":5,"startOffset":null,"endOffset":null,"title":"","titlePresent":false,"extraFrames":""})"},
        {"15 bytes of timing", makeFrame("CHAP", "c\x00"s + std::string(15, '\x01')), 4,
         "Truncated chapter timing/offsets"},
        {"end before start", makeFrame("CHAP", chapPayload("c", 10, 9, kNone, kNone)), 4,
         "Chapter end precedes its start"},
        {"TOC flags 4", makeFrame("CTOC", ctocPayload("t", 4, {"c"})), 4, "Invalid TOC flags or child count"},
        {"TOC without children", makeFrame("CTOC", ctocPayload("t", 0, {})), 4, "Invalid TOC flags or child count"},
        {"TOC without room for its header", makeFrame("CTOC", "t\x00\x01"s), 4, "Invalid TOC flags or child count"},
        {"TOC child unterminated", makeFrame("CTOC", "t\x00\x01\x01" "c"s), 4, "Unterminated chapter ID"},
        {"zero padding is kept as extra", makeFrame("CHAP", chapPayload("c", 0, 1, kNone, kNone, "\0\0\0"s)), 4,
         R"({"sourceIndex":7,"readOnly":false,"elementId":"c","kind":"chapter","startTime":0,"endTime":1,"startOffset":null,"endOffset":null,"title":"","titlePresent":false,"extraFrames":"AAAA"})"},
        {"APIC then TIT2", makeFrame("CHAP", chapPayload("c", 0, 1, kNone, kNone, apic + titleSub("T"))), 4,
         R"({"sourceIndex":7,"readOnly":false,"elementId":"c","kind":"chapter","startTime":0,"endTime":1,"startOffset":null,"endOffset":null,"title":"T","titlePresent":true,"extraFrames":"QVBJQwAAABAAAABpbWFnZS9wbmcAAwBQTkc="})"},
        {"title loses its terminator", makeFrame("CHAP", chapPayload("c", 0, 1, kNone, kNone, titleSub("T\0"s))), 4,
         R"({"sourceIndex":7,"readOnly":false,"elementId":"c","kind":"chapter","startTime":0,"endTime":1,"startOffset":null,"endOffset":null,"title":"T","titlePresent":true,"extraFrames":""})"},
        {"zero inside a title", makeFrame("CHAP", chapPayload("c", 0, 1, kNone, kNone, titleSub("a\0b"s))), 4,
         "Chapter title exceeds text bounds"},
        {"two titles", makeFrame("CHAP", chapPayload("c", 0, 1, kNone, kNone, titleSub("a") + titleSub("b"))), 4,
         "Multiple/flagged chapter titles require explicit resolution"},
        {"flagged title", makeFrame("CHAP", chapPayload("c", 0, 1, kNone, kNone, frame("TIT2", "\x03T", 4, 0, 1))), 4,
         "Multiple/flagged chapter titles require explicit resolution"},
        {"UTF-8 title in a version-3 tag",
         makeFrame("CHAP", chapPayload("c", 0, 1, kNone, kNone, titleSub("T", 3)), 3), 3,
         "Invalid chapter title encoding"},
        {"nested chapter", makeFrame("CHAP", chapPayload("c", 0, 1, kNone, kNone,
                                                         frame("CHAP", chapPayload("d", 0, 1, kNone, kNone)))), 4,
         "Nested chapter frames require explicit structural review"},
        {"lower-case sub-frame", makeFrame("CHAP", chapPayload("c", 0, 1, kNone, kNone, frame("tit2", "\x03T"))), 4,
         "Invalid chapter subframe ID"},
        {"sub-frame of size 0", makeFrame("CHAP", chapPayload("c", 0, 1, kNone, kNone, "TXXX\0\0\0\0\0\0"s)), 4,
         "Invalid chapter subframe extent"},
        {"sub-frame past the end", makeFrame("CHAP", chapPayload("c", 0, 1, kNone, kNone, "TXXX\0\0\0\x05\0\0abcd"s)), 4,
         "Invalid chapter subframe extent"},
        {"syncsafe sub-frame size", makeFrame("CHAP", chapPayload("c", 0, 1, kNone, kNone, "TXXX\0\0\0\x80\0\0"s)), 4,
         "Invalid ID3 syncsafe size"},
        {"nine bytes of sub-frame", makeFrame("CHAP", chapPayload("c", 0, 1, kNone, kNone, "TXXX\0\0\0\x01\0"s)), 4,
         "Truncated/over-limit chapter subframes"},
        {"257 sub-frames", makeFrame("CHAP", chapPayload("c", 0, 1, kNone, kNone, many + titleSub("x"))), 4,
         "Truncated/over-limit chapter subframes"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = chapters::read(c.frame, 7, static_cast<std::uint8_t>(c.version));
        EXPECT_EQ(got.ok() ? structured::writeJson(got.value) : got.error, c.want);
    }
    const Frame utf8Title = makeFrame("CHAP", chapPayload("c", 0, 1, kNone, kNone, titleSub("T", 4)));
    EXPECT_EQ(chapters::read(utf8Title, 0, 4).value["title"], "T");
    EXPECT_TRUE(chapters::read(makeFrame("CHAP", chapPayload("c", 0, 1, kNone, kNone, many)), 0, 4).ok());
}

TEST(Chapters, ProtectedRecordsAndLimits)
{
    const std::string tag = tagOf(4, {frame("CHAP", chapPayload("c", 0, 1, kNone, kNone), 4, 0x40)});
    EXPECT_EQ(structured::writeJson(chapters::inspect(parsed(tag))),
              R"({"records":[{"sourceIndex":0,"kind":"chapter","readOnly":true,"reason":"Flagged chapter frames remain protected"}],)"
              R"("writable":false,"limited":false,"recordCount":1,"reason":"Opaque chapter identities prevent graph editing"})");

    Tag many;
    for (int i = 0; i < 513; ++i)
        many.frames.push_back(makeFrame("CHAP", chapPayload(numbered("c", i), 0, 1, kNone, kNone)));
    const Value document = chapters::inspect(many);
    EXPECT_EQ(document["records"].size(), 512u);
    EXPECT_EQ(document["recordCount"], 513);
    EXPECT_EQ(document["limited"], true);
    EXPECT_EQ(document["writable"], false);
    EXPECT_EQ(document["reason"], "");
    // Sending the records back unchanged is fine even when protected.
    EXPECT_TRUE(chapters::rewrite(many, document["records"]).ok());
    EXPECT_EQ(chapters::rewrite(many, Value::array()).error, "Chapter graph is protected or exceeds 512 records");
}

TEST(Chapters, Graph)
{
    const std::string a = R"({"kind":"chapter","elementId":"a"})";
    const std::string b = R"({"kind":"chapter","elementId":"b"})";
    struct Case {
        const char* name;
        std::string records;
        std::string_view want;
    };
    const Case kCases[] = {
        {"chapters alone pass", "[" + a + "," + b + "]", ""},
        {"protected record", R"([{"kind":"chapter","readOnly":true,"reason":"x"}])",
         "Opaque chapter identities prevent graph editing"},
        {"Greek ID", R"([{"kind":"chapter","elementId":"Ω"}])", "Chapter IDs must use Latin-1 bytes"},
        {"twice the same ID", "[" + a + "," + a + "]", "Chapter and TOC IDs must be unique"},
        {"two top-level TOCs",
         "[" + a + R"(,{"kind":"toc","elementId":"t","topLevel":true,"children":["a"]},{"kind":"toc","elementId":"u","topLevel":true,"children":["a"]}])",
         "Only one top-level TOC is allowed"},
        {"children not an array", R"([{"kind":"toc","elementId":"t","children":"a"}])", "TOC children must be an array"},
        {"no children", R"([{"kind":"toc","elementId":"t","children":[]}])", "Each TOC needs 1–255 children"},
        {"child not a string", R"([{"kind":"toc","elementId":"t","children":[1]}])", "TOC children must be IDs"},
        {"child twice", "[" + a + R"(,{"kind":"toc","elementId":"t","children":["a","a"]}])",
         "Repeated child or top-level TOC used as a child"},
        {"top-level TOC as its own child", "[" + a + R"(,{"kind":"toc","elementId":"t","topLevel":true,"children":["t"]}])",
         "Repeated child or top-level TOC used as a child"},
        {"top-level TOC as another's child",
         "[" + a + R"(,{"kind":"toc","elementId":"t","topLevel":true,"children":["a"]},{"kind":"toc","elementId":"u","children":["t"]}])",
         "Repeated child or top-level TOC used as a child"},
        {"missing child", R"([{"kind":"toc","elementId":"t","children":["zz"]}])", "TOC references a missing chapter/TOC"},
        {"TOC listing itself", R"([{"kind":"toc","elementId":"t","children":["t"]}])", "TOC graph contains a cycle"},
        {"two-TOC cycle",
         "[" + a + R"(,{"kind":"toc","elementId":"t","children":["u"]},{"kind":"toc","elementId":"u","children":["t","a"]}])",
         "TOC graph contains a cycle"},
        {"shared chapter child passes",
         "[" + a + R"(,{"kind":"toc","elementId":"t","children":["a"]},{"kind":"toc","elementId":"u","children":["a","t"]}])", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chapters::graph(json(c.records)).error, c.want);
    }
}

TEST(Chapters, RewritePlans)
{
    const Tag tag = parsed(chapteredTag());
    const Value records = chapters::inspect(tag)["records"];
    const std::string toc = structured::writeJson(records[0]);
    const std::string chA = structured::writeJson(records[1]);
    const std::string chB = structured::writeJson(records[2]);
    const std::string newChapter =
        R"({"kind":"chapter","elementId":"chC","startTime":2000,"endTime":3000,"startOffset":null,"endOffset":null,"title":"Three","titlePresent":true,"extraFrames":""})";
    struct Case {
        const char* name;
        std::string edit;
        std::string_view error;
        std::set<std::size_t> dropped;
        std::vector<std::string> payloads;  // CHAP or CTOC, then the payload
    };
    const Case kCases[] = {
        {"unchanged", "[" + toc + "," + chA + "," + chB + "]", "", {}, {}},
        {"reordered", "[" + chB + "," + toc + "," + chA + "]", "", {}, {}},
        {"not an array", "{}", "__chapters must be an array", {}, {}},
        {"new chapter without offsets", "[" + toc + "," + chA + "," + chB + "," + newChapter + "]", "", {},
         {"CHAP" + chapPayload("chC", 2000, 3000, kNone, kNone, titleSub("Three"))}},
        {"new chapter may not invent an offset",
         "[" + toc + "," + chA + "," + chB + R"(,{"kind":"chapter","elementId":"chC","startTime":1,"endTime":2,"startOffset":1000,"endOffset":null,"title":"","titlePresent":false,"extraFrames":""}])",
         "Keep chapter byte offsets or explicitly clear them to use timestamps", {}, {}},
        {"offset member missing",
         "[" + toc + "," + chA + "," + chB + R"(,{"kind":"chapter","elementId":"chC","startTime":1,"endTime":2,"startOffset":null,"title":"","titlePresent":false,"extraFrames":""}])",
         "Keep chapter byte offsets or explicitly clear them to use timestamps", {}, {}},
        {"moving an indexed chapter keeps its offset",
         "[" + toc + R"(,{"sourceIndex":2,"readOnly":false,"elementId":"chA","kind":"chapter","startTime":10,"endTime":1000,"startOffset":4096,"endOffset":5000,"title":"One","titlePresent":true,"extraFrames":""},)" + chB + "]",
         "Changing an indexed chapter time requires explicitly clearing its byte offset", {}, {}},
        {"moving an indexed chapter with its offset cleared",
         "[" + toc + R"(,{"sourceIndex":2,"readOnly":false,"elementId":"chA","kind":"chapter","startTime":10,"endTime":1000,"startOffset":null,"endOffset":5000,"title":"Uno","titlePresent":true,"extraFrames":""},)" + chB + "]",
         "", {2}, {"CHAP" + chapPayload("chA", 10, 1000, kNone, 5000, titleSub("Uno"))}},
        {"changing a kept offset",
         "[" + toc + R"(,{"sourceIndex":2,"elementId":"chA","kind":"chapter","startTime":0,"endTime":1000,"startOffset":4097,"endOffset":5000,"title":"One","titlePresent":true,"extraFrames":""},)" + chB + "]",
         "Keep chapter byte offsets or explicitly clear them to use timestamps", {}, {}},
        {"removing a chapter and its TOC entry",
         R"([{"sourceIndex":1,"readOnly":false,"elementId":"toc","kind":"toc","topLevel":true,"ordered":false,"children":["chA"],"title":"Contents","titlePresent":true,"extraFrames":""},)" + chA + "]",
         "", {1, 3}, {"CTOC" + ctocPayload("toc", 2, {"chA"}, titleSub("Contents"))}},
        {"new record marked read-only", "[" + toc + "," + chA + "," + chB + R"(,{"kind":"chapter","elementId":"chC","readOnly":true,"startTime":1,"endTime":2,"startOffset":null,"endOffset":null,"title":"","titlePresent":false,"extraFrames":""}])",
         "Unknown/protected chapter properties", {}, {}},
        {"new record with a reason", "[" + toc + "," + chA + "," + chB + R"(,{"kind":"chapter","elementId":"chC","reason":"x","startTime":1,"endTime":2,"startOffset":null,"endOffset":null,"title":"","titlePresent":false,"extraFrames":""}])",
         "Unknown/protected chapter properties", {}, {}},
        {"new chapter injecting sub-frames", "[" + toc + "," + chA + "," + chB + R"(,{"kind":"chapter","elementId":"chC","startTime":1,"endTime":2,"startOffset":null,"endOffset":null,"title":"","titlePresent":false,"extraFrames":"AAAA"}])",
         "New chapters cannot inject opaque subframes", {}, {}},
        {"opaque sub-frames changed", "[" + toc + "," + chA + R"(,{"sourceIndex":3,"elementId":"chB","kind":"chapter","startTime":1000,"endTime":2000,"startOffset":null,"endOffset":null,"title":"","titlePresent":false,"extraFrames":"AAAA"}])",
         "Original chapter kind and opaque subframes must be retained", {}, {}},
        {"non-canonical base64", "[" + toc + "," + chA + "," + chB + R"(,{"kind":"chapter","elementId":"chC","startTime":1,"endTime":2,"startOffset":null,"endOffset":null,"title":"","titlePresent":false,"extraFrames":"AB=="}])",
         "Invalid opaque chapter subframe encoding", {}, {}},
        {"named chapter without titlePresent", "[" + toc + "," + chA + "," + chB + R"(,{"kind":"chapter","elementId":"chC","startTime":1,"endTime":2,"startOffset":null,"endOffset":null,"title":"x","titlePresent":false,"extraFrames":""}])",
         "A named chapter needs titlePresent", {}, {}},
        {"time beyond 32 bits", "[" + toc + "," + chA + "," + chB + R"(,{"kind":"chapter","elementId":"chC","startTime":4294967296,"endTime":2,"startOffset":null,"endOffset":null,"title":"","titlePresent":false,"extraFrames":""}])",
         "Chapter startTime must be a uint32", {}, {}},
        {"Latin-1 element ID", "[" + toc + "," + chA + "," + chB + R"(,{"kind":"chapter","elementId":"é","startTime":1,"endTime":2,"startOffset":null,"endOffset":null,"title":"","titlePresent":false,"extraFrames":""}])",
         "", {}, {"CHAP" + chapPayload("\xE9", 1, 2, kNone, kNone)}},
        {"unknown source index", "[" + toc + "," + chA + R"(,{"sourceIndex":9,"kind":"chapter","elementId":"chB"}])",
         "Unknown chapter source index", {}, {}},
        {"repeated source index", "[" + toc + "," + chA + R"(,{"sourceIndex":2,"kind":"chapter","elementId":"chB"}])",
         "Repeated chapter source index", {}, {}},
        {"fractional source index", "[" + toc + "," + chA + R"(,{"sourceIndex":3.0,"kind":"chapter","elementId":"chB"}])",
         "Invalid chapter source index", {}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto plan = chapters::rewrite(tag, json(c.edit));
        EXPECT_EQ(plan.error, c.error);
        if (!c.error.empty())
            continue;
        EXPECT_EQ(plan.value.dropped, c.dropped);
        std::vector<std::string> payloads;
        for (const auto& [id, payload] : plan.value.frames)
            payloads.push_back(id + payload);
        EXPECT_EQ(payloads, c.payloads);
    }
}

TEST(Chapters, TitleIsWrittenFirst)
{
    const std::string apic = frame("APIC", "\x00image/png\x00\x03\x00PNG"s);
    const Tag tag = parsed(tagOf(4, {frame("CHAP", chapPayload("c", 0, 1, kNone, kNone, apic + titleSub("T")))}));
    Value records = chapters::inspect(tag)["records"];
    records[0]["title"] = "New";
    const auto plan = chapters::rewrite(tag, records);
    ASSERT_TRUE(plan.ok()) << plan.error;
    ASSERT_EQ(plan.value.frames.size(), 1u);
    EXPECT_EQ(plan.value.frames[0].second, chapPayload("c", 0, 1, kNone, kNone, titleSub("New") + apic));
    // Version 3 writes the title in UTF-16 with a plain size.
    const Tag v3 = parsed(tagOf(3, {frame("CHAP", chapPayload("c", 0, 1, kNone, kNone), 3)}));
    Value v3Records = chapters::inspect(v3)["records"];
    v3Records[0]["title"] = "A";
    v3Records[0]["titlePresent"] = true;
    EXPECT_EQ(chapters::rewrite(v3, v3Records).value.frames.at(0).second,
              chapPayload("c", 0, 1, kNone, kNone, "TIT2\0\0\0\x05\0\0\x01\xFF\xFE" "A\0"s));
}

// A version-4 tag of exactly `length` bytes holding one CHAP with the given
// offsets, padded with zeros.
std::string chapterTagOfLength(std::size_t length, std::uint32_t startOffset, std::uint32_t endOffset,
                               std::uint8_t status = 0)
{
    const std::string chap = frame("CHAP", chapPayload("c", 0, 1, startOffset, endOffset), 4, status);
    return tagOf(4, {chap}, length - 10 - chap.size());
}

TEST(Chapters, LeadingMovesOffsets)
{
    Tag old;
    old.audio_offset = 4096;
    old.frames.push_back(makeFrame("CHAP", chapPayload("c", 0, 1, 4096, kNone)));
    struct Case {
        const char* name;
        std::size_t newLength;
        std::uint32_t startOffset;
        std::uint32_t endOffset;
        std::uint8_t status;
        std::string_view error;
        std::uint32_t wantStart;
        std::uint32_t wantEnd;
    };
    const Case kCases[] = {
        {"growth moves the first audio byte", 5120, 4096, kNone, 0, "", 5120, kNone},
        {"shrinkage moves back", 3996, 5000, 6000, 0, "", 4900, 5900},
        {"offset inside the old tag", 5120, 4000, kNone, 0, "Chapter byte offset points inside original metadata", 0, 0},
        {"landing on the ignore value", 4098, 0xFFFF'FFFD, kNone, 0, "Relocated chapter offset collides with ignore sentinel", 0, 0},
        {"past 32 bits", 4099, 0xFFFF'FFFD, kNone, 0, "Relocated chapter byte offset overflows", 0, 0},
        {"flagged chapter", 5120, 4096, kNone, 0x40, "Cannot relocate flagged chapter data", 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string bytes = chapterTagOfLength(c.newLength, c.startOffset, c.endOffset, c.status);
        const auto moved = chapters::leading(old, bytes);
        EXPECT_EQ(moved.error, c.error);
        if (!c.error.empty())
            continue;
        const auto chap = parse(bytes).value.frames.at(0);
        EXPECT_EQ(chap.payload().substr(10, 8), bigEndianBytes(c.wantStart) + bigEndianBytes(c.wantEnd));
    }
    // The same length: nothing is parsed, so even garbage passes untouched.
    std::string same(4096, '\x7F');
    EXPECT_TRUE(chapters::leading(old, same).ok());
    EXPECT_EQ(same, std::string(4096, '\x7F'));
    // A tag without chapter frames moves nothing either.
    Tag plain;
    plain.audio_offset = 100;
    std::string other(7, 'x');
    EXPECT_TRUE(chapters::leading(plain, other).ok());
}

TEST(Chapters, RelocateThroughDsdiffEdits)
{
    const std::vector<chapters::SoundSpan> spans = {{1000, 5000}};
    const std::vector<chapters::SoundSpan> wide = {{0, 0xFFFF'FFFF}};
    const std::vector<chapters::Replacement> grow = {{100, 10, 30}};
    struct Case {
        const char* name;
        std::vector<chapters::SoundSpan> spans;
        std::vector<chapters::Replacement> mapping;
        std::uint32_t offset;
        std::string_view error;
        std::uint32_t want;
    };
    const Case kCases[] = {
        {"first byte of the sound data", spans, grow, 1012, "", 1032},
        {"last byte of the sound data", spans, grow, 6012, "", 6032},
        {"just before the sound data", spans, grow, 1011, "DFF chapter byte offset lies outside sound payload", 0},
        {"just after the sound data", spans, grow, 6013, "DFF chapter byte offset lies outside sound payload", 0},
        {"no spans", {}, grow, 1012, "DFF chapter byte offset lies outside sound payload", 0},
        {"before a replacement's end", wide, grow, 109, "", 109},
        {"at a replacement's end", wide, grow, 110, "", 130},
        {"exactly 2^32", wide, {{0, 0, 0x100}}, 0xFFFF'FF00, "DFF chapter offset overflows", 0},
        {"beyond 2^32", wide, {{0, 0, 0x101}}, 0xFFFF'FF00, "DFF relocated offset exceeds bounds", 0},
        {"onto the ignore value", wide, {{0, 0, 0xFF}}, 0xFFFF'FF00, "Relocated chapter offset collides with ignore sentinel", 0},
        {"below zero wraps far out", wide, {{0, 20, 0}, {0, 20, 0}}, 20, "DFF relocated offset exceeds bounds", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string bytes = tagOf(4, {frame("CHAP", chapPayload("c", 0, 1, c.offset, kNone))});
        const auto moved = chapters::relocate(bytes, c.spans, c.mapping);
        EXPECT_EQ(moved.error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(parse(bytes).value.frames.at(0).payload().substr(10, 4), bigEndianBytes(c.want));
        }
    }
    std::string unset = tagOf(4, {frame("CHAP", chapPayload("c", 0, 1, kNone, kNone))});
    EXPECT_TRUE(chapters::relocate(unset, {}, {}).ok());
}

std::string chapterJson(std::string_view id, int index, int start, bool readOnly = false)
{
    return R"({"sourceIndex":)" + std::to_string(index) + R"(,"readOnly":)" + (readOnly ? "true" : "false")
         + R"(,"elementId":")" + std::string(id) + R"(","kind":"chapter","startTime":)" + std::to_string(start)
         + R"(,"endTime":)" + std::to_string(start + 1)
         + R"(,"startOffset":null,"endOffset":null,"title":"","titlePresent":false,"extraFrames":""})";
}

std::string manyChapters(int count)
{
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += ",";
        out += chapterJson(numbered("c", i), i, i);
    }
    return out + "]";
}

TEST(Chapters, RepairPlans)
{
    const std::string oldToc =
        R"({"sourceIndex":0,"readOnly":false,"elementId":"t","kind":"toc","topLevel":true,"ordered":true,"children":["A"],"title":"","titlePresent":false,"extraFrames":""})";
    const std::string three =
        "[" + oldToc + "," + chapterJson("A", 1, 30) + "," + chapterJson("B", 2, 10) + "," + chapterJson("C", 3, 10) + "]";
    const std::string contentsTail = R"(","title":"Contents","titlePresent":true,"extraFrames":"","topLevel":true,"ordered":true,"children":)";
    struct Case {
        const char* name;
        std::string records;
        std::string remove;
        bool rebuild;
        std::string want;  // the plan as compact JSON, or the failure sentence
    };
    const Case kCases[] = {
        {"rebuild sorts by start time", three, "[]", true,
         R"({"records":[)" + chapterJson("B", 2, 10) + "," + chapterJson("C", 3, 10) + "," + chapterJson("A", 1, 30)
             + R"(,{"kind":"toc","elementId":"resonel-contents-1)" + contentsTail + R"(["B","C","A"]}],)"
             + R"("removed":[{"sourceIndex":0,"record":)" + oldToc
             + R"(,"cause":"Contents reconstruction replaces the complete old TOC, including its nested metadata"}],"rebuildContents":true})"},
        {"explicit removal without rebuilding", three, "[3]", false,
         "{\"records\":[" + oldToc + "," + chapterJson("A", 1, 30) + "," + chapterJson("B", 2, 10)
             + R"(],"removed":[{"sourceIndex":3,"record":)" + chapterJson("C", 3, 10)
             + R"(,"cause":"Explicit removal"}],"rebuildContents":false})"},
        {"generated ID skips a taken one", "[" + chapterJson("resonel-contents-1", 4, 0) + "]", "[]", true,
         "{\"records\":[" + chapterJson("resonel-contents-1", 4, 0)
             + R"(,{"kind":"toc","elementId":"resonel-contents-2)" + contentsTail
             + R"(["resonel-contents-1"]}],"removed":[],"rebuildContents":true})"},
        {"nothing kept builds no TOC", "[" + oldToc + "]", "[]", true,
         R"({"records":[],"removed":[{"sourceIndex":0,"record":)" + oldToc
             + R"(,"cause":"Contents reconstruction replaces the complete old TOC, including its nested metadata"}],"rebuildContents":true})"},
        {"510 chapters are too many to group", manyChapters(510), "[]", true,
         "Rebuilt contents would exceed the 512-record limit"},
        {"513 records", manyChapters(513), "[]", false, "Repair requires all chapter records within the 512-record limit"},
        {"removal named twice", three, "[3,3]", false, "Unknown or repeated repair removal ordinal"},
        {"removal of no record", three, "[9]", false, "Unknown or repeated repair removal ordinal"},
        {"removal not an ordinal", three, R"(["3"])", false, "Repair removals must be source ordinals"},
        {"removals missing", three, "null", false, "Repair removals must be an array of at most 512 source ordinals"},
        {"ordinal above 65535", "[" + chapterJson("A", 65536, 0) + "]", "[]", false, "Invalid inspected chapter ordinal"},
        {"ordinal twice", "[" + chapterJson("A", 1, 0) + "," + chapterJson("B", 1, 0) + "]", "[]", false,
         "Invalid inspected repair source"},
        {"readOnly missing", R"([{"sourceIndex":1,"kind":"chapter","elementId":"A"}])", "[]", false,
         "Invalid inspected repair source"},
        {"protected record kept while rebuilding", R"([{"sourceIndex":1,"kind":"chapter","readOnly":true,"reason":"x"}])",
         "[]", true, "Remove or resolve protected chapter records before rebuilding contents"},
        {"protected record removed", R"([{"sourceIndex":1,"kind":"chapter","readOnly":true,"reason":"x"}])", "[1]", true,
         R"({"records":[],"removed":[{"sourceIndex":1,"record":{"sourceIndex":1,"kind":"chapter","readOnly":true,"reason":"x"},"cause":"Explicit removal"}],"rebuildContents":true})"},
        {"duplicate chapter IDs", "[" + chapterJson("A", 1, 0) + "," + chapterJson("A", 2, 0) + "]", "[]", true,
         "Choose which duplicate chapter ID to retain before rebuilding contents"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto plan = chapters::repair_plan(json(c.records), json(c.remove), c.rebuild);
        EXPECT_EQ(plan.ok() ? structured::writeJson(plan.value) : plan.error, c.want);
    }

    const auto grouped = chapters::repair_plan(json(manyChapters(300)), Value::array(), true);
    ASSERT_TRUE(grouped.ok()) << grouped.error;
    const Value& records = grouped.value["records"];
    ASSERT_EQ(records.size(), 303u);
    EXPECT_EQ(records[300]["elementId"], "resonel-contents-1");
    EXPECT_EQ(records[300]["children"].size(), 255u);
    EXPECT_EQ(records[300]["topLevel"], false);
    EXPECT_EQ(records[301]["elementId"], "resonel-contents-2");
    EXPECT_EQ(records[301]["children"].size(), 45u);
    EXPECT_EQ(records[302]["elementId"], "resonel-contents-3");
    EXPECT_EQ(records[302]["topLevel"], true);
    EXPECT_EQ(structured::writeJson(records[302]["children"]), R"(["resonel-contents-1","resonel-contents-2"])");
}

TEST(Chapters, RepairOfAProtectedGraph)
{
    const Tag tag = parsed(tagOf(4, {frame("CTOC", ctocPayload("t", 3, {"a"}), 4, 0x40),
                                     frame("CHAP", chapPayload("a", 0, 1, kNone, kNone), 4, 0x40),
                                     frame("CHAP", chapPayload("b", 5, 9, kNone, kNone))}));
    const Value source = chapters::inspect(tag)["records"];
    ASSERT_EQ(chapters::inspect(tag)["writable"], false);
    const auto request = [&](std::string_view extra) {
        Value r = Value::object();
        r["source"] = source;
        r["remove"] = Value::array({1});
        r["rebuildContents"] = true;
        r["reviewed"] = true;
        if (!extra.empty())
            r.merge_patch(json(extra));
        return r;
    };
    const auto plan = chapters::repair_plan(source, Value::array({1}), true);
    ASSERT_TRUE(plan.ok()) << plan.error;
    const Value target = plan.value["records"];

    const auto repaired = chapters::repair(tag, request(""), target);
    ASSERT_TRUE(repaired.ok()) << repaired.error;
    EXPECT_EQ(repaired.value.dropped, (std::set<std::size_t>{0, 1}));
    ASSERT_EQ(repaired.value.frames.size(), 1u);
    EXPECT_EQ(repaired.value.frames[0].first, "CTOC");
    EXPECT_EQ(repaired.value.frames[0].second, ctocPayload("resonel-contents-1", 3, {"b"}, titleSub("Contents")));

    struct Case {
        const char* name;
        Value request;
        Value target;
        std::string_view error;
    };
    Value stale = request("");
    stale["source"].erase(2);
    Value threeMembers = request("");
    threeMembers.erase("reviewed");
    const Case kCases[] = {
        {"not an object", Value::array(), target, "Chapter repair must be an object"},
        {"three members", threeMembers, target,
         "Chapter repair requires source/remove/rebuildContents and explicit reviewed approval"},
        {"not reviewed", request(R"({"reviewed":false})"), target,
         "Chapter repair requires source/remove/rebuildContents and explicit reviewed approval"},
        {"stale source", stale, target, "Chapter repair source is incomplete or changed; review again"},
        {"rebuild choice as text", request(R"({"rebuildContents":"yes"})"), target, "Rebuild choice must be boolean"},
        {"target differs", request(""), Value::array(), "Chapter repair differs from the approved complete target"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chapters::repair(tag, c.request, c.target).error, c.error);
    }
}

} // namespace
} // namespace fenk_tagloom
