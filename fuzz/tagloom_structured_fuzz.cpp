// Request documents in JSON or GCF: decoding never crashes, and whatever the
// codec hands out as exact GCF reads back to the same value.

#include "gcf.h"
#include "structured.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace structured = fenk_tagloom::structured;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto decoded = structured::decode_bounded(input, structured::kMaxOutputBytes);
    // The reader on its own, past the header check of the decoder.
    (void)fenk_tagloom::gcf::read(input);
    if (!decoded.ok())
        return 0;
    for (std::uint32_t format = 0; format <= 2; ++format) {
        const auto encoded = structured::encode(decoded.value, format);
        if (!encoded.ok())
            continue;
        const auto back = structured::decode_bounded(encoded.value, structured::kMaxOutputBytes);
        if (!back.ok() || !structured::equal(back.value, decoded.value))
            std::abort();
    }
    return 0;
}
