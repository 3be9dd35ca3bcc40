#pragma once

// The shape checks of the update flow: artifact choice, manifest metadata,
// artifact admission, the signed envelope, payload admission, the on-disk
// transaction record and its steps, and the receipts. The update client does
// the file, network and signature work and words each answer code itself.
// Nothing here records a primitive failure; only the envelope projection
// throws. Pure; any thread.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace fenk::core {

// Answers of selectUpdateArtifact beside an index.
inline constexpr std::uint64_t kNoUpdateArtifact = ~std::uint64_t{0};
inline constexpr std::uint64_t kManifestUpdateArtifact = ~std::uint64_t{0} - 1;

// Bits of the artifact location flags.
namespace update_location {
inline constexpr std::uint32_t kAddressValid = 1u << 0;
inline constexpr std::uint32_t kHttps = 1u << 1;
inline constexpr std::uint32_t kSameHost = 1u << 2;
inline constexpr std::uint32_t kSamePort = 1u << 3; // 443 when none is given
inline constexpr std::uint32_t kNoUserInformation = 1u << 4;
inline constexpr std::uint32_t kAll = 0x1F;
} // namespace update_location

// Transition actions.
inline constexpr std::int32_t kUpdateActionCancel = 1;
inline constexpr std::int32_t kUpdateActionConfirmStartup = 2;

struct UpdateArtifactMatch {
    std::string_view platform;
    std::string_view architecture;
};

struct UpdateTransactionFact {
    std::string_view installedVersion;
    std::string_view targetVersion;
    std::string_view sha256;
    std::string_view state;
    std::uint64_t documentBytes = 0;
    std::int32_t schemaVersion = 0;
    bool isObject = false;
    bool sizeMatches = false;
    bool idIsUuid = false;
};

struct SignedUpdateProjection {
    std::int32_t status = 0; // 0 well-formed, 1 wrong schema version, 2 malformed field
    std::string payload;
    std::array<std::uint8_t, 32> publicKey{};
    std::array<std::uint8_t, 64> signature{};
};

// The index of the first artifact for this platform and architecture (an
// empty field matches all), kManifestUpdateArtifact when there are none but
// the manifest carries its own, else kNoUpdateArtifact.
std::uint64_t selectUpdateArtifact(std::span<const UpdateArtifactMatch> artifacts,
                                   std::string_view platform, std::string_view architecture,
                                   bool hasTopLevelArtifact);

// 0 acceptable; 1 wrong product, channel or version; 2 expired or needing
// another upgrade path.
int admitUpdateMetadata(std::string_view product, std::string_view channel,
                        std::string_view expectedChannel, std::string_view version,
                        std::string_view minimumCompatibleVersion, bool expiryValid,
                        bool notExpired, bool compatible);

// {0 admissible, 3 bad size, 4 bad location or digest; the size in bytes}.
std::pair<int, std::uint64_t> admitUpdateArtifact(double sizeBytes, std::uint32_t locationFlags,
                                                  std::string_view digest);

// The decoded envelope. Throws std::runtime_error "invalid Plax signed update
// geometry", "invalid Plax signed document view" or "invalid Plax update
// signature view" when the kernel's answer cannot be right.
SignedUpdateProjection projectSignedUpdateEnvelope(std::int32_t schemaVersion,
                                                   std::string_view algorithm,
                                                   std::string_view publicKey,
                                                   std::string_view signature,
                                                   std::string_view signedPayload);

// 0 accept; 3 not verified; 4 not a version-2 object; 5 envelope and payload
// differ; 6 the key is not authorised for this channel; 7 no verifier.
int admitSignedUpdatePayload(bool verifierAvailable, bool signatureVerified, bool payloadIsObject,
                             std::int32_t payloadSchemaVersion, bool envelopeMatchesPayload,
                             std::span<const std::uint8_t> channelMatches);

bool admitUpdateTransactionRecord(const UpdateTransactionFact& fact);

// 0 begin (write "handoff-pending"); 1 an earlier update waits or updates
// are blocked; 2 not ready.
int planUpdateTransactionBegin(bool blocked, std::string_view existingState,
                               std::string_view installedVersion, std::string_view targetVersion,
                               std::string_view digest, bool ready);

// 0 nothing to do; 1 write "cancelled"; 2 write "startup-confirmed"; 3 keep
// the record; 4 refused.
int planUpdateTransactionTransition(std::string_view existingState, std::string_view targetVersion,
                                    std::string_view runningVersion, std::int32_t action);

bool admitUpdateReceiptBinding(std::uint32_t conditions, std::string_view digest);

bool admitPreviousApplicationReceipt(bool firstCondition, std::int32_t schemaVersion,
                                     std::string_view role, bool secondCondition,
                                     std::string_view publisherTeam,
                                     std::string_view executableDigest);

} // namespace fenk::core
