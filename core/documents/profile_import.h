#pragma once

// The three questions the DJ-profile importer asks before it applies an
// imported document: is its root importable, which venues to import, and
// does one settings object obey the settings schema (answered with the
// sentence the operator sees). None of them records or throws; any thread.

#include "core/documents/profile_import_kernel.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::core {

using ProfileSchemaNode = FenkProfileSchemaNode;
using ProfileSchemaContext = FenkProfileSchemaContext;

// Empty optional: the node array itself was refused (the importer reports
// "Profile schema projection could not be admitted"); empty text: accepted;
// otherwise the rejection sentence. `name` is the settings object's place
// in the document, "settings" or "venues.N.settings".
std::optional<std::u16string> profileSettingsError(std::span<const ProfileSchemaNode> nodes,
                                                   const ProfileSchemaContext& context,
                                                   std::u16string_view name);

// 0 importable; 1 unsupported format; 2 own profile needed; 3 no profile
// data; 4 no saved settings.
std::uint32_t profileImportRootError(std::uint32_t rootFacts);

// Indices of the venues to import: objects with settings, at most the first 100.
std::vector<std::uint64_t> profileVenueIndices(std::span<const std::uint8_t> venueFacts);

} // namespace fenk::core
