#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/effect_beat_plans.h"

#include <QDateTime>
#include <QTimer>

namespace fenk::qtquick {
namespace {

// Meter updates closer together than this add nothing to the detection.
constexpr qint64 kMeterUpdateSpacingMs = 44;
constexpr qsizetype kMaxOnsets = 10;
constexpr qsizetype kEarlyOnsets = 2;

} // namespace

void FenkQtQuickOperatorState::updateEffectsBeatFromMeters(const QVariantList& levels, double peak,
                                                          const QString& source)
{
    EffectBeatDetection& beat = m_effects.beat;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - beat.meterUpdatedAtMs <= kMeterUpdateSpacingMs)
        return;
    beat.meterUpdatedAtMs = now;
    const EffectBeatMeterEnergy energy = plannedEffectBeatMeterEnergy(levels, peak, beat.level);
    beat.level = energy.level;

    // While the operator taps, the meters only drive the beat light.
    if (m_effects.effectsTapOverrideActive) {
        beat.source = QStringLiteral("Tap");
        if (beat.level > 0)
            emit effectsBeatChanged();
        return;
    }

    const qint64 lastOnset = beat.onsets.isEmpty() ? 0 : beat.onsets.last();
    const EffectBeatOnsetPlan onset = plannedEffectBeatOnset(energy.energy, beat.fastEnergy, beat.slowEnergy,
                                                             beat.previousEnergy, lastOnset, now);
    beat.fastEnergy = onset.fastEnergy;
    beat.slowEnergy = onset.slowEnergy;
    beat.previousEnergy = onset.previousEnergy;

    if (!onset.onset) {
        const EffectBeatNoOnsetPlan plan = plannedEffectBeatNoOnset(lastOnset, now, beat.confidence, beat.level);
        beat.confidence = plan.confidence;
        if (plan.clearBeat) {
            clearEffectsBeat();
            return;
        }
        if (plan.setSource)
            beat.source = source;
        if (plan.emitChange)
            emit effectsBeatChanged();
        return;
    }

    beat.anchorAtMs = now;
    beat.onsets.append(now);
    if (beat.onsets.size() > kMaxOnsets)
        beat.onsets.remove(0, beat.onsets.size() - kMaxOnsets);
    ++m_effects.effectsBeatPulse;
    if (beat.onsets.size() <= kEarlyOnsets) {
        beat.source = source;
        beat.confidence = plannedEarlyEffectBeatConfidence(beat.confidence);
        emit effectsBeatChanged();
        return;
    }
    QList<double> tempos;
    for (qsizetype i = 1; i < beat.onsets.size(); ++i) {
        const double bpm =
            normalizedEffectBeatBpmForInterval(static_cast<double>(beat.onsets.at(i) - beat.onsets.at(i - 1)));
        if (bpm > 0)
            tempos.append(bpm);
    }
    const EffectBeatTempoProjection projection = plannedEffectBeatTempoProjection(tempos, beat.bpm);
    if (projection.valid) {
        beat.bpm = projection.bpm;
        beat.confidence = projection.confidence;
        beat.source = source;
        m_effectPatternTimer->start();
    }
    emit effectsBeatChanged();
}

void FenkQtQuickOperatorState::clearEffectsBeat()
{
    const EffectBeatClearPlan plan = plannedEffectBeatClear(m_effects.beat);
    m_effects.beat = plan.detection;
    if (plan.emitsChange)
        emit effectsBeatChanged();
}

void FenkQtQuickOperatorState::tapEffectsTempo()
{
    if (!m_effects.effectsTapOverrideActive)
        startEffectsTapOverride();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const EffectTapTempoPlan plan = plannedEffectTapTempo(m_effects.effectsTapTimes, now, m_effects.beat.confidence);
    m_effects.effectsTapTimes = plan.taps;
    m_effects.beat.source = QStringLiteral("Tap");
    m_effects.beat.anchorAtMs = now;
    ++m_effects.effectsBeatPulse;
    m_effects.beat.level = 1.0;
    m_effects.beat.confidence = plan.confidence;
    if (plan.valid) {
        m_effects.effectsTapBpm = plan.bpm;
        m_effects.beat.bpm = plan.bpm;
        // Stored as computed: the pipeline holds them to its own ranges.
        m_effects.controls.echoDelayMilliseconds = plan.intervalMs;
        m_effects.controls.chorusRateHz = plan.beatsPerSecond;
        m_effectPatternTimer->start();
        applyEffectsRouting();
    }
    emit effectsBeatChanged();
    emit effectsChanged();
}

void FenkQtQuickOperatorState::startEffectsTapOverride()
{
    const EffectTapOverridePlan plan =
        plannedEffectTapOverrideStart(m_effects.effectsBeatPulse, QDateTime::currentMSecsSinceEpoch());
    m_effects.effectsTapOverrideActive = plan.active;
    m_effects.effectsTapTimes.clear();
    m_effects.effectsTapBpm = plan.tapBpm;
    m_effects.beat.bpm = plan.beatBpm;
    m_effects.beat.confidence = plan.confidence;
    m_effects.beat.source = plan.source;
    m_effects.beat.anchorAtMs = plan.anchorAtMs;
    m_effects.effectsBeatPulse = plan.pulse;
    m_effectPatternTimer->start();
    emit effectsBeatChanged();
    emit effectsChanged();
}

void FenkQtQuickOperatorState::resetEffectsTapTempo()
{
    m_effects.effectsTapTimes.clear();
    m_effects.effectsTapBpm = 0.0;
    m_effects.effectsTapOverrideActive = false;
    clearEffectsBeat();
    emit effectsChanged();
}

} // namespace fenk::qtquick
