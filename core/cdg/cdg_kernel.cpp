#include "core/cdg/cdg_kernel.h"

#include "core/primitives/verdict.h"

#include <cstring>

namespace {

using namespace fenk::kernels::verdict;

enum Instruction : uint8_t {
    kMemoryPreset = 1,
    kBorderPreset = 2,
    kTileNormal = 6,
    kScrollPreset = 20,
    kScrollCopy = 24,
    kTransparentColour = 28,
    kLoadColoursLow = 30,
    kLoadColoursHigh = 31,
    kTileXor = 38,
};

constexpr uint8_t kTvGraphics = 9;
constexpr int kWidth = FENK_CDG_WIDTH;
constexpr int kHeight = FENK_CDG_HEIGHT;
constexpr int kTileWidth = 6;
constexpr int kTileHeight = 12;
constexpr int kLastTileColumn = 49;
constexpr int kBorderColumns = 6;
constexpr int kBorderRows = 12;

struct Range {
    uintptr_t begin;
    uintptr_t length;
};

// Compared as integers: the ranges come from unrelated objects.
bool overlaps(const Range& a, const Range& b)
{
    return a.begin < b.begin + b.length && b.begin < a.begin + a.length;
}

bool wraps(const Range& r)
{
    return r.begin + r.length < r.begin;
}

void fillRow(uint8_t* screen, int y, int from, int to, uint8_t colour)
{
    std::memset(screen + y * kWidth + from, colour, static_cast<size_t>(to - from));
}

void memoryPreset(uint8_t* screen, const uint8_t* data)
{
    std::memset(screen, data[0] & 0x0F, FENK_CDG_SCREEN_BYTES);
}

void borderPreset(uint8_t* screen, const uint8_t* data)
{
    const uint8_t colour = data[0] & 0x0F;
    for (int y = 0; y < kHeight; ++y) {
        if (y < kBorderRows || y >= kHeight - kBorderRows) {
            fillRow(screen, y, 0, kWidth, colour);
        } else {
            fillRow(screen, y, 0, kBorderColumns, colour);
            fillRow(screen, y, kWidth - kBorderColumns, kWidth, colour);
        }
    }
}

bool tileBlock(uint8_t* screen, const uint8_t* data, bool exclusiveOr)
{
    const uint8_t colour0 = data[0];
    const uint8_t colour1 = data[1];
    const int row = data[2] & 0x1F;
    const int column = data[3] & 0x3F;
    if (column > kLastTileColumn) {
        return false;
    }
    bool drawn = false;
    for (int line = 0; line < kTileHeight; ++line) {
        const int y = row * kTileHeight + line;
        if (y >= kHeight) {
            continue;
        }
        uint8_t* pixel = screen + y * kWidth + column * kTileWidth;
        const uint8_t bits = data[4 + line];
        for (int p = 0; p < kTileWidth; ++p) {
            const uint8_t source = ((bits >> (5 - p)) & 1) != 0 ? colour1 : colour0;
            pixel[p] = (exclusiveOr ? source ^ pixel[p] : source) & 0x0F;
        }
        drawn = true;
    }
    return drawn;
}

int contentShift(uint8_t command, int step)
{
    return command == 1 ? step : command == 2 ? -step : 0;
}

// Copies one row of the scratch into the screen shifted by dx; the columns
// left uncovered wrap around (copy) or take the colour (preset).
void shiftRow(uint8_t* out, const uint8_t* in, int dx, bool wrap, uint8_t colour)
{
    if (dx == 0) {
        std::memcpy(out, in, kWidth);
    } else if (dx > 0) {
        std::memcpy(out + dx, in, static_cast<size_t>(kWidth - dx));
        if (wrap) {
            std::memcpy(out, in + kWidth - dx, static_cast<size_t>(dx));
        } else {
            std::memset(out, colour, static_cast<size_t>(dx));
        }
    } else {
        const int d = -dx;
        std::memcpy(out, in + d, static_cast<size_t>(kWidth - d));
        if (wrap) {
            std::memcpy(out + kWidth - d, in, static_cast<size_t>(d));
        } else {
            std::memset(out + kWidth - d, colour, static_cast<size_t>(d));
        }
    }
}

bool scroll(uint8_t* screen, uint8_t* scratch, const uint8_t* data, bool wrap)
{
    const uint8_t colour = data[0] & 0x0F;
    const int dx = contentShift((data[1] >> 4) & 3, kTileWidth);
    const int dy = contentShift((data[2] >> 4) & 3, kTileHeight);
    if (dx == 0 && dy == 0) {
        return false;
    }
    std::memcpy(scratch, screen, FENK_CDG_SCREEN_BYTES);
    for (int y = 0; y < kHeight; ++y) {
        int source = y - dy;
        uint8_t* out = screen + y * kWidth;
        if (source < 0 || source >= kHeight) {
            if (!wrap) {
                std::memset(out, colour, kWidth);
                continue;
            }
            source = (source + kHeight) % kHeight;
        }
        shiftRow(out, scratch + source * kWidth, dx, wrap, colour);
    }
    return true;
}

void loadColours(uint8_t* palette, const uint8_t* data, int base)
{
    for (int i = 0; i < 8; ++i) {
        const uint8_t b0 = data[2 * i];
        const uint8_t b1 = data[2 * i + 1];
        uint8_t* entry = palette + 3 * (base + i);
        entry[0] = static_cast<uint8_t>(((b0 >> 2) & 0x0F) * 17);
        entry[1] = static_cast<uint8_t>((((b0 & 3) << 2) | ((b1 >> 4) & 3)) * 17);
        entry[2] = static_cast<uint8_t>((b1 & 0x0F) * 17);
    }
}

bool interpret(const uint8_t* packet, uint8_t* screen, uint8_t* palette, uint8_t* scratch)
{
    if ((packet[0] & 0x3F) != kTvGraphics) {
        return false;
    }
    const uint8_t* data = packet + 4;
    switch (packet[1] & 0x3F) {
    case kMemoryPreset:
        memoryPreset(screen, data);
        return true;
    case kBorderPreset:
        borderPreset(screen, data);
        return true;
    case kTileNormal:
        return tileBlock(screen, data, false);
    case kTileXor:
        return tileBlock(screen, data, true);
    case kScrollPreset:
        return scroll(screen, scratch, data, false);
    case kScrollCopy:
        return scroll(screen, scratch, data, true);
    case kLoadColoursLow:
        loadColours(palette, data, 0);
        return true;
    case kLoadColoursHigh:
        loadColours(palette, data, 8);
        return true;
    case kTransparentColour:
    default:
        // The transparent colour is not supported; other instructions are
        // not used by karaoke discs.
        return false;
    }
}

} // namespace

extern "C" {

void fenk_core_cdg_packet(FenkPlaxVerdict* verdict, const uint8_t* packet, size_t packetLength,
                          uint8_t* screen, size_t screenLength, uint8_t* palette,
                          size_t paletteLength, uint8_t* scratch, size_t scratchLength,
                          uint8_t* changed)
{
    if (verdict == nullptr) {
        return;
    }
    const struct {
        size_t given;
        size_t want;
    } kSizes[] = {
        {packetLength, FENK_CDG_PACKET_BYTES},
        {screenLength, FENK_CDG_SCREEN_BYTES},
        {paletteLength, FENK_CDG_PALETTE_BYTES},
        {scratchLength, FENK_CDG_SCREEN_BYTES},
    };
    for (const auto& size : kSizes) {
        if (size.given != size.want) {
            *verdict = FenkPlaxVerdict{kCapacityMismatch, 0, size.want, size.given};
            return;
        }
    }
    if (packet == nullptr || screen == nullptr || palette == nullptr || scratch == nullptr ||
        changed == nullptr) {
        *verdict = FenkPlaxVerdict{kInvalidArgument, 0, 0, 0};
        return;
    }
    const Range ranges[] = {
        {reinterpret_cast<uintptr_t>(packet), packetLength},
        {reinterpret_cast<uintptr_t>(screen), screenLength},
        {reinterpret_cast<uintptr_t>(palette), paletteLength},
        {reinterpret_cast<uintptr_t>(scratch), scratchLength},
        {reinterpret_cast<uintptr_t>(changed), 1},
    };
    for (size_t i = 0; i < 5; ++i) {
        bool bad = wraps(ranges[i]);
        for (size_t j = i + 1; j < 5 && !bad; ++j) {
            bad = overlaps(ranges[i], ranges[j]);
        }
        if (bad) {
            *verdict = FenkPlaxVerdict{kInvalidArgument, 0, 0, 0};
            return;
        }
    }
    *changed = interpret(packet, screen, palette, scratch) ? 1 : 0;
    *verdict = FenkPlaxVerdict{0, 0, 0, 0};
}

int fenk_core_cdg_packet_tile(const uint8_t* packet, size_t packetLength, uint32_t* row,
                              uint32_t* column)
{
    if (packet == nullptr || row == nullptr || column == nullptr ||
        packetLength != FENK_CDG_PACKET_BYTES || (packet[0] & 0x3F) != kTvGraphics) {
        return 0;
    }
    const uint8_t instruction = packet[1] & 0x3F;
    if (instruction != kTileNormal && instruction != kTileXor) {
        return 0;
    }
    *row = packet[4 + 2] & 0x1F;
    *column = packet[4 + 3] & 0x3F;
    return 1;
}

} // extern "C"
