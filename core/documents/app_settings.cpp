#include "core/documents/app_settings.h"

#include "core/primitives/boundary_primitives.h"
#include "core/documents/settings_text_kernel.h"
#include "core/documents/settings_text.h"
#include "core/text/text_normalization.h"

#include <algorithm>

namespace fenk::core {
namespace {

namespace boundary = detail::boundary;

constexpr std::size_t kAdTitleBytes = 120;
constexpr std::size_t kAdTimeBytes = 8;
constexpr std::size_t kAdTextBytes = 512;
constexpr std::size_t kAdMediaPathBytes = 8192;

void cutWhenLonger(std::string& text, std::size_t maximumBytes)
{
    if (text.size() > maximumBytes) {
        detail::truncateToValidUtf8(text, maximumBytes);
    }
}

void normalizeAd(PortableScheduledAd& ad)
{
    ad.title = sanitizedSingleLineText(std::move(ad.title), kAdTitleBytes);
    ad.placement = normalizedScheduledAudienceAdPlacement(std::move(ad.placement));
    ad.mediaType = normalizedScheduledAudienceAdMediaType(std::move(ad.mediaType));
    ad.startTime = sanitizedSingleLineText(std::move(ad.startTime), kAdTimeBytes);
    ad.endTime = sanitizedSingleLineText(std::move(ad.endTime), kAdTimeBytes);
    if (ad.durationSeconds != 0) {
        ad.durationSeconds = normalizedScheduledAudienceAdDurationSeconds(ad.durationSeconds);
    }
    ad.text = sanitizedPlainTextField(std::move(ad.text));
    cutWhenLonger(ad.text, kAdTextBytes);
    cutWhenLonger(ad.mediaPath, kAdMediaPathBytes);

    auto& days = ad.daysOfWeek;
    days.erase(std::remove_if(days.begin(), days.end(), [](std::int32_t d) { return d < 1 || d > 7; }),
               days.end());
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());

    // A picture or film without a file would show nothing.
    if ((ad.mediaType == "image" || ad.mediaType == "video") && ad.mediaPath.empty()) {
        ad.mediaType = "text";
    }
}

} // namespace

PortableAppSettings normalizedPortableAppSettings(PortableAppSettings settings)
{
    PortableAppSettings s = std::move(settings);

    s.commandLabelMode = normalizedCommandLabelMode(std::move(s.commandLabelMode), "both");
    for (std::string* mode : {&s.toolbarCommandLabelMode, &s.singerCommandLabelMode,
                              &s.playbackCommandLabelMode, &s.fillerCommandLabelMode,
                              &s.libraryCommandLabelMode}) {
        *mode = normalizedCommandLabelMode(std::move(*mode), s.commandLabelMode);
    }
    s.appearanceMode = normalizedAppearanceMode(std::move(s.appearanceMode));
    s.appearanceAccent = normalizedAppearanceAccent(std::move(s.appearanceAccent));
    s.skinPreset = normalizedSkinPreset(std::move(s.skinPreset));

    for (auto it = s.customSkinColors.begin(); it != s.customSkinColors.end();) {
        if (!isPortableSkinColorKey(it->first)) {
            it = s.customSkinColors.erase(it);
            continue;
        }
        it->second = normalizedOptionalHexColor(std::move(it->second));
        if (it->second.empty()) {
            it = s.customSkinColors.erase(it);
            continue;
        }
        ++it;
    }

    s.fillerMode = normalizedFillerMode(std::move(s.fillerMode));

    for (std::size_t i = 0; i < kAudienceTextFieldCount; ++i) {
        s.audienceTextFieldFontSizes[i] = boundary::clampInt(s.audienceTextFieldFontSizes[i], 12, 220);
        s.audienceTextFieldXPositions[i] = fenk_core_audience_position(
            defaultAudienceTextFieldXPositions[i], 0, 10000, s.audienceTextFieldXPositions[i]);
        s.audienceTextFieldYPositions[i] = fenk_core_audience_position(
            defaultAudienceTextFieldYPositions[i], 0, 10000, s.audienceTextFieldYPositions[i]);
        s.audienceTextFieldColors[i] =
            normalizedHexColor(std::move(s.audienceTextFieldColors[i]), "#FFFFFF");
        s.audienceTextFieldBackgroundColors[i] =
            normalizedOptionalHexColor(std::move(s.audienceTextFieldBackgroundColors[i]));
        s.audienceTextFieldBorderColors[i] =
            normalizedOptionalHexColor(std::move(s.audienceTextFieldBorderColors[i]));
    }

    s.scheduledAudienceAdIntervalSeconds =
        normalizedScheduledAudienceAdIntervalSeconds(s.scheduledAudienceAdIntervalSeconds);
    s.scheduledAudienceAdDurationSeconds =
        normalizedScheduledAudienceAdDurationSeconds(s.scheduledAudienceAdDurationSeconds);
    if (s.scheduledAudienceAds.size() > kPortableScheduledAdLimit) {
        s.scheduledAudienceAds.resize(kPortableScheduledAdLimit);
    }
    for (PortableScheduledAd& ad : s.scheduledAudienceAds) {
        normalizeAd(ad);
    }

    if (s.fillerTracks.size() > kPortableFillerTrackLimit) {
        s.fillerTracks.resize(kPortableFillerTrackLimit);
    }

    constexpr std::size_t kSwitch15 = 14;
    constexpr std::size_t kSwitch16 = 15;
    constexpr std::size_t kSwitch17 = 16;
    if (s.switches[kSwitch17]) {
        s.switches[kSwitch15] = true;
        s.switches[kSwitch16] = true;
    }

    s.applicationFontSize = normalizedApplicationFontSize(s.applicationFontSize);
    s.jogSeconds = normalizedJogSeconds(s.jogSeconds);
    s.remotePort = normalizedRemotePort(s.remotePort);
    s.audienceMarqueeSpeed = normalizedAudienceMarqueeSpeed(s.audienceMarqueeSpeed);
    s.audienceUpcomingSingerCount = normalizedAudienceUpcomingSingerCount(s.audienceUpcomingSingerCount);
    s.percentA = normalizedPercent(s.percentA);
    s.fadeSecondsA = normalizedFadeSeconds(s.fadeSecondsA);
    s.fadeSecondsB = normalizedFadeSeconds(s.fadeSecondsB);
    s.percentB = normalizedPercent(s.percentB);
    s.fillerCurrentIndex = normalizedFillerCurrentIndex(s.fillerCurrentIndex, s.fillerTracks.size());
    s.playbackKeySemitones = normalizedPlaybackKeySemitones(s.playbackKeySemitones);
    s.musicVolume = normalizedUnitInterval(s.musicVolume, 0.85);
    s.fillerVolume = normalizedUnitInterval(s.fillerVolume, 0.45);
    s.fillerAutoTransitionSeconds = normalizedFillerAutoTransitionSeconds(s.fillerAutoTransitionSeconds);
    s.fillerCrossfaderCurve = normalizedFillerCrossfaderCurve(std::move(s.fillerCrossfaderCurve));
    s.commonSearchWordLimit = normalizedCommonSearchWordLimit(s.commonSearchWordLimit);
    s.colorA = normalizedHexColor(std::move(s.colorA), "#000000");
    s.audienceTextShadowStrength = normalizedAudienceTextShadowStrength(s.audienceTextShadowStrength);
    s.lyricDisplayScale = normalizedLyricDisplayScale(s.lyricDisplayScale);
    s.colorB = normalizedHexColor(std::move(s.colorB), "#FFFFFF");
    s.colorC = normalizedHexColor(std::move(s.colorC), "#000000");
    s.colorD = normalizedHexColor(std::move(s.colorD), "#FFFFFF");
    s.colorE = normalizedHexColor(std::move(s.colorE), "#FFFFFF");
    s.audienceProgressBarThickness = normalizedAudienceProgressBarThickness(s.audienceProgressBarThickness);
    return s;
}

} // namespace fenk::core
