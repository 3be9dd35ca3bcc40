#include "filename.h"

#include "entry_call.h"
#include "lib.h"
#include "structured.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fenk_tagloom {
namespace {

using namespace fenk_tagloom::testing;
using namespace std::string_literals;
using structured::Value;

Delivery nameCall(const std::string& request)
{
    Delivery d;
    fenk_tagloom_filename(bytePointer(request), request.size(), collectDelivery, &d);
    EXPECT_EQ(d.calls, 1);
    EXPECT_TRUE(d.rawNull);
    return d;
}

std::string request(const std::string& format, const Value& fields, const std::optional<std::string>& extension = {})
{
    Value r = Value::object();
    r["template"] = format;
    r["fields"] = fields;
    if (extension)
        r["extension"] = *extension;
    return r.dump();
}

std::string named(const std::string& name)
{
    Value d = Value::object();
    d["ok"] = true;
    d["filename"] = name;
    return d.dump();
}

std::string error(const std::string& message)
{
    Value d = Value::object();
    d["ok"] = false;
    d["error"] = message;
    return d.dump();
}

std::string gcf(const char* json)
{
    return structured::encode(Value::parse(json), structured::kFormatGcf).value;
}

Value fields(std::initializer_list<std::pair<const char*, std::string>> members)
{
    Value f = Value::object();
    for (const auto& [key, value] : members)
        f[key] = value;
    return f;
}

TEST(Filename, Placeholders)
{
    const Value song = fields({{"artist", " Some Band "}, {"title", "Song"}});
    struct Case {
        const char* name;
        std::string request;
        std::string document;
    };
    const Case kCases[] = {
        {"codes, trimmed values, the default extension", request("%a - %t", song), named("Some Band - Song.mp3")},
        {"long names", request("%artist% - %title%", song), named("Some Band - Song.mp3")},
        {"every code",
         request("%t %a %l %n %g %c %p %y",
                 fields({{"title", "T"}, {"artist", "A"}, {"album", "L"}, {"track", "4"}, {"genre", "G"},
                         {"comment", "C"}, {"karaokeProvider", "sf"}, {"year", "1999"}})),
         named("T A L 4 G C SF 1999.mp3")},
        {"every long name",
         request("%title%%artist%%album%%track%%tracknumber%%genre%%comment%%provider%%karaokeprovider%%year%",
                 fields({{"title", "T"}, {"artist", "A"}, {"album", "L"}, {"track", "4"}, {"genre", "G"},
                         {"comment", "C"}, {"karaokeProvider", "sf"}, {"year", "1999"}})),
         named("TAL44GCSFSF1999.mp3")},
        {"a long name in another case", request("%Artist%", song), error("Unknown filename placeholder: %Artist%")},
        {"an unknown code", request("%q", song), error("Unknown filename placeholder: %q")},
        {"a code in upper case", request("%T", song), error("Unknown filename placeholder: %T")},
        {"an unknown character code", request("%\u00E9", song), error("Unknown filename placeholder: %\u00E9")},
        {"a closing percent sign at the end", request("%a%", song), error("Use %% for a literal percent sign")},
        {"a percent sign before a space", request("%a% - %t%", song), error("Unknown filename placeholder: % ")},
        {"a long name without its closing sign is a code and text", request("%title", song), named("Songitle.mp3")},
        {"a literal percent sign", request("100%% %t", song), named("100% Song.mp3")},
        {"a function", request("%t $if(x)", song),
         error("Winamp functions are not supported. Brackets are literal characters, not optional groups")},
        {"brackets and the provider code", request("[%p] %t", fields({{"karaokeProvider", "sc"}, {"title", "Title"}})),
         named("[SC] Title.mp3")},
        {"a provider with a space", request("[%p] %t", fields({{"karaokeProvider", "S C"}, {"title", "Title"}})),
         error("Karaoke provider must be 1\u20133 ASCII letters or digits")},
        {"a provider of four letters", request("%p", fields({{"karaokeProvider", "ABCD"}})),
         error("Karaoke provider must be 1\u20133 ASCII letters or digits")},
        {"a track with its total", request("%n. %t", fields({{"track", "03/12"}, {"title", "Title"}})),
         named("03. Title.mp3")},
        {"no placeholder", request("Just text", song), error("Include at least one field, such as %a or %t")},
        {"only a literal percent sign", request("%%", song), error("Include at least one field, such as %a or %t")},
        {"both fields empty or missing", request("%a - %t", fields({{"artist", "  "}})),
         error("Fill these fields before saving: artist, title")},
        {"empty keys once each, in byte order", request("%y %t %p %t %a", Value::object()),
         error("Fill these fields before saving: artist, karaokeProvider, title, year")},
        {"a number counts as missing", request("%n %t", Value{{"track", 3}, {"title", "T"}}),
         error("Fill these fields before saving: track")},
        {"a track of only its total", request("%n %t", fields({{"track", "/12"}, {"title", "T"}})),
         error("Fill these fields before saving: track")},
        {"a value holding NUL", request("%t", fields({{"title", "a\0b"s}})),
         error("Metadata value exceeds filename input bounds")},
        {"a value beyond 64 KiB", request("%t", fields({{"title", std::string(65'537, 'a')}})),
         error("Metadata value exceeds filename input bounds")},
        {"a value of 64 KiB is too long for the name", request("%t", fields({{"title", std::string(65'536, 'a')}})),
         error("Generated filename is too long. Choose shorter fields or a shorter format")},
        {"4096 bytes while filling",
         request("%t%a", fields({{"title", std::string(4'000, 'a')}, {"artist", std::string(96, 'b')}})),
         error("Generated filename exceeds 240 UTF-8 bytes. Choose shorter fields or a shorter format")},
        {"4097 bytes while filling",
         request("%t%a", fields({{"title", std::string(4'000, 'a')}, {"artist", std::string(97, 'b')}})),
         error("Generated filename is too long. Choose shorter fields or a shorter format")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nameCall(c.request).document, c.document);
    }
}

TEST(Filename, Finishing)
{
    struct Case {
        const char* name;
        std::string format;
        Value fields;
        std::optional<std::string> extension;
        std::string document;
    };
    const std::string name236(236, 'n');
    const Case kCases[] = {
        {"a slash in a value and in the template", "%a/%t", fields({{"artist", "AC/DC"}, {"title", "Title"}}), {},
         named("AC_DC_Title.mp3")},
        {"a question mark", "%t", fields({{"title", "Why?"}}), {}, named("Why_.mp3")},
        {"every refused character", "%t", fields({{"title", "a\"b\\c*d/e:f<g>h?i|j"}}), {},
         named("a_b_c_d_e_f_g_h_i_j.mp3")},
        {"control characters in a value", "%t", fields({{"title", "a\tb\x7F" "c\u0085d\u009Fe"}}), {},
         named("a_b_c_d_e.mp3")},
        {"characters beyond stay", "%t", fields({{"title", "Caf\u00E9 \u00A0\u65E5\U0001F3A4"}}), {},
         named("Caf\u00E9 \u00A0\u65E5\U0001F3A4.mp3")},
        {"brackets, apostrophes and dots inside stay", "%t", fields({{"title", "[Live] Rock 'n' Roll (v1.2)"}}), {},
         named("[Live] Rock 'n' Roll (v1.2).mp3")},
        {"trailing dots and spaces go", "%t. . ", fields({{"title", "Song"}}), {}, named("Song.mp3")},
        {"white space at both ends goes", "\u3000 %t \u3000", fields({{"title", "Song"}}), {}, named("Song.mp3")},
        {"leading dots stay", "...%t", fields({{"title", "Song"}}), {}, named("...Song.mp3")},
        {"the extension once", "%t.MP3", fields({{"title", "Title"}}), "mp3", named("Title.mp3")},
        {"the extension once, then dots go", "%t ..mp3", fields({{"title", "Title"}}), {}, named("Title.mp3")},
        {"another extension is kept", "%t.mp3", fields({{"title", "Title"}}), "flac", named("Title.mp3.flac")},
        {"extension in upper case", "%t", fields({{"title", "Title"}}), "FLAC", named("Title.flac")},
        {"extension mp+", "%t", fields({{"title", "Title"}}), "mp+", named("Title.mp+")},
        {"extension with a dot", "%t", fields({{"title", "Title"}}), ".mp3", error("Unsupported audio extension")},
        {"empty extension", "%t", fields({{"title", "Title"}}), "", error("Unsupported audio extension")},
        {"unknown extension", "%t", fields({{"title", "Title"}}), "exe", error("Unsupported audio extension")},
        {"only dots", "%t", fields({{"title", "..."}}), {}, error("The format produces an empty filename")},
        {"only the extension", "%t", fields({{"title", ".mp3"}}), {}, error("The format produces an empty filename")},
        {"con", "%t", fields({{"title", "con"}}), {}, named("_con.mp3")},
        {"CON with a space before its dot", "%t", fields({{"title", "CON .live"}}), {}, named("_CON .live.mp3")},
        {"LPT1 before a dot", "%t", fields({{"title", "LPT1.live"}}), {}, named("_LPT1.live.mp3")},
        {"aux", "%t", fields({{"title", "Aux"}}), {}, named("_Aux.mp3")},
        {"prn", "%t", fields({{"title", "prn"}}), {}, named("_prn.mp3")},
        {"nul", "%t", fields({{"title", "NUL"}}), {}, named("_NUL.mp3")},
        {"com9", "%t", fields({{"title", "com9"}}), {}, named("_com9.mp3")},
        {"COM0 is no device", "%t", fields({{"title", "COM0"}}), {}, named("COM0.mp3")},
        {"LPT10 is no device", "%t", fields({{"title", "LPT10"}}), {}, named("LPT10.mp3")},
        {"CONSOLE is no device", "%t", fields({{"title", "CONSOLE"}}), {}, named("CONSOLE.mp3")},
        {"a device name after the start is no device", "%t", fields({{"title", "my con"}}), {}, named("my con.mp3")},
        {"240 bytes with the suffix", "%t", fields({{"title", name236}}), {}, named(name236 + ".mp3")},
        {"241 bytes with the suffix", "%t", fields({{"title", name236 + "n"}}), {},
         error("Generated filename exceeds 240 UTF-8 bytes. Choose shorter fields or a shorter format")},
        {"240 bytes of two-byte characters", "%t", fields({{"title", [] {
                                                                std::string s;
                                                                for (int i = 0; i < 118; ++i)
                                                                    s += "\u00E9";
                                                                return s;
                                                            }()}}),
         {}, named([] {
             std::string s;
             for (int i = 0; i < 118; ++i)
                 s += "\u00E9";
             return s + ".mp3";
         }())},
        {"the reserved-name mark counts toward 240 bytes", "%t", fields({{"title", "con." + std::string(232, 'x')}}),
         {}, error("Generated filename exceeds 240 UTF-8 bytes. Choose shorter fields or a shorter format")},
        {"a long suffix counts toward 240 bytes", "%t", fields({{"title", std::string(236, 'x')}}), "flac",
         error("Generated filename exceeds 240 UTF-8 bytes. Choose shorter fields or a shorter format")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nameCall(request(c.format, c.fields, c.extension)).document, c.document);
    }
}

TEST(Filename, Requests)
{
    struct Case {
        const char* name;
        std::string request;
        std::string document;
    };
    const Case kCases[] = {
        {"smart before anything else", R"({"action":"smart"})",
         error("Smart filename rules require the smart-names feature")},
        {"another action is ignored", R"({"action":"Smart","template":"%t","fields":{"title":"T"}})", named("T.mp3")},
        {"no template", R"({"fields":{}})", error("Provide a filename format")},
        {"a template of another type", R"({"template":1,"fields":{}})", error("Provide a filename format")},
        {"a request that is no object", "[1]", error("Provide a filename format")},
        {"an empty template", R"({"template":"","fields":{}})",
         error("Filename formats must contain 1\u2013512 UTF-8 bytes and no control characters")},
        {"a template with a tab", request("%t\t", Value::object()),
         error("Filename formats must contain 1\u2013512 UTF-8 bytes and no control characters")},
        {"a template with U+0085", request("%t\u0085", Value::object()),
         error("Filename formats must contain 1\u2013512 UTF-8 bytes and no control characters")},
        {"the extension before the fields", R"({"template":"%t","extension":"doc"})",
         error("Unsupported audio extension")},
        {"an extension of another type means mp3", R"({"template":"%t","extension":3,"fields":{"title":"T"}})",
         named("T.mp3")},
        {"no fields", R"({"template":"%t"})", error("Provide metadata fields")},
        {"fields of another type", R"({"template":"%t","fields":["T"]})", error("Provide metadata fields")},
        {"other members are ignored", R"({"template":"%t","fields":{"title":"T","x":1},"y":2})", named("T.mp3")},
        {"a GCF request", gcf(R"({"template":"%t","fields":{"title":"T"}})"), named("T.mp3")},
        {"a JSON fault", "{", error("unexpected end of input at line 1 column 2")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nameCall(c.request).document, c.document);
    }
    // 512 bytes is the largest template; one more is refused.
    EXPECT_EQ(nameCall(request("%t" + std::string(510, 'x'), fields({{"title", "T"}}))).document,
              error("Generated filename exceeds 240 UTF-8 bytes. Choose shorter fields or a shorter format"));
    EXPECT_EQ(nameCall(request("%t" + std::string(511, 'x'), fields({{"title", "T"}}))).document,
              error("Filename formats must contain 1\u2013512 UTF-8 bytes and no control characters"));

    Delivery d;
    fenk_tagloom_filename(nullptr, 0, collectDelivery, &d);
    EXPECT_EQ(d.document, error("Invalid filename request buffer"));
    const std::string big(524'289, ' ');
    fenk_tagloom_filename(bytePointer(big), big.size(), collectDelivery, &d);
    EXPECT_EQ(d.document, error("Invalid filename request buffer"));
    EXPECT_EQ(d.calls, 2);
    fenk_tagloom_filename(bytePointer(big), 1, nullptr, nullptr);
}

TEST(Filename, FieldTable)
{
    struct Case {
        const char* placeholder;
        std::optional<std::string_view> key;
    };
    const Case kCases[] = {
        {"t", "title"}, {"a", "artist"}, {"l", "album"}, {"n", "track"}, {"g", "genre"}, {"c", "comment"},
        {"p", "karaokeProvider"}, {"y", "year"}, {"title", "title"}, {"tracknumber", "track"},
        {"provider", "karaokeProvider"}, {"karaokeprovider", "karaokeProvider"}, {"karaokeProvider", std::nullopt},
        {"T", std::nullopt}, {"x", std::nullopt}, {"", std::nullopt}, {"tt", std::nullopt},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(filename::field(c.placeholder), c.key) << c.placeholder;
}

} // namespace
} // namespace fenk_tagloom
