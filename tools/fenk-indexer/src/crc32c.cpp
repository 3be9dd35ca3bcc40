#include "crc32c.h"

#include <array>

namespace fenk_indexer {
namespace {

constexpr std::uint32_t kPolynomial = 0x82F63B78u;  // reflected Castagnoli
constexpr std::uint32_t kMaskDelta = 0xA282EAD8u;

// Slicing-by-8 tables: eight bytes per step keeps a 64 MiB key map check
// well below the time of reading the file.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables makeTables()
{
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1u) ? (c >> 1) ^ kPolynomial : c >> 1;
        }
        t[0][i] = c;
    }
    for (std::size_t i = 0; i < 256; ++i) {
        for (std::size_t s = 1; s < 8; ++s) {
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFFu];
        }
    }
    return t;
}

constexpr Tables kTables = makeTables();

}  // namespace

std::uint32_t crc32c(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    std::size_t i = 0;
    for (; size - i >= 8; i += 8) {
        const std::uint32_t lo = (static_cast<std::uint32_t>(data[i]) |
                                  static_cast<std::uint32_t>(data[i + 1]) << 8 |
                                  static_cast<std::uint32_t>(data[i + 2]) << 16 |
                                  static_cast<std::uint32_t>(data[i + 3]) << 24) ^ crc;
        crc = kTables[7][lo & 0xFFu] ^ kTables[6][(lo >> 8) & 0xFFu] ^
              kTables[5][(lo >> 16) & 0xFFu] ^ kTables[4][lo >> 24] ^
              kTables[3][data[i + 4]] ^ kTables[2][data[i + 5]] ^
              kTables[1][data[i + 6]] ^ kTables[0][data[i + 7]];
    }
    for (; i < size; ++i) {
        crc = kTables[0][(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    }
    return ~crc;
}

std::uint32_t maskedCrc32c(const std::uint8_t* data, std::size_t size)
{
    const std::uint32_t crc = crc32c(data, size);
    return ((crc >> 15) | (crc << 17)) + kMaskDelta;
}

}  // namespace fenk_indexer
