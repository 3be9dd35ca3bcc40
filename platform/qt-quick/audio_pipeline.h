#pragma once

#include "core/media/equalizer_processor.h"
#include "platform/qt-quick/voice_effects.h"

#include <SoundTouch.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace fenk::audio {

// The sound chain of one deck: input clamp, the 15-band equalizer, tempo and
// key by SoundTouch (clamped again), then echo, reverb and chorus with a soft
// limiter. Blocks are interleaved 32-bit float PCM of the configured format.
// SoundTouch buffers audio, so a block's output is whatever is ready after it
// went in and is rarely as long as the block.
//
// Audio thread only: one worker owns the pipeline and is its only user;
// controls reach it between blocks. No lock inside. Once warmed up (blocks no
// longer than any before) processing does not allocate: every delay line and
// the effect tail are sized by `configure`.
//
// All failures are std::invalid_argument. The format and block checks come
// before any change of state, so a refused call leaves the pipeline as it was.
class Pipeline {
public:
    Pipeline() = default;
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Prepares for a format; the same format again keeps the audio in flight.
    // Otherwise resets, then sizes SoundTouch, the equalizer and the effects.
    // Throws "Unsupported PCM format" outside 8,000..192,000 Hz (the most
    // SoundTouch takes) or 1..16 channels; the previous format then stays in
    // use.
    void configure(std::uint32_t sampleRate, std::uint32_t channels);
    // Tempo 0.5..1.5 (non-finite: 1.0), key -6..+6 semitones, 20 gains in dB
    // (-12..12, non-finite or missing: 0; only the first 15 are bands).
    void setControls(double tempo, int keySemitones, std::span<const double> gains);
    // Admits and stores the settings; the mixes glide to them over ~20 ms.
    void setEffects(const EffectsControls& controls);

    // Replaces `output` with the processed samples now available (possibly
    // none). Throws "Incomplete PCM frame" before `configure` or for a block
    // that is not whole frames, "PCM block exceeds processor frame limit" for
    // more than 4,294,967,295 frames, "Invalid audio frame sizing" when the
    // effects cannot be sized (the block's output is then lost).
    void processInto(std::span<const float> input, std::vector<float>& output);
    std::vector<float> process(std::span<const float> input);
    // End of stream: everything SoundTouch still holds, through the effects,
    // then the echo and reverb ring-out (at most 2 s, quiet end cut). Empty
    // without a configured format.
    void finishInto(std::vector<float>& output);
    std::vector<float> finish();
    // Drops all audio in flight; format, controls and settings stay.
    void reset();

    // Output frames SoundTouch still owes for the input so far, never negative.
    double bufferedFrames() const;
    // SoundTouch's initial latency in frames; 0 before `configure`.
    std::uint32_t initialLatencyFrames() const;

private:
    friend struct PipelineTestAccess;

    void configureEffects();
    void applyEffects(std::span<const float> input, std::vector<float>& output);
    // `input` may be `output` itself: each sample is read before it is written.
    void runEffects(const float* input, float* output, std::uint64_t samples);
    void appendEffectsTail(std::vector<float>& output);
    void receiveAvailable();
    // Fractional read `delay` frames behind `writePosition` from an
    // interleaved delay line of `frames` frames.
    static float interpolateDelay(const std::vector<float>& line, std::uint64_t writePosition,
                                  std::uint64_t frames, std::uint64_t channels,
                                  std::uint64_t channel, double delay);
    // Leaves -1..1 unchanged and folds anything beyond into 0.8..1 in
    // magnitude; a non-finite value becomes silence.
    static double softLimited(double sample);

    soundtouch::SoundTouch m_soundTouch;
    core::EqualizerProcessor m_equalizer;
    std::array<double, 20> m_equalizerGains{};
    std::vector<float> m_inputScratch;
    std::vector<float> m_received;
    std::vector<float> m_tailScratch;
    std::vector<float> m_echoBuffer;
    std::vector<float> m_chorusBuffer;
    std::vector<float> m_combBuffer;
    std::vector<float> m_allpassBuffer;
    double m_echoMix = EffectsControls{}.echoMix;
    double m_echoDelayMilliseconds = EffectsControls{}.echoDelayMilliseconds;
    double m_echoFeedback = EffectsControls{}.echoFeedback;
    double m_echoDamping = EffectsControls{}.echoDamping;
    double m_reverbMix = EffectsControls{}.reverbMix;
    double m_reverbRoomSize = EffectsControls{}.reverbRoomSize;
    double m_reverbDamping = EffectsControls{}.reverbDamping;
    double m_chorusMix = EffectsControls{}.chorusMix;
    double m_chorusRateHz = EffectsControls{}.chorusRateHz;
    double m_chorusDepthMilliseconds = EffectsControls{}.chorusDepthMilliseconds;
    double m_chorusDelayMilliseconds = EffectsControls{}.chorusDelayMilliseconds;
    std::vector<float> m_echoLowpass;
    std::vector<float> m_sendHighpassOutput;
    std::vector<float> m_sendHighpassInput;
    std::vector<float> m_sendLowpass;
    std::array<std::uint64_t, 8> m_combOffsets{};
    std::array<std::uint64_t, 4> m_allpassOffsets{};
    // Comb-major: index = comb * channels + channel.
    std::vector<std::uint64_t> m_combPositions;
    std::vector<std::uint64_t> m_allpassPositions;
    std::vector<float> m_combStores;
    std::uint64_t m_echoWritePosition = 0;
    std::uint64_t m_chorusWritePosition = 0;
    // Radians, 0 <= phase < 2 pi.
    double m_lfoPhase = 0.0;
    double m_smoothedEchoMix = 0.0;
    double m_smoothedReverbMix = 0.0;
    double m_smoothedChorusMix = 0.0;
    // Sum over all blocks put in of input frames / tempo.
    double m_expectedOutputFrames = 0.0;
    std::uint64_t m_receivedFrames = 0;
    std::uint32_t m_sampleRate = 0;
    std::uint32_t m_channels = 0;
    double m_tempo = 1.0;
    std::int32_t m_keySemitones = 0;
};

} // namespace fenk::audio
