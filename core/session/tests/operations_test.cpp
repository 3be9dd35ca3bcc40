#include "core/session/operations.h"

#include "core/session/operation_forms.h"
#include "core/session/tests/json_check_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace fenk::core {
namespace {

using testing::ProcessLocale;
using testing::pythonJsonVerdict;

TEST(OperationCatalogue, NamesInCatalogueOrder)
{
    const std::vector<std::string> names = coreOperationNames();
    ASSERT_EQ(names.size(), 62u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"state", "operations", "add_song"}));
    EXPECT_EQ(names[29], "set_music_volume");
    EXPECT_EQ(names[30], "filler_state");
    EXPECT_EQ(names[42], "filler_toggle");
    EXPECT_EQ(names[43], "media_set_folder");
    EXPECT_EQ(names[52], "performance_probe");
    EXPECT_EQ(names[53], "app_audience_show");
    EXPECT_EQ(std::vector<std::string>(names.end() - 6, names.end()),
              (std::vector<std::string>{"operator_history_begin", "operator_history_commit", "operator_history_cancel",
                                        "operator_history_undo", "operator_history_redo", "operator_history_clear"}));
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "no name twice";
}

TEST(OperationCatalogue, ClassesOfTheCatalogue)
{
    std::array<int, 5> counts{};
    for (const std::string& name : coreOperationNames()) {
        const std::int32_t kind = operationThreadingClass(name);
        ASSERT_GE(kind, 1) << name;
        ASSERT_LE(kind, 4) << name;
        ++counts[static_cast<std::size_t>(kind)];
    }
    // 3 readers, 31 mutations (25 of the session, 6 of the history), 3 long
    // ones, 25 carried out by the host.
    EXPECT_EQ(counts, (std::array<int, 5>{0, 3, 31, 3, 25}));
}

TEST(OperationCatalogue, ThreadingClassEdges)
{
    struct Case {
        const char* row;
        std::string name;
        std::int32_t want;
    };
    const Case cases[] = {
        {"the empty name", "", 0},
        {"a capital S", "State", 0},
        {"a trailing space", "play ", 0},
        {"filler without the underscore", "filler", 0},
        {"filler_ and anything", "filler_anything at all", 4},
        {"media_ outside the catalogue", "media_x", 4},
        {"app_ outside the catalogue", "app_", 4},
        {"operator_history_ alone", "operator_history_", 2},
        {"add_song is short", "add_song", 2},
        {"performance_probe is long", "performance_probe", 3},
        {"scan_folder is long", "scan_folder", 3},
        {"search only reads", "search", 1},
        {"operations only reads", "operations", 1},
        {"set_music_volume", "set_music_volume", 2},
        {"a NUL inside", std::string("play\0", 5), 0},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(operationThreadingClass(row.name), row.want) << row.row;
    }
}

struct AdmissionCase {
    const char* row;
    OperationRequest request;
    bool want;
    // The first failure when refused: reason, offset, length, expected, actual.
    std::array<std::uint64_t, 5> wantFirst;
};

TEST(OperationCatalogue, RequestAdmission)
{
    const AdmissionCase cases[] = {
        {"a name of 128 bytes", {std::string(128, 'n'), {}}, true, {}},
        {"a name of 129 bytes", {std::string(129, 'n'), {}}, false, {6, 0, 129, 128, 129}},
        {"the empty name", {"", {}}, true, {}},
        {"a NUL in the name", {std::string("st\0ate", 6), {}}, false, {10, 2, 6, 0, 0}},
        {"a key of 128 bytes", {"state", {{std::string(128, 'k'), "v"}}}, true, {}},
        {"a key of 129 bytes", {"state", {{std::string(129, 'k'), "v"}}}, false, {6, 0, 129, 128, 129}},
        {"a value of 32768 bytes", {"state", {{"k", std::string(32768, 'v')}}}, true, {}},
        {"a value of 32769 bytes", {"state", {{"k", std::string(32769, 'v')}}}, false, {6, 0, 32769, 32768, 32769}},
        {"a NUL in a value", {"state", {{"k", std::string("a\0", 2)}}}, false, {10, 1, 2, 0, 0}},
        {"an empty value", {"state", {{"k", ""}}}, true, {}},
        {"an empty key", {"state", {{"", "v"}}}, false, {2, 0, 0, 1, 0}},
    };
    for (const AdmissionCase& row : cases) {
        SCOPED_TRACE(row.row);
        PrimitiveDiagnostics diagnostics{};
        bool admitted = false;
        {
            PrimitiveDiagnosticScope scope(diagnostics);
            admitted = admitOperationRequest(row.request);
        }
        EXPECT_EQ(admitted, row.want);
        EXPECT_EQ(diagnostics.rejected, row.want ? 0u : 1u);
        if (!row.want) {
            EXPECT_EQ(diagnostics.first.target, 31u);
            const PrimitiveFailure& first = diagnostics.first;
            EXPECT_EQ((std::array<std::uint64_t, 5>{first.reason, first.offset, first.length, first.expected, first.actual}),
                      row.wantFirst);
        }
    }
}

// The exact message of a reader's refusal.
struct Refusal {
    std::string message;
    bool operator==(const Refusal&) const = default;
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << "refused: " << refusal.message;
}

// A reader's answer: the value or its refusal.
template <typename T>
using Answer = std::variant<T, Refusal>;

template <typename T, typename Read>
Answer<T> answer(Read&& read)
{
    try {
        return read();
    } catch (const std::invalid_argument& error) {
        return Refusal{error.what()};
    }
}

OperationParameters one(const char* key, std::string value)
{
    return {{key, std::move(value)}};
}

TEST(OperationReaders, RequiredString)
{
    struct Case {
        const char* row;
        OperationParameters parameters;
        Answer<std::string> want;
    };
    const Case cases[] = {
        {"present", one("name", "Ann"), std::string("Ann")},
        {"empty stays empty", one("name", ""), std::string("")},
        {"32768 bytes", one("name", std::string(32768, 'x')), std::string(32768, 'x')},
        {"32769 bytes", one("name", std::string(32769, 'x')), Refusal{"Parameter is too large: name"}},
        {"absent", one("Name", "Ann"), Refusal{"Missing parameter: name"}},
    };
    for (const Case& row : cases) {
        const Answer<std::string> got =
            answer<std::string>([&] { return std::string(requiredString(row.parameters, "name")); });
        EXPECT_EQ(got, row.want) << row.row;
    }
}

TEST(OperationReaders, RequiredInt)
{
    const Refusal refused{"Invalid integer parameter: n"};
    struct Case {
        const char* row;
        std::string text;
        Answer<std::int32_t> want;
    };
    const Case cases[] = {
        {"the smallest", "-2147483648", std::int32_t{-2147483647 - 1}},
        {"the largest", "2147483647", 2147483647},
        {"leading zeros", "007", 7},
        {"minus zero", "-0", 0},
        {"one above the largest", "2147483648", refused},
        {"one below the smallest", "-2147483649", refused},
        {"a plus sign", "+1", refused},
        {"a leading space", " 1", refused},
        {"a trailing space", "1 ", refused},
        {"a lone minus", "-", refused},
        {"the empty text", "", refused},
        {"a decimal point", "1.0", refused},
        {"hexadecimal", "0x10", refused},
    };
    for (const Case& row : cases) {
        const OperationParameters parameters = one("n", row.text);
        EXPECT_EQ(answer<std::int32_t>([&] { return requiredInt(parameters, "n"); }), row.want) << row.row;
    }
    EXPECT_EQ(answer<std::int32_t>([] { return requiredInt({}, "n"); }), Answer<std::int32_t>(Refusal{"Missing parameter: n"}));
}

struct DoubleCase {
    const char* row;
    std::string text;
    Answer<double> want;
    // Admission failures recorded.
    std::uint64_t wantRejected;
};

void checkDoubles()
{
    const Refusal refused{"Invalid number parameter: x"};
    const DoubleCase cases[] = {
        {"a leading space", " 2.5", 2.5, 0},
        {"an exponent", "1e3", 1000.0, 0},
        {"a plus sign", "+2.5", 2.5, 0},
        {"hexadecimal", "0x1.8p1", 3.0, 0},
        {"a time in seconds keeps every digit", "1734412345.123456", 1734412345.123456, 0},
        {"a trailing space", "2.5 ", refused, 1},
        {"a decimal comma", "2,5", refused, 1},
        {"the empty text", "", refused, 1},
        {"letters", "abc", refused, 1},
        {"nan", "nan", refused, 1},
        {"inf", "inf", refused, 1},
        {"an overflowing exponent", "1e999", refused, 1},
    };
    for (const DoubleCase& row : cases) {
        SCOPED_TRACE(row.row);
        const OperationParameters parameters = one("x", row.text);
        PrimitiveDiagnostics diagnostics{};
        Answer<double> got;
        {
            PrimitiveDiagnosticScope scope(diagnostics);
            got = answer<double>([&] { return requiredDouble(parameters, "x"); });
        }
        EXPECT_EQ(got, row.want);
        EXPECT_EQ(diagnostics.rejected, row.wantRejected);
        if (row.wantRejected != 0) {
            EXPECT_EQ(diagnostics.first.target, 32u);
        }
    }
}

TEST(OperationReaders, RequiredDouble)
{
    checkDoubles();
}

TEST(OperationReaders, RequiredDoubleIgnoresADecimalCommaLocale)
{
    ProcessLocale locale("de_DE.UTF-8");
    ASSERT_TRUE(locale.active()) << "de_DE.UTF-8 is generated by scripts/setup";
    checkDoubles();
}

TEST(OperationReaders, OptionalUint64)
{
    const Refusal refused{"Invalid unsigned integer parameter: u"};
    struct Case {
        const char* row;
        std::optional<std::string> text;
        Answer<std::uint64_t> want;
    };
    const Case cases[] = {
        {"absent gives the default", std::nullopt, std::uint64_t{42}},
        {"zero", "0", std::uint64_t{0}},
        {"the largest", "18446744073709551615", std::uint64_t{18446744073709551615ULL}},
        {"one above the largest", "18446744073709551616", refused},
        {"minus one", "-1", refused},
        {"a plus sign", "+1", refused},
        {"a trailing space", "1 ", refused},
        {"the empty text", "", refused},
        {"32769 bytes", std::string(32769, '1'), Refusal{"Parameter is too large: u"}},
    };
    for (const Case& row : cases) {
        const OperationParameters parameters = row.text ? one("u", *row.text) : OperationParameters{};
        EXPECT_EQ(answer<std::uint64_t>([&] { return optionalUint64(parameters, "u", 42); }), row.want) << row.row;
    }
}

TEST(OperationReaders, OptionalBool)
{
    const Refusal refused{"Invalid boolean parameter: skipWriteTest"};
    struct Case {
        const char* row;
        std::optional<std::string> text;
        Answer<bool> want;
    };
    const Case cases[] = {
        {"absent gives the default", std::nullopt, true},
        {"0", "0", false},
        {"1", "1", true},
        {"no", "no", false},
        {"yes", "yes", true},
        {"true", "true", true},
        {"false", "false", false},
        {"a capital", "True", refused},
        {"the empty text", "", refused},
        {"a trailing space", "yes ", refused},
    };
    for (const Case& row : cases) {
        const OperationParameters parameters = row.text ? one("skipWriteTest", *row.text) : OperationParameters{};
        EXPECT_EQ(answer<bool>([&] { return optionalBool(parameters, "skipWriteTest", true); }), row.want) << row.row;
    }
}

TEST(OperationReaders, OptionalPath)
{
    struct Case {
        const char* row;
        std::optional<std::string> text;
        Answer<std::string> want;
    };
    const Case cases[] = {
        {"absent is empty", std::nullopt, std::string()},
        {"empty is empty", "", std::string()},
        {"UTF-8 bytes become the path", "/tmp/K\xC3\xA4se", std::string("/tmp/K\xC3\xA4se")},
        {"not UTF-8", "/tmp/\xC3", Refusal{"Invalid UTF-8 path parameter: p"}},
        {"an encoded surrogate", "/tmp/\xED\xA0\x80", Refusal{"Invalid UTF-8 path parameter: p"}},
    };
    for (const Case& row : cases) {
        const OperationParameters parameters = row.text ? one("p", *row.text) : OperationParameters{};
        EXPECT_EQ(answer<std::string>([&] { return optionalPath(parameters, "p").native(); }), row.want) << row.row;
    }
}

TEST(OperationResults, Builders)
{
    using Fields = std::unordered_map<std::string, std::string>;
    struct Case {
        const char* row;
        OperationResult result;
        std::int32_t wantCode;
        std::string wantStatus;
        Fields wantFields;
        std::string wantJson;
    };
    const Case cases[] = {
        {"makeOk with a message", makeOk("Done"), 200, "ok", {{"message", "Done"}}, ""},
        {"makeOk without a message", makeOk(""), 200, "ok", {}, ""},
        {"makeError", makeError(404, "Unknown operation: x"), 404, "error", {{"message", "Unknown operation: x"}},
         R"({"status":"error","message":"Unknown operation: x"})"},
        {"makeError with an empty message", makeError(500, ""), 500, "error", {{"message", ""}},
         R"({"status":"error","message":""})"},
        {"resultWithInt", resultWithInt("singerId", 7, "Singer added"), 200, "ok",
         {{"message", "Singer added"}, {"singerId", "7"}}, R"({"status":"ok","singerId":7,"message":"Singer added"})"},
        {"resultWithInt negative without a message", resultWithInt("n", -2147483647 - 1, ""), 200, "ok",
         {{"n", "-2147483648"}}, R"({"status":"ok","n":-2147483648})"},
        {"resultWithInt escapes its key", resultWithInt("a\"b", 1, ""), 200, "ok", {{"a\"b", "1"}},
         R"({"status":"ok","a\"b":1})"},
        {"boolResult true", boolResult(true, "Queue cleared"), 200, "ok",
         {{"message", "Queue cleared"}, {"changed", "true"}}, R"({"status":"ok","changed":true,"message":"Queue cleared"})"},
        {"boolResult false without a message", boolResult(false, ""), 200, "ok", {{"changed", "false"}},
         R"({"status":"ok","changed":false})"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.row);
        EXPECT_EQ(row.result.statusCode, row.wantCode);
        EXPECT_EQ(row.result.status, row.wantStatus);
        EXPECT_EQ(row.result.fields, row.wantFields);
        EXPECT_EQ(row.result.json, row.wantJson);
        EXPECT_EQ(row.result.diagnostics, PrimitiveDiagnostics{});
    }
    const OperationResult defaults;
    EXPECT_EQ(defaults.statusCode, 200);
    EXPECT_EQ(defaults.status, "ok");
    EXPECT_TRUE(defaults.message.empty() && defaults.fields.empty() && defaults.json.empty());
}

PrimitiveDiagnostics oneRejection()
{
    PrimitiveDiagnostics diagnostics{};
    PrimitiveDiagnosticScope scope(diagnostics);
    recordPrimitiveFailure(PrimitiveTarget::FiniteNumber, 10, 0, 3, 3, 0);
    return diagnostics;
}

TEST(OperationResults, WithDiagnostics)
{
    const PrimitiveDiagnostics none{};
    const OperationResult untouched = withDiagnostics(boolResult(true, "x"), none);
    EXPECT_EQ(untouched.json, boolResult(true, "x").json);
    EXPECT_EQ(untouched.fields, boolResult(true, "x").fields);

    const PrimitiveDiagnostics rejected = oneRejection();
    const std::string document = primitiveDiagnosticsJson(rejected);
    OperationResult ok = makeOk("");
    ok.json = R"({"status":"ok"})";
    const OperationResult attached = withDiagnostics(ok, rejected);
    EXPECT_EQ(attached.json, R"({"status":"ok","primitiveDiagnostics":)" + document + "}");
    EXPECT_EQ(attached.fields.at("primitiveDiagnostics"), document);
    EXPECT_EQ(attached.diagnostics, rejected);

    OperationResult kept = makeOk("");
    kept.fields["primitiveDiagnostics"] = "mine";
    const OperationResult keptAttached = withDiagnostics(kept, rejected);
    EXPECT_EQ(keptAttached.fields.at("primitiveDiagnostics"), "mine");
    EXPECT_EQ(keptAttached.json, "") << "an empty document stays empty";

    OperationResult notObject = makeOk("");
    notObject.json = "[1]";
    EXPECT_EQ(withDiagnostics(notObject, rejected).json, "[1]");
}

TEST(OperationJson, Strings)
{
    struct Case {
        const char* row;
        std::string text;
        std::string want;
    };
    const Case cases[] = {
        {"plain", "Ann", R"("Ann")"},
        {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
        {"named controls", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"other controls", std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
        {"DEL and UTF-8 stay", "\x7F" "K\xC3\xA4se", "\"\x7F" "K\xC3\xA4se\""},
        {"a lone continuation byte", "a\x80z", "\"a\xEF\xBF\xBDz\""},
        {"Latin-1 bytes of a file name", "K\xE4se.mp3", "\"K\xEF\xBF\xBDse.mp3\""},
        {"a cut-off sequence at the end", "ab\xE2\x82", "\"ab\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"an overlong form", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"an encoded surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"damage and a control together", "\xFF\n", "\"\xEF\xBF\xBD\\n\""},
    };
    std::vector<std::string> documents;
    for (const Case& row : cases) {
        std::string out;
        detail::appendJsonString(out, row.text);
        EXPECT_EQ(out, row.want) << row.row;
        documents.push_back("{\"s\":" + out + "}");
    }
    EXPECT_EQ(pythonJsonVerdict(documents), "ok " + std::to_string(documents.size()));
}

void checkNumbers()
{
    struct Case {
        const char* row;
        double value;
        std::string want;
    };
    const Case cases[] = {
        {"the default volume", 0.85, "0.85"},
        {"zero", 0.0, "0"},
        {"one", 1.0, "1"},
        {"a time in seconds with a fraction", 1734412345.123456, "1734412345.123456"},
        {"a whole time in seconds", 1734412345.0, "1734412345"},
        {"a negative value", -0.5, "-0.5"},
        {"a tiny value", 1e-7, "1e-07"},
        {"a huge value", 1e300, "1e+300"},
        {"infinity has no JSON form", HUGE_VAL, "null"},
        {"NaN has no JSON form", std::nan(""), "null"},
    };
    for (const Case& row : cases) {
        std::string out;
        detail::appendJsonNumber(out, row.value);
        EXPECT_EQ(out, row.want) << row.row;
    }
}

TEST(OperationJson, NumbersAreExactAndLocaleFree)
{
    checkNumbers();
    ProcessLocale locale("de_DE.UTF-8");
    ASSERT_TRUE(locale.active()) << "de_DE.UTF-8 is generated by scripts/setup";
    checkNumbers();
}

TEST(OperationJson, SongAndQueueEntry)
{
    Song song;
    song.id = 4;
    song.path = "/m/a\"b.mp3";
    song.title = "T";
    song.artist = "A";
    song.format = "mp3";
    song.karaokeProvider = "SC";
    song.cdgPath = "/m/a.cdg";
    std::string out;
    appendSongJson(out, song);
    EXPECT_EQ(out, R"({"id":4,"path":"/m/a\"b.mp3","title":"T","artist":"A","format":"mp3","karaokeProvider":"SC","cdgPath":"/m/a.cdg"})");

    QueueEntry entry;
    entry.id = 9;
    entry.singerId = 2;
    entry.singer = "Bob";
    entry.song = song;
    struct Case {
        const char* row;
        std::array<std::string, 4> names;
        std::string wantPartners;
    };
    const Case cases[] = {
        {"no partners, no member", {}, ""},
        {"slots 2 and 4", {"", "Cy", "", "Dee"}, R"(,"partners":[{"singerId":12,"singer":"Cy"},{"singerId":14,"singer":"Dee"}])"},
        {"slot 1 only", {"Al", "", "", ""}, R"(,"partners":[{"singerId":11,"singer":"Al"}])"},
    };
    for (const Case& row : cases) {
        entry.partnerNames = row.names;
        entry.partnerIds = {11, 12, 13, 14};
        std::string written;
        appendQueueEntryJson(written, entry);
        EXPECT_EQ(written, R"({"id":9,"singerId":2,"singer":"Bob","song":)" + out + row.wantPartners + "}") << row.row;
    }

    entry.singer = "Ann \"A\"\nB";
    entry.partnerNames = {};
    std::string escaped;
    appendQueueEntryJson(escaped, entry);
    EXPECT_EQ(escaped, R"({"id":9,"singerId":2,"singer":"Ann \"A\"\nB","song":)" + out + "}");
}

TEST(OperationJson, TrackedActionIsDoneWhenTheChangeHappened)
{
    struct Case {
        const char* row;
        bool effect;
        TrackedCommit commit;
        bool want;
    };
    const Case cases[] = {
        {"recorded", true, TrackedCommit::Recorded, true},
        {"nothing visible changed", true, TrackedCommit::NothingVisible, false},
        {"the history failed although the session changed", true, TrackedCommit::Failed, true},
        {"no effect", false, TrackedCommit::Failed, false},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(plannedTrackedActionDone(row.effect, row.commit), row.want) << row.row;
    }
}

} // namespace
} // namespace fenk::core
