#pragma once

// The normalisers every operator setting passes through before it is used:
// numeric clamps, choice lists, hex colours, skin presets, free-text
// cleaning, the redaction test for diagnostic environment keys and the
// end-of-track fade test. Normalisers never reject; exceptions come only
// from the shared primitives when a byte range itself is refused, which a
// well-formed string never causes. Pure; any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fenk::core {

inline constexpr std::array<std::string_view, 3> commandLabelModeChoices{"text", "icon", "both"};
inline constexpr std::array<std::string_view, 3> appearanceModeChoices{"system", "light", "dark"};
inline constexpr std::array<std::string_view, 11> appearanceAccentChoices{
    "red", "orange", "yellow", "green", "cyan", "blue", "indigo", "purple", "pink", "teal", "gray"};
inline constexpr std::array<std::string_view, 3> scheduledAudienceAdPlacementChoices{
    "fullscreen", "overlay", "marquee"};
inline constexpr std::array<std::string_view, 3> scheduledAudienceAdMediaTypeChoices{
    "image", "video", "text"};
inline constexpr std::array<std::string_view, 2> audienceProgressBarPositionChoices{"top",
                                                                                   "bottom"};
inline constexpr std::array<std::string_view, 2> audienceMarqueeDirectionChoices{"rightToLeft",
                                                                                "leftToRight"};
inline constexpr std::array<std::string_view, 5> fillerModeChoices{"off", "manual", "between",
                                                                  "continuous", "after"};
inline constexpr std::array<std::string_view, 2> fillerCrossfaderCurveChoices{"equalPower",
                                                                             "linear"};
inline constexpr std::array<std::string_view, 10> skinPresetChoices{
    "default",  "midnight", "stage",     "matrix",    "monochrome",
    "windowsXP", "windows7", "windows10", "windows11", "custom"};
inline constexpr std::array<std::string_view, 11> skinColorKeyChoices{
    "canvas",      "surface",       "raised", "selectionSurface", "border",      "textPrimary",
    "textSecondary", "accent",      "geometryPin", "geometryCurve", "geometryFill"};

// Defaults of the five audience text fields.
inline constexpr std::array<std::int32_t, 5> defaultAudienceTextFieldFontSizes{58, 34, 34, 34, 34};
inline constexpr std::array<std::int32_t, 5> defaultAudienceTextFieldXPositions{120, 120, 120, 120,
                                                                               120};
inline constexpr std::array<std::int32_t, 5> defaultAudienceTextFieldYPositions{120, 230, 300, 370,
                                                                               440};

// Substrings of an upper-cased environment key whose value a diagnostics
// file must not show. AUTH and PRIVATE catch authorisation headers, auth
// tokens and private keys that carry none of the other words.
inline constexpr std::array<std::string_view, 9> diagnosticRedactionMarkers{
    "KEY", "TOKEN", "SECRET", "PASSWORD", "PASS", "CREDENTIAL", "COOKIE", "AUTH", "PRIVATE"};
// Markers too short to look for inside other words (PATH holds PAT): they
// count only as a whole word of the key between non-alphanumeric characters,
// as in MYSQL_PWD or GITHUB_PAT. The shell's own PWD is hidden too.
inline constexpr std::array<std::string_view, 2> diagnosticRedactionWords{"PWD", "PAT"};

// What a diagnostics file shows in place of a secret.
inline constexpr std::string_view kRedactedDiagnosticValue = "<redacted>";

int normalizedApplicationFontSize(int value);
int normalizedJogSeconds(int value);
int normalizedFadeSeconds(int value);
int normalizedRemotePort(int value);
int normalizedRemoteSearchResultLimit(int value);
int normalizedAudienceMarqueeSpeed(int value);
int normalizedAudienceUpcomingSingerCount(int value);
int normalizedAudienceProgressBarThickness(int value);
int normalizedStatisticsSnapshotLimit(int value);
int normalizedPercent(int value);
int normalizedPlaybackTempoPercent(int value);
int normalizedPlaybackKeySemitones(int value);
int normalizedFillerCrossfaderPercent(int value);
int normalizedScheduledAudienceAdIntervalSeconds(int value);
int normalizedScheduledAudienceAdDurationSeconds(int value);

// Non-finite values give the fallback, which is returned as given.
double normalizedUnitInterval(double value, double fallback);
double normalizedPlaybackTempo(double value);
double normalizedFillerAutoTransitionSeconds(double value);
double normalizedFillerCrossfader(double value);
double normalizedAudienceTextShadowStrength(double value);
double normalizedLyricDisplayScale(double value);
double normalizedAudienceTextFieldFontSize(double value, double fallback);
// Rounded (halves away from zero) into 0..10000; non-finite gives the fallback.
int normalizedAudienceTextFieldPosition(double value, int fallback);
double normalizedProgressPercent(double value);
int normalizedProgressPermille(double value);
double fillerCrossfaderPositionFraction(double value);
std::uint64_t normalizedCommonSearchWordLimit(std::uint64_t value);
// Records primitive failure target 24 when the count exceeds 2147483647.
int normalizedFillerCurrentIndex(int index, std::uint64_t count);

// Controls to spaces, then ASCII white space removed from both ends.
std::string trimSettingText(std::string text);
std::string lowercaseAscii(std::string text);
// Separators, controls and invalid UTF-8 to spaces; the length never grows.
std::string sanitizedPlainTextField(std::string text);
// As sanitizedPlainTextField, then cut to `maxBytes` at a UTF-8 boundary and trimmed.
std::string sanitizedSingleLineText(std::string text, std::size_t maxBytes);

// The trimmed, lower-cased text when it is one of `choices`, else `fallback`.
std::string normalizedSettingChoice(std::string text, std::span<const std::string_view> choices,
                                    std::string_view fallback);
std::string normalizedCommandLabelMode(std::string text, std::string_view fallback);
std::string normalizedAppearanceMode(std::string text);
std::string normalizedAppearanceAccent(std::string text);
std::string normalizedScheduledAudienceAdPlacement(std::string text);
std::string normalizedScheduledAudienceAdMediaType(std::string text);
std::string normalizedAudienceProgressBarPosition(std::string text);
std::string normalizedAudienceMarqueeDirection(std::string text);
std::string normalizedFillerMode(std::string text);
std::string normalizedFillerCrossfaderCurve(std::string text);
std::string normalizedSkinPreset(std::string text);
std::string normalizedFillerPlaylistName(std::string text);

// "#" and six upper-case hexadecimal digits, or `fallback` unchanged. Throws
// std::length_error "Plax colour admission rejected byte range" when the
// colour kernel refuses the buffer.
std::string normalizedHexColor(std::string text, std::string_view fallback);
// Empty for a text that trims to nothing, else normalizedHexColor with an
// empty fallback.
std::string normalizedOptionalHexColor(std::string text);

bool isKnownSettingChoice(std::string_view text, std::span<const std::string_view> choices);
bool isKnownCommandLabelMode(std::string text);
bool isKnownAppearanceMode(std::string text);
bool isKnownAppearanceAccent(std::string text);
bool isPortableSkinColorKey(std::string_view key);
bool isKnownSkinPreset(std::string text);

// True when a diagnostics file must not show the value of this environment key.
bool shouldRedactDiagnosticEnvironmentKey(std::string name);
// The value as a diagnostics file may show it: kRedactedDiagnosticValue for a
// key that shouldRedactDiagnosticEnvironmentKey names, otherwise the value
// with the user information of every address in it ("scheme://user:password@",
// or "user:password@host" without a scheme) replaced by
// kRedactedDiagnosticValue.
std::string redactedDiagnosticEnvironmentValue(std::string name, std::string value);

// True when all three conditions hold and the position lies in the last
// `fadeSeconds` (clamped to 0..12) of the track. Positions in milliseconds.
bool fillerEndFadeEligible(bool first, bool second, bool third, double positionMs,
                           double durationMs, double fadeSeconds);

} // namespace fenk::core
