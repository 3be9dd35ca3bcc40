#include "tak.h"

#include "ape.h"
#include "bytes.h"
#include "media.h"
#include "media_fixture.h"
#include "stream_fixture.h"
#include "structured.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fenk_tagloom {
namespace {

namespace fs = std::filesystem;
using structured::Value;
using testing::MemoryStream;

constexpr std::uint64_t kFourGiB = 4'294'967'296;

std::string le(std::uint64_t v, int width)
{
    std::string out;
    bytes::put_le(out, v, width);
    return out;
}

// One metadata block: type, 24-bit size, payload and, for checked blocks,
// the payload's CRC-24 in its last three bytes.
std::string block(std::uint32_t type, const std::string& payload, bool withCrc = true)
{
    const std::string body = withCrc ? payload + le(tak::crc24(payload), 3) : payload;
    return le(type, 1) + le(body.size(), 3) + body;
}

// The stream information of a real encoder's output: 44.1 kHz, 16 bits,
// two channels.
const std::string kStreamInfoBody("\x82\x04\x91\x03\x00\x00\x40\x4d\x09\x0a", 10);
const std::string kStreamInfo = block(1, kStreamInfoBody);
const std::string kEnd("\0\0\0\0", 4);
const std::string kAudio(64, '\x55');

std::string lastFrame(std::uint64_t position, std::uint64_t size)
{
    return block(7, le(position, 5) + le(size, 3));
}

struct RawItem {
    std::string key;
    std::string value;
    std::uint32_t flags = 0;  // bit 0 read-only, bits 1-2 value type
};

std::string apeFrame(std::uint32_t size, std::uint32_t count, std::uint32_t flags)
{
    return "APETAGEX" + le(2000, 4) + le(size, 4) + le(count, 4) + le(flags, 4) + std::string(8, '\0');
}

std::string items(const std::vector<RawItem>& list)
{
    std::string out;
    for (const auto& i : list)
        out += le(i.value.size(), 4) + le(i.flags, 4) + i.key + '\0' + i.value;
    return out;
}

// An APEv2 tag over the items; a header precedes them when the footer flags
// say so (bit 31), with the flags other readers write: bit 29 marks the
// header.
std::string apeTag(const std::vector<RawItem>& list, std::uint32_t footerFlags = 0x80000000u)
{
    const std::string body = items(list);
    const auto size = static_cast<std::uint32_t>(body.size() + 32);
    const auto count = static_cast<std::uint32_t>(list.size());
    const std::string header = (footerFlags & 0x80000000u) ? apeFrame(size, count, footerFlags | 0x20000000u) : "";
    return header + body + apeFrame(size, count, footerFlags);
}

// An ID3v1 tail: "TAG" and 125 bytes.
const std::string kId3v1 = "TAG" + std::string(125, '\x20');

std::string tak(const std::string& metadata, const std::string& audio = kAudio, const std::string& tail = "")
{
    return "tBaK" + metadata + audio + tail;
}

// The standard stream: stream information, end block, 64 audio bytes.
std::string plainTak(const std::string& tail = "")
{
    return tak(kStreamInfo + kEnd, kAudio, tail);
}

// With a last-frame block whose frame ends where the 64 audio bytes end.
std::string framedTak(const std::string& tail = "", const std::string& audio = kAudio)
{
    return tak(kStreamInfo + lastFrame(audio.size() - 10, 10) + kEnd, audio, tail);
}

constexpr std::uint64_t kPlainAudioStart = 4 + 17 + 4;
constexpr std::uint64_t kFramedAudioStart = 4 + 17 + 15 + 4;

std::string overwritten(std::string bytes, std::size_t at, const std::string& with)
{
    return bytes.replace(at, with.size(), with);
}

Result<tak::Loaded> loadBytes(const std::string& bytes, std::optional<std::uint64_t> reportedLength = {})
{
    MemoryStream m;
    m.data = bytes;
    m.reportedLength = reportedLength;
    media::Stream stream{testing::memoryCallback, &m, false};
    return tak::load(stream);
}

std::string errorOf(const Value& doc)
{
    return doc.is_object() && doc.contains("error") ? doc["error"].get<std::string>() : doc.dump();
}

std::vector<std::string> memberNames(const Value& doc)
{
    std::vector<std::string> keys;
    for (const auto& [k, v] : doc.items())
        keys.push_back(k);
    return keys;
}

TEST(TakCrc, CheckValues)
{
    struct Case {
        const char* name;
        std::string input;
        std::uint32_t crc;
    };
    // Published check values of CRC-24/OPENPGP, and block CRCs a real TAK
    // encoder stored in its output (stream information, last frame, encoder
    // information).
    const Case kCases[] = {
        {"empty input is the initial value", "", 0xB704CE},
        {"published check string", "123456789", 0x21CF02},
        {"encoder's stream information", kStreamInfoBody, 0xC5CA7F},
        {"encoder's last-frame block", std::string("\x00\x00\x00\x00\x00\xb4\x07\x00", 8), 0xE8EEF7},
        {"encoder's encoder-information block", std::string("\x00\x03\x02\x02", 4), 0xB2C4EC},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tak::crc24(c.input), c.crc);
    }
}

// A bit-serial CRC-24 in Python, written from the parameters alone, over
// inputs long and short.
TEST(TakCrc, AgreesWithAnIndependentComputation)
{
    if (!testing::haveTool("python3"))
        GTEST_SKIP() << "python3 is missing";
    std::vector<std::string> inputs = {"a", "tBaK", std::string(1, '\0'), std::string(3, '\xFF')};
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    inputs.push_back(all);
    std::string longer;
    for (int i = 0; i < 5000; ++i)
        longer.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
    inputs.push_back(longer);
    std::string hexes;
    for (const auto& in : inputs) {
        for (const unsigned char c : in) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", c);
            hexes += hex;
        }
        hexes += in.empty() ? "- " : " ";
    }
    const std::string script = R"PY(
import sys
def crc24(data):
    reg = 0xB704CE
    for byte in data:
        for i in range(7, -1, -1):
            top = (reg >> 23) & 1
            reg = (reg << 1) & 0xFFFFFF
            if top ^ ((byte >> i) & 1):
                reg ^= 0x864CFB
    return reg
for h in sys.argv[1:]:
    print("%06x" % crc24(bytes.fromhex(h)))
)PY";
    const std::string command = "python3 -c " + testing::shellQuote(script) + " " + hexes;
    std::istringstream lines(testing::capture(command));
    for (const auto& in : inputs) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        char ours[8];
        std::snprintf(ours, sizeof ours, "%06x", tak::crc24(in));
        EXPECT_EQ(line, ours) << in.size() << " bytes";
    }
}

struct LoadCase {
    const char* name;
    std::string bytes;
    std::string_view error = {};
    // Expected layout when `error` is empty.
    std::uint64_t apeOffset = 0;
    std::uint64_t apeSize = 0;
    std::optional<std::uint64_t> nativeAudioEnd = {};
    bool id3v1 = false;
    std::size_t items = 0;
};

void check(const LoadCase& c, const Result<tak::Loaded>& got)
{
    SCOPED_TRACE(c.name);
    if (!c.error.empty()) {
        EXPECT_EQ(got.error, c.error);
        return;
    }
    ASSERT_TRUE(got.ok()) << got.error;
    EXPECT_EQ(got.value.layout.apeOffset, c.apeOffset);
    EXPECT_EQ(got.value.layout.apeSize, c.apeSize);
    EXPECT_EQ(got.value.layout.nativeAudioEnd, c.nativeAudioEnd);
    EXPECT_EQ(got.value.layout.secondaryId3v1Present, c.id3v1);
    EXPECT_EQ(got.value.tag.items.size(), c.items);
}

TEST(TakLoad, StreamLayout)
{
    const std::string plain = plainTak();
    const std::string framed = framedTak();
    std::string flippedCrc = plain;
    flippedCrc[4 + 4 + 10] ^= 0x01;
    const std::string tagged = apeTag({{"Title", "T"}, {"Artist", "A"}});
    const std::string bare = apeTag({{"Title", "T"}}, 0);
    // "TAG" 128 bytes before the end, inside audio whose end is known.
    const std::string audioTag = std::string(36, '\x55') + "TAG" + std::string(125, '\x55');
    // "TAG" 128 bytes before the end falls inside a type-5 block.
    const std::string metadataTag = tak(kStreamInfo + block(5, "abcde" + kId3v1.substr(0, 123), false) + kEnd, "x");
    const LoadCase kCases[] = {
        {"no tag", plain, {}, plain.size(), 0, std::nullopt, false},
        {"last frame reaches the end", framed, {}, framed.size(), 0, framed.size(), false},
        {"one byte behind the last frame", framed + "x", tak::kBoundary},
        {"11 bytes", plain.substr(0, 11), tak::kInvalidStream},
        {"12 bytes pass the length check", plain.substr(0, 12), tak::kMetadataBounds},
        {"wrong magic", "TBaK" + plain.substr(4), tak::kInvalidStream},
        {"stream information CRC off by one bit", flippedCrc, tak::kCrcMismatch},
        {"unchecked type 5 block with any content", tak(kStreamInfo + block(5, "\x01\x02\x03", false) + kEnd),
         {}, plain.size() + 7, 0, std::nullopt, false},
        {"unchecked type 9 block", tak(block(9, "zz", false) + kStreamInfo + kEnd), {}, plain.size() + 6, 0},
        {"checked type 2 block", tak(kStreamInfo + block(2, "seek") + kEnd), {}, plain.size() + 11, 0},
        {"checked type 6 block too short for a CRC", tak(kStreamInfo + block(6, "ab", false) + kEnd),
         tak::kCrcMismatch},
        {"checked type 4 block with a wrong CRC", tak(kStreamInfo + block(4, "abcdef", false) + kEnd),
         tak::kCrcMismatch},
        {"end block of size 1", tak(kStreamInfo + std::string("\0\1\0\0", 4) + "x"), tak::kNonemptyEnd},
        {"bit 7 of the type byte is ignored", tak(kStreamInfo + std::string("\x80\0\0\0", 4)), {},
         plain.size(), 0},
        {"no end block", "tBaK" + kStreamInfo + "abc", tak::kTruncatedBlock},
        {"block larger than the stream", tak(kStreamInfo + le(5, 1) + le(200, 3)), tak::kMetadataBounds},
        {"stream information of 12 bytes", tak(block(1, kStreamInfoBody.substr(0, 9)) + kEnd), tak::kAmbiguousInfo},
        {"stream information twice", tak(kStreamInfo + kStreamInfo + kEnd), tak::kAmbiguousInfo},
        {"no stream information", tak(kEnd), tak::kMissingAudio},
        {"no audio bytes", tak(kStreamInfo + kEnd, ""), tak::kMissingAudio},
        {"last-frame block of 10 bytes", tak(kStreamInfo + block(7, std::string(7, '\1')) + kEnd),
         tak::kLastFrameLocation},
        {"last-frame block twice", tak(kStreamInfo + lastFrame(0, 1) + lastFrame(0, 1) + kEnd),
         tak::kLastFrameLocation},
        {"last frame of size 0", tak(kStreamInfo + lastFrame(10, 0) + kEnd), tak::kEmptyLastFrame},
        {"last frame past the stream", tak(kStreamInfo + lastFrame(60, 5) + kEnd), tak::kLastFrameBeyond},
        {"last frame ends before the stream does", tak(kStreamInfo + lastFrame(50, 5) + kEnd), tak::kBoundary},
        {"40-bit last-frame position", tak(kStreamInfo + lastFrame(std::uint64_t{1} << 39, 5) + kEnd),
         tak::kLastFrameBeyond},
        {"tag without header", plainTak(bare), {}, plain.size(), bare.size(), std::nullopt, false, 1},
        {"tag with header", plainTak(tagged), {}, plain.size(), tagged.size(), std::nullopt, false, 2},
        {"tag after the last frame", framedTak(tagged), {}, framed.size(), tagged.size(), framed.size(), false, 2},
        {"tag and ID3v1 tail", plainTak(tagged + kId3v1), {}, plain.size(), tagged.size(), std::nullopt, true, 2},
        {"ID3v1 tail alone", plainTak(kId3v1), {}, plain.size(), 0, std::nullopt, true},
        {"TAG inside known audio is audio", framedTak("", audioTag), {}, kFramedAudioStart + audioTag.size(), 0,
         kFramedAudioStart + audioTag.size(), false},
        {"TAG inside unknown audio is a tail", tak(kStreamInfo + kEnd, kId3v1), {}, kPlainAudioStart, 0,
         std::nullopt, true},
        {"tail tag inside the metadata", metadataTag, tak::kBoundary},
    };
    for (const auto& c : kCases)
        check(c, loadBytes(c.bytes));
}

TEST(TakLoad, StreamLengthBounds)
{
    const std::string plain = plainTak();
    EXPECT_EQ(loadBytes(plain, kFourGiB + 1).error, tak::kInvalidStream);
    // 4 GiB passes the length check; the reads past the real bytes fail.
    EXPECT_EQ(loadBytes(plain, kFourGiB).error, media::kShortRead);
    MemoryStream m;
    m.data = plain;
    m.failOp = 3;
    media::Stream stream{testing::memoryCallback, &m, false};
    EXPECT_EQ(tak::load(stream).error, media::kCallerFailed);
}

TEST(TakLoad, BlockCountAndMetadataBounds)
{
    std::string empties;
    for (int i = 0; i < 65'534; ++i)
        empties += block(5, "", false);
    const std::string info = kStreamInfo;  // 17 bytes with its header
    const std::uint64_t fill = 16'777'216 - info.size() - 4;
    const std::string exact = info + le(5, 1) + le(fill, 3) + std::string(fill, '\0');
    const std::string over = info + le(5, 1) + le(fill + 1, 3) + std::string(fill + 1, '\0');
    const LoadCase kCases[] = {
        {"65,535 blocks before the end block", tak(info + empties + kEnd), {}, 4 + info.size() + empties.size() + 4 + 64,
         0},
        {"65,536 blocks before the end block", tak(info + empties + block(5, "", false) + kEnd), tak::kMissingAudio},
        {"metadata of exactly 16 MiB", tak(exact + kEnd), {}, 4 + exact.size() + 4 + 64, 0},
        {"metadata one byte over 16 MiB", tak(over + kEnd), tak::kMetadataBounds},
    };
    for (const auto& c : kCases)
        check(c, loadBytes(c.bytes));
}

TEST(TakLoad, ApeTagRules)
{
    const std::string plain = plainTak();
    const std::string tagged = apeTag({{"Title", "T"}});
    const std::size_t footer = plain.size() + tagged.size() - 32;
    const std::size_t header = plain.size();
    const auto withFooter = [&](std::size_t field, std::uint32_t value) {
        return overwritten(plainTak(tagged), footer + field, le(value, 4));
    };
    const auto withHeader = [&](std::size_t field, std::uint32_t value) {
        return overwritten(plainTak(tagged), header + field, le(value, 4));
    };
    const auto tagOf = [&](const std::vector<RawItem>& list) { return plainTak(apeTag(list)); };
    // A tag whose header would start before byte 32: 25 bytes of metadata and
    // one audio byte in front of it.
    const std::string crowded = tak(kStreamInfo + kEnd, "x") + items({{"Title", "T"}}) +
                                apeFrame(32 + static_cast<std::uint32_t>(items({{"Title", "T"}}).size()), 1,
                                         0x80000000u);
    const std::string emptySpan = plainTak(std::string(5, 'z') + apeFrame(37, 0, 0));
    const LoadCase kCases[] = {
        {"version 1000", withFooter(8, 1000), tak::kFooter},
        {"tag size 31", withFooter(12, 31), tak::kFooter},
        {"tag size past the stream start", withFooter(12, static_cast<std::uint32_t>(footer + 33)), tak::kFooter},
        {"tag size above 16 MiB", withFooter(12, 16'777'217), tak::kFooter},
        {"item count 65,537", withFooter(16, 65'537), tak::kFooter},
        {"footer flag bit 29", withFooter(20, 0xA0000000u), tak::kFooter},
        {"footer flag bit 1", withFooter(20, 0x80000002u), tak::kFooter},
        {"footer flag bit 30 is accepted", overwritten(withFooter(20, 0xC0000000u), header + 20, le(0xE0000000u, 4)),
         {}, plain.size(), tagged.size(), std::nullopt, false, 1},
        {"read-only tag", overwritten(withFooter(20, 0x80000001u), header + 20, le(0xA0000001u, 4)), {},
         plain.size(), tagged.size(), std::nullopt, false, 1},
        {"reserved footer bytes", overwritten(plainTak(tagged), footer + 31, "\1"), tak::kFooter},
        {"header flag without room for a header", crowded, tak::kMissingHeader},
        {"header count differs", withHeader(16, 2), tak::kHeaderMismatch},
        {"header without bit 29", withHeader(20, 0x80000000u), tak::kHeaderMismatch},
        {"header preamble differs", overwritten(plainTak(tagged), header, "APETAGEY"), tak::kHeaderMismatch},
        {"reserved header bytes", overwritten(plainTak(tagged), header + 24, "\1"), tak::kHeaderMismatch},
        {"item count 0 with tag size 32", plainTak(apeFrame(32, 0, 0)), {}, plain.size(), 32, std::nullopt, false,
         0},
        {"item count 0 with bytes in the span", emptySpan, tak::kSpanBytes},
        {"item count 2 over one item", withFooter(16, 2).replace(header + 16, 4, le(2, 4)), tak::kTruncatedItem},
        {"item count 1 over two items",
         overwritten(overwritten(tagOf({{"Title", "T"}, {"Album", "B"}}), plain.size() + 16, le(1, 4)),
                     plain.size() + 32 + 2 * 15 + 16, le(1, 4)),
         tak::kSpanBytes},
        {"item flags 8", tagOf({{"Title", "T", 8}}), tak::kItemFlags},
        {"value type 3", tagOf({{"Title", "T", 6}}), tak::kItemFlags},
        {"read-only binary item", tagOf({{"Blob", "\xFF\xFE", 3}}), {}, plain.size(), 32 + 32 + 15, std::nullopt,
         false, 1},
        {"key without NUL", plainTak(apeTag({{"Title", "T"}}).replace(32 + 13, 1, "x")), tak::kKeyTerminator},
        {"one-byte key", tagOf({{"T", "x"}}), tak::kKeyLength},
        {"255-byte key", tagOf({{std::string(255, 'k'), "x"}}), {}, plain.size(), 64 + 8 + 256 + 1,
         std::nullopt, false, 1},
        {"256-byte key", tagOf({{std::string(256, 'k'), "x"}}), tak::kKeyLength},
        {"key not UTF-8", tagOf({{"Ke\xFF", "x"}}), tak::kKeyText},
        {"key outside printable ASCII", tagOf({{"K\xC3\xA9y", "x"}}), ape::kKeyCharacters},
        {"key TAG", tagOf({{"TAG", "x"}}), "key 'TAG' is illegal"},
        {"key oggs", tagOf({{"oggs", "x"}}), "key 'oggs' is illegal"},
        {"keys differing in case", tagOf({{"Title", "a"}, {"TITLE", "b"}}), tak::kAmbiguousItem},
        {"value past the span", plainTak(apeTag({{"Title", "T"}}).replace(32, 4, le(2, 4))), tak::kAmbiguousItem},
        {"text not UTF-8", tagOf({{"Title", "\xC3"}}), tak::kValueText},
        {"locator not UTF-8", tagOf({{"Link", "\xC3", 4}}), tak::kLocatorText},
        {"binary not UTF-8", tagOf({{"Blob", "\xC3", 2}}), {}, plain.size(), 32 + 32 + 14, std::nullopt, false, 1},
    };
    for (const auto& c : kCases)
        check(c, loadBytes(c.bytes));
}

TEST(TakLoad, ItemsKeepOrderTypesAndFlags)
{
    const auto got = loadBytes(plainTak(apeTag({{"Title", std::string("a\0b", 3)}, {"Blob", "\x01\x02", 2},
                                                {"Link", "http://x", 5}}, 0x80000001u)));
    ASSERT_TRUE(got.ok()) << got.error;
    const std::vector<ape::Item> want = {
        {"Title", ape::ItemType::Text, std::string("a\0b", 3), false},
        {"Blob", ape::ItemType::Binary, "\x01\x02", false},
        {"Link", ape::ItemType::Locator, "http://x", true},
    };
    EXPECT_EQ(got.value.tag.items, want);
    EXPECT_TRUE(got.value.tag.read_only);
}

TEST(TakLoad, FooterAtTheEndWinsOverTagBytesInAValue)
{
    // The value puts "TAG" exactly 128 bytes before the end of the stream.
    const std::string value = std::string(10, 'x') + "TAG" + std::string(93, 'y');
    const std::string tag = apeTag({{"Extra", value}});
    const std::string bytes = plainTak(tag);
    ASSERT_EQ(bytes.substr(bytes.size() - 128, 3), "TAG");
    check({"footer wins", bytes, {}, kPlainAudioStart + kAudio.size(), tag.size(), std::nullopt, false, 1},
          loadBytes(bytes));
}

TEST(TakRead, Bounds)
{
    MemoryStream m;
    m.data = plainTak();
    media::Stream stream{testing::memoryCallback, &m, false};
    EXPECT_EQ(tak::read(stream, 0, 4).value, "tBaK");
    EXPECT_EQ(tak::read(stream, 0, 16'777'217).error, tak::kReadBounds);
    EXPECT_EQ(tak::read(stream, 80, 10).error, media::kShortRead);
    m.failOp = 2;
    EXPECT_EQ(tak::read(stream, 0, 4).error, media::kCallerFailed);
}

TEST(TakSave, RemovingEveryItemDropsTheSpanAndMovesTheTail)
{
    MemoryStream m;
    m.data = plainTak(apeTag({{"Title", "T"}}) + kId3v1);
    media::Stream stream{testing::memoryCallback, &m, true};
    const auto before = tak::load(stream);
    ASSERT_TRUE(before.ok()) << before.error;
    ASSERT_TRUE(tak::save(stream, ape::Tag{}, before.value.layout.apeOffset, before.value.layout.apeSize).ok());
    EXPECT_EQ(m.data, plainTak(kId3v1));
    check({"after removal", m.data, {}, kPlainAudioStart + kAudio.size(), 0, std::nullopt, true}, loadBytes(m.data));
}

TEST(TakSave, WritesHeaderAndFooterFlagsOtherReadersWrite)
{
    MemoryStream m;
    m.data = plainTak();
    media::Stream stream{testing::memoryCallback, &m, true};
    ape::Tag tag;
    tag.items = {{"Title", ape::ItemType::Text, "T", false}, {"Blob", ape::ItemType::Binary, "b", true}};
    ASSERT_TRUE(tak::save(stream, tag, m.data.size(), 0).ok());
    EXPECT_EQ(m.data, plainTak(apeTag({{"Title", "T"}, {"Blob", "b", 3}})));
    tag.read_only = true;
    m.data = plainTak();
    ASSERT_TRUE(tak::save(stream, tag, m.data.size(), 0).ok());
    EXPECT_EQ(m.data, plainTak(apeTag({{"Title", "T"}, {"Blob", "b", 3}}, 0x80000001u)));
}

TEST(TakAnnotate, FormatKeepsItsPlaceAndLayoutFollows)
{
    Value doc = Value::parse(R"({"ok":true,"format":"Ape","fields":{},"apeSize":7})");
    tak::annotate(doc, {10, 20, std::nullopt, false});
    EXPECT_EQ(doc.dump(), R"({"ok":true,"format":"Tak","fields":{},"apeSize":20,"apeOffset":10,)"
                          R"("nativeAudioEnd":null,"secondaryId3v1Present":false})");
    tak::annotate(doc, {kFourGiB - 1, 0, kFourGiB - 1, true});
    EXPECT_EQ(doc["nativeAudioEnd"], kFourGiB - 1);
    EXPECT_EQ(doc["secondaryId3v1Present"], true);
}

Value runBytes(std::string& bytes, const std::string* request)
{
    MemoryStream m;
    m.data = bytes;
    Value doc = testing::runOnMemory(m, request);
    bytes = m.data;
    return doc;
}

TEST(TakMedia, InspectionCarriesTheLayout)
{
    std::string bytes = framedTak(apeTag({{"Title", "Song"}, {"KARAOKE_PROVIDER", "SF"}}));
    const Value doc = runBytes(bytes, nullptr);
    ASSERT_EQ(doc.value("ok", false), true) << doc.dump();
    EXPECT_EQ(doc["format"], "Tak");
    EXPECT_EQ(doc["tagType"], "Ape");
    EXPECT_EQ(doc["fields"]["title"], "Song");
    EXPECT_EQ(doc["custom"][0]["key"], "KARAOKE_PROVIDER");
    EXPECT_EQ(doc["apeOffset"], kFramedAudioStart + kAudio.size());
    EXPECT_EQ(doc["apeSize"], bytes.size() - kFramedAudioStart - kAudio.size());
    EXPECT_EQ(doc["nativeAudioEnd"], kFramedAudioStart + kAudio.size());
    EXPECT_EQ(doc["secondaryId3v1Present"], false);
    EXPECT_EQ(memberNames(doc),
              (std::vector<std::string>{"customNameStyle", "reservedCustomNames", "custom", "customWritable",
                                        "customMultiple", "multiWritableFields", "ok", "format", "tagType", "fields",
                                        "multiple", "raw", "warnings", "artwork", "writableFields",
                                        "artworkWritable", "apeOffset", "apeSize", "nativeAudioEnd",
                                        "secondaryId3v1Present"}));
}

TEST(TakMedia, RefusalsAndLoadFailures)
{
    const std::string readOnly = plainTak(apeTag({{"Title", "T"}}, 0x80000001u));
    const std::string damaged = plainTak(apeTag({{"TITLE", "a"}, {"title", "b"}}));
    const struct Case {
        const char* name;
        std::string file;
        std::string request;  // empty: an inspection
        std::string_view error;
    } kCases[] = {
        {"damaged tag on inspection", damaged, "", tak::kAmbiguousItem},
        {"damaged tag on edit", damaged, R"({"title":"x"})", tak::kAmbiguousItem},
        {"bad CRC", overwritten(plainTak(), 10, "\xEE"), "", tak::kCrcMismatch},
        {"request not JSON", plainTak(), "{", ""},
        {"read-only tag", readOnly, R"({"title":"x"})", "title is read-only"},
        {"unknown field", plainTak(), R"({"mood":"x"})", media::kUnknownField},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.file;
        const Value doc = runBytes(bytes, c.request.empty() ? nullptr : &c.request);
        ASSERT_EQ(doc.value("ok", true), false) << doc.dump();
        if (!c.error.empty()) {
            EXPECT_EQ(errorOf(doc), c.error);
        }
        EXPECT_EQ(bytes, c.file);
    }
}

TEST(TakMedia, EditRewritesOnlyTheTagSpanAndTheTailMoves)
{
    const std::string original = framedTak(apeTag({{"Title", "Old"}}) + kId3v1);
    std::string bytes = original;
    const std::string request = R"({"title":"A much longer title","__custom":{"KARAOKE_PROVIDER":["SF"]}})";
    const Value doc = runBytes(bytes, &request);
    ASSERT_EQ(doc.value("ok", false), true) << doc.dump();
    const std::uint64_t audioEnd = kFramedAudioStart + kAudio.size();
    EXPECT_EQ(bytes.substr(0, audioEnd), original.substr(0, audioEnd));
    EXPECT_EQ(bytes.substr(bytes.size() - 128), kId3v1);
    EXPECT_EQ(bytes.substr(audioEnd, bytes.size() - 128 - audioEnd),
              apeTag({{"Title", "A much longer title"}, {"KARAOKE_PROVIDER", "SF"}}));
    EXPECT_EQ(doc["apeOffset"], audioEnd);
    EXPECT_EQ(doc["apeSize"], bytes.size() - 128 - audioEnd);
    EXPECT_EQ(doc["secondaryId3v1Present"], true);
    EXPECT_EQ(doc["fields"]["title"], "A much longer title");
    std::string again = bytes;
    EXPECT_EQ(runBytes(again, nullptr), doc);

    // Clearing the last item removes the span; the ID3v1 tail moves up.
    const std::string clear = R"({"title":"","__custom":{"KARAOKE_PROVIDER":[]}})";
    const Value cleared = runBytes(bytes, &clear);
    ASSERT_EQ(cleared.value("ok", false), true) << cleared.dump();
    EXPECT_EQ(bytes, framedTak(kId3v1));
    EXPECT_EQ(cleared["apeSize"], 0);
    EXPECT_EQ(cleared["apeOffset"], audioEnd);
}

// Damages the stream information once the edit has flushed its bytes, so
// only the load after the write can see it.
std::int64_t damagingFlush(void* user, int32_t op, uint64_t argument, unsigned char* buffer, size_t length)
{
    auto& m = *static_cast<MemoryStream*>(user);
    if (op == 5)
        m.data[10] = static_cast<char>(m.data[10] ^ 0x01);
    return testing::memoryCallback(user, op, argument, buffer, length);
}

TEST(TakMedia, FailedLoadAfterTheWriteIsTheResult)
{
    MemoryStream m;
    m.data = plainTak();
    const std::string request = R"({"title":"New"})";
    testing::Delivery d;
    media::fenk_tagloom_media(damagingFlush, &m, testing::bytePointer(request), request.size(),
                              testing::collectDelivery, &d);
    ASSERT_EQ(d.calls, 1);
    EXPECT_EQ(d.document, R"({"ok":false,"error":"TAK metadata CRC mismatch"})");
    EXPECT_EQ(m.data.substr(kPlainAudioStart + kAudio.size()), apeTag({{"Title", "New"}}));
}

TEST(TakMedia, UnchangedEditWritesNothing)
{
    const std::string original = plainTak(apeTag({{"Title", "Same"}}));
    MemoryStream m;
    m.data = original;
    const std::string request = R"({"title":"Same"})";
    const Value doc = testing::runOnMemory(m, &request);
    ASSERT_EQ(doc.value("ok", false), true) << doc.dump();
    EXPECT_EQ(m.data, original);
    EXPECT_TRUE(std::none_of(m.calls.begin(), m.calls.end(),
                             [](const testing::Call& c) { return c.op == 1 || c.op == 4; }));
}

// Files on disk read by mutagen and ffprobe.
class TakFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::mutagenPresent())
            GTEST_SKIP() << "python3-mutagen is missing";
        if (!testing::haveTool("ffprobe"))
            GTEST_SKIP() << "ffprobe is missing";
        ASSERT_FALSE(temp.path.empty());
    }
    fs::path write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = temp.path / name;
        testing::store(path, bytes);
        return path;
    }
    // The file's APEv2 items as mutagen's TAK reader sees them, sorted, one a
    // line: key TAB values joined by "|" (binary: its byte count).
    std::string mutagenItems(const fs::path& file)
    {
        const std::string script = R"PY(
import sys
from mutagen.tak import TAK
from mutagen.apev2 import APEBinaryValue
f = TAK(sys.argv[1])
print("info\t%d Hz %d ch" % (f.info.sample_rate, f.info.channels))
for k in sorted(f.tags.keys() if f.tags else []):
    v = f.tags[k]
    print(k + "\t" + (str(len(v.value)) if isinstance(v, APEBinaryValue) else "|".join(list(v))))
)PY";
        return testing::pythonSays("-c " + testing::shellQuote(script), {file});
    }
    Value ffprobeTags(const fs::path& file)
    {
        const std::string out = testing::capture("ffprobe -v error -show_entries format=format_name:format_tags "
                                                 "-of json " + testing::shellQuote(file.string()));
        const Value doc = Value::parse(out, nullptr, false);
        return doc.is_object() && doc.contains("format") ? doc["format"] : Value();
    }
    testing::TempDir temp;
};

std::uint32_t flagsAt(const std::string& bytes, std::size_t frameStart)
{
    return bytes::le32(bytes, frameStart + 20);
}

TEST_F(TakFiles, TagWrittenHereReadsInMutagenAndFfprobeWithTheirFlags)
{
    const fs::path ours = write("ours.tak", framedTak());
    const std::string request =
        R"({"title":"Written here","__values":{"artist":["First","Second"]},"__custom":{"KARAOKE_PROVIDER":["SF"]}})";
    const Value doc = testing::runOnFile(ours, &request);
    ASSERT_EQ(doc.value("ok", false), true) << doc.dump();
    EXPECT_EQ(mutagenItems(ours), "info\t44100 Hz 2 ch\nArtist\tFirst|Second\nKARAOKE_PROVIDER\tSF\n"
                                  "Title\tWritten here\n");
    const Value probe = ffprobeTags(ours);
    EXPECT_EQ(probe.value("format_name", ""), "tak") << probe.dump();
    ASSERT_TRUE(probe.contains("tags")) << probe.dump();
    EXPECT_EQ(probe["tags"].value("Title", ""), "Written here");
    EXPECT_EQ(probe["tags"].value("KARAOKE_PROVIDER", ""), "SF");

    // mutagen writing the same kind of tag uses the same header and footer
    // flags: header present (bit 31) in both, bit 29 only in the header.
    const fs::path theirs = write("theirs.tak", framedTak());
    const std::string script = R"PY(
import sys
from mutagen.tak import TAK
f = TAK(sys.argv[1])
f.add_tags()
f.tags["Title"] = "Written there"
f.save()
)PY";
    EXPECT_EQ(testing::pythonSays("-c " + testing::shellQuote(script), {theirs}), "");
    const std::string mine = testing::contents(ours);
    const std::string other = testing::contents(theirs);
    const std::size_t audioEnd = kFramedAudioStart + kAudio.size();
    ASSERT_GT(other.size(), audioEnd + 64);
    ASSERT_EQ(other.substr(audioEnd, 8), "APETAGEX");
    EXPECT_EQ(flagsAt(mine, audioEnd), flagsAt(other, audioEnd));
    EXPECT_EQ(flagsAt(mine, mine.size() - 32), flagsAt(other, other.size() - 32));
    EXPECT_EQ(flagsAt(mine, audioEnd), 0xA0000000u);
    EXPECT_EQ(flagsAt(mine, mine.size() - 32), 0x80000000u);
    const Value theirsHere = testing::runOnFile(theirs, nullptr);
    ASSERT_EQ(theirsHere.value("ok", false), true) << theirsHere.dump();
    EXPECT_EQ(theirsHere["fields"]["title"], "Written there");
}

TEST_F(TakFiles, SharedSamplesReadAndEditedCopiesReadInMutagenAndFfprobe)
{
    const fs::path root(FENK_SOURCE_DIR "/../shared/testdata/tag-samples-mutagen");
    const fs::path tagged = root / "has-tags.tak";
    const fs::path plain = root / "silence-44-s.tak";
    if (!fs::exists(tagged) || !fs::exists(plain))
        GTEST_SKIP() << "shared TAK samples are absent";

    const Value read = testing::runOnFile(tagged, nullptr);
    ASSERT_EQ(read.value("ok", false), true) << read.dump();
    EXPECT_EQ(read["format"], "Tak");
    EXPECT_EQ(read["fields"]["artist"], "The Artist");
    const std::uint64_t size = fs::file_size(tagged);
    EXPECT_EQ(read["apeOffset"].get<std::uint64_t>() + read["apeSize"].get<std::uint64_t>(), size);
    EXPECT_EQ(read["nativeAudioEnd"], read["apeOffset"]);
    EXPECT_EQ(read["secondaryId3v1Present"], false);

    const Value silent = testing::runOnFile(plain, nullptr);
    ASSERT_EQ(silent.value("ok", false), true) << silent.dump();
    EXPECT_EQ(silent["apeSize"], 0);
    EXPECT_EQ(silent["apeOffset"], fs::file_size(plain));
    EXPECT_EQ(silent["nativeAudioEnd"], fs::file_size(plain));

    const std::string request = R"({"title":"Edited here","__custom":{"KARAOKE_PROVIDER":["SF"]}})";
    for (const fs::path& sample : {tagged, plain}) {
        SCOPED_TRACE(sample.filename().string());
        const fs::path copy = temp.path / sample.filename();
        fs::copy_file(sample, copy);
        const std::string before = testing::contents(sample);
        const Value edited = testing::runOnFile(copy, &request);
        ASSERT_EQ(edited.value("ok", false), true) << edited.dump();
        const std::uint64_t offset = edited["apeOffset"].get<std::uint64_t>();
        EXPECT_EQ(testing::contents(copy).substr(0, offset), before.substr(0, offset));
        const std::string items = mutagenItems(copy);
        EXPECT_NE(items.find("info\t44100 Hz"), std::string::npos) << items;
        EXPECT_NE(items.find("\nTitle\tEdited here\n"), std::string::npos) << items;
        EXPECT_NE(items.find("\nKARAOKE_PROVIDER\tSF\n"), std::string::npos) << items;
        const Value probe = ffprobeTags(copy);
        ASSERT_TRUE(probe.contains("tags")) << probe.dump();
        EXPECT_EQ(probe["tags"].value("Title", ""), "Edited here");
    }
    EXPECT_NE(mutagenItems(temp.path / "has-tags.tak").find("\nArtist\tThe Artist\n"), std::string::npos);
}

} // namespace
} // namespace fenk_tagloom
