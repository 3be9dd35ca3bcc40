#include "legacy.h"

#include "entry_call.h"
#include "id3.h"
#include "id3v2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fenk_tagloom {
namespace {

namespace fs = std::filesystem;
using structured::Value;

std::string b(std::initializer_list<int> bytes)
{
    std::string out;
    for (int v : bytes)
        out.push_back(static_cast<char>(v));
    return out;
}

std::string syncsafe4(std::uint32_t v)
{
    return b({int((v >> 21) & 0x7F), int((v >> 14) & 0x7F), int((v >> 7) & 0x7F), int(v & 0x7F)});
}

std::string be(std::uint64_t v, int width)
{
    std::string out;
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

// "ID3", version, revision 0, flags, syncsafe body size, body.
std::string tag(int version, int flags, const std::string& body)
{
    return "ID3" + b({version, 0, flags}) + syncsafe4(static_cast<std::uint32_t>(body.size())) + body;
}

std::string frame22(const std::string& id, const std::string& payload)
{
    return id + be(payload.size(), 3) + payload;
}

std::string frame23(const std::string& id, const std::string& payload, int status = 0, int format = 0)
{
    return id + be(payload.size(), 4) + b({status, format}) + payload;
}

std::string frame24(const std::string& id, const std::string& payload, int status = 0, int format = 0)
{
    return id + syncsafe4(static_cast<std::uint32_t>(payload.size())) + b({status, format}) + payload;
}

std::string latin(const std::string& text)
{
    return std::string(1, '\0') + text;
}

std::uint32_t crcOf(const std::string& s)
{
    return legacy::crc32(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

struct ExtentCase {
    const char* name;
    std::string input;
    std::uint64_t extent;
    std::string_view error;
};

TEST(LegacyExtent, HeaderRows)
{
    const ExtentCase kCases[] = {
        {"two bytes are no tag", "ID", 0, ""},
        {"no ID3 marker is no tag", "XYZ" + std::string(7, '\0'), 0, ""},
        {"nine bytes are a truncated header", "ID3" + b({4, 0, 0, 0, 0, 0}), 0, legacy::kTruncatedHeader},
        {"v2.4 footer with body 0 spans 20 bytes", "ID3" + b({4, 0, 0x10, 0, 0, 0, 0}), 20, ""},
        {"v2.4 footer with body 100 spans 120 bytes", "ID3" + b({4, 0, 0x10}) + syncsafe4(100), 120, ""},
        {"v2.3 body 100 spans 110 bytes", "ID3" + b({3, 0, 0x80}) + syncsafe4(100), 110, ""},
        {"version 5 is refused", "ID3" + b({5, 0, 0, 0, 0, 0, 0}), 0, legacy::kVersion},
        {"revision 1 is refused", "ID3" + b({3, 1, 0, 0, 0, 0, 0}), 0, legacy::kVersion},
        {"v2.2 compression flag", "ID3" + b({2, 0, 0x40, 0, 0, 0, 0}), 0, legacy::kCompressed22},
        {"v2.2 reserved bits are tested first", "ID3" + b({2, 0, 0x60, 0, 0, 0, 0}), 0, legacy::kReservedFlags},
        {"v2.3 footer bit is reserved", "ID3" + b({3, 0, 0x10, 0, 0, 0, 0}), 0, legacy::kReservedFlags},
        {"v2.4 low bits are reserved", "ID3" + b({4, 0, 0x01, 0, 0, 0, 0}), 0, legacy::kReservedFlags},
        {"syncsafe top bit", "ID3" + b({4, 0, 0, 0, 0, 0x80, 0}), 0, kInvalidSyncsafe},
        {"body of 16 MiB is accepted", "ID3" + b({3, 0, 0}) + syncsafe4(16'777'216), 16'777'226, ""},
        {"body of 16 MiB + 1 is refused", "ID3" + b({3, 0, 0}) + syncsafe4(16'777'217), 0, legacy::kTooLarge},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto e = legacy::extent(c.input);
        EXPECT_EQ(e.error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(e.value, c.extent);
        }
    }
}

struct UnsyncCase {
    const char* name;
    std::string input;
    std::string output;
    std::string_view error;
};

TEST(LegacyUnsync, EscapeRows)
{
    const UnsyncCase kCases[] = {
        {"empty stays empty", "", "", ""},
        {"FF 00 00 gives FF 00", b({0xFF, 0, 0}), b({0xFF, 0}), ""},
        {"FF 00 E5 gives FF E5", b({0xFF, 0, 0xE5}), b({0xFF, 0xE5}), ""},
        {"FF 41 is copied", b({0xFF, 0x41}), b({0xFF, 0x41}), ""},
        {"a final FF stays", b({0x41, 0xFF}), b({0x41, 0xFF}), ""},
        {"FF 00 at the very end gives FF", b({0x41, 0xFF, 0}), b({0x41, 0xFF}), ""},
        {"FF 00 41 is ambiguous", b({0xFF, 0, 0x41}), "", legacy::kAmbiguousEscape},
        {"FF 00 DF is ambiguous", b({0xFF, 0, 0xDF}), "", legacy::kAmbiguousEscape},
        {"FF E0 is an unescaped sync", b({0xFF, 0xE0}), "", legacy::kUnescapedSync},
        {"FF FF is an unescaped sync", b({0xFF, 0xFF}), "", legacy::kUnescapedSync},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto r = legacy::unsync(c.input);
        EXPECT_EQ(r.error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(r.value, c.output);
        }
    }
}

TEST(LegacyCrc, CheckValues)
{
    EXPECT_EQ(crcOf(""), 0u);
    EXPECT_EQ(crcOf("123456789"), 0xCBF43926u);
}

TEST(LegacyMapping, Version22Identifiers)
{
    const struct {
        const char* id;
        std::optional<std::string> want;
    } kCases[] = {
        {"TT2", "TIT2"}, {"TP1", "TPE1"}, {"TCR", "TCOP"}, {"TRC", "TSRC"}, {"PIC", "APIC"}, {"ULT", "USLT"},
        {"BUF", "RBUF"}, {"WXX", "WXXX"}, {"CRM", std::nullopt}, {"TT", std::nullopt}, {"TT2 ", std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.id);
        const std::string id = c.id;
        EXPECT_EQ(legacy::mapped22(reinterpret_cast<const unsigned char*>(id.data()), id.size()), c.want);
    }
}

struct SourceCase {
    const char* name;
    std::string input;
    std::string_view error;
    std::vector<std::string> ids = {};        // converted identifiers
    std::vector<std::string> sourceIds = {};
    std::vector<std::string> raws = {};       // converted raw frames
    std::vector<std::vector<std::string>> frameNotes = {};
    std::vector<std::string> notes = {};
};

TEST(LegacySource, ReadingRows)
{
    const std::string title = latin("Song");
    // A v2.3 body whose frame data holds FF E0 (escaped as FF 00 E0 on disk).
    const std::string syncPayload = latin(b({0xFF, 0xE0}));
    const std::string syncFrameDecoded = frame23("TIT2", syncPayload);
    // Whole-tag unsynchronisation: the size field counts the decoded bytes.
    const std::string syncFrameStored = "TIT2" + be(3, 4) + b({0, 0, 0, 0xFF, 0x00, 0xE0});
    const std::string v23ext = be(10, 4) + b({0x80, 0}) + be(4, 4) + be(crcOf(syncFrameDecoded), 4);
    const std::string v24frames = frame24("TIT2", title) + std::string(3, '\0');
    const std::string v24ext = syncsafe4(12) + b({1, 0x20, 5}) +
                               b({int(crcOf(v24frames) >> 28), int((crcOf(v24frames) >> 21) & 0x7F),
                                  int((crcOf(v24frames) >> 14) & 0x7F), int((crcOf(v24frames) >> 7) & 0x7F),
                                  int(crcOf(v24frames) & 0x7F)});
    const std::string restrictions = syncsafe4(8) + b({1, 0x10, 1, 0x0A});
    const std::string footerBody = frame24("TIT2", title);
    const std::string footerTag = tag(4, 0x10, footerBody) + "3DI" + b({4, 0, 0x10}) +
                                  syncsafe4(static_cast<std::uint32_t>(footerBody.size()));
    const SourceCase kCases[] = {
        {"v2.2 TT2 becomes TIT2 in a v2.3 frame; CRM becomes ZCRM",
         tag(2, 0, frame22("TT2", title) + frame22("CRM", "xyz")), "", {"TIT2", "ZCRM"}, {"TT2", "CRM"},
         {frame23("TIT2", title), frame23("ZCRM", "xyz")}, {{}, {}},
         {"ID3v2.2 frame identifiers/layout are converted to the target version"}},
        {"v2.2 PIC with JPG gets a MIME text",
         tag(2, 0, frame22("PIC", b({0}) + "JPG" + b({3}) + "d" + b({0}) + "IMG")), "", {"APIC"}, {"PIC"},
         {frame23("APIC", b({0}) + "image/jpeg" + b({0, 3}) + "d" + b({0}) + "IMG")}, {{}},
         {"ID3v2.2 frame identifiers/layout are converted to the target version"}},
        {"v2.2 PIC with BMP keeps its payload and is flagged",
         tag(2, 0, frame22("PIC", b({0}) + "BMP" + b({3, 0}))), "", {"APIC"}, {"PIC"},
         {frame23("APIC", b({0}) + "BMP" + b({3, 0}), 0x80)}, {{}},
         {"ID3v2.2 frame identifiers/layout are converted to the target version"}},
        {"v2.2 PIC shorter than 5 bytes", tag(2, 0, frame22("PIC", b({0}) + "JPG")), legacy::kPicture},
        {"v2.3 whole-tag unsync with CRC over the decoded frames, padding outside",
         tag(3, 0xC0, v23ext + syncFrameStored + std::string(4, '\0')), "", {"TIT2"}, {"TIT2"},
         {syncFrameDecoded}, {{}},
         {"Whole-tag unsynchronization is decoded before frame parsing",
          "Extended header is removed from the ordinary target",
          "Extended-header CRC validated; target omits the source CRC"}},
        {"v2.3 CRC over the stored bytes is a mismatch",
         tag(3, 0xC0, be(10, 4) + b({0x80, 0}) + be(4, 4) + be(crcOf(syncFrameStored), 4) + syncFrameStored +
                          std::string(4, '\0')),
         legacy::kCrcMismatch},
        {"v2.3 padding size must match",
         tag(3, 0x40, be(6, 4) + b({0, 0}) + be(3, 4) + frame23("TIT2", title) + std::string(4, '\0')),
         legacy::kPaddingMismatch},
        {"v2.3 extended size 8 is refused", tag(3, 0x40, be(8, 4) + std::string(20, '\0')), legacy::kExtended23Size},
        {"v2.3 CRC flag with size 6 is refused", tag(3, 0x40, be(6, 4) + b({0x80, 0}) + std::string(10, '\0')),
         legacy::kExtended23Flags},
        {"extended header in a 5-byte body", tag(3, 0x40, std::string(5, '\0')), legacy::kTruncatedExtended},
        {"v2.4 CRC covers frames and padding", tag(4, 0x40, v24ext + v24frames), "", {"TIT2"}, {"TIT2"},
         {frame24("TIT2", title)}, {{}},
         {"Extended header is removed from the ordinary target",
          "Extended-header CRC validated; target omits the source CRC"}},
        {"v2.4 restrictions note the byte in hex", tag(4, 0x40, restrictions + frame24("TIT2", title)), "", {"TIT2"},
         {"TIT2"}, {frame24("TIT2", title)}, {{}},
         {"Extended header is removed from the ordinary target", "Target removes original tag restrictions 0x0a"}},
        {"v2.4 update flag is refused", tag(4, 0x40, syncsafe4(7) + b({1, 0x40, 0}) + frame24("TIT2", title)),
         legacy::kUpdateTag},
        {"v2.4 CRC byte above 0x0F", tag(4, 0x40, syncsafe4(12) + b({1, 0x20, 5, 0x10, 0, 0, 0, 0}) + v24frames),
         legacy::kSyncsafeCrc},
        {"v2.4 CRC length byte 4", tag(4, 0x40, syncsafe4(11) + b({1, 0x20, 4, 0, 0, 0, 0}) + v24frames),
         legacy::kExtendedFlagData},
        {"v2.4 leftover extended bytes", tag(4, 0x40, syncsafe4(7) + b({1, 0, 0}) + v24frames),
         legacy::kExtendedData},
        {"v2.4 two flag bytes", tag(4, 0x40, syncsafe4(6) + b({2, 0}) + v24frames), legacy::kExtended24},
        {"v2.4 matching footer", footerTag, "", {"TIT2"}, {"TIT2"}, {frame24("TIT2", title)}, {{}},
         {"Matching v2.4 footer is removed from the ordinary target"}},
        {"v2.4 footer that differs", tag(4, 0x10, footerBody) + "3DI" + b({4, 0, 0x10, 0, 0, 0, 0}), legacy::kFooter},
        {"v2.4 footer with padding",
         tag(4, 0x10, footerBody + std::string(2, '\0')) + "3DI" + b({4, 0, 0x10}) +
             syncsafe4(static_cast<std::uint32_t>(footerBody.size() + 2)),
         legacy::kFooterPadding},
        {"v2.4 grouping then data length, notes in order",
         tag(4, 0, frame24("TIT2", b({7}) + syncsafe4(3) + b({0, 0xFF, 0, 0xE0}), 0, 0x43)), "", {"TIT2"},
         {"TIT2"}, {frame24("TIT2", b({0, 0xFF, 0xE0}))},
         {{"Frame 0 unsynchronization is decoded", "Frame 0 grouping identity 7 is removed",
           "Frame 0 validated data length indicator is removed"}},
         {}},
        {"v2.4 compressed frame keeps its payload and flags",
         tag(4, 0, frame24("TIT2", syncsafe4(9) + "zz", 0, 0x09)), "", {"TIT2"}, {"TIT2"},
         {frame24("TIT2", syncsafe4(9) + "zz", 0, 0x09)},
         {{"Frame 0 is compressed/encrypted; archive or discard is required"}}, {}},
        {"only frame 1 unsynchronised",
         tag(4, 0, frame24("TIT2", title) + frame24("TPE1", latin(b({0xFF, 0, 0xE0})), 0, 0x02)), "",
         {"TIT2", "TPE1"}, {"TIT2", "TPE1"}, {frame24("TIT2", title), frame24("TPE1", latin(b({0xFF, 0xE0})))},
         {{}, {"Frame 1 unsynchronization is decoded"}}, {}},
        {"data length that disagrees", tag(4, 0, frame24("TIT2", syncsafe4(9) + "ab", 0, 0x01)),
         legacy::kDataLengthMismatch},
        {"data length without room", tag(4, 0, frame24("TIT2", "abc", 0, 0x01)), legacy::kDataLength},
        {"grouping without payload byte", tag(3, 0, frame23("TIT2", "", 0, 0x20)), legacy::kFrameSize},
        {"experimental bit is noted", tag(3, 0x20, frame23("TIT2", title)), "", {"TIT2"}, {"TIT2"},
         {frame23("TIT2", title)}, {{}}, {"Experimental tag indicator is cleared in the ordinary target"}},
        {"nonzero padding", tag(3, 0, frame23("TIT2", title) + b({0, 0, 1})), legacy::kNonzeroPadding},
        {"lower-case identifier", tag(3, 0, frame23("Tit2", title)), legacy::kFrameId},
        {"zero-size frame", tag(3, 0, frame23("TIT2", "")), legacy::kFrameSize},
        {"frame beyond the body", tag(3, 0, "TIT2" + be(50, 4) + b({0, 0}) + "ab"), legacy::kFrameSize},
        {"short frame header", tag(3, 0, "TIT2" + b({0, 0})), legacy::kTruncatedFrameHeader},
        {"v2.3 reserved status bit", tag(3, 0, frame23("TIT2", title, 0x10)), legacy::kFrameFlags},
        {"v2.4 reserved format bit", tag(4, 0, frame24("TIT2", title, 0, 0x10)), legacy::kFrameFlags},
        {"no tag at all", "RIFF" + std::string(20, '\0'), legacy::kNoTag},
        {"fewer bytes than the extent", tag(3, 0, frame23("TIT2", title)).substr(0, 15), legacy::kTruncatedContainer},
        {"bytes after the tag are ignored", tag(3, 0, frame23("TIT2", title)) + "AUDIO", "", {"TIT2"}, {"TIT2"},
         {frame23("TIT2", title)}, {{}}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto r = legacy::source(c.input);
        ASSERT_EQ(r.error, c.error);
        if (!c.error.empty())
            continue;
        const auto& s = r.value;
        ASSERT_EQ(s.tag.frames.size(), c.ids.size());
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ(s.tag.frames[i].id, c.ids[i]);
            EXPECT_EQ(s.tag.frames[i].raw, c.raws[i]) << "frame " << i;
        }
        EXPECT_EQ(s.frame_ids, c.sourceIds);
        EXPECT_EQ(s.frame_notes, c.frameNotes);
        EXPECT_EQ(s.notes, c.notes);
        EXPECT_EQ(s.version, static_cast<std::uint8_t>(c.input[3]));
        EXPECT_EQ(s.flags, static_cast<std::uint8_t>(c.input[5]));
        const auto extent = legacy::extent(c.input);
        EXPECT_EQ(s.bytes, c.input.substr(0, extent.value));
        EXPECT_EQ(s.tag.audio_offset, extent.value);
        EXPECT_EQ(s.tag.version, c.input[3] == 2 ? 3 : c.input[3]);
    }
}

TEST(LegacySource, CommentFromTheFirstPlainCommFrame)
{
    const std::string withDescription = frame23("COMM", latin("eng") + "d" + b({0}) + "skip");
    const std::string flagged = frame23("COMM", latin("eng") + b({0}) + "flagged", 0x80);
    const std::string first = frame23("COMM", latin("eng") + b({0}) + "first");
    const std::string second = frame23("COMM", latin("eng") + b({0}) + "second");
    const auto r = legacy::source(tag(3, 0, withDescription + flagged + first + second));
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_NE(r.value.tag.field("comment"), nullptr);
    EXPECT_EQ(*r.value.tag.field("comment"), "first");
}

TEST(LegacySource, FrameCountCap)
{
    std::string body;
    const std::string one = frame23("TXXX", b({0}));
    for (std::size_t i = 0; i < legacy::kMaxSourceFrames; ++i)
        body += one;
    const auto atCap = legacy::source(tag(3, 0, body));
    ASSERT_TRUE(atCap.ok()) << atCap.error;
    EXPECT_EQ(atCap.value.tag.frames.size(), legacy::kMaxSourceFrames);
    EXPECT_EQ(legacy::source(tag(3, 0, body + one)).error, legacy::kTooManyFrames);
}

Value planOf(const char* json)
{
    return Value::parse(json);
}

const std::string kV22 = tag(2, 0, frame22("TT2", latin("Old")) + frame22("TP1", latin("Band")));

TEST(LegacyPreview, DecisionRows)
{
    const struct {
        const char* name;
        const char* plan;
        std::string_view error;
        int unresolved;
        bool ready;
        bool archived;
    } kCases[] = {
        {"empty plan leaves both decisions open", R"({"version":3})", "", 2, false, false},
        {"normalize only", R"({"normalize":true,"version":3})", "", 1, false, false},
        {"normalize false and no archive", R"({"normalize":false,"archiveSource":false,"version":3})", "", 1, false, false},
        {"both decided without archive", R"({"normalize":true,"archiveSource":false,"version":4})", "", 0, true,
         false},
        {"both decided with archive", R"({"normalize":true,"archiveSource":true,"version":4})", "", 0, true, true},
        {"archiveSource null", R"({"archiveSource":null})", legacy::kArchiveBoolean, 0, false, false},
        {"normalize 1", R"({"normalize":1})", legacy::kNormalizeBoolean, 0, false, false},
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(kV22.data());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto r = legacy::preview(bytes, kV22.size(), planOf(c.plan));
        ASSERT_EQ(r.error, c.error);
        if (!c.error.empty())
            continue;
        const Value& d = r.value.document;
        EXPECT_EQ(d["structuralUnresolved"], c.unresolved);
        EXPECT_EQ(d["ready"], c.ready) << d.dump();
        EXPECT_EQ(d["sourceArchived"], c.archived);
        EXPECT_EQ(d["sourceVersion"], 2);
        EXPECT_EQ(d["sourceBytes"], kV22.size());
        EXPECT_EQ(d["sourceFrameIds"], Value::array({"TT2", "TP1"}));
        EXPECT_EQ(d["sourceArchiveScope"], legacy::kArchiveScope);
        if (!c.ready) {
            EXPECT_TRUE(d["target"].is_null());
            EXPECT_TRUE(r.value.target.empty());
            continue;
        }
        ASSERT_FALSE(r.value.target.empty());
        const auto parsed = parse(r.value.target);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        EXPECT_EQ(parsed.value.frames.size(), c.archived ? 3u : 2u);
        EXPECT_EQ(d["target"]["fields"]["title"], "Old");
        const auto archives = legacy::archived_sources(reinterpret_cast<const unsigned char*>(r.value.target.data()),
                                                       r.value.target.size());
        ASSERT_TRUE(archives.ok()) << archives.error;
        EXPECT_EQ(archives.value, c.archived ? std::vector<std::string>{kV22} : std::vector<std::string>{});
    }
}

TEST(LegacyPreview, ArchiveWithTrailingBytesIsRefused)
{
    const std::string archive = legacy::archive_prefix() + kV22 + std::string(2, '\0');
    const std::string target = tag(4, 0, frame24("PRIV", archive));
    EXPECT_EQ(legacy::archived_sources(reinterpret_cast<const unsigned char*>(target.data()), target.size()).error,
              legacy::kArchiveExtent);
}

TEST(LegacyInspect, Version22PictureIsReadOnly)
{
    const std::string png = b({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    const std::string t = tag(2, 0, frame22("TT2", latin("Old")) + frame22("PIC", b({0}) + "PNG" + b({3, 0}) + png));
    const auto r = legacy::inspect(reinterpret_cast<const unsigned char*>(t.data()), t.size());
    ASSERT_TRUE(r.ok()) << r.error;
    const Value& d = r.value;
    EXPECT_EQ(d["ok"], true);
    EXPECT_EQ(d["sourceVersion"], 2);
    EXPECT_EQ(d["sourceFrameIds"], Value::array({"TT2", "PIC"}));
    EXPECT_EQ(d["requiresConversion"], true);
    EXPECT_EQ(d["writableFields"], Value::array());
    EXPECT_EQ(d["artworkWritable"], false);
    ASSERT_EQ(d["artwork"].size(), 1u);
    EXPECT_EQ(d["artwork"][0]["readOnly"], true);
    EXPECT_EQ(d["artwork"][0]["mime"], "image/png");
    EXPECT_EQ(d["fields"]["title"], "Old");
}

struct EntryCase {
    const char* name;
    std::string tagBytes;
    bool nullTag;
    std::optional<std::string> plan;
    std::size_t planLength;
    std::string_view error;
};

TEST(LegacyEntry, Rows)
{
    const EntryCase kCases[] = {
        {"null tag", "", true, std::nullopt, 0, legacy::kSpan},
        {"null plan with a length", kV22, false, std::nullopt, 3, legacy::kSpan},
        {"plan that is an array", kV22, false, std::string("[]"), 2, legacy::kPlanObject},
        {"inspection", kV22, false, std::nullopt, 0, ""},
        {"review", kV22, false, std::string(R"({"normalize":true,"archiveSource":false,"version":3})"), 0, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        testing::Delivery d;
        const std::size_t planLength = c.plan ? c.plan->size() : c.planLength;
        legacy::fenk_tagloom_legacy(c.nullTag ? nullptr : testing::bytePointer(c.tagBytes), c.tagBytes.size(),
                                    c.plan ? testing::bytePointer(*c.plan) : nullptr, planLength,
                                    testing::collectDelivery, &d);
        ASSERT_EQ(d.calls, 1);
        EXPECT_FALSE(d.rawNull);
        const Value doc = Value::parse(d.document);
        if (!c.error.empty()) {
            EXPECT_EQ(doc["error"], c.error);
            EXPECT_TRUE(d.raw.empty());
            continue;
        }
        EXPECT_EQ(doc["ok"], true);
        EXPECT_EQ(d.raw.empty(), !c.plan.has_value());
    }
    legacy::fenk_tagloom_legacy(testing::bytePointer(kV22), kV22.size(), nullptr, 0, nullptr, nullptr);
}

TEST(LegacyEntry, ExtentFromTenBytes)
{
    const std::string footer = "ID3" + b({4, 0, 0x10}) + syncsafe4(100);
    const auto* p = reinterpret_cast<const unsigned char*>(footer.data());
    EXPECT_EQ(legacy::fenk_tagloom_legacy_extent(p, 10), 120);
    const std::string eleven = footer + "x";
    EXPECT_EQ(legacy::fenk_tagloom_legacy_extent(reinterpret_cast<const unsigned char*>(eleven.data()), 11), -1);
    EXPECT_EQ(legacy::fenk_tagloom_legacy_extent(p, 2), 0);
    EXPECT_EQ(legacy::fenk_tagloom_legacy_extent(p, 5), -1);
    EXPECT_EQ(legacy::fenk_tagloom_legacy_extent(nullptr, 0), -1);
}

// The media entry's best-attempt reader shares the identifier mapping and
// the unsynchronisation decoding.
TEST(LegacyShared, BestAttemptReaderUsesTheSameRules)
{
    using tags::ItemKind;
    const struct {
        const char* name;
        std::string tagBytes;
        std::vector<std::pair<ItemKind, std::string>> items;
    } kCases[] = {
        {"v2.2 names map to their v2.3 successors",
         tag(2, 0, frame22("TT2", latin("Song")) + frame22("TOR", latin("1999")) + frame22("CRM", "xyz")),
         {{ItemKind::TrackTitle, "Song"}, {ItemKind::OriginalReleaseDate, "1999"}, {ItemKind::Unknown, "ZCRM"}}},
        {"a frame whose unsynchronisation is ambiguous ends the frames",
         tag(4, 0, frame24("TIT2", latin("Song")) + frame24("TPE1", latin(b({0xFF, 0, 0x41})), 0, 0x02) +
                       frame24("TALB", latin("Rec"))),
         {{ItemKind::TrackTitle, "Song"}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto t = id3v2::read_tag(c.tagBytes);
        ASSERT_TRUE(t.has_value());
        ASSERT_EQ(t->items.size(), c.items.size());
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(t->items[i].kind, c.items[i].first);
            if (c.items[i].first == ItemKind::Unknown) {
                EXPECT_EQ(t->items[i].key, c.items[i].second);
            } else {
                EXPECT_EQ(t->items[i].text, c.items[i].second);
            }
        }
    }
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Irregular tags from other libraries' test suites: every one that reads is
// reviewed with both decisions made, keeps every frame and archives its
// source exactly.
TEST(LegacySamples, IrregularTagsNormaliseWithoutLosingFrames)
{
    const fs::path dir = fs::path(FENK_SOURCE_DIR) / ".." / "shared" / "testdata";
    const struct {
        const char* file;
        std::string_view error;
    } kFiles[] = {
        {"tag-samples-mutagen/id3v23_unsynch.id3", ""},
        {"tag-samples-mutagen/id3v24_extended_header.id3", ""},
        {"tag-samples-mutagen/id3v22-test.mp3", ""},
        // Sets the extended-header flag without writing one.
        {"tag-samples-mutagen/issue_21.id3", legacy::kExtended24},
    };
    if (!fs::exists(dir))
        GTEST_SKIP() << "shared test material is absent";
    std::size_t reviewed = 0;
    for (const auto& row : kFiles) {
        SCOPED_TRACE(row.file);
        const std::string bytes = readAll(dir / row.file);
        ASSERT_FALSE(bytes.empty());
        const auto src = legacy::source(bytes);
        ASSERT_EQ(src.error, row.error);
        if (!src.ok())
            continue;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const auto inspected = legacy::inspect(p, bytes.size());
        ASSERT_TRUE(inspected.ok()) << inspected.error;
        EXPECT_EQ(inspected.value["sourceFrameIds"].size(), src.value.frame_ids.size());
        const auto r = legacy::preview(p, bytes.size(), planOf(R"({"normalize":true,"archiveSource":true,"version":4})"));
        ASSERT_TRUE(r.ok()) << r.error;
        const Value& d = r.value.document;
        EXPECT_EQ(d["frameCount"], src.value.frame_ids.size());
        for (const char* list : {"changes", "issues"})
            for (const auto& record : d[list])
                EXPECT_EQ(record["sourceFrame"], src.value.frame_ids.at(record["index"].get<std::size_t>()));
        if (d["ready"] == true) {
            const auto archives = legacy::archived_sources(
                reinterpret_cast<const unsigned char*>(r.value.target.data()), r.value.target.size());
            ASSERT_TRUE(archives.ok()) << archives.error;
            ASSERT_EQ(archives.value.size(), 1u);
            EXPECT_EQ(archives.value[0], src.value.bytes);
        }
        ++reviewed;
    }
    EXPECT_GT(reviewed, 0u);
}

} // namespace
} // namespace fenk_tagloom
