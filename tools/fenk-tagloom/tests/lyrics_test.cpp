#include "lyrics.h"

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

// SYLT payload: encoding, language, format, content type, descriptor (with its
// terminator), then the cue bytes.
std::string sylt(char encoding, std::string_view language, int format, int content, std::string_view descriptor,
                 std::string_view cues)
{
    return std::string(1, encoding) + std::string(language) + static_cast<char>(format) + static_cast<char>(content)
         + std::string(descriptor) + std::string(cues);
}

std::string cue(std::string_view text, std::uint32_t time)
{
    return std::string(text) + '\0' + bigEndianBytes(time);
}

TEST(Lyrics, InspectRecords)
{
    const std::string plain = R"({"kind":"plain","language":"eng","description":"d","sourceIndex":0,"readOnly":false,"text":"hello"})";
    struct Case {
        const char* name;
        int version;
        std::string frame;
        std::string want;  // the one record as compact JSON
    };
    const Case kCases[] = {
        {"plain UTF-8", 4, frame("USLT", "\x03" "eng" "d\x00" "hello"s), plain},
        {"language keeps its case", 4, frame("USLT", "\x03" "EnG" "d\x00" "x"s),
         R"({"kind":"plain","language":"EnG","description":"d","sourceIndex":0,"readOnly":false,"text":"x"})"},
        {"UTF-16 big-endian in version 3", 3, frame("USLT", "\x02" "eng" "\x00\x00" "\x00x"s, 3),
         R"({"sourceIndex":0,"kind":"plain","readOnly":true,"reason":"Lyrics encoding is not valid for this ID3 version"})"},
        {"UTF-16 big-endian in version 4", 4, frame("USLT", "\x02" "eng" "\x00\x00" "\x00x"s),
         R"({"kind":"plain","language":"eng","description":"","sourceIndex":0,"readOnly":false,"text":"x"})"},
        {"flagged", 4, frame("USLT", "\x03" "eng" "d\x00" "x"s, 4, 0, 0x02),
         R"({"sourceIndex":0,"kind":"plain","readOnly":true,"reason":"Flagged lyrics are preserved without decoding"})"},
        {"too short", 4, frame("USLT", "\x03" "en"s),
         R"({"sourceIndex":0,"kind":"plain","readOnly":true,"reason":"Truncated or over-limit lyrics frame"})"},
        {"language with a digit", 4, frame("USLT", "\x03" "en1" "\x00"s),
         R"({"sourceIndex":0,"kind":"plain","readOnly":true,"reason":"Use a three-letter language code, or XXX for unknown"})"},
        {"language not UTF-8", 4, frame("USLT", "\x03" "\xFF" "en" "\x00"s),
         R"({"sourceIndex":0,"kind":"plain","readOnly":true,"reason":"Invalid lyric language"})"},
        {"descriptor without terminator", 4, frame("USLT", "\x03" "eng" "d"s),
         R"({"sourceIndex":0,"kind":"plain","readOnly":true,"reason":"Missing text terminator"})"},
        {"descriptor over 1024 bytes", 4, frame("USLT", "\x03" "eng" + std::string(1025, 'd') + "\x00"s),
         R"({"sourceIndex":0,"kind":"plain","readOnly":true,"reason":"Lyrics text must be at most 1024 UTF-8 bytes with no NUL"})"},
        {"UTF-16 cues borrow the descriptor's mark", 3,
         frame("SYLT", sylt('\x01', "eng", 2, 1, "\xFF\xFE" "d\x00\x00\x00"s,
                            "a\x00\x00\x00"s + bigEndianBytes(1000) + "b\x00\x00\x00"s + bigEndianBytes(2000)), 3),
         R"({"kind":"synchronized","language":"eng","description":"d","sourceIndex":0,"readOnly":false,"timestampFormat":2,"contentType":1,"cues":[{"time":1000,"text":"a"},{"time":2000,"text":"b"}]})"},
        {"equal times are sorted", 4, frame("SYLT", sylt('\x03', "eng", 2, 8, "\x00"s, cue("a", 1000) + cue("b", 1000) + cue("c", 2000))),
         R"({"kind":"synchronized","language":"eng","description":"","sourceIndex":0,"readOnly":false,"timestampFormat":2,"contentType":8,"cues":[{"time":1000,"text":"a"},{"time":1000,"text":"b"},{"time":2000,"text":"c"}]})"},
        {"unsorted times", 4, frame("SYLT", sylt('\x03', "eng", 2, 1, "\x00"s, cue("a", 2000) + cue("b", 1000))),
         R"({"sourceIndex":0,"kind":"synchronized","readOnly":true,"reason":"Unsorted lyrics timestamps are preserved without editing"})"},
        {"MPEG-frame time shows its cues", 4, frame("SYLT", sylt('\x03', "eng", 1, 1, "\x00"s, cue("a", 5))),
         R"({"kind":"synchronized","language":"eng","description":"","sourceIndex":0,"readOnly":true,"timestampFormat":1,"contentType":1,"cues":[{"time":5,"text":"a"}],"reason":"MPEG-frame timestamps require explicit time conversion"})"},
        {"content type 7 in version 3", 3, frame("SYLT", sylt('\x00', "eng", 2, 7, "\x00"s, ""), 3),
         R"({"sourceIndex":0,"kind":"synchronized","readOnly":true,"reason":"Unknown lyric timestamp format or content type"})"},
        {"timestamp format 3", 4, frame("SYLT", sylt('\x03', "eng", 3, 1, "\x00"s, "")),
         R"({"sourceIndex":0,"kind":"synchronized","readOnly":true,"reason":"Unknown lyric timestamp format or content type"})"},
        {"cut-off timestamp", 4, frame("SYLT", sylt('\x03', "eng", 2, 1, "\x00"s, "a\x00\x00\x00\x01"s)),
         R"({"sourceIndex":0,"kind":"synchronized","readOnly":true,"reason":"Truncated lyrics timestamp"})"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Value document = lyrics::inspect(parsed(tagOf(c.version, {c.frame})));
        ASSERT_EQ(document["records"].size(), 1u);
        EXPECT_EQ(structured::writeJson(document["records"][0]), c.want);
    }

    std::string thousandCues;
    for (int i = 0; i < 4097; ++i)
        thousandCues += cue("", static_cast<std::uint32_t>(i));
    const Value tooMany = lyrics::inspect(parsed(tagOf(4, {frame("SYLT", sylt('\x03', "eng", 2, 1, "\x00"s, thousandCues))})));
    EXPECT_EQ(tooMany["records"][0]["reason"], "Lyrics exceed 4096 cues");
    const std::string big(40'000, 'x');
    const Value tooLong =
        lyrics::inspect(parsed(tagOf(4, {frame("SYLT", sylt('\x03', "eng", 2, 1, "\x00"s, cue(big, 1) + cue(big, 2)))})));
    EXPECT_EQ(tooLong["records"][0]["reason"], "Lyrics exceed 65536 text bytes");
}

TEST(Lyrics, DocumentLimitsAndDuplicates)
{
    EXPECT_EQ(structured::writeJson(lyrics::inspect(parsed(tagOf(4, {})))),
              R"({"records":[],"writable":true,"limited":false,"recordCount":0})");
    EXPECT_TRUE(lyrics::rewrite(parsed(tagOf(4, {})), Value::array()).ok());

    Tag many;
    for (int i = 0; i < 65; ++i) {
        Frame f;
        f.id = "USLT";
        std::string payload = "\x03" "eng";
        payload += std::to_string(i);
        payload += "\x00" "x"s;
        f.raw = frame("USLT", payload);
        many.frames.push_back(f);
    }
    const Value limited = lyrics::inspect(many);
    EXPECT_EQ(limited["records"].size(), 64u);
    EXPECT_EQ(limited["writable"], false);
    EXPECT_EQ(limited["limited"], true);
    EXPECT_EQ(limited["recordCount"], 65);
    EXPECT_TRUE(lyrics::rewrite(many, limited["records"]).ok());
    EXPECT_EQ(lyrics::rewrite(many, Value::array()).error, "At most 64 lyrics records may be edited; original preserved");

    const Tag twins = parsed(tagOf(4, {frame("USLT", "\x03" "eng" "d\x00" "one"s), frame("USLT", "\x03" "eng" "d\x00" "two"s)}));
    const Value records = lyrics::inspect(twins)["records"];
    EXPECT_EQ(structured::writeJson(records[1]),
              R"({"kind":"plain","language":"eng","description":"d","sourceIndex":1,"readOnly":true,"text":"two","reason":"Duplicate language/description records require explicit resolution"})");
    EXPECT_TRUE(lyrics::rewrite(twins, records).ok());
    EXPECT_EQ(lyrics::rewrite(twins, Value::array({records[0]})).error, "Protected lyric record cannot be removed");
}

TEST(Lyrics, EditPlans)
{
    const Tag tag = parsed(tagOf(4, {frame("TIT2", textPayload("Song")), frame("USLT", "\x03" "eng" "a\x00" "hello"s),
                                     frame("SYLT", sylt('\x03', "eng", 2, 1, "s\x00"s, cue("la", 10)))}));
    const std::string plain = R"({"kind":"plain","language":"eng","description":"a","sourceIndex":1,"readOnly":false,"text":"hello"})";
    const std::string synced =
        R"({"kind":"synchronized","language":"eng","description":"s","sourceIndex":2,"readOnly":false,"timestampFormat":2,"contentType":1,"cues":[{"time":10,"text":"la"}]})";
    ASSERT_EQ(structured::writeJson(lyrics::inspect(tag)["records"]), "[" + plain + "," + synced + "]");
    const auto newSync = [](std::string_view members) {
        return R"({"kind":"synchronized","language":"eng","description":"n","timestampFormat":2,"contentType":1)"
             + std::string(members) + "}";
    };
    struct Case {
        const char* name;
        std::string edit;
        std::string_view error;
        std::set<std::size_t> dropped;
        std::vector<std::string> frames;  // identifier then payload
    };
    const Case kCases[] = {
        {"unchanged", "[" + plain + "," + synced + "]", "", {}, {}},
        {"unchanged with members reordered",
         R"([{"text":"hello","readOnly":false,"sourceIndex":1,"description":"a","language":"eng","kind":"plain"},)" + synced + "]", "", {}, {}},
        {"edited text", R"([{"kind":"plain","language":"eng","description":"a","sourceIndex":1,"readOnly":false,"text":"bye"},)" + synced + "]",
         "", {1}, {"USLT\x03" "eng" "a\x00" "bye"s}},
        {"omitted record is dropped", "[" + plain + "]", "", {2}, {}},
        {"empty list drops all", "[]", "", {1, 2}, {}},
        {"new synchronized record", "[" + plain + "," + synced + "," + newSync(R"(,"cues":[{"time":0,"text":"x"},{"time":0,"text":"y"}])") + "]",
         "", {}, {"SYLT" + sylt('\x03', "eng", 2, 1, "n\x00"s, cue("x", 0) + cue("y", 0))}},
        {"MPEG-frame time in a new record",
         R"([{"kind":"synchronized","language":"eng","description":"n","timestampFormat":1,"contentType":1,"cues":[]}])",
         "New or edited lyrics require millisecond timestamps", {}, {}},
        {"cue with an extra member", "[" + newSync(R"(,"cues":[{"time":1,"text":"x","y":1}])") + "]", "Each cue requires only time and text", {}, {}},
        {"cue without text", "[" + newSync(R"(,"cues":[{"time":1}])") + "]", "Each cue requires only time and text", {}, {}},
        {"cue time past 32 bits", "[" + newSync(R"(,"cues":[{"time":4294967296,"text":"x"}])") + "]",
         "Lyrics time must be a 32-bit unsigned integer", {}, {}},
        {"cue time 32-bit maximum", "[" + newSync(R"(,"cues":[{"time":4294967295,"text":"x"}])") + "]",
         "", {1, 2}, {"SYLT" + sylt('\x03', "eng", 2, 1, "n\x00"s, cue("x", 0xFFFF'FFFF))}},
        {"cues out of order", "[" + newSync(R"(,"cues":[{"time":5,"text":"x"},{"time":4,"text":"y"}])") + "]",
         "Lyrics cues must be chronological", {}, {}},
        {"cues not an array", "[" + newSync(R"(,"cues":{})") + "]", "Lyrics cues must be an array", {}, {}},
        {"content type 9", R"([{"kind":"synchronized","language":"eng","description":"n","timestampFormat":2,"contentType":9,"cues":[]}])",
         "Invalid lyrics content type", {}, {}},
        {"seven-letter language", R"([{"kind":"plain","language":"english","description":"","text":"x"}])",
         "Use a three-letter language code, or XXX for unknown", {}, {}},
        {"duplicate of a kept record", "[" + plain + R"(,{"kind":"plain","language":"eng","description":"a","text":"x"}])",
         "Duplicate lyric language/description", {}, {}},
        {"two new records with one identity", R"([{"kind":"plain","language":"eng","description":"z","text":"x"},{"kind":"plain","language":"eng","description":"z","text":"y"}])",
         "Duplicate lyric language/description", {}, {}},
        {"not an array", "{}", "__lyrics must be an array", {}, {}},
        {"record not an object", "[1]", "Lyrics records must be objects", {}, {}},
        {"kind missing", R"([{"language":"eng"}])", "Lyrics kind must be a string", {}, {}},
        {"unknown kind", R"([{"kind":"karaoke"}])", "Unknown lyrics kind", {}, {}},
        {"text not a string", R"([{"kind":"plain","language":"eng","description":"","text":5}])", "Lyrics text must be a string", {}, {}},
        {"changed record marked read-only",
         R"([{"kind":"plain","language":"eng","description":"a","sourceIndex":1,"readOnly":true,"text":"bye"}])",
         "Unknown or protected lyrics record properties", {}, {}},
        {"changed record with a reason",
         R"([{"kind":"plain","language":"eng","description":"a","sourceIndex":1,"readOnly":false,"text":"bye","reason":"x"}])",
         "Unknown or protected lyrics record properties", {}, {}},
        {"negative source index", R"([{"kind":"plain","sourceIndex":-1}])", "Invalid lyric source index", {}, {}},
        {"repeated source index", "[" + plain + "," + plain + "]", "Repeated lyric source index", {}, {}},
        {"unknown source index", R"([{"kind":"plain","sourceIndex":0}])", "Unknown lyric source index", {}, {}},
        {"NUL in text", R"([{"kind":"plain","language":"eng","description":"","text":"a\u0000b"}])",
         "Lyrics text must be at most 65536 UTF-8 bytes with no NUL", {}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto plan = lyrics::rewrite(tag, json(c.edit));
        EXPECT_EQ(plan.error, c.error);
        if (!c.error.empty())
            continue;
        EXPECT_EQ(plan.value.dropped, c.dropped);
        std::vector<std::string> frames;
        for (const auto& [id, payload] : plan.value.frames)
            frames.push_back(id + payload);
        EXPECT_EQ(frames, c.frames);
    }

    const auto v3 = lyrics::validate(3, Value::array(), true, json(R"([{"kind":"plain","language":"deu","description":"a","text":"t"}])"));
    ASSERT_TRUE(v3.ok()) << v3.error;
    EXPECT_EQ(v3.value.frames.at(0).second, "\x01" "deu" "\xFF\xFE" "a\x00\x00\x00\xFF\xFE" "t\x00"s);
}

TEST(Lyrics, ProtectedAndOpaqueRecords)
{
    const Tag mpeg = parsed(tagOf(4, {frame("SYLT", sylt('\x03', "eng", 1, 1, "\x00"s, cue("a", 5)))}));
    Value records = lyrics::inspect(mpeg)["records"];
    EXPECT_TRUE(lyrics::rewrite(mpeg, records).ok());
    records[0]["cues"][0]["time"] = 6;
    EXPECT_EQ(lyrics::rewrite(mpeg, records).error, "Protected lyric record cannot be edited");

    const Tag opaque = parsed(tagOf(4, {frame("USLT", "\x03" "eng" "x\x00" "y"s, 4, 0x40), frame("USLT", "\x03" "eng" "a\x00" "b"s)}));
    const Value source = lyrics::inspect(opaque)["records"];
    Value edited = source;
    edited[1]["text"] = "new";
    const auto plan = lyrics::rewrite(opaque, edited);
    ASSERT_TRUE(plan.ok()) << plan.error;
    EXPECT_EQ(plan.value.dropped, (std::set<std::size_t>{1}));
    Value renamed = source;
    renamed[1]["description"] = "z";
    const std::string_view kOpaque = "Opaque lyric records prevent adding or renaming records; their identities cannot be verified";
    EXPECT_EQ(lyrics::rewrite(opaque, renamed).error, kOpaque);
    Value added = source;
    added.push_back(json(R"({"kind":"plain","language":"eng","description":"q","text":"t"})"));
    EXPECT_EQ(lyrics::rewrite(opaque, added).error, kOpaque);
}

} // namespace
} // namespace fenk_tagloom
