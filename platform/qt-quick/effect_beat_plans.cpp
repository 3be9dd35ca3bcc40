#include "platform/qt-quick/effect_beat_plans.h"

#include <algorithm>
#include <cmath>

namespace fenk::qtquick {
namespace {

constexpr double kPeakEnergyShare = 0.32;
constexpr double kLevelHold = 0.48;
constexpr double kLevelRise = 0.52;
constexpr double kMeanBoost = 4.0;
constexpr qsizetype kFirstMeanBand = 3;
constexpr qsizetype kMeanBandEnd = 12;
constexpr double kFastRise = 0.28;
constexpr double kSlowRise = 0.035;
constexpr double kQuietestOnset = 0.035;
constexpr double kOnsetOverPrevious = 1.08;
constexpr double kOnsetOverSlow = 1.22;
constexpr double kSlowFloor = 0.01;
// Nothing sung or played repeats faster than this.
constexpr qint64 kOnsetGapMs = 260;
constexpr qint64 kBeatLostAfterMs = 3000;
constexpr double kConfidenceDecay = 0.04;
constexpr double kConfidenceGone = 0.05;
constexpr double kShortestIntervalMs = 300.0;
constexpr double kLongestIntervalMs = 1200.0;
constexpr double kFastestBpm = 180.0;
constexpr double kSlowestBpm = 70.0;
constexpr double kSpreadScaleBpm = 18.0;
constexpr double kMedianShare = 0.35;
constexpr double kEarlyConfidence = 0.15;
constexpr qint64 kTapSeriesGapMs = 2500;
constexpr qsizetype kMaxTaps = 8;
constexpr double kTapConfidence = 0.35;
constexpr double kShortestTapIntervalMs = 200.0;
constexpr double kLongestTapIntervalMs = 2000.0;

double unit(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

EffectBeatMeterEnergy plannedEffectBeatMeterEnergy(const QVariantList& levels, double peak, double previousLevel)
{
    const double p = std::isfinite(peak) ? unit(peak) : 0.0;
    if (levels.size() <= kFirstMeanBand)
        return {unit(kLevelHold * previousLevel + kLevelRise * p), kPeakEnergyShare * p};
    const qsizetype end = std::min(levels.size(), kMeanBandEnd);
    double sum = 0.0;
    for (qsizetype band = kFirstMeanBand; band < end; ++band)
        sum += unit(levels.at(band).toDouble());
    const double mean = sum / static_cast<double>(end - kFirstMeanBand);
    return {unit(kLevelHold * previousLevel + kLevelRise * std::max(p, kMeanBoost * mean)),
            std::max(kPeakEnergyShare * p, mean)};
}

EffectBeatOnsetPlan plannedEffectBeatOnset(double energy, double fastEnergy, double slowEnergy, double previousEnergy,
                                           qint64 lastOnsetMs, qint64 nowMs)
{
    EffectBeatOnsetPlan plan;
    plan.fastEnergy = fastEnergy <= 0 ? energy : kFastRise * energy + (1.0 - kFastRise) * fastEnergy;
    plan.slowEnergy = slowEnergy <= 0 ? energy : (1.0 - kSlowRise) * slowEnergy + kSlowRise * energy;
    plan.previousEnergy = energy;
    plan.onset = energy > kQuietestOnset && energy > kOnsetOverPrevious * previousEnergy &&
                 (slowEnergy <= 0 || plan.slowEnergy > kSlowFloor) &&
                 plan.fastEnergy > kOnsetOverSlow * plan.slowEnergy &&
                 (lastOnsetMs == 0 || nowMs - lastOnsetMs >= kOnsetGapMs);
    return plan;
}

EffectBeatNoOnsetPlan plannedEffectBeatNoOnset(qint64 lastOnsetMs, qint64 nowMs, double confidence, double level)
{
    EffectBeatNoOnsetPlan plan;
    plan.confidence = confidence;
    if (lastOnsetMs > 0 && nowMs - lastOnsetMs > kBeatLostAfterMs && confidence > 0) {
        plan.confidence = confidence - kConfidenceDecay;
        plan.clearBeat = plan.confidence <= kConfidenceGone;
        plan.emitChange = !plan.clearBeat;
        return plan;
    }
    plan.setSource = level > 0;
    plan.emitChange = level > 0;
    return plan;
}

double normalizedEffectBeatBpmForInterval(double intervalMs)
{
    if (!(intervalMs >= kShortestIntervalMs && intervalMs <= kLongestIntervalMs))
        return 0.0;
    double bpm = 60000.0 / intervalMs;
    while (bpm > kFastestBpm)
        bpm /= 2.0;
    while (bpm < kSlowestBpm)
        bpm *= 2.0;
    return bpm;
}

EffectBeatTempoProjection plannedEffectBeatTempoProjection(const QList<double>& bpmValues, double previousBpm)
{
    EffectBeatTempoProjection projection;
    if (bpmValues.size() < 2)
        return projection;
    QList<double> sorted = bpmValues;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.at(sorted.size() / 2);
    double deviation = 0.0;
    for (double bpm : sorted)
        deviation += std::abs(bpm - median);
    deviation /= static_cast<double>(sorted.size());
    const double steadiness = 1.0 - deviation / kSpreadScaleBpm;
    projection.valid = true;
    projection.confidence = steadiness < 0 ? 0.2 : steadiness > 1 ? 0.95 : 0.2 + 0.75 * steadiness;
    projection.bpm = previousBpm > 0 ? kMedianShare * median + (1.0 - kMedianShare) * previousBpm : median;
    return projection;
}

double plannedEarlyEffectBeatConfidence(double confidence)
{
    return std::max(kEarlyConfidence, confidence);
}

bool plannedEffectBeatClearEmitsChange(const EffectBeatDetection& current)
{
    return current.bpm != 0 || current.confidence != 0 || current.level != 0 || !current.source.isEmpty() ||
           !current.onsets.isEmpty() || current.fastEnergy != 0 || current.slowEnergy != 0 ||
           current.previousEnergy != 0 || current.anchorAtMs != 0 || current.meterUpdatedAtMs != 0;
}

EffectBeatClearPlan plannedEffectBeatClear(const EffectBeatDetection& current)
{
    return {EffectBeatDetection{}, plannedEffectBeatClearEmitsChange(current)};
}

EffectTapTempoPlan plannedEffectTapTempo(const QList<qint64>& taps, qint64 nowMs, double confidence)
{
    EffectTapTempoPlan plan;
    if (!taps.isEmpty() && nowMs - taps.last() <= kTapSeriesGapMs)
        plan.taps = taps;
    plan.taps.append(nowMs);
    if (plan.taps.size() > kMaxTaps)
        plan.taps.remove(0, plan.taps.size() - kMaxTaps);
    plan.confidence = std::max(kTapConfidence, confidence);
    if (plan.taps.size() < 2)
        return plan;
    plan.intervalMs = static_cast<double>(plan.taps.last() - plan.taps.first()) / static_cast<double>(plan.taps.size() - 1);
    if (plan.intervalMs >= kShortestTapIntervalMs && plan.intervalMs <= kLongestTapIntervalMs) {
        plan.valid = true;
        plan.confidence = 1.0;
        plan.bpm = 60000.0 / plan.intervalMs;
        plan.beatsPerSecond = plan.bpm / 60.0;
    }
    return plan;
}

EffectTapOverridePlan plannedEffectTapOverrideStart(int pulse, qint64 nowMs)
{
    EffectTapOverridePlan plan;
    plan.confidence = kTapConfidence;
    plan.source = QStringLiteral("Tap");
    plan.anchorAtMs = nowMs;
    plan.pulse = pulse + 1;
    return plan;
}

} // namespace fenk::qtquick
