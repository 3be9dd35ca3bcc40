#pragma once

// Pointer and range checks the flat kernels make on caller arguments before
// touching any byte: a caller passing a record inside its own input, or a
// range that wraps the address space, must be refused rather than trusted.

#include <cstddef>
#include <cstdint>

namespace fenk::kernels {

inline constexpr std::uint64_t kHalfRange = std::uint64_t{1} << 63;

// True when [pointer, pointer + bytes) does not fit below the top of memory.
inline bool rangeWraps(const void* pointer, std::uint64_t bytes) noexcept
{
    const auto start = reinterpret_cast<std::uintptr_t>(pointer);
    return bytes > UINTPTR_MAX - start;
}

// True when two non-empty ranges share at least one byte.
inline bool rangesOverlap(const void* a, std::uint64_t aBytes, const void* b,
                          std::uint64_t bBytes) noexcept
{
    if (a == nullptr || b == nullptr || aBytes == 0 || bBytes == 0) {
        return false;
    }
    const auto aStart = reinterpret_cast<std::uintptr_t>(a);
    const auto bStart = reinterpret_cast<std::uintptr_t>(b);
    return aStart < bStart + bBytes && bStart < aStart + aBytes;
}

// A pointer to a caller record: present, aligned, and not wrapping.
template <typename T>
bool recordUsable(const T* record) noexcept
{
    return record != nullptr && reinterpret_cast<std::uintptr_t>(record) % alignof(T) == 0 &&
           !rangeWraps(record, sizeof(T));
}

// An input byte range: a sane length, data present when non-empty, no wrap.
inline bool bytesUsable(const void* data, std::uint64_t length) noexcept
{
    return length < kHalfRange && (data != nullptr || length == 0) &&
           (data == nullptr || !rangeWraps(data, length));
}

} // namespace fenk::kernels
