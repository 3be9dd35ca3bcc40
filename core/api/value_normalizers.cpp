#include "core/api/fenk_api.h"

#include "core/api/core_handle.h"
#include "core/documents/export_text.h"
#include "core/documents/settings_text.h"
#include "core/primitives/walk_admission.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

namespace core = fenk::core;

namespace {

// Kinds of the equalizer control kernel.
constexpr std::uint32_t kEqGain = 0;
constexpr std::uint32_t kEqGainFraction = 1;
constexpr std::uint32_t kEqFractionGain = 2;
constexpr std::uint32_t kEqSampleRate = 3;
constexpr std::uint32_t kEqFilterFrequency = 4;
constexpr std::uint32_t kEqMeterFrequency = 5;

// Weights of the new and the shown reading: a rising meter follows quickly
// (the rise weight is the table's equalizer meter smoothing), a falling one
// keeps most of its previous reading so a peak stays readable.
constexpr double kMeterRiseNew = 0.72;
constexpr double kMeterRiseShown = 0.28;
constexpr double kMeterFallNew = 0.2;
constexpr double kMeterFallShown = 0.8;
// Below this a band counts as silent: 10 * log10(1e-12) is -120 dB, far under
// the meter's -72 dB floor.
constexpr double kMeterSilentPower = 1e-12;
constexpr double kMeterFloorDb = 72.0;

// Longest safe file-name component, in characters.
constexpr std::size_t kFilenameComponentCharacters = 80;

// Runs `normalise` on the readable text and keeps its result in `slot`, the
// calling thread's string of one entry point. Unreadable input, and any
// failure of the normaliser, give the static `fallback`.
template <typename Normalise>
const char* normalisedText(std::string& slot, const char* text, const char* fallback,
                           Normalise normalise) noexcept
{
    try {
        const std::optional<std::string_view> input = core::detail::bounded_c_string(text, core::detail::kCoreTextLimitBytes);
        if (!input) {
            return fallback;
        }
        slot = normalise(std::string(*input));
        return slot.c_str();
    } catch (...) {
        return fallback;
    }
}

bool isAsciiLetterOrDigit(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string safeFilenameComponent(std::string_view text)
{
    std::string out;
    for (const char byte : text) {
        if (out.size() >= kFilenameComponentCharacters) {
            break;
        }
        const auto c = static_cast<unsigned char>(byte);
        if (isAsciiLetterOrDigit(c)) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        } else if (!out.empty() && out.back() != '-') {
            out += '-';
        }
    }
    while (!out.empty() && out.back() == '-') {
        out.pop_back();
    }
    return out.empty() ? std::string("profile") : out;
}

double unitLevel(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0; }

} // namespace

int fenk_normalized_application_font_size(int value)
{
    return core::normalizedApplicationFontSize(value);
}
int fenk_normalized_jog_seconds(int value) { return core::normalizedJogSeconds(value); }
int fenk_normalized_fade_seconds(int value) { return core::normalizedFadeSeconds(value); }
int fenk_normalized_remote_port(int value) { return core::normalizedRemotePort(value); }
int fenk_normalized_remote_search_result_limit(int value)
{
    return core::normalizedRemoteSearchResultLimit(value);
}
int fenk_normalized_audience_marquee_speed(int value)
{
    return core::normalizedAudienceMarqueeSpeed(value);
}
int fenk_normalized_audience_upcoming_singer_count(int value)
{
    return core::normalizedAudienceUpcomingSingerCount(value);
}
int fenk_normalized_audience_progress_bar_thickness(int value)
{
    return core::normalizedAudienceProgressBarThickness(value);
}
int fenk_normalized_statistics_snapshot_limit(int value)
{
    return core::normalizedStatisticsSnapshotLimit(value);
}
int fenk_normalized_percent(int value) { return core::normalizedPercent(value); }
int fenk_normalized_playback_tempo_percent(int value)
{
    return core::normalizedPlaybackTempoPercent(value);
}
int fenk_normalized_playback_key_semitones(int value)
{
    return core::normalizedPlaybackKeySemitones(value);
}
int fenk_normalized_filler_crossfader_percent(int value)
{
    return core::normalizedFillerCrossfaderPercent(value);
}

double fenk_normalized_unit_interval(double value, double fallback)
{
    return core::normalizedUnitInterval(value, fallback);
}
double fenk_normalized_playback_tempo(double value) { return core::normalizedPlaybackTempo(value); }
double fenk_normalized_filler_auto_transition_seconds(double value)
{
    return core::normalizedFillerAutoTransitionSeconds(value);
}
double fenk_normalized_filler_crossfader(double value)
{
    return core::normalizedFillerCrossfader(value);
}
double fenk_normalized_audience_text_shadow_strength(double value)
{
    return core::normalizedAudienceTextShadowStrength(value);
}
double fenk_normalized_lyric_display_scale(double value)
{
    return core::normalizedLyricDisplayScale(value);
}
double fenk_normalized_audience_text_field_font_size(double value, double fallback)
{
    return core::normalizedAudienceTextFieldFontSize(value, fallback);
}
int fenk_normalized_audience_text_field_position(double value, int fallback)
{
    return core::normalizedAudienceTextFieldPosition(value, fallback);
}
double fenk_filler_crossfader_position_fraction(double value)
{
    return core::fillerCrossfaderPositionFraction(value);
}

double fenk_normalized_equalizer_gain(double gainDb)
{
    return core::detail::admittedEqControl(kEqGain, gainDb, 0.0);
}
double fenk_normalized_equalizer_gain_fraction(double gainDb)
{
    return core::detail::admittedEqControl(kEqGainFraction, gainDb, 0.0);
}
double fenk_equalizer_gain_for_fraction(double fraction)
{
    return core::detail::admittedEqControl(kEqFractionGain, fraction, 0.0);
}
double fenk_normalized_equalizer_sample_rate(double sampleRate)
{
    return core::detail::admittedEqControl(kEqSampleRate, sampleRate, 0.0);
}
double fenk_equalizer_filter_frequency(double frequency, double sampleRate)
{
    return core::detail::admittedEqControl(kEqFilterFrequency, frequency, sampleRate);
}

// Goertzel: the power of one frequency in the block, per sample squared,
// on a 72 dB scale.
double fenk_normalized_equalizer_meter_level(const double* samples, size_t count, double sampleRate,
                                             double bandFrequency)
{
    if (samples == nullptr || count == 0) {
        return 0.0;
    }
    const double rate = core::detail::admittedEqControl(kEqSampleRate, sampleRate, 0.0);
    const double frequency =
        core::detail::admittedEqControl(kEqMeterFrequency, bandFrequency, rate);
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
    double s1 = 0.0;
    double s2 = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double s = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    if (!(power > 0.0)) {
        return 0.0;
    }
    const double blockSquared = static_cast<double>(count) * static_cast<double>(count);
    if (blockSquared > 1.0) {
        power /= blockSquared;
    }
    if (power < kMeterSilentPower) {
        return 0.0;
    }
    return std::clamp((10.0 * std::log10(power) + kMeterFloorDb) / kMeterFloorDb, 0.0, 1.0);
}

double fenk_smoothed_equalizer_meter_level(double level, double previous)
{
    const double next = unitLevel(level);
    const double shown = unitLevel(previous);
    if (shown > next) {
        return kMeterFallNew * next + kMeterFallShown * shown;
    }
    return kMeterRiseNew * next + kMeterRiseShown * shown;
}

int fenk_filler_end_fade_eligible(int autoTransitions, int deckAutoFade, int fadingMode,
                                  double positionMs, double durationMs, double fadeSeconds)
{
    return core::fillerEndFadeEligible(autoTransitions != 0, deckAutoFade != 0, fadingMode != 0,
                                       positionMs, durationMs, fadeSeconds)
               ? 1
               : 0;
}

const char* fenk_normalized_filler_mode(const char* text)
{
    thread_local std::string slot;
    return normalisedText(slot, text, "off", core::normalizedFillerMode);
}

const char* fenk_normalized_filler_crossfader_curve(const char* text)
{
    thread_local std::string slot;
    return normalisedText(slot, text, "equalPower", core::normalizedFillerCrossfaderCurve);
}

const char* fenk_normalized_filler_playlist_name(const char* text)
{
    thread_local std::string slot;
    return normalisedText(slot, text, "Default", core::normalizedFillerPlaylistName);
}

const char* fenk_normalized_audience_progress_bar_position(const char* text)
{
    thread_local std::string slot;
    return normalisedText(slot, text, "top", core::normalizedAudienceProgressBarPosition);
}

const char* fenk_normalized_audience_marquee_direction(const char* text)
{
    thread_local std::string slot;
    return normalisedText(slot, text, "rightToLeft", core::normalizedAudienceMarqueeDirection);
}

const char* fenk_text_sanitized_single_line(const char* text, size_t maxBytes)
{
    thread_local std::string slot;
    const std::size_t limit = std::min(maxBytes, core::detail::kCoreTextLimitBytes);
    return normalisedText(slot, text, "", [limit](std::string input) {
        return core::sanitizedSingleLineText(std::move(input), limit);
    });
}

const char* fenk_export_sanitized_text(const char* text)
{
    thread_local std::string slot;
    return normalisedText(slot, text, "", core::sanitizedExportText);
}

// The handle's forms lock the core and answer in its scratch string, as the
// other text results of a core do; a null core or unreadable text gives the
// static empty text and leaves no error.
template <typename Sanitize>
const char* sanitizedForCore(fenk_core* core, const char* text, Sanitize sanitize) noexcept
{
    if (core == nullptr) {
        return core::detail::kNeutralText;
    }
    try {
        std::lock_guard lock(core->apiMutex);
        const std::optional<std::string_view> input =
            core::detail::bounded_c_string(text, core::detail::kCoreTextLimitBytes);
        if (!input) {
            return core::detail::kNeutralText;
        }
        return core::detail::store_core_string(sanitize(std::string(*input)));
    } catch (...) {
        return core::detail::kNeutralText;
    }
}

const char* fenk_sanitized_single_line_text(fenk_core* core, const char* text, size_t maxBytes)
{
    const std::size_t limit = std::min(maxBytes, core::detail::kCoreTextLimitBytes);
    return sanitizedForCore(core, text, [limit](std::string input) {
        return core::sanitizedSingleLineText(std::move(input), limit);
    });
}

const char* fenk_sanitized_plain_text_field(fenk_core* core, const char* text)
{
    return sanitizedForCore(core, text, core::sanitizedExportText);
}

const char* fenk_export_csv_cell(const char* text)
{
    thread_local std::string slot;
    return normalisedText(slot, text, "", core::csvCell);
}

const char* fenk_safe_filename_component(const char* text)
{
    thread_local std::string slot;
    return normalisedText(slot, text, "profile", safeFilenameComponent);
}

int fenk_settings_should_redact_diagnostic_environment_key(const char* name)
{
    // Whatever cannot be read or checked counts as a secret: a hidden value
    // costs less than a leaked one.
    try {
        const std::optional<std::string_view> input = core::detail::bounded_c_string(name, core::detail::kCoreTextLimitBytes);
        if (!input) {
            return 1;
        }
        return core::shouldRedactDiagnosticEnvironmentKey(std::string(*input)) ? 1 : 0;
    } catch (...) {
        return 1;
    }
}
