#include "rich.h"

#include "chapter_builder.h"
#include "id3_builder.h"
#include "image_builder.h"
#include "structured.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace fenk_tagloom {
namespace {

using namespace fenk_tagloom::testing;
using namespace std::string_literals;
using structured::Value;

TEST(RichInspect, StreamWithoutTag)
{
    const std::string allFields =
        R"("title","artist","album","year","track","genre","comment","albumArtist","composer","conductor","lyricist",)"
        R"("publisher","copyright","language","disc","isrc","key","bpm","grouping","subtitle","catalog","barcode")";
    std::string emptyFields;
    std::string emptyLists;
    for (const auto& row : rich::kFieldTable) {
        const std::string separator = emptyFields.empty() ? "\"" : ",\"";
        emptyFields += separator;
        emptyFields += row.name;
        emptyFields += "\":\"\"";
        emptyLists += separator;
        emptyLists += row.name;
        emptyLists += "\":[]";
    }
    EXPECT_EQ(structured::writeJson(rich::inspect(parsed("\xFF\xFB audio"))),
              R"({"chaptersVersion":4,"chapters":[],"chaptersWritable":true,"chaptersLimited":false,)"
              R"("chapterRecordCount":0,"chapterWarning":"","lyricsVersion":4,"lyrics":[],"lyricsWritable":true,)"
              R"("lyricsLimited":false,"lyricsRecordCount":0,"customNameStyle":"id3",)"
              R"("reservedCustomNames":["CATALOGNUMBER","BARCODE"],"multiWritableFields":["title","artist","album",)"
              R"("genre","albumArtist","composer","conductor","lyricist","publisher","language","grouping","subtitle"],)"
              R"("customWritable":true,"customMultiple":true,"ok":true,"audioOffset":0,"fields":{)"
                  + emptyFields + R"(},"artwork":[],"multiple":{)" + emptyLists
                  + R"(},"raw":[],"custom":[],"warnings":[],"writableFields":[)" + allFields + "]}");
}

TEST(RichInspect, FieldsCustomAndWarnings)
{
    std::string seventy = "\x03" "LIST\x00"s;
    for (int i = 0; i < 70; ++i) {
        if (i > 0)
            seventy.push_back('\0');
        seventy += std::to_string(i);
    }
    struct Case {
        const char* name;
        std::string tag;
        std::string path;  // a JSON pointer into the document
        std::string want;  // compact JSON at that place
    };
    const Case kCases[] = {
        {"values of two frames", tagOf(4, {frame("TPE1", textPayload("A")), frame("TPE1", "\x03" "B\x00" "C"s)}),
         "/multiple/artist", R"(["A","B","C"])"},
        {"first value is the field", tagOf(4, {frame("TPE1", textPayload("A")), frame("TPE1", "\x03" "B\x00" "C"s)}),
         "/fields/artist", R"("A")"},
        {"several values warn", tagOf(4, {frame("TPE1", textPayload("A")), frame("TPE1", "\x03" "B\x00" "C"s)}),
         "/warnings", R"(["artist: 3 values; changing this field replaces them"])"},
        {"encoding byte only", tagOf(4, {frame("TIT2", "\x03")}), "/multiple/title", R"([""])"},
        {"empty value is not multi-writable", tagOf(4, {frame("TIT2", "\x03")}), "/multiWritableFields/0", R"("artist")"},
        {"comment with a descriptor only", tagOf(4, {frame("COMM", "\x03" "eng" "d\x00" "x"s)}), "/warnings",
         R"(["comment: Unavailable comment; preserved"])"},
        {"two comments give one value",
         tagOf(4, {frame("COMM", "\x03" "eng\x00" "a"s), frame("COMM", "\x03" "eng\x00" "b"s)}), "/multiple/comment", R"(["a"])"},
        {"year from TYER", tagOf(3, {frame("TYER", "\x00" "1999"s, 3)}), "/fields/year", R"("1999")"},
        {"lower-case catalog carrier", tagOf(4, {frame("TXXX", "\x03" "catalognumber\x00" "42"s)}), "/fields/catalog", R"("42")"},
        {"reserved custom entry is read-only", tagOf(4, {frame("TXXX", "\x03" "catalognumber\x00" "42"s)}), "/custom",
         R"([{"key":"catalognumber","value":"42","values":["42"],"readOnly":true}])"},
        {"flagged album artist", tagOf(4, {frame("TPE2", textPayload("A"), 4, 0x40)}), "/warnings",
         R"(["albumArtist: flags prevent editing"])"},
        {"flagged album artist is not multi-writable", tagOf(4, {frame("TPE2", textPayload("A"), 4, 0x40)}),
         "/multiWritableFields", R"(["title","artist","album","genre","composer","conductor","lyricist","publisher","language","grouping","subtitle"])"},
        {"flagged user text is not listed", tagOf(4, {frame("TXXX", "\x03" "K\x00" "v"s, 4, 0x40)}), "/custom", "[]"},
        {"flagged user text blocks custom writing", tagOf(4, {frame("TXXX", "\x03" "K\x00" "v"s, 4, 0x40)}),
         "/customWritable", "false"},
        {"unreadable user text blocks custom writing", tagOf(4, {frame("TXXX", "\x03" "K"s)}), "/customWritable", "false"},
        {"version 3: no list fields", tagOf(3, {frame("TIT2", "\x00T"s, 3)}), "/multiWritableFields", "[]"},
        {"version 3: custom lists are read-only", tagOf(3, {frame("TXXX", "\x00" "K\x00" "a\x00" "b"s, 3)}), "/custom",
         R"([{"key":"K","value":"a\u0000b","values":["a","b"],"readOnly":true}])"},
        {"version 3: one custom list", tagOf(3, {frame("TXXX", "\x00K\x00v"s, 3)}), "/customMultiple", "false"},
        {"custom name with a space around", tagOf(4, {frame("TXXX", "\x03 K\x00v"s)}), "/custom/0/readOnly", "true"},
        {"70 custom values show 64", tagOf(4, {frame("TXXX", seventy)}), "/custom/0/values/63", R"("63")"},
        {"70 custom values are read-only", tagOf(4, {frame("TXXX", seventy)}), "/custom/0/readOnly", "true"},
        {"raw record", tagOf(4, {frame("TXXX", "\x03K\x00v"s, 4, 0, 2)}), "/raw", R"([{"key":"TXXX","bytes":4,"flags":[0,2]}])"},
        {"undecodable text", tagOf(4, {frame("TCOM", "\x01" "ab"s)}), "/warnings",
         R"(["composer: UTF-16 ID3 text requires a BOM; preserved"])"},
        {"protected chapters",
         tagOf(4, {frame("CHAP", chapPayload("c", 0, 1, 0xFFFF'FFFF, 0xFFFF'FFFF), 4, 0x40)}), "/warnings",
         R"(["Chapters protected: Opaque chapter identities prevent graph editing"])"},
        {"protected lyrics", tagOf(4, {frame("USLT", "\x03" "eng\x00x"s, 4, 0x40)}), "/warnings",
         R"(["Lyrics: Flagged lyrics are preserved without decoding; preserved"])"},
        {"lyrics records", tagOf(4, {frame("USLT", "\x03" "eng\x00x"s)}), "/lyrics",
         R"([{"kind":"plain","language":"eng","description":"","sourceIndex":0,"readOnly":false,"text":"x"}])"},
        {"audio offset", tagOf(4, {}, 6), "/audioOffset", "16"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Value document = rich::inspect(parsed(c.tag));
        EXPECT_EQ(structured::writeJson(document.at(Value::json_pointer(c.path))), c.want);
    }
}

TEST(RichInspect, Caps)
{
    Tag many;
    many.version = 4;
    for (int i = 0; i < 600; ++i) {
        Frame f;
        f.id = "TCOM";
        f.raw = frame("TCOM", "\x01" "ab"s);  // each one warns
        many.frames.push_back(f);
    }
    const Value document = rich::inspect(many);
    EXPECT_EQ(document["raw"].size(), 512u);
    EXPECT_EQ(document["warnings"].size(), 128u);

    Tag chaptered;
    for (int i = 0; i < 513; ++i) {
        Frame f;
        f.id = "CHAP";
        f.raw = frame("CHAP", chapPayload(numbered("c", i), 0, 1, 0xFFFF'FFFF, 0xFFFF'FFFF));
        chaptered.frames.push_back(f);
    }
    const Value limited = rich::inspect(chaptered);
    EXPECT_EQ(limited["chaptersWritable"], false);
    EXPECT_EQ(limited["chapterWarning"], "");
    EXPECT_EQ(structured::writeJson(limited["warnings"]), R"(["Chapters protected: "])");

    const std::string long5000(5000, 'x');
    const Value cut = rich::inspect(parsed(tagOf(4, {frame("TIT2", textPayload(long5000))})));
    EXPECT_EQ(cut["fields"]["title"].get<std::string>().size(), 5000u);
    EXPECT_EQ(cut["multiple"]["title"][0].get<std::string>().size(), 4096u);
    EXPECT_EQ(cut["multiWritableFields"][0], "artist");
}

TEST(RichInspect, ImageChecks)
{
    const std::string jpeg = jpegImage(640, 480);
    struct Case {
        const char* name;
        std::string image;
        std::string mime;
        bool valid;
    };
    const Case kCases[] = {
        {"PNG 4000 x 4000", pngImage(4000, 4000), "image/png", true},
        {"PNG 4096 x 4096 is over 16 megapixels", pngImage(4096, 4096), "image/png", false},
        {"PNG 4097 wide", pngImage(4097, 10), "image/png", false},
        {"PNG of width 0", pngImage(0, 10), "image/png", false},
        {"PNG cut to 23 bytes", pngImage(10, 10).substr(0, 23), "image/png", false},
        {"PNG without IHDR", "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDX"s + std::string(8, '\x01'), "image/png", false},
        {"JPEG", jpeg, "image/jpeg", true},
        {"JPEG labelled image/jpg", jpeg, "image/jpg", false},
        {"JPEG labelled in upper case", jpeg, "IMAGE/JPEG", false},
        {"JPEG starting with a scan", bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 0, 0, 0, 0, 0, 0}), "image/jpeg", false},
        {"JPEG markers running past the end", bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x40, 0, 0}), "image/jpeg", false},
        {"JPEG segment length below 2", bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0, 0, 0, 0}), "image/jpeg", false},
        {"JPEG fill bytes and a restart marker",
         bytes({0xFF, 0xD8, 0xFF, 0xFF, 0xD0, 0xFF, 0xC2, 0x00, 0x08, 8, 0, 2, 0, 3, 0}), "image/jpeg", true},
        {"JPEG short frame header is skipped",
         bytes({0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 0xFF, 0xC1, 0x00, 0x08, 8, 0, 2, 0, 3, 0}), "image/jpeg", true},
        {"JPEG of height 5000", jpegImage(10, 5000), "image/jpeg", false},
        {"JPEG of 5 bytes", bytes({0xFF, 0xD8, 0xFF, 0xC0, 0x00}), "image/jpeg", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rich::image_valid(c.image, c.mime), c.valid);
    }
}

TEST(RichInspect, Pictures)
{
    const std::string png = pngImage(2, 3);
    struct Case {
        const char* name;
        std::string frame;
        std::string want;  // the artwork record, compact JSON
        std::string warning;
    };
    const std::string placeholder =
        R"({"sourceIndex":0,"readOnly":true,"mime":"","type":0,"description":"Unsupported picture frame","data":""})";
    const Case kCases[] = {
        {"PNG picture", frame("APIC", apic("image/png", 3, " Front ", png)),
         R"({"mime":"image/png","type":3,"description":"Front","data":"iVBORw0KGgoAAAANSUhEUgAAAAIAAAADCAYAAAAAAAAA","sourceIndex":0,"readOnly":false})", ""},
        {"unknown MIME is read-only", frame("APIC", apic("image/gif", 0, "", "GIF89a")),
         R"({"mime":"image/gif","type":0,"description":"","data":"R0lGODlh","sourceIndex":0,"readOnly":true})", ""},
        {"flagged", frame("APIC", apic("image/png", 3, "", png), 4, 0x40), placeholder,
         "Flagged picture preserved without preview"},
        {"MIME without terminator", frame("APIC", "\x03image/png"s), placeholder, "Missing text terminator"},
        {"MIME not UTF-8", frame("APIC", "\x03\xFF\x00\x03\x00"s), placeholder, "Invalid picture MIME"},
        {"no picture type", frame("APIC", "\x03image/png\x00"s), placeholder, "Missing picture type"},
        {"UTF-16 description without mark", frame("APIC", "\x01image/png\x00\x03" "a\x00\x00\x00"s), placeholder,
         "UTF-16 ID3 text requires a BOM"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Value document = rich::inspect(parsed(tagOf(4, {c.frame})));
        EXPECT_EQ(structured::writeJson(document["artwork"]), "[" + c.want + "]");
        EXPECT_EQ(structured::writeJson(document["warnings"]), c.warning.empty() ? "[]" : "[\"" + c.warning + "\"]");
    }
    const std::string big = pngImage(2, 2, 8'388'608);
    EXPECT_EQ(rich::picture("image/png", 3, "", big, 4)["readOnly"], true);
    EXPECT_EQ(rich::picture("image/png", 3, "", big.substr(0, 8'388'608), 4)["readOnly"], false);
}

TEST(RichInspect, ValueListsAndCustomNames)
{
    std::string sixtyFive = "[";
    for (int i = 0; i < 65; ++i)
        sixtyFive += i ? ",\"v\"" : "\"v\"";
    sixtyFive += "]";
    struct Case {
        const char* name;
        std::string value;
        std::string_view error;
    };
    const Case kCases[] = {
        {"empty list", "[]", ""},
        {"4096 characters", "[\"" + std::string(4096, 'x') + "\"]", ""},
        {"4096 two-byte characters", "[\"" + [] { std::string s; for (int i = 0; i < 4096; ++i) s += "é"; return s; }() + "\"]", ""},
        {"4097 characters", "[\"" + std::string(4097, 'x') + "\"]", "Each value must contain 1–4096 characters and no NUL"},
        {"empty value", R"(["a",""])", "Each value must contain 1–4096 characters and no NUL"},
        {"NUL inside", R"(["a\u0000b"])", "Each value must contain 1–4096 characters and no NUL"},
        {"65 values", sixtyFive, "At most 64 values are supported"},
        {"number", "[1]", "Values must be strings"},
        {"not an array", R"("a")", "Values must be an array"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rich::value_list(json(c.value)).error, c.error);
    }
    const std::string_view kName = "Custom names must contain 1–128 characters without surrounding spaces or control characters";
    struct NameCase {
        const char* name;
        std::string text;
        bool ok;
    };
    const NameCase kNames[] = {
        {"plain", "MOOD", true},
        {"inner space", "MY MOOD", true},
        {"128 characters", std::string(128, 'n'), true},
        {"129 characters", std::string(129, 'n'), false},
        {"empty", "", false},
        {"leading space", " MOOD", false},
        {"trailing no-break space", "MOOD\u00A0", false},
        {"tab inside", "MO\tOD", false},
        {"DEL", "MO\x7FOD", false},
        {"C1 control", "MO\u0085OD", false},
    };
    for (const auto& c : kNames) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rich::custom_name(c.text).error, c.ok ? "" : kName);
    }
}

} // namespace
} // namespace fenk_tagloom
