#include "core/primitives/extended_admission.h"

#include "core/primitives/kernel_call.h"
#include "core/primitives/primitive_diagnostics.h"

#include <algorithm>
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

namespace {

constexpr std::size_t kMaxOrderNodes = 100002;
constexpr std::uint64_t kPartnerNameLimitBytes = 1024;

FenkPlaxArchiveMember kernelMember(const ArchiveMemberFact& fact)
{
    return FenkPlaxArchiveMember{bytesOf(fact.name), fact.name.size(), fact.crc32, fact.bytes,
                                 fact.hasCrc32 ? 1u : 0u};
}

} // namespace

std::optional<std::vector<std::int32_t>> admitOrderGraph(std::span<const OrderNode> nodes)
{
    const std::size_t count = nodes.size();
    if (count == 0 || count > kMaxOrderNodes) {
        recordPrimitiveFailure(PrimitiveTarget::OrderGraph,
                               static_cast<std::uint32_t>(PrimitiveReason::BudgetExceeded), 0,
                               count, kMaxOrderNodes, count);
        return std::nullopt;
    }
    std::vector<std::int32_t> order(count - 1);
    std::vector<std::uint8_t> flags(count, 0);
    FenkPlaxVerdict verdict{};
    fenk_core_order_graph(&verdict, nodes.data(), count, order.data(), order.size(), flags.data(),
                          flags.size());
    if (verdict.reason != 0) {
        recordVerdict(PrimitiveTarget::OrderGraph, verdict, count);
        return std::nullopt;
    }
    // Re-walk the chain: an order that skips, repeats or invents a node
    // would corrupt the queue the undo history rebuilds from it.
    std::vector<bool> met(count, false);
    std::int32_t expected = nodes[0].next;
    for (const std::int32_t id : order) {
        const auto it = std::lower_bound(nodes.begin(), nodes.end(), id,
                                         [](const OrderNode& n, std::int32_t v) { return n.id < v; });
        if (id != expected || id < 1 || it == nodes.end() || it->id != id ||
            met[static_cast<std::size_t>(it - nodes.begin())]) {
            throw std::runtime_error("Invalid Plax order output");
        }
        met[static_cast<std::size_t>(it - nodes.begin())] = true;
        expected = it->next;
    }
    if (expected != 0) {
        throw std::runtime_error("Invalid Plax order tail");
    }
    return order;
}

bool admitPerformancePartners(std::int32_t ownerSingerId, std::span<const PartnerFact> slots,
                              PartnerAdmission admission)
{
    return fenk_core_partners(ownerSingerId, slots.data(), slots.size(),
                              static_cast<std::uint32_t>(admission), kPartnerNameLimitBytes);
}

bool admitArchiveIdentity(std::string_view archivePath, const ArchiveMemberFact& audio,
                          const ArchiveMemberFact& graphics, ArchiveAdmission admission,
                          bool wellFormed)
{
    const FenkPlaxArchiveIdentity identity{kernelMember(audio), kernelMember(graphics)};
    return fenk_core_archive_identity(bytesOf(archivePath), archivePath.size(), &identity,
                                      static_cast<std::uint32_t>(admission), wellFormed ? 1u : 0u);
}

} // namespace fenk::core
