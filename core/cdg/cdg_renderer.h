#pragma once

// Turns a .cdg file into a 300 x 216 RGBA picture for any playback time by
// replaying its packets, with seek checkpoints so that a jump costs at most
// one checkpoint restore plus one interval of packets.

#include "core/cdg/cdg_packet.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace fenk::core {

inline constexpr std::size_t kCdgRgbaBytes = kCdgScreenBytes * 4;
inline constexpr std::uint64_t kCdgPacketsPerSecond = 300;
// Larger files are refused: a 64 MiB .cdg already holds over two hours.
inline constexpr std::uint64_t kCdgMaxFileBytes = 67108864;
// Checkpoint memory stays bounded: at most 128 copies of screen and palette.
inline constexpr std::size_t kCdgMaxCheckpoints = 128;
// Packets between checkpoints for files up to 128 x 1500 packets (640 s);
// longer files spread their 128 checkpoints evenly instead.
inline constexpr std::uint64_t kCdgDefaultCheckpointInterval = 1500;

// The picture after `packetIndex` packets were applied.
struct CdgSeekCheckpoint {
    std::uint64_t packetIndex = 0;
    std::vector<std::uint8_t> screen;
    std::array<std::uint8_t, kCdgPaletteBytes> palette{};
};

// Used by one thread at a time (the loader for load and
// prepareSeekCheckpoints, then the render thread); it has no lock.
class CdgRenderer {
public:
    CdgRenderer();

    // Loads a whole .cdg file. False, leaving the renderer cleared, for a
    // missing path, a symbolic link, anything but a regular file, an empty or
    // over-64 MiB file, a read error, a file that changes while it is read,
    // or one shorter than a packet. Memory exhaustion throws.
    bool load(const std::string& pathUtf8);

    // Replays the whole file once, keeping checkpoints on the way, then shows
    // packet 0. `cancel` (may be empty) is asked every 1500 packets and once
    // at the end; true stops the pass and makes the result false. Checkpoints
    // taken before a cancellation stay. False when nothing is loaded.
    bool prepareSeekCheckpoints(const std::function<bool()>& cancel);

    // Brings the picture to `seconds` (NaN, infinities and negative times
    // count as 0): packets 0..floor(300 * seconds) are applied. False when
    // nothing is loaded. A new picture shows as a new frameVersion().
    bool render(double seconds);

    // Drops the file and its checkpoints and shows the reset picture.
    void clear();

    // 300 x 216 pixels, red, green, blue, alpha; valid until the next call
    // that rebuilds the frame.
    std::span<const std::uint8_t> rgba() const { return m_rgbaFrame; }
    bool loaded() const { return m_loaded; }
    // Counts rebuilds that changed at least one RGBA byte.
    std::uint64_t frameVersion() const { return m_frameVersion; }
    // Pixels whose colour differs from the dominant displayed colour.
    std::uint64_t contentPixels() const { return m_contentPixels; }
    const std::vector<CdgSeekCheckpoint>& checkpoints() const { return m_checkpoints; }
    std::uint64_t checkpointInterval() const { return m_checkpointInterval; }

private:
    std::uint64_t packetCount() const { return m_packets.size() / kCdgPacketBytes; }
    // Applies packet `index` without moving m_nextPacket; marks the frame
    // dirty when it changed something.
    bool processPacket(std::uint64_t index);
    void applyNextPacket();
    void retainCheckpoint();
    void restoreCheckpoint(const CdgSeekCheckpoint& checkpoint);
    void resetFrame();
    // Marks what a changed packet touched: its tile, or the whole frame.
    void markChanged(std::span<const std::uint8_t> packet);
    void markWholeFrame();
    // Converts every pixel; needed after a palette load, a preset, a scroll
    // or a jump, which can change any pixel's colour.
    void updateRgba();
    // Converts only the tiles touched since the last conversion.
    void updateDirtyTiles();
    void finishConversion(bool differs);

    std::vector<CdgSeekCheckpoint> m_checkpoints;
    std::uint64_t m_checkpointInterval = kCdgDefaultCheckpointInterval;
    std::uint64_t m_frameVersion = 0;
    std::uint64_t m_contentPixels = 0;
    std::vector<std::uint8_t> m_packets;
    std::vector<std::uint8_t> m_screen;
    std::vector<std::uint8_t> m_scratch;
    std::vector<std::uint8_t> m_rgbaFrame;
    // The palette indices and colours m_rgbaFrame shows, with the number of
    // pixels of each index, so that a tile conversion can keep the content
    // count without counting the whole screen again.
    std::vector<std::uint8_t> m_shownScreen;
    std::array<std::uint32_t, 16> m_shownColours{};
    std::array<std::uint64_t, 16> m_indexCounts{};
    std::array<std::uint8_t, kCdgPaletteBytes> m_palette{};
    std::uint64_t m_nextPacket = 0;
    bool m_loaded = false;
    bool m_wholeFrameDirty = true;
    // Tiles changed since the last conversion, each listed once.
    std::vector<std::uint16_t> m_dirtyTiles;
    std::array<bool, kCdgTileRows * kCdgTileColumns> m_tileDirty{};
};

namespace detail {

// Reads a whole regular file of 1 to 64 MiB into `bytes` without following a
// symbolic link. False (and `bytes` empty) for anything else, a short read, or
// a size that differs after the read. `afterOpen`, when set, runs between
// opening and reading: the place where tests change the file under the reader.
bool readCdgFile(const std::string& pathUtf8, std::vector<std::uint8_t>& bytes,
                 const std::function<void()>& afterOpen);

} // namespace detail
} // namespace fenk::core
