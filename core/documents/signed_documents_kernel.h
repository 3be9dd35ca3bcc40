#pragma once

// The signed update envelope: its base64url fields decoded and checked for
// shape (signature verification is the update client's work). The kernel
// owns the decoded bytes until its result is freed.

#include "core/primitives/plax.h"

#ifdef __cplusplus
extern "C" {
#endif

// Bounds of the decoded envelope fields.
enum {
    FENK_SIGNED_PUBLIC_KEY_BYTES = 32,
    FENK_SIGNED_SIGNATURE_BYTES = 64,
    FENK_SIGNED_PAYLOAD_MAX_BYTES = 262144,
};

typedef struct FenkSignedDocument FenkSignedDocument;

typedef struct FenkSignedUpdateOut {
    int32_t status; // 0 well-formed, 1 wrong schema version, 2 malformed field
    FenkPlaxBytes payload;
    FenkPlaxBytes signature;
    FenkPlaxBytes publicKey;
} FenkSignedUpdateOut;

// Fills `out` and returns the result that owns its bytes, or null when `out`
// is missing or memory ran out.
FenkSignedDocument* fenk_core_signed_update(int32_t schemaVersion, const uint8_t* algorithm,
                                            size_t algorithmLength, const uint8_t* publicKey,
                                            size_t publicKeyLength, const uint8_t* signature,
                                            size_t signatureLength, const uint8_t* payload,
                                            size_t payloadLength, FenkSignedUpdateOut* out);
// Null is accepted.
void fenk_core_signed_document_free(FenkSignedDocument* document);

#ifdef __cplusplus
}
#endif
