#pragma once

// Builds ID3v2 tags byte by byte for the tests.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace fenk_tagloom::testing {

inline std::string syncsafeBytes(std::uint32_t v)
{
    return {static_cast<char>((v >> 21) & 0x7F), static_cast<char>((v >> 14) & 0x7F),
            static_cast<char>((v >> 7) & 0x7F), static_cast<char>(v & 0x7F)};
}

inline std::string bigEndianBytes(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// One frame; the size is syncsafe for version 4 and plain for version 3.
inline std::string frame(std::string_view id, std::string_view payload, int version = 4, std::uint8_t status = 0,
                         std::uint8_t format = 0)
{
    const auto size = static_cast<std::uint32_t>(payload.size());
    std::string out(id);
    out += version == 4 ? syncsafeBytes(size) : bigEndianBytes(size);
    out.push_back(static_cast<char>(status));
    out.push_back(static_cast<char>(format));
    out += payload;
    return out;
}

inline std::string tagOf(int version, std::initializer_list<std::string> frames, std::size_t padding = 0,
                         std::uint8_t flags = 0)
{
    std::string body;
    for (const auto& f : frames)
        body += f;
    body.append(padding, '\0');
    std::string out = "ID3";
    out.push_back(static_cast<char>(version));
    out.push_back('\0');
    out.push_back(static_cast<char>(flags));
    out += syncsafeBytes(static_cast<std::uint32_t>(body.size()));
    return out + body;
}

// A text frame payload in encoding 3 (UTF-8) or 0 (Latin-1).
inline std::string textPayload(std::string_view text, char encoding = '\x03')
{
    std::string out(1, encoding);
    out += text;
    return out;
}

// An APIC payload in UTF-8: MIME type, picture type, description, image.
inline std::string apic(std::string_view mime, std::uint8_t type, std::string_view description,
                        std::string_view image)
{
    std::string out(1, '\x03');
    out += mime;
    out.push_back('\0');
    out.push_back(static_cast<char>(type));
    out += description;
    out.push_back('\0');
    out += image;
    return out;
}

inline std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (const int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

} // namespace fenk_tagloom::testing
