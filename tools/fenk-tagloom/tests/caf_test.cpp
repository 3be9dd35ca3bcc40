#include "caf.h"

#include "caf_builder.h"
#include "rich.h"
#include "stream_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace fenk_tagloom {
namespace {

using structured::Value;
using testing::be;
using testing::cafChunk;
using testing::cafData;
using testing::cafDesc;
using testing::CafDescription;
using testing::CafEntries;
using testing::cafFile;
using testing::cafHeader;
using testing::cafInfo;
using testing::cafInfoPayload;
using testing::json;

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

// Appending keeps g++ 12 from a false overlap warning on `"x" + to_string`.
std::string numbered(const char* prefix, int n)
{
    std::string out = prefix;
    out += std::to_string(n);
    return out;
}

std::string errorOf(const Value& doc)
{
    return doc.is_object() && doc.contains("error") ? doc["error"].get<std::string>() : std::string();
}

std::vector<std::string> texts(const Value& array)
{
    std::vector<std::string> out;
    for (const auto& v : array)
        out.push_back(v.get<std::string>());
    return out;
}

std::string described(void (*change)(CafDescription&))
{
    CafDescription d;
    change(d);
    return cafDesc(d);
}

// The Information entries of a file as the walk reads them.
CafEntries entriesOf(const std::string& file)
{
    testing::MemoryStream m;
    m.data = file;
    media::Stream stream{testing::memoryCallback, &m, false};
    auto caf = caf::native(stream);
    EXPECT_TRUE(caf.ok()) << caf.error;
    CafEntries out;
    for (const auto& e : caf.value.info.entries)
        out.emplace_back(e.raw_key, e.raw_value);
    return out;
}

const std::string kPakt = cafChunk("pakt", std::string(24, '\0'));

struct WalkCase {
    const char* name;
    std::string file;
    std::string_view error;
};

TEST(CafWalk, FileRows)
{
    const std::string minimal = cafFile("", cafData(""));
    const auto packetCount = [](std::size_t at) {
        std::string p = std::string(24, '\0');
        p[at] = '\x80';
        return cafChunk("pakt", p);
    };
    std::string manyChunks = cafHeader() + cafDesc();
    for (int i = 0; i < 65'534; ++i)
        manyChunks += cafChunk("free", "");
    const WalkCase kCases[] = {
        {"68 bytes of header, description and a 4-byte data chunk", minimal, ""},
        {"67 bytes", minimal.substr(0, 67), caf::kLengthBounds},
        {"version 0", cafHeader(0, 0) + minimal.substr(8), caf::kHeader},
        {"version 2", cafHeader(0, 2) + minimal.substr(8), caf::kHeader},
        {"data of size -1 covers the rest of the file", cafFile("", cafData(std::string(100, 'x'), -1)), ""},
        {"data first", cafHeader() + cafData(std::string(60, 'x')), caf::kDescriptionFirst},
        {"a 33-byte description first", cafHeader() + cafChunk("desc", std::string(33, '\0')) + cafData(),
         caf::kDescriptionFirst},
        {"a second description", cafFile(cafDesc()), caf::kAmbiguousDescription},
        {"a second description of 16 bytes", cafFile(cafChunk("desc", std::string(16, '\0'))),
         caf::kAmbiguousDescription},
        {"free chunk of size -1", cafFile(cafChunk("free", std::string(20, 'x'), -1)), caf::kNegativeExtent},
        {"data of size -3", cafFile("", cafData(std::string(20, 'x'), -3)), caf::kNegativeExtent},
        {"a chunk one byte longer than the file", cafFile("", cafData("ab", 7)), caf::kTruncatedChunk},
        {"eleven bytes after the last chunk", cafFile("", cafData() + std::string(11, '\0')), caf::kChunkBounds},
        {"65,536 chunks", manyChunks + cafData(), ""},
        {"65,537 chunks", manyChunks + cafChunk("free", "") + cafData(), caf::kChunkBounds},
        {"rate 768000", cafHeader() + described([](CafDescription& d) { d.rate = 768'000.0; }) + cafData(), ""},
        {"rate 768000.5", cafHeader() + described([](CafDescription& d) { d.rate = 768'000.5; }) + cafData(),
         caf::kRateChannels},
        {"rate zero", cafHeader() + described([](CafDescription& d) { d.rate = 0.0; }) + cafData(), caf::kRateChannels},
        {"negative rate", cafHeader() + described([](CafDescription& d) { d.rate = -44'100.0; }) + cafData(),
         caf::kRateChannels},
        {"rate NaN",
         cafHeader() + described([](CafDescription& d) { d.rate = std::numeric_limits<double>::quiet_NaN(); }) +
             cafData(),
         caf::kRateChannels},
        {"rate infinite",
         cafHeader() + described([](CafDescription& d) { d.rate = std::numeric_limits<double>::infinity(); }) +
             cafData(),
         caf::kRateChannels},
        {"subnormal rate passes",
         cafHeader() + described([](CafDescription& d) { d.rate = std::numeric_limits<double>::denorm_min(); }) +
             cafData(),
         ""},
        {"64 channels", cafHeader() + described([](CafDescription& d) { d.channels = 64; }) + cafData(), ""},
        {"65 channels", cafHeader() + described([](CafDescription& d) { d.channels = 65; }) + cafData(),
         caf::kRateChannels},
        {"no channels", cafHeader() + described([](CafDescription& d) { d.channels = 0; }) + cafData(),
         caf::kRateChannels},
        {"data of 3 bytes", cafFile(cafChunk("free", "x"), cafChunk("data", "abc")), caf::kOneData},
        {"two data chunks", cafFile(cafData()), caf::kOneData},
        {"no data chunk", cafHeader() + cafDesc() + cafChunk("free", std::string(20, 'x')), caf::kMissingData},
        {"packet table of 23 bytes", cafFile(cafChunk("pakt", std::string(23, '\0'))), caf::kPacketTable},
        {"two packet tables", cafFile(kPakt + kPakt), caf::kPacketTable},
        {"negative packet count", cafFile(packetCount(0)), caf::kPacketCounts},
        {"negative valid frames", cafFile(packetCount(8)), caf::kPacketCounts},
        {"negative priming frames", cafFile(packetCount(16)), caf::kPacketCounts},
        {"negative remainder frames", cafFile(packetCount(20)), caf::kPacketCounts},
        {"variable packet bytes with a packet table",
         cafHeader() + described([](CafDescription& d) { d.bytesPerPacket = 0; }) + cafData() + kPakt, ""},
        {"variable packet bytes without one",
         cafHeader() + described([](CafDescription& d) { d.bytesPerPacket = 0; }) + cafData(), caf::kVariablePackets},
        {"variable frames without one",
         cafHeader() + described([](CafDescription& d) { d.framesPerPacket = 0; }) + cafData(), caf::kVariablePackets},
        {"information of 3 bytes", cafFile(cafChunk("info", std::string(3, '\0'))), caf::kTruncatedCount},
        {"information of count 0", cafFile(cafChunk("info", std::string(4, '\0'))), ""},
        {"65,537 entries declared", cafFile(cafChunk("info", cafInfoPayload({}, "", 65'537))), caf::kInfoBounds},
        {"more entries declared than present",
         cafFile(cafChunk("info", cafInfoPayload({{"title", "A"}}, "", 2))), caf::kMissingTerminator},
        {"a value without its zero byte",
         cafFile(cafChunk("info", be(1, 4) + std::string("title\0A", 7))), caf::kMissingTerminator},
        {"an empty key", cafFile(cafInfo({{"", "A"}})), caf::kEmptyKey},
        {"information over 16 MiB in total",
         cafFile(cafChunk("info", cafInfoPayload({}, std::string(8'388'608, 'x'))) +
                 cafChunk("info", cafInfoPayload({}, std::string(8'388'605, 'x')))),
         caf::kInfoTooLarge},
        {"information of exactly 16 MiB", cafFile(cafChunk("info", cafInfoPayload({}, std::string(16'777'212, 'x')))),
         ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto a = run(c.file, std::nullopt);
        ASSERT_TRUE(a.doc.is_object());
        EXPECT_EQ(errorOf(a.doc), c.error);
        EXPECT_TRUE(a.bytes == c.file);
        if (c.error.empty()) {
            EXPECT_EQ(a.doc["format"], "Caf");
        }
    }
}

TEST(CafWalk, StreamLengthBounds)
{
    struct Case {
        const char* name;
        std::uint64_t reported;
        int failOp;
        std::string_view error;
    };
    const std::string file = cafFile("", cafData("", -1));
    const Case kCases[] = {
        {"exactly 4 GiB", 4'294'967'296, -1, ""},
        {"one byte over 4 GiB", 4'294'967'297, -1, caf::kLengthBounds},
        {"length query refused", file.size(), 3, caf::kCallerFailed},
        {"seek refused", file.size(), 2, caf::kCallerFailed},
        {"read refused", file.size(), 0, media::kCallerFailed},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        testing::MemoryStream m;
        m.data = file;
        m.reportedLength = c.reported;
        m.failOp = c.failOp;
        media::Stream stream{testing::memoryCallback, &m, false};
        const auto walked = caf::native(stream);
        EXPECT_EQ(walked.error, c.error);
        if (walked.ok()) {
            ASSERT_EQ(walked.value.chunks.size(), 2u);
            EXPECT_EQ(walked.value.chunks[1].size, c.reported - 8 - 44 - 12);
        }
        const int lengthQueries = static_cast<int>(
            std::count_if(m.calls.begin(), m.calls.end(), [](const testing::Call& x) { return x.op == 3; }));
        EXPECT_EQ(lengthQueries, 1);
    }
}

TEST(CafWalk, ModelOfChunksAndEntries)
{
    const std::string info = cafInfo({{"title", "A"}, {"artist", "B"}}, std::string("\0\0pad", 5));
    const std::string file = cafFile(info + cafChunk("free", "xyz") + cafChunk("midi", "m"));
    testing::MemoryStream m;
    m.data = file;
    media::Stream stream{testing::memoryCallback, &m, false};
    const auto walked = caf::native(stream);
    ASSERT_TRUE(walked.ok()) << walked.error;
    const auto& c = walked.value;
    ASSERT_EQ(c.chunks.size(), 5u);
    const std::uint64_t offsets[] = {8, 52, 52 + info.size(), 52 + info.size() + 15, 52 + info.size() + 28};
    const std::uint64_t sizes[] = {32, info.size() - 12, 3, 1, 12};
    const char* kinds[] = {"desc", "info", "free", "midi", "data"};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(kinds[i]);
        EXPECT_EQ(c.chunks[i].offset, offsets[i]);
        EXPECT_EQ(c.chunks[i].size, sizes[i]);
        EXPECT_EQ(be(c.chunks[i].kind, 4), kinds[i]);
    }
    EXPECT_EQ(c.info_index, std::optional<std::size_t>(1));
    ASSERT_EQ(c.info.entries.size(), 2u);
    EXPECT_EQ(c.info.entries[1].raw_key, "artist");
    EXPECT_EQ(c.info.trailing, std::string("\0\0pad", 5));
    EXPECT_TRUE(c.midi);
    EXPECT_FALSE(c.read_only);
    EXPECT_EQ(c.warnings, (std::vector<std::string>{std::string(caf::kMidiWarning), std::string(caf::kPictureWarning)}));
}

TEST(CafWalk, AnotherFileTypeCalledDirectly)
{
    testing::MemoryStream m;
    m.data = "cafe" + cafFile().substr(4);
    media::Stream stream{testing::memoryCallback, &m, false};
    EXPECT_EQ(caf::native(stream).error, caf::kHeader);
}

struct InspectCase {
    const char* name;
    std::string file;
    std::vector<std::string> warnings;
    bool readOnly;
    std::vector<std::string> writable;  // empty: all 22
};

std::vector<std::string> allFields()
{
    std::vector<std::string> out;
    for (const auto& row : caf::kFieldTable)
        out.emplace_back(row.name);
    return out;
}

std::vector<std::string> allBut(std::initializer_list<const char*> gone)
{
    std::vector<std::string> out;
    for (const auto& name : allFields())
        if (std::find(gone.begin(), gone.end(), name) == gone.end())
            out.push_back(name);
    return out;
}

std::vector<std::string> readOnlyWarnings(const std::vector<std::string>& fields)
{
    std::vector<std::string> out;
    for (const auto& f : fields)
        out.push_back(f + std::string(caf::kReadOnlySuffix));
    return out;
}

std::vector<std::string> joinedLists(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(CafInspect, WarningRows)
{
    const std::string picture(caf::kPictureWarning);
    const std::string flagged = cafHeader(1) + cafDesc() + cafInfo({{"title", "A"}, {"title", "B"}}) + cafData();
    const InspectCase kCases[] = {
        {"no information chunk", cafFile(), {picture}, false, allFields()},
        {"unknown file flags, duplicate keys too", flagged,
         joinedLists({std::string(caf::kFlagsWarning), picture}, readOnlyWarnings(allFields())), true, {}},
        {"two information chunks", cafFile(cafInfo({{"title", "A"}}) + cafInfo({{"artist", "B"}})),
         joinedLists({std::string(caf::kMultipleInfoWarning), picture}, readOnlyWarnings(allFields())), true, {}},
        {"duplicate keys", cafFile(cafInfo({{"MOOD_X", "A"}, {"MOOD_X", "B"}})),
         joinedLists({std::string(caf::kEntriesWarning), picture}, readOnlyWarnings(allFields())), true, {}},
        {"a key that is not UTF-8", cafFile(cafInfo({{"\xff", "A"}})),
         joinedLists({std::string(caf::kEntriesWarning), picture}, readOnlyWarnings(allFields())), true, {}},
        {"a value that is not UTF-8", cafFile(cafInfo({{"artist", "\xc3("}})),
         joinedLists({std::string(caf::kEntriesWarning), picture}, readOnlyWarnings(allFields())), true, {}},
        {"a midi chunk", cafFile(cafChunk("midi", "MThd")),
         {std::string(caf::kMidiWarning), picture, "key: native CAF values are read only",
          "bpm: native CAF values are read only"},
         false, allBut({"key", "bpm"})},
        {"a title of two values", cafFile(cafInfo({{"title", "A,B"}})),
         {picture, "title: comma-separated values; use Values to keep every entry"}, false, allFields()},
        {"a comment with a comma is one value", cafFile(cafInfo({{"comments", "A,B"}})), {picture}, false,
         allFields()},
        {"year and date together", cafFile(cafInfo({{"date", "1999"}, {"year", "2001"}})),
         {picture, "year: native CAF values are read only"}, false, allBut({"year"})},
        {"a title with an empty piece", cafFile(cafInfo({{"title", "a,,b"}})),
         {picture, "title: native CAF values are read only",
          "title: comma-separated values; use Values to keep every entry"},
         false, allBut({"title"})},
        {"a copyright of 4,097 characters", cafFile(cafInfo({{"copyright", std::string(4'097, 'c')}})),
         {picture, "copyright: native CAF values are read only"}, false, allBut({"copyright"})},
        {"a copyright of 4,096 characters", cafFile(cafInfo({{"copyright", std::string(4'096, 'c')}})), {picture},
         false, allFields()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto a = run(c.file, std::nullopt);
        ASSERT_EQ(errorOf(a.doc), "");
        EXPECT_EQ(texts(a.doc["warnings"]), c.warnings);
        EXPECT_EQ(a.doc["sourceReadOnly"], c.readOnly);
        EXPECT_EQ(a.doc["customWritable"], !c.readOnly);
        EXPECT_EQ(texts(a.doc["writableFields"]), c.writable);
        std::vector<std::string> multi;
        for (const auto& row : caf::kFieldTable)
            if (row.multi && std::find(c.writable.begin(), c.writable.end(), row.name) != c.writable.end())
                multi.emplace_back(row.name);
        EXPECT_EQ(texts(a.doc["multiWritableFields"]), multi);
    }
}

TEST(CafInspect, DocumentOfOneFile)
{
    const std::string file = cafFile(cafInfo({{"title", "A,B"},
                                              {"date", "1999"},
                                              {"comments", "x,y"},
                                              {"track", "3/9"},
                                              {"KARAOKE_PROVIDER", "SBI"},
                                              {"encoder", "Lavf"},
                                              {".private", "secret"},
                                              {"ISRC", "USRC17607839"},
                                              {"Title", "p,q"}}));
    const auto a = run(file, std::nullopt);
    ASSERT_EQ(errorOf(a.doc), "");
    std::vector<std::string> members;
    for (auto it = a.doc.begin(); it != a.doc.end(); ++it)
        members.push_back(it.key());
    EXPECT_EQ(members, (std::vector<std::string>{"ok", "format", "tagType", "fields", "multiple", "writableFields",
                                                 "multiWritableFields", "customNameStyle", "reservedCustomNames",
                                                 "custom", "customWritable", "customMultiple", "artwork",
                                                 "artworkWritable", "artworkWarning", "raw", "warnings",
                                                 "sourceReadOnly", "valueSeparator"}));
    EXPECT_EQ(a.doc["ok"], true);
    EXPECT_EQ(a.doc["tagType"], "CafInfo");
    EXPECT_EQ(a.doc["customNameStyle"], "caf");
    EXPECT_EQ(a.doc["customMultiple"], true);
    EXPECT_EQ(a.doc["artwork"], Value::array());
    EXPECT_EQ(a.doc["artworkWritable"], false);
    EXPECT_EQ(a.doc["artworkWarning"], caf::kArtworkWarning);
    EXPECT_EQ(a.doc["valueSeparator"], ",");
    EXPECT_EQ(texts(a.doc["reservedCustomNames"]),
              (std::vector<std::string>{"title", "artist", "album", "year", "date", "track number", "track",
                                        "tracknumber", "genre", "comments", "comment", "ALBUMARTIST", "composer",
                                        "CONDUCTOR", "lyricist", "PUBLISHER", "copyright", "LANGUAGE", "DISCNUMBER",
                                        "ISRC", "key signature", "tempo", "GROUPING", "SUBTITLE", "CATALOGNUMBER",
                                        "BARCODE"}));
    std::vector<std::string> fieldNames;
    for (auto it = a.doc["fields"].begin(); it != a.doc["fields"].end(); ++it)
        fieldNames.push_back(it.key());
    EXPECT_EQ(fieldNames, allFields());
    EXPECT_EQ(a.doc["fields"]["title"], "A");
    EXPECT_EQ(a.doc["fields"]["year"], "1999");
    EXPECT_EQ(a.doc["fields"]["comment"], "x,y");
    EXPECT_EQ(a.doc["fields"]["track"], "3/9");
    EXPECT_EQ(a.doc["fields"]["isrc"], "USRC17607839");
    EXPECT_EQ(a.doc["fields"]["album"], "");
    EXPECT_EQ(a.doc["multiple"]["title"], json(R"(["A","B"])"));
    EXPECT_EQ(a.doc["multiple"]["comment"], json(R"(["x,y"])"));
    EXPECT_EQ(a.doc["multiple"]["album"], Value::array());
    EXPECT_EQ(a.doc["custom"], json(R"([
        {"key":"KARAOKE_PROVIDER","value":"SBI","values":["SBI"],"readOnly":false},
        {"key":"encoder","value":"Lavf","values":["Lavf"],"readOnly":true},
        {"key":"Title","value":"p,q","values":["p","q"],"readOnly":false}])"));
    ASSERT_EQ(a.doc["raw"].size(), 9u);
    EXPECT_EQ(a.doc["raw"][0], json(R"({"key":"title","value":"A,B","size":3,"readOnly":true})"));
    EXPECT_EQ(a.doc["raw"][4], json(R"({"key":"KARAOKE_PROVIDER","value":"SBI","size":3,"readOnly":false})"));
    EXPECT_EQ(a.doc["raw"][6],
              json(R"({"key":".private","value":"[private CAF value retained]","size":6,"readOnly":true})"));
}

TEST(CafInspect, InvalidTextAndCuts)
{
    struct Case {
        const char* name;
        CafEntries entries;
        Value raw0;
        Value custom;
    };
    const std::string longValue = std::string(1'023, 'v') + "\xc3\xa9" + "tail";
    const Case kCases[] = {
        {"a key that is not UTF-8", {{"K\xff", "v"}},
         json(R"({"key":"[invalid key]","value":"v","size":1,"readOnly":true})"),
         json(R"([{"key":"[invalid key]","value":"v","values":["v"],"readOnly":true}])")},
        {"a value that is not UTF-8", {{"MOOD_X", "\xfe"}},
         json(R"({"key":"MOOD_X","value":"[invalid UTF-8]","size":1,"readOnly":true})"),
         json(R"([{"key":"MOOD_X","value":"[invalid UTF-8]","values":["[invalid UTF-8]"],"readOnly":true}])")},
        {"a value cut at 1,024 characters keeps whole characters", {{"MOOD_X", longValue}},
         Value{{"key", "MOOD_X"}, {"value", std::string(1'023, 'v') + "\xc3\xa9"}, {"size", longValue.size()},
               {"readOnly", false}},
         Value::array({Value{{"key", "MOOD_X"},
                             {"value", std::string(1'023, 'v') + "\xc3\xa9"},
                             {"values", Value::array({longValue})},
                             {"readOnly", false}}})},
        {"an empty custom value", {{"MOOD_X", ""}}, json(R"({"key":"MOOD_X","value":"","size":0,"readOnly":false})"),
         json(R"([{"key":"MOOD_X","value":"","values":[],"readOnly":false}])")},
        {"a custom value with an empty piece", {{"MOOD_X", "a,"}},
         json(R"({"key":"MOOD_X","value":"a,","size":2,"readOnly":false})"),
         json(R"([{"key":"MOOD_X","value":"a,","values":["a",""],"readOnly":true}])")},
        {"a lower-case custom key", {{"mood", "x"}}, json(R"({"key":"mood","value":"x","size":1,"readOnly":true})"),
         json(R"([{"key":"mood","value":"x","values":["x"],"readOnly":true}])")},
        {"an upper-case letter beyond ASCII", {{"\xc3\x89t\xc3\xa9", "x"}},
         json(R"({"key":"\u00c9t\u00e9","value":"x","size":1,"readOnly":false})"),
         json(R"([{"key":"\u00c9t\u00e9","value":"x","values":["x"],"readOnly":false}])")},
        {"a key ending in date", {{"Release date", "x"}},
         json(R"({"key":"Release date","value":"x","size":1,"readOnly":true})"),
         json(R"([{"key":"Release date","value":"x","values":["x"],"readOnly":true}])")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto a = run(cafFile(cafInfo(c.entries)), std::nullopt);
        ASSERT_EQ(errorOf(a.doc), "");
        EXPECT_EQ(a.doc["raw"][0], c.raw0);
        EXPECT_EQ(a.doc["custom"], c.custom);
    }
}

TEST(CafInspect, ValueCuts)
{
    std::string sixtyFive;
    for (int i = 0; i < 65; ++i)
        sixtyFive += numbered(i ? "," : "", i);
    const std::string wide = std::string(4'095, 'w') + "\xe2\x82\xac" + "x";
    const auto a = run(cafFile(cafInfo({{"title", sixtyFive}, {"MOOD_X", sixtyFive}, {"artist", wide + ",b"}})),
                       std::nullopt);
    ASSERT_EQ(errorOf(a.doc), "");
    EXPECT_EQ(a.doc["multiple"]["title"].size(), 64u);
    EXPECT_EQ(a.doc["multiple"]["title"][63], "63");
    EXPECT_EQ(a.doc["multiple"]["artist"][0], std::string(4'095, 'w') + "\xe2\x82\xac");
    EXPECT_EQ(a.doc["fields"]["artist"], wide);
    EXPECT_EQ(a.doc["custom"][0]["values"].size(), 64u);
    EXPECT_EQ(a.doc["custom"][0]["readOnly"], true);
    const auto warnings = texts(a.doc["warnings"]);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "title: native CAF values are read only"), warnings.end());
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "artist: native CAF values are read only"), warnings.end());
}

TEST(CafInspect, FirstFiveHundredTwelveEntries)
{
    CafEntries entries;
    for (int i = 0; i < 600; ++i)
        entries.emplace_back(numbered("KEY_", i), "v");
    const auto a = run(cafFile(cafInfo(entries)), std::nullopt);
    ASSERT_EQ(errorOf(a.doc), "");
    ASSERT_EQ(a.doc["raw"].size(), 512u);
    EXPECT_EQ(a.doc["raw"][511]["key"], "KEY_511");
    ASSERT_EQ(a.doc["custom"].size(), 512u);
    EXPECT_EQ(a.doc["custom"][511]["key"], "KEY_511");
}

TEST(CafRules, ListsAndJoins)
{
    struct Case {
        const char* name;
        std::string text;
        bool multi;
        std::vector<std::string> values;
    };
    const Case kCases[] = {
        {"empty text", "", true, {}},
        {"single field keeps commas", "a,b", false, {"a,b"}},
        {"list field splits", "a,b", true, {"a", "b"}},
        {"empty piece kept", "a,,b", true, {"a", "", "b"}},
        {"trailing comma", "a,", true, {"a", ""}},
        {"nothing trimmed", " a , b", true, {" a ", " b"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(caf::list(c.text, c.multi), c.values);
    }
    EXPECT_EQ(caf::joined({"A", "B"}).value, "A,B");
    EXPECT_EQ(caf::joined({}).value, "");
    EXPECT_EQ(caf::joined({"A", "b,c"}).error, caf::kCommas);
    EXPECT_EQ(caf::names("track"), (std::vector<std::string_view>{"track number", "track", "tracknumber"}));
    EXPECT_EQ(caf::names("comment"), (std::vector<std::string_view>{"comments", "comment"}));
}

TEST(CafRules, CustomNames)
{
    struct Case {
        const char* name;
        std::string key;
        std::string_view error;
    };
    const std::string badName(rich::kCustomName);
    const Case kCases[] = {
        {"upper-case ASCII", "KARAOKE_PROVIDER", ""},
        {"one upper-case letter", "aBc", ""},
        {"upper-case beyond ASCII", "\xc3\x89t\xc3\xa9", ""},
        {"Greek capital", "\xce\xa9mega", ""},
        {"no upper-case letter", "karaoke_provider", caf::kCustomName},
        {"digits only", "123", caf::kCustomName},
        {"lower-case beyond ASCII", "\xc3\xa9t\xc3\xa9", caf::kCustomName},
        {"private name", ".Hidden", caf::kCustomName},
        {"ends in date", "Release date", caf::kCustomName},
        {"date without a space", "RELEASEdate", ""},
        {"reserved alias", "ISRC", caf::kCustomName},
        {"reserved alias key signature", "key signature", caf::kCustomName},
        {"an alias spelt in another case", "Title", ""},
        {"empty", "", badName},
        {"leading space", " NAME", badName},
        {"control character", "NA\tME", badName},
        {"128 characters", std::string(128, 'N'), ""},
        {"129 characters", std::string(129, 'N'), badName},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(caf::custom_name(c.key).error, c.error);
    }
}

TEST(CafRules, TerminatedStrings)
{
    const std::string payload("ab\0\0c", 5);
    std::size_t cursor = 0;
    auto first = caf::info::terminated(payload.data(), payload.size(), cursor);
    EXPECT_EQ(first.value, "ab");
    EXPECT_EQ(cursor, 3u);
    auto second = caf::info::terminated(payload.data(), payload.size(), cursor);
    EXPECT_EQ(second.value, "");
    EXPECT_EQ(cursor, 4u);
    EXPECT_EQ(caf::info::terminated(payload.data(), payload.size(), cursor).error, caf::kMissingTerminator);
    EXPECT_EQ(cursor, 4u);
    std::size_t atEnd = payload.size();
    EXPECT_EQ(caf::info::terminated(payload.data(), payload.size(), atEnd).error, caf::kMissingTerminator);
    std::size_t beyond = payload.size() + 1;
    EXPECT_EQ(caf::info::terminated(payload.data(), payload.size(), beyond).error, caf::kTruncatedString);
    EXPECT_EQ(caf::text("\xed\xa0\x80").error, caf::kInvalidUtf8);
    EXPECT_EQ(caf::text("\xc0\x80").error, caf::kInvalidUtf8);
    EXPECT_EQ(caf::text("\xe2\x82\xac").value, "\xe2\x82\xac");
}

struct EditCase {
    const char* name;
    std::string file;
    std::string request;
    std::string_view error;
    std::optional<CafEntries> entries;  // none: nothing written
};

TEST(CafEdit, EditRows)
{
    const std::string titled = cafFile(cafInfo({{"title", "Song"}, {"encoder", "Lavf"}}));
    const std::string plain = cafFile();
    const std::string flagged = cafHeader(1) + cafDesc() + cafInfo({{"title", "Song"}}) + cafData();
    const std::string dated = cafFile(cafInfo({{"date", "1999"}}));
    const std::string conflicting = cafFile(cafInfo({{"date", "1999"}, {"year", "2001"}}));
    const std::string pair = cafFile(cafInfo({{"title", "A,B"}}));
    const std::string midi = cafFile(cafChunk("midi", "MThd") + cafInfo({{"tempo", "120"}}));
    const std::string provider = cafFile(cafInfo({{"title", "Song"}, {"KARAOKE_PROVIDER", "SBI"}, {"artist", "X"}}));
    const std::string emptyTitle = cafFile(cafInfo({{"title", ""}}));
    const std::string gap = cafFile(cafInfo({{"MOOD_X", "a,,b"}}));
    std::string manyCustom = R"({"title":"New","__custom":{)";
    for (int i = 0; i < 129; ++i)
        manyCustom += numbered(i ? ",\"KEY_" : "\"KEY_", i) + "\":[\"v\"]";
    manyCustom += "}}";
    std::string sixtyFive = R"({"__values":{"title":[)";
    for (int i = 0; i < 65; ++i)
        sixtyFive += (i ? ",\"v\"" : "\"v\"");
    sixtyFive += "]}}";
    const std::string longTitle(65'536, 't');
    const EditCase kCases[] = {
        {"edits that are an array", titled, "[]", caf::kEditsObject, std::nullopt},
        {"an unknown member", titled, R"({"mood":"x"})", caf::kUnknownEdit, std::nullopt},
        {"a field name in another case", titled, R"({"Title":"x"})", caf::kUnknownEdit, std::nullopt},
        {"artwork that is not empty", titled, R"({"__artwork":[{}]})", caf::kNoPictures, std::nullopt},
        {"artwork that is an object", titled, R"({"__artwork":{}})", caf::kNoPictures, std::nullopt},
        {"empty artwork changes nothing", titled, R"({"__artwork":[]})", "", std::nullopt},
        {"values that are an array", titled, R"({"__values":[]})", "__values must be an object", std::nullopt},
        {"custom that is a text", titled, R"({"__custom":"x"})", "__custom must be an object", std::nullopt},
        {"values naming a single field", titled, R"({"__values":{"year":["1999"]}})", caf::kUnknownMulti,
         std::nullopt},
        {"values naming an unknown field", titled, R"({"__values":{"mood":["x"]}})", caf::kUnknownMulti, std::nullopt},
        {"a field that is a number", titled, R"({"title":5})", caf::kFieldsStrings, std::nullopt},
        {"a field holding NUL", titled, R"({"title":"a\u0000b"})", caf::kInvalidField, std::nullopt},
        {"a field of 65,537 bytes", titled, R"({"title":")" + longTitle + "x\"}", caf::kInvalidField, std::nullopt},
        {"a field of 65,536 bytes", titled, R"({"title":")" + longTitle + "\"}", "",
         CafEntries{{"title", longTitle}, {"encoder", "Lavf"}}},
        {"values that are not an array", titled, R"({"__values":{"title":"x"}})", rich::kValuesArray, std::nullopt},
        {"65 values", titled, sixtyFive, rich::kValuesCount, std::nullopt},
        {"an empty value", titled, R"({"__values":{"title":["A",""]}})", rich::kValueBounds, std::nullopt},
        {"an empty request", titled, "{}", "", std::nullopt},
        {"the current title", titled, R"({"title":"Song"})", "", std::nullopt},
        {"the current title on a read-only file", flagged, R"({"title":"Song","artist":""})", "", std::nullopt},
        {"a new title on a read-only file", flagged, R"({"title":"New"})", caf::kReadOnly, std::nullopt},
        {"a custom change on a read-only file", flagged, R"({"__custom":{"MOOD_X":["a"]}})", caf::kReadOnly,
         std::nullopt},
        {"a title change in place", titled, R"({"title":"New"})", "", CafEntries{{"title", "New"}, {"encoder", "Lavf"}}},
        {"a title inserted in front of the data", plain, R"({"title":"New"})", "", CafEntries{{"title", "New"}}},
        {"track writes its canonical key", plain, R"({"track":"3"})", "", CafEntries{{"track number", "3"}}},
        {"comment writes its canonical key", plain, R"({"comment":"c"})", "", CafEntries{{"comments", "c"}}},
        {"key writes its canonical key", plain, R"({"key":"Am"})", "", CafEntries{{"key signature", "Am"}}},
        {"bpm writes its canonical key", plain, R"({"bpm":"120"})", "", CafEntries{{"tempo", "120"}}},
        {"fields are written in table order", plain, R"({"artist":"B","title":"A","albumArtist":"C"})", "",
         CafEntries{{"title", "A"}, {"artist", "B"}, {"ALBUMARTIST", "C"}}},
        {"year keeps the date key", dated, R"({"year":"2000"})", "", CafEntries{{"date", "2000"}}},
        {"year with conflicting aliases", conflicting, R"({"year":"2000"})", caf::kConflictingAliases, std::nullopt},
        {"year repeating the first alias", conflicting, R"({"year":"1999"})", "", std::nullopt},
        {"two artists join with a comma", plain, R"({"__values":{"artist":["A","B"]}})", "",
         CafEntries{{"artist", "A,B"}}},
        {"a value holding a comma", plain, R"({"__values":{"artist":["A,B"]}})", caf::kCommas, std::nullopt},
        {"a top-level list field holding a comma", plain, R"({"title":"A,B"})", caf::kCommas, std::nullopt},
        {"a comment holding a comma", plain, R"({"comment":"A,B"})", "", CafEntries{{"comments", "A,B"}}},
        {"values win over the top-level field", plain, R"({"title":"X","__values":{"title":["Y"]}})", "",
         CafEntries{{"title", "Y"}}},
        {"the first of two values changes nothing", pair, R"({"title":"A"})", "", std::nullopt},
        {"another text replaces both values", pair, R"({"title":"C"})", "", CafEntries{{"title", "C"}}},
        {"the same two values change nothing", pair, R"({"__values":{"title":["A","B"]}})", "", std::nullopt},
        {"the empty text removes the field", titled, R"({"title":""})", "", CafEntries{{"encoder", "Lavf"}}},
        {"the last entry removed leaves count 0", cafFile(cafInfo({{"title", "Song"}})), R"({"title":""})", "",
         CafEntries{}},
        {"empty values remove an entry with an empty value", emptyTitle, R"({"__values":{"title":[]}})", "",
         CafEntries{}},
        {"the empty text leaves an entry with an empty value", emptyTitle, R"({"title":""})", "", std::nullopt},
        {"a provider appended", titled, R"({"__custom":{"KARAOKE_PROVIDER":["SBI"]}})", "",
         CafEntries{{"title", "Song"}, {"encoder", "Lavf"}, {"KARAOKE_PROVIDER", "SBI"}}},
        {"a provider replaced in place", provider, R"({"__custom":{"KARAOKE_PROVIDER":["ZOOM"]}})", "",
         CafEntries{{"title", "Song"}, {"KARAOKE_PROVIDER", "ZOOM"}, {"artist", "X"}}},
        {"a provider removed", provider, R"({"__custom":{"KARAOKE_PROVIDER":[]}})", "",
         CafEntries{{"title", "Song"}, {"artist", "X"}}},
        {"the same provider changes nothing", provider, R"({"__custom":{"KARAOKE_PROVIDER":["SBI"]}})", "",
         std::nullopt},
        {"removing an absent custom key changes nothing", titled, R"({"__custom":{"MOOD_X":[]}})", "", std::nullopt},
        {"custom values join with a comma", titled, R"({"__custom":{"MOOD_X":["a","b"]}})", "",
         CafEntries{{"title", "Song"}, {"encoder", "Lavf"}, {"MOOD_X", "a,b"}}},
        {"a custom value holding a comma", titled, R"({"__custom":{"MOOD_X":["a,b"]}})", caf::kCommas, std::nullopt},
        {"Title is a custom key", titled, R"({"__custom":{"Title":["x"]}})", "",
         CafEntries{{"title", "Song"}, {"encoder", "Lavf"}, {"Title", "x"}}},
        {"a custom name without upper case", titled, R"({"__custom":{"mood":["x"]}})", caf::kCustomName,
         std::nullopt},
        {"a private custom name", titled, R"({"__custom":{".Hidden":["x"]}})", caf::kCustomName, std::nullopt},
        {"a custom name ending in date", titled, R"({"__custom":{"Release date":["x"]}})", caf::kCustomName,
         std::nullopt},
        {"a reserved custom name", titled, R"({"__custom":{"ISRC":["x"]}})", caf::kCustomName, std::nullopt},
        {"a custom name with surrounding space", titled, R"({"__custom":{" MOOD":["x"]}})", rich::kCustomName,
         std::nullopt},
        {"custom values that are no array", titled, R"({"__custom":{"MOOD_X":"x"}})", rich::kValuesArray,
         std::nullopt},
        {"a custom entry with an empty piece cannot change", gap, R"({"__custom":{"MOOD_X":["a"]}})",
         rich::kValueBounds, std::nullopt},
        {"a custom entry with an empty piece cannot be removed", gap, R"({"__custom":{"MOOD_X":[]}})",
         rich::kValueBounds, std::nullopt},
        {"129 custom edits after a valid field edit", titled, manyCustom, caf::kTooManyCustom, std::nullopt},
        {"tempo under a midi chunk", midi, R"({"bpm":"90"})", caf::kMidiOverrides, std::nullopt},
        {"key signature under a midi chunk", midi, R"({"key":"C"})", caf::kMidiOverrides, std::nullopt},
        {"a title beside a midi chunk", midi, R"({"title":"T"})", "", CafEntries{{"tempo", "120"}, {"title", "T"}}},
        {"a custom error after a field edit writes nothing", titled, R"({"title":"New","__custom":{"mood":["x"]}})",
         caf::kCustomName, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto a = run(c.file, c.request);
        ASSERT_TRUE(a.doc.is_object());
        EXPECT_EQ(errorOf(a.doc), c.error);
        if (!c.entries) {
            EXPECT_TRUE(a.bytes == c.file);
            if (c.error.empty()) {
                EXPECT_EQ(a.doc, run(c.file, std::nullopt).doc);
            }
            continue;
        }
        ASSERT_FALSE(a.bytes == c.file);
        EXPECT_EQ(entriesOf(a.bytes), *c.entries);
        EXPECT_EQ(a.doc, run(a.bytes, std::nullopt).doc);
        // The audio data is the file's last chunk and keeps its bytes.
        const std::string data = cafData();
        EXPECT_EQ(a.bytes.substr(a.bytes.size() - data.size()), data);
        EXPECT_EQ(a.bytes.substr(0, 52), c.file.substr(0, 52));
        const auto again = run(a.bytes, c.request);
        EXPECT_EQ(errorOf(again.doc), "");
        EXPECT_TRUE(again.bytes == a.bytes);
    }
}

TEST(CafEdit, ChunksAfterTheInformationMove)
{
    const std::string free = cafChunk("free", std::string(40, 'f'));
    const std::string pakt = cafChunk("pakt", be(3, 8) + be(9, 8) + be(1, 4) + be(2, 4) + "tablebytes");
    const std::string audio = cafData(std::string(333, '\x33'));
    const std::string trailing("\0\0zz", 4);
    const std::string file = cafHeader() + cafDesc() + cafInfo({{"title", "Song"}}, trailing) + free + audio + pakt;
    const auto a = run(file, std::string(R"({"title":"A much longer title"})"));
    ASSERT_EQ(errorOf(a.doc), "");
    const std::string info = cafInfo({{"title", "A much longer title"}}, trailing);
    EXPECT_TRUE(a.bytes == cafHeader() + cafDesc() + info + free + audio + pakt);
    const auto b = run(a.bytes, std::string(R"({"title":""})"));
    ASSERT_EQ(errorOf(b.doc), "");
    EXPECT_TRUE(b.bytes == cafHeader() + cafDesc() + cafInfo({}, trailing) + free + audio + pakt);
}

TEST(CafEdit, InsertedInFrontOfTheData)
{
    const std::string free = cafChunk("free", "ff");
    const std::string audio = cafData(std::string(50, 'a'), -1);
    const std::string file = cafHeader() + cafDesc() + free + audio;
    const auto a = run(file, std::string(R"({"title":"T","__custom":{"KARAOKE_PROVIDER":["SF"]}})"));
    ASSERT_EQ(errorOf(a.doc), "");
    EXPECT_TRUE(a.bytes == cafHeader() + cafDesc() + free + cafInfo({{"title", "T"}, {"KARAOKE_PROVIDER", "SF"}}) +
                               audio);
    EXPECT_EQ(a.doc["fields"]["title"], "T");
    EXPECT_EQ(a.doc["custom"][0]["values"], json(R"(["SF"])"));
}

TEST(CafEdit, InformationBounds)
{
    struct Case {
        const char* name;
        std::string file;
        std::string request;
        std::string_view error;
    };
    CafEntries full;
    for (int i = 0; i < 65'536; ++i)
        full.emplace_back(numbered("K", i), "v");
    // 4 count bytes, "MOOD_X\0" and a zero byte around the big value, and
    // "title\0" plus "T\0" to come: the last request lands on the limit.
    const std::size_t bigValue = 16'777'204 - 4 - 7 - 1 - 6 - 2;
    const std::string big = cafFile(cafInfo({{"MOOD_X", std::string(bigValue, 'b')}}));
    const Case kCases[] = {
        {"65,536 entries and one more", cafFile(cafInfo(full)), R"({"__custom":{"NEW_KEY":["x"]}})",
         caf::kCountBounds},
        {"65,536 entries with one replaced", cafFile(cafInfo(full)), R"({"title":"x","__custom":{"K0":[]}})", ""},
        {"a payload one byte over", big, R"({"title":"TT"})", caf::kInfoTooLarge},
        {"a payload at the limit", big, R"({"title":"T"})", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto a = run(c.file, c.request);
        EXPECT_EQ(errorOf(a.doc), c.error);
        EXPECT_EQ(a.bytes == c.file, !c.error.empty());
    }
}

// The walk accepts at most 65,536 chunks, so a file already holding that
// many cannot take a new Information chunk: refused before anything is
// written rather than failing its own read-back.
TEST(CafEdit, NoNewChunkBeyondTheChunkCap)
{
    struct Case {
        const char* name;
        int freeChunks;
        std::string_view error;
    };
    const Case kCases[] = {
        {"65,535 chunks take one more", 65'533, ""},
        {"65,536 chunks take none", 65'534, caf::kChunkBounds},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string between;
        for (int i = 0; i < c.freeChunks; ++i)
            between += cafChunk("free", "");
        const std::string file = cafFile(between);
        const auto a = run(file, std::string(R"({"title":"T"})"));
        EXPECT_EQ(errorOf(a.doc), c.error);
        EXPECT_EQ(a.bytes == file, !c.error.empty());
        if (c.error.empty()) {
            EXPECT_EQ(a.doc["fields"]["title"], "T");
        }
    }
}

TEST(CafEdit, StreamFailuresPassThrough)
{
    struct Case {
        const char* name;
        int failOp;
        std::string_view error;
    };
    const Case kCases[] = {
        {"a write refused", 1, media::kCallerFailed},
        {"a length change refused", 4, media::kCallerFailed},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        testing::MemoryStream m;
        m.data = cafFile(cafInfo({{"title", "Song"}}));
        m.failOp = c.failOp;
        const std::string request = R"({"title":"A longer title"})";
        const Value doc = testing::runOnMemory(m, &request);
        EXPECT_EQ(errorOf(doc), c.error);
    }
}

} // namespace
} // namespace fenk_tagloom
