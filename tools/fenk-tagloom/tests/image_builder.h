#pragma once

// Minimal PNG and JPEG headers for the picture checks: only the bytes the
// checks read are meaningful.

#include "id3_builder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fenk_tagloom::testing {

// Signature and IHDR chunk, then `extra` zero bytes of image data.
inline std::string pngImage(std::uint32_t width, std::uint32_t height, std::size_t extra = 0)
{
    std::string out("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    out += bigEndianBytes(width) + bigEndianBytes(height);
    out += std::string("\x08\x06\0\0\0\0\0\0\0", 9);
    return out + std::string(extra, '\0');
}

// SOI, an APP0 segment, then a baseline frame header.
inline std::string jpegImage(std::uint16_t width, std::uint16_t height)
{
    std::string out = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'J', 'F'});
    out += bytes({0xFF, 0xC0, 0x00, 0x0B, 0x08, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 0x01, 0x11, 0x00, 0x00});
    return out + bytes({0xFF, 0xD9});
}

} // namespace fenk_tagloom::testing
