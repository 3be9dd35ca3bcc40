#include "core/documents/update_artifacts.h"

#include "core/documents/update_artifacts_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace fenk::core {
namespace {

const std::string kDigest(64, 'a');
const std::string kDigestMixed = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Unpadded base64url, for building envelopes.
std::string base64url(const std::string& bytes)
{
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (unsigned char b : bytes) {
        bits = (bits << 8) | b;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += kAlphabet[(bits >> count) & 0x3F];
        }
    }
    if (count > 0) {
        out += kAlphabet[(bits << (6 - count)) & 0x3F];
    }
    return out;
}

TEST(UpdateArtifacts, Selection)
{
    const std::vector<UpdateArtifactMatch> two = {{"windows", "x64"}, {"", "x64"}};
    EXPECT_EQ(selectUpdateArtifact(two, "linux", "x64", false), 1u);
    EXPECT_EQ(selectUpdateArtifact(two, "linux", "arm64", false), kNoUpdateArtifact);
    EXPECT_EQ(selectUpdateArtifact({}, "linux", "x64", true), kManifestUpdateArtifact);
    EXPECT_EQ(selectUpdateArtifact({}, "linux", "x64", false), kNoUpdateArtifact);
    const std::vector<UpdateArtifactMatch> any = {{"", ""}, {"linux", "x64"}};
    EXPECT_EQ(selectUpdateArtifact(any, "linux", "x64", true), 0u) << "first match wins";
    const std::vector<UpdateArtifactMatch> caseOnly = {{"Linux", "x64"}};
    EXPECT_EQ(selectUpdateArtifact(caseOnly, "linux", "x64", false), kNoUpdateArtifact);

    const FenkUpdateArtifactRecord broken[] = {{{nullptr, 3}, {nullptr, 0}}};
    EXPECT_EQ(fenk_core_update_artifact_select(broken, 1, nullptr, 0, nullptr, 0, false),
              FENK_UPDATE_NO_ARTIFACT)
        << "a refused view";
}

TEST(UpdateArtifacts, Metadata)
{
    struct Case {
        const char* name;
        std::string product, channel, expected, version, minimum;
        bool expiryValid, notExpired, compatible;
        int want;
    };
    const Case kCases[] = {
        {"acceptable", "fenk", "stable", "stable", "1.4.0", "1.2.0", true, true, true, 0},
        {"trailing line feed on versions", "fenk", "stable", "stable", "1.4.0\n", "1.0.12\n", true, true, true, 0},
        {"capital product", "Fenk", "stable", "stable", "1.4.0", "1.2.0", true, true, true, 1},
        {"other channel", "fenk", "beta", "stable", "1.4.0", "1.2.0", true, true, true, 1},
        {"major version 2", "fenk", "stable", "stable", "2.0.0", "1.2.0", true, true, true, 1},
        {"leading zero in the version", "fenk", "stable", "stable", "1.03.1", "1.2.0", true, true, true, 1},
        {"two components", "fenk", "stable", "stable", "1.3", "1.2.0", true, true, true, 1},
        {"four components", "fenk", "stable", "stable", "1.3.6.1", "1.2.0", true, true, true, 1},
        {"letter component", "fenk", "stable", "stable", "1.3.x", "1.2.0", true, true, true, 1},
        {"two line feeds", "fenk", "stable", "stable", "1.3.6\n\n", "1.2.0", true, true, true, 1},
        {"lone zero components", "fenk", "stable", "stable", "1.0.0", "1.0.0", true, true, true, 0},
        {"leading zero in the minimum", "fenk", "stable", "stable", "1.4.0", "1.02.0", true, true, true, 2},
        {"expired", "fenk", "stable", "stable", "1.4.0", "1.2.0", true, false, true, 2},
        {"expiry unreadable", "fenk", "stable", "stable", "1.4.0", "1.2.0", false, true, true, 2},
        {"not compatible", "fenk", "stable", "stable", "1.4.0", "1.2.0", true, true, false, 2},
        {"product checked first", "Fenk", "stable", "stable", "1.4.0", "1.02.0", false, false, false, 1},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(admitUpdateMetadata(c.product, c.channel, c.expected, c.version, c.minimum,
                                      c.expiryValid, c.notExpired, c.compatible),
                  c.want)
            << c.name;
    }
    EXPECT_EQ(fenk_core_update_metadata(nullptr, 4, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                        true, true, true),
              1u);
}

TEST(UpdateArtifacts, ArtifactAdmission)
{
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double size;
        std::uint32_t flags;
        std::string digest;
        int code;
        std::uint64_t sizeBytes;
    };
    const Case kCases[] = {
        {"largest size", 2147483648.0, update_location::kAll, kDigest, 0, 2147483648u},
        {"one byte", 1.0, update_location::kAll, kDigestMixed, 0, 1},
        {"digest with a line feed", 10.0, update_location::kAll, kDigest + "\n", 0, 10},
        {"one past the largest", 2147483649.0, update_location::kAll, kDigest, 3, 0},
        {"half a byte", 0.5, update_location::kAll, kDigest, 3, 0},
        {"fraction", 1.5, update_location::kAll, kDigest, 3, 0},
        {"zero", 0.0, update_location::kAll, kDigest, 3, 0},
        {"NaN", kNaN, update_location::kAll, kDigest, 3, 0},
        {"infinity", std::numeric_limits<double>::infinity(), update_location::kAll, kDigest, 3, 0},
        {"upper-case digest", 10.0, update_location::kAll, std::string(64, 'A'), 4, 10},
        {"short digest", 10.0, update_location::kAll, std::string(63, 'a'), 4, 10},
        {"plain http", 10.0, update_location::kAll & ~update_location::kHttps, kDigest, 4, 10},
        {"other host", 10.0, update_location::kAll & ~update_location::kSameHost, kDigest, 4, 10},
        {"other port", 10.0, update_location::kAll & ~update_location::kSamePort, kDigest, 4, 10},
        {"user information in the address", 10.0, update_location::kAll & ~update_location::kNoUserInformation, kDigest, 4, 10},
        {"invalid address", 10.0, update_location::kAll & ~update_location::kAddressValid, kDigest, 4, 10},
    };
    for (const Case& c : kCases) {
        const auto [code, size] = admitUpdateArtifact(c.size, c.flags, c.digest);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(size, c.sizeBytes) << c.name;
    }
    std::uint64_t size = 0;
    EXPECT_EQ(fenk_core_update_artifact(10.0, update_location::kAll, nullptr, 5, &size), 3u);
    EXPECT_EQ(fenk_core_update_artifact(10.0, update_location::kAll,
                                        reinterpret_cast<const std::uint8_t*>(kDigest.data()), 64,
                                        nullptr),
              3u);
}

TEST(UpdateArtifacts, SignedEnvelope)
{
    const std::string key(32, '\x11');
    const std::string signature(64, '\x22');
    const std::string payload = "{\"schemaVersion\":2}";
    const std::string k = base64url(key), s = base64url(signature), p = base64url(payload);

    const SignedUpdateProjection good = projectSignedUpdateEnvelope(2, "ed25519", k, s, p);
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.payload, payload);
    EXPECT_EQ(std::string(good.publicKey.begin(), good.publicKey.end()), key);
    EXPECT_EQ(std::string(good.signature.begin(), good.signature.end()), signature);

    struct Case {
        const char* name;
        std::int32_t schema;
        std::string algorithm, key, signature, payload;
        std::int32_t status;
    };
    const Case kCases[] = {
        {"schema version 1", 1, "ed25519", k, s, p, 1},
        {"schema checked first", 1, "rsa", "", "", "", 1},
        {"signature with padding", 2, "ed25519", k, s + "==", p, 2},
        {"algorithm Ed25519", 2, "Ed25519", k, s, p, 2},
        {"key of 31 bytes", 2, "ed25519", base64url(std::string(31, 'k')), s, p, 2},
        {"key of 33 bytes", 2, "ed25519", base64url(std::string(33, 'k')), s, p, 2},
        {"signature of 63 bytes", 2, "ed25519", k, base64url(std::string(63, 's')), p, 2},
        {"empty payload", 2, "ed25519", k, s, "", 2},
        {"standard base64 alphabet", 2, "ed25519", k, s, "ab+/", 2},
        {"length leaving a remainder of 1", 2, "ed25519", k, s, "abcde", 2},
        {"bits left over", 2, "ed25519", k, s, "ab", 2},
        {"payload of 262144 bytes", 2, "ed25519", k, s, base64url(std::string(262144, 'x')), 0},
        {"payload of 262145 bytes", 2, "ed25519", k, s, base64url(std::string(262145, 'x')), 2},
    };
    for (const Case& c : kCases) {
        const auto got = projectSignedUpdateEnvelope(c.schema, c.algorithm, c.key, c.signature,
                                                     c.payload);
        EXPECT_EQ(got.status, c.status) << c.name;
        if (c.status != 0) {
            EXPECT_TRUE(got.payload.empty()) << c.name;
            EXPECT_EQ(got.publicKey, (std::array<std::uint8_t, 32>{})) << c.name;
            EXPECT_EQ(got.signature, (std::array<std::uint8_t, 64>{})) << c.name;
        }
    }
    EXPECT_EQ(projectSignedUpdateEnvelope(2, "ed25519", k, s, "QQ").payload, "A");
}

TEST(UpdateArtifacts, PayloadAdmission)
{
    const std::vector<std::uint8_t> matching = {0, 1};
    const std::vector<std::uint8_t> none = {0, 0, 0};
    struct Case {
        const char* name;
        bool verifier, verified, object;
        std::int32_t schema;
        bool matches;
        std::vector<std::uint8_t> channels;
        int want;
    };
    const Case kCases[] = {
        {"accepted", true, true, true, 2, true, matching, 0},
        {"no verifier, everything else false", false, false, false, 0, false, {}, 7},
        {"not verified", true, false, true, 2, true, matching, 3},
        {"schema 1", true, true, true, 1, true, matching, 4},
        {"not an object", true, true, false, 2, true, matching, 4},
        {"envelope differs", true, true, true, 2, false, matching, 5},
        {"all channel bytes zero", true, true, true, 2, true, none, 6},
        {"no channels", true, true, true, 2, true, {}, 6},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(admitSignedUpdatePayload(c.verifier, c.verified, c.object, c.schema, c.matches,
                                           c.channels),
                  c.want)
            << c.name;
    }
}

TEST(UpdateArtifacts, TransactionRecord)
{
    const UpdateTransactionFact good{"1.3.5", "1.3.6", kDigest, "handoff-pending", 300, 1,
                                     true,    true,    true};
    struct Case {
        const char* name;
        UpdateTransactionFact fact;
        bool want;
    };
    auto with = [&](auto edit) {
        UpdateTransactionFact f = good;
        edit(f);
        return f;
    };
    const Case kCases[] = {
        {"well-formed", good, true},
        {"state cancelled", with([](auto& f) { f.state = "cancelled"; }), true},
        {"state startup-confirmed", with([](auto& f) { f.state = "startup-confirmed"; }), true},
        {"state pending", with([](auto& f) { f.state = "pending"; }), false},
        {"versions with leading zeros", with([](auto& f) { f.installedVersion = "1.03.0"; f.targetVersion = "1.03.1"; }), true},
        {"version 2.0.0", with([](auto& f) { f.targetVersion = "2.0.0"; }), false},
        {"8192 bytes", with([](auto& f) { f.documentBytes = 8192; }), true},
        {"8193 bytes", with([](auto& f) { f.documentBytes = 8193; }), false},
        {"schema 2", with([](auto& f) { f.schemaVersion = 2; }), false},
        {"not an object", with([](auto& f) { f.isObject = false; }), false},
        {"partly read", with([](auto& f) { f.sizeMatches = false; }), false},
        {"id not a UUID", with([](auto& f) { f.idIsUuid = false; }), false},
        {"upper-case digest", with([](auto& f) { f.sha256 = std::string_view("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"); }), false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(admitUpdateTransactionRecord(c.fact), c.want) << c.name;
    }
}

TEST(UpdateArtifacts, TransactionSteps)
{
    struct Begin {
        const char* name;
        bool blocked;
        std::string state, installed, target, digest;
        bool ready;
        int want;
    };
    const Begin kBegins[] = {
        {"fresh", false, "", "1.3.5", "1.3.6", kDigest, true, 0},
        {"after a cancelled update", false, "cancelled", "1.3.5", "1.3.6", kDigest, true, 0},
        {"blocked", true, "", "1.3.5", "1.3.6", kDigest, true, 1},
        {"earlier update pending", false, "handoff-pending", "bad", "bad", "", false, 1},
        {"not ready", false, "", "1.3.5", "1.3.6", kDigest, false, 2},
        {"bad target version", false, "", "1.3.5", "1.3", kDigest, true, 2},
        {"bad digest", false, "", "1.3.5", "1.3.6", "abc", true, 2},
    };
    for (const Begin& c : kBegins) {
        EXPECT_EQ(planUpdateTransactionBegin(c.blocked, c.state, c.installed, c.target, c.digest,
                                             c.ready),
                  c.want)
            << c.name;
    }

    struct Transition {
        const char* name;
        std::string state, target, running;
        std::int32_t action;
        int want;
    };
    const Transition kTransitions[] = {
        {"cancel pending", "handoff-pending", "1.3.6", "1.3.5", kUpdateActionCancel, 1},
        {"confirm after the update ran", "handoff-pending", "1.3.6", "1.3.6", kUpdateActionConfirmStartup, 2},
        {"confirm with the old version running", "handoff-pending", "1.3.6", "1.3.5", kUpdateActionConfirmStartup, 3},
        {"no trimming of the running version", "handoff-pending", "1.3.6", "1.3.6\n", kUpdateActionConfirmStartup, 3},
        {"no record", "", "1.3.6", "1.3.6", kUpdateActionConfirmStartup, 0},
        {"already confirmed", "startup-confirmed", "1.3.6", "1.3.6", kUpdateActionCancel, 0},
        {"unknown action", "handoff-pending", "1.3.6", "1.3.6", 3, 4},
        {"unknown action without a record", "", "", "", 0, 4},
    };
    for (const Transition& c : kTransitions) {
        EXPECT_EQ(planUpdateTransactionTransition(c.state, c.target, c.running, c.action), c.want)
            << c.name;
    }
}

TEST(UpdateArtifacts, Receipts)
{
    EXPECT_TRUE(admitUpdateReceiptBinding(0x3F, kDigest));
    EXPECT_FALSE(admitUpdateReceiptBinding(0x1F, kDigest));
    EXPECT_FALSE(admitUpdateReceiptBinding(0x3F, kDigest + " "));

    struct Case {
        const char* name;
        bool first;
        std::int32_t schema;
        std::string role;
        bool second;
        std::string team, digest;
        bool want;
    };
    const Case kCases[] = {
        {"valid", true, 1, "previous-application", true, "AB12CD34EF", kDigest, true},
        {"team with a line feed", true, 1, "previous-application", true, "AB12CD34EF\n", kDigest, true},
        {"lower-case team", true, 1, "previous-application", true, "ab12cd34ef", kDigest, false},
        {"nine characters", true, 1, "previous-application", true, "AB12CD34E", kDigest, false},
        {"other role", true, 1, "current-application", true, "AB12CD34EF", kDigest, false},
        {"schema 2", true, 2, "previous-application", true, "AB12CD34EF", kDigest, false},
        {"first condition", false, 1, "previous-application", true, "AB12CD34EF", kDigest, false},
        {"second condition", true, 1, "previous-application", false, "AB12CD34EF", kDigest, false},
        {"bad digest", true, 1, "previous-application", true, "AB12CD34EF", "x", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(admitPreviousApplicationReceipt(c.first, c.schema, c.role, c.second, c.team,
                                                  c.digest),
                  c.want)
            << c.name;
    }
}

} // namespace
} // namespace fenk::core
