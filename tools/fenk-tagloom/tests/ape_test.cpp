#include "ape.h"
#include "base64.h"
#include "image_builder.h"
#include "media.h"
#include "media_fixture.h"
#include "stream_fixture.h"
#include "structured.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <tuple>

namespace fenk_tagloom {
namespace {

using structured::Value;
using testing::MemoryStream;

std::string le32(std::uint32_t v)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

struct RawItem {
    std::string key;
    std::string value;
    std::uint32_t flags = 0;  // bit 0 read-only, bits 1-2 type
};

std::string frame(std::uint32_t size, std::uint32_t count, std::uint32_t flags)
{
    return "APETAGEX" + le32(2000) + le32(size) + le32(count) + le32(flags) + std::string(8, '\0');
}

// A WavPack-looking stream: a block header and bytes, then the tag.
std::string wavpack(const std::vector<RawItem>& items, std::uint32_t tagFlags = 0, bool withTag = true)
{
    std::string body;
    for (const auto& i : items)
        body += le32(static_cast<std::uint32_t>(i.value.size())) + le32(i.flags) + i.key + '\0' + i.value;
    const std::string audio = "wvpk" + std::string(60, '\x42');
    if (!withTag)
        return audio;
    const auto size = static_cast<std::uint32_t>(body.size() + 32);
    const auto count = static_cast<std::uint32_t>(items.size());
    return audio + frame(size, count, 0xA0000000u | tagFlags) + body + frame(size, count, 0x80000000u | tagFlags);
}

// A name and a number, written out by hand because g++ 12 misreads the
// inlined concatenation as an overlapping copy.
std::string numbered(const char* prefix, int n)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%d", prefix, n);
    return buffer;
}

std::string errorOf(const Value& doc)
{
    return doc.is_object() && doc.contains("error") ? doc["error"].get<std::string>() : doc.dump();
}

std::size_t writes(const MemoryStream& m)
{
    return static_cast<std::size_t>(
        std::count_if(m.calls.begin(), m.calls.end(), [](const testing::Call& c) { return c.op == 1 || c.op == 4; }));
}

Value inspectBytes(const std::string& bytes)
{
    MemoryStream m;
    m.data = bytes;
    return testing::runOnMemory(m, nullptr);
}

bool contains(const Value& list, const char* name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

const std::string kJpeg("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01", 12);

TEST(ApeInspect, FieldsCustomRawAndPictures)
{
    const Value doc = inspectBytes(wavpack({
        {"TITLE", std::string("One\0Two", 7)},
        {"Album", std::string("Only\0", 5)},
        {"Publisher", "Label"},
        {"Mood", "calm"},
        {"KARAOKE_PROVIDER", "SF"},
        {"cover art (front)", std::string("front\0", 6) + kJpeg, 2},
        {"Cover Art (Back)", "text only"},
        {"Locator", "http://x", 4},
    }));
    ASSERT_EQ(doc.value("ok", false), true) << doc.dump();
    EXPECT_EQ(doc["format"], "WavPack");
    EXPECT_EQ(doc["tagType"], "Ape");
    EXPECT_EQ(doc["fields"]["title"], "One");
    EXPECT_EQ(doc["multiple"]["title"], Value::parse(R"(["One","Two"])"));
    EXPECT_EQ(doc["multiple"]["album"], Value::parse(R"(["Only",""])"));
    EXPECT_EQ(doc["fields"]["publisher"], "Label");
    EXPECT_EQ(doc["warnings"], Value::parse(R"(["title: multiple values; changing this field replaces them",
        "album: multiple values; changing this field replaces them"])"));
    EXPECT_TRUE(contains(doc["writableFields"], "album"));
    EXPECT_FALSE(contains(doc["multiWritableFields"], "album"));
    EXPECT_TRUE(contains(doc["multiWritableFields"], "title"));
    EXPECT_EQ(doc["custom"], Value::parse(R"([
        {"key":"KARAOKE_PROVIDER","value":"SF","values":["SF"],"readOnly":false},
        {"key":"Locator","value":"[binary/locator]","values":["http://x"],"readOnly":true}])"));
    ASSERT_EQ(doc["artwork"].size(), 1u);
    EXPECT_EQ(doc["artwork"][0]["mime"], "image/jpeg");
    EXPECT_EQ(doc["artwork"][0]["type"], 3);
    EXPECT_EQ(doc["artwork"][0]["description"], "front");
    EXPECT_EQ(doc["artwork"][0]["data"], base64::encode(kJpeg));
    EXPECT_EQ(doc["raw"].size(), 8u);
    EXPECT_EQ(doc["raw"][6], Value::parse(R"J({"key":"Cover Art (Back)","value":"text only","readOnly":false})J"));
    // Member order of the document.
    std::vector<std::string> keys;
    for (const auto& [k, v] : doc.items())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"customNameStyle", "reservedCustomNames", "custom", "customWritable",
                                              "customMultiple", "multiWritableFields", "ok", "format", "tagType",
                                              "fields", "multiple", "raw", "warnings", "artwork", "writableFields",
                                              "artworkWritable"}));
}

TEST(ApeInspect, NoTagReadOnlyTagAndBounds)
{
    {
        SCOPED_TRACE("no tag");
        const Value doc = inspectBytes(wavpack({}, 0, false));
        ASSERT_EQ(doc.value("ok", false), true) << doc.dump();
        EXPECT_EQ(doc["writableFields"].size(), 22u);
        EXPECT_TRUE(doc["custom"].empty() && doc["raw"].empty() && doc["artwork"].empty());
        EXPECT_EQ(doc["fields"]["title"], "");
    }
    {
        SCOPED_TRACE("read-only tag");
        const Value doc = inspectBytes(wavpack({{"Title", "T"}, {"Extra", "x"}}, 1));
        ASSERT_EQ(doc.value("ok", false), true) << doc.dump();
        EXPECT_TRUE(doc["writableFields"].empty() && doc["multiWritableFields"].empty());
        EXPECT_EQ(doc["customWritable"], false);
        EXPECT_EQ(doc["artworkWritable"], false);
        EXPECT_EQ(doc["custom"][0]["readOnly"], true);
    }
    {
        SCOPED_TRACE("600 items");
        std::vector<RawItem> items;
        for (int i = 0; i < 600; ++i)
            items.push_back({numbered("Key", i), "v"});
        const Value doc = inspectBytes(wavpack(items));
        EXPECT_EQ(doc["raw"].size(), 512u);
        EXPECT_EQ(doc["custom"].size(), 512u);
    }
    {
        SCOPED_TRACE("artwork over 16 MiB");
        const std::string half(8'388'608, 'x');
        const Value doc = inspectBytes(wavpack({{"Cover Art (Front)", half, 2}, {"Cover Art (Back)", half + "y", 2}}));
        EXPECT_EQ(errorOf(doc), "Artwork exceeds 16 MiB inspection bounds");
    }
}

TEST(ApeInspect, ReservedNamesAndDamagedTags)
{
    const Value doc = inspectBytes(wavpack({}));
    const Value& names = doc["reservedCustomNames"];
    ASSERT_EQ(names.size(), 115u);
    EXPECT_EQ(names[0], "Album");
    EXPECT_EQ(names[1], "DiscSubtitle");
    EXPECT_EQ(names[68], "Title");
    EXPECT_EQ(names[68 + 13], "language");
    EXPECT_EQ(names[68 + 16], "BPM");
    EXPECT_EQ(names[68 + 17], "INITIALKEY");
    EXPECT_EQ(names[90], "Cover Art (Other)");
    EXPECT_EQ(names[113], "OGGS");
    EXPECT_EQ(names[114], "MP+");
    for (const char* name : {"artist", "ALBUMARTIST", "album artists", "cover art (icon)", "tag", "oggs", "Mood"})
        EXPECT_TRUE(ape::reserved(name)) << name;
    EXPECT_FALSE(ape::reserved("KARAOKE_PROVIDER"));

    struct Case {
        const char* name;
        std::string bytes;
        std::string_view error;
    };
    std::string oversized = wavpack({{"Title", "x"}});
    oversized[oversized.size() - 32 + 15] = '\x7F';
    const Case kCases[] = {
        {"stated size past the stream", oversized, ape::kDamagedTag},
        {"item past its tag", wavpack({{"Title", "x"}}).replace(96, 1, "\x50"), ape::kDamagedItem},
        {"one-byte key", wavpack({{"T", "x"}}), ape::kKeyLength},
        {"forbidden key", wavpack({{"oggs", "x"}}), "key 'oggs' is illegal"},
        {"reserved value type", wavpack({{"Title", "x", 6}}), ape::kItemType},
        {"text not UTF-8", wavpack({{"Title", "\xFF"}}), ape::kItemText},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(inspectBytes(c.bytes)), c.error);
    }
}

TEST(ApeInspect, FooterAtTheEndWinsOverTagBytesInAValue)
{
    // "TAG" sits exactly 128 bytes before the end, inside the last value.
    const std::string value = std::string(104, 'x') + "TAG" + std::string(93, 'y');
    const std::string bytes = wavpack({{"Extra", value}});
    ASSERT_EQ(bytes.substr(bytes.size() - 128, 3), "TAG");
    const Value doc = inspectBytes(bytes);
    ASSERT_EQ(doc.value("ok", false), true) << doc.dump();
    EXPECT_EQ(doc["raw"][0]["value"], value);
}

TEST(ApeEdit, RefusalsWriteNothing)
{
    const std::string plain = wavpack({{"Title", std::string("One\0Two", 7)}, {"Album", "Locked", 1},
                                       {"Cover Art (Front)", std::string("d\0", 2) + kJpeg, 2}});
    const std::string readOnly = wavpack({{"Title", std::string("One\0Two", 7)}}, 1);
    std::string manyCustoms = "{\"__custom\":{";
    for (int i = 0; i < 129; ++i)
        manyCustoms += numbered(i ? ",\"C" : "\"C", i) + "\":[\"x\"]";
    manyCustoms += "}}";
    const std::string current = inspectBytes(plain)["artwork"][0].dump();
    const struct Case {
        const char* name;
        const std::string* file;
        std::string request;
        std::string_view error;
    } kCases[] = {
        {"not an object", &plain, "[]", "Edits must be an object"},
        {"unknown member", &plain, R"({"mood":"x"})", "Unknown metadata field"},
        {"values not an object", &plain, R"({"__values":1})", "__values must be an object"},
        {"values for year", &plain, R"({"__values":{"year":["1"]}})", "Multiple-value editing unavailable for this field"},
        {"mood in values after the fields", &plain, R"({"__values":{"mood":["x"]},"title":"New"})",
         "Unknown multiple-value field"},
        {"field not a string", &plain, R"({"title":[]})", "Fields must be strings"},
        {"field with NUL", &plain, R"({"title":"a\u0000"})", "Invalid metadata field"},
        {"read-only item", &plain, R"({"album":"Other"})", "album is read-only"},
        {"read-only tag", &readOnly, R"({"title":"Other"})", "title is read-only"},
        {"custom on a read-only tag", &readOnly, R"({"__custom":{"Extra":[]}})", "Custom item is read-only or non-text"},
        {"too many customs", &plain, manyCustoms, "At most 128 custom edits are supported"},
        {"custom case duplicate", &plain, R"({"__custom":{"Extra":["a"],"EXTRA":["b"]}})",
         "Duplicate/reserved custom name; use its dedicated field"},
        {"custom Mood", &plain, R"({"__custom":{"Mood":["a"]}})", "Duplicate/reserved custom name; use its dedicated field"},
        {"custom cover name", &plain, R"J({"__custom":{"Cover Art (Front)":["a"]}})J",
         "Duplicate/reserved custom name; use its dedicated field"},
        {"custom Publisher", &plain, R"({"__custom":{"Publisher":["a"]}})",
         "Duplicate/reserved custom name; use its dedicated field"},
        {"one-character custom", &plain, R"({"__custom":{"X":["a"]}})", ape::kKeyLength},
        {"artwork not an array", &plain, R"({"__artwork":1})", "Artwork must be an array"},
        {"artwork on a read-only tag", &readOnly, R"({"__artwork":[{"type":3}]})", "APE artwork is read-only"},
        {"two front covers", &plain, R"({"__artwork":[)" + current + R"(,{"type":3}]})",
         "APE permits only one picture of each type"},
        {"type 21", &plain, R"({"__artwork":[{"type":21}]})", "Invalid picture type"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MemoryStream m;
        m.data = *c.file;
        EXPECT_EQ(errorOf(testing::runOnMemory(m, &c.request)), c.error);
        EXPECT_EQ(m.data, *c.file);
        EXPECT_EQ(writes(m), 0u);
    }
}

TEST(ApeEdit, UnchangedEditsWriteNothing)
{
    const std::string readOnly = wavpack({{"Title", std::string("One\0Two", 7)}, {"Cover Art (Front)", std::string("d\0", 2) + kJpeg, 2}}, 1);
    const Value inspection = inspectBytes(readOnly);
    const std::string requests[] = {
        R"({"title":"One"})",
        R"({"__values":{"title":["One","Two"]}})",
        R"({"artist":""})",
        R"({"__artwork":)" + inspection["artwork"].dump() + "}",
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request);
        MemoryStream m;
        m.data = readOnly;
        EXPECT_EQ(testing::runOnMemory(m, &request), inspection);
        EXPECT_EQ(writes(m), 0u);
    }
}

TEST(ApeEdit, ChangesMoveItemsToTheEndAndKeepPictures)
{
    const std::string original = wavpack({{"Title", "Old"}, {"Artist", "A"}, {"Cover Art (Front)", std::string("d\0", 2) + kJpeg, 2}});
    MemoryStream m;
    m.data = original;
    const Value inspection = inspectBytes(original);
    Value request = Value::object();
    request["title"] = "New";
    request["__values"]["genre"] = Value::parse(R"(["Rock","Pop"])");
    request["__custom"]["KARAOKE_PROVIDER"] = Value::parse(R"(["SF"])");
    request["__artwork"] = Value::array({inspection["artwork"][0]});
    request["__artwork"][0]["type"] = 3;
    const std::string text = request.dump();
    const Value doc = testing::runOnMemory(m, &text);
    ASSERT_EQ(doc.value("ok", false), true) << doc.dump();
    std::vector<std::string> keys;
    for (const auto& r : doc["raw"])
        keys.push_back(r["key"].get<std::string>());
    EXPECT_EQ(keys, (std::vector<std::string>{"Artist", "Cover Art (Front)", "Title", "Genre", "KARAOKE_PROVIDER"}));
    const Value reread = inspectBytes(m.data);
    EXPECT_EQ(reread, doc);
    EXPECT_EQ(reread["multiple"]["genre"], Value::parse(R"(["Rock","Pop"])"));
    EXPECT_EQ(reread["artwork"], inspection["artwork"]);
    EXPECT_EQ(m.data.substr(0, 64), original.substr(0, 64));
}

TEST(ApeEdit, TooLargeTagIsRefused)
{
    Value request = Value::object();
    const std::string big(4'096, 'a');
    for (int i = 0; i < 64; ++i) {
        Value list = Value::array();
        for (int j = 0; j < 64; ++j)
            list.push_back(big);
        request["__custom"][numbered("C", 10 + i)] = std::move(list);
    }
    const std::string text = request.dump();
    MemoryStream m;
    m.data = wavpack({});
    EXPECT_EQ(errorOf(testing::runOnMemory(m, &text)), "APE metadata exceeds 16 MiB");
    EXPECT_EQ(writes(m), 0u);
}

struct PictureCase {
    const char* name;
    std::vector<ape::Item> items;
    // Per emitted picture: mime, type, description, data, source index, read-only.
    std::vector<std::tuple<std::string, int, std::string, std::string, int, bool>> want;
};

ape::Item binary(const std::string& key, const std::string& value, bool readOnly = false)
{
    return {key, ape::ItemType::Binary, value, readOnly};
}

TEST(ApeProjection, Pictures)
{
    const std::string jpeg = testing::jpegImage(16, 16);
    const std::string png = testing::pngImage(8, 8, 4);
    const std::string gif = "GIF89a" + std::string(10, '\x01');
    const std::string tiffLe = std::string("II\x2A\0", 4) + std::string(8, '\0');
    const std::string tiffBe = std::string("MM\0\x2A", 4) + std::string(8, '\0');
    const std::string bmp = "BM" + std::string(10, '\0');
    const std::string noNul = "front" + jpeg;
    const std::string shortImage = std::string("d\0", 2) + std::string("\xFF\xD8\xFF\xE0\0\x10\x4A", 7);
    const std::string otherSignature = std::string("d\0", 2) + "RIFF0000WEBP";
    const std::string badDescription = std::string("\xC3(\0", 3) + jpeg;
    const std::string nulInImage = std::string("d\0", 2) + jpeg + std::string("\0x", 2);
    const PictureCase kCases[] = {
        {"lower-case front cover with a JPEG", {binary("cover art (front)", std::string("front\0", 6) + jpeg)},
         {{"image/jpeg", 3, "front", jpeg, 0, false}}},
        {"PNG as the other type", {binary("Cover Art (Other)", std::string("\0", 1) + png)},
         {{"image/png", 0, "", png, 0, false}}},
        {"publisher logotype is type 20", {binary("COVER ART (PUBLISHER LOGOTYPE)", std::string("p\0", 2) + jpeg)},
         {{"image/jpeg", 20, "p", jpeg, 0, false}}},
        {"GIF is read-only", {binary("Cover Art (Back)", std::string("g\0", 2) + gif)},
         {{"image/gif", 4, "g", gif, 0, true}}},
        {"little-endian TIFF", {binary("Cover Art (Media)", std::string("t\0", 2) + tiffLe)},
         {{"image/tiff", 6, "t", tiffLe, 0, true}}},
        {"big-endian TIFF", {binary("Cover Art (Media)", std::string("t\0", 2) + tiffBe)},
         {{"image/tiff", 6, "t", tiffBe, 0, true}}},
        {"BMP", {binary("Cover Art (Icon)", std::string("b\0", 2) + bmp)}, {{"image/bmp", 2, "b", bmp, 0, true}}},
        {"no NUL keeps the whole value", {binary("Cover Art (Front)", noNul)}, {{"", 3, "", noNul, 0, true}}},
        {"seven image bytes keep the whole value", {binary("Cover Art (Front)", shortImage)},
         {{"", 3, "", shortImage, 0, true}}},
        {"unknown signature keeps the whole value", {binary("Cover Art (Front)", otherSignature)},
         {{"", 3, "", otherSignature, 0, true}}},
        {"empty value", {binary("Cover Art (Front)", "")}, {{"", 3, "", "", 0, true}}},
        {"description not UTF-8", {binary("Cover Art (Front)", badDescription)}, {{"image/jpeg", 3, "", jpeg, 0, true}}},
        {"a NUL inside the image stays image", {binary("Cover Art (Front)", nulInImage)},
         {{"image/jpeg", 3, "d", jpeg + std::string("\0x", 2), 0, false}}},
        {"read-only item", {binary("Cover Art (Front)", std::string("d\0", 2) + jpeg, true)},
         {{"image/jpeg", 3, "d", jpeg, 0, true}}},
        {"text item under a cover name is no picture", {{"Cover Art (Back)", ape::ItemType::Text, "text", false}}, {}},
        {"locator under a cover name is no picture", {{"Cover Art (Back)", ape::ItemType::Locator, "http://x", false}},
         {}},
        {"prefix or padded names are no cover names",
         {binary("Cover Art (Front) ", std::string("d\0", 2) + jpeg), binary("Cover Art", std::string("d\0", 2) + jpeg)},
         {}},
        {"source index counts pictures only",
         {binary("Cover Art (Front)", std::string("a\0", 2) + jpeg), {"Title", ape::ItemType::Text, "T", false},
          {"Cover Art (Leaflet)", ape::ItemType::Text, "no", false},
          binary("Cover Art (Back)", std::string("b\0", 2) + png)},
         {{"image/jpeg", 3, "a", jpeg, 0, false}, {"image/png", 4, "b", png, 1, false}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = ape::pictures(c.items);
        ASSERT_EQ(got.size(), c.want.size());
        std::size_t pictureItems = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const auto& [mime, type, description, data, source, readOnly] = c.want[i];
            Value want = Value::object();
            want["mime"] = mime;
            want["type"] = type;
            want["description"] = description;
            want["data"] = base64::encode(data);
            want["sourceIndex"] = source;
            want["readOnly"] = readOnly;
            EXPECT_EQ(got[i].second.dump(), want.dump());
            while (c.items[pictureItems].type != ape::ItemType::Binary)
                ++pictureItems;
            EXPECT_EQ(got[i].first, c.items[pictureItems++]);
        }
    }
}

TEST(ApeProjection, CustomRecords)
{
    std::string parts65;
    for (int i = 0; i < 65; ++i) {
        if (i)
            parts65.push_back('\0');
        parts65 += numbered("p", i);
    }
    Value first64 = Value::array();
    for (int i = 0; i < 64; ++i)
        first64.push_back(numbered("p", i));
    const std::string longPart = std::string(4'095, 'a') + "\xC3\xA9" + "zz";
    const std::string longText = std::string(1'023, 'b') + "\xC3\xA9" + "tail";
    struct Case {
        const char* name;
        ape::Item item;
        bool tagReadOnly;
        std::string want;  // the record as JSON, or empty for no record
    };
    const Case kCases[] = {
        {"two words", {"Extra", ape::ItemType::Text, std::string("one\0two", 7), false}, false,
         R"({"key":"Extra","value":"one\u0000two","values":["one","two"],"readOnly":false})"},
        {"trailing NUL leaves an empty part", {"Extra", ape::ItemType::Text, std::string("one\0", 4), false}, false,
         R"({"key":"Extra","value":"one\u0000","values":["one",""],"readOnly":true})"},
        {"empty value is one empty part", {"Extra", ape::ItemType::Text, "", false}, false,
         R"({"key":"Extra","value":"","values":[""],"readOnly":true})"},
        {"65 parts list 64", {"Extra", ape::ItemType::Text, parts65, false}, false,
         Value({{"key", "Extra"}, {"value", parts65}, {"values", first64}, {"readOnly", true}}).dump()},
        {"binary item", {"Blob", ape::ItemType::Binary, std::string("\0\1", 2), false}, false,
         R"({"key":"Blob","value":"[binary/locator]","values":[],"readOnly":true})"},
        {"locator item", {"Link", ape::ItemType::Locator, std::string("a\0b", 3), false}, false,
         R"({"key":"Link","value":"[binary/locator]","values":["a","b"],"readOnly":true})"},
        {"read-only item", {"Extra", ape::ItemType::Text, "x", true}, false,
         R"({"key":"Extra","value":"x","values":["x"],"readOnly":true})"},
        {"read-only tag", {"Extra", ape::ItemType::Text, "x", false}, true,
         R"({"key":"Extra","value":"x","values":["x"],"readOnly":true})"},
        {"name with a trailing space", {"Extra ", ape::ItemType::Text, "x", false}, false,
         R"({"key":"Extra ","value":"x","values":["x"],"readOnly":true})"},
        {"parts cut to 4,096 characters", {"Extra", ape::ItemType::Text, longPart, false}, false,
         Value({{"key", "Extra"}, {"value", longPart.substr(0, 1'024)},
                {"values", Value::array({longPart.substr(0, 4'097)})}, {"readOnly", true}}).dump()},
        {"value cut to 1,024 characters", {"Extra", ape::ItemType::Text, longText, false}, false,
         Value({{"key", "Extra"}, {"value", longText.substr(0, 1'025)}, {"values", Value::array({longText})},
                {"readOnly", false}}).dump()},
        {"ARTIST is reserved", {"ARTIST", ape::ItemType::Text, "x", false}, false, ""},
        {"cover name as text is reserved", {"Cover Art (Back)", ape::ItemType::Text, "x", false}, false, ""},
        {"INITIALKEY is reserved", {"initialkey", ape::ItemType::Text, "x", false}, false, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ape::Tag tag;
        tag.items = {c.item};
        tag.read_only = c.tagReadOnly;
        const Value doc = ape::inspect(tag, tags::FileKind::Ape);
        if (c.want.empty()) {
            EXPECT_TRUE(doc["custom"].empty());
            EXPECT_EQ(doc["raw"].size(), 1u);
            continue;
        }
        ASSERT_EQ(doc["custom"].size(), 1u);
        EXPECT_EQ(doc["custom"][0].dump(), c.want);
    }
}

TEST(ApeProjection, DedicatedValuesSplitAtNul)
{
    std::string many;
    for (int i = 0; i < 70; ++i) {
        if (i)
            many.push_back('\0');
        many += numbered("g", i);
    }
    ape::Tag tag;
    tag.items = {{"Genre", ape::ItemType::Text, many, false},
                 {"Title", ape::ItemType::Locator, std::string("t1\0t2", 5), false},
                 {"Album", ape::ItemType::Binary, std::string("a\0b", 3), false},
                 {"Comment", ape::ItemType::Text, std::string(4'100, 'c'), false}};
    const Value doc = ape::inspect(tag, tags::FileKind::Ape);
    ASSERT_EQ(doc["multiple"]["genre"].size(), 64u);
    EXPECT_EQ(doc["multiple"]["genre"][63], "g63");
    EXPECT_EQ(doc["fields"]["genre"], "g0");
    EXPECT_EQ(doc["multiple"]["title"], Value::parse(R"(["t1","t2"])"));
    EXPECT_EQ(doc["fields"]["album"], "");
    EXPECT_TRUE(doc["multiple"]["album"].empty());
    EXPECT_EQ(doc["multiple"]["comment"][0], std::string(4'096, 'c'));
}

// The lines of a text in sorted order; mutagen stores items by size.
std::string sortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line + "\n");
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines)
        out += l;
    return out;
}

// The items of the file's APEv2 tag as mutagen reads them, one a line:
// key TAB kind TAB values joined by "|" (binary: byte count).
constexpr const char* kMutagenRead = R"PY(
import sys
from mutagen.apev2 import APEv2, APEBinaryValue
t = APEv2(sys.argv[1])
for k in t.keys():
    v = t[k]
    if isinstance(v, APEBinaryValue):
        print(k + "\tbinary\t" + str(len(v.value)))
    else:
        print(k + "\ttext\t" + "|".join(list(v)))
)PY";

constexpr const char* kMutagenWrite = R"PY(
import sys
from mutagen.apev2 import APEv2, APEValue, BINARY
t = APEv2()
t["Title"] = "Mutagen title"
t["Artist"] = ["First", "Second"]
t["KARAOKE_PROVIDER"] = "SF"
t["Cover Art (Front)"] = APEValue(b"desc\x00\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01", BINARY)
t.save(sys.argv[1])
)PY";

class ApeFiles : public testing::MediaFiles {
protected:
    void SetUp() override
    {
        testing::MediaFiles::SetUp();
        if (IsSkipped())
            return;
        python = testing::mutagenPython();
        if (python.empty())
            GTEST_SKIP() << "python3-mutagen is missing";
    }
    std::string mutagen(const char* script, const testing::fs::path& file)
    {
        const auto path = dir / "script.py";
        std::ofstream(path) << script;
        return testing::capture(python + " " + testing::shellQuote(path.string()) + " " +
                                testing::shellQuote(file.string()));
    }
    std::string python;
};

TEST_F(ApeFiles, MutagenTagsReadHereAndTagsWrittenHereReadInMutagen)
{
    const auto wv = tone("tone.wv", "-c:a wavpack -map_metadata -1 -flags +bitexact -fflags +bitexact");
    ASSERT_TRUE(testing::fs::exists(wv));
    const std::string audio = testing::audioHash(wv);

    const auto theirs = dir / "theirs.wv";
    testing::fs::copy_file(wv, theirs);
    mutagen(kMutagenWrite, theirs);
    const Value read = testing::runOnFile(theirs, nullptr);
    ASSERT_EQ(read.value("ok", false), true) << read.dump();
    EXPECT_EQ(read["fields"]["title"], "Mutagen title");
    EXPECT_EQ(read["multiple"]["artist"], Value::parse(R"(["First","Second"])"));
    EXPECT_EQ(read["custom"][0]["values"], Value::parse(R"(["SF"])"));
    ASSERT_EQ(read["artwork"].size(), 1u);
    EXPECT_EQ(read["artwork"][0]["description"], "desc");
    EXPECT_EQ(read["artwork"][0]["mime"], "image/jpeg");

    // The same items written here read back identically in mutagen.
    const auto ours = dir / "ours.wv";
    testing::fs::copy_file(wv, ours);
    Value request = Value::object();
    request["title"] = "Mutagen title";
    request["__values"]["artist"] = Value::parse(R"(["First","Second"])");
    request["__custom"]["KARAOKE_PROVIDER"] = Value::parse(R"(["SF"])");
    const std::string text = request.dump();
    const Value written = testing::runOnFile(ours, &text);
    ASSERT_EQ(written.value("ok", false), true) << written.dump();
    const std::string expected =
        sortedLines("Title\ttext\tMutagen title\nArtist\ttext\tFirst|Second\nKARAOKE_PROVIDER\ttext\tSF\n");
    EXPECT_EQ(sortedLines(mutagen(kMutagenRead, theirs)),
              sortedLines(std::string(expected) + "Cover Art (Front)\tbinary\t17\n"));
    EXPECT_EQ(sortedLines(mutagen(kMutagenRead, ours)), expected);
    EXPECT_EQ(testing::capture("(ffmpeg -v error -i " + testing::shellQuote(ours.string()) + " -f null - 2>&1)"), "");
    EXPECT_EQ(testing::audioHash(ours), audio);

    // Rewriting over mutagen's tag keeps its picture and replaces the title.
    const std::string retitle = R"({"title":"Changed"})";
    ASSERT_EQ(testing::runOnFile(theirs, &retitle).value("ok", false), true);
    EXPECT_EQ(sortedLines(mutagen(kMutagenRead, theirs)),
              sortedLines("Title\ttext\tChanged\nArtist\ttext\tFirst|Second\n"
                          "KARAOKE_PROVIDER\ttext\tSF\nCover Art (Front)\tbinary\t17\n"));
}

TEST_F(ApeFiles, SharedSamplesAreReadOrRefusedAndEditsReadInMutagen)
{
    const testing::fs::path root(FENK_SOURCE_DIR "/../shared/testdata");
    std::size_t seen = 0;
    std::size_t edited = 0;
    for (const char* folder : {"tag-samples-taglib", "tag-samples-mutagen"}) {
        if (!testing::fs::is_directory(root / folder))
            continue;
        for (const auto& entry : testing::fs::directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".ape" && ext != ".wv" && ext != ".mpc")
                continue;
            SCOPED_TRACE(entry.path().string());
            ++seen;
            const Value doc = testing::runOnFile(entry.path(), nullptr);
            ASSERT_TRUE(doc.is_object());
            if (!doc.value("ok", false)) {
                const std::string error = errorOf(doc);
                EXPECT_NE(error, media::kAdapterFailed);
                continue;
            }
            EXPECT_EQ(doc["customNameStyle"], "ape");
            const auto copy = dir / (numbered("copy-", static_cast<int>(seen)) + ext);
            testing::fs::copy_file(entry.path(), copy);
            const std::string request = R"({"title":"Edited here"})";
            const Value after = testing::runOnFile(copy, &request);
            if (!after.value("ok", false))
                continue;  // a read-only tag
            ++edited;
            const std::string items = mutagen(kMutagenRead, copy);
            EXPECT_NE(items.find("Title\ttext\tEdited here\n"), std::string::npos) << items;
            EXPECT_EQ(testing::runOnFile(copy, nullptr)["fields"]["title"], "Edited here");
        }
    }
    if (seen == 0)
        GTEST_SKIP() << "shared tag samples are absent";
    EXPECT_GT(edited, 0u);
}

} // namespace
} // namespace fenk_tagloom
