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

LocalFrameAdmission admitLocalControlFrame(std::span<const std::uint8_t> buffer,
                                           std::uint64_t maximumBytes)
{
    LocalFrameAdmission frame{};
    if (!fenk_core_local_frame(buffer.data(), buffer.size(), maximumBytes, &frame)) {
        return LocalFrameAdmission{3, 0, 0, 0};
    }
    return frame;
}

bool convertIntegerPcm(std::span<const std::uint8_t> samples, PcmIntegerFormat format,
                       std::span<float> output)
{
    return fenk_core_pcm_convert(samples.data(), samples.size(),
                                 static_cast<std::uint32_t>(format), output.data(), output.size());
}

bool admitPcmBlock(const PcmAdmission& admission)
{
    FenkPlaxVerdict verdict{};
    fenk_core_pcm_block(&verdict, &admission);
    if (verdict.reason != 0) {
        recordPrimitiveFailure(PrimitiveTarget::PcmBlock, verdict.reason, 0, admission.byteCount, 0,
                               0);
        return false;
    }
    return true;
}

std::optional<std::uint64_t> admitAudioFrames(double sampleRate, double milliseconds,
                                              std::uint64_t minimumFrames,
                                              std::uint64_t maximumFrames)
{
    FenkPlaxVerdict verdict{};
    std::uint64_t frames = 0;
    fenk_core_audio_frames(&verdict, minimumFrames, maximumFrames, &frames, sampleRate,
                           milliseconds);
    if (verdict.reason != 0) {
        recordVerdict(PrimitiveTarget::AudioFrames, verdict, 0);
        return std::nullopt;
    }
    if (frames < minimumFrames || frames > maximumFrames) {
        recordPrimitiveFailure(PrimitiveTarget::AudioFrames,
                               static_cast<std::uint32_t>(PrimitiveReason::InvalidArgument), 0, 0,
                               maximumFrames, frames);
        return std::nullopt;
    }
    return frames;
}

} // namespace fenk::core
