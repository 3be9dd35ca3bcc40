#include "core/api/bounded_input.h"

#include "core/text/text_kernel.h"

#include <cstdint>
#include <cstring>

namespace fenk::core {
namespace api {

std::optional<std::string_view> bounded_c_string(const char* text, std::size_t limit)
{
    if (text == nullptr) {
        return std::string_view();
    }
    // memchr stops at the first NUL, so a short text is read no further than
    // its terminator; an unterminated buffer is read for limit + 1 bytes only.
    const void* nul = std::memchr(text, '\0', limit + 1);
    if (nul == nullptr) {
        return std::nullopt;
    }
    return std::string_view(text, static_cast<std::size_t>(static_cast<const char*>(nul) - text));
}

} // namespace api

std::optional<std::string_view> boundedExternalPathString(const char* text)
{
    const std::optional<std::string_view> path = api::bounded_c_string(text, kBoundedPathLimit);
    if (!path) {
        return std::nullopt;
    }
    if (!fenk_core_utf8_valid(reinterpret_cast<const std::uint8_t*>(path->data()), path->size())) {
        return std::nullopt;
    }
    return path;
}

} // namespace fenk::core
