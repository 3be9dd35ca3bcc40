#include "core/documents/persisted_events_kernel.h"

#include "core/media/provider_kernel.h"
#include "core/text/text_kernel.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_set>

namespace {

// Bit numbers of the flag words; shared with every caller of the kernels.
constexpr uint32_t kSingerIsObject = 1u << 0;

constexpr uint32_t kArchivePresent = 1u << 0;
constexpr uint32_t kArchiveIsObject = 1u << 1;
constexpr uint32_t kArchiveNotEmpty = 1u << 2;
constexpr uint32_t kArchiveConsistent = 0x1Fu << 3; // path is text, matches, is .zip, members valid and match

constexpr uint32_t kEntryIsObject = 1u << 0;
constexpr uint32_t kEntryHasPath = 1u << 1;
constexpr uint32_t kEntryHasArchiveMembers = 1u << 2;
constexpr uint32_t kEntryPathIsZip = 1u << 3;
constexpr uint32_t kEntryArchiveMembersValid = 1u << 4;
constexpr uint32_t kEntryHasPartners = 1u << 5;
constexpr uint32_t kEntryPartnersIsList = 1u << 6;
constexpr uint32_t kEntryHasProvider = 1u << 7;
constexpr uint32_t kEntryProviderIsText = 1u << 8;
constexpr uint32_t kEntryIsHistory = 1u << 9;

constexpr uint32_t kPartnerComplete = 0xFu; // object, numeric id, text name, name not blank

constexpr uint32_t kLegacyMediaFolderEmpty = 1u << 0;
constexpr uint32_t kLegacyMediaFolderAbsolute = 1u << 1;
constexpr uint32_t kLegacyPositionIsNumber = 1u << 2;
constexpr uint32_t kLegacyMusicVolumeIsNumber = 1u << 3;
constexpr uint32_t kLegacyFillerVolumeIsNumber = 1u << 4;
constexpr uint32_t kLegacyCurrentNotObject = 1u << 5;

constexpr uint32_t kLegacyEntryIsHistory = 1u << 0;
constexpr uint32_t kLegacyEntryHasSongPath = 1u << 1;
constexpr uint32_t kLegacyEntrySongPathAbsolute = 1u << 2;
constexpr uint32_t kLegacyEntryHasRelativePath = 1u << 3;
constexpr uint32_t kLegacyEntryRelativePathSound = 0x1Fu << 4; // not empty, relative, no "..", folder set, matches

// Limits of a recovery document: a long night's queue and history, with
// room for one current entry.
constexpr uint64_t kMaxSingers = 10000;
constexpr uint64_t kMaxListEntries = 100000;
constexpr uint64_t kMaxEntries = 2 * kMaxListEntries + 1;
constexpr uint64_t kMaxMediaFolderBytes = 131072;
constexpr uint64_t kMaxNameBytes = 1024;
constexpr uint64_t kMaxPartners = 4;
constexpr uint32_t kMaxProviderUnits = 3;
constexpr uint32_t kProviderCapacity = 12;

template <typename T>
bool admitArray(const T* data, uint64_t count)
{
    if (count == 0) {
        return data == nullptr || reinterpret_cast<uintptr_t>(data) % alignof(T) == 0;
    }
    if (data == nullptr || reinterpret_cast<uintptr_t>(data) % alignof(T) != 0 ||
        count > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / sizeof(T)) {
        return false;
    }
    const uint64_t bytes = count * sizeof(T);
    return reinterpret_cast<uintptr_t>(data) <= std::numeric_limits<uintptr_t>::max() - bytes;
}

template <typename T>
bool admitRecord(const T* record)
{
    return record != nullptr && reinterpret_cast<uintptr_t>(record) % alignof(T) == 0;
}

template <typename A, typename B>
bool overlaps(const A* a, uint64_t aCount, const B* b, uint64_t bCount)
{
    if (a == nullptr || b == nullptr || aCount == 0 || bCount == 0) {
        return false;
    }
    const uintptr_t aStart = reinterpret_cast<uintptr_t>(a);
    const uintptr_t bStart = reinterpret_cast<uintptr_t>(b);
    return aStart < bStart + bCount * sizeof(B) && bStart < aStart + aCount * sizeof(A);
}

// A provider code has a normal form when, trimmed of Unicode white space, it
// is one to three ASCII letters or digits: the rule of the provider catalogue.
bool providerHasNormalForm(const uint8_t* data, size_t length)
{
    uint8_t code[fenk_core_plax::provider::kMaxCodeBytes];
    const std::string_view text(reinterpret_cast<const char*>(data), length);
    return fenk_core_plax::provider::normalize(text, code) != 0;
}

bool providerAdmissible(const FenkRecoveryEntryFact& entry)
{
    if ((entry.flags & kEntryProviderIsText) == 0 || entry.providerLength > kMaxProviderUnits ||
        entry.providerBytes > kProviderCapacity) {
        return false;
    }
    if (entry.providerBytes == 0) {
        return true;
    }
    return fenk_core_plax::text::utf8_valid_prefix(entry.provider, entry.providerBytes) ==
               entry.providerBytes &&
           providerHasNormalForm(entry.provider, entry.providerBytes);
}

bool partnersAdmissible(const FenkRecoveryEntryFact& entry, bool history,
                        const std::unordered_set<int32_t>& singers)
{
    if ((entry.flags & kEntryPartnersIsList) == 0 || entry.partnerCount > kMaxPartners) {
        return false;
    }
    const int32_t lowest = history ? 0 : 1;
    for (uint64_t i = 0; i < entry.partnerCount; ++i) {
        const FenkRecoveryPartnerFact& partner = entry.partners[i];
        if ((partner.flags & kPartnerComplete) != kPartnerComplete || partner.singerId < lowest ||
            partner.singerIdNumber != static_cast<double>(partner.singerId) ||
            partner.nameBytes < 1 || partner.nameBytes > kMaxNameBytes) {
            return false;
        }
        if (partner.singerId != 0) {
            if (partner.singerId == entry.singerId) {
                return false;
            }
            for (uint64_t k = 0; k < i; ++k) {
                if (entry.partners[k].singerId == partner.singerId) {
                    return false;
                }
            }
        }
        if (!history && singers.count(partner.singerId) == 0) {
            return false;
        }
    }
    return true;
}

bool recoveryConsistent(const FenkRecoveryDocumentFact& document,
                        const FenkPersistedSingerFact* singers, uint64_t singerCount,
                        const FenkRecoveryEntryFact* entries, uint64_t entryCount)
{
    if (document.schemaVersion != 1 && document.schemaVersion != 2) {
        return false;
    }
    if (document.mediaFolderBytes > kMaxMediaFolderBytes) {
        return false;
    }
    const uint64_t queue = document.queueCount;
    const uint64_t history = document.historyCount;
    if (queue > kMaxListEntries || history > kMaxListEntries) {
        return false;
    }
    if (entryCount != queue + history && entryCount != queue + history + 1) {
        return false;
    }
    const uint32_t archive = document.archiveFlags;
    if ((archive & kArchivePresent) != 0) {
        if ((archive & kArchiveIsObject) == 0) {
            return false;
        }
        if ((archive & kArchiveNotEmpty) != 0 && (archive & kArchiveConsistent) != kArchiveConsistent) {
            return false;
        }
    }

    std::unordered_set<int32_t> ids;
    ids.reserve(static_cast<size_t>(singerCount));
    for (uint64_t i = 0; i < singerCount; ++i) {
        const FenkPersistedSingerFact& singer = singers[i];
        if ((singer.flags & kSingerIsObject) == 0 || singer.id < 1 || singer.nameLength < 1 ||
            singer.nameLength > kMaxNameBytes || !ids.insert(singer.id).second) {
            return false;
        }
    }

    for (uint64_t p = 0; p < entryCount; ++p) {
        const FenkRecoveryEntryFact& entry = entries[p];
        const bool isHistory = p >= queue && p < queue + history;
        if ((entry.flags & kEntryIsObject) == 0 ||
            ((entry.flags & kEntryIsHistory) != 0) != isHistory) {
            return false;
        }
        if ((entry.flags & kEntryHasArchiveMembers) != 0 &&
            ((entry.flags & kEntryPathIsZip) == 0 || (entry.flags & kEntryArchiveMembersValid) == 0)) {
            return false;
        }
        if ((entry.flags & kEntryHasPartners) != 0 && !partnersAdmissible(entry, isHistory, ids)) {
            return false;
        }
        if ((entry.flags & kEntryHasProvider) != 0 && !providerAdmissible(entry)) {
            return false;
        }
        if (entry.singerId < (isHistory ? 0 : 1)) {
            return false;
        }
        if ((entry.flags & kEntryHasPath) == 0 && entry.songId <= 0) {
            return false;
        }
    }
    return true;
}

int32_t legacyCode(const FenkLegacySessionFact& session, const FenkPersistedSingerFact* singers,
                   uint64_t singerCount, const FenkLegacyEntryFact* entries, uint64_t entryCount)
{
    if (session.version != 1 && session.version != 2) {
        return 1;
    }
    if ((session.flags & (kLegacyMediaFolderEmpty | kLegacyMediaFolderAbsolute)) == 0) {
        return 2;
    }
    for (int32_t list = 0; list < 4; ++list) {
        if ((session.lists & (1u << list)) == 0) {
            return 3 + list;
        }
    }
    const double position = session.playbackPosition;
    if ((session.flags & kLegacyPositionIsNumber) == 0 || !std::isfinite(position) ||
        position < 0.0 || !std::isfinite(position * 1000.0)) {
        return 7;
    }
    const auto volumeValid = [](double volume) {
        return std::isfinite(volume) && volume >= 0.0 && volume <= 1.0;
    };
    if ((session.flags & kLegacyMusicVolumeIsNumber) == 0 ||
        (session.flags & kLegacyFillerVolumeIsNumber) == 0 || !volumeValid(session.musicVolume) ||
        !volumeValid(session.fillerVolume)) {
        return 8;
    }
    std::unordered_set<int32_t> ids;
    ids.reserve(static_cast<size_t>(singerCount));
    for (uint64_t i = 0; i < singerCount; ++i) {
        if (singers[i].id < 1 || singers[i].nameLength == 0 || !ids.insert(singers[i].id).second) {
            return 9;
        }
    }
    constexpr uint32_t kSongPath = kLegacyEntryHasSongPath | kLegacyEntrySongPathAbsolute;
    for (uint64_t i = 0; i < entryCount; ++i) {
        const FenkLegacyEntryFact& entry = entries[i];
        if (entry.singerId < 0 || (entry.flags & kSongPath) != kSongPath) {
            return 10;
        }
        if ((entry.flags & kLegacyEntryIsHistory) == 0 && ids.count(entry.singerId) == 0) {
            return 10;
        }
        if (session.version == 2 && (entry.flags & kLegacyEntryHasRelativePath) != 0 &&
            (entry.flags & kLegacyEntryRelativePathSound) != kLegacyEntryRelativePathSound) {
            return 11;
        }
    }
    if ((session.flags & kLegacyCurrentNotObject) != 0) {
        return 12;
    }
    return 0;
}

} // namespace

extern "C" {

bool fenk_core_recovery_document(const FenkRecoveryDocumentFact* document,
                                 const FenkPersistedSingerFact* singers, uint64_t singerCount,
                                 const FenkRecoveryEntryFact* entries, uint64_t entryCount)
{
    if (singerCount > kMaxSingers || entryCount > kMaxEntries || !admitRecord(document) ||
        !admitArray(singers, singerCount) || !admitArray(entries, entryCount)) {
        return false;
    }
    try {
        return recoveryConsistent(*document, singers, singerCount, entries, entryCount);
    } catch (...) {
        // The singer set could not be allocated: not a document to rely on.
        return false;
    }
}

bool fenk_core_legacy_session(const FenkLegacySessionFact* session,
                              const FenkPersistedSingerFact* singers, uint64_t singerCount,
                              const FenkLegacyEntryFact* entries, uint64_t entryCount,
                              FenkLegacyPlan* plan)
{
    if (!admitRecord(session) || !admitRecord(plan) || !admitArray(singers, singerCount) ||
        !admitArray(entries, entryCount) || overlaps(plan, 1, session, 1) ||
        overlaps(plan, 1, singers, singerCount) || overlaps(plan, 1, entries, entryCount)) {
        return false;
    }
    try {
        const int32_t code = legacyCode(*session, singers, singerCount, entries, entryCount);
        plan->code = code;
        plan->positionMilliseconds = code == 0 ? session->playbackPosition * 1000.0 : 0.0;
        return true;
    } catch (...) {
        return false;
    }
}

} // extern "C"
