#include "core/lyrics/lyrics_kernel.h"
#include "core/lyrics/tests/lyric_test_util.h"
#include "core/lyrics/lyric_timeline.h"

#include <gtest/gtest.h>

#include <string>

namespace fenk::core {
namespace {

using testing::outcome;

std::string srt(std::string_view text)
{
    return outcome([&] { return parseSubtitles(text, false); });
}

std::string vtt(std::string_view text)
{
    return outcome([&] { return parseSubtitles(text, true); });
}

std::int32_t readTime(std::string_view text, std::int32_t type, std::int64_t& ms)
{
    return fenk_core_media_timestamp(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                     type, &ms);
}

TEST(SubtitleTime, Cases)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::int32_t type; // 1 SRT, 2 WebVTT
        std::int32_t code;
        std::int64_t ms;
    };
    const Case kCases[] = {
        {"SRT with hours", "01:02:03,456", 1, 0, 3723456},
        {"WebVTT without hours", "02:03.456", 2, 0, 123456},
        {"WebVTT with hours", "01:02:03.456", 2, 0, 3723456},
        {"largest hours", "1000:59:59,999", 1, 0, 3603599999},
        {"long hour field", "0001:00:00,000", 1, 0, 3600000},
        {"one-digit hours", "1:02:03,456", 1, 8, 0},
        {"letter in hours", "0a:02:03,456", 1, 8, 0},
        {"hours past the limit", "1001:00:00,000", 1, 9, 0},
        {"SRT without hours", "02:03,456", 1, 10, 0},
        {"dot separator in SRT", "00:01:02.345", 1, 11, 0},
        {"comma separator in WebVTT", "00:01:02,345", 2, 11, 0},
        {"short milliseconds", "00:01:02,34", 1, 11, 0},
        {"WebVTT short form too long", "002:03.456", 2, 11, 0},
        {"sixty-one minutes", "00:61:00,000", 1, 12, 0},
        {"sixty seconds", "00:00:60,000", 1, 12, 0},
        {"no colon", "0102", 1, 7, 0},
        {"empty", "", 2, 7, 0},
    };
    for (const Case& c : kCases) {
        std::int64_t ms = -1;
        EXPECT_EQ(readTime(c.text, c.type, ms), c.code) << c.name;
        EXPECT_EQ(ms, c.code == 0 ? c.ms : -1) << c.name;
    }
}

TEST(SubtitleEntities, FlatEntry)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view want;
    };
    const Case kCases[] = {
        {"all six references", "&amp;&lt;&gt;&nbsp;&lrm;&rlm;", "&<> \xE2\x80\x8E\xE2\x80\x8F"},
        {"incomplete reference copied", "&amp &lt", "&amp &lt"},
        {"unknown reference copied", "&quot;&;&", "&quot;&;&"},
        {"decoded ampersand is not decoded again", "&amp;lt;", "&lt;"},
        {"empty", "", ""},
    };
    for (const Case& c : kCases) {
        std::uint8_t out[64] = {};
        std::uint64_t written = 99;
        ASSERT_TRUE(fenk_core_media_entities(reinterpret_cast<const std::uint8_t*>(c.text.data()),
                                             c.text.size(), out, c.text.size(), &written))
            << c.name;
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(out), written), c.want) << c.name;
    }
    std::uint8_t out[8];
    std::uint64_t written = 7;
    const auto* text = reinterpret_cast<const std::uint8_t*>("&amp;");
    EXPECT_FALSE(fenk_core_media_entities(text, 5, out, 4, &written)) << "capacity below length";
    EXPECT_FALSE(fenk_core_media_entities(text, 5, out, 8, nullptr)) << "no slot";
    EXPECT_FALSE(fenk_core_media_entities(nullptr, 5, out, 8, &written)) << "no text";
    EXPECT_FALSE(fenk_core_media_entities(text, 5, nullptr, 8, &written)) << "no destination";
    std::uint8_t same[8] = {'&', 'a', 'm', 'p', ';'};
    EXPECT_FALSE(fenk_core_media_entities(same, 5, same + 2, 5, &written)) << "overlap";
    EXPECT_EQ(written, 7u);
}

TEST(Srt, Cues)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::string want;
    };
    const Case kCases[] = {
        {"numbered cue", "1\n00:00:01,000 --> 00:00:02,500\nHello\n", "1000-2500 \"Hello\""},
        {"lines joined with LF", "1\n00:00:01,000 --> 00:00:02,000\na\nb\n\n2\n00:00:03,000 --> 00:00:04,000\nc",
         "1000-2000 \"a\nb\"; 3000-4000 \"c\""},
        {"no number line", "00:00:01,000 --> 00:00:02,000\nx", "1000-2000 \"x\""},
        {"negative cue number", "-3\n00:00:01,000 --> 00:00:02,000\nx", "1000-2000 \"x\""},
        {"padded cue number", " 7 \t\n00:00:01,000 --> 00:00:02,000\nx", "1000-2000 \"x\""},
        {"blank around the arrow", "00:00:01,000\t-->  00:00:02,000 \nx", "1000-2000 \"x\""},
        {"decreasing starts are sorted", "00:00:05,000 --> 00:00:06,000\nb\n\n00:00:01,000 --> 00:00:02,000\na",
         "1000-2000 \"a\"; 5000-6000 \"b\""},
        {"references decoded", "00:00:01,000 --> 00:00:02,000\nR&amp;B &lt;3",
         "1000-2000 \"R&B <3\""},
        {"lone '<' stays", "00:00:01,000 --> 00:00:02,000\na < b", "1000-2000 \"a < b\""},
        {"plus cue number", "+3\n00:00:01,000 --> 00:00:02,000\nx", "error: Invalid lyric number"},
        {"number without timing", "1", "error: Subtitle identifier without timing"},
        {"timing line without arrow", "1\n00:00:01,000 00:00:02,000\nx", "error: Missing subtitle interval"},
        {"blank line after the number", "1\n\n00:00:01,000 --> 00:00:02,000\nx",
         "error: Missing subtitle interval"},
        {"settings after the end", "00:00:01,000 --> 00:00:02,000 X1:10 Y1:20\nx",
         "error: Unsupported SRT timing settings"},
        {"start equals end", "00:00:01,000 --> 00:00:01,000\nx", "error: Subtitle end precedes start"},
        {"end before start", "00:00:02,000 --> 00:00:01,000\nx", "error: Subtitle end precedes start"},
        {"no text", "1\n00:00:01,000 --> 00:00:02,000", "error: Empty subtitle cue"},
        {"blank text", "1\n00:00:01,000 --> 00:00:02,000\n\nx", "error: Empty subtitle cue"},
        {"bad start time", "1:00:01,000 --> 00:00:02,000\nx", "error: Invalid subtitle hours"},
        {"bad end time", "00:00:01,000 --> 00:00:02.000\nx", "error: Invalid subtitle time geometry"},
        {"nothing", "\n\n", "error: Subtitle contains no cues"},
        {"byte-order mark only", "\xEF\xBB\xBF", "error: Subtitle contains no cues"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(srt(c.text), c.want) << c.name;
    }
}

TEST(Srt, MarkupIsRemovedWithOneWarning)
{
    const LyricTimeline t =
        parseSubtitles("00:00:01,000 --> 00:00:02,000\n<b>Bold</b> and <i>it</i>\n\n"
                       "00:00:03,000 --> 00:00:04,000\n<u>more</u>",
                       false);
    EXPECT_EQ(testing::describe(t), "1000-2000 \"Bold and it\"; 3000-4000 \"more\"");
    EXPECT_EQ(t.warnings, std::vector<std::string>{"Subtitle styling/layout is presented as plain text"});
    EXPECT_EQ(t.profile, "srt-plain");
    EXPECT_TRUE(parseSubtitles("00:00:01,000 --> 00:00:02,000\nplain", false).warnings.empty());
}

TEST(WebVtt, Cues)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::string want;
        bool warning;
    };
    const Case kCases[] = {
        {"short times", "WEBVTT\n\n00:01.000 --> 00:02.000\nHi", "1000-2000 \"Hi\"", false},
        {"header with title and header block", "WEBVTT - Song\nKind: captions\n\nid\n00:01.000 --> 00:02.000\nHi",
         "1000-2000 \"Hi\"", false},
        {"header followed by a tab", "WEBVTT\tx\n\n00:01.000 --> 00:02.000\nHi", "1000-2000 \"Hi\"", false},
        {"voice span names the singer", "WEBVTT\n\n00:01.000 --> 00:03.000\n<v Ann>Hi</v>",
         "1000-3000 \"Hi\" @Ann", true},
        {"voice name trimmed and decoded", "WEBVTT\n\n00:01.000 --> 00:03.000\n<v  Ann &amp; Bo >Hi",
         "1000-3000 \"Hi\" @Ann & Bo", true},
        {"last voice span wins", "WEBVTT\n\n00:01.000 --> 00:03.000\n<v A>x <v B>y",
         "1000-3000 \"x y\" @B", true},
        {"inline stamps make words", "WEBVTT\n\n00:01.000 --> 00:03.000\na<00:02.000>b",
         "1000-3000 \"ab\" {a@1000-2000|b@2000-3000}", false},
        {"inline stamps with full hours", "WEBVTT\n\n00:01.000 --> 00:04.000\na <00:00:02.000>b <00:03.000>c",
         "1000-4000 \"a b c\" {a @1000-2000|b @2000-3000|c@3000-4000}", false},
        {"empty segment before a stamp", "WEBVTT\n\n00:01.000 --> 00:03.000\n<00:02.000>b",
         "1000-3000 \"b\" {b@2000-3000}", false},
        {"settings dropped with a warning", "WEBVTT\n\n00:01.000 --> 00:02.000 align:start line:0\nx",
         "1000-2000 \"x\"", true},
        {"note block skipped quietly", "WEBVTT\n\nNOTE a comment\nmore\n\n00:01.000 --> 00:02.000\nx",
         "1000-2000 \"x\"", false},
        {"style block skipped with the warning", "WEBVTT\n\nSTYLE\n::cue { color: red }\n\n00:01.000 --> 00:02.000\nx",
         "1000-2000 \"x\"", true},
        {"class span removed with the warning", "WEBVTT\n\n00:01.000 --> 00:02.000\n<c.red>x</c>",
         "1000-2000 \"x\"", true},
        {"empty tag removed with the warning", "WEBVTT\n\n00:01.000 --> 00:02.000\n<>x", "1000-2000 \"x\"", true},
        {"equal starts accepted", "WEBVTT\n\n00:01.000 --> 00:02.000\na\n\n00:01.000 --> 00:03.000\nb",
         "1000-2000 \"a\"; 1000-3000 \"b\"", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(vtt(c.text), c.want) << c.name;
        if (c.want.rfind("error", 0) != 0) {
            EXPECT_EQ(parseSubtitles(c.text, true).warnings.size(), c.warning ? 1u : 0u) << c.name;
        }
    }
}

TEST(WebVtt, Errors)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::string want;
    };
    const Case kCases[] = {
        {"lower-case header", "webvtt\n\n00:01.000 --> 00:02.000\nx", "error: Missing WEBVTT header"},
        {"header glued to a word", "WEBVTTX\n\n00:01.000 --> 00:02.000\nx", "error: Missing WEBVTT header"},
        {"empty file", "", "error: Missing WEBVTT header"},
        {"byte-order mark only", "\xEF\xBB\xBF", "error: Missing WEBVTT header"},
        {"header block to the end", "WEBVTT\n00:01.000 --> 00:02.000\nx", "error: Subtitle contains no cues"},
        {"decreasing starts", "WEBVTT\n\n00:05.000 --> 00:06.000\nb\n\n00:01.000 --> 00:02.000\na",
         "error: Unordered VTT cue starts"},
        {"inline stamp at the cue start", "WEBVTT\n\n00:01.000 --> 00:03.000\na<00:01.000>b",
         "error: VTT inline timestamp outside cue/order"},
        {"inline stamp at the cue end", "WEBVTT\n\n00:01.000 --> 00:03.000\na<00:03.000>b",
         "error: VTT inline timestamp outside cue/order"},
        {"inline stamps out of order", "WEBVTT\n\n00:01.000 --> 00:05.000\na<00:03.000>b<00:02.000>c",
         "error: VTT inline timestamp outside cue/order"},
        {"bad inline stamp", "WEBVTT\n\n00:01.000 --> 00:05.000\na<00:02,000>b",
         "error: Invalid subtitle time geometry"},
        {"SRT time in WebVTT", "WEBVTT\n\n00:00:01,000 --> 00:00:02,000\nx", "error: Invalid subtitle time geometry"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(vtt(c.text), c.want) << c.name;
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

TEST(Subtitles, Limits)
{
    const std::string cue = "00:00:01,000 --> 00:00:02,000\nx\n\n";
    EXPECT_EQ(parseSubtitles(repeated(cue, 4096), false).cues.size(), 4096u);
    EXPECT_EQ(srt(repeated(cue, 4097)), "error: Too many subtitle cues");
    // 16,384 timed words: 2,048 cues of 8 words each, then one cue more.
    std::string words = "WEBVTT\n\n";
    const std::string wordCue = "00:01.000 --> 00:09.000\na<00:02.000>a<00:03.000>a<00:04.000>a"
                                "<00:05.000>a<00:06.000>a<00:07.000>a<00:08.000>a\n\n";
    words += repeated(wordCue, 2048);
    EXPECT_EQ(parseSubtitles(words, true).cues.size(), 2048u);
    EXPECT_EQ(vtt(words + wordCue), "error: Too many subtitle words");
}

} // namespace
} // namespace fenk::core
