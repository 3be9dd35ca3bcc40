#include "core/media/media_library.h"

#include "core/zip/karaoke_zip.h"
#include "core/media/media_library_internal.h"
#include "core/lyrics/ultrastar_assets.h"

#include "core/primitives/file_handles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <istream>
#include <stdexcept>
#include <system_error>

namespace fenk::core::media {

namespace fs = std::filesystem;

namespace {

// The archive's directory read through one descriptor opened as a regular
// file: a link or a FIFO put in its place after a check is refused instead
// of followed or waited on, and the size is the opened file's.
KaraokeZipPair readOpenedZipDirectory(int fd, const struct stat& status)
{
    detail::DescriptorInputBuffer buffer(fd);
    std::istream stream(&buffer);
    return readKaraokeZipDirectory(stream, static_cast<std::uint64_t>(status.st_size), {});
}

} // namespace

bool karaokeZipReadable(const fs::path& path)
{
    struct stat status {};
    const detail::UniqueFd file = detail::openRegularFile(AT_FDCWD, path.c_str(), &status);
    if (file.get() < 0) {
        return false;
    }
    try {
        readOpenedZipDirectory(file.get(), status);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ultraStarSongReadable(const fs::path& path)
{
    try {
        readUltraStarAssets(path, {});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

ParsedName ultraStarTitleArtist(const fs::path& path)
{
    const UltraStarAssets assets = readUltraStarAssets(path, {});
    const auto& metadata = assets.timeline.metadata;
    return {metadata.at("ARTIST"), metadata.at("TITLE")};
}

std::shared_ptr<const KaraokeZipIdentity> archiveIdentityFromPath(const fs::path& path)
{
    if (lowerExtension(path) != ".zip") {
        return nullptr;
    }
    if (!fs::is_regular_file(fs::symlink_status(path))) {
        throw std::invalid_argument("Karaoke ZIP must be a regular file");
    }
    struct stat status {};
    const detail::UniqueFd file = detail::openRegularFile(AT_FDCWD, path.c_str(), &status);
    if (file.get() < 0) {
        throw std::invalid_argument(errno == ELOOP || errno == EINVAL ? "Karaoke ZIP must be a regular file"
                                                                       : "Unable to read karaoke ZIP identity");
    }
    return karaokeZipIdentity(readOpenedZipDirectory(file.get(), status));
}

} // namespace fenk::core::media
