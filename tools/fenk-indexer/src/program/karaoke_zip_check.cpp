#include "karaoke_zip_check.h"

#include "core/zip/karaoke_zip.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>

namespace fenk_indexer::karaoke_zip {
namespace {

constexpr std::uint64_t kSmallest = 22;
constexpr std::uint64_t kLargest = 536870912;

}  // namespace

std::optional<std::string> inspect(const std::string& path)
{
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
        return std::string(std::strerror(errno));
    }
    if (!S_ISREG(link.st_mode)) {
        return std::string("ZIP must be a regular non-symlink file");
    }
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        return std::string(std::strerror(errno != 0 ? errno : EIO));
    }
    input.seekg(0, std::ios::end);
    const std::streamoff end = input.tellg();
    if (end < 0) {
        return std::string(std::strerror(EIO));
    }
    const auto size = static_cast<std::uint64_t>(end);
    if (size < kSmallest || size > kLargest) {
        return std::string("ZIP size exceeds bounds");
    }
    try {
        fenk::core::readKaraokeZipDirectory(input, size, {});
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

}  // namespace fenk_indexer::karaoke_zip
