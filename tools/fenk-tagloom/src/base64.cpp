#include "base64.h"

#include <array>
#include <cstdint>

namespace fenk_tagloom::base64 {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Digit values by byte; -1 for every byte outside the alphabet.
constexpr std::array<std::int8_t, 256> kDigits = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}();

int valueOf(char c)
{
    return kDigits[static_cast<unsigned char>(c)];
}

} // namespace

// Both directions write through a pointer into a buffer sized up front:
// pictures run to several MiB, and one call per byte would dominate.
std::string encode(std::string_view bytes)
{
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char* o = out.data();
    std::size_t i = 0;
    for (; bytes.size() - i >= 3; i += 3, o += 4) {
        const std::uint32_t v = std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
        o[0] = kAlphabet[v >> 18 & 63];
        o[1] = kAlphabet[v >> 12 & 63];
        o[2] = kAlphabet[v >> 6 & 63];
        o[3] = kAlphabet[v & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        const std::uint32_t v = std::uint32_t{in[i]} << 16 | (left == 2 ? std::uint32_t{in[i + 1]} << 8 : 0);
        o[0] = kAlphabet[v >> 18 & 63];
        o[1] = kAlphabet[v >> 12 & 63];
        if (left == 2)
            o[2] = kAlphabet[v >> 6 & 63];
    }
    return out;
}

std::optional<std::string> decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t pads = 0;
    if (!text.empty() && text.back() == '=')
        pads = text[text.size() - 2] == '=' ? 2 : 1;
    std::string out(text.size() / 4 * 3 - pads, '\0');
    char* o = out.data();
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const std::size_t hidden = text.size() - i == 4 ? pads : 0;
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const int d = k < 4 - hidden ? valueOf(text[i + k]) : 0;
            if (d < 0)
                return std::nullopt;
            v = v << 6 | static_cast<std::uint32_t>(d);
        }
        // Bits that the padding hides must be zero, or two texts would decode
        // to the same bytes.
        if ((hidden == 1 && (v & 0xFF) != 0) || (hidden == 2 && (v & 0xFFFF) != 0))
            return std::nullopt;
        *o++ = static_cast<char>(v >> 16);
        if (hidden < 2)
            *o++ = static_cast<char>(v >> 8 & 0xFF);
        if (hidden < 1)
            *o++ = static_cast<char>(v & 0xFF);
    }
    return out;
}

} // namespace fenk_tagloom::base64
