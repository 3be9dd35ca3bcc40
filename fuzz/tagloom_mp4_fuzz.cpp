// The MP4 box-tree check and item-list inspection over arbitrary bytes: the
// walk never crashes, refuses with one of its fixed sentences, and a tree it
// accepts is read and inspected without a fault.

#include "ilst.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

struct Memory {
    std::string_view data;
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
    default:
        return -1;
    }
}

bool fixed(const std::string& error)
{
    namespace pf = fenk_tagloom::ilst::preflight;
    for (std::string_view known : {pf::kBounds, pf::kOutside, pf::kOneIlst, pf::kShortMeta, pf::kShortData,
                                   pf::kShortFreeform, fenk_tagloom::media::kShortRead,
                                   fenk_tagloom::ilst::kUnreadable, fenk_tagloom::ilst::kTooLarge,
                                   fenk_tagloom::ilst::kTooManyPictures})
        if (error == known)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Memory memory{std::string_view(reinterpret_cast<const char*>(data), size)};
    fenk_tagloom::media::Stream stream{callback, &memory, false};
    auto result = fenk_tagloom::ilst::process(stream, nullptr);
    if (!result.ok() && !fixed(result.error))
        std::abort();
    if (result.ok() && (result.value["ok"] != true || result.value["raw"].size() > 512))
        std::abort();
    return 0;
}
