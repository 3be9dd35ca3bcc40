#include "fenk_plax_index.h"

#include "structured.h"
#include "utf8.h"

#include <sodium.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kReportBytes = 67'108'864;
// Update manifests are small; a longer message is refused unread.
constexpr std::size_t kSignedMessageBytes = 262'144;

}  // namespace

extern "C" bool fenk_report_encode_gcf(const uint8_t* input, size_t length, FenkReportOutputCallback output,
                                       void* user)
{
    if (output == nullptr || input == nullptr || length == 0 || length > kReportBytes) {
        return false;
    }
    try {
        namespace structured = fenk_tagloom::structured;
        const std::string_view bytes(reinterpret_cast<const char*>(input), length);
        const auto value = structured::decode_bounded(bytes, kReportBytes);
        if (!value.ok()) {
            return false;
        }
        const auto text = structured::encode(value.value, structured::kFormatGcf);
        if (!text.ok() || fenk_tagloom::utf8::findFault(text.value)) {
            return false;
        }
        output(text.value.data(), text.value.size(), user);
        return true;
    } catch (...) {
        return false;
    }
}

extern "C" int fenk_update_verify_ed25519(const uint8_t* publicKey, const uint8_t* signature,
                                          const uint8_t* message, size_t length)
{
    if (publicKey == nullptr || signature == nullptr || message == nullptr || length > kSignedMessageBytes) {
        return 0;
    }
    if (sodium_init() < 0) {
        return 0;
    }
    // libsodium's verifier is the strict one: it refuses a key that is not a
    // canonical point or has small order, an R of small order and an S that
    // is not below the group order, and checks the equation without the
    // cofactor.
    return crypto_sign_verify_detached(signature, message, length, publicKey) == 0 ? 1 : 0;
}
