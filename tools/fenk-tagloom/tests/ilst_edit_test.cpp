// The MP4 item-list edit on small MP4 files built here box by box: the edit
// passes and their refusals, the writer's movie-box plan (padding, created
// containers, moved chunk offsets) and the commit with its read-back.

#include "base64.h"
#include "ilst.h"
#include "ilst_write.h"
#include "image_builder.h"
#include "stream_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace fenk_tagloom {
namespace {

using namespace std::string_literals;
using structured::Value;
using testing::MemoryStream;

std::string be32(std::uint64_t v)
{
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
    return out;
}

std::string be64(std::uint64_t v)
{
    return be32(v >> 32) + be32(v & 0xFFFFFFFF);
}

std::string box(std::string_view type, std::string_view payload)
{
    return be32(8 + payload.size()) + std::string(type) + std::string(payload);
}

std::string full(std::string_view type, std::string_view payload)
{
    return box(type, "\0\0\0\0"s + std::string(payload));
}

// A data atom: type code, locale 0, payload.
std::string data(std::uint32_t code, std::string_view payload)
{
    return box("data", be32(code) + "\0\0\0\0"s + std::string(payload));
}

std::string text(std::string_view code, std::string_view value)
{
    return box(code, data(1, value));
}

std::string freeform(std::string_view mean, std::string_view name, std::string_view atoms)
{
    return box("----", full("mean", mean) + full("name", name) + std::string(atoms));
}

std::string hdlr()
{
    return full("hdlr", "\0\0\0\0mdirappl\0\0\0\0\0\0\0\0\0"s);
}

constexpr std::string_view kAudio = "AUDIO-SAMPLES-0123456789";

struct Layout {
    bool moovFirst = true;      // faststart: movie box before the sample data
    bool wide = false;          // co64 instead of stco
    std::string extra;          // boxes after the item list inside meta
    std::optional<std::string> udta;  // replaces the whole udta box
};

std::string ftyp()
{
    return box("ftyp", "M4A \0\0\0\0M4A mp42isom"s);
}

// ftyp, moov and mdat in the layout's order; the one chunk offset points at
// the first sample byte.
std::string mp4(std::string_view items, const Layout& layout = {})
{
    const std::string udta = layout.udta ? *layout.udta : box("udta", full("meta", hdlr() + box("ilst", items) + layout.extra));
    const auto moovFor = [&](std::uint64_t offset) {
        const std::string table = layout.wide ? box("co64", "\0\0\0\0"s + be32(1) + be64(offset))
                                              : box("stco", "\0\0\0\0"s + be32(1) + be32(offset));
        return box("moov", box("trak", box("mdia", box("minf", box("stbl", table)))) + udta);
    };
    const std::string mdat = box("mdat", kAudio);
    if (!layout.moovFirst)
        return ftyp() + mdat + moovFor(ftyp().size() + 8);
    const std::size_t moovSize = moovFor(0).size();
    return ftyp() + moovFor(ftyp().size() + moovSize + 8) + mdat;
}

// The chunk offset of the file's one table, found by its type.
std::uint64_t chunkOffset(const std::string& file)
{
    if (const auto at = file.find("stco"); at != std::string::npos) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(file[at + 12 + i]);
        return v;
    }
    const auto at = file.find("co64");
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i)
        v = (v << 8) | static_cast<unsigned char>(file[at + 12 + i]);
    return v;
}

bool samplesFound(const std::string& file)
{
    return file.compare(chunkOffset(file), kAudio.size(), kAudio) == 0;
}

Value run(MemoryStream& s, const std::string& request)
{
    return testing::runOnMemory(s, &request);
}

bool wrote(const MemoryStream& s)
{
    return std::any_of(s.calls.begin(), s.calls.end(), [](const testing::Call& c) { return c.op == 1 || c.op == 4; });
}

std::string picture(const std::string& image, int type = 0, const std::string& description = "")
{
    Value p = Value::object();
    p["mime"] = image[0] == '\x89' ? "image/png" : "image/jpeg";
    p["type"] = type;
    p["description"] = description;
    p["data"] = base64::encode(image);
    return p.dump();
}

const std::string kTagged = text("\xA9nam", "Old Title") + text("\xA9" "ART", "Artist") +
                            box("trkn", data(0, "\0\0\0\x03\0\x0C\0\0"s)) + box("tmpo", data(21, "\0\x78"s));

TEST(IlstEdit, Requests)
{
    struct Case {
        const char* name;
        std::string items;
        std::string request;
        std::string error;     // empty: the edit succeeds
        std::string field;     // then this field reads
        std::string want;
    };
    const std::string png = testing::pngImage(2, 2, 16);
    std::string manyCustom = R"({"__custom":{)";
    for (int i = 0; i < 129; ++i) {
        manyCustom += i ? ",\"K" : "\"K";
        manyCustom += std::to_string(i);
        manyCustom += "\":[\"v\"]";
    }
    manyCustom += "}}";
    std::string manyValues = R"({"__values":{"artist":[)";
    for (int i = 0; i < 65; ++i)
        manyValues += i ? ",\"v\"" : "\"v\"";
    manyValues += "]}}";
    const Case kCases[] = {
        {"a title replaces the old one", kTagged, R"({"title":"New Title"})", "", "title", "New Title"},
        {"an empty title removes it", kTagged, R"({"title":""})", "", "title", ""},
        {"track with total", kTagged, R"({"track":"4/9"})", "", "track", "4/9"},
        {"track with a plus sign", kTagged, R"({"track":"+7"})", "", "track", "7"},
        {"track without its number", kTagged, R"({"track":"/12"})", std::string(ilst::kNumber), "", ""},
        {"track with an empty total", kTagged, R"({"track":"3/"})", std::string(ilst::kTotal), "", ""},
        {"track above 16 bits", kTagged, R"({"track":"65536"})", std::string(ilst::kNumber), "", ""},
        {"track at 16 bits", kTagged, R"({"track":"65535"})", "", "track", "65535"},
        {"an empty track removes it", kTagged, R"({"track":""})", "", "track", ""},
        {"disc with total", kTagged, R"({"disc":"1/2"})", "", "disc", "1/2"},
        {"bpm", kTagged, R"({"bpm":"128"})", "", "bpm", "128"},
        {"bpm above the signed 16-bit range", kTagged, R"({"bpm":"40000"})", "", "bpm", "40000"},
        {"bpm with a total", kTagged, R"({"bpm":"120/"})", std::string(ilst::kBpmTotal), "", ""},
        {"bpm over a text tempo", box("tmpo", data(1, "120")), R"({"bpm":"130"})",
         "bpm has unsupported data; original preserved", "", ""},
        {"publisher has no item", kTagged, R"({"publisher":"Label"})",
         "publisher has unsupported data; original preserved", "", ""},
        {"an empty publisher equals the current text", kTagged, R"({"publisher":""})", "", "title", "Old Title"},
        {"publisher values", kTagged, R"({"__values":{"publisher":["L"]}})", std::string(ilst::kMultiNotWritable), "", ""},
        {"values win over the field", kTagged, R"({"title":5,"__values":{"title":["A","B"]}})", "", "title", "A"},
        {"an empty value list removes the item", kTagged, R"({"__values":{"artist":[]}})", "", "artist", ""},
        {"65 values", kTagged, manyValues, "At most 64 values are supported", "", ""},
        {"an empty text makes the field read only", text("\xA9" "ART", ""), R"({"artist":"X"})",
         "artist has unsupported data; original preserved", "", ""},
        {"129 custom edits", kTagged, manyCustom, std::string(ilst::kTooManyCustom), "", ""},
        {"values must be a list", kTagged, R"({"__values":{"title":"A"}})", "Values must be an array", "", ""},
        {"values of a single-value field", kTagged, R"({"__values":{"year":["2020"]}})",
         std::string(media::kUnknownMulti), "", ""},
        {"field not a string", kTagged, R"({"title":5})", std::string(media::kFieldsStrings), "", ""},
        {"field with NUL", kTagged, "{\"title\":\"a\\u0000b\"}", std::string(media::kInvalidField), "", ""},
        {"unknown key", kTagged, R"({"mood":"x"})", std::string(media::kUnknownField), "", ""},
        {"not an object", kTagged, R"([])", std::string(media::kEditsObject), "", ""},
        {"__values not an object", kTagged, R"({"__values":[]})", "__values must be an object", "", ""},
        {"__custom not an object", kTagged, R"({"__custom":1})", "__custom must be an object", "", ""},
        {"a custom item", kTagged, R"({"__custom":{"VENUE":["Hall"]}})", "", "title", "Old Title"},
        {"a plain name and its full form", kTagged,
         R"({"__custom":{"VENUE":["a"],"----:com.apple.iTunes:VENUE":["b"]}})", std::string(ilst::kDuplicateCustom),
         "", ""},
        {"a reserved custom name", kTagged, R"({"__custom":{"MOOD":["calm"]}})", std::string(ilst::kReserved), "", ""},
        {"a custom item over non-text data", freeform("com.apple.iTunes", "BLOB", data(0, "xx")),
         R"({"__custom":{"BLOB":["a"]}})", std::string(ilst::kNonText), "", ""},
        {"artwork not a list", kTagged, R"({"__artwork":{}})", std::string(ilst::kArtworkArray), "", ""},
        {"artwork with a picture type", kTagged, "{\"__artwork\":[" + picture(png, 3) + "]}",
         std::string(ilst::kPictureFields), "", ""},
        {"artwork with a description", kTagged, "{\"__artwork\":[" + picture(png, 0, "front") + "]}",
         std::string(ilst::kPictureFields), "", ""},
        {"artwork added", kTagged, "{\"__artwork\":[" + picture(png) + "]}", "", "title", "Old Title"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MemoryStream s;
        s.data = mp4(c.items);
        const std::string before = s.data;
        const Value doc = run(s, c.request);
        if (!c.error.empty()) {
            EXPECT_EQ(doc["ok"], false);
            EXPECT_EQ(doc["error"], c.error);
            EXPECT_EQ(s.data, before);
            EXPECT_FALSE(wrote(s));
            continue;
        }
        ASSERT_EQ(doc["ok"], true) << doc.dump().substr(0, 300);
        EXPECT_EQ(doc["fields"][c.field], c.want);
        EXPECT_TRUE(samplesFound(s.data));
        // What the document shows is what a fresh read of the file shows.
        MemoryStream again;
        again.data = s.data;
        EXPECT_EQ(testing::runOnMemory(again, nullptr), doc);
    }
}

TEST(IlstEdit, UnchangedEditsWriteNothing)
{
    const std::string longComment(70'000, 'c');
    const std::string items = kTagged + text("\xA9" "cmt", longComment);
    const std::string requests[] = {
        "{}",
        R"({"title":"Old Title","artist":"Artist","track":"3/12","bpm":"120"})",
        R"({"__values":{"title":["Old Title"]}})",
        "{\"comment\":\"" + longComment + "\"}",
        R"({"__artwork":[]})",
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request.substr(0, 60));
        MemoryStream s;
        s.data = mp4(items);
        const Value doc = run(s, request);
        EXPECT_EQ(doc["ok"], true) << doc.dump().substr(0, 200);
        EXPECT_FALSE(wrote(s));
    }
}

TEST(IlstEdit, ChangedItemMovesToTheEndAndUtf16TextSurvives)
{
    const std::string utf16 = box("\xA9" "alb", data(2, "\0A\0l\0b"s));
    MemoryStream s;
    s.data = mp4(text("\xA9nam", "T") + utf16 + text("\xA9" "ART", "A"));
    const Value doc = run(s, R"({"title":"T2"})");
    ASSERT_EQ(doc["ok"], true) << doc.dump().substr(0, 300);
    std::vector<std::string> keys;
    for (const auto& entry : doc["raw"])
        keys.push_back(entry["key"]);
    EXPECT_EQ(keys, (std::vector<std::string>{"\u00A9alb", "\u00A9ART", "\u00A9nam"}));
    EXPECT_EQ(doc["fields"]["album"], "Alb");
    EXPECT_EQ(doc["raw"][0]["dataTypes"], Value::parse(R"(["Utf16"])"));
    EXPECT_NE(s.data.find("\0A\0l\0b"s), std::string::npos);
}

TEST(IlstEdit, ArtworkRoundTrip)
{
    const std::string png = testing::pngImage(4, 4, 100);
    const std::string jpeg = testing::jpegImage(4, 4);
    MemoryStream s;
    s.data = mp4(kTagged);
    Value doc = run(s, "{\"__artwork\":[" + picture(png) + "," + picture(jpeg) + "]}");
    ASSERT_EQ(doc["ok"], true) << doc.dump().substr(0, 300);
    ASSERT_EQ(doc["artwork"].size(), 2u);
    EXPECT_EQ(doc["artwork"][0]["mime"], "image/png");
    EXPECT_EQ(doc["artwork"][1]["mime"], "image/jpeg");
    // Sending the inspection's own list back changes nothing.
    s.calls.clear();
    Value same = Value::object();
    same["__artwork"] = doc["artwork"];
    EXPECT_EQ(run(s, same.dump())["ok"], true);
    EXPECT_FALSE(wrote(s));
    doc = run(s, R"({"__artwork":[]})");
    EXPECT_TRUE(doc["artwork"].empty());
    EXPECT_EQ(s.data.find("covr"), std::string::npos);
    EXPECT_TRUE(samplesFound(s.data));
}

TEST(IlstEdit, RepeatedItemsAreReadOnly)
{
    const std::string items = text("\xA9nam", "One") + text("\xA9" "ART", "A") + text("\xA9nam", "Two");
    MemoryStream s;
    s.data = mp4(items);
    const std::string before = s.data;
    const Value doc = testing::runOnMemory(s, nullptr);
    ASSERT_EQ(doc["ok"], true);
    const auto has = [](const Value& list, const std::string& v) {
        return std::find(list.begin(), list.end(), v) != list.end();
    };
    EXPECT_FALSE(has(doc["writableFields"], "title"));
    EXPECT_FALSE(has(doc["multiWritableFields"], "title"));
    EXPECT_TRUE(has(doc["writableFields"], "artist"));
    EXPECT_TRUE(has(doc["warnings"], "\u00A9nam: stored more than once; read only"));
    EXPECT_EQ(doc["raw"][0]["readOnly"], true);
    EXPECT_EQ(doc["raw"][2]["readOnly"], true);
    EXPECT_EQ(doc["raw"][1]["readOnly"], false);

    struct Case {
        const char* name;
        std::string request;
        std::string error;
    };
    const Case kCases[] = {
        {"the repeated field", R"({"title":"Three"})", "\u00A9nam is stored more than once in this MP4 file; original preserved"},
        {"its values", R"({"__values":{"title":["One","Two"]}})",
         "\u00A9nam is stored more than once in this MP4 file; original preserved"},
        {"its current text changes nothing", R"({"title":"One"})", ""},
        {"another field", R"({"artist":"B"})", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MemoryStream m;
        m.data = before;
        const Value got = run(m, c.request);
        if (!c.error.empty()) {
            EXPECT_EQ(got["error"], c.error);
            EXPECT_EQ(m.data, before);
            continue;
        }
        ASSERT_EQ(got["ok"], true) << got.dump().substr(0, 300);
        // Both copies are still there, in their order.
        std::vector<std::string> titles;
        for (const auto& entry : got["raw"])
            if (entry["key"] == "\u00A9nam")
                titles.push_back(entry["value"]);
        EXPECT_EQ(titles, (std::vector<std::string>{"One", "Two"}));
        EXPECT_EQ(got["multiple"]["title"], Value::parse(R"(["One","Two"])"));
    }
}

TEST(IlstEdit, UnmodelledSourceIsReadOnly)
{
    // A data atom with a locale.
    const std::string localized = box("\xA9nam", box("data", be32(1) + be32(1) + "Titel"));
    MemoryStream s;
    s.data = mp4(localized);
    const std::string before = s.data;
    Value doc = run(s, R"({"title":"Titel"})");
    ASSERT_EQ(doc["ok"], true);
    EXPECT_EQ(doc["sourceReadOnly"], true);
    EXPECT_TRUE(doc["writableFields"].empty());
    EXPECT_EQ(doc["artworkWritable"], false);
    EXPECT_EQ(doc["warnings"].back(), std::string(ilst::kReadOnlyWarning));
    EXPECT_FALSE(wrote(s));
    doc = run(s, R"({"artist":"A"})");
    EXPECT_EQ(doc["error"], std::string(ilst::kReadOnlySource));
    EXPECT_EQ(s.data, before);
    EXPECT_FALSE(wrote(s));
}

TEST(IlstEdit, LayoutsKeepTheSamplesFound)
{
    struct Case {
        const char* name;
        Layout layout;
        std::string request;
        bool moves;  // the sample data moves within the file
    };
    Layout later;
    later.moovFirst = false;
    Layout wide;
    wide.wide = true;
    Layout padded;
    padded.extra = box("free", std::string(200, '\0'));
    Layout noUdta;
    noUdta.udta = "";
    Layout noMeta;
    noMeta.udta = box("udta", box("\xA9" "xyz", "keep"));
    const Case kCases[] = {
        {"faststart growth", {}, R"({"title":"A much longer title than before"})", true},
        {"faststart shrink leaves padding", {}, R"({"title":""})", false},
        {"sample data before the movie box", later, R"({"title":"A much longer title than before"})", false},
        {"64-bit chunk offsets", wide, R"({"title":"A much longer title than before"})", true},
        {"a free box takes the growth", padded, R"({"title":"A much longer title than before"})", false},
        {"no udta: created", noUdta, R"({"title":"New"})", true},
        {"udta without meta: meta created", noMeta, R"({"title":"New"})", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MemoryStream s;
        s.data = mp4(kTagged, c.layout);
        const std::uint64_t offset = chunkOffset(s.data);
        ASSERT_TRUE(samplesFound(s.data));
        const Value doc = run(s, c.request);
        ASSERT_EQ(doc["ok"], true) << doc.dump().substr(0, 300);
        EXPECT_TRUE(samplesFound(s.data));
        EXPECT_EQ(chunkOffset(s.data) != offset, c.moves);
        EXPECT_EQ(doc["fields"]["artist"], c.layout.udta ? "" : "Artist");
    }
}

TEST(IlstEdit, PlannedMoov)
{
    struct Case {
        const char* name;
        std::string moov;
        std::uint64_t at;
        std::string ilst;
        std::string error;
        std::int64_t delta;
    };
    const std::string ilst = box("ilst", text("\xA9nam", "T"));
    const auto withTable = [](const std::string& table, const std::string& rest) {
        return box("moov", box("trak", box("mdia", box("minf", box("stbl", table)))) + rest);
    };
    const std::string udta = box("udta", full("meta", hdlr() + box("ilst", "")));
    const std::string stco = box("stco", "\0\0\0\0"s + be32(1) + be32(0xFFFFFFF0));
    const std::string shortStco = box("stco", "\0\0\0\0"s + be32(2) + be32(100));
    const std::string bigger = box("ilst", text("\xA9nam", std::string(100, 'x')));
    const Case kCases[] = {
        {"growth moves the sizes", withTable(box("stco", "\0\0\0\0"s + be32(0)), udta), 0, ilst, "",
         static_cast<std::int64_t>(ilst.size()) - 8},
        {"an offset that outgrows 32 bits", withTable(stco, udta), 0, bigger, std::string(ilst::kOffsetField), 0},
        {"an offset table shorter than its count", withTable(shortStco, udta), 0, ilst,
         std::string(ilst::kMalformedMoov), 0},
        {"a box reaching past the movie box", box("moov", be32(100) + "udta"), 0, ilst,
         std::string(ilst::kMalformedMoov), 0},
        {"not a movie box", box("free", ""), 0, ilst, std::string(ilst::kMalformedMoov), 0},
        {"an empty movie box gains udta, meta and hdlr", box("moov", ""), 0, ilst, "",
         static_cast<std::int64_t>(ilst.size() + 8 + 12 + hdlr().size())},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto plan = ilst::planned_moov(c.moov, c.at, c.ilst);
        EXPECT_EQ(plan.error, c.error);
        if (!c.error.empty())
            continue;
        EXPECT_EQ(plan.value.delta, c.delta);
        EXPECT_EQ(plan.value.moov.size(), c.moov.size() + static_cast<std::size_t>(c.delta));
        EXPECT_EQ(plan.value.moov.substr(0, 4), be32(plan.value.moov.size()));
        EXPECT_NE(plan.value.moov.find(c.ilst), std::string::npos);
    }
}

TEST(IlstEdit, OffsetsBeforeTheChangeStay)
{
    // Offsets below the end of the changed span stay; those past it move.
    const std::string table = box("stco", "\0\0\0\0"s + be32(2) + be32(10) + be32(5000));
    const std::string moov =
        box("moov", box("trak", box("mdia", box("minf", box("stbl", table)))) +
                        box("udta", full("meta", hdlr() + box("ilst", ""))));
    const std::string ilst = box("ilst", text("\xA9nam", "Title"));
    const auto plan = ilst::planned_moov(moov, 1000, ilst);
    ASSERT_TRUE(plan.ok()) << plan.error;
    const std::size_t at = plan.value.moov.find("stco") + 12;
    EXPECT_EQ(plan.value.moov.substr(at, 8), be32(10) + be32(5000 + static_cast<std::uint64_t>(plan.value.delta)));
}

TEST(IlstEdit, FragmentedFilesDoNotResize)
{
    MemoryStream s;
    s.data = mp4(kTagged) + box("moof", box("mfhd", "\0\0\0\0\0\0\0\x01"s)) + box("mdat", "x");
    const std::string before = s.data;
    Value doc = run(s, R"({"title":"A much longer title than before"})");
    EXPECT_EQ(doc["error"], std::string(ilst::kFragmented));
    EXPECT_EQ(s.data, before);
    // A change that fits the old span needs no move and is written.
    doc = run(s, R"({"title":"Old Titlf"})");
    EXPECT_EQ(doc["ok"], true) << doc.dump().substr(0, 200);
    EXPECT_EQ(s.data.size(), before.size());
}

TEST(IlstEdit, WriterRefusals)
{
    struct Case {
        const char* name;
        std::string file;
        std::string error;
    };
    const std::string top = ftyp() + box("moov", "") + box("ilst", text("\xA9nam", "T")) + box("mdat", "");
    const Case kCases[] = {
        {"no movie box", ftyp() + box("mdat", kAudio), std::string(ilst::kOneMoov)},
        {"two movie boxes", ftyp() + box("moov", "") + box("moov", ""), std::string(ilst::kOneMoov)},
        {"an item list outside the movie box", top, std::string(ilst::kIlstOutsideMoov)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MemoryStream s;
        s.data = c.file;
        const Value doc = run(s, R"({"title":"New"})");
        EXPECT_EQ(doc["error"], c.error);
        EXPECT_EQ(s.data, c.file);
    }
}

TEST(IlstEdit, ReadBackMismatchIsReported)
{
    MemoryStream s;
    s.data = mp4(kTagged);
    s.flipWrites = true;
    const Value doc = run(s, R"({"title":"New"})");
    EXPECT_EQ(doc["ok"], false);
    EXPECT_NE(doc["error"], "");
}

TEST(IlstEdit, SerialisedListReadsBack)
{
    using ilst::Atom;
    using ilst::AtomKind;
    Atom utf16;
    utf16.kind = AtomKind::Utf16;
    utf16.text = "\u00E9t\u00E9 \U0001F600";
    Atom tempo;
    tempo.kind = AtomKind::SignedInteger;
    tempo.number = -5;
    tempo.width = 2;
    Atom flag;
    flag.kind = AtomKind::Boolean;
    flag.number = 1;
    flag.width = 1;
    Atom big;
    big.kind = AtomKind::UnsignedInteger;
    big.number = 1'000'000'000'000;
    big.width = 8;
    Atom raw;
    raw.code = 99;
    raw.bytes = "\x01\x02\x03"s;
    Atom gif;
    gif.kind = AtomKind::Picture;
    gif.mime = "image/gif";
    gif.bytes = "GIF89a...";
    const ilst::ItemList items = {
        {{"\xA9" "alb", "", ""}, {utf16}},
        {{"tmpo", "", ""}, {tempo}},
        {{"cpil", "", ""}, {flag}},
        {{"plID", "", ""}, {big}},
        {{"", "org.example", "a:b"}, {raw}},
        {{"covr", "", ""}, {gif}},
    };
    MemoryStream s;
    s.data = ftyp() + box("moov", box("udta", full("meta", hdlr() + ilst::serialised(ilst::for_writer(items)))));
    media::Stream stream{testing::memoryCallback, &s, false};
    const auto back = ilst::native(stream);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.value, items);
}

} // namespace
} // namespace fenk_tagloom
