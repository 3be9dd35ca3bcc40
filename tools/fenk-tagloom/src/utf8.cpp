#include "utf8.h"

#include <cstdint>
#include <cstring>

namespace fenk_tagloom::utf8 {

namespace {

bool continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::optional<Fault> findFault(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t pos = 0;
    while (pos < size) {
        const unsigned char first = data[pos];
        if (first < 0x80) {
            ++pos;
            // Names, keys and table rows are mostly ASCII: skip eight such
            // bytes at a time.
            std::uint64_t word = 0;
            while (size - pos >= sizeof word) {
                std::memcpy(&word, data + pos, sizeof word);
                if ((word & 0x8080808080808080ull) != 0)
                    break;
                pos += sizeof word;
            }
            continue;
        }
        const std::size_t start = pos;
        std::size_t width = 0;
        if (first >= 0xC2 && first <= 0xDF)
            width = 2;
        else if (first >= 0xE0 && first <= 0xEF)
            width = 3;
        else if (first >= 0xF0 && first <= 0xF4)
            width = 4;
        else
            return Fault{start, 1};
        if (size - start < 2)
            return Fault{start, 0};
        const unsigned char second = data[start + 1];
        bool secondOk = continuation(second);
        if (width == 3) {
            if (first == 0xE0)
                secondOk = second >= 0xA0 && second <= 0xBF;
            else if (first == 0xED)
                secondOk = second >= 0x80 && second <= 0x9F;
        } else if (width == 4) {
            if (first == 0xF0)
                secondOk = second >= 0x90 && second <= 0xBF;
            else if (first == 0xF4)
                secondOk = second >= 0x80 && second <= 0x8F;
        }
        if (!secondOk)
            return Fault{start, 1};
        for (std::size_t k = 2; k < width; ++k) {
            if (size - start <= k)
                return Fault{start, 0};
            if (!continuation(data[start + k]))
                return Fault{start, k};
        }
        pos = start + width;
    }
    return std::nullopt;
}

std::string faultMessage(const Fault& fault)
{
    if (fault.length == 0)
        return "incomplete utf-8 byte sequence from index " + std::to_string(fault.index);
    return "invalid utf-8 sequence of " + std::to_string(fault.length) + " bytes from index "
         + std::to_string(fault.index);
}

char32_t next(std::string_view text, std::size_t& pos)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[pos + k]); };
    const unsigned char first = byte(0);
    char32_t cp = 0;
    std::size_t width = 1;
    if (first < 0x80) {
        cp = first;
    } else if (first < 0xE0) {
        cp = first & 0x1F;
        width = 2;
    } else if (first < 0xF0) {
        cp = first & 0x0F;
        width = 3;
    } else {
        cp = first & 0x07;
        width = 4;
    }
    for (std::size_t k = 1; k < width && pos + k < text.size(); ++k)
        cp = (cp << 6) | (byte(k) & 0x3F);
    pos += width;
    return cp;
}

void append(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string_view prefix(std::string_view text, std::size_t count)
{
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n)
        next(text, pos);
    return text.substr(0, pos);
}

void appendUtf16Le(std::string& out, std::string_view text)
{
    const auto unit = [&](std::uint32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t cp = next(text, pos);
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
}

bool isSpace(char32_t cp)
{
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680
        || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F
        || cp == 0x205F || cp == 0x3000;
}

bool asciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::size_t leadingSpace(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t probe = pos;
        if (!isSpace(next(text, probe)))
            break;
        pos = probe;
    }
    return pos;
}

std::string_view trimSpace(std::string_view text)
{
    text.remove_prefix(leadingSpace(text));
    std::size_t end = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!isSpace(next(text, pos)))
            end = pos;
    }
    return text.substr(0, end);
}

std::vector<std::string_view> spaceTokens(std::string_view text)
{
    std::vector<std::string_view> tokens;
    std::size_t pos = 0;
    while (pos < text.size()) {
        pos += leadingSpace(text.substr(pos));
        if (pos >= text.size())
            break;
        std::size_t end = pos;
        while (end < text.size()) {
            std::size_t probe = end;
            if (isSpace(next(text, probe)))
                break;
            end = probe;
        }
        tokens.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return tokens;
}

} // namespace fenk_tagloom::utf8
