#include "rich.h"

#include "base64.h"
#include "chapter_builder.h"
#include "id3_builder.h"
#include "image_builder.h"
#include "lib.h"
#include "rich_internal.h"
#include "structured.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace fenk_tagloom {
namespace {

using namespace fenk_tagloom::testing;
using namespace std::string_literals;
using structured::Value;

std::vector<std::string> framesOf(std::string_view bytes)
{
    std::vector<std::string> out;
    for (const auto& f : parse(bytes).value.frames)
        out.push_back(f.raw);
    return out;
}

std::string newPicture(std::string_view mime, std::string_view type, std::string_view image,
                       std::string_view description = "Front")
{
    return R"({"mime":")" + std::string(mime) + R"(","type":)" + std::string(type) + R"(,"description":")"
         + std::string(description) + R"(","data":")" + base64::encode(image) + "\"}";
}

const std::string kPng = pngImage(2, 3);
const std::string F0 = frame("TIT2", textPayload("Song"));
const std::string F1 = frame("TPE1", textPayload("Art"));
const std::string F2 = frame("COMM", "\x03" "eng\x00" "c"s);
const std::string F3 = frame("COMM", "\x03" "eng" "x\x00" "k"s);
const std::string F4 = frame("TXXX", "\x03" "MOOD\x00" "calm"s);
const std::string F5 = frame("APIC", apic("image/png", 3, "", kPng));
const std::string F6 = frame("TXXX", "\x03" "catalognumber\x00" "123"s);

TEST(RichEdit, FramesWritten)
{
    const std::string base = tagOf(4, {F0, F1, F2, F3, F4, F5, F6}, 20);
    const Tag tag = parsed(base);
    const std::string artwork = structured::writeJson(rich::inspect(tag)["artwork"]);
    struct Case {
        const char* name;
        std::string edits;
        std::vector<std::string> frames;
    };
    const Case kCases[] = {
        {"empty edit keeps every frame", "{}", {F0, F1, F2, F3, F4, F5, F6}},
        {"same title with spaces changes nothing", R"({"title":" Song "})", {F0, F1, F2, F3, F4, F5, F6}},
        {"empty title removes it", R"({"title":""})", {F1, F2, F3, F4, F5, F6}},
        {"new title goes last", R"({"title":"New"})", {F1, F2, F3, F4, F5, F6, frame("TIT2", textPayload("New"))}},
        {"values win over the plain field", R"({"title":"X","__values":{"title":["A","B"]}})",
         {F1, F2, F3, F4, F5, F6, frame("TIT2", "\x03" "A\x00" "B"s)}},
        {"values equal to the current list", R"({"__values":{"artist":["Art"]}})", {F0, F1, F2, F3, F4, F5, F6}},
        {"comment keeps described comments", R"({"comment":"n"})",
         {F0, F1, F3, F4, F5, F6, frame("COMM", "\x03" "eng\x00" "n"s)}},
        {"catalog replaces carriers in any case", R"({"catalog":"9"})",
         {F0, F1, F2, F3, F4, F5, frame("TXXX", "\x03" "CATALOGNUMBER\x00" "9"s)}},
        {"custom name in another case adds an entry", R"({"__custom":{"mood":["x"]}})",
         {F0, F1, F2, F3, F4, F5, F6, frame("TXXX", "\x03" "mood\x00" "x"s)}},
        {"empty custom list removes the entry", R"({"__custom":{"MOOD":[]}})", {F0, F1, F2, F3, F5, F6}},
        {"empty custom list for an absent entry", R"({"__custom":{"NONE":[]}})", {F0, F1, F2, F3, F4, F5, F6}},
        {"custom list", R"({"__custom":{"NEW":["a","b"]}})",
         {F0, F1, F2, F3, F4, F5, F6, frame("TXXX", "\x03" "NEW\x00" "a\x00" "b"s)}},
        {"no artwork", R"({"__artwork":[]})", {F0, F1, F2, F3, F4, F6}},
        {"artwork as inspected", R"({"__artwork":)" + artwork + "}", {F0, F1, F2, F3, F4, F5, F6}},
        {"new picture replaces the old", R"({"__artwork":[)" + newPicture("image/png", "4", kPng, "Back") + "]}",
         {F0, F1, F2, F3, F4, F6, frame("APIC", apic("image/png", 4, "Back", kPng))}},
        {"field, custom and picture order",
         R"({"__artwork":[)" + newPicture("image/png", "0", kPng, "") + R"(],"__custom":{"K":["v"]},"title":"T","album":"Al"})",
         {F1, F2, F3, F4, F6, frame("TIT2", textPayload("T")), frame("TALB", textPayload("Al")),
          frame("TXXX", "\x03K\x00v"s), frame("APIC", apic("image/png", 0, "", kPng))}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto written = rich::rewrite(tag, json(c.edits));
        ASSERT_TRUE(written.ok()) << written.error;
        EXPECT_EQ(framesOf(written.value), c.frames);
        std::size_t body = 0;
        for (const auto& f : c.frames)
            body += f.size();
        EXPECT_EQ(written.value.size(), 10 + body) << "no padding is carried over";
    }
}

TEST(RichEdit, Refusals)
{
    const Tag tag = parsed(tagOf(4, {F0, F1, F2, F3, F4, F5, F6}));
    std::string manyCustom = "{";
    for (int i = 0; i < 129; ++i) {
        manyCustom += i > 0 ? ",\"" : "\"";
        manyCustom += numbered("K", i);
        manyCustom += "\":[\"v\"]";
    }
    manyCustom += "}";
    std::string manyPictures = "[";
    for (int i = 0; i < 65; ++i)
        manyPictures += i ? ",{}" : "{}";
    manyPictures += "]";
    const std::string kImage = "Use a PNG or JPEG up to 8 MiB, 4096 pixels per side and 16 megapixels";
    struct Case {
        const char* name;
        std::string edits;
        std::string error;
    };
    const Case kCases[] = {
        {"unknown field", R"({"rating":"5"})", "Unknown metadata field: rating"},
        {"field not a string", R"({"title":5})", "Metadata fields must be strings"},
        {"NUL in a field", R"({"title":"a\u0000b"})", "Invalid metadata text"},
        {"field over 65536 bytes", R"({"title":")" + std::string(65537, 'x') + "\"}", "Invalid metadata text"},
        {"values not an object", R"({"__values":[]})", "__values must be an object"},
        {"single-value field as a list", R"({"__values":{"year":["1","2"]}})",
         "year: multiple-value editing unavailable for this tag"},
        {"bad value list", R"({"__values":{"title":[""]}})", "Each value must contain 1–4096 characters and no NUL"},
        {"custom not an object", R"({"__custom":"x"})", "__custom must be an object"},
        {"129 custom edits", R"({"__custom":)" + manyCustom + "}", "At most 128 custom edits are supported"},
        {"reserved custom name", R"({"__custom":{"BARCODE":["1"]}})", "Use the dedicated field for catalog/barcode"},
        {"reserved custom name in lower case", R"({"__custom":{"barcode":["1"]}})", "Use the dedicated field for catalog/barcode"},
        {"custom name with a space around", R"({"__custom":{" K":["1"]}})",
         "Custom names must contain 1–128 characters without surrounding spaces or control characters"},
        {"artwork not an array", R"({"__artwork":{}})", "Artwork must be an array"},
        {"65 pictures", R"({"__artwork":)" + manyPictures + "}", "At most 64 pictures are supported"},
        {"picture type 21", R"({"__artwork":[)" + newPicture("image/png", "21", kPng) + "]}", "Invalid picture type"},
        {"picture type 3.0", R"({"__artwork":[)" + newPicture("image/png", "3.0", kPng) + "]}", "Invalid picture type"},
        {"picture type -1", R"({"__artwork":[)" + newPicture("image/png", "-1", kPng) + "]}", "Invalid picture type"},
        {"picture labelled image/jpg", R"({"__artwork":[)" + newPicture("image/jpg", "3", jpegImage(2, 2)) + "]}", kImage},
        {"PNG 4097 wide", R"({"__artwork":[)" + newPicture("image/png", "3", pngImage(4097, 1)) + "]}", kImage},
        {"picture without MIME", R"({"__artwork":[{"type":3}]})", "Picture MIME required"},
        {"picture without description", R"({"__artwork":[{"mime":"image/png","type":3}]})", "Picture description required"},
        {"picture description with NUL", R"({"__artwork":[{"mime":"image/png","type":3,"description":"a\u0000"}]})",
         "Invalid picture description"},
        {"picture without data", R"({"__artwork":[{"mime":"image/png","type":3,"description":""}]})", "Picture exceeds bounds"},
        {"picture data with white space",
         R"({"__artwork":[{"mime":"image/png","type":3,"description":"","data":"iVBO Rw=="}]})", "Invalid picture encoding"},
        {"repair without target", R"({"__chapterRepair":{}})", "Chapter repair requires its complete approved target"},
        {"lyrics not an array", R"({"__lyrics":{}})", "__lyrics must be an array"},
        {"chapters not an array", R"({"__chapters":{}})", "__chapters must be an array"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rich::rewrite(tag, json(c.edits)).error, c.error);
    }

    const Tag flagged = parsed(tagOf(4, {F0, frame("TXXX", "\x03K\x00v"s, 4, 0x40), frame("TPE2", textPayload("A"), 4, 0x40)}));
    EXPECT_EQ(rich::rewrite(flagged, json(R"({"catalog":"1"})")).error, "Flagged CATALOGNUMBER cannot be edited");
    EXPECT_EQ(rich::rewrite(flagged, json(R"({"albumArtist":"B"})")).error, "Flagged TPE2 cannot be edited");
    EXPECT_EQ(rich::rewrite(flagged, json(R"({"__custom":{"X":["1"]}})")).error,
              "Opaque/flagged user text prevents custom editing; original preserved");
    EXPECT_TRUE(rich::rewrite(flagged, json(R"({"title":"T"})")).ok());
}

TEST(RichEdit, Version3)
{
    const Tag tag = parsed(tagOf(3, {frame("TDRC", "\x00" "2001"s, 3), frame("TYER", "\x00" "2002"s, 3),
                                     frame("TPE1", "\x00" "A"s, 3)}));
    const auto written = rich::rewrite(tag, json(R"({"year":"1999","comment":"x"})"));
    ASSERT_TRUE(written.ok()) << written.error;
    EXPECT_EQ(framesOf(written.value),
              (std::vector<std::string>{frame("TPE1", "\x00" "A"s, 3),
                                        frame("TYER", "\x01\xFF\xFE" "1\x00" "9\x00" "9\x00" "9\x00"s, 3),
                                        frame("COMM", "\x01" "eng\xFF\xFE\x00\x00\xFF\xFE" "x\x00"s, 3)}));
    EXPECT_EQ(rich::rewrite(tag, json(R"({"__values":{"title":["A","B"]}})")).error,
              "title: multiple-value editing unavailable for this tag");
    EXPECT_EQ(rich::rewrite(tag, json(R"({"__custom":{"K":["a","b"]}})")).error,
              "ID3v2.3 custom fields support one value; explicit conversion is required for lists");
    EXPECT_EQ(framesOf(rich::rewrite(tag, json(R"({"__custom":{"K":["a"]}})")).value).back(),
              frame("TXXX", "\x01\xFF\xFE" "K\x00\x00\x00\xFF\xFE" "a\x00"s, 3));
    // A stream without a tag gets a version-4 tag.
    EXPECT_EQ(rich::rewrite(parsed("\xFF\xFB"), json(R"({"title":"A"})")).value,
              bytes({0x49, 0x44, 0x33, 0x04, 0, 0, 0, 0, 0, 0x0C, 0x54, 0x49, 0x54, 0x32, 0, 0, 0, 2, 0, 0, 3, 0x41}));
}

TEST(RichEdit, PicturesKeptMovedAndBounded)
{
    const std::string second = frame("APIC", apic("image/jpeg", 4, "b", jpegImage(3, 3)));
    const Tag tag = parsed(tagOf(4, {F5, F0, second}));
    Value artwork = rich::inspect(tag)["artwork"];
    Value reversed = Value::array({artwork[1], artwork[0]});
    Value edits = Value::object();
    edits["__artwork"] = reversed;
    EXPECT_EQ(framesOf(rich::rewrite(tag, edits).value), (std::vector<std::string>{F0, second, F5}));

    // A placeholder of an unreadable picture keeps that frame as stored.
    const std::string flaggedPicture = frame("APIC", apic("image/png", 3, "", kPng), 4, 0x40);
    const Tag withFlagged = parsed(tagOf(4, {flaggedPicture, F0}));
    Value kept = Value::object();
    kept["__artwork"] = rich::inspect(withFlagged)["artwork"];
    kept["title"] = "New";
    EXPECT_EQ(framesOf(rich::rewrite(withFlagged, kept).value),
              (std::vector<std::string>{flaggedPicture, frame("TIT2", textPayload("New"))}));

    // Large images are built as values directly: the JSON text of several
    // MiB of base64 would only slow the test down.
    const auto pictures = [](std::initializer_list<std::size_t> imageSizes) {
        Value edit = Value::object();
        edit["__artwork"] = Value::array();
        for (const std::size_t size : imageSizes) {
            Value item = Value::object();
            item["mime"] = "image/png";
            item["type"] = 3;
            item["description"] = "";
            item["data"] = base64::encode(pngImage(2, 2, size - 33));
            edit["__artwork"].push_back(std::move(item));
        }
        return edit;
    };
    constexpr std::size_t kMiB = 1024 * 1024;
    EXPECT_EQ(rich::rewrite(tag, pictures({9 * kMiB})).error,
              "Use a PNG or JPEG up to 8 MiB, 4096 pixels per side and 16 megapixels");
    EXPECT_EQ(rich::rewrite(tag, pictures({6 * kMiB, 6 * kMiB, 6 * kMiB})).error, "Artwork exceeds 16 MiB");
    EXPECT_EQ(rich::rewrite(tag, pictures({8 * kMiB, 8 * kMiB})).error, "Rewritten tag exceeds 16 MiB");
}

TEST(RichEdit, LyricsAndChaptersGoLast)
{
    const std::string chap = frame("CHAP", chapPayload("a", 0, 1, 0xFFFF'FFFF, 0xFFFF'FFFF));
    const std::string base = tagOf(4, {F0, chap}, 500);
    const Tag tag = parsed(base);
    Value edits = json(R"({"__lyrics":[{"kind":"plain","language":"eng","description":"","text":"la"}],"title":"T"})");
    Value chapters = rich::inspect(tag)["chapters"];
    chapters.push_back(json(
        R"({"kind":"chapter","elementId":"b","startTime":1,"endTime":2,"startOffset":null,"endOffset":null,"title":"","titlePresent":false,"extraFrames":""})"));
    edits["__chapters"] = chapters;
    const auto written = rich::rewrite(tag, edits);
    ASSERT_TRUE(written.ok()) << written.error;
    EXPECT_EQ(framesOf(written.value),
              (std::vector<std::string>{chap, frame("TIT2", textPayload("T")),
                                        frame("CHAP", chapPayload("b", 1, 2, 0xFFFF'FFFF, 0xFFFF'FFFF)),
                                        frame("USLT", "\x03" "eng\x00" "la"s)}));
    EXPECT_EQ(written.value.size(), base.size()) << "a chaptered tag keeps its length, padded with zeros";
    const auto empty = rich::rewrite(tag, Value::object());
    EXPECT_EQ(empty.value.size(), base.size());
    EXPECT_EQ(framesOf(empty.value), (std::vector<std::string>{F0, chap}));
}

TEST(RichEdit, ReadBackRefusesWhatDoesNotMatch)
{
    const std::string title = frame("TIT2", textPayload("A"));
    const std::string written = tagOf(4, {F1, title});
    const rich::FieldEdit edit{&rich::kFieldTable[0], {"A"}};
    const rich::CustomEdit custom{"K", {}};
    const std::string kReadBack = "Rewritten tag did not read back as edited; original preserved";
    struct Case {
        const char* name;
        std::string written;
        std::vector<std::string> planned;
        std::vector<rich::FieldEdit> fields;
        std::vector<rich::CustomEdit> customs;
        std::string error;
    };
    const Case kCases[] = {
        {"as planned", written, {F1, title}, {edit}, {custom}, ""},
        {"a frame missing", tagOf(4, {title}), {F1, title}, {edit}, {}, kReadBack},
        {"frames in another order", tagOf(4, {title, F1}), {F1, title}, {edit}, {}, kReadBack},
        {"field reads another value", written, {F1, title}, {{&rich::kFieldTable[0], {"B"}}}, {}, kReadBack},
        {"custom entry not written", written, {F1, title}, {}, {{"K", {"v"}}}, kReadBack},
        {"tag does not parse", "ID3\x04\0\0\0\0\0\x05" "TIT2\0"s, {}, {}, {}, kReadBack},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rich::readBack(c.written, c.planned, c.fields, c.customs).error, c.error);
    }
}

TEST(RichEntry, Frame)
{
    const std::string tag = tagOf(4, {F0, F1}, 4);
    const std::string inspection = structured::writeJson(rich::inspect(parsed(tag)));
    const std::string edits = R"({"title":"New"})";
    const std::string gcfEdits = structured::encode(json(edits), 1).value;
    ASSERT_EQ(gcfEdits.substr(0, 3), "GCF");
    const std::string newTag = tagOf(4, {F1, frame("TIT2", textPayload("New"))});
    const std::string flagged = tagOf(4, {frame("TIT2", textPayload("T"), 4, 0, 1)});
    static const unsigned char kSome[] = "x";
    struct Case {
        const char* name;
        const unsigned char* tag;
        std::size_t tagLength;
        const unsigned char* edits;
        std::size_t editsLength;
        std::string document;
        std::string raw;
    };
    const Case kCases[] = {
        {"inspection only", bytePointer(tag), tag.size(), nullptr, 0, inspection, ""},
        {"edit answers the tag as read", bytePointer(tag), tag.size(), bytePointer(edits), edits.size(), inspection, newTag},
        {"edits as GCF", bytePointer(tag), tag.size(), bytePointer(gcfEdits), gcfEdits.size(), inspection, newTag},
        {"null tag", nullptr, 0, nullptr, 0, R"({"ok":false,"error":"Invalid rich metadata span"})", ""},
        {"tag over 16 MiB + 10", bytePointer(tag), 16'777'227, nullptr, 0, R"({"ok":false,"error":"Invalid rich metadata span"})", ""},
        {"edits over 32 MiB", bytePointer(tag), tag.size(), kSome, 33'554'433, R"({"ok":false,"error":"Invalid rich metadata span"})", ""},
        {"null edits with a length", bytePointer(tag), tag.size(), nullptr, 3, R"({"ok":false,"error":"Invalid rich metadata span"})", ""},
        {"empty edits text", bytePointer(tag), tag.size(), kSome, 0,
         R"({"ok":false,"error":")" + structured::decode_bounded("", 64).error + "\"}", ""},
        {"edits not an object", bytePointer(tag), tag.size(), bytePointer("[1]"), 3, R"({"ok":false,"error":"Edits must be an object"})", ""},
        {"faulty edit", bytePointer(tag), tag.size(), bytePointer(R"({"rating":"1"})"), 14,
         R"({"ok":false,"error":"Unknown metadata field: rating"})", ""},
        {"faulty tag wins over faulty edits", bytePointer(flagged), flagged.size(), bytePointer("[1]"), 3,
         R"({"ok":false,"error":"Flagged editable ID3 frames are unsupported; original file was preserved"})", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Delivery d;
        fenk_tagloom_rich(c.tag, c.tagLength, c.edits, c.editsLength, collectDelivery, &d);
        EXPECT_EQ(d.calls, 1);
        EXPECT_EQ(d.document, c.document);
        EXPECT_EQ(d.raw, c.raw);
    }
    fenk_tagloom_rich(bytePointer(tag), tag.size(), nullptr, 0, nullptr, nullptr);
}

// Every custom edit looks the tag's entries up in one map built per edit, so
// the most edits on a large tag cost a few inspections, not one per edit.
// The two are timed in alternate rounds so that a load on the machine falls
// on both alike.
TEST(RichEdit, ManyCustomEditsOnALargeTagCostAFewInspections)
{
    const std::string filler(1000, 'v');
    std::string body;
    std::vector<std::string> want;
    std::vector<std::string> edited;
    std::string edits = R"({"__custom":{)";
    for (int i = 0; i < 4096; ++i) {
        std::string other = frame("TXXX", "\x03" + numbered("F", i) + '\0' + filler);
        body += other;
        want.push_back(std::move(other));
        if (i % 32 != 0)
            continue;
        const int e = i / 32;
        body += frame("TXXX", "\x03" + numbered("D", e) + "\0old"s);
        edited.push_back(frame("TXXX", "\x03" + numbered("D", e) + "\0new\0"s + numbered("n", e)));
        edits += (e > 0 ? ",\"" : "\"") + numbered("D", e) + R"(":["new",")" + numbered("n", e) + "\"]";
    }
    edits += "}}";
    ASSERT_EQ(edited.size(), rich::kMaxCustomEdits);
    want.insert(want.end(), edited.begin(), edited.end());
    std::string bytes = "ID3\x04\0\0"s + syncsafeBytes(static_cast<std::uint32_t>(body.size()));
    bytes += body;
    const Tag tag = parsed(bytes);
    const Value request = json(edits);

    Result<std::string> written;
    auto editTime = std::chrono::steady_clock::duration::max();
    auto inspectTime = editTime;
    for (int round = 0; round < 5; ++round) {
        auto start = std::chrono::steady_clock::now();
        written = rich::rewrite(tag, request);
        editTime = std::min(editTime, std::chrono::steady_clock::now() - start);
        start = std::chrono::steady_clock::now();
        (void)rich::inspect(tag);
        inspectTime = std::min(inspectTime, std::chrono::steady_clock::now() - start);
    }
    ASSERT_TRUE(written.ok()) << written.error;
    EXPECT_EQ(framesOf(written.value), want);
    EXPECT_LT(editTime, 10 * inspectTime) << std::chrono::duration<double>(editTime).count() << " s against "
                                          << std::chrono::duration<double>(inspectTime).count() << " s to inspect";
}

} // namespace
} // namespace fenk_tagloom
