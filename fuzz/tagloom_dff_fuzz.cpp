// The DSDIFF chunk walk over arbitrary file bytes through a read-only caller
// stream: it answers a source or one sentence, every chunk it lists lies
// inside the file, and a source always has an inspection document.

#include "dff.h"

#include "memory_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using fenk_fuzz::Memory;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Memory m{std::string(reinterpret_cast<const char*>(data), size), 0};
    fenk_tagloom::media::Stream stream{fenk_fuzz::memoryStream, &m, false};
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
