#include "platform/qt-quick/audio_pipeline.h"

#include "core/primitives/extended_admission.h"
#include "core/primitives/walk_admission.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace fenk::audio {

namespace {

constexpr std::uint32_t kEqGainKind = 0;
constexpr std::uint64_t kBytesPerSample = sizeof(float);
constexpr std::uint64_t kMaxBlockSamples = std::uint64_t{1} << 62;
// SoundTouch refuses faster rates with an exception of its own, which would
// leave the pipeline half configured; refusing them here keeps the previous
// format working.
constexpr std::uint32_t kMaxSoundTouchSampleRate = 192000;
// Decoded blocks are 20-50 ms; SoundTouch can hand back about twice a block
// at the slowest tempo. Reserving this much up front means the first blocks
// already run without allocating.
constexpr std::uint32_t kReservedInputDivisor = 4;  // 250 ms
constexpr std::uint32_t kReservedOutputDivisor = 2; // 500 ms

float clampedSample(float sample)
{
    if (!std::isfinite(sample)) {
        return 0.0F;
    }
    return std::clamp(sample, -1.0F, 1.0F);
}

bool formatAdmitted(std::uint64_t sampleRate, std::uint64_t channels, std::uint64_t frames)
{
    core::PcmAdmission admission{};
    admission.sampleRate = sampleRate;
    admission.channelCount = channels;
    admission.bytesPerSample = kBytesPerSample;
    admission.frameCount = frames;
    admission.byteCount = frames * channels * kBytesPerSample;
    return core::admitPcmBlock(admission);
}

} // namespace

void Pipeline::configure(std::uint32_t sampleRate, std::uint32_t channels)
{
    if (sampleRate == m_sampleRate && channels == m_channels) {
        return;
    }
    if (sampleRate > kMaxSoundTouchSampleRate || !formatAdmitted(sampleRate, channels, 0)) {
        throw std::invalid_argument("Unsupported PCM format");
    }
    reset();
    m_sampleRate = sampleRate;
    m_channels = channels;
    m_soundTouch.setSampleRate(sampleRate);
    m_soundTouch.setChannels(channels);
    m_soundTouch.setTempo(m_tempo);
    m_soundTouch.setPitchSemiTones(m_keySemitones);
    m_equalizer.configure(sampleRate, channels, m_equalizerGains);
    m_inputScratch.reserve(std::uint64_t{sampleRate} / kReservedInputDivisor * channels);
    m_received.reserve(std::uint64_t{sampleRate} / kReservedOutputDivisor * channels);
    configureEffects();
}

void Pipeline::setControls(double tempo, int keySemitones, std::span<const double> gains)
{
    m_tempo = std::isfinite(tempo) ? std::clamp(tempo, 0.5, 1.5) : 1.0;
    m_keySemitones = std::clamp(keySemitones, -6, 6);
    m_soundTouch.setTempo(m_tempo);
    m_soundTouch.setPitchSemiTones(m_keySemitones);
    for (std::size_t i = 0; i < m_equalizerGains.size(); ++i) {
        m_equalizerGains[i] =
            core::detail::admittedEqControl(kEqGainKind, i < gains.size() ? gains[i] : 0.0, 0.0);
    }
    if (m_sampleRate != 0) {
        m_equalizer.configure(m_sampleRate, m_channels, m_equalizerGains);
    }
}

void Pipeline::processInto(std::span<const float> input, std::vector<float>& output)
{
    const std::uint64_t samples = input.size();
    if (m_channels == 0 || samples % m_channels != 0) {
        throw std::invalid_argument("Incomplete PCM frame");
    }
    const std::uint64_t frames = samples / m_channels;
    if (samples >= kMaxBlockSamples || !formatAdmitted(m_sampleRate, m_channels, frames)) {
        throw std::invalid_argument("PCM block exceeds processor frame limit");
    }

    m_inputScratch.resize(samples);
    if (m_equalizer.active()) {
        m_equalizer.processBlock(input, m_inputScratch, m_channels);
    } else {
        std::transform(input.begin(), input.end(), m_inputScratch.begin(), clampedSample);
    }

    m_expectedOutputFrames += static_cast<double>(frames) / m_tempo;
    if (frames > 0) {
        m_soundTouch.putSamples(m_inputScratch.data(), static_cast<unsigned>(frames));
    }
    receiveAvailable();
    applyEffects(m_received, output);
}

std::vector<float> Pipeline::process(std::span<const float> input)
{
    std::vector<float> output;
    processInto(input, output);
    return output;
}

void Pipeline::finishInto(std::vector<float>& output)
{
    if (m_channels == 0) {
        output.clear();
        return;
    }
    m_soundTouch.flush();
    receiveAvailable();
    applyEffects(m_received, output);
    appendEffectsTail(output);
}

std::vector<float> Pipeline::finish()
{
    std::vector<float> output;
    finishInto(output);
    return output;
}

void Pipeline::reset()
{
    m_soundTouch.clear();
    m_equalizer.reset();
    for (std::vector<float>* state :
         {&m_echoBuffer, &m_chorusBuffer, &m_combBuffer, &m_allpassBuffer, &m_echoLowpass,
          &m_sendHighpassOutput, &m_sendHighpassInput, &m_sendLowpass, &m_combStores}) {
        std::fill(state->begin(), state->end(), 0.0F);
    }
    std::fill(m_combPositions.begin(), m_combPositions.end(), 0);
    std::fill(m_allpassPositions.begin(), m_allpassPositions.end(), 0);
    m_lfoPhase = 0.0;
    m_echoWritePosition = 0;
    m_chorusWritePosition = 0;
    m_expectedOutputFrames = 0.0;
    m_receivedFrames = 0;
    m_smoothedEchoMix = m_echoMix;
    m_smoothedReverbMix = m_reverbMix;
    m_smoothedChorusMix = m_chorusMix;
}

double Pipeline::bufferedFrames() const
{
    const double owed = m_expectedOutputFrames - static_cast<double>(m_receivedFrames);
    return owed > 0.0 ? owed : 0.0;
}

std::uint32_t Pipeline::initialLatencyFrames() const
{
    if (m_sampleRate == 0) {
        return 0;
    }
    const int latency = m_soundTouch.getSetting(SETTING_INITIAL_LATENCY);
    return latency > 0 ? static_cast<std::uint32_t>(latency) : 0;
}

void Pipeline::receiveAvailable()
{
    const unsigned ready = m_soundTouch.numSamples();
    m_received.resize(std::uint64_t{ready} * m_channels);
    const unsigned delivered =
        ready == 0 ? 0 : m_soundTouch.receiveSamples(m_received.data(), ready);
    m_received.resize(std::uint64_t{delivered} * m_channels);
    m_receivedFrames += delivered;
    std::transform(m_received.begin(), m_received.end(), m_received.begin(), clampedSample);
}

} // namespace fenk::audio
