#include "core/documents/settings_text.h"

#include "core/primitives/boundary_primitives.h"
#include "core/documents/settings_text_kernel.h"
#include "core/text/text_normalization.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace fenk::core {
namespace {

// Exception texts of this module; callers and tests match them exactly.
constexpr const char* kColourRejected = "Plax colour admission rejected byte range";

namespace boundary = detail::boundary;

constexpr std::size_t kPlaylistNameBytes = 320;
constexpr std::size_t kPlaylistNameCodePoints = 80;

bool isAsciiWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr const char* kAsciiWhiteSpace = " \t\n\v\f\r";

bool isAsciiAlphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isSchemeCharacter(char c)
{
    return isAsciiAlphanumeric(c) || c == '+' || c == '-' || c == '.';
}

// Where the scheme name of the address whose "://" is at `separator` begins,
// not before `floor`.
std::size_t schemeStart(std::string_view word, std::size_t floor, std::size_t separator)
{
    std::size_t at = separator;
    while (at > floor && isSchemeCharacter(word[at - 1])) {
        --at;
    }
    return at;
}

// A piece of a word without a scheme hides "name:secret@" when it is shaped
// like one (common HTTP clients take "user:pass@proxy:3128" as a proxy): from
// the start of the list item holding the first ":" to the last "@".
void appendRedactedBareAddress(std::string& out, std::string_view piece)
{
    const std::size_t at = piece.rfind('@');
    const std::size_t colon = at == std::string_view::npos ? at : piece.substr(0, at).find(':');
    if (colon == std::string_view::npos) {
        out += piece;
        return;
    }
    const std::size_t separator = piece.substr(0, colon).find_last_of(",;");
    const std::size_t begin = separator == std::string_view::npos ? 0 : separator + 1;
    out += piece.substr(0, begin);
    out += kRedactedDiagnosticValue;
    out += piece.substr(at);
}

// One white-space-free word: every "scheme://" starts an address that runs to
// the next one. Its user information runs to the last "@" of the address, so
// a password holding an unescaped "/", ",", ";" or "@" is hidden whole; an
// "@" later in the path hides the host too, which beats leaking a password.
void appendRedactedWord(std::string& out, std::string_view word)
{
    std::size_t separator = word.find("://");
    std::size_t addressStart = separator == std::string_view::npos ? word.size() : schemeStart(word, 0, separator);
    appendRedactedBareAddress(out, word.substr(0, addressStart));
    while (separator != std::string_view::npos) {
        const std::size_t authority = separator + 3;
        const std::size_t next = word.find("://", authority);
        const std::size_t end = next == std::string_view::npos ? word.size() : schemeStart(word, authority, next);
        out += word.substr(addressStart, authority - addressStart);
        const std::string_view rest = word.substr(authority, end - authority);
        const std::size_t at = rest.rfind('@');
        if (at == std::string_view::npos) {
            out += rest;
        } else {
            out += kRedactedDiagnosticValue;
            out += rest.substr(at);
        }
        addressStart = end;
        separator = next;
    }
}

std::string upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 0x20);
        }
    }
    return text;
}

std::string chosen(std::string text, std::span<const std::string_view> choices,
                   std::string_view fallback)
{
    text = lowercaseAscii(trimSettingText(std::move(text)));
    if (boundary::choice(text, choices)) {
        return text;
    }
    return std::string(fallback);
}

std::uint8_t* mutableBytes(std::string& text)
{
    return reinterpret_cast<std::uint8_t*>(text.data());
}

const std::uint8_t* bytes(std::string_view text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

} // namespace

int normalizedApplicationFontSize(int value) { return boundary::clampInt(value, 14, 26); }
int normalizedJogSeconds(int value) { return boundary::clampInt(value, 1, 60); }
int normalizedFadeSeconds(int value) { return boundary::clampInt(value, 0, 30); }
int normalizedRemotePort(int value) { return boundary::clampInt(value, 1, 65535); }
int normalizedRemoteSearchResultLimit(int value) { return boundary::clampInt(value, 1, 250); }
int normalizedAudienceMarqueeSpeed(int value) { return boundary::clampInt(value, 1, 120); }
int normalizedAudienceUpcomingSingerCount(int value) { return boundary::clampInt(value, 1, 20); }
int normalizedAudienceProgressBarThickness(int value) { return boundary::clampInt(value, 1, 12); }
int normalizedStatisticsSnapshotLimit(int value) { return boundary::clampInt(value, 25, 10000); }
int normalizedPercent(int value) { return boundary::clampInt(value, 0, 100); }
int normalizedPlaybackTempoPercent(int value) { return boundary::clampInt(value, 50, 150); }
int normalizedPlaybackKeySemitones(int value) { return boundary::clampInt(value, -6, 6); }
int normalizedFillerCrossfaderPercent(int value) { return boundary::clampInt(value, -100, 100); }
int normalizedScheduledAudienceAdIntervalSeconds(int value)
{
    return boundary::clampInt(value, 10, 3600);
}
int normalizedScheduledAudienceAdDurationSeconds(int value)
{
    return boundary::clampInt(value, 5, 600);
}

double normalizedUnitInterval(double value, double fallback)
{
    return boundary::finiteClamp(value, 0.0, 1.0, fallback);
}
double normalizedPlaybackTempo(double value) { return boundary::finiteClamp(value, 0.5, 1.5, 1.0); }
double normalizedFillerAutoTransitionSeconds(double value)
{
    return boundary::finiteClamp(value, 0.0, 12.0, 4.0);
}
double normalizedFillerCrossfader(double value)
{
    return boundary::finiteClamp(value, -1.0, 1.0, 0.0);
}
double normalizedAudienceTextShadowStrength(double value)
{
    return boundary::finiteClamp(value, 0.0, 1.0, 0.72);
}
double normalizedLyricDisplayScale(double value)
{
    return boundary::finiteClamp(value, 0.75, 1.5, 1.0);
}
double normalizedAudienceTextFieldFontSize(double value, double fallback)
{
    return boundary::finiteClamp(value, 12.0, 220.0, fallback);
}
int normalizedAudienceTextFieldPosition(double value, int fallback)
{
    return fenk_core_audience_position(fallback, 0, 10000, value);
}
double normalizedProgressPercent(double value)
{
    return boundary::finiteClamp(value, 0.0, 1.0, 0.0) * 100.0;
}
int normalizedProgressPermille(double value)
{
    const double permille = std::round(boundary::finiteClamp(value, 0.0, 1.0, 0.0) * 1000.0);
    return boundary::clampInt(static_cast<int>(permille), 0, 1000);
}
double fillerCrossfaderPositionFraction(double value)
{
    return boundary::fraction(boundary::finiteClamp(value, -1.0, 1.0, 0.0), -1.0, 1.0);
}
std::uint64_t normalizedCommonSearchWordLimit(std::uint64_t value)
{
    return fenk_core_search_word_limit(value, 25000, 100, 50000);
}
int normalizedFillerCurrentIndex(int index, std::uint64_t count)
{
    return boundary::index(index, static_cast<std::size_t>(count));
}

std::string trimSettingText(std::string text)
{
    boundary::controls(text);
    std::size_t end = text.size();
    while (end > 0 && isAsciiWhiteSpace(text[end - 1])) {
        --end;
    }
    std::size_t start = 0;
    while (start < end && isAsciiWhiteSpace(text[start])) {
        ++start;
    }
    text.resize(end);
    text.erase(0, start);
    return text;
}

std::string lowercaseAscii(std::string text)
{
    return detail::lower(std::move(text));
}

std::string sanitizedPlainTextField(std::string text)
{
    detail::replaceUtf8LineSeparators(text);
    boundary::controls(text);
    detail::replaceInvalidUtf8(text);
    return text;
}

std::string sanitizedSingleLineText(std::string text, std::size_t maxBytes)
{
    text = sanitizedPlainTextField(std::move(text));
    detail::truncateToValidUtf8(text, maxBytes);
    return trimSettingText(std::move(text));
}

std::string normalizedSettingChoice(std::string text, std::span<const std::string_view> choices,
                                    std::string_view fallback)
{
    return chosen(std::move(text), choices, fallback);
}

std::string normalizedCommandLabelMode(std::string text, std::string_view fallback)
{
    return chosen(std::move(text), commandLabelModeChoices, fallback);
}

std::string normalizedAppearanceMode(std::string text)
{
    return chosen(std::move(text), appearanceModeChoices, "system");
}

std::string normalizedAppearanceAccent(std::string text)
{
    return chosen(std::move(text), appearanceAccentChoices, "blue");
}

std::string normalizedScheduledAudienceAdPlacement(std::string text)
{
    return chosen(trimSettingText(std::move(text)), scheduledAudienceAdPlacementChoices,
                  "fullscreen");
}

std::string normalizedScheduledAudienceAdMediaType(std::string text)
{
    return chosen(trimSettingText(std::move(text)), scheduledAudienceAdMediaTypeChoices, "text");
}

std::string normalizedAudienceProgressBarPosition(std::string text)
{
    return chosen(std::move(text), audienceProgressBarPositionChoices, "top");
}

std::string normalizedAudienceMarqueeDirection(std::string text)
{
    text = trimSettingText(std::move(text));
    if (text == "rightToLeft" || text == "leftToRight") {
        return text;
    }
    text = lowercaseAscii(std::move(text));
    if (text == "right" || text == "ltr") {
        return "leftToRight";
    }
    return "rightToLeft";
}

std::string normalizedFillerMode(std::string text)
{
    text = lowercaseAscii(trimSettingText(std::move(text)));
    if (text == "between singers") {
        return "between";
    }
    if (boundary::choice(text, fillerModeChoices)) {
        return text;
    }
    return "off";
}

std::string normalizedFillerCrossfaderCurve(std::string text)
{
    text = trimSettingText(std::move(text));
    if (text == "equalPower") {
        return text;
    }
    if (lowercaseAscii(std::move(text)) == "linear") {
        return "linear";
    }
    return "equalPower";
}

bool isKnownSkinPreset(std::string text)
{
    text = trimSettingText(std::move(text));
    if (text == "Windows XP" || text == "windowsxp" || text == "Win7" || text == "Win10" ||
        text == "Win11") {
        return true;
    }
    if (boundary::choice(text, skinPresetChoices)) {
        return true;
    }
    return fenk_core_skin_token(bytes(text), text.size()) == FENK_SETTINGS_YES;
}

std::string normalizedSkinPreset(std::string text)
{
    text = trimSettingText(std::move(text));
    if (text == "Windows XP" || text == "windowsxp") {
        return "windowsXP";
    }
    if (text == "Win7") {
        return "windows7";
    }
    if (text == "Win10") {
        return "windows10";
    }
    if (text == "Win11") {
        return "windows11";
    }
    if (isKnownSkinPreset(text)) {
        return text;
    }
    return "default";
}

std::string normalizedFillerPlaylistName(std::string text)
{
    text = sanitizedPlainTextField(std::move(text));
    detail::truncateToValidUtf8(text, kPlaylistNameBytes);
    text = trimSettingText(std::move(text));
    detail::truncateUtf8CodePoints(text, kPlaylistNameCodePoints);
    if (text.empty()) {
        return "Default";
    }
    return text;
}

std::string normalizedHexColor(std::string text, std::string_view fallback)
{
    text = trimSettingText(std::move(text));
    if (!text.empty() && text.front() != '#') {
        text.insert(text.begin(), '#');
    }
    switch (fenk_core_hex_color(mutableBytes(text), text.size())) {
    case FENK_SETTINGS_YES:
        return text;
    case FENK_SETTINGS_NO:
        return std::string(fallback);
    default:
        throw std::length_error(kColourRejected);
    }
}

std::string normalizedOptionalHexColor(std::string text)
{
    if (trimSettingText(text).empty()) {
        return {};
    }
    return normalizedHexColor(std::move(text), "");
}

bool isKnownSettingChoice(std::string_view text, std::span<const std::string_view> choices)
{
    return boundary::choice(text, choices);
}

bool isKnownCommandLabelMode(std::string text)
{
    return boundary::choice(lowercaseAscii(trimSettingText(std::move(text))),
                            commandLabelModeChoices);
}

bool isKnownAppearanceMode(std::string text)
{
    return boundary::choice(lowercaseAscii(trimSettingText(std::move(text))),
                            appearanceModeChoices);
}

bool isKnownAppearanceAccent(std::string text)
{
    return boundary::choice(lowercaseAscii(trimSettingText(std::move(text))),
                            appearanceAccentChoices);
}

bool isPortableSkinColorKey(std::string_view key)
{
    return boundary::choice(key, skinColorKeyChoices);
}

bool shouldRedactDiagnosticEnvironmentKey(std::string name)
{
    name = upper(trimSettingText(std::move(name)));
    std::array<FenkPlaxTextView, diagnosticRedactionMarkers.size()> markers{};
    for (std::size_t i = 0; i < markers.size(); ++i) {
        markers[i] = FenkPlaxTextView{bytes(diagnosticRedactionMarkers[i]),
                                      diagnosticRedactionMarkers[i].size()};
    }
    // A refused text counts as a secret: better a hidden value than a leak.
    if (fenk_core_contains_marker(bytes(name), name.size(), markers.data(), markers.size()) !=
        FENK_SETTINGS_NO) {
        return true;
    }
    for (std::size_t start = 0; start < name.size();) {
        std::size_t end = start;
        while (end < name.size() && isAsciiAlphanumeric(name[end])) {
            ++end;
        }
        const std::string_view word = std::string_view(name).substr(start, end - start);
        if (boundary::choice(word, diagnosticRedactionWords)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::string redactedDiagnosticEnvironmentValue(std::string name, std::string value)
{
    if (shouldRedactDiagnosticEnvironmentKey(std::move(name))) {
        return std::string(kRedactedDiagnosticValue);
    }
    std::string out;
    out.reserve(value.size());
    for (std::size_t start = 0; start < value.size();) {
        const std::size_t end = std::min(value.find_first_of(kAsciiWhiteSpace, start), value.size());
        appendRedactedWord(out, std::string_view(value).substr(start, end - start));
        if (end < value.size()) {
            out += value[end];
        }
        start = end + 1;
    }
    return out;
}

bool fillerEndFadeEligible(bool first, bool second, bool third, double positionMs,
                           double durationMs, double fadeSeconds)
{
    const std::uint32_t flags = (first ? FENK_END_FADE_FIRST : 0) |
                                (second ? FENK_END_FADE_SECOND : 0) |
                                (third ? FENK_END_FADE_THIRD : 0);
    return fenk_core_end_fade(flags, positionMs, durationMs, fadeSeconds, 0.0, 12.0) == 1;
}

} // namespace fenk::core
