#include "core/cdg/cdg_renderer.h"

#include "core/primitives/file_handles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fenk::core {
namespace {

using detail::UniqueFd;

constexpr const char* kPacketIndexOutOfRange = "CDG packet index";

// Files of up to this many packets keep the default interval.
constexpr std::uint64_t kDefaultIntervalPackets = kCdgMaxCheckpoints * kCdgDefaultCheckpointInterval;
// How often the checkpoint pass asks whether to stop, whatever the interval.
constexpr std::uint64_t kCancelPollPackets = 1500;

} // namespace

namespace detail {

bool readCdgFile(const std::string& pathUtf8, std::vector<std::uint8_t>& bytes,
                 const std::function<void()>& afterOpen)
{
    bytes.clear();
    // A NUL byte would silently cut the path short at the system call.
    if (pathUtf8.empty() || pathUtf8.find('\0') != std::string::npos) {
        return false;
    }
    const std::filesystem::path path(
        std::u8string(reinterpret_cast<const char8_t*>(pathUtf8.data()), pathUtf8.size()));
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    // O_NOFOLLOW closes the gap between the check above and the open; the
    // size is taken from the descriptor so it describes the file being read.
    // O_NONBLOCK keeps a FIFO swapped in after the check from blocking.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0) {
        return false;
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_size <= 0 ||
        static_cast<std::uint64_t>(opened.st_size) > kCdgMaxFileBytes) {
        return false;
    }
    const auto size = static_cast<std::size_t>(opened.st_size);
    if (afterOpen) {
        afterOpen();
    }
    bytes.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    struct stat after {};
    if (got != size || ::fstat(fd.get(), &after) != 0 || after.st_size != opened.st_size) {
        bytes.clear();
        return false;
    }
    return true;
}

} // namespace detail

CdgRenderer::CdgRenderer()
    : m_screen(kCdgScreenBytes, 0), m_scratch(kCdgScreenBytes, 0), m_rgbaFrame(kCdgRgbaBytes, 0),
      m_shownScreen(kCdgScreenBytes, 0)
{
    m_dirtyTiles.reserve(m_tileDirty.size());
}

bool CdgRenderer::load(const std::string& pathUtf8)
{
    clear();
    if (!detail::readCdgFile(pathUtf8, m_packets, {})) {
        clear();
        return false;
    }
    const std::uint64_t count = packetCount();
    if (count == 0) {
        clear();
        return false;
    }
    m_packets.resize(static_cast<std::size_t>(count * kCdgPacketBytes));
    resetFrame();
    m_loaded = true;
    m_checkpointInterval = count <= kDefaultIntervalPackets
                               ? kCdgDefaultCheckpointInterval
                               : (count + kCdgMaxCheckpoints - 1) / kCdgMaxCheckpoints;
    return true;
}

bool CdgRenderer::prepareSeekCheckpoints(const std::function<bool()>& cancel)
{
    if (!m_loaded) {
        return false;
    }
    resetFrame();
    bool completed = true;
    const std::uint64_t count = packetCount();
    while (m_nextPacket < count) {
        if (m_nextPacket % kCancelPollPackets == 0 && cancel && cancel()) {
            completed = false;
            break;
        }
        applyNextPacket();
    }
    if (cancel && cancel()) {
        completed = false;
    }
    resetFrame();
    render(0);
    return completed;
}

bool CdgRenderer::render(double seconds)
{
    if (!m_loaded) {
        return false;
    }
    if (!std::isfinite(seconds) || seconds < 0) {
        seconds = 0;
    }
    const std::uint64_t count = packetCount();
    std::uint64_t target = count;
    if (seconds < static_cast<double>(count) / static_cast<double>(kCdgPacketsPerSecond)) {
        const auto reached =
            static_cast<std::uint64_t>(std::floor(seconds * static_cast<double>(kCdgPacketsPerSecond)));
        target = std::min(reached + 1, count);
    }
    const auto after = std::upper_bound(
        m_checkpoints.begin(), m_checkpoints.end(), target,
        [](std::uint64_t packet, const CdgSeekCheckpoint& c) { return packet < c.packetIndex; });
    if (after == m_checkpoints.begin()) {
        if (target < m_nextPacket) {
            resetFrame();
        }
    } else {
        const CdgSeekCheckpoint& checkpoint = *(after - 1);
        if (target < m_nextPacket || m_nextPacket < checkpoint.packetIndex) {
            restoreCheckpoint(checkpoint);
        }
    }
    while (m_nextPacket < target) {
        applyNextPacket();
    }
    if (m_wholeFrameDirty) {
        updateRgba();
    } else if (!m_dirtyTiles.empty()) {
        updateDirtyTiles();
    }
    return true;
}

void CdgRenderer::clear()
{
    m_packets.clear();
    m_checkpoints.clear();
    resetFrame();
    m_loaded = false;
    updateRgba();
}

bool CdgRenderer::processPacket(std::uint64_t index)
{
    if (index >= packetCount()) {
        throw std::out_of_range(kPacketIndexOutOfRange);
    }
    const std::span<const std::uint8_t> packet(m_packets.data() + index * kCdgPacketBytes,
                                               kCdgPacketBytes);
    const bool changed = applyCdgPacket(packet, m_screen, m_palette, m_scratch);
    if (changed) {
        markChanged(packet);
    }
    return changed;
}

void CdgRenderer::applyNextPacket()
{
    processPacket(m_nextPacket);
    ++m_nextPacket;
    retainCheckpoint();
}

void CdgRenderer::retainCheckpoint()
{
    if (m_nextPacket % m_checkpointInterval != 0 || m_checkpoints.size() >= kCdgMaxCheckpoints ||
        (!m_checkpoints.empty() && m_checkpoints.back().packetIndex >= m_nextPacket)) {
        return;
    }
    m_checkpoints.push_back(CdgSeekCheckpoint{m_nextPacket, m_screen, m_palette});
}

void CdgRenderer::restoreCheckpoint(const CdgSeekCheckpoint& checkpoint)
{
    m_nextPacket = checkpoint.packetIndex;
    std::copy(checkpoint.screen.begin(), checkpoint.screen.end(), m_screen.begin());
    m_palette = checkpoint.palette;
    markWholeFrame();
}

void CdgRenderer::resetFrame()
{
    m_palette.fill(0);
    std::fill_n(m_palette.begin() + 3 * 15, 3, std::uint8_t{255});
    std::fill(m_screen.begin(), m_screen.end(), std::uint8_t{0});
    m_nextPacket = 0;
    markWholeFrame();
}

void CdgRenderer::markChanged(std::span<const std::uint8_t> packet)
{
    if (m_wholeFrameDirty) {
        return;
    }
    const std::optional<CdgTile> tile = cdgPacketTile(packet);
    if (!tile) {
        markWholeFrame();
        return;
    }
    // A tile packet that changed something lies inside the grid.
    const std::size_t index = tile->row * kCdgTileColumns + tile->column;
    if (tile->row >= kCdgTileRows || tile->column >= kCdgTileColumns) {
        markWholeFrame();
        return;
    }
    if (!m_tileDirty[index]) {
        m_tileDirty[index] = true;
        m_dirtyTiles.push_back(static_cast<std::uint16_t>(index));
    }
}

void CdgRenderer::markWholeFrame()
{
    m_wholeFrameDirty = true;
    for (const std::uint16_t index : m_dirtyTiles) {
        m_tileDirty[index] = false;
    }
    m_dirtyTiles.clear();
}

void CdgRenderer::updateRgba()
{
    // CD+G transparency is not supported: every colour is opaque.
    for (std::size_t i = 0; i < m_shownColours.size(); ++i) {
        const std::array<std::uint8_t, 4> rgba{m_palette[3 * i], m_palette[3 * i + 1],
                                               m_palette[3 * i + 2], 255};
        std::memcpy(&m_shownColours[i], rgba.data(), 4);
    }
    // Four histograms, so that long runs of one colour do not wait on the
    // same counter pixel after pixel.
    std::array<std::array<std::uint32_t, 16>, 4> histograms{};
    std::uint32_t differs = 0;
    std::uint8_t* out = m_rgbaFrame.data();
    const std::uint8_t* screen = m_screen.data();
    std::uint8_t* shown = m_shownScreen.data();
    for (std::size_t pixel = 0; pixel < kCdgScreenBytes; ++pixel, out += 4) {
        const std::uint8_t index = screen[pixel] & 0x0F;
        shown[pixel] = index;
        ++histograms[pixel & 3][index];
        const std::uint32_t colour = m_shownColours[index];
        std::uint32_t old;
        std::memcpy(&old, out, 4);
        differs |= old ^ colour;
        std::memcpy(out, &colour, 4);
    }
    m_indexCounts.fill(0);
    for (const auto& part : histograms) {
        for (std::size_t i = 0; i < m_indexCounts.size(); ++i) {
            m_indexCounts[i] += part[i];
        }
    }
    m_wholeFrameDirty = false;
    for (const std::uint16_t index : m_dirtyTiles) {
        m_tileDirty[index] = false;
    }
    m_dirtyTiles.clear();
    finishConversion(differs != 0);
}

void CdgRenderer::updateDirtyTiles()
{
    bool differs = false;
    for (const std::uint16_t tile : m_dirtyTiles) {
        m_tileDirty[tile] = false;
        const std::size_t top = (tile / kCdgTileColumns) * kCdgTileHeight;
        const std::size_t left = (tile % kCdgTileColumns) * kCdgTileWidth;
        for (std::size_t y = top; y < top + kCdgTileHeight; ++y) {
            const std::size_t first = y * kCdgWidth + left;
            for (std::size_t pixel = first; pixel < first + kCdgTileWidth; ++pixel) {
                const std::uint8_t index = m_screen[pixel] & 0x0F;
                const std::uint8_t old = m_shownScreen[pixel];
                if (index == old) {
                    continue;
                }
                m_shownScreen[pixel] = index;
                --m_indexCounts[old];
                ++m_indexCounts[index];
                if (m_shownColours[index] != m_shownColours[old]) {
                    std::memcpy(m_rgbaFrame.data() + 4 * pixel, &m_shownColours[index], 4);
                    differs = true;
                }
            }
        }
    }
    m_dirtyTiles.clear();
    finishConversion(differs);
}

void CdgRenderer::finishConversion(bool differs)
{
    // Entries that display the same colour count as one colour.
    std::uint64_t dominant = 0;
    for (std::size_t e = 0; e < m_shownColours.size(); ++e) {
        std::uint64_t same = 0;
        for (std::size_t j = 0; j < m_shownColours.size(); ++j) {
            if (m_shownColours[j] == m_shownColours[e]) {
                same += m_indexCounts[j];
            }
        }
        dominant = std::max(dominant, same);
    }
    m_contentPixels = kCdgScreenBytes - dominant;
    if (differs) {
        ++m_frameVersion;
    }
}

} // namespace fenk::core
