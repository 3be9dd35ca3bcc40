#pragma once

// Consistency rules for persisted event documents: whether an event recovery
// document may be relied on, and how a native Mac session converts into an
// event. The caller reduces each document to fixed-width facts; nothing here
// records a primitive failure or throws.

#include "core/documents/persisted_events_kernel.h"

#include <cstdint>
#include <span>

namespace fenk::core {

using PersistedSingerFact = FenkPersistedSingerFact;
using RecoveryDocumentFact = FenkRecoveryDocumentFact;
using RecoveryPartnerFact = FenkRecoveryPartnerFact;
using RecoveryEntryFact = FenkRecoveryEntryFact;
using LegacySessionFact = FenkLegacySessionFact;
using LegacyEntryFact = FenkLegacyEntryFact;
using LegacyPlan = FenkLegacyPlan;

// Bits of the fact records' flag words. They are part of the kernels' flat
// interface: never renumber.
namespace singer_flags {
inline constexpr std::uint32_t kIsObject = 1u << 0;
}

namespace archive_flags {
inline constexpr std::uint32_t kArchivePresent = 1u << 0;
inline constexpr std::uint32_t kArchiveIsObject = 1u << 1;
inline constexpr std::uint32_t kArchiveNotEmpty = 1u << 2;
inline constexpr std::uint32_t kArchivePathIsText = 1u << 3;
inline constexpr std::uint32_t kArchivePathMatchesCurrent = 1u << 4;
inline constexpr std::uint32_t kArchivePathIsZip = 1u << 5;
inline constexpr std::uint32_t kArchiveMembersValid = 1u << 6;
inline constexpr std::uint32_t kArchiveMembersMatch = 1u << 7;
} // namespace archive_flags

namespace entry_flags {
inline constexpr std::uint32_t kIsObject = 1u << 0;
inline constexpr std::uint32_t kHasPath = 1u << 1;
inline constexpr std::uint32_t kHasArchiveMembers = 1u << 2;
inline constexpr std::uint32_t kPathIsZip = 1u << 3;
inline constexpr std::uint32_t kArchiveMembersValid = 1u << 4;
inline constexpr std::uint32_t kHasPartners = 1u << 5;
inline constexpr std::uint32_t kPartnersIsList = 1u << 6;
inline constexpr std::uint32_t kHasProvider = 1u << 7;
inline constexpr std::uint32_t kProviderIsText = 1u << 8;
inline constexpr std::uint32_t kIsHistory = 1u << 9;
} // namespace entry_flags

namespace partner_flags {
inline constexpr std::uint32_t kIsObject = 1u << 0;
inline constexpr std::uint32_t kSingerIdIsNumber = 1u << 1;
inline constexpr std::uint32_t kSingerIsText = 1u << 2;
inline constexpr std::uint32_t kSingerNotBlank = 1u << 3;
} // namespace partner_flags

namespace legacy_flags {
inline constexpr std::uint32_t kMediaFolderEmpty = 1u << 0;
inline constexpr std::uint32_t kMediaFolderAbsolute = 1u << 1;
inline constexpr std::uint32_t kPositionIsNumber = 1u << 2;
inline constexpr std::uint32_t kMusicVolumeIsNumber = 1u << 3;
inline constexpr std::uint32_t kFillerVolumeIsNumber = 1u << 4;
inline constexpr std::uint32_t kCurrentNotObject = 1u << 5;
} // namespace legacy_flags

namespace legacy_lists {
inline constexpr std::uint32_t kSingers = 1u << 0;
inline constexpr std::uint32_t kQueue = 1u << 1;
inline constexpr std::uint32_t kHistory = 1u << 2;
inline constexpr std::uint32_t kFillerTracks = 1u << 3;
} // namespace legacy_lists

namespace legacy_entry_flags {
inline constexpr std::uint32_t kIsHistory = 1u << 0;
inline constexpr std::uint32_t kHasSongPath = 1u << 1;
inline constexpr std::uint32_t kSongPathAbsolute = 1u << 2;
inline constexpr std::uint32_t kHasRelativePath = 1u << 3;
inline constexpr std::uint32_t kRelativePathNotEmpty = 1u << 4;
inline constexpr std::uint32_t kRelativePathIsRelative = 1u << 5;
inline constexpr std::uint32_t kRelativePathNoParent = 1u << 6;
inline constexpr std::uint32_t kMediaFolderNotEmpty = 1u << 7;
inline constexpr std::uint32_t kRelativePathMatches = 1u << 8;
} // namespace legacy_entry_flags

// Entries are all queue entries, then all history entries, then the current
// entry when there is one. Any thread.
bool admitRecoveryDocument(const RecoveryDocumentFact& document,
                           std::span<const PersistedSingerFact> singers,
                           std::span<const RecoveryEntryFact> entries);

// Code 0 (convert, with the position in milliseconds) or the first thing
// wrong (1..12). A refused argument set plans code 7 with 0 ms. Any thread.
LegacyPlan planLegacySession(const LegacySessionFact& session,
                             std::span<const PersistedSingerFact> singers,
                             std::span<const LegacyEntryFact> entries);

} // namespace fenk::core
