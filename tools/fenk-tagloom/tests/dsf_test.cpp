#include "dsf.h"

#include "bytes.h"
#include "dsd_builder.h"
#include "stream_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fenk_tagloom {
namespace {

namespace fs = std::filesystem;
using structured::Value;
using testing::DsfHeader;
using testing::dsfFile;
using testing::id3Tag;
using testing::textFrame24;

struct Answer {
    Value doc;
    std::string bytes;
};

Answer run(const std::string& file, const std::optional<std::string>& request)
{
    testing::MemoryStream m;
    m.data = file;
    Value doc = testing::runOnMemory(m, request ? &*request : nullptr);
    return {doc, m.data};
}

std::string errorOf(const Value& doc)
{
    return doc.is_object() && doc.contains("error") ? doc["error"].get<std::string>() : std::string();
}

DsfHeader with(void (*change)(DsfHeader&))
{
    DsfHeader h;
    change(h);
    return h;
}

struct InspectCase {
    const char* name;
    std::string file;
    std::string_view error;
    bool readOnly = false;
    std::vector<std::string> warnings = {};
};

TEST(DsfSource, InspectionRows)
{
    const std::string titled = id3Tag(4, textFrame24("TIT2", "Song"));
    const std::string plain = dsfFile({}, "");
    std::string shortHeader = plain.substr(0, 91);
    std::string badChunk = plain;
    badChunk[28] = 'F';
    std::string hugeData = plain;
    hugeData.replace(84, 8, testing::le(plain.size() - 80 + 1, 8));
    const InspectCase kCases[] = {
        {"no metadata and nothing after the data", plain, "", false, {}},
        {"one extra byte after the data", dsfFile({}, "", -1, -1, "x"), "", true, {std::string(dsf::kForeignBytes)}},
        {"declared size differs", dsfFile({}, "", -1, 5), "", true, {std::string(dsf::kSizeMismatch)}},
        {"channel type 5 with four channels", dsfFile(with([](DsfHeader& h) { h.channelType = 5; h.channels = 4; }), ""),
         "", false, {}},
        {"channel type 5 with five channels",
         dsfFile(with([](DsfHeader& h) { h.channelType = 5; h.channels = 5; }), ""), "", true,
         {std::string(dsf::kChannelType)}},
        {"format version 2", dsfFile(with([](DsfHeader& h) { h.version = 2; }), ""), "", true,
         {std::string(dsf::kVersionReserved)}},
        {"32769 samples need two blocks", dsfFile(with([](DsfHeader& h) { h.samples = 32'769; }), ""), "", false, {}},
        {"a tag the pointer references", dsfFile({}, titled), "", false, {}},
        {"zero padding after the tag", dsfFile({}, titled + std::string(20, '\0')), "", false, {}},
        {"a non-zero byte after the tag", dsfFile({}, titled + std::string(3, '\0') + "x"), "", true,
         {std::string(dsf::kTrailing)}},
        {"a v2.2 tag is read by the legacy reader",
         dsfFile({}, id3Tag(2, "TT2" + std::string("\0\0\x05\0Song", 8))), "", true,
         {std::string(dsf::kLegacyWarning)}},
        {"91 bytes", shortHeader, dsf::kSizeBounds},
        {"fmt id misspelt", badChunk, dsf::kChunkHeaders},
        {"block size 2048", dsfFile(with([](DsfHeader& h) { h.block = 2048; }), ""), dsf::kAudioDescription},
        {"bits per sample 4", dsfFile(with([](DsfHeader& h) { h.bits = 4; }), ""), dsf::kAudioDescription},
        {"seven channels", dsfFile(with([](DsfHeader& h) { h.channels = 7; }), ""), dsf::kAudioDescription},
        {"rate above 50 MHz", dsfFile(with([](DsfHeader& h) { h.rate = 50'000'001; }), ""), dsf::kAudioDescription},
        {"data chunk beyond the stream", hugeData, dsf::kDataExtent},
        {"sample count disagrees with the data size",
         dsfFile(with([](DsfHeader& h) { h.samples = 32'768; }), "").replace(64, 8, testing::le(65'537, 8)),
         dsf::kPaddedSize},
        {"pointer inside the audio", dsfFile({}, titled, 100), dsf::kPointer},
        {"pointer nine bytes before the end", dsfFile({}, std::string(9, '\0'), 92 + 4096), dsf::kPointer},
        {"pointer to bytes that are no tag", dsfFile({}, std::string(12, 'x')), dsf::kNotId3},
        {"a tag longer than the region", dsfFile({}, titled.substr(0, titled.size() - 1)), dsf::kTruncatedId3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto a = run(c.file, std::nullopt);
        ASSERT_TRUE(a.doc.is_object());
        EXPECT_EQ(errorOf(a.doc), c.error);
        EXPECT_EQ(a.bytes, c.file);
        if (!c.error.empty())
            continue;
        EXPECT_EQ(a.doc["format"], "Dsf");
        EXPECT_EQ(a.doc["tagType"], "Id3v2");
        EXPECT_EQ(a.doc["sourceReadOnly"], c.readOnly);
        EXPECT_EQ(a.doc["artworkWritable"], !c.readOnly);
        EXPECT_FALSE(a.doc.contains("audioOffset"));
        std::vector<std::string> warnings;
        for (const auto& w : a.doc["warnings"])
            warnings.push_back(w.get<std::string>());
        EXPECT_EQ(warnings, c.warnings);
        if (c.readOnly) {
            EXPECT_EQ(a.doc["writableFields"], Value::array());
            EXPECT_EQ(a.doc["customWritable"], false);
        }
    }
}

struct EditCase {
    const char* name;
    std::string file;
    std::string request;
    std::string_view error;
    bool writes;
};

TEST(DsfEdit, EditRows)
{
    const std::string titled = dsfFile({}, id3Tag(4, textFrame24("TIT2", "Song")));
    const std::string foreign = dsfFile({}, "", -1, -1, "x");
    const EditCase kCases[] = {
        {"edits that are an array", titled, "[]", dsf::kEditsObject, false},
        {"an empty edit writes nothing", titled, "{}", "", false},
        {"repeating the title writes nothing", titled, R"({"title":"Song"})", "", false},
        {"repeating values on read-only metadata is accepted", foreign, R"({"title":""})", "", false},
        {"a title change on read-only metadata", foreign, R"({"title":"New"})", dsf::kReadOnly, false},
        {"comment is no value field", titled, R"({"__values":{"comment":["x"]}})", dsf::kUnknownValue, false},
        {"values that are no object", titled, R"({"__values":[]})", dsf::kValueObjects, false},
        {"lyrics that are no array", titled, R"({"__lyrics":{}})", dsf::kLyricsArray, false},
        {"chapters that are no array", titled, R"({"__chapters":1})", dsf::kChaptersArray, false},
        {"an unknown field", titled, R"({"mood":"x"})", dsf::kUnknownField, false},
        {"a field that is no text", titled, R"({"title":5})", dsf::kUnknownField, false},
        {"a title change", titled, R"({"title":"New"})", "", true},
        {"an album on a file without metadata", dsfFile({}, ""), R"({"album":"Record"})", "", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto a = run(c.file, c.request);
        ASSERT_TRUE(a.doc.is_object());
        EXPECT_EQ(errorOf(a.doc), c.error);
        EXPECT_EQ(a.bytes != c.file, c.writes);
        if (!c.writes)
            continue;
        // The samples and everything before the tag stay in place.
        EXPECT_EQ(a.bytes.substr(28, 92 + 4096 - 28), c.file.substr(28, 92 + 4096 - 28));
        EXPECT_EQ(testing::le(a.bytes.size(), 8), a.bytes.substr(12, 8));
        EXPECT_EQ(testing::le(92 + 4096, 8), a.bytes.substr(20, 8));
        const auto fresh = run(a.bytes, std::nullopt);
        EXPECT_EQ(fresh.doc, a.doc);
        const Value edit = Value::parse(c.request);
        for (auto it = edit.begin(); it != edit.end(); ++it)
            EXPECT_EQ(a.doc["fields"][it.key()], it.value());
    }
}

TEST(DsfEdit, ZeroPaddingStaysBehindTheNewTag)
{
    const std::string file = dsfFile({}, id3Tag(4, textFrame24("TIT2", "Song")) + std::string(32, '\0'));
    const auto a = run(file, std::string(R"({"title":"Longer title"})"));
    ASSERT_EQ(errorOf(a.doc), "");
    const std::string tag = id3Tag(4, textFrame24("TIT2", "Longer title"));
    EXPECT_EQ(a.bytes.substr(92 + 4096, 10), tag.substr(0, 3) + a.bytes.substr(92 + 4096 + 3, 7));
    EXPECT_EQ(a.bytes.substr(a.bytes.size() - 32), std::string(32, '\0'));
    EXPECT_EQ(a.doc["fields"]["title"], "Longer title");
}

// Title edits on copies of real and built files, read back by mutagen.
TEST(DsfEdit, TitleReadsBackWithMutagen)
{
    const std::string python = testing::mutagenPython();
    if (python.empty())
        GTEST_SKIP() << "mutagen is absent (scripts/setup installs python3-mutagen)";
    char pattern[] = "/tmp/fenk-tagloom-dsf-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    std::vector<fs::path> files;
    const fs::path built = dir / "built.dsf";
    testing::writeBytes(built, dsfFile(with([](DsfHeader& h) { h.channels = 2; h.channelType = 2; }), ""));
    files.push_back(built);
    const fs::path samples = fs::path(FENK_SOURCE_DIR) / ".." / "shared" / "testdata" / "tag-samples-mutagen";
    for (const char* name : {"2822400-1ch-0s-silence.dsf", "5644800-2ch-s01-silence.dsf"})
        if (fs::exists(samples / name)) {
            fs::copy_file(samples / name, dir / name);
            files.push_back(dir / name);
        }
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string before = testing::contents(file);
        const std::uint64_t dataEnd = 80 + bytes::le64(before, 84);
        const std::string request = R"({"title":"Fenk title \u00e9"})";
        const Value inspected = testing::runOnFile(file, nullptr);
        const Value doc = testing::runOnFile(file, &request);
        if (inspected["ok"] != true || inspected["sourceReadOnly"] == true) {
            // Refused or read-only files stay byte for byte.
            EXPECT_EQ(doc["ok"], false);
            EXPECT_EQ(testing::contents(file), before);
            continue;
        }
        ASSERT_EQ(doc["ok"], true) << doc.dump();
        const std::string after = testing::contents(file);
        EXPECT_EQ(after.substr(28, dataEnd - 28), before.substr(28, dataEnd - 28));
        EXPECT_EQ(testing::mutagenTitle(python, file, "DSF"), "Fenk title \xc3\xa9");
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace fenk_tagloom
