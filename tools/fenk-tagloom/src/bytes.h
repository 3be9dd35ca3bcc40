#pragma once

// Fixed-width integers read from and written to byte strings, for the
// container modules of the metadata layer only. Readers assume the caller
// has checked that the bytes are there.

#include <cstdint>
#include <string>
#include <string_view>

namespace fenk_tagloom::bytes {

inline std::uint32_t u8(std::string_view b, std::size_t at)
{
    return static_cast<unsigned char>(b[at]);
}

inline std::uint32_t be16(std::string_view b, std::size_t at)
{
    return (u8(b, at) << 8) | u8(b, at + 1);
}

inline std::uint32_t be24(std::string_view b, std::size_t at)
{
    return (u8(b, at) << 16) | (u8(b, at + 1) << 8) | u8(b, at + 2);
}

inline std::uint32_t be32(std::string_view b, std::size_t at)
{
    return (be16(b, at) << 16) | be16(b, at + 2);
}

inline std::uint32_t le16(std::string_view b, std::size_t at)
{
    return u8(b, at) | (u8(b, at + 1) << 8);
}

inline std::uint32_t le32(std::string_view b, std::size_t at)
{
    return le16(b, at) | (le16(b, at + 2) << 16);
}

inline std::uint64_t le64(std::string_view b, std::size_t at)
{
    return le32(b, at) | (std::uint64_t{le32(b, at + 4)} << 32);
}

inline std::uint64_t be64(std::string_view b, std::size_t at)
{
    return (std::uint64_t{be32(b, at)} << 32) | be32(b, at + 4);
}

inline void put_be(std::string& out, std::uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline void put_le(std::string& out, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline void set_le32(std::string& b, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace fenk_tagloom::bytes
