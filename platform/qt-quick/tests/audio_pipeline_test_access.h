#pragma once

#include "platform/qt-quick/audio_pipeline.h"

#include <span>
#include <vector>

namespace fenk::audio {

// Reaches the effect stage and the delay-line layout directly, so the
// effects can be tested without SoundTouch in front of them.
struct PipelineTestAccess {
    static void applyEffects(Pipeline& p, std::span<const float> input, std::vector<float>& output)
    {
        p.applyEffects(input, output);
    }
    static void appendEffectsTail(Pipeline& p, std::vector<float>& output)
    {
        p.appendEffectsTail(output);
    }
    static float interpolateDelay(const std::vector<float>& line, std::uint64_t writePosition,
                                  std::uint64_t frames, std::uint64_t channels,
                                  std::uint64_t channel, double delay)
    {
        return Pipeline::interpolateDelay(line, writePosition, frames, channels, channel, delay);
    }
    static double softLimited(double sample) { return Pipeline::softLimited(sample); }
    static const std::array<std::uint64_t, 8>& combOffsets(const Pipeline& p) { return p.m_combOffsets; }
    static const std::array<std::uint64_t, 4>& allpassOffsets(const Pipeline& p) { return p.m_allpassOffsets; }
    static std::size_t combSamples(const Pipeline& p) { return p.m_combBuffer.size(); }
    static std::size_t allpassSamples(const Pipeline& p) { return p.m_allpassBuffer.size(); }
    static std::size_t echoSamples(const Pipeline& p) { return p.m_echoBuffer.size(); }
    static std::size_t chorusSamples(const Pipeline& p) { return p.m_chorusBuffer.size(); }
    static double smoothedEchoMix(const Pipeline& p) { return p.m_smoothedEchoMix; }
};

} // namespace fenk::audio
