#include "convert.h"

#include "id3_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fenk_tagloom {
namespace {

using namespace fenk_tagloom::testing;
using namespace std::string_literals;
using compat::FrameList;

Frame make(std::string_view id, std::string_view payload, int version = 4, std::uint8_t status = 0,
           std::uint8_t format = 0)
{
    Frame f;
    f.id = std::string(id);
    f.flags = {status, format};
    f.raw = frame(id, payload, version, status, format);
    return f;
}

// UTF-16 little-endian code units of ASCII text, without a mark.
std::string le(std::string_view ascii)
{
    std::string out;
    for (const char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

const std::string kBom = "\xFF\xFE";

struct Want {
    FrameList frames;
    std::string error;
};

Want frames(FrameList list)
{
    return {std::move(list), {}};
}

Want fails(std::string_view sentence)
{
    return {{}, std::string(sentence)};
}

TEST(ConvertFrame, Cases)
{
    struct Case {
        const char* name;
        int source;
        int target;
        int encoding;
        const char* resolution;
        Frame frame;
        Want want;
    };
    const Case kCases[] = {
        // Flags and copied frames
        {"a flagged title needs a decision whatever the resolution", 4, 3, 1, "first",
         make("TIT2", textPayload("T"), 4, 0, 0x40), fails(compat::kFlagsNeedDecision)},
        {"a flagged opaque frame needs a decision too", 3, 4, 3, "auto", make("PRIV", "x\0y"s, 3, 0x80, 0),
         fails(compat::kFlagsNeedDecision)},
        {"an opaque frame is copied", 3, 4, 3, "auto", make("PRIV", "owner\0\x01\x02"s, 3),
         frames({{"PRIV", "owner\0\x01\x02"s}})},
        {"a URL frame is copied", 4, 3, 0, "auto", make("WOAR", "http://x"), frames({{"WOAR", "http://x"}})},

        // Years and timestamps
        {"TYER becomes TDRC", 3, 4, 3, "auto", make("TYER", textPayload("2004", '\0'), 3),
         frames({{"TDRC", "\x03" "2004"s}})},
        {"a two-digit TYER is refused", 3, 4, 3, "auto", make("TYER", textPayload("04", '\0'), 3),
         fails(compat::kLegacyYear)},
        {"two TYER values are refused", 3, 4, 3, "first", make("TYER", "\x00" "2004\x00" "2005"s, 3),
         fails(compat::kLegacyYear)},
        {"TORY becomes TDOR", 3, 4, 0, "auto", make("TORY", textPayload("1999", '\0'), 3),
         frames({{"TDOR", "\x00" "1999"s}})},
        {"TYER stays TYER between 2.3 tags", 3, 3, 0, "auto", make("TYER", textPayload("04", '\0'), 3),
         frames({{"TYER", "\x00" "04"s}})},
        {"TDRC to 2.3 splits into year, date and time", 4, 3, 0, "auto", make("TDRC", textPayload("2004-02-29T23:59")),
         frames({{"TYER", "\x00" "2004"s}, {"TDAT", "\x00" "2902"s}, {"TIME", "\x00" "2359"s}})},
        {"TDRC of a year only", 4, 3, 1, "auto", make("TDRC", textPayload("2004")),
         frames({{"TYER", "\x01" + kBom + le("2004")}})},
        {"an impossible date loses precision", 4, 3, 0, "auto", make("TDRC", textPayload("2003-02-29")),
         fails(compat::kTimestampPrecision)},
        {"reduce keeps the year of an impossible date", 4, 3, 0, "reduce", make("TDRC", textPayload("2003-02-29")),
         frames({{"TYER", "\x00" "2003"s}})},
        {"reduce drops the seconds", 4, 3, 0, "reduce", make("TDRC", textPayload("2004-05-06T07:08:09")),
         frames({{"TYER", "\x00" "2004"s}, {"TDAT", "\x00" "0605"s}, {"TIME", "\x00" "0708"s}})},
        {"seconds are refused without reduce", 4, 3, 0, "auto", make("TDRC", textPayload("2004-05-06T07:08:09")),
         fails(compat::kTimestampPrecision)},
        {"two recording timestamps need a decision", 4, 3, 0, "auto", make("TDRC", "\x03" "2004\x00" "2005"s),
         fails(compat::kManyTimestamps)},
        {"first keeps the first timestamp", 4, 3, 0, "first", make("TDRC", "\x03" "2004\x00" "2005"s),
         frames({{"TYER", "\x00" "2004"s}})},
        {"a timestamp without a year is invalid", 4, 3, 0, "reduce", make("TDRC", textPayload("20x4")),
         fails(compat::kInvalidTimestamp)},
        {"TDOR with a month keeps only the year", 4, 3, 0, "auto", make("TDOR", textPayload("1999-03")),
         fails(compat::kOriginalYearOnly)},
        {"reduce cuts TDOR to its year", 4, 3, 0, "reduce", make("TDOR", textPayload("1999-03")),
         frames({{"TORY", "\x00" "1999"s}})},
        {"TDRC in a 2.3 tag has no 2.3 frame", 3, 3, 0, "auto", make("TDRC", textPayload("2004", '\0'), 3),
         fails(compat::kNoRepresentation)},
        {"TDAT has no 2.4 frame", 3, 4, 3, "first", make("TDAT", textPayload("0605", '\0'), 3),
         fails(compat::kNoRepresentation)},
        {"TDEN has no 2.3 frame", 4, 3, 1, "auto", make("TDEN", textPayload("2004")),
         fails(compat::kNoRepresentation)},
        {"CHAP has no representation", 4, 3, 1, "auto", make("CHAP", "c\0\0\0\0\0\0\0\0\x01"s),
         fails(compat::kNoRepresentation)},

        // Multiple values and legacy credits
        {"split separates every slash", 3, 4, 3, "split", make("TPE1", "\x00" "A/B\x00" "C"s, 3),
         frames({{"TPE1", "\x03" "A\x00" "B\x00" "C"s}})},
        {"split keeps empty parts", 3, 4, 3, "split", make("TPE1", "\x00" "A//B"s, 3),
         frames({{"TPE1", "\x03" "A\x00\x00" "B"s}})},
        {"literal keeps the slashes", 3, 4, 3, "literal", make("TPE1", "\x00" "A/B\x00" "C"s, 3),
         frames({{"TPE1", "\x03" "A/B\x00" "C"s}})},
        {"slashes need a decision", 3, 4, 3, "auto", make("TPE1", "\x00" "A/B\x00" "C"s, 3),
         fails(compat::kAmbiguousSlashes)},
        {"slashes in a title are plain text", 3, 4, 3, "auto", make("TIT2", textPayload("A/B", '\0'), 3),
         frames({{"TIT2", "\x03" "A/B"s}})},
        {"two artists join with a slash in 2.3", 4, 3, 0, "auto", make("TPE1", "\x03" "A\x00" "B"s),
         frames({{"TPE1", "\x00" "A/B"s}})},
        {"an artist with a slash cannot join", 4, 3, 0, "auto", make("TPE1", "\x03" "A/B\x00" "C"s),
         fails(compat::kOrderedList)},
        {"first keeps the artist with the slash", 4, 3, 0, "first", make("TPE1", "\x03" "A/B\x00" "C"s),
         frames({{"TPE1", "\x00" "A/B"s}})},
        {"two titles cannot be ordered in 2.3", 4, 3, 0, "auto", make("TIT2", "\x03" "A\x00" "B"s),
         fails(compat::kOrderedList)},
        {"two titles stay two in 2.4", 4, 4, 1, "auto", make("TIT2", "\x03" "A\x00" "B"s),
         frames({{"TIT2", "\x01" + kBom + le("A") + "\0\0"s + le("B")}})},

        // Genres
        {"legacy genre references become values", 3, 4, 3, "auto", make("TCON", textPayload("(17)Rock", '\0'), 3),
         frames({{"TCON", "\x03" "17\x00" "Rock"s}})},
        {"literal keeps the legacy genre text", 3, 4, 3, "literal", make("TCON", textPayload("(17)Rock", '\0'), 3),
         frames({{"TCON", "\x03" "(17)Rock"s}})},
        {"a named reference is ambiguous", 3, 4, 3, "auto", make("TCON", textPayload("(Rock)", '\0'), 3),
         fails(compat::kAmbiguousGenre)},
        {"two free genres cannot be ordered in 2.3", 4, 3, 0, "auto", make("TCON", "\x03" "Rock\x00" "Pop"s),
         fails(compat::kFreeFormGenres)},
        {"a reference and a parenthesised genre", 4, 3, 0, "auto", make("TCON", "\x03" "17\x00" "(live)"s),
         frames({{"TCON", "\x00" "(17)((live)"s}})},
        {"a 2.3 genre is read and written again", 3, 3, 0, "auto", make("TCON", textPayload("(17)(RX)Rock", '\0'), 3),
         frames({{"TCON", "\x00" "(17)(RX)Rock"s}})},

        // Credits
        {"IPLS becomes TIPL", 3, 4, 3, "auto", make("IPLS", "\x00" "mix\x00" "Ann"s, 3),
         frames({{"TIPL", "\x03" "mix\x00" "Ann"s}})},
        {"TIPL becomes IPLS", 4, 3, 0, "auto", make("TIPL", "\x03" "mix\x00" "Ann"s),
         frames({{"IPLS", "\x00" "mix\x00" "Ann"s}})},
        {"three involved-person values are no pairs", 3, 4, 3, "auto", make("IPLS", "\x00" "a\x00" "b\x00" "c"s, 3),
         fails(compat::kCreditPairs)},
        {"TIPL in a 2.3 tag is not native", 3, 4, 3, "auto", make("TIPL", "\x00" "a\x00" "b"s, 3),
         fails(compat::kForeignCredits)},
        {"IPLS in a 2.4 tag is not native", 4, 3, 0, "auto", make("IPLS", "\x03" "a\x00" "b"s),
         fails(compat::kForeignCredits)},
        {"TMCL has no 2.3 frame", 4, 3, 0, "auto", make("TMCL", "\x03" "guitar\x00" "Bo"s),
         fails(compat::kMusicianCredits)},
        {"an empty credit payload lacks its encoding", 3, 4, 3, "auto", make("IPLS", ""), fails(compat::kMissingEncoding)},

        // Custom text
        {"TXXX values borrow the description's mark", 3, 3, 1, "auto",
         make("TXXX", "\x01" + kBom + le("d") + "\0\0"s + le("v"), 3),
         frames({{"TXXX", "\x01" + kBom + le("d") + "\0\0"s + kBom + le("v")}})},
        {"TXXX keeps every value in 2.4", 4, 4, 3, "auto", make("TXXX", "\x00" "d\x00" "a\x00" "b"s),
         frames({{"TXXX", "\x03" "d\x00" "a\x00" "b"s}})},
        {"two custom values cannot go to 2.3", 4, 3, 0, "auto", make("TXXX", "\x03" "d\x00" "a\x00" "b"s),
         fails(compat::kOneCustomValue)},
        {"first keeps one custom value", 4, 3, 0, "first", make("TXXX", "\x03" "d\x00" "a\x00" "b"s),
         frames({{"TXXX", "\x00" "d\x00" "a"s}})},
        {"TXXX without a terminator", 4, 3, 0, "auto", make("TXXX", "\x03" "d"s), fails("Missing text terminator")},

        // Text encodings
        {"Latin-1 cannot hold a CJK character", 4, 3, 0, "auto", make("TIT2", textPayload("\xE4\xB8\xAD")),
         fails(compat::kNotLatin1)},
        {"UTF-16 holds a character beyond the BMP", 4, 3, 1, "auto", make("TIT2", textPayload("\xF0\x9F\x8E\xA4")),
         frames({{"TIT2", "\x01\xFF\xFE\x3C\xD8\xA4\xDF"s}})},
        {"an empty text payload lacks its encoding", 4, 3, 1, "auto", make("TIT2", ""), fails(compat::kMissingEncoding)},
        {"an unknown encoding byte is refused", 4, 3, 1, "auto", make("TIT2", "\x05" "abc"s),
         fails("Unsupported ID3 text encoding")},
        {"UTF-16 without a mark is refused", 3, 4, 3, "auto", make("TIT2", "\x01" "a\x00"s, 3),
         fails("UTF-16 ID3 text requires a BOM")},

        // Structured frames
        {"a picture whose payload ends after the MIME type", 4, 3, 1, "auto", make("APIC", "\x00image/png\x00"s),
         fails(compat::kNoPictureType)},
        {"a picture keeps MIME, type and data", 3, 4, 3, "auto", make("APIC", "\x00image/png\x00\x03" "d\x00" "DATA"s, 3),
         frames({{"APIC", "\x03image/png\x00\x03" "d\x00" "DATA"s}})},
        {"a picture MIME without terminator", 3, 4, 3, "auto", make("APIC", "\x00image/png"s, 3),
         fails("Missing text terminator")},
        {"a comment is re-encoded", 3, 4, 3, "auto", make("COMM", "\x01" "eng" + kBom + le("d") + "\0\0"s + le("hi"), 3),
         frames({{"COMM", "\x03" "eng" "d\x00" "hi"s}})},
        {"a comment shorter than its language", 3, 4, 3, "auto", make("COMM", "\x00" "en"s, 3),
         fails(compat::kTruncatedLanguage)},
        {"unsynchronised lyrics go to UTF-16", 4, 3, 1, "auto", make("USLT", "\x03" "eng\x00" "la"s),
         frames({{"USLT", "\x01" "eng" + kBom + "\0\0"s + kBom + le("la")}})},
        {"terms of use", 4, 3, 0, "auto", make("USER", "\x03" "engok"s), frames({{"USER", "\x00" "engok"s}})},
        {"a user URL keeps its URL", 4, 3, 1, "auto", make("WXXX", "\x03" "d\x00" "http://x"s),
         frames({{"WXXX", "\x01" + kBom + le("d") + "\0\0"s + "http://x"}})},
        {"an object's description borrows the file name's mark", 3, 4, 3, "auto",
         make("GEOB", "\x01" "a/b\x00"s + kBom + le("f") + "\0\0"s + le("d") + "\0\0"s + "OBJ", 3),
         frames({{"GEOB", "\x03" "a/b\x00" "f\x00" "d\x00" "OBJ"s}})},
        {"synchronised lyrics keep their time stamps", 4, 3, 0, "auto",
         make("SYLT", "\x03" "eng\x02\x01" "d\x00" "la\x00\x00\x00\x01\x00" "li\x00\x00\x00\x02\x00"s),
         frames({{"SYLT", "\x00" "eng\x02\x01" "d\x00" "la\x00\x00\x00\x01\x00" "li\x00\x00\x00\x02\x00"s}})},
        {"synchronised lyrics shorter than their header", 4, 3, 0, "auto", make("SYLT", "\x03" "eng\x02"s),
         fails(compat::kTruncatedSylt)},
        {"a lyric without its full time stamp", 4, 3, 0, "auto", make("SYLT", "\x03" "eng\x02\x01" "d\x00" "la\x00\x00\x01"s),
         fails(compat::kTruncatedTimestamp)},
        {"ownership keeps price and date", 4, 3, 0, "auto", make("OWNE", "\x03" "$1\x00" "20040506Shop"s),
         frames({{"OWNE", "\x00" "$1\x00" "20040506Shop"s}})},
        {"ownership without a full date", 4, 3, 0, "auto", make("OWNE", "\x03" "$1\x00" "2004"s),
         fails(compat::kTruncatedOwnership)},
        {"commercial frame keeps its Latin-1 parts", 4, 3, 0, "auto",
         make("COMR", "\x03" "$1\x00" "20041231" "http://s\x00\x01" "S\x00" "D\x00" "image/png\x00LOGO"s),
         frames({{"COMR", "\x00" "$1\x00" "20041231" "http://s\x00\x01" "S\x00" "D\x00" "image/png\x00LOGO"s}})},
        {"commercial frame without a full date", 4, 3, 0, "auto", make("COMR", "\x03" "$1\x00" "2004"s),
         fails(compat::kTruncatedCommercial)},
        {"commercial frame without the receipt type", 4, 3, 0, "auto",
         make("COMR", "\x03" "$1\x00" "20041231" "http://s\x00"s), fails(compat::kMissingReceipt)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const compat::Encoder encoder{static_cast<std::uint8_t>(c.target), static_cast<std::uint8_t>(c.encoding)};
        const auto got = compat::convert_frame(c.frame, static_cast<std::uint8_t>(c.source), encoder, c.resolution);
        EXPECT_EQ(got.error, c.want.error);
        EXPECT_EQ(got.value, c.want.frames);
    }
}

TEST(ConvertDates, Validity)
{
    struct Case {
        const char* name;
        std::string_view year;
        std::string_view dayMonth;
        bool valid;
    };
    const Case kCases[] = {
        {"29 February of a leap year", "2004", "2902", true},
        {"29 February of a common year", "2003", "2902", false},
        {"29 February of a century", "1900", "2902", false},
        {"29 February of a fourth century", "2000", "2902", true},
        {"31 April", "2004", "3104", false},
        {"31 December", "2004", "3112", true},
        {"month 13", "2004", "0113", false},
        {"day 0", "2004", "0001", false},
        {"three-digit year", "204", "0101", false},
        {"letters", "2004", "0a01", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compat::date_valid(c.year, c.dayMonth), c.valid);
    }
    EXPECT_TRUE(compat::time_valid("2359"));
    EXPECT_FALSE(compat::time_valid("2400"));
    EXPECT_FALSE(compat::time_valid("1260"));
    EXPECT_FALSE(compat::time_valid("123"));
}

TEST(ConvertGenres, Upgrade)
{
    using List = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string_view legacy;
        List values;
        std::string error;
    };
    const Case kCases[] = {
        {"references and a name", "(17)(18)Rock", {"17", "18", "Rock"}, ""},
        {"remix and cover", "(RX)(CR)", {"RX", "CR"}, ""},
        {"a plain name", "Rock", {"Rock"}, ""},
        {"an escaped parenthesis", "((Live)", {"(Live)"}, ""},
        {"an escape after a reference", "(17)((Live)", {"17", "(Live)"}, ""},
        {"leading zeros are kept", "(017)", {"017"}, ""},
        {"empty text", "", {""}, ""},
        {"255 is a reference", "(255)", {"255"}, ""},
        {"256 is not", "(256)", {}, std::string(compat::kAmbiguousGenre)},
        {"an empty reference", "()", {}, std::string(compat::kAmbiguousGenre)},
        {"an unclosed reference", "(17", {}, std::string(compat::kAmbiguousGenre)},
        {"a named reference", "(Rock)", {}, std::string(compat::kAmbiguousGenre)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = compat::genre_upgrade(c.legacy);
        EXPECT_EQ(got.error, c.error);
        EXPECT_EQ(got.value, c.values);
    }
}

TEST(ConvertGenres, Downgrade)
{
    using List = std::vector<std::string>;
    struct Case {
        const char* name;
        List values;
        std::string text;
        std::string error;
    };
    const Case kCases[] = {
        {"references then a name", {"17", "RX", "Rock"}, "(17)(RX)Rock", ""},
        {"a parenthesised name is escaped", {"(live)"}, "((live)", ""},
        {"a large number is free text", {"300"}, "300", ""},
        {"nothing", {}, "", ""},
        {"a name then a reference", {"Rock", "17"}, "", std::string(compat::kFreeFormGenres)},
        {"an empty value then another", {"", "Pop"}, "", std::string(compat::kFreeFormGenres)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = compat::genre_downgrade(c.values);
        EXPECT_EQ(got.error, c.error);
        EXPECT_EQ(got.value, c.text);
    }
}

TEST(ConvertSerialise, FrameAndTag)
{
    EXPECT_EQ(compat::frame_bytes("TIT2", std::string(200, 'x'), {0, 0}, 4),
              "TIT2\x00\x00\x01\x48\x00\x00"s + std::string(200, 'x'));
    EXPECT_EQ(compat::frame_bytes("TIT2", std::string(200, 'x'), {0x40, 1}, 3),
              "TIT2\x00\x00\x00\xC8\x40\x01"s + std::string(200, 'x'));
    EXPECT_EQ(compat::tag_bytes(3, "").value, "ID3\x03\x00\x00\x00\x00\x00\x00"s);

    const std::string exact(16'777'216, '\0');
    const auto fits = compat::tag_bytes(4, exact);
    EXPECT_TRUE(fits.ok());
    EXPECT_EQ(fits.value.substr(0, 10), "ID3\x04\x00\x00\x08\x00\x00\x00"s);
    EXPECT_EQ(compat::tag_bytes(4, exact + "x").error, compat::kConvertedTooLarge);
}

TEST(ConvertIdentity, Keys)
{
    struct Case {
        const char* name;
        std::string id;
        std::string bytes;
        std::optional<std::string> key;
    };
    const Case kCases[] = {
        {"a text frame is its identifier", "TIT2", frame("TIT2", textPayload("a")), "TIT2"},
        {"involved people", "IPLS", frame("IPLS", textPayload("a"), 3), "IPLS"},
        {"custom text by description", "TXXX", frame("TXXX", "\x00" "Mood\x00" "x"s), "TXXX:Mood"},
        {"custom text in UTF-16 has the same key", "TXXX",
         frame("TXXX", "\x01" + kBom + le("Mood") + "\0\0"s + le("y")), "TXXX:Mood"},
        {"custom text without terminator", "TXXX", frame("TXXX", "\x00" "Mood"s), std::nullopt},
        {"custom text with only a header", "TXXX", frame("TXXX", ""), std::nullopt},
        {"a picture has none", "APIC", frame("APIC", "\x00" "x"s), std::nullopt},
        {"no identifier", "", "", std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compat::identity(c.id, c.bytes), c.key);
    }
}

TEST(ConvertArchive, RoundTrip)
{
    const std::string prefix = "org.fenk.tagloom.id3.original\0KRB1"s;
    EXPECT_EQ(compat::archive_prefix(), prefix);

    // A flagged frame travels with its flags; the archive itself is clean.
    const Frame flagged = make("TIT2", textPayload("T", '\0'), 3, 0, 0x40);
    const std::string archived = compat::archive(flagged, 3, 4);
    EXPECT_EQ(archived, frame("PRIV", prefix + "\x03" + flagged.raw, 4));

    auto asFrame = [](const std::string& bytes, int version) {
        Frame f;
        f.id = bytes.substr(0, 4);
        f.flags = {static_cast<std::uint8_t>(bytes[8]), static_cast<std::uint8_t>(bytes[9])};
        f.raw = bytes;
        (void)version;
        return f;
    };
    const Frame privFrame = asFrame(archived, 4);
    // Archiving an archive keeps its payload byte for byte.
    EXPECT_EQ(compat::archive(privFrame, 4, 3), frame("PRIV", prefix + "\x03" + flagged.raw, 3));
    // The parser refuses a flagged editable frame, so it never comes back.
    EXPECT_FALSE(compat::restore(privFrame, 3));

    const Frame chapter = make("CHAP", "c\0\0\0\0\0\0\0\0\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s, 3, 0, 0);
    const Frame wrapped = asFrame(compat::archive(chapter, 3, 4), 4);
    const auto back = compat::restore(wrapped, 3);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, "CHAP");
    EXPECT_EQ(back->raw, chapter.raw);
    // Only a conversion back to the version it came from restores it.
    EXPECT_FALSE(compat::restore(wrapped, 4));

    // Not an archive: another owner, a flagged PRIV, a bare prefix, two frames.
    EXPECT_FALSE(compat::restore(make("PRIV", "other\0KRB1\x03"s + chapter.raw), 3));
    EXPECT_FALSE(compat::restore(make("PRIV", prefix + "\x03" + chapter.raw, 4, 0x40, 0), 3));
    EXPECT_FALSE(compat::restore(make("PRIV", prefix + "\x03"), 3));
    EXPECT_FALSE(compat::restore(make("PRIV", prefix + "\x03" + chapter.raw + chapter.raw), 3));
}

TEST(ConvertLists, Membership)
{
    EXPECT_TRUE(compat::has(compat::kTextFrames4, "TSST"));
    EXPECT_TRUE(compat::has(compat::kTextFrames3, "TALB"));
    EXPECT_FALSE(compat::has(compat::kTextFrames3, "TAL"));
    EXPECT_FALSE(compat::has(compat::kTextFrames4, "TYER"));
    EXPECT_TRUE(compat::has("A\u3000B", "B"));
}

} // namespace
} // namespace fenk_tagloom
