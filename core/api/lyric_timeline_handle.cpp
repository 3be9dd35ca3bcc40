#include "core/api/fenk_api.h"

#include "core/api/core_handle.h"
#include "core/lyrics/lyric_timeline.h"
#include "core/text/text_kernel.h"

#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <string>
#include <vector>

// The parsed timeline with its error: an empty error means the parse
// succeeded. Never changed after its create function returns.
struct fenk_lyric_timeline {
    fenk::core::LyricTimeline timeline;
    std::string error;
};

namespace {

namespace core = fenk::core;

// Messages of this handle; callers and tests match them exactly.
constexpr const char* kUnavailable = "Lyric handle unavailable";
constexpr const char* kBadInputBuffer = "Invalid lyric input buffer/size";
constexpr const char* kNotDecodedText = "Lyrics require decoded UTF-8 without NUL";
constexpr const char* kUnsupportedProfile = "Unsupported lyric profile";
constexpr const char* kBadSegmentCount = "Invalid SYLT segment count";
constexpr const char* kBadSegmentText = "Invalid SYLT text buffer/size";
// Only for a failure that carries no message of its own.
constexpr const char* kParseFailed = "Lyric parsing failed";

// Lyric files are small; the cap keeps a hostile file from costing more.
constexpr std::size_t kMaxLyricInputBytes = 262144;
constexpr int kMaxSyltSegments = 4096;
constexpr std::size_t kMaxSyltTextBytes = 65536;

enum Profile : int {
    kLrcLines = 1,
    kLrcWords = 2,
    kSrt = 3,
    kWebVtt = 4,
    kUltraStar = 5,
    kUntimed = 6,
};

struct Refusal {
    const char* message;
};

core::LyricTimeline parsed(int profile, const char* text, std::size_t length)
{
    if (text == nullptr || length == 0 || length > kMaxLyricInputBytes) {
        throw Refusal{kBadInputBuffer};
    }
    if (std::memchr(text, '\0', length) != nullptr ||
        !fenk_core_utf8_valid(reinterpret_cast<const std::uint8_t*>(text), length)) {
        throw Refusal{kNotDecodedText};
    }
    const std::string_view input(text, length);
    switch (profile) {
    case kLrcLines:
        return core::parseLrc(input, false);
    case kLrcWords:
        return core::parseLrc(input, true);
    case kSrt:
        return core::parseSubtitles(input, false);
    case kWebVtt:
        return core::parseSubtitles(input, true);
    case kUltraStar:
        return core::parseUltraStar(input);
    case kUntimed:
        return core::importUntimedLyrics(input);
    default:
        throw Refusal{kUnsupportedProfile};
    }
}

core::LyricTimeline importedSylt(const fenk_lyric_sylt_segment* segments, int count,
                                 int timestampFormat, int contentType)
{
    if (segments == nullptr || count < 1 || count > kMaxSyltSegments) {
        throw Refusal{kBadSegmentCount};
    }
    std::size_t total = 0;
    for (int i = 0; i < count; ++i) {
        const fenk_lyric_sylt_segment& segment = segments[i];
        if ((segment.text == nullptr && segment.length != 0) ||
            segment.length > kMaxSyltTextBytes - total) {
            throw Refusal{kBadSegmentText};
        }
        total += segment.length;
    }
    std::vector<core::Id3LyricSegment> copies;
    copies.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const fenk_lyric_sylt_segment& segment = segments[i];
        copies.push_back({segment.timestamp, segment.length == 0
                                                 ? std::string()
                                                 : std::string(segment.text, segment.length)});
    }
    return core::importId3Lyrics(copies, timestampFormat, contentType);
}

// A new handle holding what `build` made, or the reason it failed. Null only
// when memory runs out for the handle or its error text.
template <typename Build>
fenk_lyric_timeline* created(Build build) noexcept
{
    auto* handle = new (std::nothrow) fenk_lyric_timeline;
    if (handle == nullptr) {
        return nullptr;
    }
    try {
        try {
            handle->timeline = build();
        } catch (const Refusal& refusal) {
            handle->error = refusal.message;
        } catch (const std::exception& e) {
            handle->error = *e.what() != '\0' ? e.what() : kParseFailed;
        } catch (...) {
            handle->error = kParseFailed;
        }
    } catch (...) {
        delete handle;
        return nullptr;
    }
    return handle;
}

bool usable(const fenk_lyric_timeline* handle)
{
    return handle != nullptr && handle->error.empty();
}

const core::LyricCue* cueAt(const fenk_lyric_timeline* handle, int index)
{
    if (!usable(handle) || index < 0 ||
        static_cast<std::size_t>(index) >= handle->timeline.cues.size()) {
        return nullptr;
    }
    return &handle->timeline.cues[static_cast<std::size_t>(index)];
}

// The parsers cap cues, words and warnings far below this; the clamp only
// keeps a count from wrapping if a cap ever grew past it.
int countOf(std::size_t size)
{
    return size > static_cast<std::size_t>(std::numeric_limits<int>::max())
               ? std::numeric_limits<int>::max()
               : static_cast<int>(size);
}

} // namespace

fenk_lyric_timeline* fenk_lyric_timeline_parse(int profile, const char* text, size_t length)
{
    return created([&] { return parsed(profile, text, length); });
}

fenk_lyric_timeline* fenk_lyric_timeline_import_sylt(const fenk_lyric_sylt_segment* segments,
                                                     int count, int timestampFormat,
                                                     int contentType)
{
    return created([&] { return importedSylt(segments, count, timestampFormat, contentType); });
}

void fenk_lyric_timeline_destroy(fenk_lyric_timeline* timeline) { delete timeline; }

int fenk_lyric_timeline_ok(const fenk_lyric_timeline* timeline) { return usable(timeline) ? 1 : 0; }

const char* fenk_lyric_timeline_error(const fenk_lyric_timeline* timeline)
{
    return timeline == nullptr ? kUnavailable : timeline->error.c_str();
}

const char* fenk_lyric_timeline_profile(const fenk_lyric_timeline* timeline)
{
    return usable(timeline) ? timeline->timeline.profile.c_str() : "";
}

int fenk_lyric_timeline_synchronized(const fenk_lyric_timeline* timeline)
{
    return usable(timeline) && timeline->timeline.synchronized ? 1 : 0;
}

int fenk_lyric_timeline_cue_count(const fenk_lyric_timeline* timeline)
{
    return usable(timeline) ? countOf(timeline->timeline.cues.size()) : 0;
}

int fenk_lyric_timeline_cue(const fenk_lyric_timeline* timeline, int cueIndex, fenk_lyric_cue* out)
{
    const core::LyricCue* cue = cueAt(timeline, cueIndex);
    if (cue == nullptr || out == nullptr) {
        return 0;
    }
    out->startMs = cue->startMs;
    out->endMs = cue->hasEnd ? cue->endMs : 0;
    out->hasEnd = cue->hasEnd;
    out->text = cue->text.c_str();
    out->voice = cue->voice.c_str();
    out->wordCount = countOf(cue->words.size());
    return 1;
}

int fenk_lyric_timeline_word(const fenk_lyric_timeline* timeline, int cueIndex, int wordIndex,
                             fenk_lyric_word* out)
{
    const core::LyricCue* cue = cueAt(timeline, cueIndex);
    if (cue == nullptr || out == nullptr || wordIndex < 0 ||
        static_cast<std::size_t>(wordIndex) >= cue->words.size()) {
        return 0;
    }
    const core::LyricWord& word = cue->words[static_cast<std::size_t>(wordIndex)];
    out->startMs = word.startMs;
    out->endMs = word.hasEnd ? word.endMs : 0;
    out->hasEnd = word.hasEnd;
    out->text = word.text.c_str();
    out->value = word.hasPitch ? word.pitch : 0;
    out->hasValue = word.hasPitch;
    out->noteType = word.noteType;
    return 1;
}

uint64_t fenk_lyric_timeline_warning_count(const fenk_lyric_timeline* timeline)
{
    return usable(timeline) ? timeline->timeline.warnings.size() : 0;
}

const char* fenk_lyric_timeline_warning(const fenk_lyric_timeline* timeline, int index)
{
    if (!usable(timeline) || index < 0 ||
        static_cast<std::size_t>(index) >= timeline->timeline.warnings.size()) {
        return "";
    }
    return timeline->timeline.warnings[static_cast<std::size_t>(index)].c_str();
}

const char* fenk_lyric_timeline_metadata(const fenk_lyric_timeline* timeline, const char* key)
{
    if (!usable(timeline) || key == nullptr) {
        return "";
    }
    const std::optional<std::string_view> name = fenk::core::boundedExternalPathString(key);
    if (!name) {
        return "";
    }
    const auto& metadata = timeline->timeline.metadata;
    // The map's keys are std::string; a transparent search would need a
    // different comparator, and a key copy is cheap next to a parse.
    try {
        const auto found = metadata.find(std::string(*name));
        return found == metadata.end() ? "" : found->second.c_str();
    } catch (...) {
        return "";
    }
}

const char* fenk_lyric_timeline_audio_reference(const fenk_lyric_timeline* timeline)
{
    return usable(timeline) ? timeline->timeline.audioReference.c_str() : "";
}

int64_t fenk_lyric_timeline_playback_start_ms(const fenk_lyric_timeline* timeline)
{
    return usable(timeline) ? timeline->timeline.playbackStartMs : 0;
}

int fenk_lyric_timeline_playback_end_ms(const fenk_lyric_timeline* timeline, int64_t* endMs)
{
    if (!usable(timeline) || endMs == nullptr || !timeline->timeline.hasPlaybackEnd) {
        return 0;
    }
    *endMs = timeline->timeline.playbackEndMs;
    return 1;
}
