#pragma once

// One CD+G subcode packet applied to a 300 x 216 screen of palette indices.

#include <cstddef>
#include <cstdint>
#include <span>

namespace fenk::core {

inline constexpr std::size_t kCdgPacketBytes = 24;
inline constexpr std::size_t kCdgWidth = 300;
inline constexpr std::size_t kCdgHeight = 216;
inline constexpr std::size_t kCdgScreenBytes = kCdgWidth * kCdgHeight;
// 16 entries of red, green, blue.
inline constexpr std::size_t kCdgPaletteBytes = 48;

// Applies `packet` (24 bytes) to `screen` (64800 bytes, row-major palette
// indices) and `palette` (48 bytes); `scratch` (64800 bytes) is work space for
// scrolls. Returns true when the packet may have changed the picture.
// A wrongly sized, null or overlapping buffer records one failure (target 38)
// and throws std::invalid_argument "CDG packet buffer admission failed"; the
// buffers are then untouched. Any thread, on buffers it alone uses.
bool applyCdgPacket(std::span<const std::uint8_t> packet, std::span<std::uint8_t> screen,
                    std::span<std::uint8_t> palette, std::span<std::uint8_t> scratch);

} // namespace fenk::core
