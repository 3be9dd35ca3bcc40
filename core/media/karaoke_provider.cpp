#include "core/media/karaoke_provider.h"

#include "core/primitives/kernel_call.h"
#include "core/media/provider_kernel.h"

#include <stdexcept>

namespace fenk::core {
namespace {

constexpr std::size_t kCodeBuffer = 3;

const std::array<FenkPlaxTextView, karaokeProviderCatalog.size()>& catalogViews()
{
    static const auto views = [] {
        std::array<FenkPlaxTextView, karaokeProviderCatalog.size()> out{};
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = {detail::bytesOf(karaokeProviderCatalog[i].code),
                      karaokeProviderCatalog[i].code.size()};
        }
        return out;
    }();
    return views;
}

} // namespace

std::string normalizeKaraokeProvider(std::string_view text)
{
    FenkPlaxVerdict verdict{};
    std::uint8_t code[kCodeBuffer] = {};
    std::size_t length = 0;
    fenk_core_provider_code(&verdict, detail::bytesOf(text), text.size(), code, kCodeBuffer, &length);
    if (verdict.reason != 0) {
        detail::recordVerdict(PrimitiveTarget::KaraokeProvider, verdict, text.size());
        return {};
    }
    if (length > kCodeBuffer) {
        throw std::runtime_error("invalid Plax provider code length");
    }
    return std::string(reinterpret_cast<const char*>(code), length);
}

KaraokeProviderParts karaokeProviderFilenameParts(std::string_view stem)
{
    const auto& codes = catalogViews();
    FenkPlaxVerdict verdict{};
    std::uint8_t code[kCodeBuffer] = {};
    std::size_t offset = 0;
    std::size_t remaining = 0;
    std::size_t codeLength = 0;
    fenk_core_provider_filename(&verdict, detail::bytesOf(stem), stem.size(), codes.data(),
                                codes.size(), &offset, &remaining, code, kCodeBuffer, &codeLength);
    if (verdict.reason != 0) {
        detail::recordVerdict(PrimitiveTarget::KaraokeProviderFilename, verdict, stem.size());
        return {};
    }
    if (offset > stem.size() || remaining > stem.size() - offset || codeLength > kCodeBuffer) {
        throw std::runtime_error("invalid Plax provider filename ranges");
    }
    return {std::string(stem.substr(offset, remaining)),
            std::string(reinterpret_cast<const char*>(code), codeLength)};
}

} // namespace fenk::core
