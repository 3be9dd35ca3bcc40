#include "core/lyrics/lyrics_kernel.h"
#include "core/lyrics/lyrics_kernel_internal.h"
#include "core/lyrics/tests/lyric_test_util.h"
#include "core/lyrics/lyric_timeline.h"

#include <gtest/gtest.h>

#include <string>

namespace fenk::core {
namespace {

using testing::outcome;

std::string lrc(std::string_view text, bool angleWords = false)
{
    return outcome([&] { return parseLrc(text, angleWords); });
}

TEST(LrcTimestamp, Cases)
{
    struct Case {
        const char* name;
        std::string_view stamp;
        std::int32_t code;
        std::int64_t ms;
    };
    const Case kCases[] = {
        {"one fraction digit is tenths", "00:12.5", 0, 12500},
        {"two digits are hundredths", "00:12.50", 0, 12500},
        {"three digits are milliseconds", "00:12.500", 0, 12500},
        {"no fraction, short fields", "1:2", 0, 62000},
        {"largest minutes", "100000:59.999", 0, 6000059999},
        {"seconds may have many digits", "0:0000000000000000000007", 0, 7000},
        {"four fraction digits", "00:12.5000", 5, 0},
        {"empty fraction", "00:12.", 5, 0},
        {"negative fraction", "00:12.-5", 6, 0},
        {"plus before fraction is not a number", "00:12.+5", 1, 0},
        {"letter fraction is not a number", "00:12.a", 1, 0},
        {"sixty seconds", "00:60.00", 4, 0},
        {"minutes past the limit", "100001:00", 4, 0},
        {"letters as seconds", "00:ab", 3, 0},
        {"nothing after the colon", "00:", 3, 0},
        {"no colon", "0012", 2, 0},
        {"empty", "", 2, 0},
        {"letter first", "a0:12", 2, 0},
        {"minus inside minutes", "0-1:12", 1, 0},
        {"letter inside seconds", "00:1x", 1, 0},
        {"seconds overflow 64 bits", "0:99999999999999999999", 1, 0},
    };
    for (const Case& c : kCases) {
        std::int64_t ms = -1;
        const std::int32_t code = fenk_core_media_timestamp(
            reinterpret_cast<const std::uint8_t*>(c.stamp.data()), c.stamp.size(), 0, &ms);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(ms, c.code == 0 ? c.ms : -1) << c.name;
    }
}

TEST(LrcTimestamp, EntryRefusesBadRanges)
{
    std::int64_t ms = -1;
    const std::string big(262145, '0');
    const auto* text = reinterpret_cast<const std::uint8_t*>("00:01");
    EXPECT_EQ(fenk_core_media_timestamp(reinterpret_cast<const std::uint8_t*>(big.data()), big.size(), 0, &ms), 13);
    EXPECT_EQ(fenk_core_media_timestamp(nullptr, 3, 0, &ms), 13);
    EXPECT_EQ(fenk_core_media_timestamp(text, 5, 0, nullptr), 13);
    EXPECT_EQ(fenk_core_media_timestamp(text, 5, 3, &ms), 13);
    alignas(8) std::uint8_t buffer[16] = {'0', '0', ':', '0', '1'};
    EXPECT_EQ(fenk_core_media_timestamp(buffer, 5, 0, reinterpret_cast<std::int64_t*>(buffer)), 13)
        << "text overlapping the output";
    EXPECT_EQ(ms, -1);
    EXPECT_EQ(fenk_core_media_timestamp(nullptr, 0, 0, &ms), 2) << "empty text is read as empty";
    EXPECT_STREQ(fenk_core_plax::media_batch::timestampText(14), "Plax media timestamp rejected byte range");
    EXPECT_EQ(fenk_core_media_timestamp(text, 5, 0, &ms), 0);
    EXPECT_EQ(ms, 1000);
}

TEST(Lrc, Lines)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::string want;
    };
    const Case kCases[] = {
        {"one line", "[00:01.00]Hello", "1000- \"Hello\""},
        {"a '<' anywhere needs the word profile", "[00:01.00] Hi [x] <b", "error: Enhanced LRC requires word profile"},
        {"spaces and brackets kept", "[00:01.00] Hi ]x[ ", "1000- \" Hi ]x[ \""},
        {"repeated stamps make one cue each", "[00:10.00][00:20.00]Chorus",
         "10000- \"Chorus\"; 20000- \"Chorus\""},
        {"stamp only gives empty text", "[00:05.00]", "5000- \"\""},
        {"lines sorted by start", "[00:02.00]b\n[00:01.00]a", "1000- \"a\"; 2000- \"b\""},
        {"equal starts keep file order", "[00:01.00]first\n[00:01.00]second\n[00:00.50]zero",
         "500- \"zero\"; 1000- \"first\"; 1000- \"second\""},
        {"empty lines skipped", "\n\n[00:01.00]a\n\n", "1000- \"a\""},
        {"tag lines give no cues", "[ar:Someone]\n[00:01.00]a", "1000- \"a\""},
        {"line with leading space", " [00:01.00]a", "error: Untimed LRC line"},
        {"line without stamp", "hello", "error: Untimed LRC line"},
        {"unclosed tag", "[00:01.00", "error: Unclosed LRC tag"},
        {"bad stamp reports its text", "[00:ab]x", "error: Invalid lyric seconds"},
        {"four fraction digits", "[00:12.5000]x", "error: Invalid lyric time fraction"},
        {"sixty seconds", "[00:60.00]x", "error: Lyric time outside limits"},
        {"negative fraction", "[00:12.-5]x", "error: Negative lyric time fraction"},
        {"metadata after a stamp", "[00:01.00][ar:x]y", "error: Metadata inside timed LRC line"},
        {"empty-key tag after a stamp", "[00:01.00][:12]y", "error: Metadata inside timed LRC line"},
        {"tag without colon", "[title]", "error: Invalid LRC metadata"},
        {"text after a tag", "[ar:x]text", "error: Text after LRC metadata"},
        {"only tags", "[ar:x]\n[ti:y]", "error: LRC contains no timed lyrics"},
        {"empty input", "", "error: LRC contains no timed lyrics"},
        {"byte-order mark only", "\xEF\xBB\xBF", "error: LRC contains no timed lyrics"},
        {"byte-order mark dropped", "\xEF\xBB\xBF[00:01.00]a", "1000- \"a\""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(lrc(c.text), c.want) << c.name;
    }
}

TEST(Lrc, Metadata)
{
    const LyricTimeline t = parseLrc("[AR:First]\n[ar:Second]\n[:12]\n[Ti:a:b]\n[00:01.00]x", false);
    const std::map<std::string, std::string> want{{"", "12"}, {"ar", "Second"}, {"ti", "a:b"}};
    EXPECT_EQ(t.metadata, want);
    EXPECT_EQ(t.profile, "lrc-line");
    EXPECT_TRUE(t.synchronized);
    EXPECT_TRUE(t.warnings.empty());
    EXPECT_EQ(t.offsetMs, 0);
    EXPECT_FALSE(t.hasPlaybackEnd);
}

TEST(Lrc, Offset)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::string want;
        std::int64_t offset;
    };
    const Case kCases[] = {
        {"plus shifts earlier", "[offset:+500]\n[00:01.00]a", "500- \"a\"", 500},
        {"bare value shifts earlier", "[offset:500]\n[00:01.00]a", "500- \"a\"", 500},
        {"minus shifts later", "[offset:-500]\n[00:01.00]a", "1500- \"a\"", -500},
        {"times may turn negative", "[offset:500]\n[00:00.20]a", "-300- \"a\"", 500},
        {"applies to ends and words", "[offset:100]\n[00:01.00]<00:01.00>a<00:02.00>",
         "900-1900 \"a\" {a@900-1900}", 100},
        {"largest 32-bit value", "[offset:2147483647]\n[00:00.00]a", "-2147483647- \"a\"", 2147483647},
        {"smallest 32-bit value", "[offset:-2147483648]\n[00:00.00]a", "2147483648- \"a\"", -2147483648LL},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(lrc(c.text, true), c.want) << c.name;
        if (c.want.rfind("error", 0) != 0) {
            EXPECT_EQ(parseLrc(c.text, true).offsetMs, c.offset) << c.name;
            EXPECT_EQ(parseLrc(c.text, true).metadata.count("offset"), 1u) << c.name;
        }
    }
    const Case kErrors[] = {
        {"leading space", "[offset: 5]\n[00:01.00]a", "error: Invalid lyric number", 0},
        {"empty value", "[offset:]\n[00:01.00]a", "error: Invalid lyric number", 0},
        {"two plus signs", "[offset:++5]\n[00:01.00]a", "error: Invalid lyric number", 0},
        {"past 32 bits", "[offset:2147483648]\n[00:01.00]a", "error: LRC offset outside limits", 0},
        {"below 32 bits", "[offset:-2147483649]\n[00:01.00]a", "error: LRC offset outside limits", 0},
        {"second offset tag", "[offset:1]\n[OFFSET:1]\n[00:01.00]a", "error: Multiple LRC offsets", 0},
    };
    for (const Case& c : kErrors) {
        EXPECT_EQ(lrc(c.text), c.want) << c.name;
    }
}

TEST(Lrc, WordTiming)
{
    struct Case {
        const char* name;
        std::string_view text;
        bool angleWords;
        std::string want;
    };
    const Case kCases[] = {
        {"closed line", "[00:01.00]<00:01.00>Hel<00:01.40>lo<00:02.00>", true,
         "1000-2000 \"Hello\" {Hel@1000-1400|lo@1400-2000}"},
        {"open line keeps no end", "[00:01.00]<00:01.00>Hel<00:01.40>lo", true,
         "1000- \"Hello\" {Hel@1000-1400|lo@1400-}"},
        {"spaces belong to the words", "[00:01.00]<00:01.00>Hi <00:01.50>you", true,
         "1000- \"Hi you\" {Hi @1000-1500|you@1500-}"},
        {"equal stamps accepted", "[00:01.00]<00:01.00>a<00:01.00>b", true,
         "1000- \"ab\" {a@1000-1000|b@1000-}"},
        {"plain text in the word profile", "[00:01.00]plain", true, "1000- \"plain\""},
        {"word before the line start", "[00:01.00]<00:00.90>a", true, "error: Unordered word timing"},
        {"word before the previous word", "[00:01.00]<00:02.00>a<00:01.50>b", true,
         "error: Unordered word timing"},
        {"two stamps in a row", "[00:01.00]<00:01.00><00:01.50>b", true,
         "error: Empty intermediate LRC word"},
        {"text before the first word stamp", "[00:01.00]a<00:01.00>b", true,
         "error: Text without enhanced LRC timestamp"},
        {"unclosed word stamp", "[00:01.00]<00:01.00", true, "error: Unclosed word timestamp"},
        {"bad word stamp reports its text", "[00:01.00]<00:01.5000>a", true,
         "error: Invalid lyric time fraction"},
        {"angle brackets in the line profile", "[00:01.00]<00:01.00>a", false,
         "error: Enhanced LRC requires word profile"},
        {"repeated stamps with words", "[00:01.00][00:02.00]<00:01.00>a", true,
         "error: Repeated word-timed LRC requires explicit resolution"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(lrc(c.text, c.angleWords), c.want) << c.name;
    }
    EXPECT_EQ(parseLrc("[00:01.00]<00:01.00>a", true).profile, "lrc-angle-word");
}

std::string repeated(std::string_view piece, std::size_t count, std::string_view tail = {})
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += piece;
    }
    out += tail;
    return out;
}

TEST(Lrc, Limits)
{
    // The line limit binds long before the 4,096-stamp limit: 1,638 of the
    // shortest stamps fill a line.
    EXPECT_EQ(parseLrc(repeated("[0:0]", 1638, "x"), false).cues.size(), 1638u);
    EXPECT_EQ(lrc(repeated("[0:0]", 1639, "x")), "error: Lyric line exceeds limit");
    // 4,096 cues from lines, then one more line.
    const std::string full = repeated("[00:01.00][00:02.00][00:03.00][00:04.00]x\n", 1024);
    EXPECT_EQ(parseLrc(full, false).cues.size(), 4096u);
    EXPECT_EQ(lrc(full + "[00:05.00]"), "error: Too many lyric cues");
    // 16,384 words across lines of 8 words each, then one more.
    const std::string line8 = "[00:01.00]" + repeated("<00:01.00>w", 8) + "\n";
    const std::string words = repeated(line8, 2048);
    const LyricTimeline t = parseLrc(words, true);
    std::size_t total = 0;
    for (const LyricCue& cue : t.cues) {
        total += cue.words.size();
    }
    EXPECT_EQ(total, 16384u);
    EXPECT_EQ(lrc(words + "[00:01.00]<00:01.00>w", true), "error: Too many lyric words");
}

} // namespace
} // namespace fenk::core
