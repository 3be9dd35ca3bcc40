#include "id3v1.h"

#include "entry_call.h"
#include "lib.h"
#include "structured.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fenk_tagloom {
namespace {

using namespace fenk_tagloom::testing;
using namespace std::string_literals;
using structured::Value;

constexpr std::size_t kTitle = 3;
constexpr std::size_t kArtist = 33;
constexpr std::size_t kAlbum = 63;
constexpr std::size_t kYear = 93;
constexpr std::size_t kComment = 97;
constexpr std::size_t kZeroByte = 125;
constexpr std::size_t kTrack = 126;
constexpr std::size_t kGenre = 127;

// "TAG", zeros, and the given bytes at their offsets.
std::string tailWith(std::initializer_list<std::pair<std::size_t, std::string>> parts)
{
    std::string tail = "TAG" + std::string(125, '\0');
    for (const auto& [offset, bytes] : parts)
        tail.replace(offset, bytes.size(), bytes);
    return tail;
}

std::string byte(int value)
{
    return std::string(1, static_cast<char>(value));
}

Delivery call(std::string_view tail, const std::optional<std::string>& plan)
{
    Delivery d;
    fenk_tagloom_id3v1(tail.empty() ? nullptr : bytePointer(tail), tail.size(),
                       plan ? bytePointer(*plan) : nullptr, plan ? plan->size() : 0, collectDelivery, &d);
    EXPECT_EQ(d.calls, 1);
    return d;
}

Value documentOf(const Delivery& d)
{
    return Value::parse(d.document);
}

Value J(const char* json)
{
    return Value::parse(json);
}

constexpr std::string_view kAbsent = R"({"ok":true,"present":false,"bytes":0,"fields":{},"warnings":[]})";

TEST(Id3v1Inspect, WholeDocuments)
{
    struct Case {
        const char* name;
        std::string tail;
        std::string document;
    };
    const Case kCases[] = {
        {"no bytes", "", std::string(kAbsent)},
        {"127 bytes", tailWith({}).substr(0, 127), std::string(kAbsent)},
        {"marker in lower case", "tag" + std::string(125, '\0'), std::string(kAbsent)},
        {"marker and zeros",
         tailWith({}),
         R"({"ok":true,"present":true,"version":"1.0","encoding":"Latin-1","bytes":128,"genreCode":0,)"
         R"("fields":{"title":"","artist":"","album":"","year":"","comment":"","track":"","genre":"Blues"},)"
         R"("warnings":[]})"},
        {"every field and a track",
         tailWith({{kTitle, "T"}, {kArtist, "A"}, {kAlbum, "B"}, {kYear, "1999"}, {kComment, "C"}, {kTrack, byte(9)},
                   {kGenre, byte(13)}}),
         R"({"ok":true,"present":true,"version":"1.1","encoding":"Latin-1","bytes":128,"genreCode":13,)"
         R"("fields":{"title":"T","artist":"A","album":"B","year":"1999","comment":"C","track":"9","genre":"Pop"},)"
         R"("warnings":[]})"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Delivery d = call(c.tail, std::nullopt);
        EXPECT_EQ(d.document, c.document);
        EXPECT_TRUE(d.rawNull);
        EXPECT_EQ(d.raw, "");
    }
}

TEST(Id3v1Inspect, FieldsAndWarnings)
{
    struct Case {
        const char* name;
        std::string tail;
        std::string version;
        std::string title;
        std::string comment;
        std::string track;
        std::string year;
        std::string genre;
        std::vector<std::string> warnings;
    };
    const std::string comment28(28, 'c');
    const Case kCases[] = {
        {"byte 125 and 126 zero is 1.0", tailWith({}), "1.0", "", "", "", "", "Blues", {}},
        {"byte 125 zero, 126 is 7: 1.1 with track 7, comment from 28 bytes",
         tailWith({{kComment, comment28}, {kTrack, byte(7)}}), "1.1", "", comment28, "7", "", "Blues", {}},
        {"28-character comment, zero and 0x78 reads as track 120",
         tailWith({{kComment, comment28 + "\x00"s + "x"}}), "1.1", "", comment28, "120", "", "Blues", {}},
        {"30-byte comment of 1.0", tailWith({{kComment, std::string(30, 'k')}}), "1.0", "", std::string(30, 'k'), "",
         "", "Blues", {}},
        {"byte 125 not zero keeps 1.0 even with byte 126 set",
         tailWith({{kComment, std::string(28, 'c') + "de"}}), "1.0", "", std::string(28, 'c') + "de", "", "",
         "Blues", {}},
        {"letters after the first zero byte warn",
         tailWith({{kTitle, "Hello\x00World"s}}), "1.0", "Hello", "", "", "", "Blues",
         {"title: bytes after NUL are retained only by Preserve"}},
        {"spaces and zeros after the first zero byte do not warn",
         tailWith({{kTitle, "Hello\x00  \x00 "s}}), "1.0", "Hello", "", "", "", "Blues", {}},
        {"only trailing spaces are trimmed", tailWith({{kTitle, "  Abc   "}}), "1.0", "  Abc", "", "", "", "Blues", {}},
        {"a tab before trailing spaces stays", tailWith({{kTitle, "Abc\t "}}), "1.0", "Abc\t", "", "", "", "Blues",
         {}},
        {"0xE9 is e acute without a warning", tailWith({{kTitle, "\xE9"}}), "1.0", "\u00E9", "", "", "", "Blues", {}},
        {"0x85 is U+0085 with the control-range warning", tailWith({{kTitle, "\x85"}}), "1.0", "\u0085", "", "", "",
         "Blues", {"title: control-range bytes may use a legacy code page; decoded as Latin-1"}},
        {"both warnings of one field, after-NUL first", tailWith({{kTitle, "\x9F\x00x"s}}), "1.0", "\u009F", "", "",
         "", "Blues",
         {"title: bytes after NUL are retained only by Preserve",
          "title: control-range bytes may use a legacy code page; decoded as Latin-1"}},
        {"a control byte after the zero byte only counts as padding", tailWith({{kTitle, "A\x00\x85"s}}), "1.0", "A",
         "", "", "", "Blues", {"title: bytes after NUL are retained only by Preserve"}},
        {"year 199", tailWith({{kYear, "199"}}), "1.0", "", "", "", "199", "Blues",
         {"year: nonstandard year retained only by Preserve"}},
        {"year 19a9", tailWith({{kYear, "19a9"}}), "1.0", "", "", "", "19a9", "Blues",
         {"year: nonstandard year retained only by Preserve"}},
        {"year 0000", tailWith({{kYear, "0000"}}), "1.0", "", "", "", "0000", "Blues", {}},
        {"genre 255 is no genre", tailWith({{kGenre, byte(255)}}), "1.0", "", "", "", "", "", {}},
        {"genre 192 is unknown", tailWith({{kGenre, byte(192)}}), "1.0", "", "", "", "", "",
         {"genre: unknown code 192; retained only by Preserve"}},
        {"genre 254 is unknown", tailWith({{kGenre, byte(254)}}), "1.0", "", "", "", "", "",
         {"genre: unknown code 254; retained only by Preserve"}},
        {"genre 191", tailWith({{kGenre, byte(191)}}), "1.0", "", "", "", "", "Psybient", {}},
        {"genre 133", tailWith({{kGenre, byte(133)}}), "1.0", "", "", "", "", "Afro-Punk", {}},
        {"warnings in field order, then year, then genre",
         tailWith({{kTitle, "\x80"}, {kArtist, "a\x00z"s}, {kAlbum, "\x81"}, {kYear, "12\x00x"s},
                   {kComment, "\x90"}, {kGenre, byte(200)}}),
         "1.0", "\u0080", "\u0090", "", "12", "",
         {"title: control-range bytes may use a legacy code page; decoded as Latin-1",
          "artist: bytes after NUL are retained only by Preserve",
          "album: control-range bytes may use a legacy code page; decoded as Latin-1",
          "year: bytes after NUL are retained only by Preserve",
          "comment: control-range bytes may use a legacy code page; decoded as Latin-1",
          "year: nonstandard year retained only by Preserve", "genre: unknown code 200; retained only by Preserve"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto inspected = id3v1::inspect(c.tail);
        ASSERT_TRUE(inspected.ok()) << inspected.error;
        const Value& d = inspected.value;
        EXPECT_EQ(d["version"], c.version);
        EXPECT_EQ(d["fields"]["title"], c.title);
        EXPECT_EQ(d["fields"]["comment"], c.comment);
        EXPECT_EQ(d["fields"]["track"], c.track);
        EXPECT_EQ(d["fields"]["year"], c.year);
        EXPECT_EQ(d["fields"]["genre"], c.genre);
        EXPECT_EQ(d["warnings"].get<std::vector<std::string>>(), c.warnings);
    }
}

TEST(Id3v1Inspect, LongerThanATailIsRefused)
{
    const auto inspected = id3v1::inspect(tailWith({}) + "x");
    EXPECT_EQ(inspected.error, "ID3v1 tail must be at most 128 bytes");
    EXPECT_TRUE(id3v1::inspect(tailWith({})).ok());
}

TEST(Id3v1Text, EveryByteIsItsCodePoint)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::string decoded = id3v1::text(all);
    // 128 one-byte and 128 two-byte sequences.
    EXPECT_EQ(decoded.size(), 128u + 256u);
    EXPECT_EQ(id3v1::text("A\xE9\x85\x00"s), "A\u00E9\u0085\u0000"s);
    EXPECT_EQ(id3v1::text("\xFF"), "\u00FF");
}

TEST(Id3v1Genres, ListIsPinned)
{
    const struct {
        std::size_t code;
        std::string_view name;
    } kRows[] = {
        {0, "Blues"},           {17, "Rock"},          {78, "Rock \u2019n\u2019 Roll"}, {79, "Hard Rock"},
        {80, "Folk"},           {123, "A Cappella"},   {127, "Drum & Bass"},            {132, "BritPop"},
        {133, "Afro-Punk"},     {134, "Polsk Punk"},   {147, "Synthpop"},               {184, "Audio Theatre"},
        {191, "Psybient"},
    };
    ASSERT_EQ(id3v1::kGenres.size(), 192u);
    for (const auto& row : kRows)
        EXPECT_EQ(id3v1::kGenres[row.code], row.name) << row.code;
}

TEST(Id3v1Genres, CodeOfAText)
{
    struct Case {
        std::string text;
        std::optional<int> code;
    };
    const Case kCases[] = {
        {"", 255},
        {"17", 17},
        {"+17", 17},
        {"017", 17},
        {"(17)", 17},
        {"0", 0},
        {"191", 191},
        {"(+191)", 191},
        {"192", std::nullopt},
        {"255", std::nullopt},
        {"256", std::nullopt},
        {"(200)", std::nullopt},
        {"(17)Rock", std::nullopt},
        {"(Rock)", std::nullopt},
        {"()", std::nullopt},
        {"(", std::nullopt},
        {"+", std::nullopt},
        {"++17", std::nullopt},
        {"-1", std::nullopt},
        {" 17", std::nullopt},
        {"Rock", 17},
        {"rock", 17},
        {"ROCK", 17},
        {" Rock", std::nullopt},
        {"Rock ", std::nullopt},
        {"Rock 'n' Roll", std::nullopt},
        {"Rock \u2019n\u2019 Roll", 78},
        {"rock \u2019N\u2019 roll", 78},
        {"afro-punk", 133},
        {"Psybient", 191},
        {"R&B", 14},
        {"Pop/Funk", 62},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto code = id3v1::genre_code(c.text);
        if (c.code)
            EXPECT_EQ(code, std::optional<std::uint8_t>(static_cast<std::uint8_t>(*c.code)));
        else
            EXPECT_EQ(code, std::nullopt);
    }
    // Every name maps back to its own code.
    for (std::size_t code = 0; code < id3v1::kGenres.size(); ++code)
        EXPECT_EQ(id3v1::genre_code(id3v1::kGenres[code]), std::optional<std::uint8_t>(static_cast<std::uint8_t>(code))) << code;
}

TEST(Id3v1Entry, BuffersAndDecoding)
{
    const std::string tail = tailWith({{kTitle, "T"}});
    struct Case {
        const char* name;
        const unsigned char* tail;
        std::size_t tailLength;
        const unsigned char* plan;
        std::size_t planLength;
        std::string document;
    };
    const std::string bigPlan(524'289, ' ');
    const std::string okPlan = "{}";
    const std::string arrayPlan = "[1]";
    const std::string badJson = "{";
    const std::string longTail = tail + "x";
    const Case kCases[] = {
        {"tail longer than 128 bytes", bytePointer(longTail), 129, nullptr, 0,
         R"({"ok":false,"error":"Invalid ID3v1 buffer"})"},
        {"null tail with a length", nullptr, 5, nullptr, 0, R"({"ok":false,"error":"Invalid ID3v1 buffer"})"},
        {"null plan with a length", bytePointer(tail), 128, nullptr, 3,
         R"({"ok":false,"error":"Invalid ID3v1 buffer"})"},
        {"plan above 512 KiB", bytePointer(tail), 128, bytePointer(bigPlan), bigPlan.size(),
         R"({"ok":false,"error":"Invalid ID3v1 buffer"})"},
        {"plan of length 0 is decoded", bytePointer(tail), 128, bytePointer(okPlan), 0,
         R"({"ok":false,"error":"unexpected end of input at line 1 column 1"})"},
        {"plan with a JSON fault", bytePointer(tail), 128, bytePointer(badJson), badJson.size(),
         R"({"ok":false,"error":"unexpected end of input at line 1 column 2"})"},
        {"plan that is no object", bytePointer(tail), 128, bytePointer(arrayPlan), arrayPlan.size(),
         R"({"ok":false,"error":"ID3v1 plan must be an object"})"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Delivery d;
        fenk_tagloom_id3v1(c.tail, c.tailLength, c.plan, c.planLength, collectDelivery, &d);
        EXPECT_EQ(d.calls, 1);
        EXPECT_EQ(d.document, c.document);
        EXPECT_TRUE(d.rawNull);
    }
    // Nothing to call back: nothing happens.
    fenk_tagloom_id3v1(bytePointer(tail), 128, nullptr, 0, nullptr, nullptr);
}

TEST(Id3v1Entry, PreserveAndRemove)
{
    const std::string tail = tailWith({{kTitle, "Song"}, {kTrack, byte(3)}, {kGenre, byte(17)}});
    const std::string original = id3v1::inspect(tail).value.dump();
    struct Case {
        const char* name;
        std::string tail;
        std::string plan;
        std::string document;
        std::string raw;
    };
    const Case kCases[] = {
        {"empty plan preserves", tail, "{}",
         R"({"ok":true,"ready":true,"action":"preserve","original":)" + original + R"(,"target":)" + original
             + R"(,"removedBytes":0,"unresolved":0,"changes":[]})",
         tail},
        {"preserve of an absent tail hands back nothing", "", R"({"action":"preserve"})",
         R"({"ok":true,"ready":true,"action":"preserve","original":)" + std::string(kAbsent) + R"(,"target":)"
             + std::string(kAbsent) + R"(,"removedBytes":0,"unresolved":0,"changes":[]})",
         ""},
        {"remove of a present tail", tail, R"({"action":"remove"})",
         R"({"ok":true,"ready":true,"action":"remove","original":)" + original + R"(,"target":)"
             + std::string(kAbsent) + R"(,"removedBytes":128,"unresolved":0,"changes":[]})",
         ""},
        {"remove of an absent tail", "", R"({"action":"remove"})",
         R"({"ok":true,"ready":true,"action":"remove","original":)" + std::string(kAbsent) + R"(,"target":)"
             + std::string(kAbsent) + R"(,"removedBytes":0,"unresolved":0,"changes":[]})",
         ""},
        {"plan as GCF", tail, "GCF profile=generic\naction=remove\n",
         R"({"ok":true,"ready":true,"action":"remove","original":)" + original + R"(,"target":)"
             + std::string(kAbsent) + R"(,"removedBytes":128,"unresolved":0,"changes":[]})",
         ""},
        {"only fields, no action", tail, R"({"fields":{}})",
         R"({"ok":false,"error":"Preserve/remove accepts only its action"})", ""},
        {"remove with a version", tail, R"({"action":"remove","version":"1.1"})",
         R"({"ok":false,"error":"Preserve/remove accepts only its action"})", ""},
        {"unknown member", tail, R"({"action":"preserve","mode":1})",
         R"({"ok":false,"error":"Unknown ID3v1 request key: mode"})", ""},
        {"action of another type", tail, R"({"action":1})", R"({"ok":false,"error":"Action must be a string"})", ""},
        {"action in another case", tail, R"({"action":"Sync"})",
         R"({"ok":false,"error":"ID3v1 action must be preserve, sync or remove"})", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Delivery d = call(c.tail, c.plan);
        EXPECT_EQ(d.document, c.document);
        EXPECT_EQ(d.raw, c.raw);
    }
}

// A sync plan with all seven fields empty, then the given members.
std::string syncPlan(const Value& fields, const Value& more = Value::object())
{
    Value plan = Value::object();
    plan["action"] = "sync";
    Value all = Value::object();
    for (const char* name : {"title", "artist", "album", "year", "comment", "track", "genre"})
        all[name] = Value::array();
    for (const auto& [name, value] : fields.items())
        all[name] = value;
    plan["fields"] = all;
    for (const auto& [name, value] : more.items())
        plan[name] = value;
    return plan.dump();
}

std::string blankTail()
{
    return tailWith({{kGenre, byte(255)}});
}

TEST(Id3v1Sync, Placement)
{
    struct Case {
        const char* name;
        std::string plan;
        std::string issues;  // compact JSON
        std::string raw;     // the new tail when ready
    };
    const std::string longTitle = "abcdefghijklmnopqrstuvwxyz012 X";  // 31; byte 30 is the space
    const std::string twentyNine(29, 'm');
    const Case kCases[] = {
        {"every field empty", syncPlan(Value::object()), "[]", blankTail()},
        {"every field an empty string",
         syncPlan(Value{{"title", ""}, {"artist", ""}, {"album", ""}, {"year", ""}, {"comment", ""}, {"track", ""},
                        {"genre", ""}}),
         "[]", blankTail()},
        {"all seven fields in place",
         syncPlan(Value{{"title", "Title"}, {"artist", "Artist"}, {"album", "Album"}, {"year", "1999"},
                        {"comment", "Comment"}, {"track", "12"}, {"genre", "Pop"}}),
         "[]",
         tailWith({{kTitle, "Title"}, {kArtist, "Artist"}, {kAlbum, "Album"}, {kYear, "1999"}, {kComment, "Comment"},
                   {kTrack, byte(12)}, {kGenre, byte(13)}})},
        {"30-byte title fits", syncPlan(Value{{"title", std::string(30, 't')}}), "[]",
         tailWith({{kTitle, std::string(30, 't')}, {kGenre, byte(255)}})},
        {"31-byte title without a choice", syncPlan(Value{{"title", longTitle}}),
         R"([{"field":"title","reasons":["Text exceeds 30 bytes; choose Truncate or an explicit replacement"]}])", ""},
        {"31-byte title truncated keeps the space at the cut",
         syncPlan(Value{{"title", longTitle}}, J(R"({"resolutions":{"title":["truncate"]}})")), "[]",
         tailWith({{kTitle, longTitle.substr(0, 30)}, {kGenre, byte(255)}})},
        {"accented title is one byte per character", syncPlan(Value{{"title", "Caf\u00E9"}}), "[]",
         tailWith({{kTitle, "Caf\xE9"}, {kGenre, byte(255)}})},
        {"30 accented characters fit", syncPlan(Value{{"artist", std::string(15, 'a') + "\u00E9\u00E9\u00E9\u00E9"
                                                                 + std::string(11, 'b')}}),
         "[]", tailWith({{kArtist, std::string(15, 'a') + "\xE9\xE9\xE9\xE9" + std::string(11, 'b')}, {kGenre, byte(255)}})},
        {"text beyond Latin-1", syncPlan(Value{{"album", "\u65E5\u672C"}}),
         R"([{"field":"album","reasons":["Latin-1 cannot represent this text; supply an explicit replacement or blank"]}])",
         ""},
        {"text beyond Latin-1 is not also measured",
         syncPlan(Value{{"album", std::string(40, 'x') + "\u20AC"}}, J(R"({"resolutions":{"album":["truncate"]}})")),
         R"([{"field":"album","reasons":["Latin-1 cannot represent this text; supply an explicit replacement or blank"]}])",
         ""},
        {"trailing space", syncPlan(Value{{"title", "Song "}}),
         R"([{"field":"title","reasons":["Trailing spaces are ambiguous with padding; supply an explicit replacement without trailing spaces"]}])",
         ""},
        {"leading space is kept", syncPlan(Value{{"title", " Song"}}), "[]",
         tailWith({{kTitle, " Song"}, {kGenre, byte(255)}})},
        {"29-byte comment in 1.1", syncPlan(Value{{"comment", twentyNine}}),
         R"([{"field":"comment","reasons":["Text exceeds 28 bytes; choose Truncate or an explicit replacement"]}])", ""},
        {"29-byte comment in 1.0", syncPlan(Value{{"comment", twentyNine}}, Value{{"version", "1.0"}}), "[]",
         tailWith({{kComment, twentyNine}, {kGenre, byte(255)}})},
        {"29-byte comment truncated in 1.1",
         syncPlan(Value{{"comment", twentyNine}}, J(R"({"resolutions":{"comment":["truncate"]}})")), "[]",
         tailWith({{kComment, std::string(28, 'm')}, {kGenre, byte(255)}})},
        {"track 5/12 without a choice", syncPlan(Value{{"track", "5/12"}}),
         R"([{"field":"track","reasons":["Track must be blank or 1–255 in v1.1; choose Number Only or an explicit replacement"]}])",
         ""},
        {"track 5/12 with Number Only",
         syncPlan(Value{{"track", "5/12"}}, J(R"({"resolutions":{"track":["track"]}})")), "[]",
         tailWith({{kTrack, byte(5)}, {kGenre, byte(255)}})},
        {"track /12 with Number Only is no track",
         syncPlan(Value{{"track", "/12"}}, J(R"({"resolutions":{"track":["track"]}})")), "[]", blankTail()},
        {"track 5/ with Number Only stays unresolved",
         syncPlan(Value{{"track", "5/"}}, J(R"({"resolutions":{"track":["track"]}})")),
         R"([{"field":"track","reasons":["Track must be blank or 1–255 in v1.1; choose Number Only or an explicit replacement"]}])",
         ""},
        {"track 255", syncPlan(Value{{"track", "255"}}), "[]", tailWith({{kTrack, byte(255)}, {kGenre, byte(255)}})},
        {"track 007", syncPlan(Value{{"track", "007"}}), "[]", tailWith({{kTrack, byte(7)}, {kGenre, byte(255)}})},
        {"track 0", syncPlan(Value{{"track", "0"}}),
         R"([{"field":"track","reasons":["Track must be blank or 1–255 in v1.1; choose Number Only or an explicit replacement"]}])",
         ""},
        {"track 256", syncPlan(Value{{"track", "256"}}),
         R"([{"field":"track","reasons":["Track must be blank or 1–255 in v1.1; choose Number Only or an explicit replacement"]}])",
         ""},
        {"track 5a", syncPlan(Value{{"track", "5a"}}),
         R"([{"field":"track","reasons":["Track must be blank or 1–255 in v1.1; choose Number Only or an explicit replacement"]}])",
         ""},
        {"track 3 in 1.0", syncPlan(Value{{"track", "3"}}, Value{{"version", "1.0"}}),
         R"([{"field":"track","reasons":["Track must be blank or 1–255 in v1.1; choose Number Only or an explicit replacement"]}])",
         ""},
        {"empty track in 1.0", syncPlan(Value{{"track", ""}}, Value{{"version", "1.0"}}), "[]", blankTail()},
        {"year 2020-05-01 without a choice", syncPlan(Value{{"year", "2020-05-01"}}),
         R"([{"field":"year","reasons":["Only a four-digit year fits; choose Year Only or an explicit replacement"]}])",
         ""},
        {"year 2020-05-01 with Year Only",
         syncPlan(Value{{"year", "2020-05-01"}}, J(R"({"resolutions":{"year":["year"]}})")), "[]",
         tailWith({{kYear, "2020"}, {kGenre, byte(255)}})},
        {"year 20-05 with Year Only stays unresolved",
         syncPlan(Value{{"year", "20-05"}}, J(R"({"resolutions":{"year":["year"]}})")),
         R"([{"field":"year","reasons":["Only a four-digit year fits; choose Year Only or an explicit replacement"]}])",
         ""},
        {"genre (17)", syncPlan(Value{{"genre", "(17)"}}), "[]", tailWith({{kGenre, byte(17)}})},
        {"genre +17", syncPlan(Value{{"genre", "+17"}}), "[]", tailWith({{kGenre, byte(17)}})},
        {"genre rock", syncPlan(Value{{"genre", "rock"}}), "[]", tailWith({{kGenre, byte(17)}})},
        {"genre Blues is code 0", syncPlan(Value{{"genre", "Blues"}}), "[]", tailWith({})},
        {"genre 255 as a text", syncPlan(Value{{"genre", "255"}}),
         R"([{"field":"genre","reasons":["Genre needs one recognized name/code (0–191), or an explicit blank replacement"]}])",
         ""},
        {"genre (200)", syncPlan(Value{{"genre", "(200)"}}),
         R"([{"field":"genre","reasons":["Genre needs one recognized name/code (0–191), or an explicit blank replacement"]}])",
         ""},
        {"two artists", syncPlan(Value{{"artist", {"A", "B"}}}),
         R"([{"field":"artist","reasons":["Multiple values require First Value or an explicit replacement"]}])", ""},
        {"two artists with First Value",
         syncPlan(Value{{"artist", {"A", "B"}}}, J(R"({"resolutions":{"artist":["first"]}})")), "[]",
         tailWith({{kArtist, "A"}, {kGenre, byte(255)}})},
        {"two artists with an empty override",
         syncPlan(Value{{"artist", {"A", "B"}}}, Value{{"overrides", {{"artist", ""}}}}), "[]", blankTail()},
        {"override replaces an unfit value",
         syncPlan(Value{{"title", "\u65E5"}}, Value{{"overrides", {{"title", "Nihon"}}}}), "[]",
         tailWith({{kTitle, "Nihon"}, {kGenre, byte(255)}})},
        {"override is checked like a value", syncPlan(Value::object(), Value{{"overrides", {{"year", "99"}}}}),
         R"([{"field":"year","reasons":["Only a four-digit year fits; choose Year Only or an explicit replacement"]}])",
         ""},
        {"several reasons of one field", syncPlan(Value{{"artist", {"A ", "B"}}}),
         R"([{"field":"artist","reasons":["Multiple values require First Value or an explicit replacement",)"
         R"("Trailing spaces are ambiguous with padding; supply an explicit replacement without trailing spaces"]}])",
         ""},
        {"issues in processing order, every field examined",
         syncPlan(Value{{"comment", twentyNine}, {"genre", "x"}, {"track", "0"}, {"year", "1"}, {"title", "t "}}),
         R"([{"field":"title","reasons":["Trailing spaces are ambiguous with padding; supply an explicit replacement without trailing spaces"]},)"
         R"({"field":"year","reasons":["Only a four-digit year fits; choose Year Only or an explicit replacement"]},)"
         R"({"field":"track","reasons":["Track must be blank or 1–255 in v1.1; choose Number Only or an explicit replacement"]},)"
         R"({"field":"genre","reasons":["Genre needs one recognized name/code (0–191), or an explicit blank replacement"]},)"
         R"({"field":"comment","reasons":["Text exceeds 28 bytes; choose Truncate or an explicit replacement"]}])",
         ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Delivery d = call(tailWith({{kTitle, "Old"}}), c.plan);
        const Value document = documentOf(d);
        ASSERT_EQ(document["ok"], true) << d.document;
        EXPECT_EQ(document["issues"].dump(), c.issues);
        EXPECT_EQ(document["unresolved"], document["issues"].size());
        EXPECT_EQ(document["ready"], c.raw.size() == 128);
        EXPECT_EQ(d.raw, c.raw);
        if (c.raw.empty())
            EXPECT_TRUE(document["target"].is_null());
        else
            EXPECT_EQ(document["target"], id3v1::inspect(c.raw).value);
    }
}

TEST(Id3v1Sync, WholeDocument)
{
    const std::string tail = tailWith({{kTitle, "Old"}});
    const Delivery d = call(tail, syncPlan(Value{{"artist", {"A", "B"}}, {"track", "3"}},
                                           J(R"({"version":"1.0","resolutions":{"artist":["first"]},"overrides":{"title":"New"}})")));
    const std::string original = id3v1::inspect(tail).value.dump();
    EXPECT_EQ(d.document,
              R"({"ok":true,"ready":false,"action":"sync","requestedVersion":"1.0","original":)" + original
                  + R"(,"target":null,"removedBytes":128,)"
                    R"("issues":[{"field":"track","reasons":["Track must be blank or 1–255 in v1.1; choose Number Only or an explicit replacement"]}],)"
                    R"("unresolved":1,"changes":[)"
                    R"({"field":"title","source":[],"override":"New","choices":[]},)"
                    R"({"field":"artist","source":["A","B"],"override":null,"choices":["first"]},)"
                    R"({"field":"album","source":[],"override":null,"choices":[]},)"
                    R"({"field":"year","source":[],"override":null,"choices":[]},)"
                    R"({"field":"track","source":["3"],"override":null,"choices":[]},)"
                    R"({"field":"genre","source":[],"override":null,"choices":[]},)"
                    R"({"field":"comment","source":[],"override":null,"choices":[]}]})");
    EXPECT_TRUE(d.rawNull);

    // Ready, on an absent tail: nothing is removed, the target is the new tail.
    const Delivery ready = call("", syncPlan(Value{{"title", "T"}}));
    const Value document = documentOf(ready);
    EXPECT_EQ(document["ready"], true);
    EXPECT_EQ(document["requestedVersion"], "1.1");
    EXPECT_EQ(document["removedBytes"], 0);
    EXPECT_EQ(document["target"]["version"], "1.0");
    EXPECT_EQ(document["target"]["genreCode"], 255);
    EXPECT_EQ(document["target"]["fields"]["title"], "T");
    EXPECT_EQ(ready.raw, tailWith({{kTitle, "T"}, {kGenre, byte(255)}}));
}

TEST(Id3v1Sync, MalformedPlans)
{
    const std::string big(65'537, 'x');
    const std::string bound(65'536, 'x');
    std::vector<std::string> many(65, "x");
    struct Case {
        const char* name;
        std::string plan;
        std::string error;
    };
    const Case kCases[] = {
        {"version of another type", R"({"action":"sync","version":1.1})", "Version must be a string"},
        {"version 1.2", R"({"action":"sync","version":"1.2"})", "ID3v1 version must be 1.0 or 1.1"},
        {"no fields", R"({"action":"sync"})", "Sync requires fields"},
        {"fields of another type", R"({"action":"sync","fields":[]})", "fields must be an object"},
        {"fields before overrides", R"({"action":"sync","overrides":1})", "Sync requires fields"},
        {"overrides of another type", R"({"action":"sync","fields":{},"overrides":[]})", "overrides must be an object"},
        {"resolutions of another type", R"({"action":"sync","fields":{},"resolutions":"first"})",
         "resolutions must be an object"},
        {"unknown field name", R"({"action":"sync","fields":{"composer":"x"}})", "Unknown ID3v1 field"},
        {"unknown override name", syncPlan(Value::object(), Value{{"overrides", {{"Title", "x"}}}}),
         "Unknown ID3v1 field"},
        {"unknown resolution name", syncPlan(Value::object(), J(R"({"resolutions":{"disc":["first"]}})")),
         "Unknown ID3v1 field"},
        {"six fields", R"({"action":"sync","fields":{"title":"","artist":"","album":"","year":"","comment":"","track":""}})",
         "Sync requires all seven fields; omitted values must not silently clear trailers"},
        {"field of another type", syncPlan(Value{{"year", 1999}}),
         "Fields must be strings or lists of at most 64 strings"},
        {"65 values", syncPlan(Value{{"genre", many}}), "Fields must be strings or lists of at most 64 strings"},
        {"a list holding a number", syncPlan(Value{{"title", {"a", 1}}}), "Field lists must contain strings"},
        {"a value holding NUL", syncPlan(Value{{"title", "a\0b"s}}),
         "ID3v1 source values exceed review bounds or contain NUL"},
        {"a value of 65537 characters", syncPlan(Value{{"comment", {big}}}),
         "ID3v1 source values exceed review bounds or contain NUL"},
        {"an override of another type", syncPlan(Value::object(), Value{{"overrides", {{"title", 1}}}}),
         "Overrides must be strings"},
        {"an override holding NUL", syncPlan(Value::object(), Value{{"overrides", {{"title", "\0"s}}}}),
         "Invalid override value"},
        {"an override of 65537 characters", syncPlan(Value::object(), Value{{"overrides", {{"title", big}}}}),
         "Invalid override value"},
        {"a resolution that is no array", syncPlan(Value::object(), Value{{"resolutions", {{"title", "first"}}}}),
         "Resolution must be an array of choices"},
        {"a choice that is no string", syncPlan(Value::object(), J(R"({"resolutions":{"title":[1]}})")),
         "Resolution choices must be strings"},
        {"an unknown choice", syncPlan(Value::object(), J(R"({"resolutions":{"title":["cut"]}})")),
         "Unknown or duplicate ID3v1 resolution"},
        {"a repeated choice", syncPlan(Value::object(), J(R"({"resolutions":{"title":["first", "first"]}})")),
         "Unknown or duplicate ID3v1 resolution"},
        {"Truncate for the year", syncPlan(Value::object(), J(R"({"resolutions":{"year":["truncate"]}})")),
         "Resolution does not apply to this field"},
        {"Year Only for the title", syncPlan(Value::object(), J(R"({"resolutions":{"title":["year"]}})")),
         "Resolution does not apply to this field"},
        {"Number Only for the genre", syncPlan(Value::object(), J(R"({"resolutions":{"genre":["track"]}})")),
         "Resolution does not apply to this field"},
        {"the first failing field decides, in processing order",
         syncPlan(Value{{"comment", 1}}, J(R"({"resolutions":{"genre":["track"]}})")),
         "Resolution does not apply to this field"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Delivery d = call(tailWith({}), c.plan);
        EXPECT_EQ(d.document, R"({"ok":false,"error":")" + c.error + R"("})");
        EXPECT_TRUE(d.rawNull);
    }
    // The bound itself is a value like any other: too long for the field.
    const Value atBound = documentOf(call(tailWith({}), syncPlan(Value{{"comment", bound}}, Value{{"version", "1.0"}})));
    EXPECT_EQ(atBound["ok"], true);
    EXPECT_EQ(atBound["unresolved"], 1);
}

} // namespace
} // namespace fenk_tagloom
