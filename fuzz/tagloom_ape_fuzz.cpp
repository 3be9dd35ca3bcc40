// The APEv2 reader over arbitrary stream bytes: reading never crashes, a tag
// that reads serialises to bytes that read back as the same items, and its
// inspection never crashes.

#include "ape.h"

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
    }
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace ape = fenk_tagloom::ape;
    Memory memory{std::string(reinterpret_cast<const char*>(data), size), 0};
    fenk_tagloom::media::Stream stream{callback, &memory, false};
    const auto located = ape::locate(stream);
    if (!located.ok())
        return 0;
    (void)ape::inspect(located.value.tag, fenk_tagloom::tags::FileKind::WavPack);
    Memory again{ape::serialise(located.value.tag), 0};
    fenk_tagloom::media::Stream second{callback, &again, false};
    const auto reread = ape::locate(second);
    if (!reread.ok() || reread.value.tag.items != located.value.tag.items ||
        (!located.value.tag.items.empty() && reread.value.tag.read_only != located.value.tag.read_only))
        std::abort();
    return 0;
}
