#include "chapter_builder.h"
#include "chapters.h"
#include "id3_builder.h"
#include "lib.h"
#include "lyrics.h"
#include "structured.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace fenk_tagloom {
namespace {

using namespace fenk_tagloom::testing;
using namespace std::string_literals;
using structured::Value;

constexpr std::uint32_t kNone = 0xFFFFFFFF;

using Entry = void (*)(const unsigned char*, size_t, FenkTagloomResultCallback, void*);

Delivery call(Entry entry, std::string_view request)
{
    Delivery d;
    entry(reinterpret_cast<const unsigned char*>(request.data()), request.size(), collectDelivery, &d);
    EXPECT_EQ(d.calls, 1);
    EXPECT_EQ(d.raw.size(), 0u);
    return d;
}

std::string failed(std::string_view sentence)
{
    return R"({"ok":false,"error":")" + std::string(sentence) + R"("})";
}

constexpr std::string_view kAccepted = R"({"ok":true})";

std::string compact(const Value& value)
{
    return structured::writeJson(value);
}

// A validation request: version, source, the entry's flag and the records.
std::string draft(std::string_view version, std::string_view source, std::string_view flag, std::string_view flagValue,
                  std::string_view records)
{
    return R"({"version":)" + std::string(version) + R"(,"source":)" + std::string(source) + ",\"" + std::string(flag)
         + "\":" + std::string(flagValue) + R"(,"records":)" + std::string(records) + "}";
}

// `count` inspected records with the ordinals 0, 1, 2 and so on.
std::string sourceRecords(int count)
{
    std::string out = "[";
    for (int i = 0; i < count; ++i)
        out += numbered(i > 0 ? R"(,{"readOnly":false,"sourceIndex":)" : R"({"readOnly":false,"sourceIndex":)", i) + "}";
    out += "]";
    return out;
}

TEST(LyricsValidate, Requests)
{
    const Tag tag = parsed(tagOf(4, {frame("USLT", "\x03" "eng" "d\x00" "hello"s),
                                     frame("USLT", "\x03" "deu" "d\x00" "hallo"s)}));
    const std::string source = compact(lyrics::inspect(tag)["records"]);
    const std::string added =
        source.substr(0, source.size() - 1) + R"(,{"kind":"plain","language":"english","description":"x","text":"t"}])";
    const std::string edited = R"([{"kind":"plain","language":"eng","description":"d","sourceIndex":0,"readOnly":false,"text":"bye"}])";
    const auto request = [](std::string_view version, std::string_view src, std::string_view limited,
                            std::string_view records) { return draft(version, src, "limited", limited, records); };
    const std::string sixtyFive = sourceRecords(65);
    struct Case {
        const char* name;
        std::string request;
        std::string document;
    };
    const Case kCases[] = {
        {"the source itself", request("4", source, "false", source), std::string(kAccepted)},
        {"the source itself while limited", request("3", source, "true", source), std::string(kAccepted)},
        {"an edit and a removal", request("4", source, "false", edited), std::string(kAccepted)},
        {"any change while limited", request("4", source, "true", edited), failed(lyrics::kRecordLimit)},
        {"version 2", request("2", source, "false", source), failed("Lyrics ID3 version must be 3 or 4")},
        {"version as a string", request(R"("4")", source, "false", source), failed("Lyrics ID3 version must be 3 or 4")},
        {"65 source records", request("4", sixtyFive, "false", "[]"), failed("Invalid inspected lyric source")},
        {"a source that is no array", request("4", "{}", "false", "[]"), failed("Invalid inspected lyric source")},
        {"limited as a string", request("4", source, R"("no")", source), failed("Lyrics limited must be a boolean")},
        {"source index 65,536", request("4", R"([{"sourceIndex":65536,"readOnly":false}])", "false", "[]"),
         failed("Invalid inspected lyric source index")},
        {"source index 65,535 is an ordinal", request("4", R"([{"sourceIndex":65535,"readOnly":false}])", "false", "[]"),
         std::string(kAccepted)},
        {"a negative source index", request("4", R"([{"sourceIndex":-1,"readOnly":false}])", "false", "[]"),
         failed("Invalid inspected lyric source index")},
        {"a repeated source index",
         request("4", R"([{"sourceIndex":1,"readOnly":false},{"sourceIndex":1,"readOnly":false}])", "false", "[]"),
         failed("Invalid or duplicated inspected lyric source")},
        {"a source without readOnly", request("4", R"([{"sourceIndex":1}])", "false", "[]"),
         failed("Invalid or duplicated inspected lyric source")},
        {"a fifth member", request("4", source, "false", source).substr(0, request("4", source, "false", source).size() - 1) + R"(,"x":1})",
         failed("Use version/source/limited/records for lyric draft validation")},
        {"four members without records", R"({"version":4,"source":[],"limited":false,"record":[]})",
         failed("Use version/source/limited/records for lyric draft validation")},
        {"a misnamed member reads as missing", R"({"versions":4,"source":[],"limited":false,"records":[]})",
         failed("Lyrics ID3 version must be 3 or 4")},
        {"a seven-letter language", request("4", source, "false", added),
         failed("Use a three-letter language code, or XXX for unknown")},
        {"records of another kind", request("4", source, "false", "{}"), failed(lyrics::kNotArray)},
        {"a request that is no object", "[]", failed("Lyrics request must be an object")},
        {"a JSON fault", "{", failed("unexpected end of input at line 1 column 2")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(fenk_tagloom_lyrics_validate, c.request).document, c.document);
    }
}

TEST(ChaptersValidate, Requests)
{
    const Tag tag = parsed(tagOf(4, {frame("CTOC", ctocPayload("toc", 3, {"a"})),
                                     frame("CHAP", chapPayload("a", 0, 1000, kNone, kNone, titleSub("One")))}));
    const Value document = chapters::inspect(tag);
    const std::string source = compact(document["records"]);
    ASSERT_EQ(document["writable"], true);
    Value retitled = document["records"];
    retitled[1]["title"] = "Uno";
    Value noChildren = document["records"];
    noChildren[0]["children"] = Value::array();
    const auto request = [](std::string_view version, std::string_view src, std::string_view writable,
                            std::string_view records) { return draft(version, src, "writable", writable, records); };
    const std::string many = sourceRecords(513);
    struct Case {
        const char* name;
        std::string request;
        std::string document;
    };
    const Case kCases[] = {
        {"the source itself", request("4", source, "false", source), std::string(kAccepted)},
        {"a new title", request("3", source, "true", compact(retitled)), std::string(kAccepted)},
        {"a new title of a protected graph", request("4", source, "false", compact(retitled)),
         failed(chapters::kProtectedGraph)},
        {"a contents without children", request("4", source, "true", compact(noChildren)),
         failed(chapters::kChildCount)},
        {"records under another name", R"({"version":4,"source":[],"writable":true,"draft":[]})",
         failed(chapters::kNotArray)},
        {"version 2", request("2", source, "true", source), failed("Chapter version must be 3 or 4")},
        {"513 source records", request("4", many, "true", "[]"), failed("Invalid inspected chapter source")},
        {"source index 65,536", request("4", R"([{"sourceIndex":65536,"readOnly":false}])", "true", "[]"),
         failed("Invalid inspected chapter ordinal")},
        {"a repeated source index",
         request("4", R"([{"sourceIndex":0,"readOnly":false},{"sourceIndex":0,"readOnly":false}])", "true", "[]"),
         failed("Invalid inspected chapter source")},
        {"readOnly of another kind", request("4", R"([{"sourceIndex":0,"readOnly":1}])", "true", "[]"),
         failed("Invalid inspected chapter source")},
        {"writable as a number", request("4", source, "1", source), failed("Chapter writable must be boolean")},
        {"three members", R"({"version":4,"source":[],"writable":true})",
         failed("Use version/source/writable/records for chapter validation")},
        {"a request that is no object", "7", failed("Chapter validation needs an object")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(fenk_tagloom_chapters_validate, c.request).document, c.document);
    }
}

TEST(ChaptersRepairReview, Requests)
{
    const Tag tag = parsed(tagOf(4, {frame("CHAP", chapPayload("a", 0, 1000, kNone, kNone)),
                                     frame("CHAP", chapPayload("b", 1000, 2000, kNone, kNone))}));
    const Value records = chapters::inspect(tag)["records"];
    const std::string source = compact(records);
    struct Case {
        const char* name;
        std::string request;
        std::string document;
    };
    const Case kCases[] = {
        {"an explicit removal",
         R"({"source":)" + source + R"(,"remove":[1],"rebuildContents":false})",
         R"({"records":[)" + compact(records[0]) + R"(],"removed":[{"sourceIndex":1,"record":)" + compact(records[1])
             + R"(,"cause":"Explicit removal"}],"rebuildContents":false,"ok":true})"},
        {"a fourth member", R"({"source":)" + source + R"(,"remove":[],"rebuildContents":false,"reviewed":true})",
         failed("Use source/remove/rebuildContents for repair review")},
        {"a source that is no array", R"({"source":{},"remove":[],"rebuildContents":false})",
         failed("Complete inspected source records are required")},
        {"a rebuild choice of another kind", R"({"source":[],"remove":[],"rebuildContents":"yes"})",
         failed("Rebuild choice must be boolean")},
        {"removals under another name", R"({"source":[],"removals":[],"rebuildContents":false})",
         failed(chapters::kRemovalsArray)},
        {"an unknown removal", R"({"source":)" + source + R"(,"remove":[5],"rebuildContents":false})",
         failed(chapters::kRemovalUnknown)},
        {"a request that is no object", R"("x")", failed("Chapter repair review must be an object")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(fenk_tagloom_chapters_repair_review, c.request).document, c.document);
    }
}

TEST(DraftEntries, Spans)
{
    struct Case {
        const char* name;
        Entry entry;
        std::size_t tooLong;
        std::string sentence;
    };
    const Case kCases[] = {
        {"lyrics", fenk_tagloom_lyrics_validate, 33'554'433, "Invalid lyrics validation span"},
        {"chapter validation", fenk_tagloom_chapters_validate, 50'331'649, "Invalid chapter validation span"},
        {"repair review", fenk_tagloom_chapters_repair_review, 50'331'649, "Invalid chapter repair span"},
    };
    const std::string request = "{}";
    const auto* bytes = reinterpret_cast<const unsigned char*>(request.data());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Delivery d;
        c.entry(nullptr, 0, collectDelivery, &d);
        EXPECT_EQ(d.document, failed(c.sentence));
        // Refused on the length alone: nothing is read.
        d = {};
        c.entry(bytes, c.tooLong, collectDelivery, &d);
        EXPECT_EQ(d.document, failed(c.sentence));
        // A non-null request of length 0 is decoded and fails as empty JSON.
        d = {};
        c.entry(bytes, 0, collectDelivery, &d);
        EXPECT_EQ(d.document, failed("unexpected end of input at line 1 column 1"));
        d = {};
        c.entry(bytes, request.size(), nullptr, &d);
        EXPECT_EQ(d.calls, 0);
    }
}

} // namespace
} // namespace fenk_tagloom
