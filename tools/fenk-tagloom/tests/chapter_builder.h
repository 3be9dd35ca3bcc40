#pragma once

// Builds CHAP and CTOC payloads byte by byte for the tests.

#include "id3_builder.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace fenk_tagloom::testing {

// prefix followed by the number in decimal; built by appending, which keeps
// g++ 12's -Wrestrict false positive on `"literal" + std::string` away.
inline std::string numbered(std::string prefix, int number)
{
    prefix += std::to_string(number);
    return prefix;
}

inline std::string chapPayload(std::string_view id, std::uint32_t start, std::uint32_t end, std::uint32_t startOffset,
                               std::uint32_t endOffset, std::string_view subframes = {})
{
    std::string out(id);
    out.push_back('\0');
    out += bigEndianBytes(start) + bigEndianBytes(end) + bigEndianBytes(startOffset) + bigEndianBytes(endOffset);
    return out + std::string(subframes);
}

inline std::string ctocPayload(std::string_view id, std::uint8_t flags, std::initializer_list<std::string_view> children,
                               std::string_view subframes = {})
{
    std::string out(id);
    out.push_back('\0');
    out.push_back(static_cast<char>(flags));
    out.push_back(static_cast<char>(children.size()));
    for (const auto child : children) {
        out += child;
        out.push_back('\0');
    }
    return out + std::string(subframes);
}

inline std::string titleSub(std::string_view text, int version = 4)
{
    return frame("TIT2", textPayload(text), version);
}

} // namespace fenk_tagloom::testing
