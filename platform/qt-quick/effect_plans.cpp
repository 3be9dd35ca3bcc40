#include "platform/qt-quick/effect_plans.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace fenk::qtquick {
namespace {

// The pipeline's ranges, and the defaults a non-finite request takes.
struct EffectRange {
    double minimum;
    double maximum;
    double fallback;
};

constexpr EffectRange kEchoMix{0.0, 0.28, 0.0};
constexpr EffectRange kEchoDelay{40.0, 2000.0, 320.0};
constexpr EffectRange kEchoFeedback{0.0, 0.55, 0.22};
constexpr EffectRange kReverbMix{0.0, 0.22, 0.0};
constexpr EffectRange kReverbRoomSize{0.0, 0.75, 0.5};
constexpr EffectRange kChorusMix{0.0, 0.2, 0.0};
constexpr EffectRange kChorusRate{0.05, 3.0, 0.8};
constexpr EffectRange kChorusDepth{0.0, 12.0, 8.0};

// Heard mixes are a little above the settings, so a modest setting carries
// over the music.
constexpr double kMixBoost = 1.3;
constexpr double kBeatConfidenceFloor = 0.25;
constexpr double kShortestBeatMs = 300.0;
constexpr double kLongestBeatMs = 1200.0;
// Each beat falls from full level to 20 % just before the next.
constexpr double kBeatFall = 0.8;
constexpr qint64 kPatternHitWindowMs = 110;
constexpr qint64 kPatternTailMs = 3000;
constexpr qint64 kShortestPatternMs = 500;

EffectControlChangePlan plannedChange(const EffectRange& range, double current, double requested)
{
    const double value = std::isfinite(requested) ? std::clamp(requested, range.minimum, range.maximum) : range.fallback;
    return {!qFuzzyCompare(1.0 + current, 1.0 + value), value};
}

double beatEnvelope(double bpm, double confidence, qint64 anchorMs, qint64 nowMs)
{
    if (!(bpm > 0) || confidence < kBeatConfidenceFloor || anchorMs <= 0)
        return 1.0;
    const double beatMs = std::clamp(60000.0 / bpm, kShortestBeatMs, kLongestBeatMs);
    const double since = static_cast<double>(std::max<qint64>(0, nowMs - anchorMs));
    const double phase = std::fmod(since, beatMs) / beatMs;
    return 1.0 - kBeatFall * phase;
}

} // namespace

EffectControlChangePlan plannedEchoMixChange(double current, double requested)
{
    return plannedChange(kEchoMix, current, requested);
}

EffectControlChangePlan plannedEchoDelayChange(double current, double requested)
{
    return plannedChange(kEchoDelay, current, requested);
}

EffectControlChangePlan plannedEchoFeedbackChange(double current, double requested)
{
    return plannedChange(kEchoFeedback, current, requested);
}

EffectControlChangePlan plannedReverbMixChange(double current, double requested)
{
    return plannedChange(kReverbMix, current, requested);
}

EffectControlChangePlan plannedReverbRoomSizeChange(double current, double requested)
{
    return plannedChange(kReverbRoomSize, current, requested);
}

EffectControlChangePlan plannedChorusMixChange(double current, double requested)
{
    return plannedChange(kChorusMix, current, requested);
}

EffectControlChangePlan plannedChorusRateChange(double current, double requested)
{
    return plannedChange(kChorusRate, current, requested);
}

EffectControlChangePlan plannedChorusDepthChange(double current, double requested)
{
    return plannedChange(kChorusDepth, current, requested);
}

EffectMixProjection plannedEffectiveEffectMixes(double echoMix, double reverbMix, double chorusMix,
                                                const QString& activePattern, const QList<qint64>& tapOffsetsMs,
                                                qint64 patternLengthMs, qint64 patternPlaybackStartMs,
                                                double beatBpm, double beatConfidence, qint64 beatAnchorMs,
                                                qint64 nowMs)
{
    const auto held = [](double mix, const EffectRange& range) { return std::clamp(mix, 0.0, range.maximum); };
    const EffectMixProjection boosted{held(echoMix * kMixBoost, kEchoMix), held(reverbMix * kMixBoost, kReverbMix),
                                      held(chorusMix * kMixBoost, kChorusMix)};
    EffectMixProjection mixes = boosted;

    // The pattern's own effect sounds only around its taps.
    const bool gated = !activePattern.isEmpty() && patternLengthMs > 0 && !tapOffsetsMs.isEmpty();
    double EffectMixProjection::*patternMix = nullptr;
    if (gated) {
        if (activePattern == QLatin1String("echo"))
            patternMix = &EffectMixProjection::echoMix;
        else if (activePattern == QLatin1String("reverb"))
            patternMix = &EffectMixProjection::reverbMix;
        else if (activePattern == QLatin1String("chorus"))
            patternMix = &EffectMixProjection::chorusMix;
        if (patternMix)
            mixes.*patternMix = 0.0;
    }

    const double envelope = beatEnvelope(beatBpm, beatConfidence, beatAnchorMs, nowMs);
    const auto shaped = [&](EffectMixProjection m) {
        return EffectMixProjection{held(m.echoMix * envelope, kEchoMix), held(m.reverbMix * envelope, kReverbMix),
                                   held(m.chorusMix * envelope, kChorusMix)};
    };
    mixes = shaped(mixes);

    if (gated) {
        const qint64 position = ((nowMs - patternPlaybackStartMs) % patternLengthMs + patternLengthMs) % patternLengthMs;
        const bool hit = std::any_of(tapOffsetsMs.begin(), tapOffsetsMs.end(), [&](qint64 tap) {
            const qint64 apart = std::llabs(position - tap);
            return std::min(apart, patternLengthMs - apart) <= kPatternHitWindowMs;
        });
        if (hit) {
            if (patternMix)
                mixes.*patternMix = boosted.*patternMix;
            mixes = shaped(mixes);
        }
    }
    return mixes;
}

QString normalizedEffectPatternName(const QString& name)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("echo") || lower == QLatin1String("reverb") || lower == QLatin1String("chorus"))
        return lower;
    return QString();
}

EffectPatternTapPlan plannedEffectPatternTap(const QList<qint64>& taps, qint64 startedAtMs, int pulse, qint64 nowMs)
{
    EffectPatternTapPlan plan;
    plan.startedAtMs = startedAtMs == 0 ? nowMs : startedAtMs;
    plan.taps = taps;
    plan.taps.append(startedAtMs == 0 ? 0 : nowMs - startedAtMs);
    plan.lastTapAtMs = nowMs;
    plan.pulse = pulse + 1;
    return plan;
}

EffectPatternCompletionPlan plannedEffectPatternCompletion(const QString& armedName, const QList<qint64>& taps)
{
    EffectPatternCompletionPlan plan;
    if (armedName.isEmpty() || taps.isEmpty())
        return plan;
    plan.valid = true;
    plan.name = armedName;
    plan.lengthMs = std::max(taps.last() + kPatternTailMs, kShortestPatternMs);
    return plan;
}

} // namespace fenk::qtquick
