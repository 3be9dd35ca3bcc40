#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

double FenkQtQuickOperatorState::echoMix() const
{
    return m_effects.echoMix;
}

void FenkQtQuickOperatorState::setEchoMix(double value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setEchoMix", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::echoDelayMilliseconds() const
{
    return m_effects.echoDelayMilliseconds;
}

void FenkQtQuickOperatorState::setEchoDelayMilliseconds(double value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setEchoDelayMilliseconds", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::echoFeedback() const
{
    return m_effects.echoFeedback;
}

void FenkQtQuickOperatorState::setEchoFeedback(double value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setEchoFeedback", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::reverbMix() const
{
    return m_effects.reverbMix;
}

void FenkQtQuickOperatorState::setReverbMix(double value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setReverbMix", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::reverbRoomSize() const
{
    return m_effects.reverbRoomSize;
}

void FenkQtQuickOperatorState::setReverbRoomSize(double value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setReverbRoomSize", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::chorusMix() const
{
    return m_effects.chorusMix;
}

void FenkQtQuickOperatorState::setChorusMix(double value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setChorusMix", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::chorusRateHz() const
{
    return m_effects.chorusRateHz;
}

void FenkQtQuickOperatorState::setChorusRateHz(double value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setChorusRateHz", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::chorusDepthMilliseconds() const
{
    return m_effects.chorusDepthMilliseconds;
}

void FenkQtQuickOperatorState::setChorusDepthMilliseconds(double value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setChorusDepthMilliseconds", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::effectsTapBpm() const
{
    return m_effects.effectsTapBpm;
}

int FenkQtQuickOperatorState::effectsTapCount() const
{
    return m_effects.effectsTapCount;
}

double FenkQtQuickOperatorState::effectsBeatBpm() const
{
    return m_effects.effectsBeatBpm;
}

double FenkQtQuickOperatorState::effectsBeatConfidence() const
{
    return m_effects.effectsBeatConfidence;
}

double FenkQtQuickOperatorState::effectsBeatLevel() const
{
    return m_effects.effectsBeatLevel;
}

QString FenkQtQuickOperatorState::effectsBeatSource() const
{
    return m_effects.effectsBeatSource;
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
