// The ASF header walk over arbitrary bytes: a header that parses renders back
// to exactly the bytes it came from, and its inspection never crashes.

#include "asf.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto header = fenk_tagloom::asf::parse(bytes, size);
    if (!header.ok())
        return 0;
    const auto rendered = fenk_tagloom::asf::render(header.value);
    if (!rendered.ok() || rendered.value != bytes)
        std::abort();
    (void)fenk_tagloom::asf::inspect(header.value);
    return 0;
}
