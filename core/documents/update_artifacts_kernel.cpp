#include "core/documents/update_artifacts_kernel.h"

#include "core/documents/update_rules_kernel.h"

#include <cmath>
#include <cstring>

namespace {

using fenk_core_plax::update_records::text;
using fenk_core_plax::update_records::valid;

// An update larger than 2 GiB is not one this application publishes.
constexpr double kMaxArtifactBytes = 2147483648.0;
constexpr uint32_t kAllLocationFlags = 0x1F;

bool matches(const FenkPlaxTextView& wanted, const uint8_t* given, size_t givenLength)
{
    return wanted.length == 0 ||
           (wanted.length == givenLength && std::memcmp(wanted.data, given, givenLength) == 0);
}

} // namespace

extern "C" {

uint64_t fenk_core_update_artifact_select(const FenkUpdateArtifactRecord* artifacts,
                                          uint64_t count, const uint8_t* platform,
                                          size_t platformLength, const uint8_t* architecture,
                                          size_t architectureLength, bool hasTopLevelArtifact)
{
    if (count == 0) {
        return hasTopLevelArtifact ? FENK_UPDATE_MANIFEST_ARTIFACT : FENK_UPDATE_NO_ARTIFACT;
    }
    if (artifacts == nullptr || count >= (uint64_t{1} << 58) ||
        reinterpret_cast<uintptr_t>(artifacts) % alignof(FenkUpdateArtifactRecord) != 0 ||
        !valid(platform, platformLength) || !valid(architecture, architectureLength)) {
        return FENK_UPDATE_NO_ARTIFACT;
    }
    for (uint64_t i = 0; i < count; ++i) {
        const FenkUpdateArtifactRecord& artifact = artifacts[i];
        if (!valid(artifact.platform) || !valid(artifact.architecture)) {
            return FENK_UPDATE_NO_ARTIFACT;
        }
        if (matches(artifact.platform, platform, platformLength) &&
            matches(artifact.architecture, architecture, architectureLength)) {
            return i;
        }
    }
    return FENK_UPDATE_NO_ARTIFACT;
}

uint32_t fenk_core_update_metadata(const uint8_t* product, size_t productLength,
                                   const uint8_t* channel, size_t channelLength,
                                   const uint8_t* expectedChannel, size_t expectedChannelLength,
                                   const uint8_t* version, size_t versionLength,
                                   const uint8_t* minimum, size_t minimumLength, bool expiryValid,
                                   bool notExpired, bool compatible)
{
    const FenkPlaxTextView productView{product, productLength};
    const FenkPlaxTextView channelView{channel, channelLength};
    const FenkPlaxTextView expectedView{expectedChannel, expectedChannelLength};
    const FenkPlaxTextView versionView{version, versionLength};
    if (!valid(productView) || !valid(channelView) || !valid(expectedView) || !valid(versionView) ||
        text(productView) != "fenk" || text(channelView) != text(expectedView) ||
        !fenk_core_plax::update_artifacts::version(text(versionView))) {
        return 1;
    }
    const FenkPlaxTextView minimumView{minimum, minimumLength};
    if (valid(minimumView) && fenk_core_plax::update_artifacts::version(text(minimumView)) &&
        expiryValid && notExpired && compatible) {
        return 0;
    }
    return 2;
}

uint32_t fenk_core_update_artifact(double sizeBytes, uint32_t locationFlags,
                                   const uint8_t* digest, size_t digestLength, uint64_t* sizeOut)
{
    if (sizeOut == nullptr || !valid(digest, digestLength)) {
        return 3;
    }
    if (!(sizeBytes >= 1.0 && sizeBytes <= kMaxArtifactBytes) || std::trunc(sizeBytes) != sizeBytes) {
        *sizeOut = 0;
        return 3;
    }
    *sizeOut = static_cast<uint64_t>(sizeBytes);
    const FenkPlaxTextView digestView{digest, digestLength};
    const bool located = (locationFlags & kAllLocationFlags) == kAllLocationFlags;
    return located && fenk_core_plax::update_records::digest(text(digestView)) ? 0 : 4;
}

} // extern "C"
