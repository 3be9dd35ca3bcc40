// The MP4 item model and its inspection document, on item lists built in
// the test: identities, text views, custom names, the size bound and the
// document's lists and warnings.

#include "ilst.h"
#include "stream_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace fenk_tagloom {
namespace {

using namespace std::string_literals;
using ilst::Atom;
using ilst::AtomKind;
using ilst::Ident;
using ilst::Item;
using ilst::ItemList;
using structured::Value;

Atom text(std::string t)
{
    Atom a;
    a.kind = AtomKind::Utf8;
    a.text = std::move(t);
    return a;
}

Atom other(std::uint32_t code, std::string bytes)
{
    Atom a;
    a.code = code;
    a.bytes = std::move(bytes);
    return a;
}

Atom unsignedInt(std::int64_t n)
{
    Atom a;
    a.kind = AtomKind::UnsignedInteger;
    a.number = n;
    return a;
}

Atom png()
{
    Atom a;
    a.kind = AtomKind::Picture;
    a.mime = "image/png";
    a.bytes = "\x89PNG\r\n\x1A\n"s;
    return a;
}

Item four(const std::string& code, std::vector<Atom> atoms)
{
    return Item{Ident{code, "", ""}, std::move(atoms)};
}

Item freeform(const std::string& mean, const std::string& name, std::vector<Atom> atoms)
{
    return Item{Ident{"", mean, name}, std::move(atoms)};
}

Value inspected(const ItemList& items)
{
    auto doc = ilst::inspect(items);
    EXPECT_TRUE(doc.ok()) << doc.error;
    return doc.value;
}

bool contains(const Value& array, const std::string& s)
{
    for (const auto& v : array)
        if (v == s)
            return true;
    return false;
}

TEST(Ilst, KeyTextsAndTypeNames)
{
    EXPECT_EQ(ilst::ident_key(Ident{"\xA9nam", "", ""}), "\u00A9nam");
    EXPECT_EQ(ilst::ident_key(Ident{"", "com.apple.iTunes", "MOOD"}), "----:com.apple.iTunes:MOOD");
    struct Case {
        Atom atom;
        const char* name;
    };
    Atom tiff = png();
    tiff.mime = "image/tiff";
    const Case kCases[] = {
        {text("a"), "Utf8"}, {unsignedInt(1), "BeUnsignedInteger"}, {png(), "Png"}, {tiff, "Reserved"},
        {other(0, "x"), "Reserved"}, {other(23, "x"), "BeFloat32"}, {other(79, "x"), "AffineTransformF64"},
        {other(99, "x"), "Other(99)"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ilst::type_name(c.atom), c.name);
}

TEST(Ilst, CustomIdentity)
{
    struct Case {
        const char* name;
        std::string input;
        std::string error;
        Ident ident;
    };
    const Case kCases[] = {
        {"plain name", "KARAOKE_PROVIDER", "", {"", "com.apple.iTunes", "KARAOKE_PROVIDER"}},
        {"full form", "----:org.example:Key", "", {"", "org.example", "Key"}},
        {"name keeps its colon", "----:org.example:a:b", "", {"", "org.example", "a:b"}},
        {"reserved", "ISRC", std::string(ilst::kReserved), {}},
        {"reserved ignores case", "isrc", std::string(ilst::kReserved), {}},
        {"reserved in full form", "----:com.apple.iTunes:label", std::string(ilst::kReserved), {}},
        {"colon without prefix", "a:b", std::string(ilst::kPlainOrFreeform), {}},
        {"prefix without second colon", "----:abc", std::string(ilst::kUseFreeform), {}},
        {"prefix alone", "----:", std::string(ilst::kUseFreeform), {}},
        {"empty namespace", "----::name", std::string(ilst::kFreeformParts), {}},
        {"empty name", "----:mean:", std::string(ilst::kFreeformParts), {}},
        {"edge space in name", "----:mean: x", std::string(ilst::kFreeformParts), {}},
        {"custom-name check first", " X", "Custom names must contain 1–128 characters without surrounding spaces or control characters", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = ilst::custom_ident(c.input);
        EXPECT_EQ(got.error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(got.value, c.ident);
        }
    }
}

TEST(Ilst, EmptyListDocument)
{
    const Value doc = inspected({});
    std::vector<std::string> keys;
    for (const auto& [k, v] : doc.items())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"ok", "format", "tagType", "fields", "multiple", "writableFields",
                                              "multiWritableFields", "customNameStyle", "customNameHint",
                                              "reservedCustomNames", "custom", "customWritable", "customMultiple",
                                              "artwork", "artworkWritable", "raw", "warnings"}));
    EXPECT_EQ(doc["format"], "Mp4");
    EXPECT_EQ(doc["fields"].size(), 22u);
    EXPECT_EQ(doc["fields"]["title"], "");
    EXPECT_EQ(doc["writableFields"].size(), 21u);
    EXPECT_FALSE(contains(doc["writableFields"], "publisher"));
    EXPECT_EQ(doc["multiWritableFields"].size(), 11u);
    EXPECT_TRUE(doc["raw"].empty());
    EXPECT_TRUE(doc["custom"].empty());
    EXPECT_TRUE(doc["artwork"].empty());
    EXPECT_TRUE(doc["warnings"].empty());
    ASSERT_EQ(doc["reservedCustomNames"].size(), 80u);
    EXPECT_EQ(doc["reservedCustomNames"][0], "----:com.apple.iTunes:DISCSUBTITLE");
    EXPECT_EQ(doc["reservedCustomNames"][1], "DISCSUBTITLE");
    EXPECT_EQ(doc["reservedCustomNames"][79], "SCRIPT");
}

TEST(Ilst, ItemsAndWarnings)
{
    const std::string trkn = "\0\0\0\x03\0\x0A\0\0"s;
    const ItemList items = {
        four("trkn", {other(0, trkn)}),
        four("tmpo", {unsignedInt(120)}),
        four("\xA9" "ART", {text("A"), text("B")}),
        four("\xA9nam", {text("Song"), other(21, "\x01")}),
        freeform("com.apple.iTunes", "KARAOKE_PROVIDER", {text("sc")}),
        freeform("org.example", "Key", {text("v")}),
        freeform("com.apple.iTunes", "a:b", {text("v")}),
        freeform("com.apple.iTunes", "isrc", {text("US1")}),
        freeform("com.apple.iTunes", "Edge ", {text("v")}),
        four("covr", {png(), text("skipped"), png()}),
    };
    const Value doc = inspected(items);
    EXPECT_EQ(doc["fields"]["track"], "3/10");
    EXPECT_EQ(doc["fields"]["bpm"], "120");
    EXPECT_EQ(doc["fields"]["artist"], "A");
    EXPECT_EQ(doc["fields"]["title"], "Song");
    EXPECT_EQ(doc["fields"]["isrc"], "US1");
    EXPECT_EQ(doc["multiple"]["artist"], Value::parse(R"(["A","B"])"));
    EXPECT_TRUE(contains(doc["writableFields"], "track"));
    EXPECT_TRUE(contains(doc["writableFields"], "bpm"));
    EXPECT_FALSE(contains(doc["writableFields"], "title"));
    EXPECT_TRUE(contains(doc["warnings"], "title: unsupported/over-limit native data; read only"));
    EXPECT_TRUE(contains(doc["warnings"], "artist: multiple values; use Values to retain every entry"));
    const Value& raw = doc["raw"];
    ASSERT_EQ(raw.size(), items.size());
    EXPECT_EQ(raw[0]["readOnly"], true);
    EXPECT_EQ(raw[0]["dataTypes"], Value::parse(R"(["Reserved"])"));
    EXPECT_EQ(raw[1]["value"], "[non-text]");
    EXPECT_EQ(raw[1]["dataTypes"], Value::parse(R"(["BeUnsignedInteger"])"));
    EXPECT_EQ(raw[3]["value"], "Song");
    EXPECT_EQ(raw[3]["nativeValueCount"], 2);
    EXPECT_EQ(raw[0]["key"], "trkn");
    EXPECT_EQ(raw[2]["key"], "\u00A9ART");
    const Value& custom = doc["custom"];
    ASSERT_EQ(custom.size(), 4u);
    EXPECT_EQ(custom[0]["key"], "KARAOKE_PROVIDER");
    EXPECT_EQ(custom[0]["nativeKey"], "----:com.apple.iTunes:KARAOKE_PROVIDER");
    EXPECT_EQ(custom[0]["value"], "sc");
    EXPECT_EQ(custom[0]["readOnly"], false);
    EXPECT_EQ(custom[1]["key"], "----:org.example:Key");
    EXPECT_EQ(custom[2]["key"], "----:com.apple.iTunes:a:b");
    EXPECT_EQ(custom[3]["key"], "Edge ");
    EXPECT_EQ(custom[3]["readOnly"], true);
    ASSERT_EQ(doc["artwork"].size(), 2u);
    EXPECT_EQ(doc["artwork"][1]["sourceIndex"], 1);
    EXPECT_EQ(doc["artwork"][0]["mime"], "image/png");
}

TEST(Ilst, LongValuesAreCut)
{
    const std::string longText(5000, 'x');
    const Value doc = inspected({four("\xA9nam", {text(longText)}),
                                 freeform("com.apple.iTunes", "LONG", {text(longText)})});
    EXPECT_EQ(doc["raw"][0]["value"].get<std::string>().size(), 1024u);
    EXPECT_EQ(doc["raw"][0]["readOnly"], true);
    EXPECT_EQ(doc["multiple"]["title"][0].get<std::string>().size(), 4096u);
    EXPECT_EQ(doc["custom"][0]["values"][0].get<std::string>().size(), 4096u);
    EXPECT_FALSE(contains(doc["writableFields"], "title"));
}

TEST(Ilst, ListsAreCappedButTheProviderItemIsFound)
{
    ItemList items;
    for (int i = 0; i < 600; ++i)
        items.push_back(freeform("org.example", std::to_string(1000 + i), {text("v")}));
    items[550] = freeform("com.apple.iTunes", "KARAOKE_PROVIDER", {text("SF")});
    const Value doc = inspected(items);
    EXPECT_EQ(doc["raw"].size(), 512u);
    ASSERT_EQ(doc["custom"].size(), 513u);
    EXPECT_EQ(doc["custom"][512]["key"], "KARAOKE_PROVIDER");
    EXPECT_EQ(doc["custom"][512]["value"], "SF");
}

TEST(Ilst, SizeBoundAndPictureCap)
{
    ItemList items(65'536, four("free", {}));
    EXPECT_TRUE(ilst::bounded(items).ok());
    items.push_back(four("free", {}));
    EXPECT_EQ(ilst::bounded(items).error, ilst::kTooLarge);
    // Weight: key 4 + 64, one atom 32 + its payload.
    const ItemList exact = {four("abcd", {other(0, std::string(16'777'216 - 100, '\0'))})};
    EXPECT_TRUE(ilst::bounded(exact).ok());
    const ItemList over = {four("abcd", {other(0, std::string(16'777'216 - 99, '\0'))})};
    EXPECT_EQ(ilst::inspect(over).error, ilst::kTooLarge);
    Item covr = four("covr", std::vector<Atom>(64, png()));
    EXPECT_EQ(inspected({covr})["artwork"][63]["sourceIndex"], 63);
    covr.atoms.push_back(png());
    EXPECT_EQ(ilst::inspect({covr}).error, ilst::kTooManyPictures);
}

TEST(Ilst, TextView)
{
    EXPECT_EQ(ilst::texts(four("\xA9nam", {})).value.size(), 0u);
    EXPECT_EQ(ilst::texts(four("\xA9nam", {text("a"), unsignedInt(1)})).error, ilst::kNonText);
    EXPECT_EQ(ilst::texts(four("\xA9nam", {text("")})).error, "Each value must contain 1–4096 characters and no NUL");
    EXPECT_EQ(ilst::texts(four("\xA9nam", std::vector<Atom>(65, text("a")))).error, "At most 64 values are supported");
}

std::string be32(std::uint64_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string box(const std::string& type, const std::string& payload)
{
    return be32(8 + payload.size()) + type + payload;
}

std::string data(std::uint32_t code, const std::string& value)
{
    return box("data", be32(code) + be32(0) + value);
}

Result<ItemList> readList(const std::string& items)
{
    testing::MemoryStream s;
    s.data = "padding!" + items;
    media::Stream stream{testing::memoryCallback, &s, false};
    return ilst::read(stream, 8, s.data.size());
}

TEST(Ilst, ReaderKeepsOrderDuplicatesAndMixedAtoms)
{
    const std::string tiff = "II*\0rest"s;
    const auto read = readList(box("\xA9nam", data(1, "One") + data(21, "\x05")) +
                               box("free", "xx") +
                               box("\xA9nam", data(2, "\0H\0i"s)) +
                               box("----", box("mean", "\0\0\0\0com.apple.iTunes"s) + box("name", "\0\0\0\0KARAOKE_PROVIDER"s) +
                                               data(1, "SC")) +
                               box("tmpo", data(21, "\xFF\xFE")) +
                               box("cpil", data(21, "\x01")) +
                               box("trkn", data(0, "\0\0\0\x02\0\x09\0\0"s)) +
                               box("covr", data(0, tiff) + data(14, "png")) +
                               box("\xA9" "cmt", data(1, "\xFF") + data(22, "abc")));
    ASSERT_TRUE(read.ok()) << read.error;
    const ItemList& items = read.value;
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0].ident.code, "\xA9nam");
    ASSERT_EQ(items[0].atoms.size(), 2u);
    EXPECT_EQ(items[0].atoms[0].text, "One");
    EXPECT_EQ(items[0].atoms[1].kind, AtomKind::SignedInteger);
    EXPECT_EQ(items[0].atoms[1].number, 5);
    EXPECT_EQ(items[1].ident.code, "\xA9nam");
    EXPECT_EQ(items[1].atoms[0].kind, AtomKind::Utf16);
    EXPECT_EQ(items[1].atoms[0].text, "Hi");
    EXPECT_EQ(items[2].ident, (Ident{"", "com.apple.iTunes", "KARAOKE_PROVIDER"}));
    EXPECT_EQ(items[3].atoms[0].number, -2);
    EXPECT_EQ(items[4].atoms[0].kind, AtomKind::Boolean);
    EXPECT_EQ(ilst::type_name(items[4].atoms[0]), "BeSignedInteger");
    EXPECT_EQ(items[5].atoms[0].kind, AtomKind::Other);
    EXPECT_EQ(items[6].atoms[0].mime, "image/tiff");
    EXPECT_EQ(ilst::type_name(items[6].atoms[0]), "Reserved");
    EXPECT_EQ(items[6].atoms[1].mime, "image/png");
    // Bytes that do not decode as their type say are kept as stored.
    EXPECT_EQ(items[7].atoms[0].kind, AtomKind::Other);
    EXPECT_EQ(ilst::type_name(items[7].atoms[0]), "Utf8");
    EXPECT_EQ(items[7].atoms[1].kind, AtomKind::Other);
    EXPECT_EQ(items[7].atoms[1].bytes, "abc");

    const Value doc = inspected(items);
    EXPECT_EQ(doc["fields"]["title"], "One");
    EXPECT_EQ(doc["multiple"]["title"], Value::parse(R"(["One","Hi"])"));
    EXPECT_EQ(doc["fields"]["track"], "2/9");
    EXPECT_EQ(doc["fields"]["bpm"], "-2");
    EXPECT_EQ(doc["raw"][6]["dataTypes"], Value::parse(R"(["Reserved","Png"])"));
    EXPECT_EQ(doc["artwork"].size(), 2u);
    EXPECT_EQ(doc["artwork"][0]["mime"], "image/tiff");
}

TEST(Ilst, ReaderRefusals)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case kCases[] = {
        {"freeform without a name", box("----", box("mean", "\0\0\0\0m"s) + data(1, "v"))},
        {"freeform with two means", box("----", box("mean", "\0\0\0\0m"s) + box("mean", "\0\0\0\0m"s) +
                                                    box("name", "\0\0\0\0n"s))},
        {"mean that is not UTF-8", box("----", box("mean", "\0\0\0\0\xFF"s) + box("name", "\0\0\0\0n"s))},
        {"item past the list", be32(64) + "\xA9nam"},
        {"short data atom", box("\xA9nam", box("data", "\0\0\0\x01"s))},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readList(c.bytes).error, ilst::kUnreadable);
    }
}

} // namespace
} // namespace fenk_tagloom
