#include "lib.h"

#include "id3_builder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace fenk_tagloom {
namespace {

using namespace fenk_tagloom::testing;
using namespace std::string_literals;

Delivery process(std::string_view tag, const char* edits)
{
    Delivery d;
    fenk_tagloom_process(bytePointer(tag), tag.size(), edits ? bytePointer(edits) : nullptr, edits ? std::strlen(edits) : 0,
                         collectDelivery, &d);
    EXPECT_EQ(d.calls, 1);
    return d;
}

constexpr std::string_view kNoTag = "\xFF\xFB\x90\x00 audio";

TEST(Process, Documents)
{
    const std::string provider = frame("TXXX", "\x03KARAOKE_PROVIDER\x00 sc "s);
    const std::string seven = tagOf(4, {frame("TIT2", textPayload("T")), frame("TPE1", textPayload("A")),
                                        frame("TALB", textPayload("B")), frame("TDRC", textPayload("1999")),
                                        frame("TRCK", textPayload("3")), frame("TCON", textPayload("Pop")),
                                        frame("COMM", "\x03" "eng\x00" "C"s)});
    const std::string sevenFields =
        R"("fields":{"title":"T","artist":"A","album":"B","year":"1999","track":"3","genre":"Pop","comment":"C"})";
    struct Case {
        const char* name;
        std::string tag;
        const char* edits;
        std::string document;
        std::string raw;
    };
    const Case kCases[] = {
        {"no tag, no edits", std::string(kNoTag), nullptr,
         R"({"ok":true,"loaded":false,"audioOffset":0,"fields":{},"karaokeProvider":"","karaokeProviderPresent":false})",
         ""},
        {"no tag, title A", std::string(kNoTag), R"({"title":"A"})",
         R"({"ok":true,"loaded":false,"audioOffset":0,"fields":{},"karaokeProvider":"","karaokeProviderPresent":false})",
         bytes({0x49, 0x44, 0x33, 0x04, 0, 0, 0, 0, 0, 0x0C, 0x54, 0x49, 0x54, 0x32, 0, 0, 0, 2, 0, 0, 3, 0x41})},
        {"all seven emptied", seven,
         R"({"title":"","artist":"","album":"","year":"","track":"","genre":"","comment":""})",
         R"({"ok":true,"loaded":true,"audioOffset":)" + std::to_string(seven.size()) + "," + sevenFields
             + R"(,"karaokeProvider":"","karaokeProviderPresent":false})",
         tagOf(4, {})},
        {"provider code", tagOf(4, {provider}, 3), nullptr,
         R"({"ok":true,"loaded":true,"audioOffset":)" + std::to_string(tagOf(4, {provider}, 3).size())
             + R"(,"fields":{},"karaokeProvider":"SC","karaokeProviderPresent":true})",
         ""},
        {"provider is not editable", std::string(kNoTag), R"({"karaokeProvider":"SC"})",
         R"({"ok":false,"error":"Unknown metadata field: karaokeProvider"})", ""},
        {"flagged title fails without edits", tagOf(4, {frame("TIT2", textPayload("T"), 4, 0, 1)}), nullptr,
         R"({"ok":false,"error":"Flagged editable ID3 frames are unsupported; original file was preserved"})", ""},
        {"tag fault is reported before a request fault", tagOf(4, {frame("TIT2", textPayload("T"), 4, 0, 1)}), "[",
         R"({"ok":false,"error":"Flagged editable ID3 frames are unsupported; original file was preserved"})", ""},
        {"two values of a version-4 artist", tagOf(4, {frame("TPE1", "\x03" "A\x00" "B"s)}), nullptr,
         R"({"ok":true,"loaded":true,"audioOffset":24,"fields":{"artist":"A\u0000B"},"karaokeProvider":"",)"
         R"("karaokeProviderPresent":false})",
         ""},
        {"edits of another kind", std::string(kNoTag), "[1]", R"({"ok":false,"error":"Metadata edits must be an object"})",
         ""},
        {"edits as GCF", std::string(kNoTag), "GCF profile=generic\ntitle=A\n",
         R"({"ok":true,"loaded":false,"audioOffset":0,"fields":{},"karaokeProvider":"","karaokeProviderPresent":false})",
         bytes({0x49, 0x44, 0x33, 0x04, 0, 0, 0, 0, 0, 0x0C, 0x54, 0x49, 0x54, 0x32, 0, 0, 0, 2, 0, 0, 3, 0x41})},
        {"edits with a JSON fault", std::string(kNoTag), R"({"title":})",
         R"({"ok":false,"error":"unexpected character at line 1 column 10"})", ""},
        {"truncated tag", tagOf(4, {frame("TIT2", textPayload("T"))}).substr(0, 14), nullptr,
         R"({"ok":false,"error":"Truncated ID3 tag"})", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Delivery d = process(c.tag, c.edits);
        EXPECT_EQ(d.document, c.document);
        EXPECT_EQ(d.raw, c.raw);
    }
}

TEST(Process, UnchangedFieldsAreLeftAlone)
{
    // The editor sends all seven fields back; the two-valued artist is
    // unchanged and must survive a title change byte for byte.
    const std::string artist = frame("TPE1", "\x03" "A\x00" "B"s);
    const std::string original = tagOf(4, {frame("TIT2", textPayload("Old")), artist, frame("TRCK", textPayload("1"))});
    const Delivery d = process(original, "{\"title\":\"New\",\"artist\":\"A\\u0000B\",\"album\":\"\",\"year\":\"\","
                                         "\"track\":\"1\",\"genre\":\"\",\"comment\":\"\"}");
    EXPECT_EQ(d.document.substr(0, 11), R"({"ok":true,)");
    EXPECT_EQ(d.raw, tagOf(4, {artist, frame("TRCK", textPayload("1")), frame("TIT2", textPayload("New"))}));

    // A changed value still goes through the field rules.
    EXPECT_EQ(process(original, R"({"artist":"A\u0000C"})").document,
              R"({"ok":false,"error":"Metadata field exceeds bounds or contains NUL"})");
}

TEST(Process, Buffers)
{
    const std::string_view kInvalid = R"({"ok":false,"error":"Invalid TagLoom input buffer"})";
    Delivery d;
    fenk_tagloom_process(nullptr, 0, nullptr, 0, collectDelivery, &d);
    EXPECT_EQ(d.document, kInvalid);

    const std::string edits(524'289, ' ');
    d = {};
    fenk_tagloom_process(bytePointer(kNoTag), kNoTag.size(), bytePointer(edits), edits.size(), collectDelivery, &d);
    EXPECT_EQ(d.document, kInvalid);
    d = {};
    fenk_tagloom_process(bytePointer(kNoTag), kNoTag.size(), nullptr, 2, collectDelivery, &d);
    EXPECT_EQ(d.document, kInvalid);
    d = {};
    fenk_tagloom_process(bytePointer(kNoTag), 16'777'227, nullptr, 0, collectDelivery, &d);
    EXPECT_EQ(d.document, kInvalid);

    // A non-null request of length 0 is decoded, and fails as empty JSON.
    d = {};
    fenk_tagloom_process(bytePointer(kNoTag), kNoTag.size(), bytePointer("{}"), 0, collectDelivery, &d);
    EXPECT_EQ(d.document, R"({"ok":false,"error":"unexpected end of input at line 1 column 1"})");
    EXPECT_EQ(d.calls, 1);

    // Without a callback nothing happens, not even with bad buffers.
    fenk_tagloom_process(nullptr, 0, nullptr, 0, nullptr, &d);
    EXPECT_EQ(d.calls, 1);
}

TEST(Extent, Cases)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::int64_t want;
    };
    const Case kCases[] = {
        {"version 3 header", "ID3\x03\x00\x00\x00\x00\x02\x01"s, 267},
        {"extended header flag", "ID3\x03\x00\x40\x00\x00\x02\x01"s, -1},
        {"five bytes of a header", "ID3\x04\x00"s, -1},
        {"two bytes", "ID", 0},
        {"ten bytes without a tag", "RIFF....WA", 0},
        {"eleven bytes", "ID3\x03\x00\x00\x00\x00\x02\x01\x00"s, -1},
        {"oversized tag", "ID3\x04\x00\x00\x08\x00\x00\x01"s, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fenk_tagloom_extent(bytePointer(c.bytes), c.bytes.size()), c.want);
    }
    EXPECT_EQ(fenk_tagloom_extent(nullptr, 0), -1);
}

} // namespace
} // namespace fenk_tagloom
