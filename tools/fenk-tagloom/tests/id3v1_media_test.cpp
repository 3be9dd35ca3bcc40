// ID3v1 tails written by ffmpeg's MP3 muxer, read by the inspection and
// rebuilt by the sync review; mutagen reads the tails the sync builds.

#include "id3v1.h"

#include "entry_call.h"
#include "lib.h"
#include "structured.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace fenk_tagloom {
namespace {

namespace fs = std::filesystem;
using namespace fenk_tagloom::testing;
using structured::Value;

bool ffmpegPresent()
{
    return std::system("ffmpeg -hide_banner -loglevel error -f lavfi -i anullsrc -t 0.01 -c:a libmp3lame -f null - "
                       ">/dev/null 2>&1")
           == 0;
}

using Metadata = std::vector<std::pair<std::string, std::string>>;

// A short silent MP3 with an ID3v1 tail of the given metadata; its last 128
// bytes. Values hold no single quote.
std::string ffmpegTail(const fs::path& dir, const std::string& name, const Metadata& metadata)
{
    const fs::path file = dir / (name + ".mp3");
    std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i anullsrc=r=44100:cl=mono -t 0.1 "
                          "-c:a libmp3lame -write_id3v1 1";
    for (const auto& [key, value] : metadata)
        command += " -metadata '" + key + "=" + value + "'";
    command += " '" + file.string() + "' 2>&1";
    const std::string said = commandOutput(command);
    EXPECT_EQ(said, "") << command;
    const std::string bytes = contents(file);
    return bytes.size() >= 128 ? bytes.substr(bytes.size() - 128) : std::string();
}

Delivery call(std::string_view tail, const std::string& plan)
{
    Delivery d;
    fenk_tagloom_id3v1(bytePointer(tail), tail.size(), bytePointer(plan), plan.size(), collectDelivery, &d);
    EXPECT_EQ(d.calls, 1);
    return d;
}

struct Expected {
    std::string version;
    std::string title, artist, album, year, comment, track, genre;
    int genreCode;
    std::vector<std::string> warnings;
};

TEST(Id3v1Media, FfmpegTailsInspected)
{
    if (!ffmpegPresent())
        GTEST_SKIP() << "ffmpeg with libmp3lame is absent; ffmpeg-written tails not checked";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    struct Case {
        const char* name;
        Metadata metadata;
        Expected want;
    };
    const Case kCases[] = {
        {"every field and a track: version 1.1",
         {{"title", "Hello World"}, {"artist", "Some Band"}, {"album", "An Album"}, {"date", "1999"},
          {"comment", "Nice"}, {"track", "7"}, {"genre", "Rock"}},
         {"1.1", "Hello World", "Some Band", "An Album", "1999", "Nice", "7", "Rock", 17, {}}},
        {"no track: a 30-byte comment makes version 1.0",
         {{"title", "T"}, {"comment", thirty}, {"genre", "Psybient"}},
         {"1.0", "T", "", "", "", thirty, "", "Psybient", 191, {}}},
        {"values longer than 30 bytes are cut by the writer",
         {{"title", thirty + "456789"}, {"artist", thirty + "XYZ"}, {"album", "A"}},
         {"1.0", thirty, thirty, "A", "", "", "", "", 255, {}}},
        {"a date is cut to its year, a track to its number",
         {{"date", "2020-05-01"}, {"track", "3/12"}, {"genre", "Rock \xE2\x80\x99n\xE2\x80\x99 Roll"}},
         {"1.1", "", "", "", "2020", "", "3", "", 255, {}}},
        {"an unknown genre name is written as 255", {{"title", "x"}, {"genre", "No Such Genre"}},
         {"1.0", "x", "", "", "", "", "", "", 255, {}}},
        {"genre names match without regard to case", {{"genre", "hard rock"}},
         {"1.0", "", "", "", "", "", "", "Hard Rock", 79, {}}},
        {"UTF-8 bytes from the writer read as Latin-1", {{"title", "H\xC3\xA9llo"}, {"artist", "Dots\xE2\x80\xA6"}},
         {"1.0", "H\u00C3\u00A9llo", "Dots\u00E2\u0080\u00A6", "", "", "", "", "", 255,
          {"artist: control-range bytes may use a legacy code page; decoded as Latin-1"}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string tail = ffmpegTail(dir.path, "inspect", c.metadata);
        ASSERT_EQ(tail.substr(0, 3), "TAG");
        const auto inspected = id3v1::inspect(tail);
        ASSERT_TRUE(inspected.ok());
        const Value& d = inspected.value;
        EXPECT_EQ(d["present"], true);
        EXPECT_EQ(d["version"], c.want.version);
        EXPECT_EQ(d["fields"]["title"], c.want.title);
        EXPECT_EQ(d["fields"]["artist"], c.want.artist);
        EXPECT_EQ(d["fields"]["album"], c.want.album);
        EXPECT_EQ(d["fields"]["year"], c.want.year);
        EXPECT_EQ(d["fields"]["comment"], c.want.comment);
        EXPECT_EQ(d["fields"]["track"], c.want.track);
        EXPECT_EQ(d["fields"]["genre"], c.want.genre);
        EXPECT_EQ(d["genreCode"], c.want.genreCode);
        EXPECT_EQ(d["warnings"].get<std::vector<std::string>>(), c.want.warnings);

        // What was read builds the same 128 bytes again.
        Value plan = Value::object();
        plan["action"] = "sync";
        plan["version"] = d["version"];
        plan["fields"] = d["fields"];
        const Delivery rebuilt = call(tail, plan.dump());
        EXPECT_EQ(Value::parse(rebuilt.document)["ready"], true) << rebuilt.document;
        EXPECT_EQ(rebuilt.raw, tail);
    }
}

// The values handed to ffmpeg, reviewed as sync sources: what does not fit is
// unresolved until a choice names the cut ffmpeg made silently.
TEST(Id3v1Media, SyncOfTheWritersSourcesAgainstItsTails)
{
    if (!ffmpegPresent())
        GTEST_SKIP() << "ffmpeg with libmp3lame is absent; ffmpeg-written tails not checked";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string longTitle = "abcdefghijklmnopqrstuvwxyz0123456789";
    struct Case {
        const char* name;
        Metadata metadata;   // ffmpeg's names; "date" is the year
        std::string extra;   // plan members besides action and fields
        std::string issues;  // empty when the sync must equal ffmpeg's tail
    };
    const Case kCases[] = {
        {"a 36-byte title", {{"title", longTitle}}, R"("version":"1.0")",
         R"([{"field":"title","reasons":["Text exceeds 30 bytes; choose Truncate or an explicit replacement"]}])"},
        {"a 36-byte title truncated", {{"title", longTitle}}, R"("version":"1.0","resolutions":{"title":["truncate"]})",
         ""},
        {"a 30-byte album fits", {{"album", longTitle.substr(0, 30)}}, R"("version":"1.0")", ""},
        {"a 29-byte comment with a track", {{"comment", longTitle.substr(0, 29)}, {"track", "2"}}, "",
         R"([{"field":"comment","reasons":["Text exceeds 28 bytes; choose Truncate or an explicit replacement"]}])"},
        {"a 29-byte comment with a track truncated", {{"comment", longTitle.substr(0, 29)}, {"track", "2"}},
         R"("resolutions":{"comment":["truncate"]})", ""},
        {"a 28-byte comment with a track fits", {{"comment", longTitle.substr(0, 28)}, {"track", "2"}}, "", ""},
        {"a full date", {{"date", "2020-05-01"}}, R"("version":"1.0")",
         R"([{"field":"year","reasons":["Only a four-digit year fits; choose Year Only or an explicit replacement"]}])"},
        {"a full date with Year Only", {{"date", "2020-05-01"}}, R"("version":"1.0","resolutions":{"year":["year"]})",
         ""},
        {"a track with its total", {{"track", "3/12"}}, "",
         R"([{"field":"track","reasons":["Track must be blank or 1–255 in v1.1; choose Number Only or an explicit replacement"]}])"},
        {"a track with its total and Number Only", {{"track", "3/12"}}, R"("resolutions":{"track":["track"]})", ""},
        {"a genre name", {{"genre", "Drum & Bass"}}, R"("version":"1.0")", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string tail = ffmpegTail(dir.path, "sync", c.metadata);
        Value fields = Value::object();
        for (const char* name : {"title", "artist", "album", "year", "comment", "track", "genre"})
            fields[name] = "";
        for (const auto& [key, value] : c.metadata)
            fields[key == "date" ? "year" : key] = value;
        std::string plan = R"({"action":"sync","fields":)" + fields.dump();
        if (!c.extra.empty())
            plan += "," + c.extra;
        plan += "}";
        const Delivery d = call(tail, plan);
        const Value document = Value::parse(d.document);
        ASSERT_EQ(document["ok"], true) << d.document;
        EXPECT_EQ(document["removedBytes"], 128);
        if (c.issues.empty()) {
            EXPECT_EQ(document["issues"].dump(), "[]");
            EXPECT_EQ(d.raw, tail);
        } else {
            EXPECT_EQ(document["issues"].dump(), c.issues);
            EXPECT_TRUE(d.rawNull);
        }
    }
}

TEST(Id3v1Media, MutagenReadsSyncedTails)
{
    if (!mutagenPresent())
        GTEST_SKIP() << "system python3 with mutagen is absent; mutagen read-back skipped";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    struct Case {
        const char* name;
        std::string fields;
        std::string version;
        std::string mutagen;  // the frames mutagen reads, sorted
    };
    const Case kCases[] = {
        {"Latin-1 text, a track and genre 78",
         R"({"title":"Caf\u00e9","artist":"Band","album":"","year":"1987","comment":"ok","track":"5",)"
         R"("genre":"Rock \u2019n\u2019 Roll"})",
         "1.1", "COMM=ok|TCON=78|TDRC=1987|TIT2=Caf\u00E9|TPE1=Band|TRCK=5|"},
        {"1.0 without a track and genre",
         R"({"title":"T","artist":"","album":"Al","year":"","comment":"Long comment","track":"","genre":""})", "1.0",
         "COMM=Long comment|TALB=Al|TIT2=T|"},
    };
    const std::string script =
        "import sys\n"
        "from mutagen.id3._id3v1 import ParseID3v1\n"
        "frames = ParseID3v1(open(sys.argv[1], \"rb\").read())\n"
        "print(\"\".join(k + \"=\" + str(frames[k].text[0]) + \"|\" for k in sorted(frames)), end=\"\")\n";
    const fs::path scriptFile = dir.path / "read.py";
    std::ofstream(scriptFile) << script;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string plan =
            R"({"action":"sync","version":")" + c.version + R"(","fields":)" + c.fields + "}";
        const Delivery d = call("", plan);
        ASSERT_EQ(d.raw.size(), 128u) << d.document;
        const fs::path tailFile = dir.path / "tail.bin";
        std::ofstream(tailFile, std::ios::binary).write(d.raw.data(), static_cast<std::streamsize>(d.raw.size()));
        EXPECT_EQ(pythonSays("'" + scriptFile.string() + "'", {tailFile}), c.mutagen);
    }
}

} // namespace
} // namespace fenk_tagloom
