#pragma once

// Update manifest kernels: which artifact matches this computer, whether the
// manifest's product, channel and versions are acceptable, and whether an
// artifact's size, address and digest are admissible.

#include "core/primitives/boundary_kernel.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FenkUpdateArtifactRecord {
    FenkPlaxTextView platform;     // empty matches every platform
    FenkPlaxTextView architecture; // empty matches every architecture
} FenkUpdateArtifactRecord;

// Answers of the artifact selection beside an index.
#define FENK_UPDATE_NO_ARTIFACT UINT64_MAX
#define FENK_UPDATE_MANIFEST_ARTIFACT (UINT64_MAX - 1)

// Bits of the artifact's location flags; all five must be set.
enum {
    FENK_UPDATE_ADDRESS_VALID = 1,
    FENK_UPDATE_ADDRESS_HTTPS = 2,
    FENK_UPDATE_ADDRESS_SAME_HOST = 4,
    FENK_UPDATE_ADDRESS_SAME_PORT = 8,
    FENK_UPDATE_ADDRESS_NO_USER = 16,
};

uint64_t fenk_core_update_artifact_select(const FenkUpdateArtifactRecord* artifacts,
                                          uint64_t count, const uint8_t* platform,
                                          size_t platformLength, const uint8_t* architecture,
                                          size_t architectureLength, bool hasTopLevelArtifact);

// 0 acceptable, 1 wrong product, channel or version, 2 expired or needs
// another upgrade path.
uint32_t fenk_core_update_metadata(const uint8_t* product, size_t productLength,
                                   const uint8_t* channel, size_t channelLength,
                                   const uint8_t* expectedChannel, size_t expectedChannelLength,
                                   const uint8_t* version, size_t versionLength,
                                   const uint8_t* minimum, size_t minimumLength, bool expiryValid,
                                   bool notExpired, bool compatible);

// 0 admissible, 3 bad size (or a refused view), 4 bad location or digest.
// `sizeOut` receives the size as an integer for codes 0 and 4, 0 for code 3.
uint32_t fenk_core_update_artifact(double sizeBytes, uint32_t locationFlags,
                                   const uint8_t* digest, size_t digestLength, uint64_t* sizeOut);

#ifdef __cplusplus
}
#endif
