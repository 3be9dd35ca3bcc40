#include "generation.h"

#include "providers.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace fenk_indexer {
namespace {

// The karaoke providers a file name may name in brackets; a bracketed text
// that is no catalogue code is part of the title.
constexpr std::array<std::string_view, 37> kProviderCatalogue = {
    "SC",  "SF",  "CB",  "DK",  "SBI", "ZM",  "MRE", "KV",  "KF",  "SYB", "PS",  "JT",  "PHM",
    "THM", "MM",  "LG",  "SGB", "PIO", "PR",  "EZK", "ASK", "STS", "CKA", "KKN", "STW", "SKG",
    "KCD", "SRY", "SIG", "TJ",  "KY",  "DAM", "JOY", "MAG", "KMD", "SAT", "BKD"};

namespace messages {
constexpr std::string_view kInvalidPointer = "invalid current index pointer";
}  // namespace messages

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Length of the Unicode white-space character that `text` begins with (or,
// without `front`, ends with); 0 when there is none.
std::size_t unicodeSpaceAt(std::string_view text, bool front)
{
    static constexpr std::array<std::string_view, 25> kSpaces = {
        "\t", "\n", "\v", "\f", "\r", " ", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
        "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
        "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
        "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
        "\xE3\x80\x80"};
    for (const std::string_view space : kSpaces) {
        const bool at = front ? text.substr(0, space.size()) == space
                              : text.size() >= space.size() && text.substr(text.size() - space.size()) == space;
        if (at) {
            return space.size();
        }
    }
    return 0;
}

std::string_view unicodeTrimmed(std::string_view text)
{
    while (const std::size_t n = unicodeSpaceAt(text, true)) {
        text.remove_prefix(n);
    }
    while (const std::size_t n = unicodeSpaceAt(text, false)) {
        text.remove_suffix(n);
    }
    return text;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::string tsv_escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::string tsv_unescape(std::string_view stored) { return generation_tsv::decode(stored); }

namespace generation_tsv {

std::string decode(std::string_view stored)
{
    std::string out;
    out.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const char c = stored[i];
        if (c != '\\' || i + 1 == stored.size()) {
            out.push_back(c);
            continue;
        }
        const char next = stored[++i];
        switch (next) {
        case '\\': out.push_back('\\'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        default:
            out.push_back('\\');
            out.push_back(next);
        }
    }
    return out;
}

std::uint64_t decoded_len(std::string_view stored)
{
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\\' && i + 1 < stored.size()) {
            const char next = stored[++i];
            length += (next == '\\' || next == 'n' || next == 'r' || next == 't') ? 1 : 2;
        } else {
            ++length;
        }
    }
    return length;
}

}  // namespace generation_tsv

Result<std::string> parseCurrentPointer(std::string_view text)
{
    constexpr std::string_view kPrefix = "generations/";
    const std::string_view pointer = trimmed(text);
    if (pointer.size() <= kPrefix.size() || pointer.substr(0, kPrefix.size()) != kPrefix) {
        return failure(std::string(messages::kInvalidPointer));
    }
    for (const char c : pointer.substr(kPrefix.size())) {
        if (c < '0' || c > '9') {
            return failure(std::string(messages::kInvalidPointer));
        }
    }
    return std::string(pointer);
}

std::string providerCode(std::string_view text)
{
    // The tag library's rule, so a code read from tags, from a track table
    // and by the application has one normal form.
    return fenk_tagloom::providers::normalize(text).value_or(std::string());
}

std::string fileNameProvider(std::string_view stem)
{
    const std::string_view name = unicodeTrimmed(stem);
    const std::size_t open = name.find('[');
    const std::size_t close = name.find(']');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open ||
        std::count(name.begin(), name.end(), '[') != 1 || std::count(name.begin(), name.end(), ']') != 1) {
        return std::string();
    }
    if (open != 0 && close + 1 != name.size()) {
        return std::string();
    }
    std::string code = providerCode(name.substr(open + 1, close - open - 1));
    if (std::find(kProviderCatalogue.begin(), kProviderCatalogue.end(), code) == kProviderCatalogue.end()) {
        return std::string();
    }
    const std::string rest = std::string(name.substr(0, open)) + std::string(name.substr(close + 1));
    if (unicodeTrimmed(rest).empty()) {
        return std::string();
    }
    return code;
}

}  // namespace fenk_indexer
