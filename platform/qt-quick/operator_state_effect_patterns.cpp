#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/effect_plans.h"
#include "platform/qt-quick/playback_control_plans.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace fenk::qtquick {

namespace {

// Forgets the armed and the playing pattern with its taps and times.
void forgetEffectPattern(FenkEffectsState& effects)
{
    effects.armedEffectPattern.clear();
    effects.activeEffectPattern.clear();
    effects.effectPatternTaps.clear();
    effects.effectPatternStartedAt = 0;
    effects.effectPatternLastTapAt = 0;
    effects.effectPatternPlaybackStartedAt = 0;
    effects.effectPatternLengthMilliseconds = 0;
}

} // namespace

void FenkQtQuickOperatorState::armEffectPattern(const QString& effect)
{
    const QString name = normalizedEffectPatternName(effect);
    if (name.isEmpty())
        return;
    // The tap keys must reach the state from whichever window has the focus.
    if (qGuiApp) {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow* window : windows)
            window->installEventFilter(this);
    }
    forgetEffectPattern(m_effects);
    m_effects.armedEffectPattern = name;
    m_effectPatternTimer->start();
    applyEffectsRouting();
    emit effectsChanged();
}

void FenkQtQuickOperatorState::tapArmedEffectPattern()
{
    if (m_effects.armedEffectPattern.isEmpty())
        return;
    const EffectPatternTapPlan plan =
        plannedEffectPatternTap(m_effects.effectPatternTaps, m_effects.effectPatternStartedAt,
                                m_effects.effectPatternTapPulse, QDateTime::currentMSecsSinceEpoch());
    m_effects.effectPatternTaps = plan.taps;
    m_effects.effectPatternStartedAt = plan.startedAtMs;
    m_effects.effectPatternLastTapAt = plan.lastTapAtMs;
    m_effects.effectPatternTapPulse = plan.pulse;
    applyEffectsRouting();
    emit effectsChanged();
}

void FenkQtQuickOperatorState::finishEffectPatternRecording()
{
    const EffectPatternCompletionPlan plan =
        plannedEffectPatternCompletion(m_effects.armedEffectPattern, m_effects.effectPatternTaps);
    if (!plan.valid)
        return;
    // The taps stay: they are the pattern.
    m_effects.activeEffectPattern = plan.name;
    m_effects.armedEffectPattern.clear();
    m_effects.effectPatternLengthMilliseconds = plan.lengthMs;
    m_effects.effectPatternPlaybackStartedAt = QDateTime::currentMSecsSinceEpoch();
    m_effectPatternTimer->start();
    emit effectsChanged();
}

void FenkQtQuickOperatorState::finishArmedEffectPattern()
{
    if (m_effects.armedEffectPattern.isEmpty())
        return;
    if (m_effects.effectPatternTaps.isEmpty()) {
        clearEffectPattern();
        return;
    }
    finishEffectPatternRecording();
    applyEffectsRouting();
}

void FenkQtQuickOperatorState::clearEffectPattern()
{
    forgetEffectPattern(m_effects);
    m_effectPatternTimer->stop();
    applyEffectsRouting();
    emit effectsChanged();
}

void FenkQtQuickOperatorState::updateEffectPatternPlayback()
{
    const EffectPatternTickPlan plan = plannedEffectPatternPlaybackTick(
        m_effects.armedEffectPattern, m_effects.effectPatternLastTapAt, m_effects.activeEffectPattern,
        m_effects.beat.bpm, m_effects.beat.confidence, m_effects.beat.anchorAtMs, QDateTime::currentMSecsSinceEpoch());
    if (plan.finishRecording)
        finishEffectPatternRecording();
    if (plan.applyRouting) {
        applyEffectsRouting();
        return;
    }
    if (plan.stopTimer)
        m_effectPatternTimer->stop();
}

} // namespace fenk::qtquick
