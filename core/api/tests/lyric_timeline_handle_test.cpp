#include "core/api/fenk_api.h"

#include "core/api/tests/api_test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using fenk::core::testing::TempFolder;

struct Destroy {
    void operator()(fenk_lyric_timeline* timeline) const { fenk_lyric_timeline_destroy(timeline); }
};
using Timeline = std::unique_ptr<fenk_lyric_timeline, Destroy>;

Timeline parse(int profile, const std::string& text)
{
    return Timeline(fenk_lyric_timeline_parse(profile, text.data(), text.size()));
}

// Every cue and word as one line, read only through the flat accessors:
// "start-end "text" @voice {word@start-end~value#type|...}", "; " between
// cues; an absent end leaves the dash alone.
std::string describe(const fenk_lyric_timeline* timeline)
{
    std::string out;
    const auto time = [&out](std::int64_t start, bool hasEnd, std::int64_t end) {
        out += std::to_string(start);
        out += '-';
        if (hasEnd) {
            out += std::to_string(end);
        }
    };
    for (int i = 0; i < fenk_lyric_timeline_cue_count(timeline); ++i) {
        fenk_lyric_cue cue{};
        if (fenk_lyric_timeline_cue(timeline, i, &cue) != 1) {
            return "cue " + std::to_string(i) + " unreadable";
        }
        if (!out.empty()) {
            out += "; ";
        }
        time(cue.startMs, cue.hasEnd, cue.endMs);
        out += " \"";
        out += cue.text;
        out += '"';
        if (*cue.voice != '\0') {
            out += " @";
            out += cue.voice;
        }
        if (cue.wordCount > 0) {
            out += " {";
        }
        for (int j = 0; j < cue.wordCount; ++j) {
            fenk_lyric_word word{};
            if (fenk_lyric_timeline_word(timeline, i, j, &word) != 1) {
                return "word " + std::to_string(j) + " unreadable";
            }
            if (j != 0) {
                out += '|';
            }
            out += word.text;
            out += '@';
            time(word.startMs, word.hasEnd, word.endMs);
            if (word.hasValue) {
                out += '~';
                out += std::to_string(word.value);
            }
            if (word.noteType != 0) {
                out += '#';
                out += static_cast<char>(word.noteType);
            }
        }
        if (cue.wordCount > 0) {
            out += '}';
        }
    }
    return out;
}

// One lyric file of every profile, written to disk and read back as the
// media worker does before it hands the bytes over.
TEST(LyricTimelineHandle, EveryProfileFromFiles)
{
    const TempFolder folder;
    struct Case {
        const char* name;
        const char* file;
        int profile;
        std::string text;
        std::string wantProfile;
        int wantSynchronized;
        std::string wantCues;
        std::vector<std::string> wantWarnings;
    };
    const Case kCases[] = {
        {"LRC lines",
         "song.lrc",
         1,
         "[ti:Song]\n[ar:Singer]\n[00:01.00]Hello\n[00:02.50]World\n",
         "lrc-line",
         1,
         "1000- \"Hello\"; 2500- \"World\"",
         {}},
        {"LRC word times",
         "words.lrc",
         2,
         "[ti:Song]\n[00:01.00]<00:01.00>Hel<00:01.40>lo<00:02.00>\n",
         "lrc-angle-word",
         1,
         "1000-2000 \"Hello\" {Hel@1000-1400|lo@1400-2000}",
         {}},
        {"SRT with styling",
         "song.srt",
         3,
         "1\n00:00:01,000 --> 00:00:02,500\n<i>Hello</i>\n\n2\n00:00:03,000 --> "
         "00:00:04,000\nWorld\n",
         "srt-plain",
         1,
         "1000-2500 \"Hello\"; 3000-4000 \"World\"",
         {"Subtitle styling/layout is presented as plain text"}},
        {"WebVTT with a voice",
         "song.vtt",
         4,
         "WEBVTT\n\n00:01.000 --> 00:03.000\n<v Ann>Hi</v>\n",
         "webvtt-cue-inline",
         1,
         "1000-3000 \"Hi\" @Ann",
         {"Subtitle styling/layout is presented as plain text"}},
        {"UltraStar",
         "song.txt",
         5,
         "#TITLE:Song\n#ARTIST:Singer\n#MP3:song.mp3\n#BPM:15\n#GAP:1000\n#START:2\n#END:20000\n"
         ": 0 2 5 Hel\n* 2 2 7 lo\n- 5\n: 6 1 3 World\nE\n",
         "ultrastar-legacy",
         1,
         "1000-5000 \"Hello\" {Hel@1000-3000~5#:|lo@3000-5000~7#*}; 7000-8000 \"World\" "
         "{World@7000-8000~3#:}",
         {}},
        {"untimed text",
         "song-uslt.txt",
         6,
         "First line\nSecond line",
         "id3-uslt-untimed",
         0,
         "0- \"First line\nSecond line\"",
         {}},
    };
    for (const Case& c : kCases) {
        const std::string bytes = TempFolder::read(folder.write(c.file, c.text));
        ASSERT_EQ(bytes, c.text) << c.name;
        const Timeline t = parse(c.profile, bytes);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(fenk_lyric_timeline_ok(t.get()), 1) << c.name;
        EXPECT_STREQ(fenk_lyric_timeline_error(t.get()), "") << c.name;
        EXPECT_EQ(fenk_lyric_timeline_profile(t.get()), c.wantProfile) << c.name;
        EXPECT_EQ(fenk_lyric_timeline_synchronized(t.get()), c.wantSynchronized) << c.name;
        EXPECT_EQ(describe(t.get()), c.wantCues) << c.name;
        ASSERT_EQ(fenk_lyric_timeline_warning_count(t.get()), c.wantWarnings.size()) << c.name;
        for (std::size_t i = 0; i < c.wantWarnings.size(); ++i) {
            EXPECT_EQ(fenk_lyric_timeline_warning(t.get(), static_cast<int>(i)), c.wantWarnings[i])
                << c.name;
        }
        EXPECT_STREQ(fenk_lyric_timeline_warning(t.get(), static_cast<int>(c.wantWarnings.size())),
                     "")
            << c.name;
        EXPECT_STREQ(fenk_lyric_timeline_warning(t.get(), -1), "") << c.name;
    }
}

TEST(LyricTimelineHandle, UltraStarPlaybackAndMetadata)
{
    const TempFolder folder;
    const std::string file = folder.write(
        "duet.txt", "#TITLE:Song\n#ARTIST:Singer\n#MP3:audio/song.mp3\n#BPM:15\n#START:2,5\n"
                    "#END:20000\n: 0 1 0 x\n");
    const Timeline t = parse(5, TempFolder::read(file));
    ASSERT_EQ(fenk_lyric_timeline_ok(t.get()), 1) << fenk_lyric_timeline_error(t.get());
    EXPECT_STREQ(fenk_lyric_timeline_audio_reference(t.get()), "audio/song.mp3");
    EXPECT_EQ(fenk_lyric_timeline_playback_start_ms(t.get()), 2500);
    std::int64_t end = -1;
    EXPECT_EQ(fenk_lyric_timeline_playback_end_ms(t.get(), &end), 1);
    EXPECT_EQ(end, 20000);
    EXPECT_EQ(fenk_lyric_timeline_playback_end_ms(t.get(), nullptr), 0);
    EXPECT_STREQ(fenk_lyric_timeline_metadata(t.get(), "TITLE"), "Song");
    EXPECT_STREQ(fenk_lyric_timeline_metadata(t.get(), "ARTIST"), "Singer");

    // Without an #END the end stays unwritten.
    const Timeline open = parse(5, "#TITLE:T\n#ARTIST:A\n#MP3:a.mp3\n#BPM:15\n: 0 1 0 x\n");
    ASSERT_EQ(fenk_lyric_timeline_ok(open.get()), 1) << fenk_lyric_timeline_error(open.get());
    end = -1;
    EXPECT_EQ(fenk_lyric_timeline_playback_end_ms(open.get(), &end), 0);
    EXPECT_EQ(end, -1);
}

TEST(LyricTimelineHandle, LrcHasNoPlaybackBounds)
{
    const Timeline t = parse(1, "[ar:Singer]\n[:12]\n[00:01.00]x");
    ASSERT_EQ(fenk_lyric_timeline_ok(t.get()), 1) << fenk_lyric_timeline_error(t.get());
    std::int64_t end = 77;
    EXPECT_EQ(fenk_lyric_timeline_playback_end_ms(t.get(), &end), 0);
    EXPECT_EQ(end, 77);
    EXPECT_STREQ(fenk_lyric_timeline_audio_reference(t.get()), "");
    EXPECT_EQ(fenk_lyric_timeline_playback_start_ms(t.get()), 0);

    std::string damagedKey = "ar";
    damagedKey += '\xFF';
    struct Case {
        const char* name;
        const char* key;
        const char* want;
    };
    const Case kCases[] = {
        {"stored key", "ar", "Singer"},
        {"keys compare byte for byte", "AR", ""},
        {"the empty key is a key", "", "12"},
        {"absent key", "ti", ""},
        {"null key", nullptr, ""},
        {"key that is not UTF-8", damagedKey.c_str(), ""},
    };
    for (const Case& c : kCases) {
        EXPECT_STREQ(fenk_lyric_timeline_metadata(t.get(), c.key), c.want) << c.name;
    }
    const std::vector<char> unterminated(32769, 'k');
    EXPECT_STREQ(fenk_lyric_timeline_metadata(t.get(), unterminated.data()), "");
}

TEST(LyricTimelineHandle, RefusedInput)
{
    const std::string tooLong(262145, 'a');
    // 2048 lines of 128 bytes: exactly the largest input.
    std::string longest;
    while (longest.size() < 262144) {
        longest += "[00:01.00]" + std::string(117, 'a') + "\n";
    }
    const std::string untimedTooLong(65537, 'x');
    struct Case {
        const char* name;
        int profile;
        const char* text;
        std::size_t length;
        std::string wantError;
    };
    const Case kCases[] = {
        {"length 0", 1, "[00:01.00]x", 0, "Invalid lyric input buffer/size"},
        {"length 262145", 1, tooLong.data(), tooLong.size(), "Invalid lyric input buffer/size"},
        {"null text", 1, nullptr, 5, "Invalid lyric input buffer/size"},
        {"NUL inside the length", 1, "[00:01.00]a\0b", 13,
         "Lyrics require decoded UTF-8 without NUL"},
        {"invalid UTF-8", 1, "[00:01.00]\xC3(", 12, "Lyrics require decoded UTF-8 without NUL"},
        {"profile 0", 0, "[00:01.00]x", 11, "Unsupported lyric profile"},
        {"profile 7", 7, "[00:01.00]x", 11, "Unsupported lyric profile"},
        {"buffer checked before the profile", 9, nullptr, 0, "Invalid lyric input buffer/size"},
        {"parser message is kept", 1, "[title]", 7, "Invalid LRC metadata"},
        {"UltraStar message is kept", 5, "#TITLE\n: 0 1 0 x", 16, "Invalid UltraStar header"},
        {"untimed message is kept", 6, untimedTooLong.data(), untimedTooLong.size(),
         "Invalid untimed lyric text"},
    };
    for (const Case& c : kCases) {
        const Timeline t(fenk_lyric_timeline_parse(c.profile, c.text, c.length));
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(fenk_lyric_timeline_ok(t.get()), 0) << c.name;
        EXPECT_EQ(fenk_lyric_timeline_error(t.get()), c.wantError) << c.name;
        EXPECT_STREQ(fenk_lyric_timeline_profile(t.get()), "") << c.name;
        EXPECT_EQ(fenk_lyric_timeline_synchronized(t.get()), 0) << c.name;
        EXPECT_EQ(fenk_lyric_timeline_cue_count(t.get()), 0) << c.name;
        EXPECT_EQ(fenk_lyric_timeline_warning_count(t.get()), 0u) << c.name;
    }
    // The largest text is read whole.
    ASSERT_EQ(longest.size(), 262144u);
    const Timeline big = parse(1, longest);
    EXPECT_EQ(fenk_lyric_timeline_ok(big.get()), 1) << fenk_lyric_timeline_error(big.get());
    EXPECT_EQ(fenk_lyric_timeline_cue_count(big.get()), 2048);
}

TEST(LyricTimelineHandle, SyltImport)
{
    const std::string half(32768, 'a');
    const std::string overHalf(32769, 'a');
    using Segments = std::vector<fenk_lyric_sylt_segment>;
    const auto seg = [](std::uint32_t stamp, const std::string& text) {
        return fenk_lyric_sylt_segment{stamp, text.data(), text.size()};
    };
    const std::string hel = "Hel";
    const std::string lo = "lo";
    const std::string world = "\nWorld";
    const std::string b = "b";
    const std::string breakOnly = "\n";
    struct Case {
        const char* name;
        Segments segments;
        int count; // -1: the number of segments
        int format;
        int content;
        std::string want; // cues, or "error: ..."
    };
    const Case kCases[] = {
        {"pieces and a line break",
         {seg(1000, hel), seg(1300, lo), seg(1600, world)},
         -1,
         2,
         1,
         "1000- \"Hello\" {Hel@1000-|lo@1300-}; 1600- \"World\" {World@1600-}"},
        {"texts of exactly 65536 bytes pass the size check",
         {seg(0, half), seg(10, half)},
         -1,
         2,
         1,
         "ok"},
        {"texts of 65537 bytes",
         {seg(0, half), seg(10, overHalf)},
         -1,
         2,
         1,
         "error: Invalid SYLT text buffer/size"},
        {"null text with a length",
         {fenk_lyric_sylt_segment{0, nullptr, 3}},
         -1,
         2,
         1,
         "error: Invalid SYLT text buffer/size"},
        {"count 0", {seg(0, b)}, 0, 2, 1, "error: Invalid SYLT segment count"},
        {"negative count", {seg(0, b)}, -5, 2, 1, "error: Invalid SYLT segment count"},
        {"MPEG frame timing",
         {seg(0, b)},
         -1,
         1,
         1,
         "error: MPEG-frame SYLT timing requires explicit conversion"},
        {"not lyrics", {seg(0, b)}, -1, 2, 2, "error: Only SYLT lyric content is supported"},
        {"unsorted", {seg(2000, hel), seg(1999, b)}, -1, 2, 1, "error: Unsorted SYLT timing"},
        {"no text", {seg(0, breakOnly)}, -1, 2, 1, "error: SYLT contains no lyric text"},
    };
    for (const Case& c : kCases) {
        const int count = c.count == -1 ? static_cast<int>(c.segments.size()) : c.count;
        const Timeline t(
            fenk_lyric_timeline_import_sylt(c.segments.data(), count, c.format, c.content));
        ASSERT_NE(t, nullptr) << c.name;
        std::string got;
        if (fenk_lyric_timeline_ok(t.get()) == 0) {
            got = std::string("error: ") + fenk_lyric_timeline_error(t.get());
        } else if (c.want == "ok") {
            got = "ok";
        } else {
            got = describe(t.get());
        }
        EXPECT_EQ(got, c.want) << c.name;
    }
    const Segments many(4097, fenk_lyric_sylt_segment{0, "a", 1});
    const Timeline tooMany(fenk_lyric_timeline_import_sylt(many.data(), 4097, 2, 1));
    EXPECT_STREQ(fenk_lyric_timeline_error(tooMany.get()), "Invalid SYLT segment count");
    const Timeline most(fenk_lyric_timeline_import_sylt(many.data(), 4096, 2, 1));
    EXPECT_EQ(fenk_lyric_timeline_ok(most.get()), 1) << fenk_lyric_timeline_error(most.get());
    const Timeline none(fenk_lyric_timeline_import_sylt(nullptr, 1, 2, 1));
    EXPECT_STREQ(fenk_lyric_timeline_error(none.get()), "Invalid SYLT segment count");

    const Timeline ok(fenk_lyric_timeline_import_sylt(many.data(), 1, 2, 1));
    EXPECT_STREQ(fenk_lyric_timeline_profile(ok.get()), "id3-sylt-milliseconds");
}

TEST(LyricTimelineHandle, OutOfRangeLeavesRecordsUntouched)
{
    const Timeline t = parse(2, "[00:01.00]<00:01.00>a<00:02.00>b\n[00:03.00]<00:03.00>c");
    ASSERT_EQ(fenk_lyric_timeline_ok(t.get()), 1) << fenk_lyric_timeline_error(t.get());
    ASSERT_EQ(fenk_lyric_timeline_cue_count(t.get()), 2);
    const char* const marker = "untouched";
    struct Case {
        const char* name;
        int cue;
        int word;
    };
    const Case kCases[] = {
        {"cue index equal to the count", 2, 0},
        {"negative cue index", -1, 0},
        {"word index equal to the count", 0, 2},
        {"negative word index", 0, -1},
    };
    for (const Case& c : kCases) {
        fenk_lyric_cue cue{};
        cue.startMs = 42;
        cue.text = marker;
        if (c.word == 0) {
            EXPECT_EQ(fenk_lyric_timeline_cue(t.get(), c.cue, &cue), 0) << c.name;
            EXPECT_EQ(cue.startMs, 42) << c.name;
            EXPECT_EQ(cue.text, marker) << c.name;
        }
        fenk_lyric_word word{};
        word.startMs = 42;
        word.text = marker;
        EXPECT_EQ(fenk_lyric_timeline_word(t.get(), c.cue, c.word, &word), 0) << c.name;
        EXPECT_EQ(word.startMs, 42) << c.name;
        EXPECT_EQ(word.text, marker) << c.name;
    }
    EXPECT_EQ(fenk_lyric_timeline_cue(t.get(), 0, nullptr), 0);
    EXPECT_EQ(fenk_lyric_timeline_word(t.get(), 0, 0, nullptr), 0);
}

TEST(LyricTimelineHandle, NullHandle)
{
    fenk_lyric_cue cue{};
    fenk_lyric_word word{};
    std::int64_t end = 5;
    EXPECT_EQ(fenk_lyric_timeline_ok(nullptr), 0);
    EXPECT_STREQ(fenk_lyric_timeline_error(nullptr), "Lyric handle unavailable");
    EXPECT_STREQ(fenk_lyric_timeline_profile(nullptr), "");
    EXPECT_EQ(fenk_lyric_timeline_synchronized(nullptr), 0);
    EXPECT_EQ(fenk_lyric_timeline_cue_count(nullptr), 0);
    EXPECT_EQ(fenk_lyric_timeline_cue(nullptr, 0, &cue), 0);
    EXPECT_EQ(fenk_lyric_timeline_word(nullptr, 0, 0, &word), 0);
    EXPECT_EQ(fenk_lyric_timeline_warning_count(nullptr), 0u);
    EXPECT_STREQ(fenk_lyric_timeline_warning(nullptr, 0), "");
    EXPECT_STREQ(fenk_lyric_timeline_metadata(nullptr, "ar"), "");
    EXPECT_STREQ(fenk_lyric_timeline_audio_reference(nullptr), "");
    EXPECT_EQ(fenk_lyric_timeline_playback_start_ms(nullptr), 0);
    EXPECT_EQ(fenk_lyric_timeline_playback_end_ms(nullptr, &end), 0);
    EXPECT_EQ(end, 5);
    fenk_lyric_timeline_destroy(nullptr);
}

// Made on one thread and read on others at once, as the media worker and the
// interface do.
TEST(LyricTimelineHandle, ReadFromSeveralThreads)
{
    Timeline t;
    std::thread maker([&] { t = parse(1, "[00:01.00]a\n[00:02.00]b\n[00:03.00]c"); });
    maker.join();
    std::vector<std::string> seen(4);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        readers.emplace_back([&, i] { seen[i] = describe(t.get()); });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    for (const std::string& s : seen) {
        EXPECT_EQ(s, "1000- \"a\"; 2000- \"b\"; 3000- \"c\"");
    }
}

} // namespace
