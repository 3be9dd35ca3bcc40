#include "core/primitives/bounded_json.h"

#include "core/primitives/bounded_json_kernel.h"
#include "core/primitives/primitive_diagnostics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <initializer_list>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fenk::core {
namespace {

namespace fs = std::filesystem;

struct Rejection {
    std::uint32_t reason;
    std::uint64_t offset;
    std::uint64_t expected;
    std::uint64_t actual;
};

template <typename Call>
PrimitiveDiagnostics collect(Call&& call)
{
    PrimitiveDiagnostics diagnostics;
    PrimitiveDiagnosticScope scope(diagnostics);
    call();
    return diagnostics;
}

void expectRecorded(const PrimitiveDiagnostics& d, std::uint32_t target, std::uint64_t length,
                    const Rejection& want)
{
    ASSERT_EQ(d.rejected, 1u);
    EXPECT_EQ(d.first.target, target);
    EXPECT_EQ(d.first.reason, want.reason);
    EXPECT_EQ(d.first.offset, want.offset);
    EXPECT_EQ(d.first.length, length);
    EXPECT_EQ(d.first.expected, want.expected);
    EXPECT_EQ(d.first.actual, want.actual);
}

// Joins pieces by appending (g++ 12 at -O3 warns falsely on prepending).
std::string join(std::initializer_list<std::string_view> pieces)
{
    std::string out;
    for (const std::string_view piece : pieces) {
        out += piece;
    }
    return out;
}

std::string nestedArrays(int count)
{
    const auto n = static_cast<std::size_t>(count);
    return join({"{\"k\":", std::string(n, '['), std::string(n, ']'), "}"});
}

TEST(BoundedJsonMember, FoundValues)
{
    struct Case {
        const char* name;
        std::string object;
        std::string_view member;
        std::string_view want;
    };
    const Case kCases[] = {
        {"number", R"({"a":1,"b":2})", "b", "2"},
        {"string value keeps its quotes", R"({"a": "x\"y" })", "a", R"("x\"y")"},
        {"nested object keeps its braces", R"({"a":{"b":[1,2]} , "c":0})", "a", R"({"b":[1,2]})"},
        {"last duplicate wins", R"({"a":1,"a":[true]})", "a", "[true]"},
        {"escaped key matches the plain name", R"({"\u0061b":null})", "ab", "null"},
        {"escaped slash in a key", R"({"a\/b":false})", "a/b", "false"},
        {"surrogate pair in a key", R"({"\ud83c\udfa4":1})", "\xf0\x9f\x8e\xa4", "1"},
        {"key with raw UTF-8", "{\"caf\xc3\xa9\":1}", "caf\xc3\xa9", "1"},
        {"empty key", R"({"":7})", "", "7"},
        {"whitespace around everything", " \t\r\n{ \"a\" \n: \r-0.5e+3\t}\n ", "a", "-0.5e+3"},
        {"depth 32 is accepted", nestedArrays(32), "k", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string_view> got;
        const auto d = collect([&] { got = boundedJsonMember(c.object, c.member); });
        EXPECT_EQ(d.rejected, 0u);
        ASSERT_TRUE(got.has_value());
        if (std::string_view(c.name) == "depth 32 is accepted") {
            EXPECT_EQ(got->size(), 64u);
        } else {
            EXPECT_EQ(*got, c.want);
        }
        // The result is a view into the caller's text.
        EXPECT_GE(got->data(), c.object.data());
        EXPECT_LE(got->data() + got->size(), c.object.data() + c.object.size());
    }
}

TEST(BoundedJsonMember, AbsentMembersRecordNothing)
{
    const char* kObjects[] = {R"({"a":{"k":1}})", R"({})", R"({"K":1})", R"({"kk":1})", R"({"k\u0000":1})"};
    for (const char* object : kObjects) {
        SCOPED_TRACE(object);
        std::optional<std::string_view> got;
        const auto d = collect([&] { got = boundedJsonMember(object, "k"); });
        EXPECT_FALSE(got.has_value());
        EXPECT_EQ(d.rejected, 0u);
    }
}

TEST(BoundedJsonMember, Rejections)
{
    struct Case {
        const char* name;
        std::string object;
        Rejection want;
    };
    const Case kCases[] = {
        {"empty text", "", {10, 0, 0, 0}},
        {"top level not an object", " [1]", {10, 1, 0, 0}},
        {"trailing byte after the object", "{\"a\":1} x", {4, 8, 9, 8}},
        {"second object after the first", "{}{}", {4, 2, 4, 2}},
        {"trailing comma in object", R"({"a":1,})", {10, 7, 0, 0}},
        {"trailing comma in array", R"({"a":[1,]})", {10, 8, 0, 0}},
        {"missing colon", R"({"a" 1})", {10, 5, 0, 0}},
        {"unquoted key", R"({a:1})", {10, 1, 0, 0}},
        {"leading zero", R"({"a":01})", {10, 6, 0, 0}},
        {"minus without digits", R"({"a":-})", {10, 6, 0, 0}},
        {"fraction without digits", R"({"a":1.})", {10, 7, 0, 0}},
        {"exponent without digits", R"({"a":1e+})", {10, 8, 0, 0}},
        {"plus sign", R"({"a":+1})", {10, 5, 0, 0}},
        {"capitalised literal", R"({"a":True})", {10, 5, 0, 0}},
        {"truncated literal", R"({"a":tru})", {10, 8, 0, 0}},
        {"raw tab in a string", "{\"a\":\"x\ty\"}", {10, 7, 0, 0}},
        {"unknown escape", R"({"a":"\x"})", {10, 7, 0, 0}},
        {"short unicode escape", R"({"a":"\u12"})", {10, 10, 0, 0}},
        {"lone low surrogate", R"({"a":"\udc00"})", {10, 6, 0, 0}},
        {"high surrogate then a plain escape", R"({"a":"\ud800\u0041"})", {10, 12, 0, 0}},
        {"high surrogate then text", R"({"a":"\ud800x"})", {10, 12, 0, 0}},
        {"unterminated string", R"({"a":"abc)", {10, 9, 0, 0}},
        {"unterminated object", R"({"a":1)", {10, 6, 0, 0}},
        {"invalid UTF-8", "{\"a\":\"\xc3\x28\"}", {10, 6, 0, 0}},
        {"encoded surrogate in UTF-8", "{\"a\":\"\xed\xa0\x80\"}", {10, 6, 0, 0}},
        {"overlong UTF-8", "{\"a\":\"\xc0\xaf\"}", {10, 6, 0, 0}},
        {"form feed is not whitespace", "{\f}", {10, 1, 0, 0}},
        {"depth 33 is refused", nestedArrays(33), {6, 37, 32, 33}},
        {"a scalar at depth 33 is refused", join({"{\"k\":", std::string(32, '['), "1", std::string(32, ']'), "}"}), {6, 37, 32, 33}},
        {"text over 1 MiB", join({"{\"a\":\"", std::string(1048576, 'x'), "\"}"}), {6, 0, 1048576, 1048584}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string_view> got;
        const auto d = collect([&] { got = boundedJsonMember(c.object, "a"); });
        EXPECT_FALSE(got.has_value());
        expectRecorded(d, 33, c.object.size(), c.want);
    }
}

TEST(BoundedJsonMember, SizeBoundsOfTextAndName)
{
    const std::string exact = join({"{\"a\":\"", std::string(1048576 - 8, 'x'), "\"}"});
    ASSERT_EQ(exact.size(), 1048576u);
    EXPECT_TRUE(boundedJsonMember(exact, "a").has_value());

    const std::string longName(1048577, 'n');
    const auto d = collect([&] { EXPECT_FALSE(boundedJsonMember("{}", longName).has_value()); });
    expectRecorded(d, 33, 2, {6, 0, 1048576, 1048577});
}

TEST(BoundedJsonMember, KernelArgumentChecks)
{
    FenkPlaxVerdict verdict{};
    std::size_t offset = 99;
    std::size_t length = 99;
    const auto* object = reinterpret_cast<const uint8_t*>(R"({"a":1})");
    fenk_core_json_member(&verdict, object, 7, reinterpret_cast<const uint8_t*>("a"), 1, nullptr, &length);
    EXPECT_EQ(verdict.reason, 1u);
    fenk_core_json_member(&verdict, nullptr, 7, reinterpret_cast<const uint8_t*>("a"), 1, &offset, &length);
    EXPECT_EQ(verdict.reason, 1u);
    EXPECT_EQ(verdict.actual, 7u);
    fenk_core_json_member(&verdict, object, 7, nullptr, 1, &offset, &length);
    EXPECT_EQ(verdict.reason, 1u);
    fenk_core_json_member(&verdict, object, 7, nullptr, 0, &offset, &length);
    EXPECT_EQ(verdict.reason, 2u) << "an empty name is a name";
    EXPECT_EQ(offset, 99u) << "outputs untouched unless accepted";
    fenk_core_json_member(&verdict, object, 7, reinterpret_cast<const uint8_t*>("a"), 1, &offset, &length);
    ASSERT_EQ(verdict.reason, 0u);
    EXPECT_EQ(offset, 5u);
    EXPECT_EQ(length, 1u);
}

TEST(BoundedJsonBool, OnlyExactLiterals)
{
    const std::string object = R"({"t":true,"f":false,"s":"true","n":null,"z":0})";
    EXPECT_EQ(boundedJsonBool(object, "t"), true);
    EXPECT_EQ(boundedJsonBool(object, "f"), false);
    const auto d = collect([&] {
        EXPECT_FALSE(boundedJsonBool(object, "s").has_value());
        EXPECT_FALSE(boundedJsonBool(object, "n").has_value());
        EXPECT_FALSE(boundedJsonBool(object, "z").has_value());
        EXPECT_FALSE(boundedJsonBool(object, "missing").has_value());
    });
    EXPECT_EQ(d.rejected, 0u);
    const auto bad = collect([&] { EXPECT_FALSE(boundedJsonBool(R"({"t":true,})", "t").has_value()); });
    expectRecorded(bad, 33, 11, {10, 10, 0, 0});
}

TEST(BoundedJsonString, Decoding)
{
    struct Case {
        const char* name;
        std::string literal;
        std::string want;
    };
    const Case kCases[] = {
        {"plain", R"("abc")", "abc"},
        {"empty", R"("")", ""},
        {"simple escapes", R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {"escaped tab", R"("a\tb")", "a\tb"},
        {"u escape of one byte", R"("\u0041")", "A"},
        {"u escape of NUL", R"("\u0000")", std::string(1, '\0')},
        {"two-byte u escape", R"("\u00E9")", "\xc3\xa9"},
        {"three-byte u escape", R"("\u20ac")", "\xe2\x82\xac"},
        {"surrogate pair gives four bytes", R"("\uD83C\uDFA4")", "\xf0\x9f\x8e\xa4"},
        {"raw UTF-8 passes", "\"\xe6\xad\x8c\"", "\xe6\xad\x8c"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(boundedJsonString(c.literal), c.want);
    }
}

TEST(BoundedJsonString, Rejections)
{
    struct Case {
        const char* name;
        std::string literal;
        Rejection want;
    };
    const Case kCases[] = {
        {"bytes after the closing quote", R"("a"b)", {4, 3, 4, 3}},
        {"empty input", "", {10, 0, 0, 0}},
        {"no opening quote", "abc", {10, 0, 0, 0}},
        {"no closing quote", R"("abc)", {10, 4, 0, 0}},
        {"raw tab", "\"a\tb\"", {10, 2, 0, 0}},
        {"raw line feed", "\"a\nb\"", {10, 2, 0, 0}},
        {"backslash at the end", "\"a\\", {10, 3, 0, 0}},
        {"lone high surrogate", R"("\ud800")", {10, 7, 0, 0}},
        {"high surrogate then a non-surrogate", R"("\ud800\u0041")", {10, 7, 0, 0}},
        {"bad hex digit", R"("\u00g0")", {10, 5, 0, 0}},
        {"invalid UTF-8", "\"\xff\"", {10, 1, 0, 0}},
        {"over 1 MiB", join({"\"", std::string(1048576, 'x'), "\""}), {6, 0, 1048576, 1048578}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> got;
        const auto d = collect([&] { got = boundedJsonString(c.literal); });
        EXPECT_FALSE(got.has_value());
        expectRecorded(d, 34, c.literal.size(), c.want);
    }
}

TEST(BoundedJsonString, KernelCapacity)
{
    const std::string literal = R"("\u20ac")";
    FenkPlaxVerdict verdict{};
    std::uint64_t written = 0;
    fenk_core_json_string(&verdict, reinterpret_cast<const uint8_t*>(literal.data()),
                          literal.size(), nullptr, 0, &written);
    ASSERT_EQ(verdict.reason, 0u);
    EXPECT_EQ(written, 3u);
    std::uint8_t small[2];
    fenk_core_json_string(&verdict, reinterpret_cast<const uint8_t*>(literal.data()),
                          literal.size(), small, sizeof small, &written);
    EXPECT_EQ(verdict.reason, 8u);
    EXPECT_EQ(verdict.expected, 3u);
    EXPECT_EQ(verdict.actual, 2u);
    fenk_core_json_string(&verdict, reinterpret_cast<const uint8_t*>(literal.data()),
                          literal.size(), nullptr, 4, &written);
    EXPECT_EQ(verdict.reason, 1u);
    fenk_core_json_string(&verdict, reinterpret_cast<const uint8_t*>(literal.data()),
                          literal.size(), small, std::uint64_t{1} << 63, &written);
    EXPECT_EQ(verdict.reason, 1u);
}

TEST(BoundedJsonKernel, MemberCollectionAndTokenDecoding)
{
    namespace bj = fenk::kernels::bounded_json;
    const std::string object = R"({"title":"A\u0042","artist":"x","title":"C","n":{"title":1}})";
    const std::string_view wanted[] = {"title", "missing", "artist"};
    bj::MemberSpan spans[3];
    FenkPlaxVerdict verdict{};
    bj::collectMembers(&verdict, object, wanted, spans);
    ASSERT_EQ(verdict.reason, 0u);
    ASSERT_TRUE(spans[0].found);
    EXPECT_EQ(object.substr(spans[0].keyOffset, spans[0].keyLength), R"("title")");
    EXPECT_EQ(object.substr(spans[0].valueOffset, spans[0].valueLength), R"("C")");
    EXPECT_FALSE(spans[1].found);
    ASSERT_TRUE(spans[2].found);
    EXPECT_EQ(object.substr(spans[2].valueOffset, spans[2].valueLength), R"("x")");

    bj::collectMembers(&verdict, std::string(R"({"title":1} x)"), wanted, spans);
    EXPECT_EQ(verdict.reason, 10u) << "trailing bytes are content, not a leftover";
    EXPECT_EQ(verdict.offset, 12u);
    EXPECT_FALSE(spans[0].found);

    std::uint8_t out[16];
    std::size_t size = 0;
    ASSERT_TRUE(bj::decodeStringToken(R"("A\u0042")", out, &size));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), "AB");
    EXPECT_FALSE(bj::decodeStringToken(R"("a"b")", out, &size));
    EXPECT_FALSE(bj::decodeStringToken(R"(")", out, &size));
    EXPECT_FALSE(bj::decodeStringToken(R"(x")", out, &size));
    EXPECT_FALSE(bj::decodeStringToken(R"("\q")", out, &size));
}

// The public JSON parsing suite: every accepted document, wrapped as the
// value of one member, is found with its exact span; every refused one is
// refused.
std::size_t nestingDepth(const std::string& text)
{
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            depth -= depth > 0;
        }
    }
    return deepest;
}

TEST(BoundedJsonSuite, ParsingTestSuite)
{
    const fs::path dir = fs::path(FENK_SOURCE_DIR) / "../shared/testdata/json-test-suite/test_parsing";
    if (!fs::is_directory(dir)) {
        GTEST_SKIP() << "JSON parsing suite not found at " << dir;
    }
    int accepted = 0;
    int refused = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string file = entry.path().filename().string();
        const bool yes = file.rfind("y_", 0) == 0;
        const bool no = file.rfind("n_", 0) == 0;
        if (!yes && !no) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string wrapped = join({"{\"k\": ", doc, "}"});
        SCOPED_TRACE(file);
        if (yes) {
            // Values inside the wrapper sit one level deeper.
            if (wrapped.size() > 1048576 || nestingDepth(doc) > 31) {
                continue;
            }
            const std::size_t begin = doc.find_first_not_of(" \t\r\n");
            const std::size_t end = doc.find_last_not_of(" \t\r\n") + 1;
            const auto got = boundedJsonMember(wrapped, "k");
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(got->data() - wrapped.data(), static_cast<std::ptrdiff_t>(6 + begin));
            EXPECT_EQ(got->size(), end - begin);
            ++accepted;
        } else {
            std::optional<std::string_view> got;
            const auto d = collect([&] { got = boundedJsonMember(wrapped, "k"); });
            EXPECT_FALSE(got.has_value());
            EXPECT_EQ(d.rejected, 1u);
            ++refused;
        }
    }
    EXPECT_GT(accepted, 90);
    EXPECT_GT(refused, 150);
}

// ---- bounded text file -----------------------------------------------------

class BoundedTextFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/fenk-bounded-json-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path write(const char* name, const std::string& bytes)
    {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path m_dir;
};

TEST_F(BoundedTextFile, SizeLimit)
{
    const std::string bytes(10000, 'x');
    const fs::path path = write("doc.json", bytes);
    EXPECT_EQ(readBoundedTextFile(path, 10000), bytes) << "exactly the maximum is whole";
    EXPECT_FALSE(readBoundedTextFile(path, 9999).has_value()) << "one byte over";
    EXPECT_EQ(readBoundedTextFile(write("empty", ""), 0), std::string()) << "empty is a value";
    EXPECT_FALSE(readBoundedTextFile(m_dir / "missing", 100).has_value());
}

TEST_F(BoundedTextFile, RefusesLinksAndSpecialFilesWithoutBlocking)
{
    const fs::path target = write("real.json", "{}");
    fs::create_symlink(target, m_dir / "link.json");
    EXPECT_FALSE(readBoundedTextFile(m_dir / "link.json", 100).has_value());
    EXPECT_FALSE(readBoundedTextFile(m_dir, 100).has_value()) << "a directory";

    // A FIFO with no writer would block a plain open for ever.
    const fs::path fifo = m_dir / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(readBoundedTextFile(fifo, 100).has_value());
    // A device that never ends is refused before any read.
    EXPECT_FALSE(readBoundedTextFile("/dev/zero", 1u << 30).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(BoundedTextFile, UnreadableFileIsEmpty)
{
    const fs::path path = write("secret.json", "{}");
    ASSERT_EQ(::chmod(m_dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    if (::geteuid() != 0) {
        EXPECT_FALSE(readBoundedTextFile(path, 100).has_value());
        return;
    }
    // Root reads anything: read in a child that drops to nobody first.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(!dropped ? 2 : readBoundedTextFile(path, 100).has_value() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the file was read; 2: privileges not dropped";
}

// ---- command bytes and finite numbers --------------------------------------

TEST(CommandBytes, Cases)
{
    EXPECT_TRUE(admitCommandBytes("", 10));
    EXPECT_TRUE(admitCommandBytes("0123456789", 10));
    auto d = collect([&] { EXPECT_FALSE(admitCommandBytes("0123456789a", 10)); });
    expectRecorded(d, 31, 11, {6, 0, 10, 11});
    d = collect([&] { EXPECT_FALSE(admitCommandBytes(std::string_view("play\0\0x", 7).substr(0, 7), 100)); });
    expectRecorded(d, 31, 7, {10, 4, 0, 0});
    d = collect([&] { EXPECT_FALSE(admitCommandBytes(std::string_view("queue\0", 6), 100)); });
    expectRecorded(d, 31, 6, {10, 5, 0, 0});
}

TEST(FiniteNumber, Cases)
{
    EXPECT_TRUE(admitFiniteNumber(3, 3, 1.5));
    auto d = collect([&] { EXPECT_FALSE(admitFiniteNumber(5, 3, 1.0)); });
    expectRecorded(d, 32, 5, {4, 3, 5, 3});
    d = collect([&] { EXPECT_FALSE(admitFiniteNumber(5, 0, 0.0)); });
    expectRecorded(d, 32, 5, {2, 0, 1, 0});
    d = collect([&] { EXPECT_FALSE(admitFiniteNumber(2, 3, 0.0)); });
    expectRecorded(d, 32, 2, {1, 2, 2, 3});
    d = collect([&] { EXPECT_FALSE(admitFiniteNumber(3, 3, std::nan(""))); });
    expectRecorded(d, 32, 3, {10, 0, 0, 0});
    d = collect([&] { EXPECT_FALSE(admitFiniteNumber(3, 3, -std::numeric_limits<double>::infinity())); });
    expectRecorded(d, 32, 3, {10, 0, 0, 0});
}

} // namespace
} // namespace fenk::core
