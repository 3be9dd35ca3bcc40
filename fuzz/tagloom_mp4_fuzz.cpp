// The MP4 box-tree check and item-list inspection over arbitrary bytes: the
// walk never crashes, refuses with one of its fixed sentences, and a tree it
// accepts is read and inspected without a fault.

#include "ilst.h"

#include "memory_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using fenk_fuzz::Memory;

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
    Memory memory{std::string(reinterpret_cast<const char*>(data), size), 0};
    fenk_tagloom::media::Stream stream{fenk_fuzz::memoryStream, &memory, false};
    auto result = fenk_tagloom::ilst::process(stream, nullptr);
    if (!result.ok() && !fixed(result.error))
        std::abort();
    if (result.ok() && (result.value["ok"] != true || result.value["raw"].size() > 512))
        std::abort();
    return 0;
}
