#pragma once

// The 15-band graphic equalizer of a deck: one peaking biquad per band and
// channel, in series. Gain changes glide to the new design over 10 ms so a
// slider move never clicks, and bands at 0 dB are dropped from the
// per-channel lists so a flat equalizer costs one flag test per block.
// Header-only: the audio pipeline and the deck meters share it.

#include "core/primitives/walk_admission.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace fenk::core {

inline constexpr std::size_t kEqualizerBandCount = 15;

// Centre frequency of each band in Hz, lowest first.
inline constexpr std::array<double, kEqualizerBandCount> equalizerBandFrequenciesHz{
    31.5, 50, 80, 125, 200, 315, 500, 800, 1250, 2000, 3150, 5000, 8000, 12500, 16000};

// Normalised so that a0 = 1.
struct BiquadCoefficients {
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;

    bool operator==(const BiquadCoefficients&) const = default;
};

struct EqualizerBandStage {
    BiquadCoefficients coefficients;
    BiquadCoefficients targetCoefficients;
    // Added to `coefficients` once per sample while a glide runs.
    BiquadCoefficients steps{0.0, 0.0, 0.0, 0.0, 0.0};
    // Samples left in the glide; 0 when not gliding.
    std::uint64_t rampRemaining = 0;
    // The design is the identity (|gain| below 0.01 dB).
    bool flat = true;
    double x1 = 0.0;
    double x2 = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;
};

struct EqualizerChannelState {
    std::array<EqualizerBandStage, kEqualizerBandCount> stages{};
    // Band indices, ascending, of the stages that filter; the first
    // `activeCount` entries are valid.
    std::array<std::uint64_t, kEqualizerBandCount> activeStages{};
    std::uint64_t activeCount = 0;
};

// The target design of one band; flat below 0.01 dB. `frequencyHz` and
// `sampleRate` must already be admitted. Any thread.
inline BiquadCoefficients designedPeakingBand(double frequencyHz, double gainDb, double sampleRate)
{
    if (std::abs(gainDb) < 0.01) {
        return {};
    }
    const double a = std::pow(10.0, gainDb / 40.0);
    const double omega = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    // Q = 1.2: wide enough that neighbouring bands overlap into a smooth curve.
    const double alpha = std::sin(omega) / 2.4;
    const double a0 = 1.0 + alpha / a;
    const double cosine = -2.0 * std::cos(omega) / a0;
    return {(1.0 + alpha * a) / a0, cosine, (1.0 - alpha * a) / a0, cosine, (1.0 - alpha / a) / a0};
}

// Configured from the owner's thread and run on the audio thread; not
// shared between threads at the same time.
class EqualizerProcessor {
public:
    EqualizerProcessor() : m_channelStates(1) {}

    // Adopts a rate, a channel count and up to 15 gains in dB (extra values
    // are ignored, missing ones count as 0 dB). Out-of-range values are
    // admitted to the nearest valid one; never fails. A new rate or channel
    // count applies the new filters at once; a gain change glides over 10 ms.
    // Unchanged gains return before touching any state. Does not allocate
    // unless the channel count grows.
    void configure(double sampleRate, std::uint64_t channelCount, std::span<const double> gains)
    {
        const double rate = detail::admittedEqControl(kRateKind, sampleRate, 0.0);
        const std::uint64_t channels = std::clamp<std::uint64_t>(channelCount, 1, kMaxChannels);
        std::array<double, kEqualizerBandCount> admitted{};
        for (std::size_t band = 0; band < kEqualizerBandCount; ++band) {
            admitted[band] = detail::admittedEqControl(
                kGainKind, band < gains.size() ? gains[band] : 0.0, 0.0);
        }

        const bool fullRebuild =
            !m_configured || channels != m_channelStates.size() || rate != m_sampleRate;
        if (!fullRebuild && admitted == m_gains) {
            return;
        }

        m_sampleRate = rate;
        m_channelStates.resize(channels);
        m_active = false;
        const std::uint64_t glide =
            fullRebuild ? 0
                        : std::clamp<std::uint64_t>(static_cast<std::uint64_t>(std::trunc(0.01 * rate)),
                                                    1, 48000);

        for (EqualizerChannelState& channel : m_channelStates) {
            for (std::size_t band = 0; band < kEqualizerBandCount; ++band) {
                EqualizerBandStage& stage = channel.stages[band];
                if (fullRebuild) {
                    designStage(stage, band, admitted[band]);
                    stage.coefficients = stage.targetCoefficients;
                    stage.steps = {0.0, 0.0, 0.0, 0.0, 0.0};
                    stage.rampRemaining = 0;
                    clearHistory(stage);
                    continue;
                }
                if (admitted[band] == m_gains[band]) {
                    continue;
                }
                const BiquadCoefficients oldTarget = stage.targetCoefficients;
                const bool wasFlat = stage.flat;
                designStage(stage, band, admitted[band]);
                if (stage.coefficients == stage.targetCoefficients) {
                    stage.rampRemaining = 0;
                } else {
                    startGlide(stage, glide);
                }
                // A stage that keeps filtering with a new shape starts from
                // silence; one gliding in or out keeps its history so the
                // glide itself stays smooth.
                if (!wasFlat && !stage.flat && stage.targetCoefficients != oldTarget) {
                    clearHistory(stage);
                }
            }
            rebuildActiveStages(channel);
        }

        m_configured = true;
        m_gains = admitted;
    }

    // Audio thread, no allocation. One sample of channel `channel` through
    // that channel's active stages; the input and each stage's output are
    // clamped to -1..1 and a non-finite input counts as silence.
    float processSample(float sample, std::size_t channel)
    {
        double value = clampedSample(sample);
        if (channel < m_channelStates.size() && runStages(m_channelStates[channel], &value, 1)) {
            refreshActive();
        }
        return static_cast<float>(value);
    }

    // Audio thread, no allocation. The interleaved `input` of `channels`
    // channels into `output` of the same length: the same result as
    // `processSample` on every sample in order, computed a stage at a time
    // over short runs of frames so each filter stays in registers.
    void processBlock(std::span<const float> input, std::span<float> output, std::size_t channels)
    {
        if (channels == 0) {
            return;
        }
        const std::size_t frames = std::min(input.size(), output.size()) / channels;
        bool removed = false;
        std::array<double, kRunFrames> run{};
        for (std::size_t start = 0; start < frames; start += kRunFrames) {
            const std::size_t count = std::min(kRunFrames, frames - start);
            for (std::size_t channel = 0; channel < channels; ++channel) {
                const std::size_t first = start * channels + channel;
                for (std::size_t k = 0; k < count; ++k) {
                    run[k] = clampedSample(input[first + k * channels]);
                }
                if (channel < m_channelStates.size()) {
                    removed = runStages(m_channelStates[channel], run.data(), count) || removed;
                }
                for (std::size_t k = 0; k < count; ++k) {
                    output[first + k * channels] = static_cast<float>(run[k]);
                }
            }
        }
        if (removed) {
            refreshActive();
        }
    }

    // Ends every glide at once: each stage takes its target and forgets its
    // history; only the stages that are not flat stay active. No allocation.
    void reset()
    {
        m_active = false;
        for (EqualizerChannelState& channel : m_channelStates) {
            for (EqualizerBandStage& stage : channel.stages) {
                stage.coefficients = stage.targetCoefficients;
                stage.rampRemaining = 0;
                clearHistory(stage);
            }
            rebuildActiveStages(channel);
        }
    }

    double sampleRate() const { return m_sampleRate; }
    bool configured() const { return m_configured; }
    // True while some channel has a stage that filters or glides.
    bool active() const { return m_active; }
    const std::array<double, kEqualizerBandCount>& gains() const { return m_gains; }
    const std::vector<EqualizerChannelState>& channelStates() const { return m_channelStates; }

private:
    static constexpr std::uint32_t kGainKind = 0;
    static constexpr std::uint32_t kRateKind = 3;
    static constexpr std::uint32_t kFilterFrequencyKind = 4;
    static constexpr std::uint64_t kMaxChannels = 16;

    static constexpr std::size_t kRunFrames = 256;

    // Runs `count` values of one channel through its active stages in
    // place; true when a stage left the list.
    static bool runStages(EqualizerChannelState& state, double* values, std::size_t count)
    {
        bool removed = false;
        std::uint64_t entry = 0;
        while (entry < state.activeCount) {
            EqualizerBandStage& stage = state.stages[state.activeStages[entry]];
            if (runStage(stage, values, count)) {
                removeEntry(state, entry);
                removed = true;
                continue;
            }
            ++entry;
        }
        return removed;
    }

    // True when the stage is done (flat once its glide ended); the values
    // from that point on pass unchanged.
    static bool runStage(EqualizerBandStage& stage, double* values, std::size_t count)
    {
        std::size_t k = 0;
        while (k < count) {
            if (stage.rampRemaining == 0 && !stage.flat) {
                k = runSteady(stage, values, k, count);
                continue;
            }
            if (stage.rampRemaining > 0) {
                --stage.rampRemaining;
                if (stage.rampRemaining == 0) {
                    stage.coefficients = stage.targetCoefficients;
                } else {
                    addSteps(stage);
                }
            }
            if (stage.flat && stage.rampRemaining == 0) {
                clearHistory(stage);
                return true;
            }
            if (!filterOne(stage, values[k]) && stage.flat) {
                return true;
            }
            ++k;
        }
        return false;
    }

    // The common case without a glide, with the filter state held in
    // locals; answers where it stopped.
    static std::size_t runSteady(EqualizerBandStage& stage, double* values, std::size_t k,
                                 std::size_t count)
    {
        const BiquadCoefficients c = stage.coefficients;
        double x1 = stage.x1;
        double x2 = stage.x2;
        double y1 = stage.y1;
        double y2 = stage.y2;
        for (; k < count; ++k) {
            const double v = values[k];
            const double y = c.b0 * v + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
            if (!std::isfinite(y)) {
                // An unstable or poisoned stage is restarted alone; the rest
                // of the chain keeps its state.
                x1 = x2 = y1 = y2 = 0.0;
                values[k] = 0.0;
                continue;
            }
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            values[k] = std::clamp(y, -1.0, 1.0);
        }
        stage.x1 = x1;
        stage.x2 = x2;
        stage.y1 = y1;
        stage.y2 = y2;
        return k;
    }

    // One value through a stage; false when the stage had to be restarted.
    static bool filterOne(EqualizerBandStage& stage, double& value)
    {
        const BiquadCoefficients& c = stage.coefficients;
        const double y =
            c.b0 * value + c.b1 * stage.x1 + c.b2 * stage.x2 - c.a1 * stage.y1 - c.a2 * stage.y2;
        if (!std::isfinite(y)) {
            clearHistory(stage);
            stage.coefficients = stage.targetCoefficients;
            stage.rampRemaining = 0;
            value = 0.0;
            return false;
        }
        stage.x2 = stage.x1;
        stage.x1 = value;
        stage.y2 = stage.y1;
        stage.y1 = y;
        value = std::clamp(y, -1.0, 1.0);
        return true;
    }

    void refreshActive()
    {
        m_active = std::any_of(m_channelStates.begin(), m_channelStates.end(),
                               [](const EqualizerChannelState& s) { return s.activeCount > 0; });
    }

    static double clampedSample(float sample)
    {
        if (!std::isfinite(sample)) {
            return 0.0;
        }
        return std::clamp(static_cast<double>(sample), -1.0, 1.0);
    }

    void designStage(EqualizerBandStage& stage, std::size_t band, double gainDb) const
    {
        const double frequency = detail::admittedEqControl(
            kFilterFrequencyKind, equalizerBandFrequenciesHz[band], m_sampleRate);
        stage.targetCoefficients = designedPeakingBand(frequency, gainDb, m_sampleRate);
        stage.flat = std::abs(gainDb) < 0.01;
    }

    static void startGlide(EqualizerBandStage& stage, std::uint64_t length)
    {
        const double samples = static_cast<double>(length);
        const BiquadCoefficients& from = stage.coefficients;
        const BiquadCoefficients& to = stage.targetCoefficients;
        stage.steps = {(to.b0 - from.b0) / samples, (to.b1 - from.b1) / samples,
                       (to.b2 - from.b2) / samples, (to.a1 - from.a1) / samples,
                       (to.a2 - from.a2) / samples};
        stage.rampRemaining = length;
    }

    static void addSteps(EqualizerBandStage& stage)
    {
        stage.coefficients.b0 += stage.steps.b0;
        stage.coefficients.b1 += stage.steps.b1;
        stage.coefficients.b2 += stage.steps.b2;
        stage.coefficients.a1 += stage.steps.a1;
        stage.coefficients.a2 += stage.steps.a2;
    }

    static void clearHistory(EqualizerBandStage& stage)
    {
        stage.x1 = 0.0;
        stage.x2 = 0.0;
        stage.y1 = 0.0;
        stage.y2 = 0.0;
    }

    static void removeEntry(EqualizerChannelState& state, std::uint64_t entry)
    {
        for (std::uint64_t i = entry + 1; i < state.activeCount; ++i) {
            state.activeStages[i - 1] = state.activeStages[i];
        }
        --state.activeCount;
    }

    void rebuildActiveStages(EqualizerChannelState& channel)
    {
        channel.activeCount = 0;
        for (std::size_t band = 0; band < kEqualizerBandCount; ++band) {
            const EqualizerBandStage& stage = channel.stages[band];
            if (!stage.flat || stage.rampRemaining > 0) {
                channel.activeStages[channel.activeCount++] = band;
            }
        }
        m_active = m_active || channel.activeCount > 0;
    }

    double m_sampleRate = 44100.0;
    bool m_configured = false;
    bool m_active = false;
    std::array<double, kEqualizerBandCount> m_gains{};
    std::vector<EqualizerChannelState> m_channelStates;
};

} // namespace fenk::core
