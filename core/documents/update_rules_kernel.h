#pragma once

// Text rules shared by the update kernels: view checks, the two version
// shapes, the digest shape and the trailing line feed. Internal to the kernels.

#include "core/primitives/boundary_kernel.h"

#include <stddef.h>
#include <stdint.h>
#include <string_view>

namespace fenk_core_plax::update_records {

// A view below 2^63 bytes that does not wrap and is null only when empty.
inline bool valid(const uint8_t* data, uint64_t length)
{
    if (length >= (uint64_t{1} << 63) || (data == nullptr && length != 0)) {
        return false;
    }
    return reinterpret_cast<uintptr_t>(data) <= UINTPTR_MAX - length;
}

inline bool valid(const FenkPlaxTextView& view)
{
    return valid(view.data, view.length);
}

inline std::string_view text(const FenkPlaxTextView& view)
{
    return view.length == 0 ? std::string_view()
                            : std::string_view(reinterpret_cast<const char*>(view.data),
                                               static_cast<size_t>(view.length));
}

// The text without one trailing line feed.
inline std::string_view final_lf(std::string_view text)
{
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    return text;
}

// "1." and two dot-separated digit runs; `leadingZeros` admits "03".
inline bool versionShape(std::string_view text, bool leadingZeros)
{
    text = final_lf(text);
    if (text.size() < 2 || text[0] != '1' || text[1] != '.') {
        return false;
    }
    text.remove_prefix(2);
    for (int component = 0; component < 2; ++component) {
        size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
            ++digits;
        }
        if (digits == 0 || (!leadingZeros && digits > 1 && text[0] == '0')) {
            return false;
        }
        text.remove_prefix(digits);
        if (component == 0) {
            if (text.empty() || text[0] != '.') {
                return false;
            }
            text.remove_prefix(1);
        }
    }
    return text.empty();
}

inline bool version(std::string_view text)
{
    return versionShape(text, true);
}

// 64 lower-case hexadecimal digits, one trailing line feed allowed.
inline bool digest(std::string_view text)
{
    text = final_lf(text);
    if (text.size() != 64) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

} // namespace fenk_core_plax::update_records

namespace fenk_core_plax::update_artifacts {

// As a record version, but without leading zeros: the manifest's versions
// are compared as published, so "1.03.1" and "1.3.1" must not both exist.
inline bool version(std::string_view text)
{
    return update_records::versionShape(text, false);
}

} // namespace fenk_core_plax::update_artifacts
