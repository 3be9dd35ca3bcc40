#include "lrc.h"

#include "entry_call.h"
#include "lib.h"
#include "structured.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fenk_tagloom {
namespace {

using namespace fenk_tagloom::testing;
using namespace std::string_literals;
using structured::Value;

Delivery lrcCall(const std::string& request)
{
    Delivery d;
    fenk_tagloom_lrc(bytePointer(request), request.size(), collectDelivery, &d);
    EXPECT_EQ(d.calls, 1);
    EXPECT_TRUE(d.rawNull);
    return d;
}

std::string parseRequest(const std::string& text)
{
    Value request = Value::object();
    request["action"] = "parse";
    request["text"] = text;
    return request.dump();
}

std::string formatRequest(const Value& cues, const Value& metadata)
{
    Value request = Value::object();
    request["action"] = "format";
    request["cues"] = cues;
    request["metadata"] = metadata;
    return request.dump();
}

std::string error(std::string_view message)
{
    return R"({"ok":false,"error":")" + std::string(message) + R"("})";
}

TEST(LrcTimestamp, Values)
{
    struct Case {
        const char* inner;
        std::optional<std::uint32_t> ms;
    };
    const Case kCases[] = {
        {"00:12", 12'000},
        {"1:02.5", 62'500},
        {"01:02.05", 62'050},
        {"01:02.005", 62'005},
        {"00:00", 0},
        {"12345678:00", std::nullopt},  // 740,740,680,000 ms is beyond 32 bits
        {"00000001:00", 60'000},        // eight digits with leading zeros
        {"71582:47.295", 4'294'967'295u},
        {"71582:47.296", std::nullopt},
        {"01:59.999", 119'999},
        {"01:60.00", std::nullopt},
        {"01:2.00", std::nullopt},
        {"01:02.", std::nullopt},
        {"01:02.0000", std::nullopt},
        {":02", std::nullopt},
        {" 01:02", std::nullopt},
        {"01:02 ", std::nullopt},
        {"+1:02", std::nullopt},
        {"999999999:00", std::nullopt},
        {"01:0a", std::nullopt},
        {"01:02.a", std::nullopt},
        {"01:02.1.2", std::nullopt},
        {"01", std::nullopt},
        {"ar:x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(lrc::timestamp(c.inner), c.ms) << c.inner;
}

TEST(LrcParse, Documents)
{
    struct Case {
        const char* name;
        std::string text;
        std::string document;
    };
    const Case kCases[] = {
        {"one line", "[00:12.00]Hello",
         R"({"ok":true,"cues":[{"time":12000,"text":"Hello"}],"metadata":[],"offsetMs":null,"offsetApplied":false,)"
         R"("reordered":false})"},
        {"two timestamps out of order", "[00:02.00][00:01.00]Hi",
         R"({"ok":true,"cues":[{"time":1000,"text":"Hi"},{"time":2000,"text":"Hi"}],"metadata":[],"offsetMs":null,)"
         R"("offsetApplied":false,"reordered":true})"},
        {"an empty text", "[00:01.00]",
         R"({"ok":true,"cues":[{"time":1000,"text":""}],"metadata":[],"offsetMs":null,"offsetApplied":false,)"
         R"("reordered":false})"},
        {"a bracket without a timestamp starts the text", "[00:01.00][chorus]Go",
         R"({"ok":true,"cues":[{"time":1000,"text":"[chorus]Go"}],"metadata":[],"offsetMs":null,)"
         R"("offsetApplied":false,"reordered":false})"},
        {"metadata in text order, an offset reported and not applied",
         "[ti:Song]\n[offset:+250]\n[ar: Artist]\n[00:01.00]a",
         R"({"ok":true,"cues":[{"time":1000,"text":"a"}],"metadata":[{"key":"ti","value":"Song"},)"
         R"({"key":"offset","value":"+250"},{"key":"ar","value":" Artist"}],"offsetMs":250,"offsetApplied":false,)"
         R"("reordered":false})"},
        {"the offset key in upper case", "[OFFSET:-40]\n[00:01.00]a",
         R"({"ok":true,"cues":[{"time":1000,"text":"a"}],"metadata":[{"key":"OFFSET","value":"-40"}],)"
         R"("offsetMs":-40,"offsetApplied":false,"reordered":false})"},
        {"equal times keep text order", "[00:01.00]b\n[00:01.00]a\n[00:00.50]c",
         R"({"ok":true,"cues":[{"time":500,"text":"c"},{"time":1000,"text":"b"},{"time":1000,"text":"a"}],)"
         R"("metadata":[],"offsetMs":null,"offsetApplied":false,"reordered":true})"},
        {"byte-order marks, empty lines and carriage returns",
         "\xEF\xBB\xBF\xEF\xBB\xBF[00:01.00]a\r\n\r\n\n[00:02.00] b \r\n",
         R"({"ok":true,"cues":[{"time":1000,"text":"a"},{"time":2000,"text":" b "}],"metadata":[],)"
         R"("offsetMs":null,"offsetApplied":false,"reordered":false})"},
        {"a value with a colon", "[re:a:b]\n[00:01.00]x",
         R"({"ok":true,"cues":[{"time":1000,"text":"x"}],"metadata":[{"key":"re","value":"a:b"}],)"
         R"("offsetMs":null,"offsetApplied":false,"reordered":false})"},
        {"angle brackets around other text", "[00:01.00]<i>Go</i> <3 x>",
         R"({"ok":true,"cues":[{"time":1000,"text":"<i>Go</i> <3 x>"}],"metadata":[],"offsetMs":null,)"
         R"("offsetApplied":false,"reordered":false})"},
        {"a timestamp later in the text is text", "[00:01.00]a [00:02.00] b",
         R"({"ok":true,"cues":[{"time":1000,"text":"a [00:02.00] b"}],"metadata":[],"offsetMs":null,)"
         R"("offsetApplied":false,"reordered":false})"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lrcCall(parseRequest(c.text)).document, c.document);
    }
}

TEST(LrcParse, Refusals)
{
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    };
    std::string tooManyTimestamps;
    for (int i = 0; i < 4097; ++i)
        tooManyTimestamps += "[00:01]";
    std::string tooManyTags;
    for (int i = 0; i < 129; ++i)
        tooManyTags += "[k" + std::to_string(i) + ":v]\n";
    std::string tooManyCues;
    for (int i = 0; i < 4097; ++i)
        tooManyCues += "[00:01]\n";
    const Case kCases[] = {
        {"word-timed line", "[00:01.00]<00:01.50>Go", "Enhanced word-timed LRC requires a separate reviewed conversion"},
        {"word-timed later in the line", "[00:01.00]Go <00:01.50>on",
         "Enhanced word-timed LRC requires a separate reviewed conversion"},
        {"only metadata", "[ar:Artist]\n[ti:Song]", "LRC needs 1–4096 timed lines"},
        {"empty text", "", "LRC needs 1–4096 timed lines"},
        {"two offsets", "[offset:1]\n[Offset:2]\n[00:01.00]a", "Multiple LRC offsets require explicit resolution"},
        {"an offset with a space", "[offset: 250]\n[00:01.00]a",
         "LRC offset must be a signed 32-bit millisecond integer"},
        {"an offset beyond 32 bits", "[offset:2147483648]\n[00:01.00]a",
         "LRC offset must be a signed 32-bit millisecond integer"},
        {"a digit key", "[12:ab]\n[00:01.00]a", "Invalid LRC metadata key"},
        {"a key with a space", "[a b:c]\n[00:01.00]a", "Invalid LRC metadata key"},
        {"a bracket in a value", "[x:a]b]\n[00:01.00]a", "LRC metadata cannot contain brackets"},
        {"a tag without a colon", "[note]\n[00:01.00]a", "Invalid LRC metadata"},
        {"a leading space", " [00:01.00]x", "LRC line 1: expected a timestamp or metadata tag"},
        {"a line of spaces", "[00:01.00]a\n   ", "LRC line 2: expected a timestamp or metadata tag"},
        {"a missing closing bracket", "[00:01.00", "LRC line 1: missing closing bracket"},
        {"a missing bracket after a timestamp", "[00:01.00][x", "LRC line 1: missing closing bracket"},
        {"line numbers count empty lines", "[00:01.00]a\n\nplain", "LRC line 3: expected a timestamp or metadata tag"},
        {"a carriage return inside a lyric", "[00:01.00]a\rb",
         "LRC text exceeds limits or contains an embedded line break/NUL"},
        {"a NUL byte", "[00:01.00]a\0b"s, "LRC exceeds 256 KiB or contains NUL"},
        {"more than 256 KiB", "[00:01.00]" + std::string(262'135, 'a'), "LRC exceeds 256 KiB or contains NUL"},
        {"4097 timestamps on a line", tooManyTimestamps, "Too many timestamps on one LRC line"},
        {"4097 cues", tooManyCues, "At most 4096 LRC timed lines are supported"},
        {"129 tags", tooManyTags, "At most 128 LRC metadata tags are supported"},
        {"more than 64 KiB of lyric text", "[00:01]" + std::string(32'768, 'a') + "\n[00:02]" + std::string(32'769, 'b'),
         "LRC exceeds 65536 lyric text bytes"},
        {"one cue of more than 64 KiB", "[00:01]" + std::string(65'537, 'a'),
         "LRC text exceeds limits or contains an embedded line break/NUL"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lrcCall(parseRequest(c.text)).document, error(c.error));
    }
}

TEST(LrcParse, Bounds)
{
    std::string timestamps;
    for (int i = 0; i < 4096; ++i)
        timestamps += "[00:01]";
    std::string tags;
    for (int i = 0; i < 128; ++i)
        tags += "[k" + std::to_string(i) + ":v]\n";
    struct Case {
        const char* name;
        std::string text;
        std::size_t cues;
    };
    const Case kCases[] = {
        {"4096 timestamps on a line", timestamps + "x", 4096},
        {"128 tags", tags + "[00:01]x", 1},
        {"64 KiB of lyric text", "[00:01]" + std::string(32'768, 'a') + "\n[00:02]" + std::string(32'768, 'b'), 2},
        {"256 KiB of text", "[00:01.00]" + std::string(32'768, 'a') + "\n" + std::string(262'144 - 32'779, '\n'), 1},
        {"a 64-byte key and a 1024-byte value", "[" + std::string(64, 'k') + ":" + std::string(1'024, 'v') + "]\n[00:01]",
         1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Value document = Value::parse(lrcCall(parseRequest(c.text)).document);
        ASSERT_EQ(document["ok"], true) << document.dump().substr(0, 200);
        EXPECT_EQ(document["cues"].size(), c.cues);
    }
    EXPECT_EQ(lrcCall(parseRequest("[" + std::string(65, 'k') + ":v]\n[00:01]")).document,
              error("Invalid LRC metadata key"));
    EXPECT_EQ(lrcCall(parseRequest("[k:" + std::string(1'025, 'v') + "]\n[00:01]")).document,
              error("LRC text exceeds limits or contains an embedded line break/NUL"));
}

Value cue(std::uint64_t time, const std::string& text)
{
    Value c = Value::object();
    c["time"] = time;
    c["text"] = text;
    return c;
}

Value tag(const std::string& key, const std::string& value)
{
    Value t = Value::object();
    t["key"] = key;
    t["value"] = value;
    return t;
}

TEST(LrcFormat, Texts)
{
    struct Case {
        const char* name;
        Value cues;
        Value metadata;
        std::string text;
    };
    const Case kCases[] = {
        {"milliseconds in three digits", Value::array({cue(62'005, "Go")}), Value::array(), "[01:02.005]Go\n"},
        {"time zero", Value::array({cue(0, "")}), Value::array(), "[00:00.000]\n"},
        {"100 minutes and more", Value::array({cue(6'000'000, "x")}), Value::array(), "[100:00.000]x\n"},
        {"the largest time", Value::array({cue(4'294'967'295u, "x")}), Value::array(), "[71582:47.295]x\n"},
        {"metadata first, as written", Value::array({cue(1'000, "a"), cue(1'000, "b")}),
         Value::array({tag("ar", " Artist "), tag("offset", "-5")}),
         "[ar: Artist ]\n[offset:-5]\n[00:01.000]a\n[00:01.000]b\n"},
        {"other control characters are text", Value::array({cue(1, "a\tb\x07")}), Value::array(),
         "[00:00.001]a\tb\x07\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Value want = Value::object();
        want["ok"] = true;
        want["text"] = c.text;
        EXPECT_EQ(lrcCall(formatRequest(c.cues, c.metadata)).document, want.dump());
    }
}

TEST(LrcFormat, Refusals)
{
    Value tooMany = Value::array();
    for (int i = 0; i < 4097; ++i)
        tooMany.push_back(cue(1, ""));
    Value manyTags = Value::array();
    for (int i = 0; i < 129; ++i)
        manyTags.push_back(tag("k", "v"));
    // 4096 five-minute-digit cue lines, 64 KiB of lyrics and 128 full tags
    // pass every other bound but make more than 256 KiB together.
    Value longCues = Value::array();
    for (int i = 0; i < 4096; ++i)
        longCues.push_back(cue(4'294'967'295u, std::string(16, 'x')));
    Value fullTags = Value::array();
    for (int i = 0; i < 128; ++i)
        fullTags.push_back(tag(std::string(63, 'k') + std::to_string(i % 10), std::string(1'024, 'v')));
    struct Case {
        const char* name;
        std::string request;
        std::string error;
    };
    const Case kCases[] = {
        {"times out of order", formatRequest(Value::array({cue(2'000, "a"), cue(1'000, "b")}), Value::array()),
         "LRC cues must be chronological"},
        {"a cue with a third member", R"({"action":"format","cues":[{"time":1,"text":"a","x":1}],"metadata":[]})",
         "LRC cue requires only time and text"},
        {"a cue that is no object", R"({"action":"format","cues":[1],"metadata":[]})",
         "LRC cue requires only time and text"},
        {"a fractional time", R"({"action":"format","cues":[{"time":1.5,"text":"a"}],"metadata":[]})",
         "LRC time must be an unsigned 32-bit millisecond integer"},
        {"a negative time", R"({"action":"format","cues":[{"time":-1,"text":"a"}],"metadata":[]})",
         "LRC time must be an unsigned 32-bit millisecond integer"},
        {"a time beyond 32 bits", R"({"action":"format","cues":[{"time":4294967296,"text":"a"}],"metadata":[]})",
         "LRC time must be an unsigned 32-bit millisecond integer"},
        {"a text that is no string", R"({"action":"format","cues":[{"time":1,"text":1}],"metadata":[]})",
         "LRC cue text must be a string"},
        {"a text beginning with a timestamp", formatRequest(Value::array({cue(1'000, "[00:01.00]Go")}), Value::array()),
         "LRC line text cannot begin with another timestamp; use a reviewed alternative"},
        {"a text beginning with an unclosed bracket", formatRequest(Value::array({cue(1'000, "[Go")}), Value::array()),
         "LRC line text cannot begin with an unclosed bracket"},
        {"a word-timed text", formatRequest(Value::array({cue(1'000, "Go <00:01.50>on")}), Value::array()),
         "Enhanced word-timed LRC requires a separate reviewed conversion"},
        {"a line feed in a text", formatRequest(Value::array({cue(1, "a\nb")}), Value::array()),
         "LRC text exceeds limits or contains an embedded line break/NUL"},
        {"no cues", formatRequest(Value::array(), Value::array()), "LRC needs 1–4096 timed lines"},
        {"4097 cues", formatRequest(tooMany, Value::array()), "LRC needs 1–4096 timed lines"},
        {"cues of another type", R"({"action":"format","cues":{},"metadata":[]})", "LRC cues must be an array"},
        {"cues are checked before metadata", R"({"action":"format","cues":{},"metadata":1})",
         "LRC cues must be an array"},
        {"metadata of another type", R"({"action":"format","cues":[{"time":1,"text":""}],"metadata":{}})",
         "LRC metadata must be an array"},
        {"a member in place of metadata", R"({"action":"format","cues":[{"time":1,"text":""}],"tags":[]})",
         "LRC metadata must be an array"},
        {"129 tags", formatRequest(Value::array({cue(1, "")}), manyTags),
         "At most 128 LRC metadata tags are supported"},
        {"a tag with a third member", R"({"action":"format","cues":[{"time":1,"text":""}],"metadata":[{"key":"a","value":"b","c":1}]})",
         "LRC metadata requires only key and value"},
        {"a key that is no string", R"({"action":"format","cues":[{"time":1,"text":""}],"metadata":[{"key":1,"value":"b"}]})",
         "LRC key must be a string"},
        {"a value that is no string", R"({"action":"format","cues":[{"time":1,"text":""}],"metadata":[{"key":"a","value":1}]})",
         "LRC value must be a string"},
        {"an empty key", formatRequest(Value::array({cue(1, "")}), Value::array({tag("", "v")})),
         "Invalid LRC metadata key"},
        {"a key with a colon", formatRequest(Value::array({cue(1, "")}), Value::array({tag("a:b", "v")})),
         "Invalid LRC metadata key"},
        {"a value with a bracket", formatRequest(Value::array({cue(1, "")}), Value::array({tag("a", "[b")})),
         "LRC metadata cannot contain brackets"},
        {"two offsets", formatRequest(Value::array({cue(1, "")}), Value::array({tag("offset", "1"), tag("OffSet", "2")})),
         "Multiple LRC offsets require explicit resolution"},
        {"an offset that is no number", formatRequest(Value::array({cue(1, "")}), Value::array({tag("offset", "1ms")})),
         "LRC offset must be a signed 32-bit millisecond integer"},
        {"more than 256 KiB formatted", formatRequest(longCues, fullTags), "Formatted LRC exceeds 256 KiB"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lrcCall(c.request).document, error(c.error));
    }
}

TEST(LrcEntry, Requests)
{
    struct Case {
        const char* name;
        std::string request;
        std::string document;
    };
    const Case kCases[] = {
        {"a parse request with a third member", R"({"action":"parse","text":"[00:01]a","x":1})",
         error("Use only action/text for parse, or action/cues/metadata for format")},
        {"an action in another case", R"({"action":"Parse","text":"[00:01]a"})",
         error("Use only action/text for parse, or action/cues/metadata for format")},
        {"no action", R"({"text":"[00:01]a","x":1})",
         error("Use only action/text for parse, or action/cues/metadata for format")},
        {"an action of another type", R"({"action":1,"text":"[00:01]a"})",
         error("Use only action/text for parse, or action/cues/metadata for format")},
        {"a format request with two members", R"({"action":"format","cues":[]})",
         error("Use only action/text for parse, or action/cues/metadata for format")},
        {"a text that is no string", R"({"action":"parse","text":1})", error("LRC text must be a string")},
        {"a parse request without text", R"({"action":"parse","body":"x"})", error("LRC text must be a string")},
        {"a request that is no object", "[]", error("LRC request must be an object")},
        {"a JSON fault", "{", error("unexpected end of input at line 1 column 2")},
        {"a GCF request", structured::encode(Value::parse(R"({"action":"parse","text":"[00:01]a"})"),
                                             structured::kFormatGcf).value,
         R"({"ok":true,"cues":[{"time":1000,"text":"a"}],"metadata":[],"offsetMs":null,"offsetApplied":false,)"
         R"("reordered":false})"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lrcCall(c.request).document, c.document);
    }

    Delivery d;
    fenk_tagloom_lrc(nullptr, 0, collectDelivery, &d);
    EXPECT_EQ(d.document, error("Invalid LRC request span"));
    const std::string big(2'097'153, ' ');
    fenk_tagloom_lrc(bytePointer(big), big.size(), collectDelivery, &d);
    EXPECT_EQ(d.document, error("Invalid LRC request span"));
    EXPECT_EQ(d.calls, 2);
    fenk_tagloom_lrc(bytePointer(big), 2, nullptr, nullptr);
}

// Random valid cue and tag lists, built so that every list passes the rules
// by construction: the tokens cannot put a timestamp right after "<" or at
// the start of a text.
struct Generator {
    std::mt19937 random;

    explicit Generator(std::uint32_t seed) : random(seed) {}

    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); }

    std::string cueText()
    {
        static const std::vector<std::string> kTokens = {
            "la", "Hello", "world", " ", "  ", "\u00E9t\u00E9", "\u65E5\u672C\u8A9E", "\U0001F3A4", "<i>", "</i>",
            "<3", ">", "]", "a:b", "12", ".", "\t", "\x07", "[00:01.00]", "<", "\u2019", "x]y", "[tag]", "%",
        };
        std::string text;
        const std::size_t count = below(8);
        for (std::size_t i = 0; i < count; ++i) {
            std::string token = kTokens[below(kTokens.size())];
            if (text.empty() && token.front() == '[' && token != "[tag]")
                token = "la";
            if (text.empty() && below(10) == 0)
                token = "[chorus]";
            text += token;
        }
        return text;
    }

    std::string key()
    {
        static const std::string kBytes = "abcxyzABCXYZ0123456789_-";
        std::string k;
        const std::size_t length = 1 + below(12);
        for (std::size_t i = 0; i < length; ++i)
            k.push_back(kBytes[below(kBytes.size())]);
        if (std::all_of(k.begin(), k.end(), [](char c) { return c >= '0' && c <= '9'; }))
            k.push_back('k');
        return k;
    }

    std::string value()
    {
        static const std::vector<std::string> kTokens = {"Artist", " ", ":", "a:b", "\u00C9", "\u266A", "1", "-",
                                                         "<x>", "\t"};
        std::string v;
        const std::size_t count = below(6);
        for (std::size_t i = 0; i < count; ++i)
            v += kTokens[below(kTokens.size())];
        return v;
    }
};

TEST(LrcRoundTrip, FormattedTextParsesToTheSameLists)
{
    constexpr std::uint32_t kLists = 3000;
    for (std::uint32_t seed = 1; seed <= kLists; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generator g(seed);
        Value cues = Value::array();
        std::uint64_t time = g.below(2) ? 0 : g.below(4'000'000'000u);
        const std::size_t cueCount = 1 + g.below(g.below(20) == 0 ? 120 : 30);
        for (std::size_t i = 0; i < cueCount; ++i) {
            switch (g.below(4)) {
            case 0: break;  // the same time again
            case 1: time += g.below(1'000); break;
            case 2: time += g.below(600'000); break;
            default: time += g.below(10'000'000); break;
            }
            time = std::min<std::uint64_t>(time, 4'294'967'295u);
            cues.push_back(cue(time, g.cueText()));
        }
        Value metadata = Value::array();
        std::optional<std::int32_t> offsetMs;
        const std::size_t tagCount = g.below(6);
        for (std::size_t i = 0; i < tagCount; ++i) {
            if (!offsetMs && g.below(4) == 0) {
                const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(g.random()));
                offsetMs = value;
                metadata.push_back(tag(g.below(2) ? "offset" : "Offset", (value >= 0 && g.below(2) ? "+" : "")
                                                                               + std::to_string(value)));
                continue;
            }
            // The key bytes hold no letter of "offset".
            metadata.push_back(tag(g.key(), g.value()));
        }

        const Value formatted = Value::parse(lrcCall(formatRequest(cues, metadata)).document);
        ASSERT_EQ(formatted["ok"], true) << formatted.dump() << "\n" << cues.dump() << "\n" << metadata.dump();
        const Value parsed = Value::parse(lrcCall(parseRequest(formatted["text"])).document);
        ASSERT_EQ(parsed["ok"], true) << parsed.dump();
        EXPECT_EQ(parsed["cues"], cues);
        EXPECT_EQ(parsed["metadata"], metadata);
        EXPECT_EQ(parsed["offsetMs"], offsetMs ? Value(*offsetMs) : Value(nullptr));
        EXPECT_EQ(parsed["reordered"], false);
    }
}

} // namespace
} // namespace fenk_tagloom
