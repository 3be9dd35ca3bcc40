// Request documents in JSON or GCF: decoding never crashes, and every decoded
// value goes through the codec's three formats as it must: GCF reads back to
// the same value unless it holds one of the values GCF cannot carry, and the
// automatic format picks the shorter exact form. Anything else aborts.

#include "gcf.h"
#include "gcf_exactness.h"
#include "structured.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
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
    const std::string fault = fenk_tagloom::testing::codecFault(decoded.value);
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
