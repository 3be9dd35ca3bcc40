#include "core/cdg/cdg_packet.h"

#include "core/cdg/cdg_kernel.h"
#include "core/primitives/primitive_diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace fenk::core {
namespace {

using Packet = std::array<std::uint8_t, kCdgPacketBytes>;

Packet packet(std::uint8_t command, std::uint8_t instruction, std::initializer_list<std::uint8_t> data)
{
    Packet p{};
    p[0] = command;
    p[1] = instruction;
    std::copy(data.begin(), data.end(), p.begin() + 4);
    return p;
}

Packet tile(std::uint8_t instruction, std::uint8_t colour0, std::uint8_t colour1, std::uint8_t row,
            std::uint8_t column, std::uint8_t lineBits)
{
    Packet p = packet(9, instruction, {colour0, colour1, row, column});
    std::fill(p.begin() + 8, p.begin() + 20, lineBits);
    return p;
}

struct Screen {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kCdgScreenBytes, 0);
    std::vector<std::uint8_t> palette = std::vector<std::uint8_t>(kCdgPaletteBytes, 0);
    std::vector<std::uint8_t> scratch = std::vector<std::uint8_t>(kCdgScreenBytes, 0);

    bool apply(const Packet& p) { return applyCdgPacket(p, pixels, palette, scratch); }
    std::uint8_t& at(std::size_t x, std::size_t y) { return pixels[y * kCdgWidth + x]; }
    // Fills every pixel with a colour that depends on its position, so that
    // every move shows.
    void pattern()
    {
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<std::uint8_t>((i * 7 + i / kCdgWidth) % 16);
        }
    }
};

TEST(CdgPacket, OnlyTvGraphicsCommandsAreInterpreted)
{
    struct Case {
        const char* name;
        Packet p;
        bool changed;
    };
    const Case kCases[] = {
        {"command 9", packet(0x09, 1, {5}), true},
        {"command 0x49 is command 9", packet(0x49, 1, {5}), true},
        {"instruction 0x41 is instruction 1", packet(0x09, 0x41, {5}), true},
        {"command 8", packet(0x08, 1, {5}), false},
        {"zero packet", packet(0, 0, {}), false},
        {"unknown instruction 3", packet(0x09, 3, {5}), false},
        {"define transparent colour", packet(0x09, 28, {5, 5, 5}), false},
    };
    for (const Case& c : kCases) {
        Screen s;
        const bool changed = s.apply(c.p);
        EXPECT_EQ(changed, c.changed) << c.name;
        const auto fives = std::count(s.pixels.begin(), s.pixels.end(), 5);
        EXPECT_EQ(fives, c.changed ? 64800 : 0) << c.name;
        EXPECT_TRUE(std::all_of(s.palette.begin(), s.palette.end(), [](auto b) { return b == 0; }))
            << c.name;
    }
}

TEST(CdgPacket, MemoryAndBorderPreset)
{
    Screen s;
    EXPECT_TRUE(s.apply(packet(9, 1, {0x1A, 0x07})));
    EXPECT_EQ(std::count(s.pixels.begin(), s.pixels.end(), 10), 64800) << "low nibble only";

    EXPECT_TRUE(s.apply(packet(9, 2, {0x33})));
    EXPECT_EQ(s.at(6, 12), 10);
    EXPECT_EQ(s.at(293, 203), 10);
    EXPECT_EQ(s.at(5, 12), 3);
    EXPECT_EQ(s.at(294, 203), 3);
    EXPECT_EQ(s.at(150, 11), 3);
    EXPECT_EQ(s.at(150, 204), 3);
    EXPECT_EQ(s.at(0, 0), 3);
    EXPECT_EQ(s.at(299, 215), 3);
    EXPECT_EQ(std::count(s.pixels.begin(), s.pixels.end(), 10), 288 * 192) << "inner area untouched";
}

TEST(CdgPacket, TileBlocks)
{
    {
        Screen s;
        EXPECT_FALSE(s.apply(tile(6, 0, 15, 0, 50, 0x3F))) << "column 50";
        EXPECT_FALSE(s.apply(tile(6, 0, 15, 18, 0, 0x3F))) << "row 18";
        EXPECT_FALSE(s.apply(tile(38, 0, 15, 31, 10, 0x3F))) << "row 31";
        EXPECT_EQ(std::count(s.pixels.begin(), s.pixels.end(), 0), 64800);
    }
    {
        Screen s;
        EXPECT_TRUE(s.apply(tile(6, 0, 15, 17, 49, 0x3F)));
        for (std::size_t y = 0; y < kCdgHeight; ++y) {
            for (std::size_t x = 0; x < kCdgWidth; ++x) {
                const bool inside = x >= 294 && y >= 204;
                ASSERT_EQ(s.at(x, y), inside ? 15 : 0) << x << "," << y;
            }
        }
    }
    {
        Screen s;
        // The high bits of row and column are dropped: row 0x21 is 1, column 0x42 is 2.
        Packet p = tile(6, 0x12, 0xA7, 0x21, 0x42, 0);
        p[8] = 0xC0 | 0x21; // bits 6 and 7 ignored: pixels 0 and 5 set
        EXPECT_TRUE(s.apply(p));
        const std::uint8_t want[6] = {7, 2, 2, 2, 2, 7};
        for (std::size_t px = 0; px < 6; ++px) {
            EXPECT_EQ(s.at(12 + px, 12), want[px]) << "pixel " << px << ": low nibbles only";
            EXPECT_EQ(s.at(12 + px, 13), 2) << "second line all colour 0";
        }
    }
    {
        Screen s;
        s.pattern();
        const auto before = s.pixels;
        const Packet x = tile(38, 0x05, 0x3C, 4, 20, 0b101101);
        EXPECT_TRUE(s.apply(x));
        EXPECT_NE(s.pixels, before);
        EXPECT_EQ(s.at(120, 48), (before[48 * 300 + 120] ^ 0x0C) & 0x0F) << "XOR with colour 1";
        EXPECT_EQ(s.at(121, 48), (before[48 * 300 + 121] ^ 0x05) & 0x0F) << "XOR with colour 0";
        EXPECT_TRUE(s.apply(x));
        EXPECT_EQ(s.pixels, before) << "a second XOR restores the screen";
    }
}

TEST(CdgPacket, ScrollCopyWrapsAndScrollPresetFills)
{
    Screen s;
    s.pattern();
    const auto original = s.pixels;

    EXPECT_TRUE(s.apply(packet(9, 24, {0, 0x10, 0})));
    EXPECT_EQ(s.at(6, 0), original[0]) << "content moves right by 6";
    EXPECT_EQ(s.at(0, 0), original[294]) << "and wraps around";
    EXPECT_EQ(s.scratch, original) << "the scratch holds the screen before the scroll";
    EXPECT_TRUE(s.apply(packet(9, 24, {0, 0x2F, 0})));
    EXPECT_EQ(s.pixels, original) << "right then left restores";

    EXPECT_TRUE(s.apply(packet(9, 24, {0, 0, 0x10})));
    EXPECT_EQ(s.at(7, 12), original[7]) << "content moves down by 12";
    EXPECT_EQ(s.at(7, 0), original[204 * 300 + 7]) << "bottom rows wrap to the top";
    EXPECT_TRUE(s.apply(packet(9, 24, {0, 0, 0x20})));
    EXPECT_EQ(s.pixels, original) << "down then up restores";

    EXPECT_TRUE(s.apply(packet(9, 24, {0, 0x20, 0x10})));
    EXPECT_EQ(s.at(0, 0), original[204 * 300 + 6]) << "both directions wrap";
    EXPECT_EQ(s.at(294, 12), original[0]);

    s.pixels = original;
    EXPECT_TRUE(s.apply(packet(9, 20, {0x1B, 0, 0x20})));
    for (std::size_t x = 0; x < kCdgWidth; ++x) {
        ASSERT_EQ(s.at(x, 0), original[12 * 300 + x]) << "row 12 moves to row 0";
        for (std::size_t y = 204; y < kCdgHeight; ++y) {
            ASSERT_EQ(s.at(x, y), 11) << "uncovered rows take the colour";
        }
    }

    s.pixels = original;
    EXPECT_TRUE(s.apply(packet(9, 20, {0x04, 0x10, 0})));
    for (std::size_t y = 0; y < kCdgHeight; ++y) {
        for (std::size_t x = 0; x < 6; ++x) {
            ASSERT_EQ(s.at(x, y), 4) << "uncovered columns take the colour";
        }
        ASSERT_EQ(s.at(6, y), original[y * 300]);
    }

    s.pixels = original;
    EXPECT_TRUE(s.apply(packet(9, 20, {0x04, 0x20, 0x10})));
    EXPECT_EQ(s.at(0, 0), 4) << "source above the screen";
    EXPECT_EQ(s.at(299, 100), 4) << "source right of the screen";
    EXPECT_EQ(s.at(0, 12), original[6]);
}

TEST(CdgPacket, ScrollWithoutShiftChangesNothing)
{
    // Commands 0 and 3 request no shift; the fine offsets are ignored.
    for (const std::uint8_t h : {0x00, 0x3F, 0x0F}) {
        for (const std::uint8_t v : {0x00, 0x3F, 0x0F}) {
            for (const std::uint8_t instruction : {20, 24}) {
                Screen s;
                s.pattern();
                std::fill(s.scratch.begin(), s.scratch.end(), 0xEE);
                const auto pixels = s.pixels;
                EXPECT_FALSE(s.apply(packet(9, instruction, {0x07, h, v})));
                EXPECT_EQ(s.pixels, pixels);
                EXPECT_TRUE(std::all_of(s.scratch.begin(), s.scratch.end(),
                                        [](auto b) { return b == 0xEE; }))
                    << "the scratch is not touched";
            }
        }
    }
}

TEST(CdgPacket, ColourTables)
{
    Screen s;
    EXPECT_TRUE(s.apply(packet(9, 30, {0x3F, 0x3F, 0x16, 0x33, 0xC0, 0xC0})));
    const std::vector<std::uint8_t> low(s.palette.begin(), s.palette.begin() + 9);
    EXPECT_EQ(low, (std::vector<std::uint8_t>{255, 255, 255, 85, 187, 51, 0, 0, 0}))
        << "4-bit levels become 17 x n; the two top bits of each byte are ignored";

    std::fill(s.palette.begin(), s.palette.end(), 9);
    EXPECT_TRUE(s.apply(packet(9, 31, {})));
    EXPECT_TRUE(std::all_of(s.palette.begin() + 24, s.palette.end(), [](auto b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(s.palette.begin(), s.palette.begin() + 24, [](auto b) { return b == 9; }))
        << "entries 0-7 untouched";
    EXPECT_TRUE(std::all_of(s.pixels.begin(), s.pixels.end(), [](auto b) { return b == 0; }));
}

TEST(CdgPacket, WrapperRecordsAndThrowsOnAdmission)
{
    Screen s;
    const std::array<std::uint8_t, 23> shortPacket{};
    std::vector<std::uint8_t> joined(kCdgScreenBytes + kCdgPaletteBytes, 0);
    const Packet preset = packet(9, 1, {3});
    struct Case {
        const char* name;
        std::span<const std::uint8_t> packet;
        std::span<std::uint8_t> screen;
        std::span<std::uint8_t> palette;
        PrimitiveFailure want;
    };
    const Case kCases[] = {
        {"23-byte packet", shortPacket, s.pixels, s.palette, {38, 8, 0, 23, 24, 23, 0}},
        {"short screen", preset, std::span(s.pixels).first(64799), s.palette, {38, 8, 0, 24, 64800, 64799, 0}},
        {"long palette", preset, s.pixels, std::span(joined).first(49), {38, 8, 0, 24, 48, 49, 0}},
        {"screen overlaps palette", preset, std::span(joined).first(kCdgScreenBytes),
         std::span(joined).subspan(kCdgScreenBytes - 1, kCdgPaletteBytes), {38, 1, 0, 24, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        PrimitiveDiagnostics d;
        {
            PrimitiveDiagnosticScope scope(d);
            try {
                applyCdgPacket(c.packet, c.screen, c.palette, s.scratch);
                ADD_FAILURE() << c.name << ": no exception";
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "CDG packet buffer admission failed") << c.name;
            }
        }
        ASSERT_EQ(d.rejected, 1u) << c.name;
        EXPECT_EQ(d.first, c.want) << c.name;
    }
    EXPECT_TRUE(std::all_of(joined.begin(), joined.end(), [](auto b) { return b == 0; }))
        << "nothing is written on rejection";
}

TEST(CdgPacket, KernelAdmission)
{
    Screen s;
    const Packet p = packet(9, 1, {3});
    std::uint8_t changed = 7;
    FenkPlaxVerdict v{};

    fenk_core_cdg_packet(&v, p.data(), 24, s.pixels.data(), 64800, s.palette.data(), 48,
                         s.scratch.data(), 64801, &changed);
    EXPECT_EQ(v.reason, 8u);
    EXPECT_EQ(v.expected, 64800u);
    EXPECT_EQ(v.actual, 64801u) << "scratch size";

    for (int nulled = 0; nulled < 5; ++nulled) {
        fenk_core_cdg_packet(&v, nulled == 0 ? nullptr : p.data(), 24,
                             nulled == 1 ? nullptr : s.pixels.data(), 64800,
                             nulled == 2 ? nullptr : s.palette.data(), 48,
                             nulled == 3 ? nullptr : s.scratch.data(), 64800,
                             nulled == 4 ? nullptr : &changed);
        EXPECT_EQ(v.reason, 1u) << "null pointer " << nulled;
        EXPECT_EQ(v.offset + v.expected + v.actual, 0u);
    }

    fenk_core_cdg_packet(&v, p.data(), 24, s.pixels.data(), 64800, s.palette.data(), 48,
                         s.scratch.data(), 64800, &s.pixels[100]);
    EXPECT_EQ(v.reason, 1u) << "the flag inside the screen";
    fenk_core_cdg_packet(&v, s.scratch.data(), 24, s.pixels.data(), 64800, s.palette.data(), 48,
                         s.scratch.data(), 64800, &changed);
    EXPECT_EQ(v.reason, 1u) << "the packet inside the scratch";
    EXPECT_EQ(changed, 7) << "the flag is untouched on rejection";
    EXPECT_EQ(std::count(s.pixels.begin(), s.pixels.end(), 0), 64800);

    fenk_core_cdg_packet(&v, p.data(), 24, s.pixels.data(), 64800, s.palette.data(), 48,
                         s.scratch.data(), 64800, &changed);
    EXPECT_EQ(v.reason, 0u);
    EXPECT_EQ(changed, 1);
}

} // namespace
} // namespace fenk::core
