#include "core/lyrics/tests/lyric_test_util.h"
#include "core/lyrics/lyric_timeline.h"

#include <gtest/gtest.h>

#include <string>

namespace fenk::core {
namespace {

using testing::outcome;

std::string us(std::string_view text)
{
    return outcome([&] { return parseUltraStar(text); });
}

// Legacy headers at 1,000 ms per beat (BPM 15 counts four beats per unit).
const std::string kLegacy = "#TITLE:T\n#ARTIST:A\n#MP3:a.mp3\n#BPM:15\n";
// Version 1 and 2 headers at 1,000 ms per beat.
const std::string kV1 = "#VERSION:1.0.0\n#TITLE:T\n#ARTIST:A\n#AUDIO:a.mp3\n#BPM:15\n";
const std::string kV2 = "#VERSION:2.0.0\n#TITLE:T\n#ARTIST:A\n#AUDIO:a.mp3\n#BPM:60\n";

TEST(UltraStar, Timing)
{
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    };
    const Case kCases[] = {
        {"legacy BPM 300 is 50 ms a beat", "#TITLE:T\n#ARTIST:A\n#MP3:a.mp3\n#BPM:300\n#GAP:1000\n: 10 4 5 text\nE",
         "1500-1700 \"text\" {text@1500-1700~5#:}"},
        {"version 2 BPM 300 is 200 ms a beat", "#VERSION:2.0.0\n#TITLE:T\n#ARTIST:A\n#AUDIO:a.mp3\n#BPM:300\n: 10 4 5 x",
         "2000-2800 \"x\" {x@2000-2800~5#:}"},
        {"decimal comma in a legacy file", "#TITLE:T\n#ARTIST:A\n#MP3:a.mp3\n#BPM:300,5\n#GAP:1000\n: 10 4 5 x",
         "1499-1699 \"x\" {x@1499-1699~5#:}"},
        {"halves round away from zero", "#TITLE:T\n#ARTIST:A\n#MP3:a.mp3\n#BPM:15\n#GAP:0,5\n: 1 1 0 x",
         "1001-2001 \"x\" {x@1001-2001~0#:}"},
        {"negative gap in a legacy file", kLegacy + "#GAP:-500\n: 1 1 0 x", "500-1500 \"x\" {x@500-1500~0#:}"},
        {"negative start beat in a legacy file", kLegacy + "#GAP:5000\n: -2 1 0 x",
         "3000-4000 \"x\" {x@3000-4000~0#:}"},
        {"syllables join without separator", kLegacy + ": 0 1 0 Hel\n: 1 1 0 lo\n* 2 1 7  you",
         "0-3000 \"Hello you\" {Hel@0-1000~0#:|lo@1000-2000~0#:| you@2000-3000~7#*}"},
        {"tab separates the syllable", kLegacy + ":\t0\t1\t0\tx", "0-1000 \"x\" {x@0-1000~0#:}"},
        {"trailing spaces stay in the syllable", kLegacy + "  : 0 1 0 x  ", "0-1000 \"x  \" {x  @0-1000~0#:}"},
        {"freestyle, rap and golden rap keep no pitch", kLegacy + "F 0 1 3 a\nR 1 1 3 b\nG 2 1 3 c",
         "0-3000 \"abc\" {a@0-1000#F|b@1000-2000#R|c@2000-3000#G}"},
        {"phrase breaks split cues", kLegacy + ": 0 1 0 a\n- 2\n: 3 1 0 b\n-\n: 5 1 0 c",
         "0-1000 \"a\" {a@0-1000~0#:}; 3000-4000 \"b\" {b@3000-4000~0#:}; 5000-6000 \"c\" {c@5000-6000~0#:}"},
        {"cue end is the latest note end", kLegacy + ": 0 5 0 a\n: 1 1 0 b",
         "0-5000 \"ab\" {a@0-5000~0#:|b@1000-2000~0#:}"},
        {"equal note starts accepted", kLegacy + ": 1 1 0 a\n: 1 1 0 b", "1000-2000 \"ab\" {a@1000-2000~0#:|b@1000-2000~0#:}"},
        {"notes after E are ignored", kLegacy + ": 0 1 0 a\nE\n: x\nB 1 1", "0-1000 \"a\" {a@0-1000~0#:}"},
        {"relative beats", kLegacy + "#RELATIVE:yes\n: 0 2 0 a\n- 8 16\n: 1 1 0 b",
         "0-2000 \"a\" {a@0-2000~0#:}; 17000-18000 \"b\" {b@17000-18000~0#:}"},
        {"unlisted type in version 2", kV2 + "X 0 1 4 a", "0-1000 \"a\" {a@0-1000#X}"},
        {"version 1 timing", kV1 + ": 2 1 0 a", "2000-3000 \"a\" {a@2000-3000~0#:}"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(us(c.text), c.want) << c.name;
    }
}

TEST(UltraStar, HeadersAndProfile)
{
    const LyricTimeline t = parseUltraStar(
        "\n# title :  My Song \n#ARTIST:Me\n#MP3:sub\\song.mp3\n#BPM:15\n#START:5\n#END:20000\n"
        "#EMPTY:\n#COVER:c.jpg\n: 0 1 0 x\n");
    const std::map<std::string, std::string> want{{"ARTIST", "Me"},  {"BPM", "15"},
                                                  {"COVER", "c.jpg"}, {"END", "20000"},
                                                  {"MP3", "sub\\song.mp3"}, {"START", "5"},
                                                  {"TITLE", "My Song"}};
    EXPECT_EQ(t.metadata, want);
    EXPECT_EQ(t.profile, "ultrastar-legacy");
    EXPECT_EQ(t.audioReference, "sub\\song.mp3");
    EXPECT_EQ(t.playbackStartMs, 5000);
    EXPECT_TRUE(t.hasPlaybackEnd);
    EXPECT_EQ(t.playbackEndMs, 20000);
    EXPECT_TRUE(t.synchronized);

    struct Case {
        const char* name;
        std::string text;
        std::string profile;
        std::int64_t start;
    };
    const Case kCases[] = {
        {"version 1", kV1 + ": 0 1 0 x", "ultrastar-v1", 0},
        {"version 2 START is milliseconds", kV2 + "#START:5\n: 0 1 0 x", "ultrastar-v2", 5},
        {"legacy START is seconds", kLegacy + "#START:1,5\n: 0 1 0 x", "ultrastar-legacy", 1500},
        {"empty value ignored before a second line", "#TITLE:\n#TITLE:T\n#ARTIST:A\n#MP3:a.mp3\n#BPM:15\n: 0 1 0 x",
         "ultrastar-legacy", 0},
        {"legacy prefers AUDIO over MP3", "#TITLE:T\n#ARTIST:A\n#MP3:a.mp3\n#AUDIO:b.ogg\n#BPM:15\n: 0 1 0 x",
         "ultrastar-legacy", 0},
    };
    for (const Case& c : kCases) {
        const LyricTimeline got = parseUltraStar(c.text);
        EXPECT_EQ(got.profile, c.profile) << c.name;
        EXPECT_EQ(got.playbackStartMs, c.start) << c.name;
        EXPECT_FALSE(got.hasPlaybackEnd) << c.name;
    }
    EXPECT_EQ(parseUltraStar("#TITLE:T\n#ARTIST:A\n#MP3:a.mp3\n#AUDIO:b.ogg\n#BPM:15\n: 0 1 0 x").audioReference,
              "b.ogg");
}

TEST(UltraStar, HeaderErrors)
{
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    };
    const std::string note = ": 0 1 0 x";
    const Case kCases[] = {
        {"header without colon", "#TITLE\n" + note, "error: Invalid UltraStar header"},
        {"empty key", "# :x\n" + note, "error: Empty UltraStar header key"},
        {"duplicate after upper-casing", "#Title:a\n#TITLE:b\n" + note, "error: Duplicate UltraStar header"},
        {"version with one dot", "#VERSION:1.0\n" + kLegacy + note, "error: Invalid UltraStar version"},
        {"version major 3", "#VERSION:3.0.0\n" + kLegacy + note, "error: Unsupported UltraStar major version"},
        {"version major 0", "#VERSION:0.9.0\n" + kLegacy + note, "error: Unsupported UltraStar major version"},
        {"negative minor version", "#VERSION:2.-1.0\n" + kLegacy + note, "error: Invalid UltraStar version"},
        {"negative patch version", "#VERSION:2.1.-1\n" + kLegacy + note, "error: Invalid UltraStar version"},
        {"letters in the version", "#VERSION:v1.0.0\n" + kLegacy + note, "error: Invalid lyric number"},
        {"empty minor version", "#VERSION:1..0\n" + kLegacy + note, "error: Invalid lyric number"},
        {"no title", "#ARTIST:A\n#MP3:a.mp3\n#BPM:15\n" + note, "error: UltraStar requires title/artist"},
        {"byte-order mark only", "\xEF\xBB\xBF", "error: UltraStar requires title/artist"},
        {"version 2 ignores MP3", "#VERSION:2.0.0\n#TITLE:T\n#ARTIST:A\n#MP3:a.mp3\n#BPM:60\n" + note,
         "error: UltraStar audio must be relative"},
        {"no audio", "#TITLE:T\n#ARTIST:A\n#BPM:15\n" + note, "error: UltraStar audio must be relative"},
        {"absolute audio", "#TITLE:T\n#ARTIST:A\n#MP3:/a.mp3\n#BPM:15\n" + note, "error: UltraStar audio must be relative"},
        {"backslash-rooted audio", "#TITLE:T\n#ARTIST:A\n#MP3:\\a.mp3\n#BPM:15\n" + note,
         "error: UltraStar audio must be relative"},
        {"drive letter", "#TITLE:T\n#ARTIST:A\n#MP3:C:song.mp3\n#BPM:15\n" + note, "error: UltraStar audio must be relative"},
        {"parent component", "#TITLE:T\n#ARTIST:A\n#MP3:sub/../song.mp3\n#BPM:15\n" + note,
         "error: UltraStar audio escapes asset root"},
        {"parent component with backslash", "#TITLE:T\n#ARTIST:A\n#MP3:..\\song.mp3\n#BPM:15\n" + note,
         "error: UltraStar audio escapes asset root"},
        {"no BPM", "#TITLE:T\n#ARTIST:A\n#MP3:a.mp3\n" + note, "error: Invalid UltraStar decimal"},
        {"decimal comma in version 2", "#VERSION:2.0.0\n#TITLE:T\n#ARTIST:A\n#AUDIO:a.mp3\n#BPM:300,5\n" + note,
         "error: Invalid UltraStar decimal"},
        {"BPM with exponent", "#TITLE:T\n#ARTIST:A\n#MP3:a.mp3\n#BPM:1e3\n" + note, "error: Invalid UltraStar decimal"},
        {"BPM with two dots", "#TITLE:T\n#ARTIST:A\n#MP3:a.mp3\n#BPM:1.2.3\n" + note, "error: Invalid UltraStar decimal"},
        {"BPM underflows to zero", "#TITLE:T\n#ARTIST:A\n#MP3:a.mp3\n#BPM:0." + std::string(400, '0') + "1\n" + note,
         "error: Invalid UltraStar decimal"},
        {"BPM zero", "#TITLE:T\n#ARTIST:A\n#MP3:a.mp3\n#BPM:0\n" + note, "error: UltraStar BPM outside limits"},
        {"BPM above the limit", "#TITLE:T\n#ARTIST:A\n#MP3:a.mp3\n#BPM:100000.5\n" + note,
         "error: UltraStar BPM outside limits"},
        {"signed gap in version 1", kV1 + "#GAP:-5\n" + note, "error: Invalid UltraStar decimal"},
        {"gap past one day", kLegacy + "#GAP:86400001\n" + note, "error: UltraStar time outside 24-hour limit"},
        {"start past one day", kLegacy + "#START:86400.001\n" + note, "error: UltraStar time outside 24-hour limit"},
        {"signed start", kLegacy + "#START:-1\n" + note, "error: Invalid UltraStar decimal"},
        {"end not after start", kLegacy + "#START:10\n#END:10000\n" + note, "error: Invalid UltraStar playback bounds"},
        {"relative flag unknown", kLegacy + "#RELATIVE:maybe\n" + note, "error: Invalid UltraStar relative flag"},
        {"relative in version 1", kV1 + "#RELATIVE:no\n" + note, "error: Relative UltraStar requires legacy profile"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(us(c.text), c.want) << c.name;
    }
    EXPECT_EQ(parseUltraStar(kLegacy + "#BPM2:x\n#GAP:86400000\n#RELATIVE:No\n: -86400 1 0 x").cues.size(), 1u)
        << "a gap of exactly one day and a mixed-case NO are accepted";
    EXPECT_EQ(parseUltraStar("#TITLE:T\n#ARTIST:A\n#MP3:a.mp3\n#BPM:100000\n: 0 100 0 x").cues.size(), 1u);
}

TEST(UltraStar, Voices)
{
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    };
    const Case kCases[] = {
        {"legacy duet without names", kLegacy + "P1\n: 0 1 0 a\nP2\n: 0 1 0 b\n: 2 1 0 c",
         "0-1000 \"a\" @P1 {a@0-1000~0#:}; 0-3000 \"bc\" @P2 {b@0-1000~0#:|c@2000-3000~0#:}"},
        {"duet singer header names voice 1", "#DUETSINGERP1:Ann\n" + kLegacy + "P1\n: 0 1 0 a\nP2\n: 1 1 0 b",
         "0-1000 \"a\" @Ann {a@0-1000~0#:}; 1000-2000 \"b\" @P2 {b@1000-2000~0#:}"},
        {"P header wins over duet singer", "#P1:Bo\n#DUETSINGERP1:Ann\n" + kLegacy + "P1\n: 0 1 0 a",
         "0-1000 \"a\" @Bo {a@0-1000~0#:}"},
        {"voices interleave by start", kLegacy + "P1\n: 5 1 0 a\n-\n: 9 1 0 c\nP2\n: 7 1 0 b",
         "5000-6000 \"a\" @P1 {a@5000-6000~0#:}; 7000-8000 \"b\" @P2 {b@7000-8000~0#:}; "
         "9000-10000 \"c\" @P1 {c@9000-10000~0#:}"},
        {"a single voice has no name", kLegacy + ": 0 1 0 a", "0-1000 \"a\" {a@0-1000~0#:}"},
        {"named voice in version 1", "#P2:Cy\n" + kV1 + "P2\n: 0 1 0 a", "0-1000 \"a\" @Cy {a@0-1000~0#:}"},
        {"unnamed voice in version 1", kV1 + "P2\n: 0 1 0 a", "error: Missing UltraStar voice name"},
        {"voice zero", kLegacy + "P0\n: 0 1 0 a", "error: Unsupported UltraStar voice"},
        {"voice letter", kLegacy + "Px\n: 0 1 0 a", "error: Invalid lyric number"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(us(c.text), c.want) << c.name;
    }
}

TEST(UltraStar, BodyErrors)
{
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    };
    const Case kCases[] = {
        {"no text after the pitch", kLegacy + ": 10 4 5", "error: Missing UltraStar note text"},
        {"one space after the pitch", kLegacy + ": 10 4 5 ", "error: Empty UltraStar note text"},
        {"negative start in version 1", kV1 + ": -1 4 5 x", "error: Invalid UltraStar note interval"},
        {"negative start in version 2", kV2 + ": -1 4 5 x", "error: Invalid UltraStar note interval"},
        {"zero length in legacy", kLegacy + ": 1 0 5 x", "error: Invalid UltraStar note interval"},
        {"zero length in version 2", kV2 + ": 1 0 5 x", "error: Invalid UltraStar note interval"},
        {"missing pitch", kLegacy + ": 1 1", "error: Invalid lyric number"},
        {"plus sign in a beat", kLegacy + ": +1 1 0 x", "error: Invalid lyric number"},
        {"beat past the limit", kLegacy + ": 10000001 1 0 x", "error: UltraStar beat outside limit"},
        {"note past one day", kLegacy + ": 86400 1 0 x", "error: UltraStar time outside 24-hour limit"},
        {"note shorter than a millisecond", "#TITLE:T\n#ARTIST:A\n#MP3:a.mp3\n#BPM:100000\n: 0 1 0 x",
         "error: UltraStar note shorter than timing resolution"},
        {"earlier note in the same phrase", kLegacy + ": 10 1 0 a\n: 5 1 0 b", "error: Unordered UltraStar notes"},
        {"unknown type in legacy", kLegacy + "X 0 1 0 a", "error: Unknown UltraStar note type"},
        {"unknown type in version 1", kV1 + "X 0 1 0 a", "error: Unknown UltraStar note type"},
        {"tempo change in legacy", kLegacy + ": 0 1 0 a\nB 10 120", "error: Variable UltraStar BPM requires separate profile"},
        {"tempo change in version 2", kV2 + "B 10 120", "error: Variable UltraStar BPM requires separate profile"},
        {"bare phrase break in a relative file", kLegacy + "#RELATIVE:YES\n: 0 1 0 a\n-", "error: Invalid lyric number"},
        {"extra phrase fields", kLegacy + ": 0 1 0 a\n- 8 9", "error: Unexpected UltraStar phrase fields"},
        {"extra relative phrase fields", kLegacy + "#RELATIVE:YES\n: 0 1 0 a\n- 8 9 1",
         "error: Unexpected UltraStar phrase fields"},
        {"no notes", kLegacy + "-\nE\n: 0 1 0 a", "error: UltraStar contains no notes"},
        {"headers only", kLegacy, "error: UltraStar contains no notes"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(us(c.text), c.want) << c.name;
    }
}

std::string repeated(std::string_view piece, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

TEST(UltraStar, Limits)
{
    EXPECT_EQ(parseUltraStar(kLegacy + repeated(": 0 1 0 a\n", 16384)).cues.at(0).words.size(), 16384u);
    EXPECT_EQ(us(kLegacy + repeated(": 0 1 0 a\n", 16385)), "error: Too many UltraStar notes");
    EXPECT_EQ(parseUltraStar(kLegacy + repeated(": 0 1 0 a\n-\n", 4096)).cues.size(), 4096u);
    EXPECT_EQ(us(kLegacy + repeated(": 0 1 0 a\n-\n", 4097)), "error: Too many UltraStar phrases");
    EXPECT_EQ(us(kLegacy + ": 0 1 0 " + std::string(8193 - 8, 'a')), "error: Lyric line exceeds limit");
}

} // namespace
} // namespace fenk::core
