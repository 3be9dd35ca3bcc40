#include "core/documents/profile_import.h"

#include <array>
#include <memory>

namespace fenk::core {
namespace {

constexpr std::uint64_t kLongestSentence = std::uint64_t{1} << 62;
constexpr std::size_t kMaxVenues = 100;

struct MessageFree {
    void operator()(FenkProfileMessage* message) const { fenk_core_profile_message_free(message); }
};

} // namespace

std::optional<std::u16string> profileSettingsError(std::span<const ProfileSchemaNode> nodes,
                                                   const ProfileSchemaContext& context,
                                                   std::u16string_view name)
{
    FenkProfileMessageOut out{nullptr, 0};
    const std::unique_ptr<FenkProfileMessage, MessageFree> message(fenk_core_profile_settings(
        nodes.data(), nodes.size(), &context, reinterpret_cast<const std::uint16_t*>(name.data()),
        name.size(), &out));
    if (!message || out.length >= kLongestSentence || (out.data == nullptr && out.length != 0)) {
        return std::nullopt;
    }
    return std::u16string(reinterpret_cast<const char16_t*>(out.data),
                          static_cast<std::size_t>(out.length));
}

std::uint32_t profileImportRootError(std::uint32_t rootFacts)
{
    return fenk_core_profile_import_root(rootFacts);
}

std::vector<std::uint64_t> profileVenueIndices(std::span<const std::uint8_t> venueFacts)
{
    std::array<std::uint64_t, kMaxVenues> indices{};
    const std::uint64_t count =
        fenk_core_profile_venues(venueFacts.data(), venueFacts.size(), indices.data(), indices.size());
    if (count > kMaxVenues) {
        return {};
    }
    return std::vector<std::uint64_t>(indices.begin(), indices.begin() + static_cast<std::ptrdiff_t>(count));
}

} // namespace fenk::core
