// The DSDIFF chunk walk over arbitrary file bytes through a read-only caller
// stream: it answers a source or one sentence, every chunk it lists lies
// inside the file, and a source always has an inspection document.

#include "dff.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Memory {
    std::string data;
    std::uint64_t pos = 0;
};

std::int64_t callback(void* user, int32_t op, uint64_t argument, unsigned char* buffer, size_t length)
{
    auto& m = *static_cast<Memory*>(user);
    switch (op) {
    case 0: {
        const std::size_t n = m.pos >= m.data.size() ? 0 : std::min<std::size_t>(length, m.data.size() - m.pos);
        std::memcpy(buffer, m.data.data() + m.pos, n);
        m.pos += n;
        return static_cast<std::int64_t>(n);
    }
    case 2:
        if (length != 0)
            return -1;
        m.pos = argument;
        return static_cast<std::int64_t>(argument);
    case 3:
        return static_cast<std::int64_t>(m.data.size());
    }
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Memory m{std::string(reinterpret_cast<const char*>(data), size), 0};
    fenk_tagloom::media::Stream stream{callback, &m, false};
    const auto src = fenk_tagloom::dff::source(stream);
    if (!src.ok()) {
        if (src.error.empty())
            std::abort();
        return 0;
    }
    for (const auto& c : src.value.chunks)
        if (c.offset + c.extent() > size)
            std::abort();
    for (const auto& [offset, length] : src.value.frames)
        if (offset + length > size)
            std::abort();
    const auto document = fenk_tagloom::dff::model(src.value);
    if (document.ok() && document.value["format"] != "Dff")
        std::abort();
    return 0;
}
