#include "core/lyrics/lyric_timeline.h"

#include "core/lyrics/lyrics_kernel.h"
#include "core/lyrics/lyrics_kernel_internal.h"
#include "core/lyrics/tests/lyric_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fenk::core {
namespace {

using testing::outcome;

const std::uint8_t* bytes(std::string_view text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

TEST(LyricLines, Splitting)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::vector<std::string_view> want;
    };
    const Case kCases[] = {
        {"CR LF, lone CR and lone LF", "a\r\n\r\nb", {"a", "", "b"}},
        {"lone CR", "a\rb", {"a", "b"}},
        {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
        {"final break gives no empty line", "a\n", {"a"}},
        {"two final breaks give one empty line", "a\n\n", {"a", ""}},
        {"only a break", "\n", {""}},
        {"empty text", "", {}},
        {"byte-order mark only", "\xEF\xBB\xBF", {}},
        {"byte-order mark dropped", "\xEF\xBB\xBF" "a", {"a"}},
        {"only the first mark is dropped", "\xEF\xBB\xBF\xEF\xBB\xBF" "a", {"\xEF\xBB\xBF" "a"}},
        {"nothing trimmed", " a \t", {" a \t"}},
    };
    for (const Case& c : kCases) {
        std::vector<std::string_view> got;
        EXPECT_EQ(fenk_core_plax::lyrics::lines(c.text, got), nullptr) << c.name;
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST(LyricLines, Limits)
{
    std::vector<std::string_view> got;
    const std::string line8192(8192, 'a');
    EXPECT_EQ(fenk_core_plax::lyrics::lines(line8192 + "\n" + line8192, got), nullptr);
    EXPECT_EQ(got.size(), 2u);
    EXPECT_STREQ(fenk_core_plax::lyrics::lines(line8192 + "a", got), "Lyric line exceeds limit");
    EXPECT_STREQ(fenk_core_plax::lyrics::lines(std::string_view("a\0b", 3), got),
                 "Lyrics require decoded UTF-8 without NUL");
    EXPECT_STREQ(fenk_core_plax::lyrics::lines(std::string(262145, '\n'), got), "Lyric input exceeds byte limit");
}

TEST(LyricDecimal, Cases)
{
    struct Case {
        const char* name;
        std::string_view text;
        bool ok;
        std::int64_t want;
    };
    const Case kCases[] = {
        {"minus zero", "-0", true, 0},
        {"leading zeros", "007", true, 7},
        {"smallest", "-9223372036854775808", true, INT64_MIN},
        {"largest", "9223372036854775807", true, INT64_MAX},
        {"past the largest", "9223372036854775808", false, 0},
        {"plus sign", "+1", false, 0},
        {"lone minus", "-", false, 0},
        {"empty", "", false, 0},
        {"leading space", " 1", false, 0},
        {"two minus signs", "--1", false, 0},
    };
    for (const Case& c : kCases) {
        std::int64_t got = 42;
        const char* error = fenk_core_plax::lyrics::decimal(c.text, got);
        if (c.ok) {
            EXPECT_EQ(error, nullptr) << c.name;
            EXPECT_EQ(got, c.want) << c.name;
        } else {
            EXPECT_STREQ(error, "Invalid lyric number") << c.name;
            EXPECT_EQ(got, 42) << c.name;
        }
    }
}

TEST(LyricParseEntry, InputChecks)
{
    // Lines of 8,191 bytes plus a break fill the input limit exactly.
    std::string full;
    while (full.size() < 262144) {
        full += "[00:01.00]" + std::string(8181, 'x') + "\n";
    }
    ASSERT_EQ(full.size(), 262144u);
    EXPECT_EQ(parseLrc(full, false).cues.size(), 32u);
    EXPECT_EQ(outcome([&] { return parseLrc(full + "\n", false); }), "error: Lyric input exceeds byte limit");
    EXPECT_EQ(outcome([&] { return parseSubtitles(full + "\n", true); }), "error: Lyric input exceeds byte limit");
    EXPECT_EQ(outcome([&] { return parseUltraStar(full + "\n"); }), "error: Lyric input exceeds byte limit");

    struct Case {
        const char* name;
        std::string_view text;
        std::string want;
    };
    const Case kCases[] = {
        {"NUL byte", std::string_view("[00:01.00]a\0", 12), "error: Lyrics require decoded UTF-8 without NUL"},
        {"invalid UTF-8", "[00:01.00]\xFF", "error: Lyrics require decoded UTF-8 without NUL"},
        {"overlong UTF-8", "[00:01.00]\xC0\xAF", "error: Lyrics require decoded UTF-8 without NUL"},
        {"valid UTF-8 passes", "[00:01.00]\xC3\xA9t\xC3\xA9", "1000- \"\xC3\xA9t\xC3\xA9\""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(outcome([&] { return parseLrc(c.text, false); }), c.want) << c.name;
    }
}

// Calls the kernel directly and returns its error text, or "ok".
std::string kernelError(std::uint32_t kind, std::string_view text, const FenkLyricSegment* segments = nullptr,
                        std::uint64_t count = 0, std::int32_t format = 0, std::int32_t content = 0)
{
    FenkLyricResult result{};
    FenkLyricExport* handle = fenk_core_lyrics_parse(kind, bytes(text), text.size(), segments, count, format,
                                                     content, &result);
    if (handle != nullptr) {
        fenk_core_lyrics_free(handle);
        return "ok";
    }
    return std::string(reinterpret_cast<const char*>(result.error.data), result.error.length);
}

TEST(LyricParseEntry, Kinds)
{
    EXPECT_EQ(kernelError(6, "x"), "Invalid lyric parser kind");
    EXPECT_EQ(kernelError(6, std::string(262145, 'x')), "Lyric input exceeds byte limit")
        << "the size limit is checked before the kind";
    EXPECT_EQ(kernelError(5, "", nullptr, 1, 1, 2), "MPEG-frame SYLT timing requires explicit conversion");
    EXPECT_EQ(kernelError(5, "", nullptr, 1, 2, 2), "Only SYLT lyric content is supported");
    EXPECT_EQ(kernelError(5, "", nullptr, 0, 2, 1), "Invalid SYLT segment count");
    EXPECT_EQ(kernelError(5, "", nullptr, 4097, 2, 1), "Invalid SYLT segment count");
    EXPECT_EQ(kernelError(0, "[00:01.00]a"), "ok");
}

TEST(LyricParseEntry, UnusablePointersAnswerNullWithoutText)
{
    FenkLyricResult result{};
    const auto* text = bytes("[00:01.00]a");
    EXPECT_EQ(fenk_core_lyrics_parse(0, text, 11, nullptr, 0, 0, 0, nullptr), nullptr);
    EXPECT_EQ(fenk_core_lyrics_parse(0, nullptr, 11, nullptr, 0, 0, 0, &result), nullptr);
    EXPECT_EQ(result.error.length, 0u);
    EXPECT_EQ(fenk_core_lyrics_parse(0, text, std::uint64_t{1} << 63, nullptr, 0, 0, 0, &result), nullptr);
    EXPECT_EQ(result.error.length, 0u);
    // Text lying inside the result record.
    auto* inside = reinterpret_cast<const std::uint8_t*>(&result);
    EXPECT_EQ(fenk_core_lyrics_parse(0, inside, 8, nullptr, 0, 0, 0, &result), nullptr);
    EXPECT_EQ(result.error.length, 0u);
    // A SYLT segment with a null text and a length, and a null segment array.
    const FenkLyricSegment broken{0, 0, nullptr, 3};
    EXPECT_EQ(fenk_core_lyrics_parse(5, nullptr, 0, &broken, 1, 2, 1, &result), nullptr);
    EXPECT_EQ(result.error.length, 0u);
    EXPECT_EQ(fenk_core_lyrics_parse(5, nullptr, 0, nullptr, 1, 2, 1, &result), nullptr);
    EXPECT_EQ(result.error.length, 0u);
    // The converter turns a silent null into its own text.
    EXPECT_EQ(outcome([&] { return detail::convertLyricResult(false, result); }), "error: Invalid lyric ABI range");
    fenk_core_lyrics_free(nullptr);
}

TEST(LyricParseEntry, ResultRecordLayout)
{
    const std::string_view text = "[ti:T]\n[00:02.00]<00:02.00>b<00:03.00>\n[00:01.00]<00:01.00>a<00:01.50>c";
    FenkLyricResult result{};
    FenkLyricExport* handle = fenk_core_lyrics_parse(1, bytes(text), text.size(), nullptr, 0, 0, 0, &result);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(result.error.data, nullptr);
    EXPECT_EQ(result.error.length, 0u);
    EXPECT_EQ(result.playbackEndMs, FENK_LYRICS_NO_TIME);
    ASSERT_EQ(result.cueCount, 2u);
    ASSERT_EQ(result.wordCount, 3u);
    EXPECT_EQ(result.cues[0].start, 1000);
    EXPECT_EQ(result.cues[0].end, FENK_LYRICS_NO_TIME);
    EXPECT_EQ(result.cues[0].firstWord, 0u);
    EXPECT_EQ(result.cues[0].wordCount, 2u);
    EXPECT_EQ(result.cues[1].firstWord, 2u);
    EXPECT_EQ(result.cues[1].end, 3000);
    EXPECT_EQ(result.words[1].pitch, FENK_LYRICS_NO_PITCH);
    EXPECT_EQ(result.words[2].text.length, 1u);
    EXPECT_EQ(result.words[2].text.data[0], 'b');
    ASSERT_EQ(result.metadataCount, 1u);
    EXPECT_EQ(result.metadata[0].key.length, 2u);
    EXPECT_EQ(result.warningCount, 0u);
    fenk_core_lyrics_free(handle);
}

// A hand-built result record for the converter's checks.
struct FakeResult {
    std::vector<FenkLyricCueView> cues;
    std::vector<FenkLyricWordView> words;
    std::vector<FenkLyricMetadataPair> metadata;
    std::vector<FenkPlaxBytes> warnings;

    static FenkPlaxBytes text(std::string_view t) { return FenkPlaxBytes{bytes(t), t.size()}; }

    FakeResult()
    {
        cues.push_back(FenkLyricCueView{1000, FENK_LYRICS_NO_TIME, text("ab"), text(""), 0, 2});
        words.push_back(FenkLyricWordView{1000, 1500, text("a"), 60, ':'});
        words.push_back(FenkLyricWordView{1500, FENK_LYRICS_NO_TIME, text("b"), FENK_LYRICS_NO_PITCH, 'F'});
    }

    FenkLyricResult record() const
    {
        FenkLyricResult r{};
        r.profile = text("ultrastar-v2");
        r.audioReference = text("a.mp3");
        r.playbackEndMs = 9000;
        r.cues = cues.data();
        r.cueCount = cues.size();
        r.words = words.data();
        r.wordCount = words.size();
        r.metadata = metadata.data();
        r.metadataCount = metadata.size();
        r.warnings = warnings.data();
        r.warningCount = warnings.size();
        return r;
    }
};

TEST(LyricConverter, Checks)
{
    struct Case {
        const char* name;
        void (*edit)(FakeResult&, FenkLyricResult&);
        std::string want;
    };
    const Case kCases[] = {
        {"well formed", [](FakeResult&, FenkLyricResult&) {},
         "1000- \"ab\" {a@1000-1500~60#:|b@1500-#F}"},
        {"first cue claims word 1", [](FakeResult&, FenkLyricResult& r) {
             const_cast<FenkLyricCueView*>(r.cues)[0].firstWord = 1;
         }, "error: Plax lyric word range exceeds bounds"},
        {"cue claims more words than exist", [](FakeResult&, FenkLyricResult& r) {
             const_cast<FenkLyricCueView*>(r.cues)[0].wordCount = 3;
         }, "error: Plax lyric word range exceeds bounds"},
        {"words left unclaimed", [](FakeResult&, FenkLyricResult& r) {
             const_cast<FenkLyricCueView*>(r.cues)[0].wordCount = 1;
         }, "error: Plax lyric output has unclaimed words"},
        {"note type 256", [](FakeResult&, FenkLyricResult& r) {
             const_cast<FenkLyricWordView*>(r.words)[1].noteType = 256;
         }, "error: Plax lyric note type exceeds bounds"},
        {"negative note type", [](FakeResult&, FenkLyricResult& r) {
             const_cast<FenkLyricWordView*>(r.words)[1].noteType = -1;
         }, "error: Plax lyric note type exceeds bounds"},
        {"no cues", [](FakeResult&, FenkLyricResult& r) { r.cueCount = 0; },
         "error: Plax lyric output exceeds bounds"},
        {"4,097 cues", [](FakeResult&, FenkLyricResult& r) { r.cueCount = 4097; },
         "error: Plax lyric output exceeds bounds"},
        {"16,385 words", [](FakeResult&, FenkLyricResult& r) { r.wordCount = 16385; },
         "error: Plax lyric output exceeds bounds"},
        {"two warnings", [](FakeResult&, FenkLyricResult& r) { r.warningCount = 2; },
         "error: Plax lyric output exceeds bounds"},
        {"null cue array", [](FakeResult&, FenkLyricResult& r) { r.cues = nullptr; },
         "error: Plax lyric output exceeds bounds"},
        {"null metadata with a count", [](FakeResult&, FenkLyricResult& r) { r.metadataCount = 1; r.metadata = nullptr; },
         "error: Plax lyric output exceeds bounds"},
        {"null text with a length", [](FakeResult&, FenkLyricResult& r) {
             const_cast<FenkLyricWordView*>(r.words)[0].text = FenkPlaxBytes{nullptr, 1};
         }, "error: Plax lyric output exceeds bounds"},
        {"text over 262,144 bytes", [](FakeResult&, FenkLyricResult& r) {
             r.profile.length = 262145;
         }, "error: Plax lyric output exceeds bounds"},
    };
    for (const Case& c : kCases) {
        FakeResult fake;
        FenkLyricResult record = fake.record();
        c.edit(fake, record);
        EXPECT_EQ(outcome([&] { return detail::convertLyricResult(true, record); }), c.want) << c.name;
    }

    FakeResult fake;
    fake.metadata.push_back(FenkLyricMetadataPair{FakeResult::text("K"), FakeResult::text("first")});
    fake.metadata.push_back(FenkLyricMetadataPair{FakeResult::text("K"), FakeResult::text("second")});
    fake.warnings.push_back(FakeResult::text("w"));
    const LyricTimeline t = detail::convertLyricResult(true, fake.record());
    EXPECT_EQ(t.metadata.at("K"), "first") << "a repeated key keeps its first value";
    EXPECT_EQ(t.warnings, std::vector<std::string>{"w"});
    EXPECT_EQ(t.profile, "ultrastar-v2");
    EXPECT_EQ(t.audioReference, "a.mp3");
    EXPECT_TRUE(t.hasPlaybackEnd);
    EXPECT_EQ(t.playbackEndMs, 9000);
    EXPECT_TRUE(t.synchronized);
}

TEST(LyricConverter, ErrorViews)
{
    FenkLyricResult result{};
    const std::string text = "Some kernel text";
    result.error = FenkPlaxBytes{bytes(text), text.size()};
    EXPECT_EQ(outcome([&] { return detail::convertLyricResult(false, result); }), "error: Some kernel text");
    result.error = FenkPlaxBytes{nullptr, 4};
    EXPECT_EQ(outcome([&] { return detail::convertLyricResult(false, result); }),
              "error: Plax lyric output exceeds bounds");
    const std::string huge(262145, 'e');
    result.error = FenkPlaxBytes{bytes(huge), huge.size()};
    EXPECT_EQ(outcome([&] { return detail::convertLyricResult(false, result); }),
              "error: Plax lyric output exceeds bounds");
}

std::string sylt(const std::vector<Id3LyricSegment>& segments, int format = 2, int content = 1)
{
    return outcome([&] { return importId3Lyrics(segments, format, content); });
}

TEST(Id3Sylt, Segments)
{
    struct Case {
        const char* name;
        std::vector<Id3LyricSegment> segments;
        std::string want;
    };
    const Case kCases[] = {
        {"pieces and a break", {{1000, "Hel"}, {1300, "lo"}, {1600, "\nWorld"}},
         "1000- \"Hello\" {Hel@1000-|lo@1300-}; 1600- \"World\" {World@1600-}"},
        {"break-only segment starts the next cue at its own stamp", {{1000, "a"}, {1200, "\r\n"}, {1500, "b"}},
         "1000- \"a\" {a@1000-}; 1500- \"b\" {b@1500-}"},
        {"break inside a segment", {{1000, "a\rb"}}, "1000- \"a\" {a@1000-}; 1000- \"b\" {b@1000-}"},
        {"empty segment ignored", {{1000, "a"}, {1100, ""}, {1200, "b"}}, "1000- \"ab\" {a@1000-|b@1200-}"},
        {"equal stamps accepted", {{2000, "a"}, {2000, "b"}}, "2000- \"ab\" {a@2000-|b@2000-}"},
        {"no sorting", {{0, "a\n"}, {0, "b"}}, "0- \"a\" {a@0-}; 0- \"b\" {b@0-}"},
        {"decreasing stamps", {{2000, "a"}, {1999, "b"}}, "error: Unsorted SYLT timing"},
        {"empty segment still ordered", {{2000, "a"}, {1999, ""}}, "error: Unsorted SYLT timing"},
        {"only breaks", {{0, "\n"}, {5, ""}}, "error: SYLT contains no lyric text"},
        {"NUL byte", {{0, std::string("a\0", 2)}}, "error: Invalid SYLT lyric text"},
        {"invalid UTF-8", {{0, "\xFF"}}, "error: Invalid SYLT lyric text"},
        {"no segments", {}, "error: Invalid SYLT segment count"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(sylt(c.segments), c.want) << c.name;
    }
    const LyricTimeline t = importId3Lyrics(std::vector<Id3LyricSegment>{{5, "x"}}, 2, 1);
    EXPECT_EQ(t.profile, "id3-sylt-milliseconds");
    EXPECT_TRUE(t.synchronized);
    EXPECT_TRUE(t.metadata.empty());
    EXPECT_FALSE(t.hasPlaybackEnd);

    EXPECT_EQ(sylt({{0, "a"}}, 1, 2), "error: MPEG-frame SYLT timing requires explicit conversion");
    EXPECT_EQ(sylt({{0, "a"}}, 2, 2), "error: Only SYLT lyric content is supported");
}

TEST(Id3Sylt, Limits)
{
    std::vector<Id3LyricSegment> text{{0, std::string(65535, 'a')}, {1, "b"}};
    EXPECT_EQ(importId3Lyrics(text, 2, 1).cues.at(0).text.size(), 65536u);
    text.push_back({2, "c"});
    EXPECT_EQ(sylt(text), "error: Invalid SYLT lyric text");

    std::vector<Id3LyricSegment> segments(4096, Id3LyricSegment{0, "a"});
    EXPECT_EQ(importId3Lyrics(segments, 2, 1).cues.at(0).words.size(), 4096u);
    segments.push_back({0, "a"});
    EXPECT_EQ(sylt(segments), "error: Invalid SYLT segment count");

    // Two phrases per segment: 2,048 segments fill the phrase budget. The
    // word budget cannot be reached: words never outnumber segments plus
    // phrases.
    std::vector<Id3LyricSegment> phrases(2048, Id3LyricSegment{0, "a\nb\n"});
    EXPECT_EQ(importId3Lyrics(phrases, 2, 1).cues.size(), 4096u);
    phrases.push_back({0, "c"});
    EXPECT_EQ(sylt(phrases), "error: Too many SYLT phrases");
}

TEST(UntimedLyrics, Cases)
{
    const std::string full(65536, 'x');
    const LyricTimeline t = importUntimedLyrics(full);
    EXPECT_EQ(t.profile, "id3-uslt-untimed");
    EXPECT_FALSE(t.synchronized);
    ASSERT_EQ(t.cues.size(), 1u);
    EXPECT_EQ(t.cues[0].text, full);
    EXPECT_EQ(t.cues[0].startMs, 0);
    EXPECT_FALSE(t.cues[0].hasEnd);
    EXPECT_TRUE(t.cues[0].words.empty());
    EXPECT_EQ(importUntimedLyrics("line one\r\nline two").cues[0].text, "line one\r\nline two");

    const std::string_view kRefused[] = {"", std::string_view("a\0b", 3), "\xC3"};
    for (std::string_view text : kRefused) {
        EXPECT_EQ(outcome([&] { return importUntimedLyrics(text); }), "error: Invalid untimed lyric text");
    }
    EXPECT_EQ(outcome([&] { return importUntimedLyrics(full + "x"); }), "error: Invalid untimed lyric text");
}

TEST(EmbeddedLyricSelection, Cases)
{
    using Record = EmbeddedLyricRecord;
    using Key = EmbeddedLyricKey;
    const std::string longText(65537, 'd');
    struct Case {
        const char* name;
        std::vector<Record> records;
        std::optional<Key> key;
        std::pair<std::int32_t, std::size_t> want;
    };
    const Case kCases[] = {
        {"no records", {}, std::nullopt, {0, 0}},
        {"no records with a key", {}, Key{0, "eng", ""}, {2, 0}},
        {"one plain record", {{0, "eng", "", false, 0, 0}}, std::nullopt, {1, 0}},
        {"synchronised preferred", {{0, "eng", "", false, 0, 0}, {1, "eng", "", false, 2, 1}}, std::nullopt, {1, 1}},
        {"two synchronised are ambiguous", {{1, "eng", "a", true, 2, 1}, {1, "deu", "b", false, 2, 1}},
         std::nullopt, {3, 0}},
        {"key picks one of two", {{1, "eng", "a", false, 2, 1}, {1, "deu", "b", false, 2, 1}}, Key{1, "deu", "b"},
         {1, 1}},
        {"key differs in case", {{1, "eng", "Lead", false, 2, 1}}, Key{1, "eng", "lead"}, {2, 0}},
        {"key does not trim", {{0, "eng", "x", false, 0, 0}}, Key{0, "eng", "x "}, {2, 0}},
        {"MPEG-frame stamps", {{1, "eng", "", false, 1, 1}}, std::nullopt, {5, 0}},
        {"not lyrics", {{0, "eng", "", false, 0, 0}, {1, "eng", "", false, 2, 2}}, std::nullopt, {7, 1}},
        {"other time format", {{1, "eng", "", false, 3, 1}}, std::nullopt, {6, 0}},
        {"read-only", {{0, "eng", "", true, 0, 0}}, std::nullopt, {4, 0}},
        {"only other kinds", {{2, "eng", "", false, 0, 0}}, std::nullopt, {0, 0}},
        {"key naming another kind", {{2, "eng", "", false, 0, 0}}, Key{2, "eng", ""}, {8, 0}},
        {"long description", {{0, "eng", longText, false, 0, 0}}, std::nullopt, {9, 0}},
        {"long key language", {{0, "eng", "", false, 0, 0}}, Key{0, longText, ""}, {9, 0}},
        {"65 records", std::vector<Record>(65, Record{0, "eng", "", false, 0, 0}), std::nullopt, {9, 0}},
        {"64 records are looked at", std::vector<Record>(64, Record{0, "eng", "", false, 0, 0}), std::nullopt,
         {3, 0}},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(selectEmbeddedLyricRecord(c.records, c.key), c.want) << c.name;
    }
}

} // namespace
} // namespace fenk::core
