#include "core/documents/signed_documents_kernel.h"

#include "core/documents/update_rules_kernel.h"

#include <new>
#include <optional>
#include <vector>

struct FenkSignedDocument {
    std::vector<uint8_t> payload;
    std::vector<uint8_t> signature;
    std::vector<uint8_t> publicKey;
};

namespace fenk_core_plax::signed_documents {
namespace {

int sextet(uint8_t c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '-') {
        return 62;
    }
    if (c == '_') {
        return 63;
    }
    return -1;
}

// Unpadded base64url of at most `maximum` decoded bytes, with zero bits left
// over after the last byte; empty when the text is anything else.
std::optional<std::vector<uint8_t>> decoded(const uint8_t* data, size_t length, uint64_t maximum)
{
    if (!update_records::valid(data, length) || length == 0 || length % 4 == 1 ||
        length > (4 * maximum + 2) / 3 + 3) {
        return std::nullopt;
    }
    const uint64_t size = length / 4 * 3 + (length % 4 == 0 ? 0 : length % 4 - 1);
    if (size > maximum) {
        return std::nullopt;
    }
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(size));
    uint32_t bits = 0;
    int count = 0;
    for (size_t i = 0; i < length; ++i) {
        const int value = sextet(data[i]);
        if (value < 0) {
            return std::nullopt;
        }
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
            bits &= (1u << count) - 1;
        }
    }
    if (bits != 0) {
        return std::nullopt;
    }
    return out;
}

FenkPlaxBytes view(const std::vector<uint8_t>& bytes)
{
    return FenkPlaxBytes{bytes.empty() ? nullptr : bytes.data(), bytes.size()};
}

FenkSignedDocument* publish(int32_t status, FenkSignedDocument* document, FenkSignedUpdateOut* out)
{
    out->status = status;
    out->payload = view(document->payload);
    out->signature = view(document->signature);
    out->publicKey = view(document->publicKey);
    return document;
}

} // namespace
} // namespace fenk_core_plax::signed_documents

extern "C" {

FenkSignedDocument* fenk_core_signed_update(int32_t schemaVersion, const uint8_t* algorithm,
                                            size_t algorithmLength, const uint8_t* publicKey,
                                            size_t publicKeyLength, const uint8_t* signature,
                                            size_t signatureLength, const uint8_t* payload,
                                            size_t payloadLength, FenkSignedUpdateOut* out)
{
    using namespace fenk_core_plax::signed_documents;
    if (out == nullptr) {
        return nullptr;
    }
    FenkSignedDocument* document = new (std::nothrow) FenkSignedDocument;
    if (document == nullptr) {
        return nullptr;
    }
    try {
        if (schemaVersion != 2) {
            return publish(1, document, out);
        }
        auto key = decoded(publicKey, publicKeyLength, FENK_SIGNED_PUBLIC_KEY_BYTES);
        auto sig = decoded(signature, signatureLength, FENK_SIGNED_SIGNATURE_BYTES);
        auto body = decoded(payload, payloadLength, FENK_SIGNED_PAYLOAD_MAX_BYTES);
        const FenkPlaxTextView algorithmView{algorithm, algorithmLength};
        if (!key || !sig || !body || !fenk_core_plax::update_records::valid(algorithmView) ||
            fenk_core_plax::update_records::text(algorithmView) != "ed25519" ||
            key->size() != FENK_SIGNED_PUBLIC_KEY_BYTES ||
            sig->size() != FENK_SIGNED_SIGNATURE_BYTES || body->empty()) {
            return publish(2, document, out);
        }
        document->publicKey = std::move(*key);
        document->signature = std::move(*sig);
        document->payload = std::move(*body);
        return publish(0, document, out);
    } catch (...) {
        delete document;
        return nullptr;
    }
}

void fenk_core_signed_document_free(FenkSignedDocument* document)
{
    delete document;
}

} // extern "C"
