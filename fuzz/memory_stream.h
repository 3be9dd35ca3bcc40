#pragma once

// The caller stream the tag library's fuzz targets hand the media entry: a
// file held in memory that reads, writes, seeks, reports and changes its
// length like a file on disk.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace fenk_fuzz {

struct Memory {
    std::string data;
    std::uint64_t pos = 0;
};

inline std::int64_t memoryStream(void* user, int32_t op, uint64_t argument, unsigned char* buffer, size_t length)
{
    auto& m = *static_cast<Memory*>(user);
    switch (op) {
    case 0: {
        const std::size_t n = m.pos >= m.data.size() ? 0 : std::min<std::size_t>(length, m.data.size() - m.pos);
        std::memcpy(buffer, m.data.data() + m.pos, n);
        m.pos += n;
        return static_cast<std::int64_t>(n);
    }
    case 1:
        if (m.data.size() < m.pos + length)
            m.data.resize(m.pos + length);
        std::memcpy(m.data.data() + m.pos, buffer, length);
        m.pos += length;
        return static_cast<std::int64_t>(length);
    case 2: {
        const std::int64_t base = length == 0 ? 0 : length == 1 ? static_cast<std::int64_t>(m.data.size())
                                                                : static_cast<std::int64_t>(m.pos);
        const std::int64_t target = base + static_cast<std::int64_t>(argument);
        if (length > 2 || target < 0)
            return -1;
        m.pos = static_cast<std::uint64_t>(target);
        return target;
    }
    case 3:
        return static_cast<std::int64_t>(m.data.size());
    case 4:
        // Growth past 64 MiB is refused, as a full disk would.
        if (argument > 67'108'864)
            return -1;
        m.data.resize(argument);
        return 0;
    case 5:
        return 0;
    }
    return -1;
}

} // namespace fenk_fuzz
