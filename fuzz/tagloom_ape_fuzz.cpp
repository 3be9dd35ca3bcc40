// The APEv2 reader over arbitrary stream bytes: reading never crashes, a tag
// that reads serialises to bytes that read back as the same items, and its
// inspection never crashes.

#include "ape.h"

#include "memory_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using fenk_fuzz::Memory;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace ape = fenk_tagloom::ape;
    Memory memory{std::string(reinterpret_cast<const char*>(data), size), 0};
    fenk_tagloom::media::Stream stream{fenk_fuzz::memoryStream, &memory, false};
    const auto located = ape::locate(stream);
    if (!located.ok())
        return 0;
    (void)ape::inspect(located.value.tag, fenk_tagloom::tags::FileKind::WavPack);
    Memory again{ape::serialise(located.value.tag), 0};
    fenk_tagloom::media::Stream second{fenk_fuzz::memoryStream, &again, false};
    const auto reread = ape::locate(second);
    if (!reread.ok() || reread.value.tag.items != located.value.tag.items ||
        (!located.value.tag.items.empty() && reread.value.tag.read_only != located.value.tag.read_only))
        std::abort();
    return 0;
}
