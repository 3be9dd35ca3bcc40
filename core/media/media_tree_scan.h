#pragma once

// The media index's walk of one media folder: breadth-first, one directory at
// a time, under fixed safety limits, refusing anything that changes or
// escapes the folder while it is read. Every directory gives a fingerprint;
// when songs are wanted the media files with their CD+G companions become
// songs, on worker threads when there are many.

#include "core/media/song.h"
#include "core/primitives/walk_admission.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace fenk::core {

// One directory of an indexed media folder. The index loader compares
// fingerprints on path, entry count and name hash only.
struct DirectoryFingerprint {
    // Relative to the media folder in generic form, "." for the folder itself.
    std::string relativePath;
    // Tick count of the standard file-time clock at the directory's last write.
    std::int64_t modifiedTime = 0;
    // Number of names hashed.
    std::uint64_t entryCount = 0;
    // Hash over the directory's sorted names that matter (media, CD+G files
    // and subfolders).
    std::uint64_t nameHash = 0;

    bool operator==(const DirectoryFingerprint&) const = default;
};

struct IndexedMedia {
    std::vector<DirectoryFingerprint> directories;
    std::vector<Song> songs;
};

} // namespace fenk::core

namespace fenk::core::detail {

// (processed, total); called on the scanning thread only.
using MediaScanProgress = std::function<void(std::uint64_t, std::uint64_t)>;

struct MediaCandidate {
    std::filesystem::path mediaPath;
    // Empty when the media file has no companion.
    std::filesystem::path cdgPath;
};

// Walks the canonical media folder `root`. Fingerprints come in visiting
// order; songs (only with `collectSongs`) in candidate order with id 0.
// Throws std::filesystem::filesystem_error; exceptions of the callback and of
// the song builders pass through.
IndexedMedia scanMediaTree(const std::filesystem::path& root, bool collectSongs,
                           const MediaScanProgress& progress);

// One song per candidate, in candidate order, each with its sidecar ensured.
// Up to 8 worker threads; the first worker exception is rethrown here after
// all workers were joined.
std::vector<Song> buildSongsFromCandidates(std::span<const MediaCandidate> candidates,
                                           const MediaScanProgress& progress);

// The companion name key of the generic UTF-8 form of the path's stem.
std::string cdgStemKey(const std::filesystem::path& path);

// Throw std::filesystem::filesystem_error; a zero code becomes io_error.
[[noreturn]] void throwIndexError(const char* message, const std::filesystem::path& path,
                                  std::error_code code);
[[noreturn]] void throwTreeLimitError(MediaTreeLimitExceeded verdict, const std::filesystem::path& path);

// On unless FENK_MEDIA_INDEX_GENTLE is exactly "0"; read at each call.
bool gentleMediaIndexingEnabled();

} // namespace fenk::core::detail
