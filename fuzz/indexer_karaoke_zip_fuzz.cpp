// The indexer's karaoke ZIP driver on hostile archives: no crash, and it
// accepts exactly the archives the core's reader accepts, since both drive
// the same ZIP rules. The bytes go through a real file, because the driver
// refuses anything but a regular file.
#include "karaoke_zip_check.h"

#include "core/zip/karaoke_zip.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>

namespace {

// The fuzzer runs in a scratch folder of its own.
constexpr const char* kFile = "indexer-fuzz.zip";

bool coreAccepts(const std::uint8_t* data, std::size_t size)
{
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    try {
        fenk::core::readKaraokeZipDirectory(input, size, {});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(kFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return 0;
    }
    const bool written = size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (!written) {
        return 0;
    }
    const bool accepted = !fenk_indexer::karaoke_zip::inspect(kFile).has_value();
    if (size >= 22 && accepted != coreAccepts(data, size)) {
        std::abort();
    }
    return 0;
}
