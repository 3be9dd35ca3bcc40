#pragma once

// Shared pieces of the lyric kernel: the document every grammar builds, the
// line splitter, the number and time readers, and the error texts. Internal to
// core/kernels.

#include "core/lyrics/lyrics_kernel.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk_core_plax::lyrics {

// The largest text any lyric entry point reads; the grammars check it (and
// every other limit) through the media policy predicates.
inline constexpr std::uint64_t kMaxInputBytes = 262144;

// A grammar result: null when accepted, else one constant error text.
using Error = const char*;

struct Word {
    std::optional<std::int64_t> end;
    std::string text;
    std::optional<std::int32_t> pitch;
    std::int64_t start = 0;
    std::int32_t noteType = 0;
};

struct Cue {
    std::optional<std::int64_t> end;
    std::string text;
    std::string voice;
    std::vector<Word> words;
    std::int64_t start = 0;
};

struct Document {
    using Metadata = std::map<std::string, std::string>;

    std::optional<std::int64_t> playbackEnd;
    std::string profile;
    std::vector<Cue> cues;
    std::vector<std::string> warnings;
    std::string audioReference;
    Metadata metadata; // byte-wise key order
    std::int64_t offset = 0;
    std::int64_t playbackStart = 0;
};

// Texts shared by several grammars.
inline constexpr const char kInputTooLarge[] = "Lyric input exceeds byte limit";
inline constexpr const char kNotDecodedText[] = "Lyrics require decoded UTF-8 without NUL";
inline constexpr const char kLineTooLong[] = "Lyric line exceeds limit";
inline constexpr const char kInvalidNumber[] = "Invalid lyric number";

// Splits at LF, CR or CR LF after dropping a leading byte-order mark; a final
// break yields no empty last line. Views point into `text`.
Error lines(std::string_view text, std::vector<std::string_view>& out);

// One line of `text` from `begin`: it ends at the next CR, LF or CR LF, or at
// the end of the text; `next` is where the following line begins, npos when
// no line break followed.
struct LineSpan {
    std::size_t end;
    std::size_t next;
};
LineSpan lineAt(std::string_view text, std::size_t begin) noexcept;

// Optional '-', then ASCII digits only, fitting 64-bit signed.
Error decimal(std::string_view text, std::int64_t& out);

// The six subtitle character references; everything else is copied.
std::string entities(std::string_view text);

// Stable by start, so equal starts keep the grammar's order.
void sortCues(Document& document);

// Strips spaces and tabs at both ends.
std::string_view trimBlank(std::string_view text);

Error lrc(std::string_view text, bool angleWords, Document& document);
Error subtitles(std::string_view text, bool webvtt, Document& document);
Error ultrastar(std::string_view text, Document& document);
Error sylt(const FenkLyricSegment* segments, std::uint64_t count, Document& document);

} // namespace fenk_core_plax::lyrics

namespace fenk_core_plax::media_batch {

// Time stamp result codes; 0 is accepted. The numbers are the flat
// interface's answers: never renumber.
enum TimestampCode : std::int32_t {
    kTimeOk = 0,
    kTimeNumber = 1,
    kTimeStamp = 2,
    kTimeSeconds = 3,
    kTimeLimits = 4,
    kTimeFraction = 5,
    kTimeNegativeFraction = 6,
    kSubtitleTime = 7,
    kSubtitleHours = 8,
    kSubtitleHoursLimit = 9,
    kSrtHours = 10,
    kSubtitleGeometry = 11,
    kSubtitleClock = 12,
    kTimeRange = 13,
};

std::int32_t number(std::string_view text, std::int64_t& out);
std::int32_t lyric_time(std::string_view text, std::int64_t& out);
std::int32_t subtitle_time(std::string_view text, bool webvtt, std::int64_t& out);

// The text a grammar reports for a code; codes above 13 read as 13.
const char* timestampText(std::int32_t code);

} // namespace fenk_core_plax::media_batch
