#pragma once

// Media preflight: before a show, which library entries will fail on stage.
// Reads files, never changes them. Every file problem is an issue code, not
// an exception.

#include "core/media/media_library.h"
#include "core/media/song.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace fenk::core {

// The first problem found for a song. Shared with the application layer:
// never renumber.
enum class MediaPreflightIssue : std::uint32_t {
    NoIssue = 0,
    MissingMedia = 1,
    UnreadableMedia = 2,
    MissingCdg = 3,
    UnreadableCdg = 4,
    InvalidKaraokeArchive = 5,
    InvalidLyrics = 6,
    AmbiguousCdg = 7,
    CdgLookupFailed = 8,
    UnsupportedMedia = 9,
    MissingCdgWithTag = 10,
};

struct MediaPreflightFinding {
    std::int32_t songId = 0;
    MediaPreflightIssue issue = MediaPreflightIssue::NoIssue;
};
static_assert(sizeof(MediaPreflightFinding) == 8);

struct MediaPreflightReport {
    // Songs in the span.
    std::uint64_t checked = 0;
    // Findings returned.
    std::uint64_t issueCount = 0;
    // More songs had issues than were returned.
    bool capped = false;
    // The first findings in library order, at most the maximum asked for.
    std::vector<MediaPreflightFinding> issues;
};

// A song's lyric finding; called from worker threads, so it must be safe to
// call concurrently. An exception counts as MediaLyricCapability::Invalid.
using MediaLyricFunction = std::function<MediaLyricCapability(const Song&)>;

// The issue of a song whose lyric finding the caller already has.
MediaPreflightIssue mediaPreflightIssueForSong(const Song& song, MediaLyricCapability lyrics);
// The same after finding the lyrics itself (companion LRC, SRT or WebVTT
// beside the media, or an ID3 tag at the start of an MP3).
MediaPreflightIssue mediaPreflightIssueForSong(const Song& song);

// Checks every song, on up to 8 worker threads (FENK_PREFLIGHT_WORKERS, for
// 10,000 songs or more) that pause one second after every 5,000 songs. The
// songs must not change during the call. A check that throws (memory
// exhaustion) stops the other workers and is rethrown after all were joined.
MediaPreflightReport preflightSongs(std::span<const Song> songs, std::uint64_t maximum,
                                    const MediaLyricFunction& lyrics);
MediaPreflightReport preflightSongs(std::span<const Song> songs, std::uint64_t maximum);

namespace detail {

// The lyric finding of the one-argument check.
MediaLyricCapability mediaLyricCapabilityForSong(const Song& song);
// The number of workers a preflight of `songCount` songs starts.
unsigned preflightWorkerCount(std::size_t songCount);

} // namespace detail

} // namespace fenk::core
