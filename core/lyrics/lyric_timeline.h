#pragma once

// The lyric timeline: every accepted lyric source (LRC, SRT, WebVTT,
// UltraStar, ID3 SYLT, untimed text) as one ordered list of timed cues.
// All functions are pure, run on any thread and throw std::invalid_argument
// with the parser's exact message; no partial timeline is ever returned.

#include "core/lyrics/lyrics_kernel.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fenk::core {

struct LyricWord {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0; // meaningful only when hasEnd
    bool hasEnd = false;
    std::string text;       // exactly as displayed, own spaces included
    std::int32_t pitch = 0; // meaningful only when hasPitch
    bool hasPitch = false;
    std::uint8_t noteType = 0; // UltraStar note-type byte; 0 elsewhere

    bool operator==(const LyricWord&) const = default;
};

struct LyricCue {
    std::int64_t startMs = 0; // may be negative after an LRC offset
    std::int64_t endMs = 0;   // meaningful only when hasEnd
    bool hasEnd = false;
    std::string text;
    std::string voice;
    std::vector<LyricWord> words;

    bool operator==(const LyricCue&) const = default;
};

struct LyricTimeline {
    std::string profile;
    std::map<std::string, std::string> metadata; // byte-wise ascending keys
    std::vector<LyricCue> cues;
    std::int64_t offsetMs = 0; // LRC offset already applied to every time
    bool synchronized = false;
    std::vector<std::string> warnings;
    std::string audioReference; // UltraStar only
    std::int64_t playbackStartMs = 0;
    std::int64_t playbackEndMs = 0; // meaningful only when hasPlaybackEnd
    bool hasPlaybackEnd = false;

    bool operator==(const LyricTimeline&) const = default;
};

struct Id3LyricSegment {
    std::uint32_t timestampMs = 0;
    std::string text;
};

// `angleWords` selects the profile with angle-bracket word time stamps.
LyricTimeline parseLrc(std::string_view text, bool angleWords);
// `webvtt` selects WebVTT, else SRT.
LyricTimeline parseSubtitles(std::string_view text, bool webvtt);
LyricTimeline parseUltraStar(std::string_view text);
// Timestamp format and content type as stored in the SYLT frame.
LyricTimeline importId3Lyrics(std::span<const Id3LyricSegment> segments, int timestampFormat,
                              int contentType);
// One untimed cue holding the whole text; throws "Invalid untimed lyric text".
LyricTimeline importUntimedLyrics(std::string_view text);

// One lyric record as the tag library lists it.
struct EmbeddedLyricRecord {
    std::int32_t kind = 0; // 0 plain (USLT), 1 synchronised (SYLT), 2 other
    std::string_view language;
    std::string_view description;
    bool readOnly = false;
    std::int32_t timestampFormat = 0;
    std::int32_t contentType = 0;
};

// The operator's remembered choice.
struct EmbeddedLyricKey {
    std::int32_t kind = 0;
    std::string_view language;
    std::string_view description;
};

// (code, index): 0 nothing to select, 1 chosen and usable, 2 key matches
// nothing, 3 ambiguous, 4..8 the chosen record is unusable (read-only, MPEG
// frames, other time format, not lyrics, other kind), 9 limits exceeded.
// The index is 0 unless a record was chosen. Never throws, records nothing.
std::pair<std::int32_t, std::size_t> selectEmbeddedLyricRecord(
    std::span<const EmbeddedLyricRecord> records, const std::optional<EmbeddedLyricKey>& key);

namespace detail {

// The converter's checks and copy over one kernel answer: `produced` is
// whether the kernel returned a handle. Throws std::invalid_argument with the
// kernel's error text or the converter's own; frees nothing.
LyricTimeline convertLyricResult(bool produced, const FenkLyricResult& result);

} // namespace detail

} // namespace fenk::core
