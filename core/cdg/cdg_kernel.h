#pragma once

// The CD+G packet interpreter: applies one 24-byte subcode packet to a
// caller-owned 300 x 216 screen of palette indices and a 16-entry palette.

#include "core/primitives/plax.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    FENK_CDG_PACKET_BYTES = 24,
    FENK_CDG_WIDTH = 300,
    FENK_CDG_HEIGHT = 216,
    FENK_CDG_SCREEN_BYTES = 64800,
    FENK_CDG_PALETTE_BYTES = 48,
};

// Interprets `packet` against `screen` and `palette`; `scratch` (screen-sized)
// is work space for scrolls. On acceptance `*changed` is 1 when the picture
// may have changed, else 0. On rejection (a wrong buffer size, a null or
// overlapping buffer) nothing is written but the verdict.
void fenk_core_cdg_packet(FenkPlaxVerdict* verdict, const uint8_t* packet, size_t packetLength,
                          uint8_t* screen, size_t screenLength, uint8_t* palette,
                          size_t paletteLength, uint8_t* scratch, size_t scratchLength,
                          uint8_t* changed);

// 1 when `packet` is a tile block (normal or XOR), with the tile's row
// (0..31) and column (0..63) as the packet gives them: such a packet changes
// at most that 6 x 12 tile, so a renderer may redraw only it. 0 for every
// other packet, a wrong length or a null argument.
int fenk_core_cdg_packet_tile(const uint8_t* packet, size_t packetLength, uint32_t* row,
                              uint32_t* column);

#ifdef __cplusplus
}
#endif
