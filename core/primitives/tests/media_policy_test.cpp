#include "core/primitives/media_policy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::core::detail {
namespace {

using namespace std::string_view_literals;
using P = MediaPolicy;

constexpr std::uint64_t kNpos = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t kTextLimit = 8388608;
constexpr bool kRejected = true;
constexpr bool kPasses = false;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Row {
    std::uint32_t policy;
    std::string name;
    bool rejected;
    std::function<bool()> call;
};

std::uint64_t s(std::int64_t value)
{
    return static_cast<std::uint64_t>(value);
}

template <P Policy>
Row ints(const char* name, bool rejected, std::uint64_t a, std::uint64_t b = 0,
         std::uint64_t c = 0, std::uint64_t d = 0)
{
    return {static_cast<std::uint32_t>(Policy), name, rejected,
            [=] { return mediaRejected<Policy>(a, b, c, d); }};
}

// `text` must outlive the table: literals and the long buffers below.
template <P Policy>
Row text(const char* name, bool rejected, std::string_view text, std::uint64_t extra = 0)
{
    return {static_cast<std::uint32_t>(Policy), name, rejected,
            [=] { return mediaTextRejected<Policy>(text, extra); }};
}

template <P Policy>
Row real(const char* name, bool rejected, double value)
{
    return {static_cast<std::uint32_t>(Policy), name, rejected,
            [=] { return mediaFloatRejected<Policy>(value); }};
}

// Calls the kernel itself: a string_view cannot carry missing data.
template <P Policy>
Row missingData(const char* name, bool rejected, std::size_t length)
{
    return {static_cast<std::uint32_t>(Policy), name, rejected, [=] {
                constexpr auto kernel = media_policy::Kernel<Policy>::function;
                if constexpr (media_policy::kIs<Policy, media_policy::TextExtra>) {
                    return kernel(nullptr, length, 0);
                } else {
                    return kernel(nullptr, length);
                }
            }};
}

// A text of exactly the limit and one byte over it, starting with `lead` and
// padded with digits (valid UTF-8, no NUL).
struct LongText {
    std::string bytes;
    std::string_view atLimit() const { return std::string_view(bytes).substr(0, kTextLimit); }
    std::string_view overLimit() const { return bytes; }
};

LongText longText(std::string_view lead)
{
    LongText t;
    t.bytes.assign(lead);
    t.bytes.resize(kTextLimit + 1, '1');
    return t;
}

std::vector<Row> policyTable()
{
    static const LongText kDigits = longText("1");
    static const LongText kBracket = longText("[");
    static const LongText kAngle = longText("<");
    static const LongText kSpace = longText(" ");
    static const LongText kWebVtt = longText("WEBVTT ");
    static const std::string kUntimedAtLimit(65536, 'a');
    static const std::string kUntimedOverLimit(65537, 'a');
    static const std::string kNameAtLimit(1024, 'a');
    static const std::string kNameOverLimit(1025, 'a');

    return {
        // Lyrics in general.
        text<P::LyricTimestampLead>("digit first passes", kPasses, "0:12"),
        text<P::LyricTimestampLead>("letter first is rejected", kRejected, "a0:12"),
        text<P::LyricTimestampLead>("empty is rejected", kRejected, ""),
        text<P::LyricTimestampLead>("8 MiB passes", kPasses, kDigits.atLimit()),
        text<P::LyricTimestampLead>("8 MiB + 1 is rejected", kRejected, kDigits.overLimit()),
        missingData<P::LyricTimestampLead>("missing data is rejected", kRejected, 4),
        ints<P::LyricTimestampColon>("found colon passes", kPasses, 2),
        ints<P::LyricTimestampColon>("npos is rejected", kRejected, kNpos),
        ints<P::LyricClockBounds>("100000 min 59 s passes", kPasses, 100000, 59),
        ints<P::LyricClockBounds>("100001 min is rejected", kRejected, 100001, 0),
        ints<P::LyricClockBounds>("60 s is rejected", kRejected, 0, 60),
        ints<P::LyricFractionWidth>("1 digit passes", kPasses, 1),
        ints<P::LyricFractionWidth>("2 digits pass", kPasses, 2),
        ints<P::LyricFractionWidth>("3 digits pass", kPasses, 3),
        ints<P::LyricFractionWidth>("0 digits are rejected", kRejected, 0),
        ints<P::LyricFractionWidth>("4 digits are rejected", kRejected, 4),
        ints<P::LyricFractionSign>("digit and 0 pass", kPasses, '0', 0),
        ints<P::LyricFractionSign>("digit 9 passes", kPasses, '9', 999),
        ints<P::LyricFractionSign>("minus byte is rejected", kRejected, '-', 5),
        ints<P::LyricFractionSign>("digit plus 256 is rejected", kRejected, '0' + 256, 0),
        ints<P::LyricFractionSign>("negative value is rejected", kRejected, '1', s(-1)),
        ints<P::LyricInputBytes>("256 KiB passes", kPasses, 262144),
        ints<P::LyricInputBytes>("256 KiB + 1 is rejected", kRejected, 262145),
        text<P::LyricDecodedText>("empty passes", kPasses, ""),
        text<P::LyricDecodedText>("multilingual UTF-8 passes",
                                  kPasses, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA4"),
        text<P::LyricDecodedText>("8 MiB passes", kPasses, kDigits.atLimit()),
        text<P::LyricDecodedText>("8 MiB + 1 is rejected", kRejected, kDigits.overLimit()),
        text<P::LyricDecodedText>("NUL is rejected", kRejected, "a\0b"sv),
        text<P::LyricDecodedText>("overlong NUL is rejected", kRejected, "\xC0\x80"),
        text<P::LyricDecodedText>("surrogate is rejected", kRejected, "\xED\xA0\x80"),
        text<P::LyricDecodedText>("above U+10FFFF is rejected", kRejected, "\xF4\x90\x80\x80"),
        text<P::LyricDecodedText>("U+10FFFF passes", kPasses, "\xF4\x8F\xBF\xBF"),
        text<P::LyricDecodedText>("cut sequence is rejected", kRejected, "ab\xE2\x82"),
        text<P::LyricDecodedText>("lone continuation is rejected", kRejected, "\x80"),
        missingData<P::LyricDecodedText>("missing data is rejected", kRejected, 1),
        missingData<P::LyricDecodedText>("null empty passes", kPasses, 0),
        ints<P::LyricLineBytes>("8192 passes", kPasses, 8192),
        ints<P::LyricLineBytes>("8193 is rejected", kRejected, 8193),
        text<P::UntimedLyricInput>("64 KiB passes", kPasses, kUntimedAtLimit),
        text<P::UntimedLyricInput>("64 KiB + 1 is rejected", kRejected, kUntimedOverLimit),
        text<P::UntimedLyricInput>("empty is rejected", kRejected, ""),
        text<P::UntimedLyricInput>("invalid UTF-8 is rejected", kRejected, "la\xFF"),
        text<P::UntimedLyricInput>("NUL is rejected", kRejected, "la\0la"sv),
        missingData<P::UntimedLyricInput>("missing data is rejected", kRejected, 3),

        // SYLT.
        ints<P::SyltTimestampFormat>("milliseconds pass", kPasses, 2),
        ints<P::SyltTimestampFormat>("MPEG frames are rejected", kRejected, 1),
        ints<P::SyltContentType>("lyrics pass", kPasses, 1),
        ints<P::SyltContentType>("type 2 is rejected", kRejected, 2),
        ints<P::SyltSegmentCount>("1 passes", kPasses, 1),
        ints<P::SyltSegmentCount>("4096 passes", kPasses, 4096),
        ints<P::SyltSegmentCount>("0 is rejected", kRejected, 0),
        ints<P::SyltSegmentCount>("4097 is rejected", kRejected, 4097),
        ints<P::SyltSegmentOrder>("equal times pass", kPasses, 500, 500),
        ints<P::SyltSegmentOrder>("earlier time is rejected", kRejected, 499, 500),
        text<P::SyltTextBudget>("text filling the budget passes", kPasses, "abcd", 65532),
        text<P::SyltTextBudget>("text one past the budget is rejected", kRejected, "abcd", 65533),
        text<P::SyltTextBudget>("empty text on a spent budget passes", kPasses, "", 65536),
        text<P::SyltTextBudget>("empty text on an overspent budget passes", kPasses, "", 70000),
        text<P::SyltTextBudget>("text on an overspent budget is rejected", kRejected, "a", 70000),
        text<P::SyltTextBudget>("invalid UTF-8 is rejected", kRejected, "\xC3", 0),
        text<P::SyltTextBudget>("NUL is rejected", kRejected, "\0"sv, 0),
        missingData<P::SyltTextBudget>("missing data is rejected", kRejected, 1),
        ints<P::SyltPhraseBudget>("4095 passes", kPasses, 4095),
        ints<P::SyltPhraseBudget>("4096 is rejected", kRejected, 4096),
        ints<P::SyltPhraseBudget>("past 4096 stays rejected", kRejected, 4097),
        ints<P::SyltWordBudget>("16384 passes", kPasses, 16384),
        ints<P::SyltWordBudget>("16385 is rejected", kRejected, 16385),
        ints<P::SyltNonemptyResult>("1 cue passes", kPasses, 1),
        ints<P::SyltNonemptyResult>("no cue is rejected", kRejected, 0),

        // LRC.
        text<P::LrcTimedLineLead>("bracket first passes", kPasses, "[00:01.00]la"),
        text<P::LrcTimedLineLead>("text first is rejected", kRejected, "la[00:01.00]"),
        text<P::LrcTimedLineLead>("empty is rejected", kRejected, ""),
        text<P::LrcTimedLineLead>("8 MiB passes", kPasses, kBracket.atLimit()),
        text<P::LrcTimedLineLead>("8 MiB + 1 is rejected", kRejected, kBracket.overLimit()),
        missingData<P::LrcTimedLineLead>("missing data is rejected", kRejected, 1),
        ints<P::LrcClosedTag>("found bracket passes", kPasses, 9),
        ints<P::LrcClosedTag>("npos is rejected", kRejected, kNpos),
        ints<P::LrcRepeatBudget>("4096 passes", kPasses, 4096),
        ints<P::LrcRepeatBudget>("4097 is rejected", kRejected, 4097),
        ints<P::LrcMetadataPlacement>("before any timed line passes", kPasses, 0),
        ints<P::LrcMetadataPlacement>("after a timed line is rejected", kRejected, 1),
        ints<P::LrcMetadataColon>("found colon passes", kPasses, 3),
        ints<P::LrcMetadataColon>("npos is rejected", kRejected, kNpos),
        ints<P::LrcMetadataTrailingText>("nothing after passes", kPasses, 0),
        ints<P::LrcMetadataTrailingText>("one byte after is rejected", kRejected, 1),
        ints<P::LrcOffsetBounds>("2147483647 passes", kPasses, 2147483647),
        ints<P::LrcOffsetBounds>("2147483648 is rejected", kRejected, 2147483648u),
        ints<P::LrcOffsetBounds>("-2147483648 passes", kPasses, s(-2147483648LL)),
        ints<P::LrcOffsetBounds>("-2147483649 is rejected", kRejected, s(-2147483649LL)),
        ints<P::LrcUniqueOffset>("first offset passes", kPasses, 0),
        ints<P::LrcUniqueOffset>("second offset is rejected", kRejected, 1),
        ints<P::LrcCueBudget>("4000 + 96 passes", kPasses, 4000, 96),
        ints<P::LrcCueBudget>("4000 + 97 is rejected", kRejected, 4000, 97),
        ints<P::LrcCueBudget>("a sum that would wrap is rejected", kRejected, 4000, kNpos),
        ints<P::LrcWordProfile>("word timing passes", kPasses, 1),
        ints<P::LrcWordProfile>("no word timing is rejected", kRejected, 0),
        ints<P::LrcWordRepeatAdmission>("one timestamp passes", kPasses, 1),
        ints<P::LrcWordRepeatAdmission>("two timestamps are rejected", kRejected, 2),
        ints<P::LrcWordRepeatAdmission>("no timestamp is rejected", kRejected, 0),
        text<P::LrcWordLead>("angle first passes", kPasses, "<00:01.00>"),
        text<P::LrcWordLead>("bracket first is rejected", kRejected, "[00:01.00]"),
        text<P::LrcWordLead>("empty is rejected", kRejected, ""),
        text<P::LrcWordLead>("8 MiB passes", kPasses, kAngle.atLimit()),
        text<P::LrcWordLead>("8 MiB + 1 is rejected", kRejected, kAngle.overLimit()),
        missingData<P::LrcWordLead>("missing data is rejected", kRejected, 1),
        ints<P::LrcWordOrder>("word at line time passes", kPasses, 1000, 1000, 0, 0),
        ints<P::LrcWordOrder>("word before line time is rejected", kRejected, 999, 1000, 0, 0),
        ints<P::LrcWordOrder>("word at previous word passes", kPasses, 1500, 1000, 1, 1500),
        ints<P::LrcWordOrder>("word before previous word is rejected",
                              kRejected, 1499, 1000, 1, 1500),
        ints<P::LrcWordOrder>("previous word ignored without flag", kPasses, 1100, 1000, 0, 1500),
        ints<P::LrcWordOrder>("negative line time compares signed", kPasses, 0, s(-500), 0, 0),
        ints<P::LrcWordBudget>("16384 passes", kPasses, 16384),
        ints<P::LrcWordBudget>("16385 is rejected", kRejected, 16385),
        ints<P::LrcEmptyIntermediateWord>("none found passes", kPasses, kNpos),
        ints<P::LrcEmptyIntermediateWord>("empty word at 0 is rejected", kRejected, 0),
        ints<P::LrcNonemptyResult>("1 cue passes", kPasses, 1),
        ints<P::LrcNonemptyResult>("no cue is rejected", kRejected, 0),

        // SRT and WebVTT.
        ints<P::SubtitleColon>("found colon passes", kPasses, 2),
        ints<P::SubtitleColon>("npos is rejected", kRejected, kNpos),
        text<P::SubtitleHourDigits>("two digits pass", kPasses, "01"),
        text<P::SubtitleHourDigits>("one digit is rejected", kRejected, "1"),
        text<P::SubtitleHourDigits>("a letter is rejected", kRejected, "0a"),
        text<P::SubtitleHourDigits>("8 MiB passes", kPasses, kDigits.atLimit()),
        text<P::SubtitleHourDigits>("8 MiB + 1 is rejected", kRejected, kDigits.overLimit()),
        missingData<P::SubtitleHourDigits>("missing data is rejected", kRejected, 2),
        ints<P::SubtitleHourBounds>("1000 passes", kPasses, 1000),
        ints<P::SubtitleHourBounds>("1001 is rejected", kRejected, 1001),
        ints<P::SubtitleHourBounds>("negative compares signed", kPasses, s(-1)),
        ints<P::SrtRequiresHours>("hours present pass", kPasses, 1),
        ints<P::SrtRequiresHours>("no hours are rejected", kRejected, 0),
        text<P::SubtitleTimeGeometry>("WebVTT dot passes", kPasses, "12:34.567", 1),
        text<P::SubtitleTimeGeometry>("WebVTT comma is rejected", kRejected, "12:34,567", 1),
        text<P::SubtitleTimeGeometry>("SRT comma passes", kPasses, "12:34,567", 0),
        text<P::SubtitleTimeGeometry>("SRT dot is rejected", kRejected, "12:34.567", 0),
        text<P::SubtitleTimeGeometry>("8 bytes are rejected", kRejected, "12:34,56", 0),
        text<P::SubtitleTimeGeometry>("10 bytes are rejected", kRejected, "12:34,5678", 0),
        text<P::SubtitleTimeGeometry>("letter in place of a digit is rejected",
                                      kRejected, "12:3x,567", 0),
        text<P::SubtitleTimeGeometry>("missing inner colon is rejected", kRejected, "12-34,567", 0),
        missingData<P::SubtitleTimeGeometry>("missing data is rejected", kRejected, 9),
        ints<P::SubtitleClockBounds>("59:59 passes", kPasses, 59, 59),
        ints<P::SubtitleClockBounds>("60 minutes are rejected", kRejected, 60, 0),
        ints<P::SubtitleClockBounds>("60 seconds are rejected", kRejected, 0, 60),
        ints<P::SubtitleWordBudget>("16384 passes", kPasses, 16384),
        ints<P::SubtitleWordBudget>("16385 is rejected", kRejected, 16385),
        ints<P::VttInlineOrder>("just inside the cue passes", kPasses, 1001, 1000, 2000),
        ints<P::VttInlineOrder>("at the start is rejected", kRejected, 1000, 1000, 2000),
        ints<P::VttInlineOrder>("at the end is rejected", kRejected, 2000, 1000, 2000),
        ints<P::VttInlineOrder>("just before the end passes", kPasses, 1999, 1000, 2000),
        ints<P::VttInlineOrder>("negative start compares signed", kPasses, 0, s(-10), 10),
        text<P::VttHeader>("WEBVTT alone passes", kPasses, "WEBVTT"),
        text<P::VttHeader>("WEBVTT, space and title passes", kPasses, "WEBVTT Karaoke"),
        text<P::VttHeader>("WEBVTT and tab passes", kPasses, "WEBVTT\t"),
        text<P::VttHeader>("WEBVTT and a letter is rejected", kRejected, "WEBVTTX"),
        text<P::VttHeader>("lower case is rejected", kRejected, "webvtt"),
        text<P::VttHeader>("prefix is rejected", kRejected, "WEBVT"),
        text<P::VttHeader>("empty is rejected", kRejected, ""),
        text<P::VttHeader>("8 MiB passes", kPasses, kWebVtt.atLimit()),
        text<P::VttHeader>("8 MiB + 1 is rejected", kRejected, kWebVtt.overLimit()),
        missingData<P::VttHeader>("missing data is rejected", kRejected, 6),
        ints<P::SubtitleIdentifierTiming>("different lines pass", kPasses, 1, 2),
        ints<P::SubtitleIdentifierTiming>("same line is rejected", kRejected, 2, 2),
        ints<P::SubtitleIntervalArrow>("found arrow passes", kPasses, 13),
        ints<P::SubtitleIntervalArrow>("npos is rejected", kRejected, kNpos),
        ints<P::SubtitlePositiveInterval>("end after start passes", kPasses, 1001, 1000),
        ints<P::SubtitlePositiveInterval>("end at start is rejected", kRejected, 1000, 1000),
        ints<P::SubtitlePositiveInterval>("negative start compares signed", kPasses, 0, s(-1)),
        ints<P::VttCueOrder>("start at previous passes", kPasses, 1, 1, 500, 500),
        ints<P::VttCueOrder>("start before previous is rejected", kRejected, 1, 1, 499, 500),
        ints<P::VttCueOrder>("ordering off in a passes", kPasses, 0, 1, 499, 500),
        ints<P::VttCueOrder>("ordering off in b passes", kPasses, 1, 0, 499, 500),
        ints<P::VttCueOrder>("negative start compares signed", kRejected, 1, 1, s(-1), 0),
        ints<P::SubtitleNonemptyPayload>("one byte passes", kPasses, 1),
        ints<P::SubtitleNonemptyPayload>("empty payload is rejected", kRejected, 0),
        ints<P::SubtitleCueBudget>("4095 passes", kPasses, 4095),
        ints<P::SubtitleCueBudget>("4096 is rejected", kRejected, 4096),

        // UltraStar.
        ints<P::UltraStarBeatBounds>("-10000000 passes", kPasses, s(-10000000)),
        ints<P::UltraStarBeatBounds>("10000000 passes", kPasses, 10000000),
        ints<P::UltraStarBeatBounds>("10000001 is rejected", kRejected, 10000001),
        ints<P::UltraStarBeatBounds>("-10000001 is rejected", kRejected, s(-10000001)),
        real<P::UltraStarTimeBounds>("86400000 passes", kPasses, 86400000.0),
        real<P::UltraStarTimeBounds>("-86400000 passes", kPasses, -86400000.0),
        real<P::UltraStarTimeBounds>("86400001 is rejected", kRejected, 86400001.0),
        real<P::UltraStarTimeBounds>("-86400001 is rejected", kRejected, -86400001.0),
        real<P::UltraStarTimeBounds>("NaN is rejected", kRejected, kNaN),
        real<P::UltraStarTimeBounds>("infinity is rejected", kRejected, kInf),
        text<P::UltraStarReferenceLead>("plain name passes", kPasses, "song.mp3"),
        text<P::UltraStarReferenceLead>("relative path passes", kPasses, "audio/song.mp3"),
        text<P::UltraStarReferenceLead>("leading slash is rejected", kRejected, "/song.mp3"),
        text<P::UltraStarReferenceLead>("leading backslash is rejected", kRejected, "\\song.mp3"),
        text<P::UltraStarReferenceLead>("drive colon is rejected", kRejected, "C:song.mp3"),
        text<P::UltraStarReferenceLead>("NUL is rejected", kRejected, "song\0.mp3"sv),
        text<P::UltraStarReferenceLead>("empty is rejected", kRejected, ""),
        text<P::UltraStarReferenceLead>("8 MiB passes", kPasses, kDigits.atLimit()),
        text<P::UltraStarReferenceLead>("8 MiB + 1 is rejected", kRejected, kDigits.overLimit()),
        missingData<P::UltraStarReferenceLead>("missing data is rejected", kRejected, 1),
        text<P::UltraStarReferenceComponent>("name passes", kPasses, "audio"),
        text<P::UltraStarReferenceComponent>("empty passes", kPasses, ""),
        text<P::UltraStarReferenceComponent>("dot passes", kPasses, "."),
        text<P::UltraStarReferenceComponent>("three dots pass", kPasses, "..."),
        text<P::UltraStarReferenceComponent>("two dots are rejected", kRejected, ".."),
        text<P::UltraStarReferenceComponent>("8 MiB passes", kPasses, kDigits.atLimit()),
        text<P::UltraStarReferenceComponent>("8 MiB + 1 is rejected",
                                             kRejected, kDigits.overLimit()),
        missingData<P::UltraStarReferenceComponent>("missing data is rejected", kRejected, 2),
        missingData<P::UltraStarReferenceComponent>("null empty passes", kPasses, 0),
        ints<P::UltraStarHeaderColon>("found colon passes", kPasses, 6),
        ints<P::UltraStarHeaderColon>("npos is rejected", kRejected, kNpos),
        ints<P::UltraStarHeaderKey>("one byte key passes", kPasses, 1),
        ints<P::UltraStarHeaderKey>("empty key is rejected", kRejected, 0),
        ints<P::UltraStarVersionGeometry>("dot inside passes", kPasses, 1, 5),
        ints<P::UltraStarVersionGeometry>("dot at the end is rejected", kRejected, 5, 5),
        ints<P::UltraStarVersionGeometry>("no dot is rejected", kRejected, kNpos, 5),
        ints<P::UltraStarMajorVersion>("1 passes", kPasses, 1),
        ints<P::UltraStarMajorVersion>("2 passes", kPasses, 2),
        ints<P::UltraStarMajorVersion>("0 is rejected", kRejected, 0),
        ints<P::UltraStarMajorVersion>("3 is rejected", kRejected, 3),
        real<P::UltraStarBpmBounds>("100000 passes", kPasses, 100000.0),
        real<P::UltraStarBpmBounds>("smallest positive passes",
                                    kPasses, std::numeric_limits<double>::denorm_min()),
        real<P::UltraStarBpmBounds>("0 is rejected", kRejected, 0.0),
        real<P::UltraStarBpmBounds>("negative is rejected", kRejected, -120.0),
        real<P::UltraStarBpmBounds>("just above 100000 is rejected",
                                    kRejected, std::nextafter(100000.0, 1e6)),
        real<P::UltraStarBpmBounds>("NaN is rejected", kRejected, kNaN),
        real<P::UltraStarBpmBounds>("infinity is rejected", kRejected, kInf),
        ints<P::UltraStarPlaybackBounds>("start 0 without end passes", kPasses, 0, 0, 0),
        ints<P::UltraStarPlaybackBounds>("negative start is rejected", kRejected, s(-1), 0, 0),
        ints<P::UltraStarPlaybackBounds>("end after start passes", kPasses, 100, 1, 101),
        ints<P::UltraStarPlaybackBounds>("end at start is rejected", kRejected, 100, 1, 100),
        ints<P::UltraStarPlaybackBounds>("end ignored without flag", kPasses, 100, 0, 50),
        ints<P::UltraStarRelativeProfile>("one option passes", kPasses, 1, 0),
        ints<P::UltraStarRelativeProfile>("both options are rejected", kRejected, 1, 1),
        ints<P::UltraStarPhraseBudget>("4095 passes", kPasses, 4095),
        ints<P::UltraStarPhraseBudget>("4096 is rejected", kRejected, 4096),
        ints<P::UltraStarVoiceBounds>("voice 1 passes", kPasses, 1),
        ints<P::UltraStarVoiceBounds>("voice 9 passes", kPasses, 9),
        ints<P::UltraStarVoiceBounds>("voice 0 is rejected", kRejected, 0),
        ints<P::UltraStarVoiceBounds>("voice 10 is rejected", kRejected, 10),
        ints<P::UltraStarVoiceName>("named and declared passes", kPasses, 1, 1),
        ints<P::UltraStarVoiceName>("no name passes", kPasses, 0, 0),
        ints<P::UltraStarVoiceName>("named but undeclared is rejected", kRejected, 1, 0),
        ints<P::UltraStarPhraseTail>("nothing after passes", kPasses, 0),
        ints<P::UltraStarPhraseTail>("one byte after is rejected", kRejected, 1),
        ints<P::UltraStarVariableBpm>("note line passes", kPasses, ':'),
        ints<P::UltraStarVariableBpm>("B line is rejected", kRejected, 'B'),
        ints<P::UltraStarNoteType>("colon passes", kPasses, ':', 0),
        ints<P::UltraStarNoteType>("star passes", kPasses, '*', 0),
        ints<P::UltraStarNoteType>("F passes", kPasses, 'F', 0),
        ints<P::UltraStarNoteType>("R passes", kPasses, 'R', 0),
        ints<P::UltraStarNoteType>("G passes", kPasses, 'G', 0),
        ints<P::UltraStarNoteType>("x is rejected", kRejected, 'x', 0),
        ints<P::UltraStarNoteType>("x in mode 1 is rejected", kRejected, 'x', 1),
        ints<P::UltraStarNoteType>("x in mode 2 passes", kPasses, 'x', 2),
        ints<P::UltraStarNoteInterval>("length 1 passes", kPasses, 1, 0, 0),
        ints<P::UltraStarNoteInterval>("length 0 is rejected", kRejected, 0, 0, 0),
        ints<P::UltraStarNoteInterval>("negative length is rejected", kRejected, s(-1), 0, 0),
        ints<P::UltraStarNoteInterval>("relative start 0 passes", kPasses, 1, 1, 0),
        ints<P::UltraStarNoteInterval>("relative negative start is rejected",
                                       kRejected, 1, 1, s(-1)),
        ints<P::UltraStarNoteInterval>("absolute negative start passes", kPasses, 1, 0, s(-1)),
        text<P::UltraStarNoteSeparator>("space first passes", kPasses, " 0 4 5 la"),
        text<P::UltraStarNoteSeparator>("tab first passes", kPasses, "\t0"),
        text<P::UltraStarNoteSeparator>("digit first is rejected", kRejected, "0 4"),
        text<P::UltraStarNoteSeparator>("empty is rejected", kRejected, ""),
        text<P::UltraStarNoteSeparator>("8 MiB passes", kPasses, kSpace.atLimit()),
        text<P::UltraStarNoteSeparator>("8 MiB + 1 is rejected", kRejected, kSpace.overLimit()),
        missingData<P::UltraStarNoteSeparator>("missing data is rejected", kRejected, 1),
        ints<P::UltraStarNoteText>("one byte passes", kPasses, 1),
        ints<P::UltraStarNoteText>("empty syllable is rejected", kRejected, 0),
        ints<P::UltraStarNoteResolution>("end after start passes", kPasses, 11, 10),
        ints<P::UltraStarNoteResolution>("end at start is rejected", kRejected, 10, 10),
        ints<P::UltraStarNoteResolution>("negative start compares signed", kPasses, 0, s(-1)),
        ints<P::UltraStarNoteOrder>("start at previous end passes", kPasses, 10, 10),
        ints<P::UltraStarNoteOrder>("start before previous end is rejected", kRejected, 9, 10),
        ints<P::UltraStarNoteOrder>("negative start compares signed", kRejected, s(-1), 0),
        ints<P::UltraStarNoteBudget>("16384 passes", kPasses, 16384),
        ints<P::UltraStarNoteBudget>("16385 is rejected", kRejected, 16385),
        ints<P::UltraStarNonemptyResult>("1 cue passes", kPasses, 1),
        ints<P::UltraStarNonemptyResult>("no cue is rejected", kRejected, 0),

        // Karaoke ZIP archives.
        ints<P::ZipFieldSpan>("field reaching the end passes", kPasses, 10, 100, 90),
        ints<P::ZipFieldSpan>("field one past the end is rejected", kRejected, 10, 100, 91),
        ints<P::ZipFieldSpan>("offset past the buffer is rejected", kRejected, 101, 100, 0),
        ints<P::ZipFieldSpan>("empty field at the end passes", kPasses, 100, 100, 0),
        ints<P::ZipExtraHeader>("4 bytes pass", kPasses, 4),
        ints<P::ZipExtraHeader>("3 bytes are rejected", kRejected, 3),
        ints<P::ZipExtraKind>("other field passes", kPasses, 0x5455),
        ints<P::ZipExtraKind>("ZIP64 field is rejected", kRejected, 1),
        ints<P::ZipExtraPayload>("payload filling the rest passes", kPasses, 6, 10),
        ints<P::ZipExtraPayload>("payload one over is rejected", kRejected, 7, 10),
        ints<P::ZipExtraPayload>("no room for the header is rejected", kRejected, 0, 3),
        text<P::ZipMemberName>("plain name passes", kPasses, "Artist - Title.mp3"),
        text<P::ZipMemberName>("1024 bytes pass", kPasses, kNameAtLimit),
        text<P::ZipMemberName>("1025 bytes are rejected", kRejected, kNameOverLimit),
        text<P::ZipMemberName>("empty is rejected", kRejected, ""),
        text<P::ZipMemberName>("leading slash is rejected", kRejected, "/a.mp3"),
        text<P::ZipMemberName>("inner slash passes", kPasses, "dir/a.mp3"),
        text<P::ZipMemberName>("backslash is rejected", kRejected, "dir\\a.mp3"),
        text<P::ZipMemberName>("colon is rejected", kRejected, "C:a.mp3"),
        text<P::ZipMemberName>("NUL is rejected", kRejected, "a\0.mp3"sv),
        missingData<P::ZipMemberName>("missing data is rejected", kRejected, 1),
        text<P::ZipLegacyEncoding>("ASCII without flag passes", kPasses, "a.mp3", 0),
        text<P::ZipLegacyEncoding>("byte 0x80 without flag is rejected", kRejected, "a\x80.mp3", 0),
        text<P::ZipLegacyEncoding>("byte 0x7F without flag passes", kPasses, "a\x7F.mp3", 0),
        text<P::ZipLegacyEncoding>("UTF-8 with flag passes", kPasses, "caf\xC3\xA9.mp3", 1),
        text<P::ZipLegacyEncoding>("empty passes", kPasses, "", 0),
        text<P::ZipLegacyEncoding>("8 MiB passes", kPasses, kDigits.atLimit(), 0),
        text<P::ZipLegacyEncoding>("8 MiB + 1 is rejected", kRejected, kDigits.overLimit(), 1),
        missingData<P::ZipLegacyEncoding>("missing data is rejected", kRejected, 1),
        missingData<P::ZipLegacyEncoding>("null empty passes", kPasses, 0),
        text<P::ZipPathComponent>("name with inner spaces passes", kPasses, "My Song.mp3"),
        text<P::ZipPathComponent>("trailing dot is rejected", kRejected, "song."),
        text<P::ZipPathComponent>("trailing space is rejected", kRejected, "song "),
        text<P::ZipPathComponent>("tab is rejected", kRejected, "so\tng"),
        text<P::ZipPathComponent>("DEL is rejected", kRejected, "so\x7Fng"),
        text<P::ZipPathComponent>("byte 0x20 inside passes", kPasses, "a b"),
        text<P::ZipPathComponent>("dot is rejected", kRejected, "."),
        text<P::ZipPathComponent>("two dots are rejected", kRejected, ".."),
        text<P::ZipPathComponent>("leading dot passes", kPasses, ".hidden"),
        text<P::ZipPathComponent>("empty is rejected", kRejected, ""),
        text<P::ZipPathComponent>("8 MiB passes", kPasses, kDigits.atLimit()),
        text<P::ZipPathComponent>("8 MiB + 1 is rejected", kRejected, kDigits.overLimit()),
        missingData<P::ZipPathComponent>("missing data is rejected", kRejected, 1),
        ints<P::ZipArchiveSize>("22 passes", kPasses, 22),
        ints<P::ZipArchiveSize>("512 MiB passes", kPasses, 536870912),
        ints<P::ZipArchiveSize>("21 is rejected", kRejected, 21),
        ints<P::ZipArchiveSize>("512 MiB + 1 is rejected", kRejected, 536870913),
        ints<P::ZipReadSpan>("read reaching the end passes", kPasses, 1000, 2000, 1000),
        ints<P::ZipReadSpan>("read one past the end is rejected", kRejected, 1000, 2000, 1001),
        ints<P::ZipReadSpan>("offset past the file is rejected", kRejected, 2001, 2000, 0),
        ints<P::ZipReadSpan>("huge length does not wrap", kRejected, 1, 2000, kNpos),
        ints<P::ZipLocalExtraBudget>("8 MiB passes", kPasses, 8388608),
        ints<P::ZipLocalExtraBudget>("8 MiB + 1 is rejected", kRejected, 8388609),
        ints<P::ZipDescriptorSpan>("12 bytes left pass", kPasses, 100, 112),
        ints<P::ZipDescriptorSpan>("11 bytes left are rejected", kRejected, 100, 111),
        ints<P::ZipDescriptorSpan>("offset past the end is rejected", kRejected, 113, 112),
        ints<P::ZipOverlap>("start at previous end passes", kPasses, 500, 500),
        ints<P::ZipOverlap>("start inside previous is rejected", kRejected, 499, 500),
        ints<P::ZipCentralRecordLength>("record filling the rest passes", kPasses, 46, 46),
        ints<P::ZipCentralRecordLength>("record one over is rejected", kRejected, 47, 46),
        ints<P::ZipUnixType>("regular file passes", kPasses, 0x8000, 0),
        ints<P::ZipUnixType>("directory type for a directory passes", kPasses, 0x4000, 1),
        ints<P::ZipUnixType>("no type for a file passes", kPasses, 0, 0),
        ints<P::ZipUnixType>("no type for a directory passes", kPasses, 0, 1),
        ints<P::ZipUnixType>("symbolic link is rejected", kRejected, 0xA000, 0),
        ints<P::ZipUnixType>("directory type for a file is rejected", kRejected, 0x4000, 0),
        ints<P::ZipUnixType>("file type for a directory is rejected", kRejected, 0x8000, 1),
        ints<P::ZipMemberExtent>("size 60 fits", kPasses, 0, 100, 10, 60),
        ints<P::ZipMemberExtent>("size 61 is rejected", kRejected, 0, 100, 10, 61),
        ints<P::ZipMemberExtent>("header exactly fitting passes", kPasses, 0, 40, 10, 0),
        ints<P::ZipMemberExtent>("header one short is rejected", kRejected, 0, 39, 10, 0),
        ints<P::ZipMemberExtent>("offset at the limit is rejected", kRejected, 100, 100, 0, 0),
        ints<P::ZipMemberExtent>("huge name does not wrap", kRejected, 0, 100, kNpos - 10, 0),
        ints<P::ZipStoredSize>("stored with equal sizes passes", kPasses, 0, 100, 100),
        ints<P::ZipStoredSize>("stored with different sizes is rejected", kRejected, 0, 100, 101),
        ints<P::ZipStoredSize>("deflated with different sizes passes", kPasses, 8, 100, 300),
        ints<P::ZipExpandedBudget>("512 MiB passes", kPasses, 536870912),
        ints<P::ZipExpandedBudget>("512 MiB + 1 is rejected", kRejected, 536870913),
        ints<P::ZipEmptyDirectory>("empty directory passes", kPasses, 1, 0, 0),
        ints<P::ZipEmptyDirectory>("directory with compressed bytes is rejected",
                                   kRejected, 1, 1, 0),
        ints<P::ZipEmptyDirectory>("directory with content is rejected", kRejected, 1, 0, 1),
        ints<P::ZipEmptyDirectory>("file with content passes", kPasses, 0, 5, 5),
        ints<P::ZipKaraokePayload>("one byte passes", kPasses, 1),
        ints<P::ZipKaraokePayload>("empty member is rejected", kRejected, 0),
        ints<P::ZipCountMatchesBytes>("equal lengths pass", kPasses, 460, 460),
        ints<P::ZipCountMatchesBytes>("one byte short is rejected", kRejected, 459, 460),
        ints<P::ZipPairAmbiguity>("one of each passes", kPasses, 1, 1, 1),
        ints<P::ZipPairAmbiguity>("two pairs are rejected", kRejected, 2, 1, 1),
        ints<P::ZipPairAmbiguity>("two MP3 members are rejected", kRejected, 1, 2, 1),
        ints<P::ZipPairAmbiguity>("no CD+G member is rejected", kRejected, 1, 1, 0),
        ints<P::ZipSinglePair>("one pair passes", kPasses, 1),
        ints<P::ZipSinglePair>("no pair is rejected", kRejected, 0),
        ints<P::ZipSinglePair>("two pairs are rejected", kRejected, 2),
        ints<P::ZipAudioConsumerLimit>("256 MiB passes", kPasses, 268435456),
        ints<P::ZipAudioConsumerLimit>("256 MiB + 1 is rejected", kRejected, 268435457),
        ints<P::ZipGraphicsConsumerLimit>("64 MiB passes", kPasses, 67108864),
        ints<P::ZipGraphicsConsumerLimit>("64 MiB + 1 is rejected", kRejected, 67108865),

        // Media index cache.
        ints<P::CacheFileSize>("1 byte passes", kPasses, 0, 1),
        ints<P::CacheFileSize>("256 MiB passes", kPasses, 0, 268435456),
        ints<P::CacheFileSize>("empty file is rejected", kRejected, 0, 0),
        ints<P::CacheFileSize>("256 MiB + 1 is rejected", kRejected, 0, 268435457),
        ints<P::CacheFileSize>("failure flag is rejected", kRejected, 1, 100),
        text<P::CacheArchiveName>("name passes", kPasses, "song.zip"),
        text<P::CacheArchiveName>("invalid UTF-8 passes", kPasses, "\xFF.zip"),
        text<P::CacheArchiveName>("1024 bytes pass", kPasses, kNameAtLimit),
        text<P::CacheArchiveName>("1025 bytes are rejected", kRejected, kNameOverLimit),
        text<P::CacheArchiveName>("empty is rejected", kRejected, ""),
        text<P::CacheArchiveName>("NUL is rejected", kRejected, "a\0b"sv),
        missingData<P::CacheArchiveName>("missing data is rejected", kRejected, 1),
        ints<P::CacheArchiveExpandedLimit>("512 MiB passes", kPasses, 536870912),
        ints<P::CacheArchiveExpandedLimit>("512 MiB + 1 is rejected", kRejected, 536870913),
        ints<P::CacheConsumerLimits>("both at their limits pass", kPasses, 268435456, 67108864),
        ints<P::CacheConsumerLimits>("audio one over is rejected", kRejected, 268435457, 0),
        ints<P::CacheConsumerLimits>("graphics one over is rejected", kRejected, 0, 67108865),
    };
}

TEST(MediaPolicy, BoundaryCases)
{
    for (const Row& row : policyTable()) {
        EXPECT_EQ(row.call(), row.rejected) << "policy " << row.policy << ": " << row.name;
    }
}

// Every policy must show both answers, so no row of the table goes untested.
TEST(MediaPolicy, TableCoversEveryPolicyBothWays)
{
    std::set<std::uint32_t> passing;
    std::set<std::uint32_t> rejecting;
    for (const Row& row : policyTable()) {
        (row.rejected ? rejecting : passing).insert(row.policy);
    }
    for (std::uint32_t n = 1; n <= 100; ++n) {
        EXPECT_TRUE(passing.count(n)) << "policy " << n << " has no passing row";
        EXPECT_TRUE(rejecting.count(n)) << "policy " << n << " has no rejected row";
    }
}

} // namespace
} // namespace fenk::core::detail
