#include "fenk_plax_index.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <string>
#include <vector>

namespace {

struct Captured {
    int calls = 0;
    std::string text;
};

void keep(const char* text, size_t length, void* user)
{
    auto* captured = static_cast<Captured*>(user);
    ++captured->calls;
    captured->text.assign(text, length);
}

Captured encode(const std::string& input)
{
    Captured captured;
    const bool ok = fenk_report_encode_gcf(reinterpret_cast<const uint8_t*>(input.data()), input.size(), keep,
                                           &captured);
    EXPECT_EQ(ok, captured.calls == 1) << input.substr(0, 40);
    return captured;
}

TEST(ReportEncoder, JsonAndGcfGiveTheSameText)
{
    const Captured fromJson = encode(R"({"report":"audit","rows":[{"singer":"Ann","songs":3}],"ok":true})");
    ASSERT_EQ(fromJson.calls, 1);
    EXPECT_EQ(fromJson.text.rfind("GCF profile=generic\n", 0), 0u) << fromJson.text;
    const Captured fromGcf = encode(fromJson.text);
    ASSERT_EQ(fromGcf.calls, 1);
    EXPECT_EQ(fromGcf.text, fromJson.text);
}

TEST(ReportEncoder, RefusalsDoNotCallBack)
{
    const std::string object = R"({"a":1})";
    const std::vector<std::uint8_t> oversized(67'108'865, ' ');
    struct Case {
        const char* name;
        const uint8_t* input;
        size_t length;
        FenkReportOutputCallback output;
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(object.data());
    const Case kCases[] = {
        {"null input", nullptr, 7, keep},
        {"length 0", bytes, 0, keep},
        {"null callback", bytes, object.size(), nullptr},
        {"64 MiB and one byte", oversized.data(), oversized.size(), keep},
    };
    for (const Case& c : kCases) {
        Captured captured;
        EXPECT_FALSE(fenk_report_encode_gcf(c.input, c.length, c.output, &captured)) << c.name;
        EXPECT_EQ(captured.calls, 0) << c.name;
    }
    struct TextCase {
        const char* name;
        std::string input;
    };
    const TextCase kTexts[] = {
        {"neither JSON nor GCF", "report: audit"},
        {"JSON cut short", R"({"a":)"},
        {"not UTF-8", "\"\xFF\""},
    };
    for (const TextCase& c : kTexts) {
        EXPECT_EQ(encode(c.input).calls, 0) << c.name;
    }
}

std::vector<std::uint8_t> hex(std::string_view text)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// The Ed25519 test vectors of RFC 8032, section 7.1.
struct Vector {
    const char* name;
    const char* secret;
    const char* publicKey;
    const char* message;
    const char* signature;
};
const Vector kRfc8032[] = {
    {"TEST 1", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe"
     "24655141438e7a100b"},
    {"TEST 2", "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb430"
     "2aeeb00d291612bb0c00"},
    {"TEST 3", "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed2"
     "8dc027beceea1ec40a"},
};

int verify(const std::vector<std::uint8_t>& key, const std::vector<std::uint8_t>& signature,
           const std::vector<std::uint8_t>& message)
{
    static const std::uint8_t kEmpty = 0;
    return fenk_update_verify_ed25519(key.data(), signature.data(), message.empty() ? &kEmpty : message.data(),
                                      message.size());
}

TEST(Ed25519, Rfc8032VectorsAcceptAndTamperingRefuses)
{
    ASSERT_GE(sodium_init(), 0);
    for (const Vector& v : kRfc8032) {
        const auto key = hex(v.publicKey);
        const auto signature = hex(v.signature);
        const auto message = hex(v.message);
        // The vector is what its secret key signs, so it is copied right.
        std::uint8_t derivedKey[32];
        std::uint8_t secret[64];
        ASSERT_EQ(crypto_sign_seed_keypair(derivedKey, secret, hex(v.secret).data()), 0);
        EXPECT_EQ(std::vector<std::uint8_t>(derivedKey, derivedKey + 32), key) << v.name;

        EXPECT_EQ(verify(key, signature, message), 1) << v.name;
        auto flippedSignature = signature;
        flippedSignature[5] ^= 0x01;
        EXPECT_EQ(verify(key, flippedSignature, message), 0) << v.name << " R changed";
        flippedSignature = signature;
        flippedSignature[40] ^= 0x01;
        EXPECT_EQ(verify(key, flippedSignature, message), 0) << v.name << " S changed";
        auto longer = message;
        longer.push_back(0);
        EXPECT_EQ(verify(key, signature, longer), 0) << v.name << " message changed";
        auto otherKey = hex(kRfc8032[(&v - kRfc8032 + 1) % 3].publicKey);
        EXPECT_EQ(verify(otherKey, signature, message), 0) << v.name << " other key";
    }
}

// Adds the group order L to S: a verifier that reduces S accepts the result.
std::vector<std::uint8_t> withUnreducedS(std::vector<std::uint8_t> signature)
{
    static const std::uint8_t kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                            0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                            0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
    unsigned carry = 0;
    for (int i = 0; i < 32; ++i) {
        const unsigned sum = signature[32 + i] + kOrder[i] + carry;
        signature[32 + i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
    return signature;
}

TEST(Ed25519, StrictRefusals)
{
    ASSERT_GE(sodium_init(), 0);
    const Vector& v = kRfc8032[1];
    const auto key = hex(v.publicKey);
    const auto signature = hex(v.signature);
    const auto message = hex(v.message);
    EXPECT_EQ(verify(key, withUnreducedS(signature), message), 0) << "S not below the group order";

    // Under the neutral point as key, R = [S]B satisfies the equation for
    // any message; only the small-order check refuses it.
    std::vector<std::uint8_t> neutral(32, 0);
    neutral[0] = 1;
    std::vector<std::uint8_t> forged(64, 0);
    forged[32] = 5;
    ASSERT_EQ(crypto_scalarmult_ed25519_base_noclamp(forged.data(), forged.data() + 32), 0);
    EXPECT_EQ(verify(neutral, forged, message), 0) << "small-order key";

    std::vector<std::uint8_t> smallR = signature;
    std::fill(smallR.begin(), smallR.begin() + 32, 0);
    smallR[0] = 1;
    EXPECT_EQ(verify(key, smallR, message), 0) << "small-order R";

    std::vector<std::uint8_t> notAPoint(32, 0xff);
    notAPoint[31] = 0x7f;
    EXPECT_EQ(verify(notAPoint, signature, message), 0) << "key not a canonical point";

    const std::uint8_t byte = 0;
    EXPECT_EQ(fenk_update_verify_ed25519(nullptr, signature.data(), &byte, 1), 0);
    EXPECT_EQ(fenk_update_verify_ed25519(key.data(), nullptr, &byte, 1), 0);
    EXPECT_EQ(fenk_update_verify_ed25519(key.data(), signature.data(), nullptr, 0), 0);
}

TEST(Ed25519, MessageLengthBound)
{
    ASSERT_GE(sodium_init(), 0);
    std::uint8_t publicKey[32];
    std::uint8_t secret[64];
    crypto_sign_keypair(publicKey, secret);
    const std::vector<std::uint8_t> key(publicKey, publicKey + 32);
    for (const std::size_t length : {std::size_t{262'144}, std::size_t{262'145}}) {
        const std::vector<std::uint8_t> message(length, 0x5a);
        std::vector<std::uint8_t> signature(64);
        crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secret);
        EXPECT_EQ(verify(key, signature, message), length == 262'144 ? 1 : 0) << length;
    }
}

}  // namespace
