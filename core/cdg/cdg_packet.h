#pragma once

// One CD+G subcode packet applied to a 300 x 216 screen of palette indices.

#include <cstddef>
#include <cstdint>
#include <optional>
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

inline constexpr std::size_t kCdgTileWidth = 6;
inline constexpr std::size_t kCdgTileHeight = 12;
inline constexpr std::size_t kCdgTileColumns = kCdgWidth / kCdgTileWidth;
inline constexpr std::size_t kCdgTileRows = kCdgHeight / kCdgTileHeight;

// A tile of the 50 x 18 grid, as a tile-block packet addresses it.
struct CdgTile {
    std::size_t row = 0;
    std::size_t column = 0;
};

// The tile a tile-block packet can change; empty for any other packet, which
// may change the whole picture or the palette. Tiles outside the grid are
// given as the packet names them (such a packet changes nothing). Any thread.
std::optional<CdgTile> cdgPacketTile(std::span<const std::uint8_t> packet);

} // namespace fenk::core
