#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/audio_processor.h"
#include "platform/qt-quick/effect_plans.h"

#include <QDateTime>
#include <QTimer>

namespace fenk::qtquick {
namespace {

// Stores the admitted value; true when the setting changed.
bool take(double& setting, const EffectControlChangePlan& plan)
{
    if (!plan.changed)
        return false;
    setting = plan.value;
    return true;
}

} // namespace

double FenkQtQuickOperatorState::echoMix() const
{
    return m_effects.controls.echoMix;
}

void FenkQtQuickOperatorState::setEchoMix(double value)
{
    if (!take(m_effects.controls.echoMix, plannedEchoMixChange(m_effects.controls.echoMix, value)))
        return;
    applyEffectsRouting();
    emit effectsChanged();
}

double FenkQtQuickOperatorState::echoDelayMilliseconds() const
{
    return m_effects.controls.echoDelayMilliseconds;
}

void FenkQtQuickOperatorState::setEchoDelayMilliseconds(double value)
{
    if (!take(m_effects.controls.echoDelayMilliseconds,
              plannedEchoDelayChange(m_effects.controls.echoDelayMilliseconds, value)))
        return;
    applyEffectsRouting();
    emit effectsChanged();
}

double FenkQtQuickOperatorState::echoFeedback() const
{
    return m_effects.controls.echoFeedback;
}

void FenkQtQuickOperatorState::setEchoFeedback(double value)
{
    if (!take(m_effects.controls.echoFeedback, plannedEchoFeedbackChange(m_effects.controls.echoFeedback, value)))
        return;
    applyEffectsRouting();
    emit effectsChanged();
}

double FenkQtQuickOperatorState::reverbMix() const
{
    return m_effects.controls.reverbMix;
}

void FenkQtQuickOperatorState::setReverbMix(double value)
{
    if (!take(m_effects.controls.reverbMix, plannedReverbMixChange(m_effects.controls.reverbMix, value)))
        return;
    applyEffectsRouting();
    emit effectsChanged();
}

double FenkQtQuickOperatorState::reverbRoomSize() const
{
    return m_effects.controls.reverbRoomSize;
}

void FenkQtQuickOperatorState::setReverbRoomSize(double value)
{
    if (!take(m_effects.controls.reverbRoomSize, plannedReverbRoomSizeChange(m_effects.controls.reverbRoomSize, value)))
        return;
    applyEffectsRouting();
    emit effectsChanged();
}

double FenkQtQuickOperatorState::chorusMix() const
{
    return m_effects.controls.chorusMix;
}

void FenkQtQuickOperatorState::setChorusMix(double value)
{
    if (!take(m_effects.controls.chorusMix, plannedChorusMixChange(m_effects.controls.chorusMix, value)))
        return;
    applyEffectsRouting();
    emit effectsChanged();
}

double FenkQtQuickOperatorState::chorusRateHz() const
{
    return m_effects.controls.chorusRateHz;
}

void FenkQtQuickOperatorState::setChorusRateHz(double value)
{
    if (!take(m_effects.controls.chorusRateHz, plannedChorusRateChange(m_effects.controls.chorusRateHz, value)))
        return;
    applyEffectsRouting();
    emit effectsChanged();
}

double FenkQtQuickOperatorState::chorusDepthMilliseconds() const
{
    return m_effects.controls.chorusDepthMilliseconds;
}

void FenkQtQuickOperatorState::setChorusDepthMilliseconds(double value)
{
    if (!take(m_effects.controls.chorusDepthMilliseconds,
              plannedChorusDepthChange(m_effects.controls.chorusDepthMilliseconds, value)))
        return;
    applyEffectsRouting();
    emit effectsChanged();
}

void FenkQtQuickOperatorState::resetEffects()
{
    m_effects.controls = fenk::audio::EffectsControls{};
    resetEffectsTapTempo();
    clearEffectPattern();
    applyEffectsRouting();
    emit effectsChanged();
}

fenk::audio::EffectsControls FenkQtQuickOperatorState::effectiveEffectsControls() const
{
    fenk::audio::EffectsControls controls = m_effects.controls;
    const EffectMixProjection heard = plannedEffectiveEffectMixes(
        controls.echoMix, controls.reverbMix, controls.chorusMix, m_effects.activeEffectPattern,
        m_effects.effectPatternTaps, m_effects.effectPatternLengthMilliseconds,
        m_effects.effectPatternPlaybackStartedAt, m_effects.beat.bpm, m_effects.beat.confidence,
        m_effects.beat.anchorAtMs, QDateTime::currentMSecsSinceEpoch());
    controls.echoMix = heard.echoMix;
    controls.reverbMix = heard.reverbMix;
    controls.chorusMix = heard.chorusMix;
    return controls;
}

void FenkQtQuickOperatorState::applyEffectsRouting()
{
    // One record for all three decks, so they pulse together.
    const fenk::audio::EffectsControls controls = effectiveEffectsControls();
    for (FenkQtQuickAudioProcessor* processor : {m_mainAudioProcessor, m_fillerAudioProcessorA, m_fillerAudioProcessorB}) {
        if (processor)
            processor->setEffects(controls);
    }
}

double FenkQtQuickOperatorState::effectsTapBpm() const
{
    return m_effects.effectsTapBpm;
}

int FenkQtQuickOperatorState::effectsTapCount() const
{
    return static_cast<int>(m_effects.effectsTapTimes.size());
}

double FenkQtQuickOperatorState::effectsBeatBpm() const
{
    return m_effects.beat.bpm;
}

double FenkQtQuickOperatorState::effectsBeatConfidence() const
{
    return m_effects.beat.confidence;
}

double FenkQtQuickOperatorState::effectsBeatLevel() const
{
    return m_effects.beat.level;
}

QString FenkQtQuickOperatorState::effectsBeatSource() const
{
    return m_effects.beat.source;
}

int FenkQtQuickOperatorState::effectsBeatPulse() const
{
    return m_effects.effectsBeatPulse;
}

bool FenkQtQuickOperatorState::effectsTapOverrideActive() const
{
    return m_effects.effectsTapOverrideActive;
}

int FenkQtQuickOperatorState::effectPatternTapPulse() const
{
    return m_effects.effectPatternTapPulse;
}

QString FenkQtQuickOperatorState::armedEffectPattern() const
{
    return m_effects.armedEffectPattern;
}

QString FenkQtQuickOperatorState::activeEffectPattern() const
{
    return m_effects.activeEffectPattern;
}

} // namespace fenk::qtquick
