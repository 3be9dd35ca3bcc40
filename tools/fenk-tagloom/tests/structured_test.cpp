#include "structured.h"

#include "lib.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace fenk_tagloom::structured {
namespace {

using testing::bytePointer;
using testing::json;

struct Expect {
    std::string_view json;   // compact JSON of the decoded value, when it succeeds
    std::string_view error;  // the failure sentence otherwise
};

Expect ok(std::string_view compact) { return {compact, {}}; }
Expect fails(std::string_view sentence) { return {{}, sentence}; }

TEST(DecodeBounded, Cases)
{
    struct Case {
        const char* name;
        std::string input;
        std::size_t limit;
        Expect want;
    };
    const Case kCases[] = {
        {"plain JSON", R"({"a":1})", 64, ok(R"({"a":1})")},
        {"input over the limit", R"({"a":1})", 6, fails("Structured input exceeds byte limit")},
        {"input at the limit", R"({"a":1})", 7, ok(R"({"a":1})")},
        {"stray continuation byte", "{\"a\":\"\x80\"}", 64, fails("invalid utf-8 sequence of 1 bytes from index 6")},
        {"three-byte lead with a bad third byte", "ab\xE2\x82x", 64, fails("invalid utf-8 sequence of 2 bytes from index 2")},
        {"four-byte lead with a bad fourth byte", "\xF0\x9F\x8E" "x", 64, fails("invalid utf-8 sequence of 3 bytes from index 0")},
        {"overlong lead", "\xC0\xAF", 64, fails("invalid utf-8 sequence of 1 bytes from index 0")},
        {"surrogate code point", "\xED\xA0\x80", 64, fails("invalid utf-8 sequence of 1 bytes from index 0")},
        {"ends inside a sequence", "\"ok\xE2\x82", 64, fails("incomplete utf-8 byte sequence from index 3")},
        {"repeated member keeps first place, last value", R"({"a":1,"b":2,"a":3})", 64, ok(R"({"a":3,"b":2})")},
        {"empty text", "", 64, fails("unexpected end of input at line 1 column 1")},
        {"byte-order mark before GCF is JSON", "\xEF\xBB\xBFGCF profile=generic\n", 64,
         fails("unexpected character at line 1 column 1")},
        {"error position on a later line", "{\n  \"a\": tru\n}", 64, fails("unexpected character at line 2 column 8")},
        {"non-JSON white space", "\xC2\xA0{}", 64, fails("unexpected character at line 1 column 1")},
        {"trailing comma", "[1,]", 64, fails("unexpected character at line 1 column 4")},
        {"lone surrogate escape", R"(["\udc00"])", 64, fails("unpaired surrogate in string at line 1 column 9")},
        {"JSON number too large to be finite", "[1e999]", 64, fails("number out of range at line 1 column 2")},
        {"JSON number too small is zero", "[1e-999]", 64, ok("[0.0]")},
        {"blank lines then a GCF header", "\n  \nGCF profile=generic\na=1\n", 64, ok(R"({"a":1})")},
        {"GCF with letters joined", "GCFX profile=generic\n", 64, fails("Expected a complete generic GCF snapshot")},
        {"GCF alone", "GCF\n", 64, fails("Expected a complete generic GCF snapshot")},
        {"graph profile", "GCF profile=graph\n", 64, fails("Expected a complete generic GCF snapshot")},
        {"generic header with a delta key", "GCF profile=generic delta=3\n", 64,
         fails("Expected a complete generic GCF snapshot")},
        {"spaced header with CRLF", "GCF   profile=generic\r\na=1\r\n", 64, ok(R"({"a":1})")},
        {"tab after GCF passes the header check, not the reader", "GCF\tprofile=generic\na=1\n", 64,
         fails("missing_header: first line does not begin with GCF")},
        {"GCF within the limit whose JSON form exceeds it", "GCF profile=generic\n## [15]: a,b,c,d,e,f,g,h,i,j,k,l,m,n,o\n",
         60, fails("Decoded input exceeds byte limit")},
        {"GCF whose JSON form fits", "GCF profile=generic\n## a [3]: 1,2,3\n", 64, ok(R"({"a":[1,2,3]})")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = decode_bounded(c.input, c.limit);
        if (c.want.error.empty()) {
            ASSERT_TRUE(got.ok()) << got.error;
            EXPECT_EQ(writeJson(got.value), c.want.json);
        } else {
            EXPECT_EQ(got.error, c.want.error);
        }
    }
}

TEST(DecodeBounded, JsonAtTheLimitThatGrowsAsGcfIsAccepted)
{
    // Short JSON whose GCF form is longer: only the text given is bounded.
    const std::string text = R"({"a":{"b":{"c":1}}})";
    EXPECT_TRUE(decode_bounded(text, text.size()).ok());
}

TEST(DecodeBounded, ObjectForm)
{
    EXPECT_TRUE(decode_bounded("{}", 8, Target::Object).ok());
    EXPECT_EQ(decode_bounded("[]", 8, Target::Object).error, "type error: the document is not an object");
}

TEST(DecodeBounded, NestingCap)
{
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(decode_bounded(nested(128), 1024).ok());
    EXPECT_EQ(decode_bounded(nested(129), 1024).error, "Document nesting exceeds 128 levels at line 1 column 129");
    // A hostile depth fails at the cap instead of running off the stack.
    EXPECT_FALSE(decode_bounded(std::string(1'000'000, '['), 2'000'000).ok());
}

TEST(Equal, KindsAndOrder)
{
    EXPECT_FALSE(equal(json("3"), json("3.0")));
    EXPECT_FALSE(equal(json("-1"), json("-1.0")));
    EXPECT_TRUE(equal(json("0"), Value(std::int64_t{0})));
    EXPECT_TRUE(equal(json(R"({"a":1,"b":[1,"x"]})"), json(R"({"b":[1,"x"],"a":1})")));
    EXPECT_FALSE(equal(json(R"({"a":1})"), json(R"({"a":1,"b":2})")));
    EXPECT_FALSE(equal(json(R"([1,2])"), json(R"([2,1])")));
    EXPECT_FALSE(equal(json("null"), json("false")));
}

// Songs each with their plays: the second row's table takes the first one's
// columns and is written without them.
constexpr std::string_view kTablesInRows =
    R"({"songs":[{"plays":[{"dayOfTheWeek":"mon","count":1},{"dayOfTheWeek":"tue","count":2},)"
    R"({"dayOfTheWeek":"wed","count":3}]},{"plays":[{"dayOfTheWeek":"thu","count":4},)"
    R"({"dayOfTheWeek":"fri","count":5},{"dayOfTheWeek":"sat","count":6}]}]})";
constexpr std::string_view kTablesInRowsGcf = "GCF profile=generic\n## songs [2]{plays}\n@0 ^\n"
                                              ".plays [3]{dayOfTheWeek,count}\n    mon|1\n    tue|2\n    wed|3\n"
                                              "@1 ^\n.plays [3]\n    thu|4\n    fri|5\n    sat|6\n";

TEST(Encode, Formats)
{
    struct Case {
        const char* name;
        std::string_view value;
        std::uint32_t format;
        Expect want;  // `json` here holds the exact output
    };
    const Case kCases[] = {
        {"compact JSON", R"({ "a" : [1, 2] })", 0, ok(R"({"a":[1,2]})")},
        {"GCF", R"({"name":"Ada","count":3})", 1, ok("GCF profile=generic\nname=Ada\ncount=3\n")},
        {"automatic picks shorter GCF",
         R"({"songs":[{"kind":"song","title":"A","plays":2},{"kind":"song","title":"B","plays":5}]})", 2,
         ok("GCF profile=generic\n## songs [2]{kind=song,title,plays}\nA|2\nB|5\n")},
        {"automatic picks shorter JSON", R"({"a":1})", 2, ok(R"({"a":1})")},
        // Fourteen one-letter strings are 57 bytes in both forms; fifteen are shorter as GCF.
        {"automatic on equal lengths gives JSON", R"(["a","b","c","d","e","f","g","h","i","j","k","l","m","n"])", 2,
         ok(R"(["a","b","c","d","e","f","g","h","i","j","k","l","m","n"])")},
        {"automatic one byte shorter gives GCF", R"(["a","b","c","d","e","f","g","h","i","j","k","l","m","n","o"])", 2,
         ok("GCF profile=generic\n## [15]: a,b,c,d,e,f,g,h,i,j,k,l,m,n,o\n")},
        {"integral double cannot round-trip", R"({"n":3.0})", 1, fails("GCF output cannot round-trip exactly")},
        {"integral double falls back to JSON", R"({"n":3.0})", 2, ok(R"({"n":3.0})")},
        {"writer failure is reported", R"({"n":9223372036854775808})", 1,
         fails("out_of_range: integer 9223372036854775808 is outside the canonical int64 domain "
               "[-9223372036854775808, 9223372036854775807]; model larger values as strings (SPEC 2.3.2)")},
        {"writer failure falls back", R"({"n":9223372036854775808})", 2, ok(R"({"n":9223372036854775808})")},
        {"nested column names do not round-trip", R"({"r":[{"a>b":1},{"a>b":2}]})", 1,
         fails("GCF output cannot round-trip exactly")},
        {"constant column holding a brace", R"({"r":[{"a":"{","b":1},{"a":"{","b":2}]})", 1,
         ok("GCF profile=generic\n## r [2]{a=\"{\",b}\n1\n2\n")},
        {"small tables in a column of every row", kTablesInRows, 1, ok(kTablesInRowsGcf)},
        {"small tables in a column of every row, shorter as GCF", kTablesInRows, 2, ok(kTablesInRowsGcf)},
        {"unknown format", "{}", 3, fails("Unknown structured format")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = encode(json(c.value), c.format);
        if (c.want.error.empty()) {
            ASSERT_TRUE(got.ok()) << got.error;
            EXPECT_EQ(got.value, c.want.json);
        } else {
            EXPECT_EQ(got.error, c.want.error);
        }
    }
}

TEST(Encode, OutputLimit)
{
    // Each control character is written as six bytes, so a sixth of the
    // limit is enough to pass it.
    Value big = Value::array();
    big.push_back(std::string(kMaxOutputBytes / 6 + 1, '\x01'));
    EXPECT_EQ(encode(big, 0).error, "Structured output exceeds byte limit");
}

TEST(RoundTrip, JsonToGcfAndBack)
{
    const std::string_view kValues[] = {
        R"({"title":"Bohemian Rhapsody","artist":"Queen","year":1975,"tags":["rock","opera"]})",
        R"({"singers":[{"name":"Ann","songs":[{"t":"A","k":-2},{"t":"B","k":0}]},{"name":"Bo","songs":[]}]})",
        R"({"grid":[[1,[2,[3,[]]]],{"x":{"y":{"z":null}}}],"e":{},"q":"a, b | c \"d\" \\ e"})",
        R"({"rooms":{"A":{"cap":10,"open":true},"B":{"cap":4.5,"open":false}},"n":-9223372036854775808})",
        R"(["  spaced  ","#hash",".dot","@at","1.5","-x","+1","007","[x]: y","^{a}","\u00a0","\u0085","tab\there"])",
        R"({"":1,"a b":{"":[]},"k=v":"=","x[1]":2})",
        R"([{"a":1},{"b":2},{"a":3,"b":{"c":[{"d":1}]}}])",
        R"({"f":[0.1,1e-7,1.7976931348623157e308,5e-324,-2.5]})",
        R"({"r":[{"id":1,"p":{"x":1,"y":2,"z":3}},{"id":2,"p":null},{"id":3}]})",
    };
    for (const auto text : kValues) {
        SCOPED_TRACE(std::string(text));
        const Value value = json(text);
        const auto gcf = encode(value, 1);
        ASSERT_TRUE(gcf.ok()) << gcf.error;
        const auto back = decode_bounded(gcf.value, kMaxOutputBytes);
        ASSERT_TRUE(back.ok()) << back.error << "\n" << gcf.value;
        EXPECT_TRUE(equal(back.value, value)) << gcf.value;
        const auto again = encode(back.value, 0);
        ASSERT_TRUE(again.ok());
        EXPECT_TRUE(equal(json(again.value), value));
    }
}

void collect(const unsigned char* bytes, std::size_t length, void* user)
{
    auto* out = static_cast<std::pair<int, std::string>*>(user);
    ++out->first;
    out->second.assign(reinterpret_cast<const char*>(bytes), length);
}

TEST(Transcode, Entry)
{
    std::pair<int, std::string> out;
    const std::string_view kJson = R"({"name":"Ada","count":3})";
    EXPECT_TRUE(fenk_tagloom_transcode(bytePointer(kJson), kJson.size(), 1, collect, &out));
    EXPECT_EQ(out.first, 1);
    EXPECT_EQ(out.second, "GCF profile=generic\nname=Ada\ncount=3\n");

    const std::string gcf = out.second;
    EXPECT_TRUE(fenk_tagloom_transcode(bytePointer(gcf), gcf.size(), 0, collect, &out));
    EXPECT_EQ(out.first, 2);
    EXPECT_EQ(out.second, kJson);

    EXPECT_FALSE(fenk_tagloom_transcode(bytePointer(kJson), kJson.size(), 7, collect, &out));
    EXPECT_FALSE(fenk_tagloom_transcode(bytePointer(kJson), kJson.size(), 0, nullptr, &out));
    EXPECT_FALSE(fenk_tagloom_transcode(nullptr, 4, 0, collect, &out));
    EXPECT_FALSE(fenk_tagloom_transcode(bytePointer(kJson), 0, 0, collect, &out));
    EXPECT_FALSE(fenk_tagloom_transcode(bytePointer("{"), 1, 0, collect, &out));
    EXPECT_FALSE(fenk_tagloom_transcode(bytePointer(kJson), kMaxOutputBytes + 1, 0, collect, &out));
    EXPECT_EQ(out.first, 2);
}

} // namespace
} // namespace fenk_tagloom::structured
