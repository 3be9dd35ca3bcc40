// CAF files made by ffmpeg, inspected and edited on copies through the media
// entry over real files, and read back with ffprobe.

#include "caf.h"

#include "media_fixture.h"
#include "stream_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fenk_tagloom {
namespace {

namespace fs = std::filesystem;
using structured::Value;
using testing::capture;
using testing::contents;
using testing::run;
using testing::shellQuote;

std::string errorOf(const Value& doc)
{
    return doc.is_object() && doc.contains("error") ? doc["error"].get<std::string>() : std::string();
}

std::uint64_t be64(const std::string& b, std::size_t at)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// The whole "data" chunk, header included, found without the adapter.
std::string dataChunk(const std::string& file)
{
    std::size_t pos = 8;
    while (file.size() - pos >= 12) {
        const std::uint64_t declared = be64(file, pos + 4);
        const std::uint64_t size = declared == ~std::uint64_t{0} ? file.size() - pos - 12 : declared;
        if (file.compare(pos, 4, "data") == 0)
            return file.substr(pos, 12 + size);
        pos += 12 + size;
    }
    return {};
}

// The chunk types in file order, also found without the adapter.
std::vector<std::string> chunkTypes(const std::string& file)
{
    std::vector<std::string> out;
    std::size_t pos = 8;
    while (file.size() - pos >= 12) {
        const std::uint64_t declared = be64(file, pos + 4);
        out.push_back(file.substr(pos, 4));
        pos += 12 + (declared == ~std::uint64_t{0} ? file.size() - pos - 12 : declared);
    }
    return out;
}

Value probedTags(const fs::path& file)
{
    const std::string out = capture("ffprobe -v error -show_entries format_tags -of json " + shellQuote(file.string()));
    const Value doc = Value::parse(out, nullptr, false);
    if (doc.is_discarded() || !doc.contains("format") || !doc["format"].contains("tags"))
        return Value::object();
    return doc["format"]["tags"];
}

std::string packetHash(const fs::path& file)
{
    return capture("ffmpeg -v error -i " + shellQuote(file.string()) + " -map 0:a -c copy -f md5 -");
}

class CafFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::haveTool("ffmpeg") || !testing::haveTool("ffprobe"))
            GTEST_SKIP() << "ffmpeg is missing (scripts/setup installs it)";
        char pattern[] = "/tmp/fenk-tagloom-caf-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        if (!dir.empty())
            fs::remove_all(dir);
    }

    // One second of a sine tone; the empty result when ffmpeg cannot write
    // the codec into CAF.
    fs::path made(const std::string& name, const std::string& args)
    {
        const fs::path out = dir / name;
        if (!run("ffmpeg -v error -y -f lavfi -i sine=d=1 " + args + " " + shellQuote(out.string())))
            return {};
        return out;
    }

    fs::path copied(const fs::path& from, const std::string& name)
    {
        const fs::path to = dir / name;
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        return to;
    }

    fs::path dir;
};

TEST_F(CafFiles, EditsReadBackWithFfprobeAndKeepTheAudio)
{
    struct Case {
        const char* name;
        std::string args;
    };
    const Case kCases[] = {
        {"16-bit PCM", "-c:a pcm_s16le"},
        {"ALAC with a packet table after the audio", "-c:a alac"},
        {"MP3 with variable packets", "-c:a libmp3lame"},
        {"A-law", "-c:a pcm_alaw"},
    };
    int edited = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path source =
            made(std::string("source-") + std::to_string(edited) + ".caf",
                 c.args + " -metadata title=Hello -metadata artist=Band");
        if (source.empty()) {
            ADD_FAILURE() << "ffmpeg could not write " << c.args;
            continue;
        }
        const Value seen = testing::runOnFile(source, nullptr);
        ASSERT_EQ(errorOf(seen), "");
        EXPECT_EQ(seen["fields"]["title"], "Hello");
        EXPECT_EQ(seen["fields"]["artist"], "Band");
        EXPECT_EQ(seen["sourceReadOnly"], false);
        ASSERT_FALSE(seen["custom"].empty());
        EXPECT_EQ(seen["custom"][0]["key"], "encoder");

        const fs::path copy = copied(source, "copy-" + std::to_string(edited++) + ".caf");
        const std::string before = contents(copy);
        const std::string hashBefore = packetHash(copy);
        ASSERT_FALSE(hashBefore.empty());
        const std::string request =
            R"({"title":"Edited title","__values":{"artist":["First","Second"]},)"
            R"("__custom":{"KARAOKE_PROVIDER":["SBI"]}})";
        const Value doc = testing::runOnFile(copy, &request);
        ASSERT_EQ(errorOf(doc), "");
        EXPECT_EQ(doc["fields"]["title"], "Edited title");
        EXPECT_EQ(doc["multiple"]["artist"], Value::parse(R"(["First","Second"])"));
        const std::string after = contents(copy);
        EXPECT_NE(after, before);
        EXPECT_EQ(chunkTypes(after), chunkTypes(before));
        EXPECT_TRUE(dataChunk(after) == dataChunk(before));
        EXPECT_EQ(packetHash(copy), hashBefore);
        EXPECT_EQ(testing::audioHash(copy), testing::audioHash(source));
        const Value tags = probedTags(copy);
        EXPECT_EQ(tags.value("title", ""), "Edited title");
        EXPECT_EQ(tags.value("artist", ""), "First,Second");
        EXPECT_EQ(tags.value("KARAOKE_PROVIDER", ""), "SBI");
        EXPECT_EQ(tags.value("encoder", ""), probedTags(source).value("encoder", "?"));

        // The same edit again finds nothing to change and writes nothing.
        const Value again = testing::runOnFile(copy, &request);
        EXPECT_EQ(again, doc);
        EXPECT_TRUE(contents(copy) == after);

        // A shorter title moves the chunks behind the information back.
        const std::string shorter = R"({"title":"T","__custom":{"KARAOKE_PROVIDER":[]}})";
        ASSERT_EQ(errorOf(testing::runOnFile(copy, &shorter)), "");
        EXPECT_LT(contents(copy).size(), after.size());
        EXPECT_TRUE(dataChunk(contents(copy)) == dataChunk(before));
        EXPECT_EQ(packetHash(copy), hashBefore);
        const Value shortTags = probedTags(copy);
        EXPECT_EQ(shortTags.value("title", ""), "T");
        EXPECT_FALSE(shortTags.contains("KARAOKE_PROVIDER"));
    }
}

TEST_F(CafFiles, InformationInsertedIntoAFileWithoutOne)
{
    const fs::path source = made("plain.caf", "-c:a pcm_s16le -map_metadata -1 -fflags +bitexact");
    ASSERT_FALSE(source.empty());
    const std::string before = contents(source);
    ASSERT_EQ(chunkTypes(before), (std::vector<std::string>{"desc", "chan", "data"}));
    const Value seen = testing::runOnFile(source, nullptr);
    ASSERT_EQ(errorOf(seen), "");
    EXPECT_EQ(seen["raw"], Value::array());
    EXPECT_EQ(seen["writableFields"].size(), 22u);

    const fs::path copy = copied(source, "copy.caf");
    const std::string request = R"({"title":"New song","artist":"Singer","track":"4"})";
    const Value doc = testing::runOnFile(copy, &request);
    ASSERT_EQ(errorOf(doc), "");
    const std::string after = contents(copy);
    EXPECT_EQ(chunkTypes(after), (std::vector<std::string>{"desc", "chan", "info", "data"}));
    EXPECT_TRUE(dataChunk(after) == dataChunk(before));
    EXPECT_EQ(testing::audioHash(copy), testing::audioHash(source));
    const Value tags = probedTags(copy);
    EXPECT_EQ(tags.value("title", ""), "New song");
    EXPECT_EQ(tags.value("artist", ""), "Singer");
    EXPECT_EQ(tags.value("track number", ""), "4");
    const Value again = testing::runOnFile(copy, &request);
    EXPECT_EQ(again, doc);
    EXPECT_TRUE(contents(copy) == after);
}

TEST_F(CafFiles, RefusalsLeaveTheFileAlone)
{
    const fs::path source = made("source.caf", "-c:a alac -metadata title=Hello -metadata date=2001");
    ASSERT_FALSE(source.empty());
    struct Case {
        const char* name;
        std::string request;
        std::string_view error;
        bool readOnlyCopy;
    };
    const Case kCases[] = {
        {"edits that are no object", "[1]", caf::kEditsObject, false},
        {"an unknown member", R"({"mood":"x"})", caf::kUnknownEdit, false},
        {"a picture", R"({"__artwork":[{"mime":"image/png"}]})", caf::kNoPictures, false},
        {"a field that is no text", R"({"title":5})", caf::kFieldsStrings, false},
        {"values of a single field", R"({"__values":{"year":["1999"]}})", caf::kUnknownMulti, false},
        {"a custom name without upper case", R"({"__custom":{"karaoke":["x"]}})", caf::kCustomName, false},
        {"a list value holding a comma", R"({"title":"A,B"})", caf::kCommas, false},
        {"a custom error after a valid field edit", R"({"artist":"X","__custom":{"ISRC":["x"]}})", caf::kCustomName,
         false},
        {"a change on a file with unknown flags", R"({"title":"Other"})", caf::kReadOnly, true},
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path copy = copied(source, "refused-" + std::to_string(n++) + ".caf");
        if (c.readOnlyCopy) {
            std::string bytes = contents(copy);
            bytes[7] = '\x01';
            testing::store(copy, bytes);
        }
        const std::string before = contents(copy);
        const Value doc = testing::runOnFile(copy, &c.request);
        EXPECT_EQ(doc.value("ok", true), false);
        EXPECT_EQ(errorOf(doc), c.error);
        EXPECT_TRUE(contents(copy) == before);
    }
    // The year ffmpeg stored under "date" is edited under that key.
    const fs::path copy = copied(source, "dated.caf");
    const std::string request = R"({"year":"2002"})";
    const Value doc = testing::runOnFile(copy, &request);
    ASSERT_EQ(errorOf(doc), "");
    EXPECT_EQ(doc["fields"]["year"], "2002");
    EXPECT_EQ(probedTags(copy).value("date", ""), "2002");
    EXPECT_FALSE(probedTags(copy).contains("year"));
}

} // namespace
} // namespace fenk_tagloom
