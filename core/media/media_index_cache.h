#pragma once

// The media index: one media folder's songs loaded from its cache file or
// rebuilt by scanning the folder, and the cache file's reader and writer.
// The cache is used whole or not at all; it is only ever replaced as a whole.
// Everything runs on the calling thread except song building (worker threads
// of the tree scan); progress is reported on the calling thread.

#include "core/media/media_tree_scan.h"
#include "core/primitives/primitive_diagnostics.h"
#include "core/media/song.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace fenk::core {

// Thrown by a progress callback to cancel media indexing; every layer lets
// it pass unchanged.
class MediaIndexCancelled : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How far the cache may be relied on. Shared with the flat interface: never
// renumber.
enum class MediaIndexCacheMode : std::uint32_t {
    // Use the cache as stored when it reads for the folder; nothing on disk
    // is checked.
    Unchecked = 0,
    // Use it only when every cached file and directory checks out on disk and
    // a fresh fingerprint scan matches.
    Verified = 1,
    // Never read it.
    Rebuild = 2,
};

// What became of the cache file after a rebuild. A write that fails keeps the
// previous cache file, so every later load rebuilds again: the caller is told
// here, and in the diagnostics, instead of the failure passing unseen.
struct MediaIndexCacheWrite {
    bool written = false;
    // Empty when written; otherwise one of the module's write messages.
    std::string message;
    // The system's error where one caused the failure.
    std::error_code error;
};

struct MediaIndexLoadResult {
    // Ascending by path, component by component (pathTextPrecedes, the
    // folder scan's order too), with ids 1..n.
    std::vector<Song> songs;
    // True when the songs come from a new scan (and a cache write was tried).
    bool rebuilt = false;
    // Every primitive failure recorded on the calling thread during the call.
    PrimitiveDiagnostics diagnostics;
    // Only meaningful when `rebuilt`.
    MediaIndexCacheWrite cacheWrite;
};

// (processed, total); may be empty. Throwing MediaIndexCancelled cancels.
using MediaIndexProgress = std::function<void(std::uint64_t, std::uint64_t)>;

// Loads the folder's library from `cacheFile` or rebuilds it and rewrites the
// cache. Throws std::filesystem::filesystem_error ("Media folder path is not
// absolute", "Could not resolve media folder", "Media folder is not a
// directory", "Media folder did not stabilize during scan" and the tree
// scan's failures), MediaIndexCancelled, the song builders' exceptions and
// std::runtime_error "invalid Plax cache chunk". No partial result.
MediaIndexLoadResult loadOrRebuildMediaIndex(const std::filesystem::path& folder,
                                             const std::filesystem::path& cacheFile,
                                             MediaIndexCacheMode mode,
                                             const MediaIndexProgress& progress);

} // namespace fenk::core

namespace fenk::core::detail {

// Writes the index to `cacheFile` through a unique temporary file in the same
// folder (O_CREAT|O_EXCL|O_NOFOLLOW), fsynced and renamed into place, then
// fsyncs the folder. Song paths are stored relative to `mediaFolder`. Any
// failure leaves the previous cache untouched, is described in the answer and
// is recorded as one primitive failure of target CacheEncode (reason 8 with
// the system's error number as `actual` for a file system failure); only an
// inconsistent encoder answer throws std::runtime_error "invalid Plax cache
// chunk".
MediaIndexCacheWrite writeCache(const std::filesystem::path& cacheFile,
                                const std::filesystem::path& mediaFolder, const IndexedMedia& index);

// True when the whole file was admitted for `mediaFolder` (the same path text
// the writer used); the outputs then hold the fingerprints and songs in file
// order. `verifyFiles` checks every cached file on disk, and
// `validateDirectories` checks that the cached directories form a sound tree
// that still exists. False for every problem with the file, with both outputs
// cleared; a refused line records up to three primitive failures. Only
// MediaIndexCancelled escapes.
bool readCache(const std::filesystem::path& cacheFile, const std::filesystem::path& mediaFolder,
               std::vector<DirectoryFingerprint>& directories, std::vector<Song>& songs,
               const MediaIndexProgress& progress, bool verifyFiles, bool validateDirectories);

// The absolute path text of a cached relative path, or nothing when it is
// unsafe, lies in an unknown directory or does not fit its kind.
std::optional<std::string> decodeAndValidateCachedFilePath(
    std::string_view relativePath, std::string_view format, bool isCdgPath,
    const std::filesystem::path& mediaFolder,
    const std::unordered_set<std::string_view>& knownDirectories, bool verifyFiles);

// The rest of `path` when it starts with `prefix` and is strictly longer.
std::optional<std::string> relativeCachePath(std::string_view prefix, std::string_view path);

// Relative, without "." or ".." elements, empty elements or a trailing
// separator, and lexically normal; exactly "." answers `allowDot`.
bool isSafeRelativePath(const std::filesystem::path& path, bool allowDot);

// The cached directories form one tree rooted at "." and each still exists
// as a real directory (not a symbolic link) under `mediaFolder`.
bool validateCachedDirectories(const std::filesystem::path& mediaFolder,
                               std::span<const DirectoryFingerprint> directories);

// Scans the canonical folder, sorts fingerprints and songs, numbers the songs
// 1..n and confirms the fingerprints with a second scan; three attempts.
IndexedMedia buildStableIndex(const std::filesystem::path& root, const MediaIndexProgress& progress);

// Whether a fresh scan without songs gives the same directories (path, entry
// count and name hash; `directories` in relative-path order).
bool directoryFingerprintsMatch(const std::filesystem::path& root,
                                std::span<const DirectoryFingerprint> directories);

// The folder's canonical path, which must be a directory.
std::filesystem::path canonicalMediaRoot(const std::filesystem::path& folder);

} // namespace fenk::core::detail
