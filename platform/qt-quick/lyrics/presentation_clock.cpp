#include "platform/qt-quick/lyrics/presentation_clock.h"

#include <algorithm>
#include <cmath>

namespace {

// Past this the player has stalled or stopped reporting; holding still looks
// better than running ahead of the audio.
constexpr double kLookAheadLimitMs = 250;
constexpr double kCorrectionFadeMs = 100;
// A disagreement this small per unit of rate is report jitter, not a seek.
constexpr double kCorrectionKeepLimitMs = 40;

double fadeFactor(double elapsed)
{
    const double factor = 1 - elapsed / kCorrectionFadeMs;
    return factor > 0 ? factor : 0;
}

} // namespace

FenkPresentationClock::FenkPresentationClock(QObject* parent)
    : QObject(parent)
{
    m_anchorTimer.start();
}

double FenkPresentationClock::projected(double position, double rate, bool advancing, double duration, double elapsed)
{
    const double base = std::isfinite(position) ? position : 0;
    const double effectiveRate = std::isfinite(rate) && rate > 0 ? rate : 1;
    const double effectiveElapsed = !std::isfinite(elapsed) || elapsed < 0 ? 0 : std::min(elapsed, kLookAheadLimitMs);
    const double value = advancing ? base + effectiveRate * effectiveElapsed : base;
    if (!(value > 0))
        return 0;
    if (std::isfinite(duration) && duration > 0)
        return std::min(value, duration);
    return value;
}

double FenkPresentationClock::elapsedMs() const
{
    return static_cast<double>(m_anchorTimer.nsecsElapsed()) / 1000000.0;
}

void FenkPresentationClock::publish(double value)
{
    if (value == m_sourceTime)
        return;
    m_sourceTime = value;
    emit sourceTimeChanged();
}

void FenkPresentationClock::anchor(double position, double rate, bool advancing, double duration)
{
    const double elapsed = elapsedMs();
    const double shown = projected(m_anchorPosition, m_anchorRate, m_advancing, m_anchorDuration, elapsed);
    const double fade = fadeFactor(elapsed);
    m_anchorPosition = projected(position, rate, false, duration, 0);
    const bool wasAdvancing = m_advancing;
    if (advancing) {
        if (wasAdvancing) {
            const double correction = m_driftCorrection * fade + shown - m_anchorPosition;
            const bool keep = std::isfinite(rate) && rate > 0 && std::abs(correction) <= kCorrectionKeepLimitMs * rate;
            m_driftCorrection = keep ? correction : 0;
        } else {
            m_driftCorrection = 0;
            m_advancing = true;
        }
        m_anchorRate = rate;
        m_anchorDuration = duration;
        m_anchorTimer.restart();
        if (!wasAdvancing)
            emit advancingChanged();
        return;
    }
    m_advancing = false;
    m_driftCorrection = 0;
    m_anchorRate = rate;
    m_anchorDuration = duration;
    m_anchorTimer.restart();
    publish(m_anchorPosition);
    if (wasAdvancing)
        emit advancingChanged();
}

void FenkPresentationClock::reset(double position)
{
    m_anchorPosition = projected(position, m_anchorRate, false, m_anchorDuration, 0);
    m_driftCorrection = 0;
    m_anchorTimer.restart();
    publish(m_anchorPosition);
}

void FenkPresentationClock::sample()
{
    const double elapsed = elapsedMs();
    const double position = projected(m_anchorPosition, m_anchorRate, m_advancing, m_anchorDuration, elapsed);
    publish(projected(position + m_driftCorrection * fadeFactor(elapsed), 1, false, m_anchorDuration, 0));
}
