#pragma once

// Update record kernels: signed payload admission, the on-disk transaction
// record and its steps, and the receipts the update client keeps.

#include "core/primitives/boundary_kernel.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FenkUpdateTransactionFact {
    FenkPlaxTextView installedVersion;
    FenkPlaxTextView targetVersion;
    FenkPlaxTextView sha256;
    FenkPlaxTextView state;
    uint64_t documentBytes;
    int32_t schemaVersion;
    bool isObject;    // the file is one JSON object
    bool sizeMatches; // all of the file was read
    bool idIsUuid;    // its "id" is a valid UUID
} FenkUpdateTransactionFact;

// Actions of a transition.
enum {
    FENK_UPDATE_CANCEL = 1,
    FENK_UPDATE_CONFIRM_STARTUP = 2,
};

// 0 accept, 3 not verified, 4 not a version-2 object, 5 envelope differs,
// 6 key not authorised for the channel, 7 no verifier.
uint32_t fenk_core_signed_update_payload(bool verifierAvailable, bool signatureVerified,
                                         bool payloadIsObject, int32_t payloadSchemaVersion,
                                         bool envelopeMatchesPayload,
                                         const uint8_t* channelMatches, size_t channelCount);

bool fenk_core_update_transaction(const FenkUpdateTransactionFact* fact);

// 0 begin, 1 an earlier update is pending or blocked, 2 not ready.
uint32_t fenk_core_update_begin(bool blocked, const uint8_t* state, size_t stateLength,
                                const uint8_t* installed, size_t installedLength,
                                const uint8_t* target, size_t targetLength, const uint8_t* digest,
                                size_t digestLength, bool ready);

// 0 nothing to do, 1 write "cancelled", 2 write "startup-confirmed", 3 keep
// the record (the update has not completed), 4 refused.
uint32_t fenk_core_update_transition(const uint8_t* state, size_t stateLength,
                                     const uint8_t* target, size_t targetLength,
                                     const uint8_t* running, size_t runningLength, int32_t action);

bool fenk_core_update_binding(uint32_t conditions, const uint8_t* digest, size_t digestLength);

bool fenk_core_previous_application_receipt(bool first, int32_t schemaVersion,
                                            const uint8_t* role, size_t roleLength, bool second,
                                            const uint8_t* team, size_t teamLength,
                                            const uint8_t* digest, size_t digestLength);

#ifdef __cplusplus
}
#endif
