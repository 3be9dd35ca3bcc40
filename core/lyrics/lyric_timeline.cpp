#include "core/lyrics/lyric_timeline.h"

#include "core/primitives/kernel_call.h"
#include "core/primitives/policy_kernel.h"
#include "core/primitives/queue_limits.h"

#include <memory>
#include <stdexcept>

namespace fenk::core {
namespace {

constexpr std::uint64_t kMaxViewBytes = 262144;
constexpr std::uint64_t kMaxCues = 4096;
constexpr std::uint64_t kMaxWords = 16384;
constexpr std::uint64_t kMaxMetadataPairs = 262144;
constexpr std::uint64_t kMaxWarnings = 1;
constexpr std::size_t kMaxSegments = 4096;
constexpr std::size_t kMaxEmbeddedRecords = 64;

constexpr const char kOutputBounds[] = "Plax lyric output exceeds bounds";
constexpr const char kWordRange[] = "Plax lyric word range exceeds bounds";
constexpr const char kNoteTypeBounds[] = "Plax lyric note type exceeds bounds";
constexpr const char kUnclaimedWords[] = "Plax lyric output has unclaimed words";
constexpr const char kAbiRange[] = "Invalid lyric ABI range";
constexpr const char kInvalidUntimed[] = "Invalid untimed lyric text";

// Every failure of the wrappers leaves through here.
[[noreturn]] void fail(const std::string& message)
{
    throw std::invalid_argument(message);
}

std::string copyView(const FenkPlaxBytes& view)
{
    if (view.length > kMaxViewBytes || (view.data == nullptr && view.length != 0)) {
        fail(kOutputBounds);
    }
    if (view.length == 0) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(view.data), static_cast<std::size_t>(view.length));
}

struct ExportDeleter {
    void operator()(FenkLyricExport* handle) const noexcept { fenk_core_lyrics_free(handle); }
};

LyricTimeline runKernel(std::uint32_t kind, std::string_view text,
                        const FenkLyricSegment* segments = nullptr, std::uint64_t segmentCount = 0,
                        int timestampFormat = 0, int contentType = 0)
{
    FenkLyricResult result{};
    const std::unique_ptr<FenkLyricExport, ExportDeleter> handle(
        fenk_core_lyrics_parse(kind, detail::bytesOf(text), text.size(), segments, segmentCount,
                               timestampFormat, contentType, &result));
    return detail::convertLyricResult(handle != nullptr, result);
}

} // namespace

namespace detail {

LyricTimeline convertLyricResult(bool produced, const FenkLyricResult& result)
{
    if (!produced) {
        const FenkPlaxBytes& error = result.error;
        if (error.length > kMaxViewBytes || (error.data == nullptr && error.length != 0)) {
            fail(kOutputBounds);
        }
        if (error.length == 0) {
            fail(kAbiRange);
        }
        fail(copyView(error));
    }
    if (result.cueCount < 1 || result.cueCount > kMaxCues || result.wordCount > kMaxWords ||
        result.metadataCount > kMaxMetadataPairs || result.warningCount > kMaxWarnings ||
        result.cues == nullptr || (result.words == nullptr && result.wordCount != 0) ||
        (result.metadata == nullptr && result.metadataCount != 0) ||
        (result.warnings == nullptr && result.warningCount != 0)) {
        fail(kOutputBounds);
    }
    LyricTimeline timeline;
    timeline.synchronized = true;
    timeline.audioReference = copyView(result.audioReference);
    timeline.profile = copyView(result.profile);
    timeline.offsetMs = result.offsetMs;
    timeline.playbackStartMs = result.playbackStartMs;
    if (result.playbackEndMs != FENK_LYRICS_NO_TIME) {
        timeline.playbackEndMs = result.playbackEndMs;
        timeline.hasPlaybackEnd = true;
    }
    for (std::uint64_t i = 0; i < result.metadataCount; ++i) {
        std::string key = copyView(result.metadata[i].key);
        std::string value = copyView(result.metadata[i].value);
        timeline.metadata.emplace(std::move(key), std::move(value));
    }
    for (std::uint64_t i = 0; i < result.warningCount; ++i) {
        timeline.warnings.push_back(copyView(result.warnings[i]));
    }
    timeline.cues.reserve(static_cast<std::size_t>(result.cueCount));
    std::uint64_t nextWord = 0;
    for (std::uint64_t i = 0; i < result.cueCount; ++i) {
        const FenkLyricCueView& view = result.cues[i];
        if (view.firstWord != nextWord || view.wordCount > result.wordCount - nextWord) {
            fail(kWordRange);
        }
        LyricCue cue;
        cue.startMs = view.start;
        if (view.end != FENK_LYRICS_NO_TIME) {
            cue.endMs = view.end;
            cue.hasEnd = true;
        }
        cue.text = copyView(view.text);
        cue.voice = copyView(view.voice);
        cue.words.reserve(static_cast<std::size_t>(view.wordCount));
        for (std::uint64_t w = 0; w < view.wordCount; ++w) {
            const FenkLyricWordView& wordView = result.words[nextWord + w];
            // A negative type would wrap into a plausible byte; refuse it too.
            if (wordView.noteType < 0 || wordView.noteType > 255) {
                fail(kNoteTypeBounds);
            }
            LyricWord word;
            word.startMs = wordView.start;
            if (wordView.end != FENK_LYRICS_NO_TIME) {
                word.endMs = wordView.end;
                word.hasEnd = true;
            }
            word.text = copyView(wordView.text);
            if (wordView.pitch != FENK_LYRICS_NO_PITCH) {
                word.pitch = wordView.pitch;
                word.hasPitch = true;
            }
            word.noteType = static_cast<std::uint8_t>(wordView.noteType);
            cue.words.push_back(std::move(word));
        }
        nextWord += view.wordCount;
        timeline.cues.push_back(std::move(cue));
    }
    if (nextWord != result.wordCount) {
        fail(kUnclaimedWords);
    }
    return timeline;
}

} // namespace detail

LyricTimeline parseLrc(std::string_view text, bool angleWords)
{
    return runKernel(angleWords ? FENK_LYRICS_LRC_ANGLE_WORD : FENK_LYRICS_LRC_LINE, text);
}

LyricTimeline parseSubtitles(std::string_view text, bool webvtt)
{
    return runKernel(webvtt ? FENK_LYRICS_WEBVTT : FENK_LYRICS_SRT, text);
}

LyricTimeline parseUltraStar(std::string_view text)
{
    return runKernel(FENK_LYRICS_ULTRASTAR, text);
}

LyricTimeline importId3Lyrics(std::span<const Id3LyricSegment> segments, int timestampFormat,
                              int contentType)
{
    std::vector<FenkLyricSegment> kernelSegments;
    if (!segments.empty() && segments.size() <= kMaxSegments) {
        kernelSegments.reserve(segments.size());
        for (const Id3LyricSegment& segment : segments) {
            kernelSegments.push_back(FenkLyricSegment{segment.timestampMs, 0,
                                                      detail::bytesOf(segment.text),
                                                      segment.text.size()});
        }
    }
    return runKernel(FENK_LYRICS_ID3_SYLT, {}, kernelSegments.empty() ? nullptr : kernelSegments.data(),
                     segments.size(), timestampFormat, contentType);
}

LyricTimeline importUntimedLyrics(std::string_view text)
{
    if (fenk_core_policy_UntimedLyricInput(detail::bytesOf(text), text.size())) {
        fail(kInvalidUntimed);
    }
    LyricTimeline timeline;
    timeline.profile = "id3-uslt-untimed";
    timeline.synchronized = false;
    LyricCue cue;
    cue.text = std::string(text);
    timeline.cues.push_back(std::move(cue));
    return timeline;
}

std::pair<std::int32_t, std::size_t> selectEmbeddedLyricRecord(
    std::span<const EmbeddedLyricRecord> records, const std::optional<EmbeddedLyricKey>& key)
{
    constexpr std::pair<std::int32_t, std::size_t> kLimits{9, 0};
    if (records.size() > kMaxEmbeddedRecords ||
        (key && !detail::lyricIdentityBounds(key->language.size(), key->description.size()))) {
        return kLimits;
    }
    bool anySynchronized = false;
    for (const EmbeddedLyricRecord& record : records) {
        if (!detail::lyricIdentityBounds(record.language.size(), record.description.size())) {
            return kLimits;
        }
        anySynchronized = anySynchronized || record.kind == 1;
    }
    const std::pair<std::int32_t, std::size_t> nothing{key ? 2 : 0, 0};
    const std::int32_t preferredKind = anySynchronized ? 1 : 0;
    std::size_t matches = 0;
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const EmbeddedLyricRecord& record = records[i];
        const bool match = key ? record.kind == key->kind && record.language == key->language &&
                                     record.description == key->description
                               : record.kind == preferredKind;
        if (match) {
            ++matches;
            chosen = i;
        }
    }
    if (matches == 0) {
        return nothing;
    }
    if (matches > 1) {
        return {3, 0};
    }
    const EmbeddedLyricRecord& record = records[chosen];
    return {detail::lyricRecordAdmission(record.kind, record.readOnly, record.timestampFormat,
                                         record.contentType),
            chosen};
}

} // namespace fenk::core
