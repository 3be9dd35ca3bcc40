#include "core/media/media_library.h"

#include "core/primitives/file_handles.h"

#include "core/media/media_library_internal.h"
#include "core/media/media_tree_scan.h"
#include "core/primitives/walk_admission.h"
#include "core/text/text_normalization.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <unordered_map>

namespace fenk::core {
namespace {

using detail::UniqueFd;
using detail::OpenDirectory;

namespace fs = std::filesystem;
using detail::MediaTreeLimitExceeded;
using detail::defaultMediaTreeLimits;

struct ScannedEntry {
    fs::path path;
    bool isDirectory = false;
    bool isRegular = false;
    bool isSymlink = false;
};

struct QueuedDirectory {
    fs::path path;
    std::uint64_t depth;
};

std::error_code systemError(int number)
{
    return std::error_code(number, std::generic_category());
}

std::vector<ScannedEntry> listDirectory(const fs::path& directory)
{
    OpenDirectory dir(::opendir(directory.c_str()));
    if (dir.get() == nullptr) {
        detail::throwIndexError(media::scan_message::kCouldNotOpenFolder, directory, systemError(errno));
    }
    std::vector<ScannedEntry> entries;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            errno = 0;
            continue;
        }
        ScannedEntry scanned{directory / fs::path(std::string(name))};
        const std::optional<detail::DirectoryEntryKind> kind = detail::directoryEntryKind(dir.get(), *entry);
        if (!kind) {
            detail::throwIndexError(media::scan_message::kCouldNotInspectEntry, scanned.path, systemError(errno));
        }
        scanned.isDirectory = *kind == detail::DirectoryEntryKind::Directory;
        scanned.isRegular = *kind == detail::DirectoryEntryKind::Regular;
        scanned.isSymlink = *kind == detail::DirectoryEntryKind::Symlink;
        entries.push_back(std::move(scanned));
        errno = 0;
    }
    if (errno != 0) {
        detail::throwIndexError(media::scan_message::kUnreadableDuringScan, directory,
                            systemError(errno));
    }
    std::sort(entries.begin(), entries.end(),
              [](const ScannedEntry& a, const ScannedEntry& b) { return a.path.native() < b.path.native(); });
    return entries;
}

} // namespace

std::vector<Song> scanMediaFolder(const fs::path& folder)
{
    std::error_code error;
    const fs::path root = fs::canonical(folder, error);
    if (error) {
        detail::throwIndexError(media::scan_message::kCouldNotResolveFolder, folder, error);
    }
    const fs::file_status status = fs::status(root, error);
    if (error || !fs::is_directory(status)) {
        detail::throwIndexError(media::scan_message::kNotADirectory, root,
                            error ? error : std::make_error_code(std::errc::not_a_directory));
    }

    std::vector<QueuedDirectory> queue{{root, 0}};
    std::vector<fs::path> mediaFiles;
    std::unordered_map<std::string, fs::path> companions;
    std::uint64_t entriesCharged = 0;
    std::uint64_t directoriesAdmitted = 1;
    std::uint64_t mediaCharged = 0;

    for (std::size_t next = 0; next < queue.size(); ++next) {
        const fs::path directory = queue[next].path;
        const std::uint64_t depth = queue[next].depth;
        const std::vector<ScannedEntry> entries = listDirectory(directory);
        // Files are sniffed relative to the folder; without a descriptor they
        // are opened by path, which gives the same answers more slowly.
        const UniqueFd folderFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (const ScannedEntry& entry : entries) {
            if (!detail::admittedTreeCharge(entriesCharged, defaultMediaTreeLimits.entries)) {
                detail::throwTreeLimitError(MediaTreeLimitExceeded::Entries, entry.path);
            }
            ++entriesCharged;
            if (entry.isSymlink) {
                continue;
            }
            if (entry.isDirectory) {
                const MediaTreeLimitExceeded verdict =
                    detail::admittedDirectory(depth + 1, defaultMediaTreeLimits.depth, directoriesAdmitted,
                                              defaultMediaTreeLimits.directories);
                if (verdict != MediaTreeLimitExceeded::None) {
                    detail::throwTreeLimitError(verdict, entry.path);
                }
                ++directoriesAdmitted;
                queue.push_back({entry.path, depth + 1});
                continue;
            }
            if (!entry.isRegular) {
                continue;
            }
            const media::ListedFile file = media::classifyListedFile(folderFd.get(), entry.path);
            if (file.media) {
                if (!detail::admittedTreeCharge(mediaCharged, defaultMediaTreeLimits.songs)) {
                    detail::throwTreeLimitError(MediaTreeLimitExceeded::Songs, entry.path);
                }
                ++mediaCharged;
                mediaFiles.push_back(entry.path);
            } else if (file.cdg) {
                const auto [slot, inserted] = companions.try_emplace(media::folderPairingKey(entry.path), entry.path);
                if (!inserted) {
                    slot->second.clear(); // two companions claim this stem: none wins
                }
            }
        }
    }

    std::sort(mediaFiles.begin(), mediaFiles.end(), [](const fs::path& a, const fs::path& b) {
        return pathTextPrecedes(a.native(), b.native());
    });
    std::vector<Song> songs;
    songs.reserve(mediaFiles.size());
    std::int32_t id = 0;
    for (const fs::path& mediaPath : mediaFiles) {
        fs::path cdg;
        if (media::lowerExtension(mediaPath) != ".zip") {
            if (const auto found = companions.find(media::folderPairingKey(mediaPath)); found != companions.end()) {
                cdg = found->second;
            }
        }
        songs.push_back(songFromKnownMediaPaths(++id, mediaPath, cdg));
        ensureSongMetadataSidecar(songs.back());
    }
    return songs;
}

} // namespace fenk::core
