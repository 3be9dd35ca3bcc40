#include "gcf.h"
#include "structured.h"

#include <gtest/gtest.h>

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

Value json(std::string_view text)
{
    const auto read = structured::readJson(text);
    EXPECT_TRUE(read.ok()) << read.error;
    return read.value;
}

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
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Value value = json(c.value);
        const auto written = write(value);
        ASSERT_TRUE(written.ok()) << written.error;
        EXPECT_EQ(written.value, c.document);
        const auto back = read(written.value);
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_TRUE(structured::equal(back.value, value)) << back.value.dump();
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

} // namespace
} // namespace fenk_tagloom::gcf
