#include "core/cdg/cdg_packet.h"

#include "core/primitives/kernel_call.h"
#include "core/cdg/cdg_kernel.h"
#include "core/primitives/primitive_diagnostics.h"

#include <stdexcept>

namespace fenk::core {
namespace {

constexpr const char* kAdmissionFailed = "CDG packet buffer admission failed";
constexpr const char* kInvalidChangeFlag = "invalid Plax CDG change flag";

static_assert(kCdgPacketBytes == FENK_CDG_PACKET_BYTES);
static_assert(kCdgScreenBytes == FENK_CDG_SCREEN_BYTES);
static_assert(kCdgPaletteBytes == FENK_CDG_PALETTE_BYTES);

} // namespace

bool applyCdgPacket(std::span<const std::uint8_t> packet, std::span<std::uint8_t> screen,
                    std::span<std::uint8_t> palette, std::span<std::uint8_t> scratch)
{
    FenkPlaxVerdict verdict{};
    std::uint8_t changed = 0;
    fenk_core_cdg_packet(&verdict, packet.data(), packet.size(), screen.data(), screen.size(),
                         palette.data(), palette.size(), scratch.data(), scratch.size(), &changed);
    if (verdict.reason != 0) {
        detail::recordVerdict(PrimitiveTarget::CdgPacket, verdict, packet.size());
        throw std::invalid_argument(kAdmissionFailed);
    }
    if (changed > 1) {
        throw std::runtime_error(kInvalidChangeFlag);
    }
    return changed == 1;
}

std::optional<CdgTile> cdgPacketTile(std::span<const std::uint8_t> packet)
{
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    if (fenk_core_cdg_packet_tile(packet.data(), packet.size(), &row, &column) != 1) {
        return std::nullopt;
    }
    return CdgTile{row, column};
}

} // namespace fenk::core
