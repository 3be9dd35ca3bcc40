#include "platform/qt-quick/audio_pipeline.h"

#include "core/primitives/extended_admission.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace fenk::audio {

namespace {

// A mix at or below this is silent; with all three there the effect stage is
// a plain copy.
constexpr double kMixFloor = 0.0001;
// Trailing tail frames whose samples all stay below this are inaudible and cut.
constexpr float kTailFloor = 0.0005F;
constexpr double kEchoLineMilliseconds = 2100.0; // longest echo delay plus headroom
constexpr double kChorusLineMilliseconds = 90.0; // longest delay plus depth
constexpr double kReverbTailMilliseconds = 1400.0;
// Comb and all-pass lengths in frames at 44.1 kHz, scaled to the configured
// rate; the lengths are spread unevenly so the lines do not ring in step.
constexpr std::array<double, 8> reverbCombTunings{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<double, 4> reverbAllpassTunings{556, 441, 341, 225};
constexpr double kTuningRate = 44100.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

double admitted(double value, double low, double high, double fallback)
{
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

// Delay lines only ever receive sums of finite, clamped values, so a plain
// clamp keeps them in range without a test for NaN on every write.
float lineSample(double sample)
{
    return static_cast<float>(std::min(1.0, std::max(-1.0, sample)));
}

float clampedSample(double sample)
{
    if (!std::isfinite(sample)) {
        return 0.0F;
    }
    return static_cast<float>(std::clamp(sample, -1.0, 1.0));
}

std::uint64_t sizedFrames(double sampleRate, double milliseconds, std::uint64_t minimum,
                          std::uint64_t maximum)
{
    const std::optional<std::uint64_t> frames =
        core::admitAudioFrames(sampleRate, milliseconds, minimum, maximum);
    if (!frames) {
        throw std::invalid_argument("Invalid audio frame sizing");
    }
    return *frames;
}

// Lays the lines end to end and answers the frames of all of them.
template <std::size_t N>
std::uint64_t layOutLines(double sampleRate, const std::array<double, N>& tunings,
                          std::array<std::uint64_t, N>& offsets)
{
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < N; ++i) {
        offsets[i] = total;
        total += sizedFrames(sampleRate, tunings[i] * 1000.0 / kTuningRate, 2,
                             static_cast<std::uint64_t>(sampleRate));
    }
    return total;
}

template <std::size_t N>
std::array<std::uint64_t, N> lineLengths(const std::array<std::uint64_t, N>& offsets,
                                         std::uint64_t totalFrames)
{
    std::array<std::uint64_t, N> lengths{};
    for (std::size_t i = 0; i < N; ++i) {
        lengths[i] = (i + 1 < N ? offsets[i + 1] : totalFrames) - offsets[i];
    }
    return lengths;
}

// Kept beside the effect loop so it is inlined there.
inline float delayedSample(const std::vector<float>& line, std::uint64_t writePosition,
                           std::uint64_t frames, std::uint64_t channels, std::uint64_t channel,
                           double delay)
{
    if (frames == 0 || channels == 0) {
        return 0.0F;
    }
    delay = std::min(std::max(delay, 1.0), static_cast<double>(frames - 1));
    double position = static_cast<double>(writePosition) - delay;
    const double length = static_cast<double>(frames);
    while (position < 0.0) {
        position += length;
    }
    std::uint64_t i = static_cast<std::uint64_t>(std::trunc(position));
    if (i >= frames) {
        i %= frames;
    }
    const std::uint64_t next = i + 1 == frames ? 0 : i + 1;
    const double a = line[i * channels + channel];
    const double b = line[next * channels + channel];
    const double fraction = position - std::floor(position);
    return static_cast<float>(a + (b - a) * fraction);
}

} // namespace

void Pipeline::setEffects(const EffectsControls& controls)
{
    const EffectsControls defaults;
    m_echoMix = admitted(controls.echoMix, 0.0, 0.28, defaults.echoMix);
    m_echoDelayMilliseconds =
        admitted(controls.echoDelayMilliseconds, 40.0, 2000.0, defaults.echoDelayMilliseconds);
    m_echoFeedback = admitted(controls.echoFeedback, 0.0, 0.55, defaults.echoFeedback);
    m_echoDamping = admitted(controls.echoDamping, 0.0, 0.95, defaults.echoDamping);
    m_reverbMix = admitted(controls.reverbMix, 0.0, 0.22, defaults.reverbMix);
    m_reverbRoomSize = admitted(controls.reverbRoomSize, 0.0, 0.75, defaults.reverbRoomSize);
    m_reverbDamping = admitted(controls.reverbDamping, 0.0, 0.95, defaults.reverbDamping);
    m_chorusMix = admitted(controls.chorusMix, 0.0, 0.2, defaults.chorusMix);
    m_chorusRateHz = admitted(controls.chorusRateHz, 0.05, 3.0, defaults.chorusRateHz);
    m_chorusDepthMilliseconds =
        admitted(controls.chorusDepthMilliseconds, 0.0, 12.0, defaults.chorusDepthMilliseconds);
    m_chorusDelayMilliseconds =
        admitted(controls.chorusDelayMilliseconds, 3.0, 45.0, defaults.chorusDelayMilliseconds);
}

void Pipeline::configureEffects()
{
    if (m_sampleRate == 0 || m_channels == 0) {
        return;
    }
    const double rate = m_sampleRate;
    const std::uint64_t channels = m_channels;
    const std::uint64_t echoFrames =
        sizedFrames(rate, kEchoLineMilliseconds, 2, 3 * std::uint64_t{m_sampleRate});
    const std::uint64_t chorusFrames = sizedFrames(rate, kChorusLineMilliseconds, 2, m_sampleRate);
    const std::uint64_t combFrames = layOutLines(rate, reverbCombTunings, m_combOffsets);
    const std::uint64_t allpassFrames = layOutLines(rate, reverbAllpassTunings, m_allpassOffsets);

    m_echoBuffer.assign(echoFrames * channels, 0.0F);
    m_chorusBuffer.assign(chorusFrames * channels, 0.0F);
    m_combBuffer.assign(combFrames * channels, 0.0F);
    m_allpassBuffer.assign(allpassFrames * channels, 0.0F);
    m_echoLowpass.assign(channels, 0.0F);
    m_sendHighpassOutput.assign(channels, 0.0F);
    m_sendHighpassInput.assign(channels, 0.0F);
    m_sendLowpass.assign(channels, 0.0F);
    m_combPositions.assign(reverbCombTunings.size() * channels, 0);
    m_allpassPositions.assign(reverbAllpassTunings.size() * channels, 0);
    m_combStores.assign(reverbCombTunings.size() * channels, 0.0F);
    // The longest ring-out is 2 s; sizing it here keeps the end of a stream
    // free of allocation too.
    m_tailScratch.reserve(2 * std::uint64_t{m_sampleRate} * channels);
    m_echoWritePosition = 0;
    m_chorusWritePosition = 0;
    m_lfoPhase = 0.0;
    m_smoothedEchoMix = m_echoMix;
    m_smoothedReverbMix = m_reverbMix;
    m_smoothedChorusMix = m_chorusMix;
}

void Pipeline::applyEffects(std::span<const float> input, std::vector<float>& output)
{
    output.resize(input.size());
    runEffects(input.data(), output.data(), input.size());
}

void Pipeline::runEffects(const float* input, float* output, std::uint64_t samples)
{
    const std::uint64_t channels = m_channels;
    if (channels == 0 || samples == 0) {
        return;
    }
    const bool echoOn =
        (m_echoMix > kMixFloor || m_smoothedEchoMix > kMixFloor) && !m_echoBuffer.empty();
    const bool reverbOn = (m_reverbMix > kMixFloor || m_smoothedReverbMix > kMixFloor) &&
                          !m_combBuffer.empty() && !m_allpassBuffer.empty();
    const bool chorusOn =
        (m_chorusMix > kMixFloor || m_smoothedChorusMix > kMixFloor) && !m_chorusBuffer.empty();
    if (!echoOn && !reverbOn && !chorusOn) {
        if (input != output) {
            std::copy(input, input + samples, output);
        }
        return;
    }

    const double rate = m_sampleRate;
    const std::uint64_t echoFrames = m_echoBuffer.size() / channels;
    const std::uint64_t chorusFrames = m_chorusBuffer.size() / channels;
    const double echoDelay = static_cast<double>(
        sizedFrames(rate, m_echoDelayMilliseconds, 1, echoFrames > 1 ? echoFrames - 1 : 1));
    const double chorusBaseDelay = static_cast<double>(
        sizedFrames(rate, m_chorusDelayMilliseconds, 1, chorusFrames > 1 ? chorusFrames - 1 : 1));
    // A 20 ms time constant per frame for the mixes.
    const double glide = 1.0 - std::exp(-1.0 / (0.02 * rate));
    const double sendHighpass = std::exp(-kTwoPi * 140.0 / rate);
    const double sendLowpass = 1.0 - std::exp(-kTwoPi * 6500.0 / rate);
    const double combFeedback = 0.72 + 0.25 * m_reverbRoomSize;
    const double chorusDepth = m_chorusDepthMilliseconds * rate / 1000.0;
    const double phaseStep = kTwoPi * m_chorusRateHz / rate;
    const auto combLengths = lineLengths(m_combOffsets, m_combBuffer.size() / channels);
    const auto allpassLengths = lineLengths(m_allpassOffsets, m_allpassBuffer.size() / channels);

    // The modulator's sine advances by rotation; it is taken afresh from the
    // phase at every block so rounding never accumulates.
    double lfoSine = std::sin(m_lfoPhase);
    double lfoCosine = std::cos(m_lfoPhase);
    const double stepSine = std::sin(phaseStep);
    const double stepCosine = std::cos(phaseStep);

    const std::uint64_t frames = samples / channels;
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        const double modulator = 0.5 + 0.5 * lfoSine;
        m_lfoPhase += phaseStep;
        if (m_lfoPhase > kTwoPi) {
            m_lfoPhase -= kTwoPi;
        }
        const double nextSine = lfoSine * stepCosine + lfoCosine * stepSine;
        lfoCosine = lfoCosine * stepCosine - lfoSine * stepSine;
        lfoSine = nextSine;
        m_smoothedEchoMix += (m_echoMix - m_smoothedEchoMix) * glide;
        m_smoothedReverbMix += (m_reverbMix - m_smoothedReverbMix) * glide;
        m_smoothedChorusMix += (m_chorusMix - m_smoothedChorusMix) * glide;

        for (std::uint64_t c = 0; c < channels; ++c) {
            const std::uint64_t index = frame * channels + c;
            const double x = clampedSample(input[index]);
            double total = 0.0;
            double wet = 0.0;

            // The send to echo and reverb drops rumble and hiss so the
            // effects stay on the voice.
            const double highpassed =
                (x + m_sendHighpassOutput[c] - m_sendHighpassInput[c]) * sendHighpass;
            m_sendHighpassOutput[c] = static_cast<float>(highpassed);
            m_sendHighpassInput[c] = static_cast<float>(x);
            m_sendLowpass[c] += static_cast<float>((highpassed - m_sendLowpass[c]) * sendLowpass);
            const double send = m_sendLowpass[c];

            if (echoOn) {
                const double echoed = delayedSample(m_echoBuffer, m_echoWritePosition, echoFrames,
                                                    channels, c, echoDelay);
                m_echoLowpass[c] = static_cast<float>(m_echoDamping * m_echoLowpass[c] +
                                                      (1.0 - m_echoDamping) * echoed);
                m_echoBuffer[m_echoWritePosition * channels + c] =
                    lineSample(m_echoFeedback * m_echoLowpass[c] + send);
                total += m_smoothedEchoMix;
                wet += m_smoothedEchoMix * echoed;
            }

            if (reverbOn) {
                double sum = 0.0;
                for (std::size_t k = 0; k < combLengths.size(); ++k) {
                    std::uint64_t& position = m_combPositions[k * channels + c];
                    float& sample = m_combBuffer[(m_combOffsets[k] + position) * channels + c];
                    float& store = m_combStores[k * channels + c];
                    const double out = sample;
                    store = static_cast<float>(store * m_reverbDamping + out * (1.0 - m_reverbDamping));
                    sample = lineSample(store * combFeedback + send);
                    if (++position == combLengths[k]) {
                        position = 0;
                    }
                    sum += out;
                }
                double diffused = sum * 0.125;
                for (std::size_t k = 0; k < allpassLengths.size(); ++k) {
                    std::uint64_t& position = m_allpassPositions[k * channels + c];
                    float& sample = m_allpassBuffer[(m_allpassOffsets[k] + position) * channels + c];
                    const double buffered = sample;
                    sample = lineSample(0.5 * buffered + diffused);
                    diffused = buffered - diffused;
                    if (++position == allpassLengths[k]) {
                        position = 0;
                    }
                }
                total += m_smoothedReverbMix;
                wet += m_smoothedReverbMix * diffused;
            }

            if (chorusOn) {
                const double delay = std::min(static_cast<double>(chorusFrames - 1),
                                              std::max(1.0, chorusDepth * modulator + chorusBaseDelay));
                const double delayed = delayedSample(m_chorusBuffer, m_chorusWritePosition,
                                                     chorusFrames, channels, c, delay);
                m_chorusBuffer[m_chorusWritePosition * channels + c] = static_cast<float>(x);
                total += m_smoothedChorusMix;
                wet += m_smoothedChorusMix * delayed;
            }

            output[index] = static_cast<float>(softLimited(x / (1.0 + 0.35 * total) + wet));
        }

        if (echoOn && ++m_echoWritePosition == echoFrames) {
            m_echoWritePosition = 0;
        }
        if (chorusOn && ++m_chorusWritePosition == chorusFrames) {
            m_chorusWritePosition = 0;
        }
    }
}

void Pipeline::appendEffectsTail(std::vector<float>& output)
{
    const std::uint64_t channels = m_channels;
    if (channels == 0) {
        return;
    }
    double milliseconds = 0.0;
    if (m_echoMix > kMixFloor) {
        milliseconds = m_reverbMix > kMixFloor ? kReverbTailMilliseconds : 1.5 * m_echoDelayMilliseconds;
    } else if (m_reverbMix > kMixFloor) {
        milliseconds = kReverbTailMilliseconds;
    } else {
        return;
    }
    const std::uint64_t frames =
        sizedFrames(m_sampleRate, milliseconds, 1, 2 * std::uint64_t{m_sampleRate});

    m_tailScratch.assign(frames * channels, 0.0F);
    runEffects(m_tailScratch.data(), m_tailScratch.data(), m_tailScratch.size());

    std::uint64_t audible = frames;
    while (audible > 0) {
        const auto first = m_tailScratch.begin() + static_cast<std::ptrdiff_t>((audible - 1) * channels);
        const bool quiet = std::all_of(first, first + static_cast<std::ptrdiff_t>(channels),
                                       [](float s) { return std::abs(s) < kTailFloor; });
        if (!quiet) {
            break;
        }
        --audible;
    }
    output.insert(output.end(), m_tailScratch.begin(),
                  m_tailScratch.begin() + static_cast<std::ptrdiff_t>(audible * channels));
}

float Pipeline::interpolateDelay(const std::vector<float>& line, std::uint64_t writePosition,
                                 std::uint64_t frames, std::uint64_t channels,
                                 std::uint64_t channel, double delay)
{
    return delayedSample(line, writePosition, frames, channels, channel, delay);
}

double Pipeline::softLimited(double sample)
{
    if (!std::isfinite(sample)) {
        return 0.0;
    }
    if (sample > 1.0) {
        return 1.0 - 0.25 / (sample + 0.25);
    }
    if (sample < -1.0) {
        return 0.25 / (0.25 - sample) - 1.0;
    }
    return sample;
}

} // namespace fenk::audio
