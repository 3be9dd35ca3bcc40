#include "gcf.h"
#include "structured.h"

#include "gcf_exactness.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace fenk_tagloom::gcf {
namespace {

using structured::Value;

// Lines of a document, each ended by a line feed.
std::string lines(std::initializer_list<std::string_view> body)
{
    std::string text;
    for (const auto line : body) {
        text += line;
        text.push_back('\n');
    }
    return text;
}

using testing::json;

constexpr std::string_view kOutOfRange =
    "out_of_range: integer 9223372036854775808 is outside the canonical int64 domain "
    "[-9223372036854775808, 9223372036854775807]; model larger values as strings (SPEC 2.3.2)";

TEST(GcfWriter, WrittenByteForByteAndReadBack)
{
    struct Case {
        const char* name;
        std::string_view value;
        std::string document;
    };
    const Case kCases[] = {
        {"object with two scalars", R"({"name":"Ada","count":3})",
         lines({"GCF profile=generic", "name=Ada", "count=3"})},
        {"uniform rows with one constant column",
         R"({"songs":[{"kind":"song","title":"A","plays":2},{"kind":"song","title":"B","plays":5}]})",
         lines({"GCF profile=generic", "## songs [2]{kind=song,title,plays}", "A|2", "B|5"})},
        {"nested arrays", R"({"grid":[[1,2],[3,4]]})",
         lines({"GCF profile=generic", "## grid [2]", "@0 [2]: 1,2", "@1 [2]: 3,4"})},
        {"nested object and quoted strings", R"({"a":{"b":"Hard Rock","c":"-","d":"007"}})",
         lines({"GCF profile=generic", "## a", "  b=Hard Rock", "  c=\"-\"", "  d=\"007\""})},
        {"keyed table at the root", R"({"alice":{"age":30,"genre":"Ballad"},"bob":{"age":25,"genre":"Folk-Rock"}})",
         lines({"GCF profile=generic", "## [2:]{key,age,genre}", "alice|30|Ballad", "bob|25|Folk-Rock"})},
        {"rows with nested arrays", R"({"songs":[{"t":"A","tags":["x","y"]},{"t":"B","tags":[]}]})",
         lines({"GCF profile=generic", "## songs [2]{t,tags}", "@0 A|^", ".tags [2]: x,y", "@1 B|^", ".tags [0]"})},
        {"root string", R"("hi")", lines({"GCF profile=generic", "=hi"})},
        {"root null", "null", lines({"GCF profile=generic", "=-"})},
        {"empty object is the header alone", "{}", lines({"GCF profile=generic"})},
        {"empty root array", "[]", lines({"GCF profile=generic", "## [0]"})},
        {"root array of scalars", R"([1,"a",true,null])", lines({"GCF profile=generic", "## [4]: 1,a,true,-"})},
        {"absent member is a tilde", R"({"r":[{"a":1,"b":2},{"a":3}]})",
         lines({"GCF profile=generic", "## r [2]{a,b}", "1|2", "3|~"})},
        {"all-constant rows keep their last column", R"({"r":[{"a":1,"b":2},{"a":1,"b":2}]})",
         lines({"GCF profile=generic", "## r [2]{a=1,b}", "2", "2"})},
        {"bar in a cell, comma inline, leading at sign", R"({"r":[{"a":"x|y"},{"a":"z"}],"l":["p,q"],"s":"@home"})",
         lines({"GCF profile=generic", "## r [2]{a}", "\"x|y\"", "z", "l[1]: \"p,q\"", "s=\"@home\""})},
        {"key column renamed around a member named key", R"({"a":{"key":1},"b":{"key":2}})",
         lines({"GCF profile=generic", "## [2:]{_key,key}", "a|1", "b|2"})},
        {"quoted key and escapes", "{\"a b\":\"t\\u0001\\n\"}",
         lines({"GCF profile=generic", "\"a b\"=\"t\\u0001\\n\""})},
        {"floats without and with exponent", R"({"a":0.5,"b":-1e-7,"c":1.5e300,"d":9007199254740992.0})",
         lines({"GCF profile=generic", "a=0.5", "b=-1e-7", "c=1.5e+300", "d=9.007199254740992e+15"})},
        {"expanded array of mixed elements", R"([1,{"a":1},[],[2],[{"x":1},{"x":2}]])",
         lines({"GCF profile=generic", "## [5]", "@0 =1", "@1 {}", "  a=1", "@2 [0]", "@3 [1]: 2",
                "@4 [2]{x}", "  1", "  2"})},
        {"empty object member", R"({"a":{},"b":1})", lines({"GCF profile=generic", "## a", "b=1"})},
        {"shared object column", R"({"r":[{"id":1,"p":{"x":1,"y":2,"z":3}},{"id":2,"p":{"x":4,"y":5,"z":6}}]})",
         lines({"GCF profile=generic", "## r [2]{id,p}", "@0 1|^{x,y,z}", "1|2|3", "@1 2|^", "4|5|6"})},
        {"nested object attachment", R"({"r":[{"id":1,"o":{"k":"v"}},{"id":2,"o":null}]})",
         lines({"GCF profile=generic", "## r [2]{id,o}", "@0 1|^", ".o {}", "    k=v", "2|-"})},
        {"column of small tables in two rows", R"({"r":[{"a":[{"x":1}]},{"a":[{"x":2}]}]})",
         lines({"GCF profile=generic", "## r [2]{a}", "@0 ^", ".a [1]{x}", "    1", "@1 ^", ".a [1]", "    2"})},
        {"constant column holding an opening brace", R"({"r":[{"a":"{","b":1},{"a":"{","b":2}]})",
         lines({"GCF profile=generic", "## r [2]{a=\"{\",b}", "1", "2"})},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Value value = json(c.value);
        const auto written = write(value);
        EXPECT_TRUE(written.ok()) << written.error;
        EXPECT_EQ(written.value, c.document);
        const auto back = read(written.value);
        EXPECT_TRUE(back.ok()) << back.error;
        EXPECT_TRUE(back.ok() && structured::equal(back.value, value)) << back.value.dump();
    }
}

TEST(GcfWriter, RefusesIntegersOutsideInt64AndDeepNesting)
{
    EXPECT_EQ(write(json(R"({"a":[1,9223372036854775808]})")).error, kOutOfRange);
    EXPECT_TRUE(write(json(R"({"a":9223372036854775807,"b":-9223372036854775808})")).ok());

    Value deep = Value::array();
    for (std::size_t i = 1; i < structured::kMaxDepth; ++i)
        deep = Value::array({deep});
    EXPECT_TRUE(write(deep).ok());
    EXPECT_EQ(write(Value::array({deep})).error, "Document nesting exceeds 128 levels");
}

TEST(GcfWriter, StopsAtTheByteLimit)
{
    EXPECT_EQ(write(json(R"({"a":"0123456789"})"), 20).error, kTextTooLong);
    EXPECT_TRUE(write(json(R"({"a":"0123456789"})"), 40).ok());
}

TEST(GcfWriter, IntegralDoubleDoesNotReadBackAsItself)
{
    EXPECT_EQ(write(json(R"({"z":-0.0})")).value, lines({"GCF profile=generic", "z=0"}));
    const Value value = json(R"({"n":3.0})");
    const auto written = write(value);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.value, lines({"GCF profile=generic", "n=3"}));
    const auto back = read(written.value);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(back.value["n"].is_number_integer());
    EXPECT_FALSE(structured::equal(back.value, value));
}

TEST(GcfReader, AcceptedForms)
{
    struct Case {
        const char* name;
        std::string document;
        std::string_view want;
    };
    const Case kCases[] = {
        {"trailing blank lines", lines({"GCF profile=generic", "a=1", "", ""}), R"({"a":1})"},
        {"carriage returns", "GCF profile=generic\r\na=1\r\n", R"({"a":1})"},
        {"space after equals stays", lines({"GCF profile=generic", "a= x"}), R"({"a":" x"})"},
        {"rows in another member order", lines({"GCF profile=generic", "## r [2]{a,b}", "1|2", "3|4"}),
         R"({"r":[{"a":1,"b":2},{"a":3,"b":4}]})"},
        {"trailing bar adds an empty cell", lines({"GCF profile=generic", "## r [1]{a,b}", "1|"}),
         R"({"r":[{"a":1,"b":""}]})"},
        {"comments are dropped", lines({"GCF profile=generic", "# note", "a=1", "  # indented note"}), R"({"a":1})"},
        {"unknown header keys are ignored", lines({"GCF profile=generic version=3", "a=1"}), R"({"a":1})"},
        {"nested column names", lines({"GCF profile=generic", "## r [1]{a>b,a>c,d}", "1|2|3"}),
         R"({"r":[{"a":{"b":1,"c":2},"d":3}]})"},
        {"nested column into an attached object",
         lines({"GCF profile=generic", "## r [1]{a,a>c,a>d>e}", "@0 ^|2|3", ".a {}", "    b=1"}),
         R"({"r":[{"a":{"b":1,"c":2,"d":{"e":3}}}]})"},
        {"names with an empty part are not nested", lines({"GCF profile=generic", "## r [1]{a>,>b,a>>c}", "1|2|3"}),
         R"({"r":[{"a>":1,">b":2,"a>>c":3}]})"},
        {"constant column in an attachment table",
         lines({"GCF profile=generic", "## r [1]{t}", "@0 ^", ".t [2]{k=1,v}", "    x", "    y"}),
         R"({"r":[{"t":[{"k":1,"v":"x"},{"k":1,"v":"y"}]}]})"},
        {"deferred count with a matching summary",
         lines({"GCF profile=generic", "## r [?]{a}", "1", "2", "##! counts=2"}), R"({"r":[{"a":1},{"a":2}]})"},
        {"huge exponent is refused, tiny one is zero", lines({"GCF profile=generic", "a=1e-999"}), R"({"a":0.0})"},
        {"null word is a string", lines({"GCF profile=generic", "a=null"}), R"({"a":"null"})"},
        {"escapes and surrogate pairs", lines({"GCF profile=generic", R"(a="\ud83c\udfa4\/\"")"}),
         "{\"a\":\"\xF0\x9F\x8E\xA4/\\\"\"}"},
        {"grouped section",
         lines({"GCF profile=generic", "## r [3]{@id,room,n} group=room", "room=A [2]", "1|x", "2|y", "room=B [1]",
                "3|z"}),
         R"({"r":[{"id":1,"room":"A","n":"x"},{"id":2,"room":"A","n":"y"},{"id":3,"room":"B","n":"z"}]})"},
        {"keyed table with a number key", lines({"GCF profile=generic", "## [2:]{key,v}", "1|a", "x|b"}),
         R"({"1":{"v":"a"},"x":{"v":"b"}})"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = read(c.document);
        ASSERT_TRUE(got.ok()) << got.error;
        EXPECT_EQ(structured::writeJson(got.value), structured::writeJson(json(c.want)));
        EXPECT_TRUE(structured::equal(got.value, json(c.want)));
    }
}

TEST(GcfReader, FixedMessages)
{
    struct Case {
        const char* name;
        std::string document;
        std::string_view error;
    };
    const std::string kHead = "GCF profile=generic\n";
    // An attached object wider than a member-by-member search covers.
    std::string wideAttached = kHead + "## a [1]{x,x>k19}\n@0 ^|2\n.x {}\n";
    for (int i = 0; i < 20; ++i) {
        wideAttached += "    k";
        wideAttached += std::to_string(i);
        wideAttached += "=1\n";
    }
    const Case kCases[] = {
        {"empty input", "\n\r\n", "missing_header: empty input"},
        {"tab after GCF", "GCF\tprofile=generic\na=1\n", "missing_header: first line does not begin with GCF"},
        {"profile twice", "GCF profile=generic profile=generic\n", "duplicate_header_field: profile"},
        {"header token without equals", "GCF generic\n", "malformed_header_field: generic"},
        {"no profile", "GCF x=1\n", "missing_profile"},
        {"unknown profile", "GCF profile=table\n", "unknown_profile: table"},
        {"tab indentation", kHead + "\ta=1\n", "tab_indentation: tabs in leading whitespace"},
        {"blank line between members", kHead + "a=1\n\nb=2\n",
         "invalid_line: unexpected content in object body: \"\""},
        {"indent jumps", kHead + "## a\n   b=1\n", "invalid_indent: indentation increases by more than one level"},
        {"duplicate key", kHead + "a=1\na=2\n", "duplicate_key: a"},
        {"orphan bar line", kHead + "a|b\n", "orphan_inline_attachment: a|b"},
        {"extra lines after root scalar", kHead + "=1\na=2\n", "trailing_characters: extra lines after root scalar"},
        {"integer above int64", kHead + "a=9223372036854775808\n", kOutOfRange},
        {"double too large to be finite", kHead + "a=1e999\n",
         "out_of_range: number 1e999 is too large for a finite double"},
        {"tilde outside a cell", kHead + "a=~\n", "invalid_missing: ~ outside tabular row cell"},
        {"caret outside a cell", kHead + "a=^\n", "invalid_attachment_marker: ^ outside tabular row cell"},
        {"text after closing quote", kHead + "a=\"x\"y\n", "trailing_characters: after closing quote"},
        {"unterminated quote", kHead + "a=\"x\n", "unterminated_quote"},
        {"short unicode escape", kHead + "a=\"\\u12\"\n", "invalid_escape: incomplete unicode"},
        {"bad unicode escape", kHead + "a=\"\\u12x4\"\n", "invalid_escape: invalid unicode \\u12x4"},
        {"isolated high surrogate", kHead + "a=\"\\ud800x\"\n", "invalid_surrogate: isolated high surrogate"},
        {"bad low surrogate", kHead + "a=\"\\ud800\\uzzzz\"\n", "invalid_surrogate: invalid low surrogate \\uzzzz"},
        {"not a low surrogate", kHead + "a=\"\\ud800\\u0041\"\n", "invalid_surrogate: expected low surrogate"},
        {"isolated low surrogate", kHead + "a=\"\\udc00\"\n", "invalid_surrogate: isolated low surrogate"},
        {"unknown escape", kHead + "a=\"\\q\"\n", "invalid_escape: unknown \\q"},
        {"raw control in quotes", kHead + "a=\"\x01\"\n", "invalid_escape: unescaped control U+0001"},
        {"count without bracket", kHead + "a[2: 1,2\n", "invalid_count"},
        {"bad count", kHead + "a[02]: 1,2\n", "invalid_count: 02"},
        {"keyed without declaration", kHead + "## a [2:]\n", "keyed_map: missing field declaration"},
        {"keyed zero count", kHead + "## a [0:]{k,v}\n",
         "keyed_map: zero count [0:] is invalid (an empty object uses Section 7.7)"},
        {"inline count mismatch", kHead + "a[3]: 1,2\n", "count_mismatch: declared 3, got 2"},
        {"inline colon alone", kHead + "a[2]:\n", "count_mismatch: declared 2, got 0"},
        {"declaration without closing brace", kHead + "## a [1]{x\n1\n", "invalid field declaration"},
        {"content after declaration", kHead + "## a [1]{x} y\n1\n",
         "malformed_header_field: unexpected content after field declaration: y"},
        {"item ids must run on", kHead + "## a [2]\n@0 =1\n@2 =2\n", "invalid_item_id: expected @1, got @2"},
        {"too few elements", kHead + "## a [3]\n@0 =1\n@1 =2\n", "count_mismatch: declared 3, got 2"},
        {"empty field entry", kHead + "## a [1]{x,,y}\n1|2\n", "malformed_header_field: empty field entry"},
        {"empty field name", kHead + "## a [1]{=1,y}\n1\n", "malformed_header_field: empty field name"},
        {"characters after quoted field", kHead + "## a [1]{\"x\"z,y}\n1|2\n",
         "malformed_header_field: unexpected characters after quoted field name"},
        {"duplicate field", kHead + "## a [1]{x,x}\n1|2\n", "duplicate_field_name: x"},
        {"invalid field", kHead + "## a [1]{x y}\n1\n", "invalid field declaration: x y"},
        {"empty constant", kHead + "## a [1]{x=,y}\n1\n",
         "invalid_const_value: empty constant value (the empty string is always quoted)"},
        {"caret constant", kHead + "## a [1]{x=^,y}\n1\n", "invalid_const_value: attachment marker is not a scalar"},
        {"tilde constant", kHead + "## a [1]{x=~,y}\n1\n",
         "invalid_const_value: absent marker ~ is not valid in a field declaration"},
        {"at column outside a group", kHead + "## a [1]{@x,y}\n1|2\n",
         "invalid field name: @x (an @ key column is valid only in a grouped section)"},
        {"every column constant", kHead + "## a [1]{x=1,y=2}\n",
         "no_bare_column: every field is constant; a row must carry at least one per-record column"},
        {"nested column under a scalar", kHead + "## a [1]{x,x>y}\n1|2\n", "duplicate_key: x"},
        {"nested column onto an attached member", kHead + "## a [1]{x,x>y}\n@0 ^|2\n.x {}\n    y=1\n",
         "duplicate_key: y"},
        {"nested column onto a member of a wide attached object", wideAttached, "duplicate_key: k19"},
        {"nested column onto a nested object", kHead + "## a [1]{x>y>z,x>y}\n1|2\n", "duplicate_key: y"},
        {"row too wide", kHead + "## a [1]{x,y}\n1|2|3\n", "row_width_mismatch: expected 2 fields, got 3"},
        {"table short, then a section", kHead + "## a [3]{x}\n1\n2\n## b\n", "count_mismatch: declared 3, got 2"},
        {"table short, then a member line", kHead + "## a [3]{x,y}\n1|2\n3|4\nb=1\n",
         "row_width_mismatch: expected 2 fields, got 1"},
        {"root table with more rows", kHead + "## [2]{x}\n1\n2\n3\n",
         "count_mismatch: declared count is fewer than the rows present"},
        {"missing attachment", kHead + "## a [1]{x,y}\n@0 1|^\n", "missing_attachment: y"},
        {"duplicate attachment", kHead + "## a [1]{x,y}\n@0 1|^\n.y [0]\n.y [0]\n", "duplicate_attachment: y"},
        {"orphan attachment", kHead + "## a [1]{x,y}\n@0 1|^\n.x [0]\n", "orphan_attachment: x"},
        {"attachment of another form", kHead + "## a [1]{x,y}\n@0 1|^\n.y zz\n", "invalid attachment form: .y zz"},
        {"attachment header without bracket", kHead + "## a [1]{x,y}\n@0 1|^\n.y [2: 1,2\n", "invalid_count: missing ]"},
        {"shared line width", kHead + "## a [1]{x,y}\n@0 1|^{p,q,r}\n1|2\n", "inline_width_mismatch: y, expected 3, got 2"},
        {"shared line without schema", kHead + "## a [1]{x,y}\n@0 1|^\n  1|2\n", "missing inline schema for field: y"},
        {"keyed table of one column", kHead + "## [1:]{k}\nx\n", "keyed_map: header must declare at least two fields"},
        {"keyed row without key", kHead + "## [2:]{k,v}\n~|1\nb|2\n", "keyed_map: row missing key column k"},
        {"keyed duplicate key", kHead + "## [2:]{k,v}\na|1\na|2\n", "keyed_map: duplicate member key a"},
        {"summary count value", kHead + "## r [?]{a}\n1\n##! counts=x\n", "count_mismatch: invalid count value 'x'"},
        {"summary entries", kHead + "## r [?]{a}\n1\n##! counts=1,2\n",
         "count_mismatch: summary has 2 count entries but 1 deferred sections"},
        {"summary mismatch", kHead + "## r [?]{a}\n1\n##! counts=2\n",
         "count_mismatch: section 0 declared 2 in summary, actual 1"},
        {"group needs one key column", kHead + "## r [1]{id,room} group=room\nroom=A [1]\n1\n",
         "invalid_group_header: a grouped section requires exactly one @ key column"},
        {"group column undeclared", kHead + "## r [1]{@id,n} group=room\n",
         "invalid_group_header: group column room is not a declared field"},
        {"malformed group clause", kHead + "## r [1]{@id,room} group=\n", "invalid_group_header: malformed group clause"},
        {"subheader without equals", kHead + "## r [1]{@id,room} group=room\nA [1]\n",
         "invalid_group_header: subheader missing '='"},
        {"subheader without count", kHead + "## r [1]{@id,room} group=room\nroom=A\n",
         "invalid_group_header: subheader missing count bracket ["},
        {"group of no records", kHead + "## r [1]{@id,room} group=room\nroom=A [0]\n",
         "invalid_count: a group names at least one record"},
        {"subheader of another column", kHead + "## r [1]{@id,room} group=room\nhall=A [1]\n1\n",
         "invalid_group_header: subheader column hall does not match group column room"},
        {"duplicate group", kHead + "## r [2]{@id,room} group=room\nroom=A [1]\n1\nroom=A [1]\n2\n",
         "duplicate_group: A"},
        {"group with fewer rows", kHead + "## r [2]{@id,room} group=room\nroom=A [2]\n1\n",
         "count_mismatch: group A declared 2 rows, found fewer"},
        {"grouped row with attachment", kHead + "## r [1]{@id,room} group=room\nroom=A [1]\n@0 1\n",
         "invalid_group_header: grouped records must not carry attachments"},
        {"grouped row without key", kHead + "## r [1]{@id,room,n} group=room\nroom=A [1]\n~|x\n",
         "invalid_group_header: record missing key column id"},
        {"grouped duplicate key", kHead + "## r [2]{@id,room} group=room\nroom=A [2]\n1\n1\n", "duplicate_key: 1"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = read(c.document);
        EXPECT_FALSE(got.ok());
        EXPECT_EQ(got.error, c.error);
    }
}

TEST(GcfReader, NestingCapCountsTableRowsAndNestedColumns)
{
    // A table under a root member sits at level 2 and its rows at level 3;
    // each further part of a nested column name is one more level.
    const auto nestedColumn = [](std::size_t parts) {
        std::string name = "a";
        for (std::size_t i = 1; i < parts; ++i)
            name += ">a";
        return lines({"GCF profile=generic", "## r [1]{" + name + "}", "1"});
    };
    struct Case {
        const char* name;
        std::string document;
        std::string_view error;  // empty: read
    };
    const Case kCases[] = {
        {"deepest object at the cap", nestedColumn(126), ""},
        {"deepest object past the cap", nestedColumn(127), "Document nesting exceeds 128 levels"},
        {"a name of 200,000 parts", nestedColumn(200'000), "Document nesting exceeds 128 levels"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = read(c.document);
        EXPECT_EQ(got.error, c.error);
        EXPECT_TRUE(!got.ok() || structured::withinDepth(got.value));
    }

    // Tables held in table rows, 128 levels in all, as the writer writes them.
    Value value = json(R"({"k":1})");
    for (int i = 0; i < 63; ++i)
        value = Value::array({Value{{"a", value}}});
    value = Value{{"r", value}};
    ASSERT_TRUE(structured::withinDepth(value));
    const auto written = write(value);
    ASSERT_TRUE(written.ok()) << written.error;
    const auto back = read(written.value);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_TRUE(structured::equal(back.value, value));
    EXPECT_EQ(write(Value{{"r", Value::array({Value{{"a", value["r"]}}})}}).error, structured::kTooDeep);
}

TEST(GcfReader, NestingCapInBothBodyAndArrays)
{
    std::string objects = "GCF profile=generic\n";
    for (std::size_t level = 0; level < 129; ++level)
        objects += std::string(2 * level, ' ') + "## a\n";
    EXPECT_EQ(read(objects).error, "Document nesting exceeds 128 levels");

    const auto nestedArrays = [](std::size_t depth) {
        std::string text = "GCF profile=generic\n## [1]\n";
        for (std::size_t level = 1; level < depth; ++level)
            text += std::string(2 * (level - 1), ' ') + "@0 [1]\n";
        return text;
    };
    // 128 levels read as far as their (absent) last elements; 129 stop at the cap.
    EXPECT_EQ(read(nestedArrays(128)).error, "count_mismatch: declared 1, got 0");
    EXPECT_EQ(read(nestedArrays(129)).error, "Document nesting exceeds 128 levels");
}

// Reads `text` three times and gives the fastest time, and the value.
std::chrono::steady_clock::duration fastestRead(const std::string& text, Value& value)
{
    auto best = std::chrono::steady_clock::duration::max();
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto got = read(text);
        best = std::min(best, std::chrono::steady_clock::now() - start);
        EXPECT_TRUE(got.ok()) << got.error;
        value = std::move(got.value);
    }
    return best;
}

TEST(GcfReader, NestedColumnsCostNoMoreThanFlatOnes)
{
    constexpr std::size_t kColumns = 40'000;
    std::string flat = "GCF profile=generic\n## r [1]{";
    std::string nested = flat;
    std::string row;
    Value flatRow = Value::object();
    Value inner = Value::object();
    for (std::size_t i = 0; i < kColumns; ++i) {
        std::string name = "c";
        name += std::to_string(i);
        if (i > 0) {
            flat.push_back(',');
            nested.push_back(',');
            row.push_back('|');
        }
        flat += name;
        nested += "a>";
        nested += name;
        row += std::to_string(i);
        flatRow.get_ref<Value::object_t&>().emplace_back(name, i);
        inner.get_ref<Value::object_t&>().emplace_back(name, i);
    }
    for (std::string* text : {&flat, &nested}) {
        *text += "}\n";
        *text += row;
        text->push_back('\n');
    }

    Value flatValue;
    Value nestedValue;
    const auto flatTime = fastestRead(flat, flatValue);
    const auto nestedTime = fastestRead(nested, nestedValue);
    EXPECT_TRUE(structured::equal(flatValue, Value{{"r", {flatRow}}}));
    EXPECT_TRUE(structured::equal(nestedValue, Value{{"r", {{{"a", inner}}}}}));
    EXPECT_EQ(structured::writeJson(nestedValue["r"][0]["a"]), structured::writeJson(inner)) << "member order";
    EXPECT_TRUE(nestedTime < 10 * flatTime || nestedTime < std::chrono::seconds(1))
        << std::chrono::duration<double>(nestedTime).count() << " s against "
        << std::chrono::duration<double>(flatTime).count() << " s for flat names";
}

// Random values built to reach the writer's forms: tables with constant,
// absent, shared object and shared array columns, keyed tables, expanded
// arrays, attachments inside attachments, and strings and names made of the
// pieces that decide quoting. No integral doubles and no nested column names,
// so every value must come back exactly.
class RandomValues {
public:
    explicit RandomValues(std::uint32_t seed) : m_random(seed) {}

    Value value(int depth)
    {
        if (depth <= 0)
            return scalar();
        switch (below(7)) {
        case 0: return scalar();
        case 1: return object(depth);
        case 2: return array(depth);
        case 3: return keyed(depth);
        default: return rows(depth);
        }
    }

private:
    std::size_t below(std::size_t n) { return m_random() % n; }
    bool chance(std::size_t percent) { return below(100) < percent; }

    std::string text()
    {
        static constexpr std::string_view kPieces[] = {
            "", "a", "Hard Rock", " ", "-", "~", "^", "^{", "}", "{", "[", "]", ":", "]:", "[2]: ", "|", ",", "\"",
            "\\", "=", "#", "## ", "@", "@0 ", ".", ".a ", "0", "07", "1", "-1", "+1", ".5", "1e5", "-0.5", "true",
            "false", "null", "\n", "\t", "\r", "\x01", "\x7f", "\xC2\x85", "\xC2\xA0", "\xE2\x80\xA8",
            "\xEF\xBB\xBF", "\xC3\xA9", "\xF0\x9F\x8E\xA4", ">", "a>b", "x", "/", "GCF profile=generic", "[?]",
            "[1:]", "{}", "^{a}", "  "};
        std::string out;
        const std::size_t count = below(4);
        for (std::size_t i = 0; i < count; ++i)
            out += kPieces[below(std::size(kPieces))];
        return out;
    }

    std::string key()
    {
        static constexpr std::string_view kPieces[] = {
            "a", "b", "c", "key", "_key", "__key", "x y", "", "a>", ">", "@k", "k=1", "k[1]", "#", "\"", "\xC3\xA9",
            ",", "|", "{", "}", ".", " ", "^", "~", "-", "1", "group=a", "## ", "[0]"};
        std::string out;
        const std::size_t count = 1 + below(2);
        for (std::size_t i = 0; i < count; ++i)
            out += kPieces[below(std::size(kPieces))];
        if (testing::nestedColumnName(out))
            out += ">";
        return out;
    }

    // Up to the signed 64-bit maximum.
    std::int64_t wide()
    {
        const std::uint64_t high = m_random() & 0x7FFFFFFF;
        return static_cast<std::int64_t>(high << 32 | (m_random() & 0xFFFFFFFF));
    }

    Value scalar()
    {
        switch (below(9)) {
        case 0: return nullptr;
        case 1: return chance(50);
        case 2: return static_cast<std::int64_t>(below(2000)) - 1000;
        case 3: return wide();
        case 4: return -wide() - 1;
        case 5: {
            static constexpr double kFloats[] = {0.5, -1e-7, 1.5e300, 9007199254740992.0, 1e22, 0.1, -2.75, 1e-300};
            return kFloats[below(std::size(kFloats))];
        }
        default: return text();
        }
    }

    Value object(int depth)
    {
        Value out = Value::object();
        const std::size_t count = below(4);
        for (std::size_t i = 0; i < count; ++i)
            out[key()] = value(depth - 1);
        return out;
    }

    Value array(int depth)
    {
        Value out = Value::array();
        const std::size_t count = below(4);
        const bool scalars = chance(30);
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(scalars ? scalar() : value(depth - 1));
        return out;
    }

    Value keyed(int depth)
    {
        Value out = Value::object();
        const std::size_t count = 2 + below(3);
        for (std::size_t i = 0; i < count; ++i) {
            Value inner = Value::object();
            const std::size_t members = below(3);
            for (std::size_t m = 0; m < members; ++m)
                inner[key()] = chance(70) ? scalar() : value(depth - 2);
            out[key()] = std::move(inner);
        }
        return out;
    }

    // A shape every row of a column follows, so that the writer's constant
    // and shared columns come up often.
    enum class Shape { Constant, Scalar, SharedObject, SharedArray, Any };

    Value rows(int depth)
    {
        const std::size_t columnCount = 1 + below(4);
        std::vector<std::string> names;
        std::vector<Shape> shapes;
        std::vector<Value> constants;
        std::vector<std::vector<std::string>> inner;
        for (std::size_t c = 0; c < columnCount; ++c) {
            names.push_back(key());
            shapes.push_back(static_cast<Shape>(below(5)));
            constants.push_back(scalar());
            std::vector<std::string> innerNames;
            const std::size_t innerCount = 1 + below(4);
            for (std::size_t i = 0; i < innerCount; ++i)
                innerNames.push_back(key());
            inner.push_back(std::move(innerNames));
        }
        Value out = Value::array();
        const std::size_t rowCount = 1 + below(4);
        for (std::size_t r = 0; r < rowCount; ++r) {
            Value row = Value::object();
            const bool reversed = chance(20);
            for (std::size_t k = 0; k < columnCount; ++k) {
                const std::size_t c = reversed ? columnCount - 1 - k : k;
                if (r > 0 && chance(10))
                    continue;
                if (r > 0 && chance(10)) {
                    row[names[c]] = nullptr;
                    continue;
                }
                switch (shapes[c]) {
                case Shape::Constant: row[names[c]] = constants[c]; break;
                case Shape::Scalar: row[names[c]] = scalar(); break;
                case Shape::SharedObject: {
                    Value object = Value::object();
                    const bool innerReversed = chance(10);
                    for (std::size_t i = 0; i < inner[c].size(); ++i)
                        object[inner[c][innerReversed ? inner[c].size() - 1 - i : i]] = scalar();
                    row[names[c]] = std::move(object);
                    break;
                }
                case Shape::SharedArray: {
                    Value table = Value::array();
                    const std::size_t count = r > 0 && chance(20) ? 0 : 1 + below(3);
                    for (std::size_t i = 0; i < count; ++i) {
                        Value element = Value::object();
                        for (const auto& name : inner[c])
                            if (i == 0 || !chance(15))
                                element[name] = scalar();
                        table.push_back(std::move(element));
                    }
                    row[names[c]] = std::move(table);
                    break;
                }
                case Shape::Any: row[names[c]] = value(depth - 1); break;
                }
            }
            out.push_back(std::move(row));
        }
        return out;
    }

    std::mt19937 m_random;
};

TEST(GcfRoundTrip, RandomValuesReadBackExactly)
{
    for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
        RandomValues random(seed);
        const Value value = random.value(1 + static_cast<int>(seed % 5));
        const std::string fault = testing::codecFault(value);
        ASSERT_EQ(fault, "") << "seed " << seed << ": " << structured::writeJson(value);
    }
}

} // namespace
} // namespace fenk_tagloom::gcf
