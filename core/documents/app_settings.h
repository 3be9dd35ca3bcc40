#pragma once

// Normalisation of the portable application settings record, as it may have
// been read from a portable settings document: every member leaves in its
// admitted form. Pure; any thread.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace fenk::core {

inline constexpr std::size_t kPortableScheduledAdLimit = 128;
inline constexpr std::size_t kPortableFillerTrackLimit = 10000;
inline constexpr std::size_t kAudienceTextFieldCount = 5;
inline constexpr std::size_t kPortableSwitchCount = 27;

struct PortableScheduledAd {
    std::int32_t id = 0;
    bool enabled = false;
    std::string title;
    std::string placement;
    std::string mediaType;
    std::string startTime;
    std::string endTime;
    std::vector<std::int32_t> daysOfWeek;
    std::string text;
    std::string mediaPath;
    std::int32_t durationSeconds = 0;
};

template <typename T>
using AudienceTextFieldValues = std::array<T, kAudienceTextFieldCount>;

struct PortableAppSettings {
    std::string leadingText;
    std::string commandLabelMode;
    std::string toolbarCommandLabelMode;
    std::string singerCommandLabelMode;
    std::string playbackCommandLabelMode;
    std::string fillerCommandLabelMode;
    std::string libraryCommandLabelMode;
    std::string appearanceMode;
    std::string appearanceAccent;
    std::string skinPreset;
    std::unordered_map<std::string, std::string> customSkinColors;
    std::string fillerMode;
    AudienceTextFieldValues<std::string> audienceTextFields;
    AudienceTextFieldValues<std::int32_t> audienceTextFieldFontSizes{};
    AudienceTextFieldValues<std::int32_t> audienceTextFieldXPositions{};
    AudienceTextFieldValues<std::int32_t> audienceTextFieldYPositions{};
    AudienceTextFieldValues<std::string> audienceTextFieldColors;
    AudienceTextFieldValues<std::string> audienceTextFieldBackgroundColors;
    AudienceTextFieldValues<std::string> audienceTextFieldBorderColors;
    std::int32_t scheduledAudienceAdIntervalSeconds = 0;
    std::int32_t scheduledAudienceAdDurationSeconds = 0;
    std::vector<PortableScheduledAd> scheduledAudienceAds;
    std::vector<std::string> fillerTracks;
    // Switch n is element n - 1; switch 17 implies switches 15 and 16.
    std::array<bool, kPortableSwitchCount> switches{};
    std::int32_t applicationFontSize = 0;
    std::int32_t jogSeconds = 0;
    std::int32_t remotePort = 0;
    std::int32_t audienceMarqueeSpeed = 0;
    std::int32_t audienceUpcomingSingerCount = 0;
    std::int32_t percentA = 0;
    std::int32_t fadeSecondsA = 0;
    std::int32_t fadeSecondsB = 0;
    std::int32_t percentB = 0;
    std::int32_t fillerCurrentIndex = 0;
    std::int32_t playbackKeySemitones = 0;
    double musicVolume = 0.0;
    double fillerVolume = 0.0;
    double fillerAutoTransitionSeconds = 0.0;
    std::string fillerCrossfaderCurve;
    std::uint64_t commonSearchWordLimit = 0;
    std::string colorA;
    std::string trailingText;
    double audienceTextShadowStrength = 0.0;
    double lyricDisplayScale = 0.0;
    std::string colorB;
    std::string colorC;
    std::string colorD;
    std::string colorE;
    std::int32_t audienceProgressBarThickness = 0;
};

// The record with every member normalised; the input is consumed. Never
// rejects; only the shared primitives can throw, on a byte range that a
// well-formed string never has.
PortableAppSettings normalizedPortableAppSettings(PortableAppSettings settings);

} // namespace fenk::core
