// The irregular ID3v2 reader over arbitrary bytes: it answers a source or one
// sentence, never reads past its input, keeps one identifier and one note
// list per frame, and its exact copy is the input's first extent bytes.

#include "legacy.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto extent = fenk_tagloom::legacy::extent(data, size);
    const auto src = fenk_tagloom::legacy::source(data, size);
    if (src.ok()) {
        const auto& s = src.value;
        if (!extent.ok() || s.bytes.size() != extent.value || s.frame_ids.size() != s.tag.frames.size() ||
            s.frame_notes.size() != s.tag.frames.size() ||
            std::string_view(reinterpret_cast<const char*>(data), s.bytes.size()) != s.bytes)
            std::abort();
        const auto inspected = fenk_tagloom::legacy::inspect(data, size);
        if (!inspected.ok() || inspected.value["sourceFrameIds"].size() != s.frame_ids.size())
            std::abort();
    } else if (src.error.empty()) {
        std::abort();
    }
    const auto probe = fenk_tagloom::legacy::fenk_tagloom_legacy_extent(data, size < 10 ? size : 10);
    if (size >= 10 && extent.ok() && probe != static_cast<std::int64_t>(extent.value))
        std::abort();
    return 0;
}
