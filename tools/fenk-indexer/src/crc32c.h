#pragma once

#include <cstddef>
#include <cstdint>

namespace fenk_indexer {

// CRC-32C (Castagnoli, reflected, initial value all ones, final complement).
std::uint32_t crc32c(const std::uint8_t* data, std::size_t size);

// The checksum stored at the end of a key map: the CRC rotated right by 15
// bits plus a constant, so that a CRC computed over bytes that themselves
// hold a CRC does not degenerate.
std::uint32_t maskedCrc32c(const std::uint8_t* data, std::size_t size);

}  // namespace fenk_indexer
