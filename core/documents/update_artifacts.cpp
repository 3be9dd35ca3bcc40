#include "core/documents/update_artifacts.h"

#include "core/documents/signed_documents_kernel.h"
#include "core/documents/update_artifacts_kernel.h"
#include "core/documents/update_records_kernel.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace fenk::core {
namespace {

// Exception texts of this module; callers and tests match them exactly.
constexpr const char* kEnvelopeGeometry = "invalid Plax signed update geometry";
constexpr const char* kDocumentView = "invalid Plax signed document view";
constexpr const char* kSignatureView = "invalid Plax update signature view";

const std::uint8_t* bytes(std::string_view text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

FenkPlaxTextView viewOf(std::string_view text)
{
    return FenkPlaxTextView{bytes(text), text.size()};
}

struct SignedDocumentFree {
    void operator()(FenkSignedDocument* document) const { fenk_core_signed_document_free(document); }
};

} // namespace

std::uint64_t selectUpdateArtifact(std::span<const UpdateArtifactMatch> artifacts,
                                   std::string_view platform, std::string_view architecture,
                                   bool hasTopLevelArtifact)
{
    std::vector<FenkUpdateArtifactRecord> records;
    records.reserve(artifacts.size());
    for (const UpdateArtifactMatch& artifact : artifacts) {
        records.push_back({viewOf(artifact.platform), viewOf(artifact.architecture)});
    }
    return fenk_core_update_artifact_select(records.data(), records.size(), bytes(platform),
                                            platform.size(), bytes(architecture),
                                            architecture.size(), hasTopLevelArtifact);
}

int admitUpdateMetadata(std::string_view product, std::string_view channel,
                        std::string_view expectedChannel, std::string_view version,
                        std::string_view minimumCompatibleVersion, bool expiryValid,
                        bool notExpired, bool compatible)
{
    return static_cast<int>(fenk_core_update_metadata(
        bytes(product), product.size(), bytes(channel), channel.size(), bytes(expectedChannel),
        expectedChannel.size(), bytes(version), version.size(), bytes(minimumCompatibleVersion),
        minimumCompatibleVersion.size(), expiryValid, notExpired, compatible));
}

std::pair<int, std::uint64_t> admitUpdateArtifact(double sizeBytes, std::uint32_t locationFlags,
                                                  std::string_view digest)
{
    std::uint64_t size = 0;
    const std::uint32_t code =
        fenk_core_update_artifact(sizeBytes, locationFlags, bytes(digest), digest.size(), &size);
    if (code != 0 && code != 4) {
        return {3, 0};
    }
    return {static_cast<int>(code), size};
}

SignedUpdateProjection projectSignedUpdateEnvelope(std::int32_t schemaVersion,
                                                   std::string_view algorithm,
                                                   std::string_view publicKey,
                                                   std::string_view signature,
                                                   std::string_view signedPayload)
{
    FenkSignedUpdateOut out{};
    const std::unique_ptr<FenkSignedDocument, SignedDocumentFree> document(fenk_core_signed_update(
        schemaVersion, bytes(algorithm), algorithm.size(), bytes(publicKey), publicKey.size(),
        bytes(signature), signature.size(), bytes(signedPayload), signedPayload.size(), &out));
    if (!document) {
        throw std::runtime_error(kEnvelopeGeometry);
    }
    SignedUpdateProjection projection;
    projection.status = out.status;
    if (out.status != 0) {
        return projection;
    }
    if (out.payload.length > FENK_SIGNED_PAYLOAD_MAX_BYTES ||
        (out.payload.data == nullptr && out.payload.length != 0)) {
        throw std::runtime_error(kDocumentView);
    }
    if (out.publicKey.length != projection.publicKey.size() || out.publicKey.data == nullptr ||
        out.signature.length != projection.signature.size() || out.signature.data == nullptr) {
        throw std::runtime_error(kSignatureView);
    }
    projection.payload.assign(reinterpret_cast<const char*>(out.payload.data),
                              static_cast<std::size_t>(out.payload.length));
    std::copy_n(out.publicKey.data, projection.publicKey.size(), projection.publicKey.begin());
    std::copy_n(out.signature.data, projection.signature.size(), projection.signature.begin());
    return projection;
}

int admitSignedUpdatePayload(bool verifierAvailable, bool signatureVerified, bool payloadIsObject,
                             std::int32_t payloadSchemaVersion, bool envelopeMatchesPayload,
                             std::span<const std::uint8_t> channelMatches)
{
    return static_cast<int>(fenk_core_signed_update_payload(
        verifierAvailable, signatureVerified, payloadIsObject, payloadSchemaVersion,
        envelopeMatchesPayload, channelMatches.data(), channelMatches.size()));
}

bool admitUpdateTransactionRecord(const UpdateTransactionFact& fact)
{
    const FenkUpdateTransactionFact record{viewOf(fact.installedVersion),
                                           viewOf(fact.targetVersion),
                                           viewOf(fact.sha256),
                                           viewOf(fact.state),
                                           fact.documentBytes,
                                           fact.schemaVersion,
                                           fact.isObject,
                                           fact.sizeMatches,
                                           fact.idIsUuid};
    return fenk_core_update_transaction(&record);
}

int planUpdateTransactionBegin(bool blocked, std::string_view existingState,
                               std::string_view installedVersion, std::string_view targetVersion,
                               std::string_view digest, bool ready)
{
    return static_cast<int>(fenk_core_update_begin(
        blocked, bytes(existingState), existingState.size(), bytes(installedVersion),
        installedVersion.size(), bytes(targetVersion), targetVersion.size(), bytes(digest),
        digest.size(), ready));
}

int planUpdateTransactionTransition(std::string_view existingState, std::string_view targetVersion,
                                    std::string_view runningVersion, std::int32_t action)
{
    return static_cast<int>(fenk_core_update_transition(
        bytes(existingState), existingState.size(), bytes(targetVersion), targetVersion.size(),
        bytes(runningVersion), runningVersion.size(), action));
}

bool admitUpdateReceiptBinding(std::uint32_t conditions, std::string_view digest)
{
    return fenk_core_update_binding(conditions, bytes(digest), digest.size());
}

bool admitPreviousApplicationReceipt(bool firstCondition, std::int32_t schemaVersion,
                                     std::string_view role, bool secondCondition,
                                     std::string_view publisherTeam,
                                     std::string_view executableDigest)
{
    return fenk_core_previous_application_receipt(
        firstCondition, schemaVersion, bytes(role), role.size(), secondCondition,
        bytes(publisherTeam), publisherTeam.size(), bytes(executableDigest),
        executableDigest.size());
}

} // namespace fenk::core
