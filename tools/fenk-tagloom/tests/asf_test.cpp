#include "asf.h"
#include "media.h"
#include "media_fixture.h"
#include "stream_fixture.h"
#include "structured.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace fenk_tagloom {
namespace {

using structured::Value;
using testing::MemoryStream;

// GUIDs in their stored byte order.
const std::string kHeaderGuid("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const std::string kDataGuid("\x36\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const std::string kPropsGuid("\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65", 16);
const std::string kContentGuid("\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const std::string kExtendedGuid("\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50", 16);
const std::string kExtensionGuid("\xB5\x03\xBF\x5F\x2E\xA9\xCF\x11\x8E\xE3\x00\xC0\x0C\x20\x53\x65", 16);
const std::string kExtensionReserved("\x11\xD2\xD3\xAB\xBA\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65", 16);
const std::string kMetadataGuid("\xEA\xCB\xF8\xC5\xAF\x5B\x77\x48\x84\x67\xAA\x8C\x44\xFA\x4C\xCA", 16);
const std::string kLibraryGuid("\x94\x1C\x23\x44\x98\x94\xD1\x49\xA1\x41\x1D\x13\x4E\x45\x70\x54", 16);
const std::string kMarkerGuid("\x01\xCD\x87\xF4\x51\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65", 16);
const std::string kSignatureGuid("\xFC\xB3\x11\x22\x23\xBD\xD2\x11\xB4\xB7\x00\xA0\xC9\x55\xFC\x6E", 16);
const std::string kFileId(16, '\x5A');

std::string le(std::uint64_t v, int width)
{
    std::string out;
    for (int i = 0; i < width; ++i)
        out.push_back(i < 8 ? static_cast<char>((v >> (8 * i)) & 0xFF) : '\0');
    return out;
}

std::string utf16(const std::string& ascii, bool terminator = true)
{
    std::string out;
    for (const char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    if (terminator)
        out.append(2, '\0');
    return out;
}

std::string object(const std::string& guid, const std::string& data)
{
    return guid + le(data.size() + 24, 8) + data;
}

std::string properties(std::uint64_t fileSize, std::uint32_t flags = 2)
{
    std::string d = kFileId + le(fileSize, 8) + le(0, 8) + le(7, 8) + std::string(24, '\0') + le(flags, 4) +
                    std::string(12, '\0');
    return object(kPropsGuid, d);
}

std::string content(const std::array<std::string, 5>& s)
{
    std::string d;
    for (const auto& x : s)
        d += le(x.size(), 2);
    for (const auto& x : s)
        d += x;
    return object(kContentGuid, d);
}

std::string descriptor(const std::string& name, std::uint16_t type, const std::string& value)
{
    const std::string n = utf16(name);
    return le(n.size(), 2) + n + le(type, 2) + le(value.size(), 2) + value;
}

std::string record(const std::string& name, std::uint16_t type, const std::string& value, std::uint16_t language = 0,
                   std::uint16_t stream = 0)
{
    const std::string n = utf16(name);
    return le(language, 2) + le(stream, 2) + le(n.size(), 2) + le(type, 2) + le(value.size(), 4) + n + value;
}

std::string attributes(const std::string& guid, const std::vector<std::string>& records)
{
    std::string d = le(records.size(), 2);
    for (const auto& r : records)
        d += r;
    return object(guid, d);
}

std::string extension(const std::vector<std::string>& nested, const std::string& reserved = kExtensionReserved,
                      std::uint16_t word = 6)
{
    std::string body;
    for (const auto& o : nested)
        body += o;
    return object(kExtensionGuid, reserved + le(word, 2) + le(body.size(), 4) + body);
}

// A whole file: header objects (File Properties first, sized to fit unless
// `fileSize` says otherwise), a Data object and `tail` after it.
std::string file(const std::vector<std::string>& objects, std::optional<std::uint64_t> fileSize = std::nullopt,
                 std::uint32_t flags = 2, const std::string& tail = "", std::uint16_t dataReserved = 0x0101,
                 std::optional<std::uint32_t> count = std::nullopt)
{
    std::string body;
    for (const auto& o : objects)
        body += o;
    const std::string data = object(kDataGuid, kFileId + le(7, 8) + le(dataReserved, 2) + std::string(40, '\x11'));
    const std::uint64_t headerSize = 30 + 104 + body.size();
    const std::uint64_t total = headerSize + data.size() + tail.size();
    const std::string props = properties(fileSize.value_or(total), flags);
    const std::string header = kHeaderGuid + le(headerSize, 8) + le(count.value_or(objects.size() + 1), 4) +
                               "\x01\x02" + props + body;
    return header + data + tail;
}

Value inspectBytes(const std::string& bytes)
{
    MemoryStream m;
    m.data = bytes;
    return testing::runOnMemory(m, nullptr);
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

TEST(AsfRead, FailuresOfTheHeaderAndTheObjectsAfterIt)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string_view error;
    };
    const std::string plain = file({});
    std::string badReserved = plain;
    badReserved[29] = 0x03;
    const std::string notData = [&] {
        std::string f = plain;
        f[30 + 104] = 0x00;
        return f;
    }();
    const Case kCases[] = {
        {"short stream", kHeaderGuid + "abcd", "failed to fill whole buffer"},
        {"header size under 30", kHeaderGuid + le(29, 8) + std::string(80, '\0'),
         "ASF header exceeds bounds or missing Data object"},
        {"no room for Data", kHeaderGuid + le(60, 8) + std::string(80, '\0'),
         "ASF header exceeds bounds or missing Data object"},
        {"reserved bytes", badReserved, "Unsupported ASF header reserved bytes"},
        {"count mismatch", file({}, std::nullopt, 2, "", 0x0101, 2), "ASF header object count mismatch"},
        {"two content descriptions", file({content({}), content({})}), "Ambiguous duplicate ASF header object"},
        {"content tail", file({object(kContentGuid, le(0, 10) + "x")}), "Unmodeled ASF content description tail"},
        {"content too short", file({object(kContentGuid, "a")}), "Truncated ASF WORD"},
        {"lone terminator name", file({attributes(kExtendedGuid, {le(2, 2) + std::string(2, '\0') + le(0, 2) + le(0, 2)})}),
         "Empty ASF attribute name"},
        {"embedded terminator", file({attributes(kExtendedGuid, {le(6, 2) + std::string("a\0\0\0b\0", 6) + le(0, 4)})}),
         "Embedded ASF text terminator"},
        {"odd name", file({attributes(kExtendedGuid, {le(3, 2) + std::string("a\0b", 3) + le(0, 4)})}),
         "Odd ASF UTF-16 length"},
        {"attribute trailing bytes", file({attributes(kExtendedGuid, {descriptor("A", 0, utf16("x")) + "z"})}),
         "Unmodeled ASF attribute trailing bytes"},
        {"metadata fixed part cut", file({object(kMetadataGuid, le(1, 2) + std::string(9, '\0'))}),
         "Truncated ASF DWORD"},
        {"object size under 24", file({kLibraryGuid + le(20, 8)}), "Invalid ASF object size"},
        {"extension extent", file({object(kExtensionGuid, kExtensionReserved + le(6, 2) + le(5, 4))}),
         "ASF extension extent mismatch"},
        {"depth three holds objects",
         file({extension({extension({extension({content({})})})})}), "ASF object bounds exceeded"},
        {"first object after header not Data", notData, "ASF Data must follow Header"},
        {"ends 10 bytes after the last object", file({}, std::nullopt, 2, std::string(10, '\0')),
         "ASF trailing object bounds exceeded"},
        {"last object runs past the end", file({}, std::nullopt, 2, kMarkerGuid + le(100, 8)),
         "Invalid ASF trailing object extent"},
        {"second Data object", file({}, std::nullopt, 2, kDataGuid + le(24, 8)),
         "Multiple ASF Data objects are unsupported"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(inspectBytes(c.bytes)), c.error);
    }
}

TEST(AsfRead, ReadOnlyConditionsGiveWarningsInOrder)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> warnings;
    };
    const Case kCases[] = {
        {"plain file", file({}), {}},
        {"file size one byte off", file({}, 1), {"ASF declared file size differs from its physical size; read only"}},
        {"broadcast flags", file({}, std::nullopt, 3), {"Broadcast/non-seekable or unmodeled ASF flags are read only"}},
        {"signature in the header", file({object(kSignatureGuid, "")}), {"Protected/signed ASF is read only"}},
        {"marker after the data", file({}, std::nullopt, 2, object(kMarkerGuid, "")),
         {"ASF markers need offset-aware review; retained read only"}},
        {"unknown extension version", file({extension({}, kExtensionReserved, 5)}),
         {"Unmodeled ASF extension version; read only"}},
        {"data reserved word", file({}, std::nullopt, 2, "", 0x0000), {"Unmodeled ASF Data reserved bytes; read only"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Value doc = inspectBytes(c.bytes);
        ASSERT_EQ(doc.value("ok", false), true) << doc.dump();
        std::vector<std::string> warnings;
        for (const auto& w : doc["warnings"]) {
            const std::string s = w.get<std::string>();
            if (s.find(": scoped/typed") == std::string::npos)
                warnings.push_back(s);
        }
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(doc["sourceReadOnly"].get<bool>(), !c.warnings.empty());
        EXPECT_EQ(doc["writableFields"].size(), c.warnings.empty() ? 22u : 0u);
    }
}

TEST(AsfValues, RenderingByTypeAndSource)
{
    struct Case {
        std::uint16_t type;
        std::string bytes;
        asf::AttributeSource source;
        std::string text;  // empty when rendering fails
    };
    using S = asf::AttributeSource;
    const Case kCases[] = {
        {0, utf16("Hi"), S::ExtendedContent, "Hi"},
        {2, le(0, 2), S::ExtendedContent, ""},
        {2, std::string("\0\x01", 2), S::Metadata, "1"},
        {2, le(0, 4), S::ExtendedContent, "0"},
        {3, le(0xFFFFFFFF, 4), S::MetadataLibrary, "4294967295"},
        {4, le(12345678901ULL, 8), S::Metadata, "12345678901"},
        {5, le(7, 2), S::ExtendedContent, "7"},
        {5, le(7, 4), S::ExtendedContent, ""},
        {1, "abc", S::ExtendedContent, ""},
        {6, std::string(16, 'g'), S::ExtendedContent, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        asf::Attribute a;
        a.data_type = c.type;
        a.bytes = c.bytes;
        a.source = c.source;
        const auto r = a.value();
        if (c.text.empty()) {
            EXPECT_EQ(r.error, "Non-text/invalid typed ASF value");
        } else {
            ASSERT_TRUE(r.ok()) << r.error;
            EXPECT_EQ(r.value, c.text);
        }
    }
}

TEST(AsfValues, TextDecodingAndNameComparison)
{
    EXPECT_EQ(asf::text("").value, "");
    EXPECT_EQ(asf::text(std::string(2, '\0')).value, "");
    EXPECT_EQ(asf::text(std::string("\x3D\xD8\x00\xDE", 4)).value, "\xF0\x9F\x98\x80");
    EXPECT_EQ(asf::text(std::string("\x3D\xD8", 2)).error, "Invalid ASF UTF-16");
    EXPECT_EQ(asf::text(std::string("\x00\xDE", 2)).error, "Invalid ASF UTF-16");
    EXPECT_EQ(asf::encoded("\xF0\x9F\x98\x80"), std::string("\x3D\xD8\x00\xDE\0\0", 6));
    EXPECT_TRUE(asf::same("WM/AlbumTitle", "wm/albumtitle"));
    EXPECT_TRUE(asf::same("\xC3\x84RGER", "\xC3\xA4rger"));  // Ä and ä
    EXPECT_FALSE(asf::same("Title ", "Title"));
    EXPECT_TRUE(asf::same("WM/\xE2\x84\xAA" "ey", "wm/key"));  // the Kelvin sign lowers to k
    EXPECT_TRUE(asf::same("\xC4\xB0", "i\xCC\x87"));        // İ lowers to i and a combining dot
    EXPECT_TRUE(asf::reserved("wm/genre"));
    EXPECT_FALSE(asf::reserved("Rating"));
    EXPECT_EQ(asf::u64_at("1234567", 0).error, "Truncated ASF QWORD");
}

TEST(AsfInspect, FieldsCustomRawAndWarnings)
{
    const std::string bytes = file({
        content({utf16("Song"), "", "", "", utf16("PG")}),
        attributes(kExtendedGuid, {descriptor("WM/Year", 3, le(2004, 4)), descriptor("WM/Genre", 3, le(17, 4)),
                                   descriptor("Karaoke", 0, utf16("one"))}),
        extension({attributes(kLibraryGuid, {record("Title", 0, utf16("Second")),
                                             record("WM/AlbumTitle", 0, utf16("Scoped"), 1),
                                             record("KARAOKE", 0, utf16("two"))})}),
    });
    const Value doc = inspectBytes(bytes);
    ASSERT_EQ(doc.value("ok", false), true) << doc.dump();
    EXPECT_EQ(doc["format"], "Asf");
    EXPECT_EQ(doc["fields"]["title"], "Song");
    EXPECT_EQ(doc["multiple"]["title"], Value::parse(R"(["Song","Second"])"));
    EXPECT_EQ(doc["fields"]["year"], "2004");
    EXPECT_EQ(doc["fields"]["genre"], "17");
    EXPECT_EQ(doc["fields"]["album"], "");
    const auto writable = doc["writableFields"];
    const auto has = [&](const char* f) { return std::find(writable.begin(), writable.end(), f) != writable.end(); };
    EXPECT_TRUE(has("year"));
    EXPECT_FALSE(has("genre"));
    EXPECT_FALSE(has("album"));
    EXPECT_EQ(doc["warnings"], Value::parse(R"([
        "title: multiple values; use Values to retain every entry",
        "album: scoped/typed or over-limit ASF values; read only",
        "genre: scoped/typed or over-limit ASF values; read only"])"));
    EXPECT_EQ(doc["custom"], Value::parse(R"([
        {"key":"Rating","values":["PG"],"value":"PG","readOnly":false},
        {"key":"Karaoke","values":["one","two"],"value":"one","readOnly":false}])"));
    ASSERT_EQ(doc["raw"].size(), 8u);
    EXPECT_EQ(doc["raw"][2], Value::parse(R"({"key":"WM/Year","value":"2004","size":4,"dataType":3,"stream":0,
        "language":0,"readOnly":true})"));
    EXPECT_EQ(doc["raw"][6]["readOnly"], true);
}

TEST(AsfInspect, PicturesAndTheirFaults)
{
    const std::string png("\x89PNG\r\n\x1A\n", 8);
    const auto picture = [&](std::uint8_t type, const std::string& data, std::uint32_t length) {
        return std::string(1, static_cast<char>(type)) + le(length, 4) + utf16("image/png") + utf16("d") + data;
    };
    const Value doc = inspectBytes(file({extension({attributes(kLibraryGuid, {
        record("WM/Picture", 1, picture(3, png, 8)),
        record("WM/Picture", 1, picture(21, png, 8)),
        record("WM/Picture", 1, picture(3, png, 9)),
        record("WM/Picture", 0, utf16("no")),
    })})}));
    ASSERT_EQ(doc.value("ok", false), true) << doc.dump();
    ASSERT_EQ(doc["artwork"].size(), 1u);
    EXPECT_EQ(doc["artwork"][0]["mime"], "image/png");
    EXPECT_EQ(doc["artwork"][0]["description"], "d");
    EXPECT_EQ(doc["artwork"][0]["sourceIndex"], 0);
    EXPECT_FALSE(doc["artworkWritable"].get<bool>());
    EXPECT_EQ(doc["warnings"], Value::parse(R"([
        "WM/Picture: Unknown ASF picture type; retained without editing",
        "WM/Picture: ASF picture data-length mismatch; retained without editing",
        "WM/Picture: Invalid ASF picture record; retained without editing"])"));
}

struct EditCase {
    const char* name;
    std::string request;
    std::string_view error;
};

TEST(AsfEdit, RefusalsWriteNothing)
{
    const std::string plain = file({content({utf16("Song"), "", "", "", ""}),
                                    attributes(kExtendedGuid, {descriptor("WM/Genre", 3, le(1, 4))})});
    const std::string readOnly = file({content({utf16("Song"), "", "", "", ""})}, 1);
    const std::string bigTitle(40'000, 'x');
    const EditCase kCases[] = {
        {"not an object", "[1]", "Edits must be an object"},
        {"unknown member", R"({"__lyrics":[]})", "Unknown ASF edit field"},
        {"values not an object", R"({"__values":[]})", "__values must be an object"},
        {"custom not an object", R"({"__custom":1})", "__custom must be an object"},
        {"values for year", R"({"__values":{"year":["1"]}})", "Unknown ASF multiple-value field"},
        {"field not a string", R"({"title":1})", "Fields must be strings"},
        {"field with NUL", R"({"title":"a\u0000b"})", "Invalid ASF field"},
        {"typed genre", R"({"genre":"Rock"})", "Scoped/non-text native ASF values are read only"},
        {"duplicate custom", R"({"__custom":{"Mood":["a"],"MOOD":["b"]}})", "Reserved/duplicate ASF custom name"},
        {"reserved custom", R"({"__custom":{"wm/genre":["a"]}})", "Reserved/duplicate ASF custom name"},
        {"title too long for its string", "{\"title\":\"" + bigTitle + "\"}", "ASF content string exceeds WORD length"},
        {"artwork not an array", R"({"__artwork":{}})", "Artwork must be an array"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MemoryStream m;
        m.data = plain;
        EXPECT_EQ(errorOf(testing::runOnMemory(m, &c.request)), c.error);
        EXPECT_EQ(m.data, plain);
        EXPECT_EQ(writes(m), 0u);
    }
    const EditCase kReadOnly[] = {
        {"unchanged field passes", R"({"title":"Song"})", ""},
        {"field change", R"({"title":"New"})", "Protected/unmodeled ASF is read only"},
        {"custom change", R"({"__custom":{"Mood":["a"]}})", "ASF is read only"},
        {"artwork change", R"({"__artwork":[{"mime":"image/png"}]})", "ASF native artwork is read only"},
    };
    for (const auto& c : kReadOnly) {
        SCOPED_TRACE(c.name);
        MemoryStream m;
        m.data = readOnly;
        const Value doc = testing::runOnMemory(m, &c.request);
        if (c.error.empty()) {
            EXPECT_EQ(doc.value("ok", false), true) << doc.dump();
        } else {
            EXPECT_EQ(errorOf(doc), c.error);
        }
        EXPECT_EQ(writes(m), 0u);
    }
}

TEST(AsfEdit, WritesOnlyWhatChangedAndReadsBack)
{
    const std::string original = file({content({utf16("Song"), "", "", "", ""}),
                                       attributes(kExtendedGuid, {descriptor("WM/Genre", 0, utf16("Pop"))})});
    {
        SCOPED_TRACE("unchanged document");
        MemoryStream m;
        m.data = original;
        const std::string request = R"({"title":"Song","genre":"Pop","__values":{"artist":[]}})";
        const Value doc = testing::runOnMemory(m, &request);
        EXPECT_EQ(doc, inspectBytes(original));
        EXPECT_EQ(writes(m), 0u);
    }
    {
        SCOPED_TRACE("two titles gain a header extension");
        MemoryStream m;
        m.data = original;
        const std::string request = R"({"__values":{"title":["One","Two"]},"genre":""})";
        const Value doc = testing::runOnMemory(m, &request);
        ASSERT_EQ(doc.value("ok", false), true) << doc.dump();
        EXPECT_EQ(doc["multiple"]["title"], Value::parse(R"(["One","Two"])"));
        EXPECT_EQ(doc["fields"]["genre"], "");
        EXPECT_EQ(doc["warnings"], Value::parse(R"(["title: multiple values; use Values to retain every entry"])"));
        // Header object count grew by one, and the stated file size follows.
        const std::string& d = m.data;
        EXPECT_EQ(static_cast<unsigned char>(d[24]), 4);
        EXPECT_NE(d.find(kExtensionGuid), std::string::npos);
        EXPECT_NE(d.find(kExtensionReserved), std::string::npos);
        EXPECT_EQ(d.substr(d.size() - 40), std::string(40, '\x11'));
        EXPECT_EQ(inspectBytes(d)["sourceReadOnly"], false);
    }
    {
        SCOPED_TRACE("long album goes to the library");
        MemoryStream m;
        m.data = original;
        const std::string album(33'000, 'a');
        const std::string request = "{\"album\":\"" + album + "\"}";
        const Value doc = testing::runOnMemory(m, &request);
        ASSERT_EQ(doc.value("ok", false), true) << doc.dump().substr(0, 300);
        EXPECT_EQ(doc["fields"]["album"].get<std::string>().size(), album.size());
        std::size_t stored = 0;
        for (const auto& r : doc["raw"])
            if (r["key"] == "WM/AlbumTitle" && r["size"] == 66'002)
                ++stored;
        EXPECT_EQ(stored, 1u);
    }
}

class AsfFiles : public testing::MediaFiles {};

TEST_F(AsfFiles, WmaTitleEditReadsBackInFfprobeAndMutagen)
{
    const std::string python = testing::mutagenPython();
    if (python.empty())
        GTEST_SKIP() << "python3-mutagen is missing";
    const auto wma = tone("tone.wma", "-c:a wmav2 -metadata title=Before -metadata genre=Folk");
    ASSERT_TRUE(testing::fs::exists(wma));
    const auto copy = dir / "copy.wma";
    testing::fs::copy_file(wma, copy);
    const std::string audio = testing::audioHash(copy);
    const Value before = testing::runOnFile(copy, nullptr);
    ASSERT_EQ(before.value("ok", false), true) << before.dump();
    EXPECT_EQ(before["fields"]["title"], "Before");
    EXPECT_EQ(before["fields"]["genre"], "Folk");
    const std::string request = R"({"title":"Après — the new title","__custom":{"KARAOKE_PROVIDER":["SF"]}})";
    const Value after = testing::runOnFile(copy, &request);
    ASSERT_EQ(after.value("ok", false), true) << after.dump();
    EXPECT_EQ(after["fields"]["title"], "Après — the new title");
    EXPECT_EQ(after["sourceReadOnly"], false);
    const std::string q = testing::shellQuote(copy.string());
    EXPECT_EQ(testing::capture("ffprobe -v error -show_entries format_tags=title -of default=nw=1:nk=1 " + q),
              "Après — the new title\n");
    EXPECT_EQ(testing::capture(python + " -c 'import sys, mutagen; f = mutagen.File(sys.argv[1]); "
                                        "print(f[\"Title\"][0], f[\"KARAOKE_PROVIDER\"][0], f[\"WM/Genre\"][0])' " + q),
              "Après — the new title SF Folk\n");
    EXPECT_EQ(testing::capture("(ffmpeg -v error -i " + q + " -f null - 2>&1)"), "");
    EXPECT_EQ(testing::audioHash(copy), audio);
}

TEST(AsfSamples, SharedWmaFilesAreReadOrRefused)
{
    const testing::fs::path root(FENK_SOURCE_DIR "/../shared/testdata");
    std::size_t read = 0;
    std::size_t seen = 0;
    for (const char* folder : {"tag-samples-taglib", "tag-samples-mutagen"}) {
        if (!testing::fs::is_directory(root / folder))
            continue;
        for (const auto& entry : testing::fs::directory_iterator(root / folder)) {
            if (entry.path().extension() != ".wma")
                continue;
            SCOPED_TRACE(entry.path().string());
            ++seen;
            const Value doc = testing::runOnFile(entry.path(), nullptr);
            ASSERT_TRUE(doc.is_object());
            if (doc.value("ok", false)) {
                ++read;
                EXPECT_EQ(doc["customNameStyle"], "asf");
                EXPECT_EQ(doc["fields"].size(), 22u);
            } else {
                EXPECT_NE(errorOf(doc), media::kAdapterFailed);
            }
        }
    }
    if (seen == 0)
        GTEST_SKIP() << "shared tag samples are absent";
    EXPECT_GT(read, 0u);
}

} // namespace
} // namespace fenk_tagloom
