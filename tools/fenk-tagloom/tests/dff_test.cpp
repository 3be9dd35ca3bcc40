#include "dff.h"

#include "dsd_builder.h"
#include "stream_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fenk_tagloom {
namespace {

namespace fs = std::filesystem;
using structured::Value;
using testing::bigEndian;
using testing::dffChunk;
using testing::dffForm;
using testing::dffPlain;
using testing::dffProp;
using testing::dffText;
using testing::dffVersion;
using testing::dsdSamples;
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

std::vector<std::string> warningsOf(const Value& doc)
{
    std::vector<std::string> out;
    for (const auto& w : doc["warnings"])
        out.push_back(w.get<std::string>());
    return out;
}

// A DST sound chunk from its local chunks.
std::string dst(std::uint32_t frames, const std::vector<std::string>& local)
{
    std::string body = dffChunk("FRTE", bigEndian(frames, 4) + bigEndian(75, 2));
    for (const auto& c : local)
        body += c;
    return dffChunk("DST ", body);
}

std::string dstFile(std::uint32_t frames, const std::vector<std::string>& local, const std::string& tail = "")
{
    return dffForm(dffVersion() + dffProp(5'644'800, 2, "DST ") + dst(frames, local) + tail);
}

const std::string kFrame = dffChunk("DSTF", "abcd");
const std::string kCrc = dffChunk("DSTC", "1234");

struct InspectCase {
    const char* name;
    std::string file;
    std::string_view error;
    bool readOnly = false;
    std::vector<std::string> warnings = {};
};

TEST(DffSource, InspectionRows)
{
    const std::string plain = dffPlain();
    const std::string tagA = id3Tag(4, textFrame24("TIT2", "A"));
    std::string oddLast = dffForm(dffVersion() + dffProp(2'822'400, 2, "DSD ") + dffChunk("DSD ", dsdSamples(64)) +
                                  dffChunk("COMT", "abc"));
    oddLast.pop_back();
    const auto cmpr = [](const std::string& data) {
        return dffForm(dffVersion() +
                       dffChunk("PROP", "SND " + dffChunk("FS  ", bigEndian(2'822'400, 4)) +
                                            dffChunk("CHNL", bigEndian(1, 2) + "SLFT") + dffChunk("CMPR", data)) +
                       dffChunk("DSD ", dsdSamples(8)));
    };
    // Frames start after the DST header (12) and FRTE chunk (18) of a DST
    // chunk that follows FVER (16 + 16) and PROP.
    const std::string prop = dffProp(5'644'800, 2, "DST ");
    const std::uint64_t firstFrame = 16 + 16 + prop.size() + 12 + 18 + 12;
    const std::string index = bigEndian(firstFrame, 8) + bigEndian(4, 4);
    const InspectCase kCases[] = {
        {"a 16-byte Form", "FRM8" + bigEndian(4, 8) + "DSD ", "DFF requires one FVER chunk"},
        {"Form size one byte short", dffForm(dffVersion() + dffProp(2'822'400, 2, "DSD ") +
                                                 dffChunk("DSD ", dsdSamples(64)),
                                             plain.size() - 13),
         "", true, {"DFF Form/physical size mismatch retained read only"}},
        {"an odd last chunk without its pad byte", oddLast, dff::kChunkHeader},
        {"five bytes of trailing garbage", plain + "xxxxx", dff::kExtentBounds},
        {"CMPR name of 14 with 19 bytes", cmpr("DSD " + std::string(1, 14) + "not compressed"), "", false, {}},
        {"CMPR name of 14 with 20 bytes", cmpr("DSD " + std::string(1, 14) + "not compressed" + '\0'), "", false, {}},
        {"CMPR name of 11 with 17 bytes", cmpr("DSD " + std::string(1, 11) + "not compressed" + '\0'), dff::kAudio},
        {"sample rate 0", dffForm(dffVersion() + dffProp(0, 2, "DSD ") + dffChunk("DSD ", dsdSamples(64))),
         dff::kAudio},
        {"sample rate above 50 MHz",
         dffForm(dffVersion() + dffProp(50'000'001, 2, "DSD ") + dffChunk("DSD ", dsdSamples(64))), dff::kAudio},
        {"65 channels", dffForm(dffVersion() + dffProp(2'822'400, 65, "DSD ") + dffChunk("DSD ", dsdSamples(65))),
         dff::kAudio},
        {"an empty DSD chunk", dffForm(dffVersion() + dffProp(2'822'400, 2, "DSD ") + dffChunk("DSD ", "")),
         dff::kSoundIdentity},
        {"DSD data while CMPR says DST",
         dffForm(dffVersion() + dffProp(2'822'400, 2, "DST ") + dffChunk("DSD ", dsdSamples(64))),
         dff::kSoundIdentity},
        {"interleaved DSD not a multiple of the channels",
         dffForm(dffVersion() + dffProp(2'822'400, 2, "DSD ") + dffChunk("DSD ", dsdSamples(63))), dff::kInterleaved},
        {"FVER not first", dffForm(dffProp(2'822'400, 2, "DSD ") + dffVersion() + dffChunk("DSD ", dsdSamples(64))),
         "", true, {"Nonstandard DFF version placement retained read only"}},
        {"DST frames with their CRCs", dstFile(2, {kFrame, kCrc, kFrame, kCrc}), "", false, {}},
        {"DST CRC missing at the end", dstFile(2, {kFrame, kCrc, kFrame}), "", true,
         {"Incomplete DFF DST CRC sequence retained read only"}},
        {"DST CRCs out of order", dstFile(2, {kFrame, kFrame, kCrc, kCrc}), "", true,
         {"Unmodeled DFF DST CRC ordering/size retained read only"}},
        {"DST with fewer frames than FRTE", dstFile(3, {kFrame, kFrame}), dff::kDstCount},
        {"DST with more frames than FRTE", dstFile(3, {kFrame, kFrame, kFrame, kFrame}), dff::kDstFrameBounds},
        {"DST with a second FRTE", dstFile(1, {kFrame, dffChunk("FRTE", std::string(6, '\0'))}), dff::kDstDuplicate},
        {"DST frame rate 44", dffForm(dffVersion() + prop + dffChunk("DST ", dffChunk("FRTE", bigEndian(1, 4) +
                                                                                       bigEndian(44, 2)) + kFrame)),
         dff::kDstCountRate},
        {"DST index matching the frames", dstFile(1, {kFrame}, dffChunk("DSTI", index)), "", false, {}},
        {"DST index of another frame", dstFile(1, {kFrame}, dffChunk("DSTI", bigEndian(7, 8) + bigEndian(4, 4))), "",
         true, {"DFF DST index/frame offsets mismatch retained read only"}},
        {"DST index in a plain DSD file", dffPlain("", dffChunk("DSTI", std::string(12, '\0'))), "", true,
         {"Unmodeled DFF DST index retained read only"}},
        {"native title with a wrong count", dffPlain(dffChunk("DITI", bigEndian(5, 4) + "Song")), "", true,
         {std::string(dff::kNativeAscii)}},
        {"native title of 3 bytes", dffPlain(dffChunk("DITI", "abc")), "", true, {std::string(dff::kTruncatedNative)}},
        {"ID3 in PROP and at the top level", dffPlain("", dffChunk("ID3 ", tagA), dffChunk("ID3 ", tagA)), "", true,
         {"Multiple DFF ID3 tags require explicit source resolution; retained read only"}},
        {"ID3 followed by zero bytes", dffPlain("", dffChunk("ID3 ", tagA + std::string(4, '\0'))), "", false, {}},
        {"ID3 followed by a non-zero byte", dffPlain("", dffChunk("ID3 ", tagA + "x")), "", true,
         {"Unmodeled DFF ID3 trailing bytes retained read only"}},
        {"ID3 chunk without a tag", dffPlain("", dffChunk("ID3 ", "abc")), dff::kId3Header},
        {"ID3 chunk with a cut tag", dffPlain("", dffChunk("ID3 ", tagA.substr(0, tagA.size() - 1))),
         dff::kTruncatedId3},
        {"native title differs from the ID3 title", dffPlain(dffText("DITI", "B"), dffChunk("ID3 ", tagA)), "", false,
         {"Native DFF title differs from primary ID3; retained for explicit review"}},
        {"a v2.2 tag is read by the legacy reader",
         dffPlain("", dffChunk("ID3 ", id3Tag(2, "TT2" + std::string("\0\0\x05\0Song", 8)))), "", true,
         {"Older/special DFF ID3 retained read only; container conversion review remains pending"}},
        {"a comment chunk is noted", dffPlain("", dffChunk("COMT", std::string(2, '\0'))), "", false,
         {"Native dated/scoped DFF comments remain preserved; comment editing targets ID3"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto a = run(c.file, std::nullopt);
        ASSERT_TRUE(a.doc.is_object());
        EXPECT_EQ(errorOf(a.doc), c.error);
        EXPECT_EQ(a.bytes, c.file);
        if (!c.error.empty())
            continue;
        EXPECT_EQ(a.doc["format"], "Dff");
        EXPECT_EQ(a.doc["sourceReadOnly"], c.readOnly);
        EXPECT_FALSE(a.doc.contains("audioOffset"));
        EXPECT_EQ(warningsOf(a.doc), c.warnings);
        if (c.readOnly) {
            EXPECT_EQ(a.doc["writableFields"], Value::array());
        }
    }
}

TEST(DffSource, NativeOnlyFile)
{
    const auto a = run(dffPlain(dffText("DITI", "Song")), std::nullopt);
    ASSERT_EQ(errorOf(a.doc), "");
    EXPECT_EQ(a.doc["tagType"], "DffNative");
    EXPECT_EQ(a.doc["fields"]["title"], "Song");
    EXPECT_EQ(a.doc["multiple"]["title"], Value::array({"Song"}));
    EXPECT_EQ(a.doc["nativeDff"]["present"], true);
    EXPECT_EQ(a.doc["nativeDff"]["hasId3"], false);
    EXPECT_EQ(a.doc["raw"][0], Value::parse(R"({"key":"DIIN/title","values":["Song"],"readOnly":false})"));
    EXPECT_EQ(warningsOf(a.doc), std::vector<std::string>{});
}

TEST(DffSource, ChosenId3InPropIsReported)
{
    const std::string tag = id3Tag(4, textFrame24("TIT2", "A"));
    const auto a = run(dffPlain("", "", dffChunk("ID3 ", tag)), std::nullopt);
    ASSERT_EQ(errorOf(a.doc), "");
    EXPECT_EQ(a.doc["nativeDff"]["id3Location"], "PROP");
    EXPECT_EQ(a.doc["fields"]["title"], "A");
}

std::string soundData(const std::string& file)
{
    const auto at = file.find("DSD " + bigEndian(64, 8));
    return at == std::string::npos ? std::string() : file.substr(at, 12 + 64);
}

struct EditCase {
    const char* name;
    std::string file;
    std::string request;
    std::string_view error;
    std::string want;  // the whole file after the edit; empty: unchanged
};

TEST(DffEdit, EditRows)
{
    const std::string tagOld = id3Tag(4, textFrame24("TIT2", "A"));
    const std::string withId3 = dffPlain("", dffChunk("ID3 ", tagOld));
    const std::string native = dffPlain(dffText("DITI", "Old") + dffText("DIAR", "Band"));
    const std::string bare = dffPlain();
    const std::string readOnly = dffPlain("", dffChunk("ID3 ", tagOld + "x"));
    const auto body = [](const std::string& s) { return s.substr(16); };
    const EditCase kCases[] = {
        {"policy that is no object", withId3, R"({"__dff":1})", dff::kPolicyObject, ""},
        {"policy with another key", withId3, R"({"__dff":{"native":"sync","extra":1}})", dff::kPolicyKey, ""},
        {"empty policy", withId3, R"({"__dff":{}})", dff::kPolicyKey, ""},
        {"policy action that is no text", withId3, R"({"__dff":{"native":1}})", dff::kPolicyAction, ""},
        {"unknown policy action", withId3, R"({"__dff":{"native":"merge"}})", dff::kPolicyUnknown, ""},
        {"year is no value field", withId3, R"({"__values":{"year":["2001"]}})", dff::kUnknownValue, ""},
        {"an unknown field", withId3, R"({"mood":"x"})", dff::kUnknownField, ""},
        {"edits that are no object", withId3, "[1]", dff::kEditsObject, ""},
        {"repeating the title writes nothing", withId3, R"({"title":"A"})", "", ""},
        {"a change on a read-only file", readOnly, R"({"title":"B"})", dff::kReadOnly, ""},
        {"an album on a file with a trailing ID3 chunk", withId3, R"({"album":"Rec"})", "",
         dffPlain("", dffChunk("ID3 ", id3Tag(4, textFrame24("TIT2", "A") + textFrame24("TALB", "Rec"))))},
        {"a native title under the default policy", native, R"({"title":"New"})", "",
         dffPlain(dffText("DITI", "New") + dffText("DIAR", "Band"))},
        {"a native title that is not ASCII", native, R"({"title":"Caf\u00e9"})", dff::kNativeValue, ""},
        {"a preserved native title goes to a new ID3 chunk", native,
         R"({"title":"Caf\u00e9","__dff":{"native":"preserve"}})", "",
         body(native) + dffChunk("ID3 ", id3Tag(4, textFrame24("TPE1", "Band") + textFrame24("TIT2", "Caf\xc3\xa9")))},
        {"removed native texts move into a new ID3 chunk", native, R"({"__dff":{"native":"remove"}})", "",
         body(dffPlain()) + dffChunk("ID3 ", id3Tag(4, textFrame24("TIT2", "Old") + textFrame24("TPE1", "Band")))},
        {"an album on a bare file appends an ID3 chunk", bare, R"({"album":"Rec"})", "",
         body(bare) + dffChunk("ID3 ", id3Tag(4, textFrame24("TALB", "Rec")))},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto a = run(c.file, c.request);
        ASSERT_TRUE(a.doc.is_object());
        EXPECT_EQ(errorOf(a.doc), c.error);
        if (c.want.empty()) {
            EXPECT_EQ(a.bytes, c.file);
            continue;
        }
        const std::string want = c.want.rfind("FRM8", 0) == 0 ? c.want : dffForm(c.want);
        EXPECT_EQ(a.bytes, want);
        EXPECT_EQ(soundData(a.bytes), soundData(c.file));
        EXPECT_EQ(run(a.bytes, std::nullopt).doc, a.doc);
    }
}

TEST(DffEdit, TagInsidePropMovesTheAudioAndTheIndex)
{
    const std::string tag = id3Tag(4, textFrame24("TIT2", "A"));
    const std::string prop = dffProp(5'644'800, 2, "DST ", dffChunk("ID3 ", tag));
    const std::uint64_t firstFrame = 16 + 16 + prop.size() + 12 + 18 + 12;
    const std::string file = dffForm(dffVersion() + prop + dst(1, {kFrame}) +
                                     dffChunk("DSTI", bigEndian(firstFrame, 8) + bigEndian(4, 4)));
    ASSERT_EQ(run(file, std::nullopt).doc["sourceReadOnly"], false);
    const auto a = run(file, std::string(R"({"album":"Record"})"));
    ASSERT_EQ(errorOf(a.doc), "");
    EXPECT_EQ(a.doc["fields"]["album"], "Record");
    EXPECT_EQ(a.doc["nativeDff"]["id3Location"], "PROP");
    EXPECT_EQ(a.doc["sourceReadOnly"], false);
    const std::string newTag = id3Tag(4, textFrame24("TIT2", "A") + textFrame24("TALB", "Record"));
    const std::uint64_t moved = firstFrame + newTag.size() + newTag.size() % 2 - tag.size();
    EXPECT_EQ(a.bytes.substr(a.bytes.size() - 12), bigEndian(moved, 8) + bigEndian(4, 4));
    EXPECT_EQ(a.bytes.substr(moved, 4), "abcd");
}

// Title edits on copies of real and built files, read back by mutagen; a
// refused edit leaves the copy byte for byte.
TEST(DffEdit, TitleReadsBackWithMutagen)
{
    const std::string python = testing::mutagenPython();
    if (python.empty())
        GTEST_SKIP() << "mutagen is absent (scripts/setup installs python3-mutagen)";
    char pattern[] = "/tmp/fenk-tagloom-dff-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    std::vector<fs::path> files;
    testing::writeBytes(dir / "built.dff", dffPlain("", dffChunk("ID3 ", id3Tag(4, textFrame24("TIT2", "A")))));
    files.push_back(dir / "built.dff");
    testing::writeBytes(dir / "bare.dff", dffPlain());
    files.push_back(dir / "bare.dff");
    const fs::path samples = fs::path(FENK_SOURCE_DIR) / ".." / "shared" / "testdata" / "tag-samples-mutagen";
    for (const char* name : {"2822400-1ch-0s-silence.dff", "5644800-2ch-s01-silence.dff",
                             "5644800-2ch-s01-silence-dst.dff"})
        if (fs::exists(samples / name)) {
            fs::copy_file(samples / name, dir / name);
            files.push_back(dir / name);
        }
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const Value inspected = testing::runOnFile(file, nullptr);
        const std::string before = testing::contents(file);
        const std::string request = R"({"title":"Fenk title","__dff":{"native":"preserve"}})";
        const Value doc = testing::runOnFile(file, &request);
        const std::string after = testing::contents(file);
        if (inspected["ok"] != true || inspected["sourceReadOnly"] == true) {
            // Refused or read-only files stay byte for byte.
            EXPECT_EQ(doc["ok"], false);
            EXPECT_EQ(after, before);
            continue;
        }
        ASSERT_EQ(doc["ok"], true) << doc.dump();
        EXPECT_EQ(doc["fields"]["title"], "Fenk title");
        EXPECT_EQ(testing::mutagenTitle(python, file, "DSDIFF"), "Fenk title");
        // Every chunk before the tag is unchanged; the sound data among them.
        const std::size_t soundEnd = before.find("ID3 ", 16) == std::string::npos ? before.size()
                                                                                   : before.find("ID3 ", 16);
        EXPECT_EQ(after.substr(16, soundEnd - 16), before.substr(16, soundEnd - 16));
    }
    const fs::path locked = dir / "locked.dff";
    const std::string lockedBytes = dffPlain("", dffChunk("ID3 ", id3Tag(4, textFrame24("TIT2", "A")) + "x"));
    testing::writeBytes(locked, lockedBytes);
    const std::string request = R"({"title":"B"})";
    EXPECT_EQ(testing::runOnFile(locked, &request)["error"], dff::kReadOnly);
    EXPECT_EQ(testing::contents(locked), lockedBytes);
    fs::remove_all(dir);
}

} // namespace
} // namespace fenk_tagloom
