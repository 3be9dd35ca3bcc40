#pragma once

#include <QList>
#include <QString>

namespace fenk::qtquick {

// ---- Effect controls and the mixes heard

// The admitted value of one effect setting and whether it differs from the
// current one.
struct EffectControlChangePlan {
    bool changed = false;
    double value = 0.0;
};

// Pure; any thread. Each holds the request to the pipeline's own range (a
// non-finite request takes the setting's default, a negative mix is 0):
// echo mix 0..0.28, delay 40..2000 ms, feedback 0..0.55, reverb mix
// 0..0.22, room size 0..0.75, chorus mix 0..0.2, rate 0.05..3 Hz, depth
// 0..12 ms. A difference below one part in 10^12 of 1 + value is no change.
EffectControlChangePlan plannedEchoMixChange(double current, double requested);
EffectControlChangePlan plannedEchoDelayChange(double current, double requested);
EffectControlChangePlan plannedEchoFeedbackChange(double current, double requested);
EffectControlChangePlan plannedReverbMixChange(double current, double requested);
EffectControlChangePlan plannedReverbRoomSizeChange(double current, double requested);
EffectControlChangePlan plannedChorusMixChange(double current, double requested);
EffectControlChangePlan plannedChorusRateChange(double current, double requested);
EffectControlChangePlan plannedChorusDepthChange(double current, double requested);

// The three mixes that will be heard.
struct EffectMixProjection {
    double echoMix = 0.0;
    double reverbMix = 0.0;
    double chorusMix = 0.0;
};

// Pure; any thread. The operator's mixes raised by 30 %, the active
// pattern's own effect gated to within 110 ms of its taps on every loop, and
// every mix falling from full to 20 % over each beat of a valid beat (BPM >
// 0, confidence >= 0.25, an anchor). Times in ms since the epoch.
EffectMixProjection plannedEffectiveEffectMixes(double echoMix, double reverbMix, double chorusMix,
                                                const QString& activePattern, const QList<qint64>& tapOffsetsMs,
                                                qint64 patternLengthMs, qint64 patternPlaybackStartMs,
                                                double beatBpm, double beatConfidence, qint64 beatAnchorMs,
                                                qint64 nowMs);

// ---- Effect patterns

// Pure; any thread. "echo", "reverb" or "chorus" in any case, lower-cased;
// empty for anything else.
QString normalizedEffectPatternName(const QString& name);

struct EffectPatternTapPlan {
    // Offsets in ms from the first tap.
    QList<qint64> taps;
    qint64 startedAtMs = 0;
    qint64 lastTapAtMs = 0;
    int pulse = 0;
};

// Pure; any thread. One tap at `nowMs`; the first tap starts the pattern.
EffectPatternTapPlan plannedEffectPatternTap(const QList<qint64>& taps, qint64 startedAtMs, int pulse, qint64 nowMs);

struct EffectPatternCompletionPlan {
    bool valid = false;
    QString name;
    // The last tap's offset and 3 s, at least 500 ms.
    qint64 lengthMs = 0;
};

// Pure; any thread. A recording with a name and at least one tap loops.
EffectPatternCompletionPlan plannedEffectPatternCompletion(const QString& armedName, const QList<qint64>& taps);

} // namespace fenk::qtquick
