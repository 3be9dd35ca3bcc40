#include "extended_admission.h"

#include "kernel_call.h"
#include "primitive_diagnostics.h"

#include <stdexcept>

namespace fenk::core {

using detail::bytesOf;
using detail::recordVerdict;

HttpFrameAdmission admitHttpFrame(std::string_view buffer, std::uint64_t requestLimit,
                                  std::uint64_t bodyLimit, std::uint64_t targetLimit)
{
    FenkPlaxVerdict verdict{};
    HttpFrameAdmission frame{};
    fenk_core_http_frame(&verdict, bytesOf(buffer), buffer.size(), requestLimit, bodyLimit,
                         targetLimit, &frame);
    if (verdict.reason != 0) {
        recordVerdict(PrimitiveTarget::HttpFrame, verdict, buffer.size());
        throw std::invalid_argument("HTTP buffer admission failed");
    }
    switch (frame.outcome) {
    case 0:
        return frame;
    case 1:
        if (frame.frameBytes != buffer.size() || frame.headerEnd > buffer.size() ||
            buffer.size() - frame.headerEnd < 4 || frame.methodBytes > frame.headerEnd ||
            frame.targetOffset > frame.headerEnd ||
            frame.targetBytes > frame.headerEnd - frame.targetOffset) {
            throw std::runtime_error("Invalid HTTP admission ranges");
        }
        return frame;
    case 400:
    case 413:
    case 414:
        recordPrimitiveFailure(PrimitiveTarget::HttpFrame,
                               static_cast<std::uint32_t>(PrimitiveReason::InvalidContent), 0,
                               buffer.size(), 0, frame.outcome);
        return frame;
    default:
        throw std::runtime_error("Invalid HTTP admission outcome");
    }
}

} // namespace fenk::core
