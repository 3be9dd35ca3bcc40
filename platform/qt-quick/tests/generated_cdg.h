#pragma once

// CD+G files written by the tests packet by packet: TV-graphics packets of
// command 9, an instruction and 16 data bytes, 300 packets a second.

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace fenk::qtquick::testing {

using CdgPacket = std::array<std::uint8_t, 24>;

inline constexpr int kCdgPacketsPerSecond = 300;
// One 30-fps frame lasts ten packets.
inline constexpr int kCdgPacketsPerFrame = 10;

inline CdgPacket cdgPacket(std::uint8_t instruction, std::initializer_list<std::uint8_t> data)
{
    CdgPacket p{};
    p[0] = 9;
    p[1] = instruction;
    std::size_t at = 4;
    for (const std::uint8_t byte : data)
        p[at++] = byte;
    return p;
}

// The whole screen in palette entry `colour`.
inline CdgPacket cdgClear(std::uint8_t colour) { return cdgPacket(1, {colour}); }

// Entries 1 red, 2 green and 3 blue; entry 0 stays black.
inline CdgPacket cdgColourTable() { return cdgPacket(30, {0x00, 0x00, 0x3C, 0x00, 0x03, 0x30, 0x00, 0x0F}); }

// A solid 6 x 12 tile of `colour` at tile `row` (0..17) and `column` (0..49).
inline CdgPacket cdgTile(std::uint8_t colour, std::uint8_t row, std::uint8_t column)
{
    CdgPacket p = cdgPacket(6, {0, colour, row, column});
    for (std::size_t line = 8; line < 20; ++line)
        p[line] = 0x3F;
    return p;
}

// `seconds` of graphics: a black screen with the colour table, then, from
// `blankSeconds` on, the first packet of every 30-fps frame paints one more
// red tile, row by row across the grid. Every other packet is empty. After
// twelve frames of tiles the picture holds 864 content pixels.
inline std::vector<CdgPacket> cdgTileStream(double seconds, double blankSeconds = 0.0)
{
    const auto count = static_cast<std::size_t>(seconds * kCdgPacketsPerSecond);
    const auto firstTile = static_cast<std::size_t>(blankSeconds * kCdgPacketsPerSecond);
    std::vector<CdgPacket> packets(count, CdgPacket{});
    if (count > 0)
        packets[0] = cdgClear(0);
    if (count > 1)
        packets[1] = cdgColourTable();
    std::size_t painted = 0;
    for (std::size_t at = firstTile; at < count; at += kCdgPacketsPerFrame) {
        if (at < 2)
            continue;
        const std::size_t cell = painted++ % (18 * 50);
        packets[at] = cdgTile(1, static_cast<std::uint8_t>(cell / 50), static_cast<std::uint8_t>(cell % 50));
    }
    return packets;
}

// Writes `packets` as `name` in `dir`; the path, or empty when it failed.
inline QString writeCdg(const QTemporaryDir& dir, const QString& name, const std::vector<CdgPacket>& packets)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    for (const CdgPacket& p : packets) {
        if (file.write(reinterpret_cast<const char*>(p.data()), static_cast<qint64>(p.size())) != 24)
            return QString();
    }
    return file.flush() ? path : QString();
}

} // namespace fenk::qtquick::testing
