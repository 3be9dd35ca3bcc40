#include "core/media/media_tree_scan.h"

#include "core/primitives/file_handles.h"

#include "core/media/media_library.h"
#include "core/media/media_library_internal.h"
#include "core/primitives/primitive_diagnostics.h"
#include "core/primitives/stability_primitives.h"
#include "core/text/text_normalization.h"
#include "core/text/unicode_fold.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace fenk::core::detail {
namespace {

using detail::OpenDirectory;

namespace fs = std::filesystem;

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
constexpr std::uint64_t kLargestWorkerOverride = 4294967295ull;
constexpr std::size_t kMaxWorkers = 8;
// Work is handed out in blocks this large; fewer candidates than two blocks
// are not worth a thread.
constexpr std::size_t kSongBlock = 256;
constexpr std::size_t kSequentialSongs = 511;
constexpr std::size_t kGentleWorkers = 2;
// Gentle mode pauses this long after every so many entries, directories and
// songs, so indexing a large library does not hog the disk and processor
// while a show is running.
constexpr long kGentlePauseNs = 250000;
constexpr std::uint64_t kGentleEntries = 512;
constexpr std::uint64_t kGentleDirectories = 64;
constexpr std::size_t kGentleSongs = 512;
constexpr std::uint64_t kProgressEvery = 256;

void gentlePause()
{
    std::this_thread::yield();
    timespec remaining{0, kGentlePauseNs};
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

std::error_code generic(std::errc code)
{
    return std::make_error_code(code);
}

std::error_code systemError(int number)
{
    return std::error_code(number, std::generic_category());
}

void report(const MediaScanProgress& progress, std::uint64_t processed, std::uint64_t total)
{
    if (progress) {
        progress(processed, total);
    }
}

using EntryKind = DirectoryEntryKind;

EntryKind classify(DIR* dir, const dirent& entry, const fs::path& path)
{
    const std::optional<EntryKind> kind = directoryEntryKind(dir, entry);
    if (!kind) {
        throwIndexError(media::scan_message::kCouldNotInspectEntry, path, systemError(errno));
    }
    return *kind;
}

bool escapesRoot(const fs::path& relative)
{
    if (relative.empty() || relative.has_root_directory()) {
        return true;
    }
    for (const fs::path& element : relative) {
        if (element == "..") {
            return true;
        }
    }
    return false;
}

std::int64_t lastWriteTicks(const fs::path& directory)
{
    std::error_code error;
    const auto time = fs::last_write_time(directory, error);
    if (error) {
        throwIndexError(media::scan_message::kCouldNotReadTimestamp, directory, error);
    }
    return static_cast<std::int64_t>(time.time_since_epoch().count());
}

std::uint64_t nameHash(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end());
    std::uint64_t hash = kFnvOffset;
    for (const std::string& name : names) {
        for (const char c : name) {
            hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
        }
        hash *= kFnvPrime;
    }
    return hash;
}

struct ShallowDirectoryScan {
    std::vector<fs::path> subdirectories;
    std::vector<fs::path> mediaFiles;
    std::vector<std::string> names;
    std::unordered_map<std::string, fs::path> cdgByStem;
};

struct QueuedDirectory {
    fs::path path;
    std::uint64_t depth;
};

std::size_t workerCount(std::size_t n, bool gentle)
{
    std::optional<std::uint64_t> override;
    if (const char* text = std::getenv("FENK_MEDIA_INDEX_WORKERS"); text != nullptr && *text != '\0') {
        const std::string_view value(text);
        if (const auto parsed = parseUnsignedToken(value)) {
            if (*parsed >= 1 && *parsed <= kLargestWorkerOverride) {
                override = *parsed;
            } else {
                recordPrimitiveFailure(PrimitiveTarget::UnsignedToken,
                                       static_cast<std::uint32_t>(PrimitiveReason::TooLarge), 0,
                                       value.size(), kLargestWorkerOverride, 0);
            }
        }
    }
    if (n <= kSequentialSongs) {
        return 1;
    }
    if (override) {
        if (*override == 1) {
            return 1;
        }
        return static_cast<std::size_t>(std::min<std::uint64_t>({*override, kMaxWorkers, n / kSongBlock}));
    }
    if (gentle) {
        return kGentleWorkers;
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    if (hardware <= 1) {
        return 1;
    }
    return std::min<std::size_t>({hardware, kMaxWorkers, n / kSongBlock});
}

} // namespace

[[noreturn]] void throwIndexError(const char* message, const fs::path& path, std::error_code code)
{
    if (!code) {
        code = generic(std::errc::io_error);
    }
    throw fs::filesystem_error(message, path, code);
}

[[noreturn]] void throwTreeLimitError(MediaTreeLimitExceeded verdict, const fs::path& path)
{
    const char* message = media::scan_message::kTraversalLimit;
    switch (verdict) {
    case MediaTreeLimitExceeded::Depth:
        message = media::scan_message::kDepthLimit;
        break;
    case MediaTreeLimitExceeded::Entries:
        message = media::scan_message::kEntryLimit;
        break;
    case MediaTreeLimitExceeded::Directories:
        message = media::scan_message::kDirectoryLimit;
        break;
    case MediaTreeLimitExceeded::Songs:
        message = media::scan_message::kSongLimit;
        break;
    case MediaTreeLimitExceeded::None:
        break;
    }
    throwIndexError(message, path, generic(std::errc::value_too_large));
}

bool gentleMediaIndexingEnabled()
{
    const char* value = std::getenv("FENK_MEDIA_INDEX_GENTLE");
    return value == nullptr || std::string_view(value) != "0";
}

std::string cdgStemKey(const fs::path& path)
{
    return companionNameKey(genericPathToUtf8(path.stem()));
}

IndexedMedia scanMediaTree(const fs::path& root, bool collectSongs, const MediaScanProgress& progress)
{
    const bool gentle = gentleMediaIndexingEnabled();
    const MediaTreeLimits& limits = defaultMediaTreeLimits;
    if (const auto verdict = admittedDirectory(0, limits.depth, 0, limits.directories);
        verdict != MediaTreeLimitExceeded::None) {
        throwTreeLimitError(verdict, root);
    }
    std::vector<QueuedDirectory> queue{{root, 0}};
    IndexedMedia result;
    std::vector<MediaCandidate> candidates;
    std::uint64_t directoriesAdmitted = 1;
    std::uint64_t entriesCharged = 0;
    std::uint64_t mediaSeen = 0;
    std::uint64_t visited = 0;

    for (std::size_t next = 0; next < queue.size(); ++next) {
        const fs::path directory = queue[next].path;
        const std::uint64_t depth = queue[next].depth;

        std::error_code error;
        const fs::file_status own = fs::symlink_status(directory, error);
        if (error || !fs::is_directory(own)) {
            throwIndexError(media::scan_message::kUnsafeDuringScan, directory,
                            error ? error : generic(std::errc::not_a_directory));
        }
        const fs::path canonical = fs::canonical(directory, error);
        if (error) {
            throwIndexError(media::scan_message::kCouldNotResolveSubfolder, directory, error);
        }
        if (canonical != root && escapesRoot(canonical.lexically_relative(root))) {
            throwIndexError(media::scan_message::kSubfolderEscaped, directory, generic(std::errc::invalid_argument));
        }
        const std::int64_t before = lastWriteTicks(directory);

        OpenDirectory dir(::opendir(directory.c_str()));
        if (dir.get() == nullptr) {
            throwIndexError(media::scan_message::kCouldNotOpenFolder, directory, systemError(errno));
        }
        ShallowDirectoryScan scan;
        std::uint64_t entriesHere = 0;
        std::uint64_t mediaHere = 0;
        errno = 0;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") {
                errno = 0;
                continue;
            }
            const fs::path path = directory / fs::path(std::string(name));
            const EntryKind kind = classify(dir.get(), *entry, path);
            if (kind == EntryKind::Other) {
                errno = 0;
                continue;
            }
            ++entriesHere;
            if (entriesHere % kProgressEvery == 0) {
                report(progress, mediaSeen, 0);
            }
            if (!admittedTreeCharge(entriesCharged, limits.entries)) {
                throwTreeLimitError(MediaTreeLimitExceeded::Entries, path);
            }
            ++entriesCharged;
            if (kind == EntryKind::Directory) {
                scan.subdirectories.push_back(path);
                scan.names.push_back(genericPathToUtf8(fs::path(std::string(name))) + "/");
            } else if (kind == EntryKind::Regular) {
                const media::ListedFile file = media::classifyListedFile(::dirfd(dir.get()), path);
                const bool isMedia = file.media;
                const bool isCdg = file.cdg;
                if (isMedia || isCdg) {
                    scan.names.push_back(genericPathToUtf8(fs::path(std::string(name))));
                }
                if (isMedia) {
                    ++mediaSeen;
                    if (++mediaHere % kProgressEvery == 0) {
                        report(progress, mediaSeen, 0);
                    }
                    if (collectSongs) {
                        scan.mediaFiles.push_back(path);
                    }
                } else if (isCdg && collectSongs) {
                    const auto [slot, inserted] = scan.cdgByStem.try_emplace(cdgStemKey(path), path);
                    if (!inserted) {
                        slot->second.clear(); // two companions claim this stem: none wins
                    }
                }
            }
            if (gentle && entriesHere % kGentleEntries == 0) {
                gentlePause();
            }
            errno = 0;
        }
        if (errno != 0) {
            throwIndexError(media::scan_message::kUnreadableDuringScan, directory,
                            systemError(errno));
        }
        const std::int64_t after = lastWriteTicks(directory);
        if (after != before) {
            throwIndexError(media::scan_message::kChangedDuringScan, directory,
                            generic(std::errc::state_not_recoverable));
        }
        std::sort(scan.subdirectories.begin(), scan.subdirectories.end());
        std::sort(scan.mediaFiles.begin(), scan.mediaFiles.end());
        dir.close();
        report(progress, mediaSeen, 0);
        ++visited;
        if (gentle && visited % kGentleDirectories == 0) {
            gentlePause();
        }

        if (collectSongs) {
            for (const fs::path& mediaPath : scan.mediaFiles) {
                if (!admittedTreeCharge(candidates.size(), limits.songs)) {
                    throwTreeLimitError(MediaTreeLimitExceeded::Songs, directory);
                }
                MediaCandidate candidate{mediaPath, {}};
                // A karaoke ZIP brings its own graphics: never give it a loose one.
                if (media::lowerExtension(mediaPath) != ".zip") {
                    if (const auto found = scan.cdgByStem.find(cdgStemKey(mediaPath)); found != scan.cdgByStem.end()) {
                        candidate.cdgPath = found->second;
                    }
                }
                candidates.push_back(std::move(candidate));
            }
        }

        // The canonical form was checked to stay inside the root above; its
        // relative form is the key, without resolving the path again.
        const fs::path relative = canonical.lexically_relative(root);
        std::string key = ".";
        if (!relative.empty() && relative != ".") {
            if (escapesRoot(relative)) {
                throwIndexError(media::scan_message::kSubfolderEscaped, directory, generic(std::errc::invalid_argument));
            }
            key = genericPathToUtf8(relative);
        }
        const std::uint64_t count = scan.names.size();
        result.directories.push_back({std::move(key), after, count, nameHash(scan.names)});

        for (const fs::path& sub : scan.subdirectories) {
            const auto verdict = admittedDirectory(depth + 1, limits.depth, directoriesAdmitted, limits.directories);
            if (verdict != MediaTreeLimitExceeded::None) {
                throwTreeLimitError(verdict, sub);
            }
            ++directoriesAdmitted;
            queue.push_back({sub, depth + 1});
        }
    }

    if (!collectSongs) {
        report(progress, mediaSeen, mediaSeen);
        return result;
    }
    report(progress, 0, candidates.size());
    result.songs = buildSongsFromCandidates(candidates, progress);
    return result;
}

std::vector<Song> buildSongsFromCandidates(std::span<const MediaCandidate> candidates,
                                           const MediaScanProgress& progress)
{
    const std::size_t n = candidates.size();
    std::vector<Song> songs(n);
    if (n == 0) {
        return songs;
    }
    const bool gentle = gentleMediaIndexingEnabled();
    const std::size_t workers = workerCount(n, gentle);

    // Media files of one stem (Song.mp3, Song.mkv) share one sidecar path.
    // Only the first of them in candidate order may write it while songs are
    // built in parallel; the others are ensured afterwards on this thread, in
    // order, so no two threads ever write one sidecar.
    std::vector<char> deferred(n, 0);
    {
        std::unordered_set<std::string> claimed;
        for (std::size_t i = 0; i < n; ++i) {
            if (candidates[i].cdgPath.empty()) {
                continue;
            }
            const fs::path sidecar = media::songMetadataSidecarPath(candidates[i].mediaPath.lexically_normal());
            if (!claimed.insert(sidecar.native()).second) {
                deferred[i] = 1;
            }
        }
    }
    const auto build = [&](std::size_t i) {
        songs[i] = songFromKnownMediaPaths(0, candidates[i].mediaPath, candidates[i].cdgPath);
        if (!deferred[i]) {
            ensureSongMetadataSidecar(songs[i]);
        }
    };
    const auto ensureDeferred = [&] {
        for (std::size_t i = 0; i < n; ++i) {
            if (deferred[i]) {
                ensureSongMetadataSidecar(songs[i]);
            }
        }
    };

    if (workers <= 1) {
        for (std::size_t i = 0; i < n; ++i) {
            build(i);
            const std::size_t done = i + 1;
            if (done == n || done % kSongBlock == 0) {
                report(progress, done, n);
            }
            if (gentle && done % kGentleSongs == 0) {
                gentlePause();
            }
        }
        ensureDeferred();
        return songs;
    }

    std::atomic<std::size_t> nextIndex{0};
    std::atomic<bool> failed{false};
    std::mutex failureMutex;
    std::exception_ptr failure;
    std::vector<PrimitiveDiagnostics> diagnostics(workers);
    {
        std::vector<std::jthread> threads;
        threads.reserve(workers);
        for (std::size_t w = 0; w < workers; ++w) {
            threads.emplace_back([&, w](std::stop_token stop) {
                const PrimitiveDiagnosticScope scope(diagnostics[w]);
                try {
                    while (!stop.stop_requested() && !failed.load()) {
                        const std::size_t start = nextIndex.fetch_add(kSongBlock);
                        if (start >= n) {
                            break;
                        }
                        const std::size_t end = std::min(start + kSongBlock, n);
                        for (std::size_t i = start; i < end; ++i) {
                            if (stop.stop_requested() || failed.load()) {
                                return;
                            }
                            build(i);
                        }
                        if (gentle && end % kGentleSongs == 0) {
                            gentlePause();
                        }
                    }
                } catch (...) {
                    failed.store(true);
                    const std::lock_guard lock(failureMutex);
                    if (!failure) {
                        failure = std::current_exception();
                    }
                }
            });
        }
        // Joined here: a jthread's destructor would ask its worker to stop.
        for (std::jthread& thread : threads) {
            thread.join();
        }
    }
    // Worker failures reach the caller's collector as if recorded here.
    for (PrimitiveDiagnostics& collected : diagnostics) {
        const PrimitiveDiagnosticScope merge(collected);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    ensureDeferred();
    report(progress, n, n);
    return songs;
}

} // namespace fenk::core::detail
