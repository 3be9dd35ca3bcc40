// HTTP request framing on arbitrary buffers; the first two bytes choose
// small limits so that every outcome is reachable.

#include "core/primitives/extended_admission.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::uint64_t requestLimit = 64 + data[0] * 16;
    const std::uint64_t bodyLimit = data[1];
    const std::uint64_t targetLimit = data[1] % 2 ? UINT64_MAX : 32;
    const std::string_view buffer(reinterpret_cast<const char*>(data + 2), size - 2);
    const fenk::core::HttpFrameAdmission a =
        fenk::core::admitHttpFrame(buffer, requestLimit, bodyLimit, targetLimit);
    if (a.outcome == 1) {
        const std::string_view target = buffer.substr(a.targetOffset, a.targetBytes);
        if (a.frameBytes != buffer.size() || buffer.substr(a.headerEnd, 4) != "\r\n\r\n" ||
            target.empty() || target[0] != '/' || buffer[a.methodBytes] != ' ' ||
            a.frameBytes > requestLimit) {
            std::abort();
        }
    }
    return 0;
}
