// Whole archives through the karaoke ZIP reader, and the same bytes as a
// bare central directory. Every input must end in a pair or a refusal.

#include "core/zip/karaoke_zip.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        std::istringstream in(bytes);
        const fenk::core::KaraokeZipPair pair = fenk::core::readKaraokeZipDirectory(in, size, {});
        // An accepted pair lies inside the archive and its members differ.
        if (pair.audio.name == pair.graphics.name ||
            pair.audio.dataOffset + std::uint64_t{pair.audio.compressedSize} > size ||
            pair.graphics.dataOffset + std::uint64_t{pair.graphics.compressedSize} > size) {
            std::abort();
        }
    } catch (const std::invalid_argument&) {
    }
    if (size >= 2) {
        try {
            fenk::core::inspectKaraokeZipDirectory({data, size}, 0, size, 2 + data[0] % 8);
        } catch (const std::invalid_argument&) {
        }
    }
    return 0;
}
