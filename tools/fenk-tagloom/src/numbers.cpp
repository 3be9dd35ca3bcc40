#include "numbers.h"

#include <charconv>
#include <cstdint>

namespace fenk_tagloom::numbers {

namespace {

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// Sign of the decimal exponent of the first significant digit: true when the
// magnitude is at least 1.
bool atLeastOne(std::string_view text)
{
    std::size_t pos = text.empty() || text[0] != '-' ? 0 : 1;
    std::int64_t leading = 0;  // exponent of the first non-zero digit before the exponent part
    bool found = false;
    std::int64_t intDigits = 0;
    while (pos < text.size() && digit(text[pos])) {
        if (!found && text[pos] != '0') {
            found = true;
            leading = 0;
        }
        if (found)
            ++intDigits;
        ++pos;
    }
    if (found)
        leading = intDigits - 1;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        std::int64_t place = -1;
        while (pos < text.size() && digit(text[pos])) {
            if (!found && text[pos] != '0') {
                found = true;
                leading = place;
            }
            --place;
            ++pos;
        }
    }
    std::int64_t exponent = 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        bool negative = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            negative = text[pos] == '-';
            ++pos;
        }
        while (pos < text.size() && digit(text[pos])) {
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (text[pos] - '0');
            ++pos;
        }
        if (negative)
            exponent = -exponent;
    }
    return found && leading + exponent >= 0;
}

} // namespace

std::optional<double> finiteDouble(std::string_view text)
{
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc())
        return value;
    if (atLeastOne(text))
        return std::nullopt;
    return !text.empty() && text[0] == '-' ? -0.0 : 0.0;
}

bool isJsonNumber(std::string_view text)
{
    std::size_t pos = 0;
    if (pos < text.size() && text[pos] == '-')
        ++pos;
    if (pos >= text.size() || !digit(text[pos]))
        return false;
    if (text[pos] == '0') {
        ++pos;
    } else {
        while (pos < text.size() && digit(text[pos]))
            ++pos;
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        if (pos >= text.size() || !digit(text[pos]))
            return false;
        while (pos < text.size() && digit(text[pos]))
            ++pos;
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            ++pos;
        if (pos >= text.size() || !digit(text[pos]))
            return false;
        while (pos < text.size() && digit(text[pos]))
            ++pos;
    }
    return pos == text.size();
}

void appendHexByte(std::string& out, unsigned char byte)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0xF]);
}

} // namespace fenk_tagloom::numbers
