#pragma once

// Kernels that decide whether a persisted event document may be relied on:
// the event recovery document and the native Mac session to convert. The
// caller reduces each document to the fixed-width facts below; the bit
// numbers of every flag word are part of this flat interface.

#include "core/primitives/plax.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FenkPersistedSingerFact {
    int32_t id;
    uint32_t flags; // bit 0: the element is an object
    uint64_t nameLength; // trimmed name: UTF-8 bytes (recovery), UTF-16 units (legacy)
} FenkPersistedSingerFact;

typedef struct FenkRecoveryDocumentFact {
    int32_t schemaVersion;
    uint32_t archiveFlags;
    uint64_t mediaFolderBytes;
    uint64_t queueCount;
    uint64_t historyCount;
} FenkRecoveryDocumentFact;

typedef struct FenkRecoveryPartnerFact {
    int32_t singerId;
    uint32_t flags;
    double singerIdNumber;
    uint64_t nameBytes;
} FenkRecoveryPartnerFact;

typedef struct FenkRecoveryEntryFact {
    FenkRecoveryPartnerFact partners[4];
    int32_t singerId;
    int32_t songId;
    uint32_t flags;
    uint32_t providerLength; // UTF-16 code units
    uint64_t partnerCount;
    uint8_t provider[12];
    uint32_t providerBytes;
} FenkRecoveryEntryFact;

typedef struct FenkLegacySessionFact {
    int32_t version;
    uint32_t flags;
    uint32_t lists;
    double playbackPosition; // seconds
    double musicVolume;
    double fillerVolume;
} FenkLegacySessionFact;

typedef struct FenkLegacyEntryFact {
    int32_t singerId;
    uint32_t flags;
} FenkLegacyEntryFact;

typedef struct FenkLegacyPlan {
    int32_t code;
    double positionMilliseconds;
} FenkLegacyPlan;

// True when the recovery document is consistent; every refusal of the
// arguments is false as well.
bool fenk_core_recovery_document(const FenkRecoveryDocumentFact* document,
                                 const FenkPersistedSingerFact* singers, uint64_t singerCount,
                                 const FenkRecoveryEntryFact* entries, uint64_t entryCount);

// Writes the conversion plan and returns true; false (plan untouched) when
// the arguments are refused or planning faults.
bool fenk_core_legacy_session(const FenkLegacySessionFact* session,
                              const FenkPersistedSingerFact* singers, uint64_t singerCount,
                              const FenkLegacyEntryFact* entries, uint64_t entryCount,
                              FenkLegacyPlan* plan);

#ifdef __cplusplus
}
#endif
