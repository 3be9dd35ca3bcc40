#include "generation.h"

#include "core/media/karaoke_provider.h"

#include "providers.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace fenk_indexer {
namespace {

namespace messages {
constexpr std::string_view kInvalidPointer = "invalid current index pointer";
}  // namespace messages

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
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
    // The core's rule and catalogue, so the application and the index agree
    // on which file names carry a code.
    return fenk::core::karaokeProviderFilenameParts(stem).code;
}

}  // namespace fenk_indexer
