#pragma once

// Document projection kernels: each turns an outside document or request
// into the few bounded fields the system uses. Every (pointer, count) is
// checked before use (size within the signed 64-bit range, no wrap, aligned,
// null only when empty); a failed check gives the kernel's rejection value.
// Owned results are freed by the matching _free function. Pure; any thread.

#include "core/primitives/plax.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// Bits of FenkSidecarProjection.flags.
#define FENK_SIDECAR_FILE_PAIR_BAD 1u
#define FENK_SIDECAR_VENUE_FAVORITE 2u
#define FENK_SIDECAR_HAS_CONTENT 4u

typedef struct FenkSidecarProjection {
    FenkPlaxBytes artist;
    FenkPlaxBytes songTitle;
    FenkPlaxBytes mediaPath;
    uint32_t flags;
} FenkSidecarProjection;

// Null for a text over 1 MiB or a rejected view; otherwise the projection
// (all empty when the document is not one JSON object or names another file).
FenkSidecarProjection* fenk_core_sidecar_projection(const uint8_t* json, size_t jsonLength,
                                                    const uint8_t* mediaPath,
                                                    size_t mediaPathLength);
void fenk_core_sidecar_projection_free(FenkSidecarProjection* projection);

// Accepted only for a non-empty presented token equal to the expected one
// (compared in time that does not depend on where they differ). The command
// bounded to `maximum` units goes to `out` when accepted; `written` gets its
// length (0 when refused). False also for a rejected view or an output area
// that overlaps an input or is too small.
bool fenk_core_local_envelope(const uint16_t* presented, size_t presentedLength,
                              const uint16_t* expected, size_t expectedLength,
                              const uint16_t* command, size_t commandLength, uint64_t maximum,
                              uint16_t* out, size_t outCapacity, size_t* written);

// "json" 0, "gcf" 1, "auto" 2, anything else -1.
int32_t fenk_core_local_response_format(const uint16_t* text, size_t length);

typedef struct FenkUtf16View {
    const uint16_t* data;
    uint64_t length;
} FenkUtf16View;

// Input fields in order: singer, requestedBy, peerAddress, singerCode,
// title, song, query, fileBaseName, artist, path.
typedef struct FenkRemoteRequest {
    FenkUtf16View fields[10];
    int32_t songId;
} FenkRemoteRequest;

// Output fields in order: singer, requestedBy, singerCode, title, artist,
// path, query, peerAddress.
typedef struct FenkRemoteProjection {
    FenkUtf16View fields[8];
} FenkRemoteProjection;

FenkRemoteProjection* fenk_core_remote_projection(const FenkRemoteRequest* request);
void fenk_core_remote_projection_free(FenkRemoteProjection* projection);

// A finite value in [0, 2^64) truncated toward zero; 0 for anything else.
uint64_t fenk_core_request_revision(double value);

typedef struct FenkLyricSelectionRecord {
    const uint8_t* digest;
    uint64_t digestLength;
    const uint8_t* kind;
    uint64_t kindLength;
    uint64_t languageLength;
    uint64_t documentBytes;
    int32_t memberCount;
    uint32_t stringMembers;
} FenkLyricSelectionRecord;

// True when every record passes, in order.
bool fenk_core_lyric_selections(const FenkLyricSelectionRecord* records, size_t count,
                                bool requireDigest);

#ifdef __cplusplus
}

#include <cstddef>
#include <cstdint>
#include <string>

namespace fenk_core_plax::document_projections {

// The first min(count, maximum) units, never ending between the two halves
// of a surrogate pair; when well-formed, controls other than tab, line feed
// and carriage return are removed; then white space is trimmed.
std::u16string bounded(const std::uint16_t* units, std::size_t count, std::size_t maximum);

// `units` with white space trimmed at both ends.
std::u16string trimmed(std::u16string units);

} // namespace fenk_core_plax::document_projections
#endif
