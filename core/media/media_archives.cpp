#include "core/media/media_library.h"

#include "core/zip/karaoke_zip.h"
#include "core/media/media_library_internal.h"
#include "core/lyrics/ultrastar_assets.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fenk::core::media {

namespace fs = std::filesystem;

bool karaokeZipReadable(const fs::path& path)
{
    std::error_code error;
    const std::uint64_t size = fs::file_size(path, error);
    if (error) {
        return false;
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        return false;
    }
    try {
        readKaraokeZipDirectory(stream, size, {});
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
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw std::invalid_argument("Unable to read karaoke ZIP identity");
    }
    return karaokeZipIdentity(readKaraokeZipDirectory(stream, fs::file_size(path), {}));
}

} // namespace fenk::core::media
