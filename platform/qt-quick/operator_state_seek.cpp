#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/playback_control_plans.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>

namespace fenk::qtquick {
namespace {

constexpr int kLongestKaraokeSkipSeconds = 10;

} // namespace

void FenkQtQuickOperatorState::updatePlaybackProgress(double positionMilliseconds, double durationMilliseconds)
{
    // Reaching the authored end finishes the performance by itself.
    if (finishAtAuthoredPlaybackEnd(positionMilliseconds))
        return;
    FenkPlaybackControlState& c = m_playbackControl;
    const PlaybackProgressPlan plan = plannedPlaybackProgress(
        positionMilliseconds, durationMilliseconds, m_transport.playbackPositionMilliseconds,
        m_transport.playbackDurationMilliseconds, m_audience.audiencePlaybackProgress,
        c.recoveryPlaybackPositionMilliseconds, m_transport.playbackStatus, m_transport.crossfadeEnabled,
        m_filler.fillerDeckAStatus, m_filler.fillerDeckBStatus, c.lastProgressPublishedAtMs,
        QDateTime::currentMSecsSinceEpoch());
    m_transport.playbackPositionMilliseconds = plan.position;
    m_transport.playbackDurationMilliseconds = plan.duration;
    m_audience.audiencePlaybackProgress = plan.progress;
    if (plan.saveRecovery) {
        c.recoveryPlaybackPositionMilliseconds = plan.recoveryPosition;
        forwardToFeature(FenkOperatorFeature::Recovery, "scheduleRecoverySave");
    }
    if (!plan.publish)
        return;
    c.lastProgressPublishedAtMs = plan.publishedAtMs;
    emit playbackProgressChanged();
    // The faded music volume moves with the position.
    if (plan.publishControls)
        publishControlState();
}

void FenkQtQuickOperatorState::seekPlayback(double positionMilliseconds)
{
    m_seekDebounceTimer->stop();
    if (m_cdgPlayback != nullptr)
        m_cdgPlayback->invalidate();
    m_cdg.lastRequestedCdgFrame = -1;
    const PlaybackSeekExecutionPlan plan = plannedPlaybackSeekExecution(
        !m_transport.currentPath.isEmpty(), positionMilliseconds, m_transport.playbackDurationMilliseconds);
    m_status.status = plan.statusText;
    if (!plan.execute) {
        publishControlState();
        return;
    }
    const double position = boundedPlaybackPosition(plan.position);
    m_transport.playbackPositionMilliseconds = position;
    renderCdgFrame(position);
    emit seekRequested(position);
    m_playbackControl.lastProgressPublishedAtMs = QDateTime::currentMSecsSinceEpoch();
    emit playbackProgressChanged();
    publishControlState();
}

void FenkQtQuickOperatorState::requestPlaybackSeek(double positionMilliseconds, bool finalPosition)
{
    const PlaybackSeekRequestPlan plan =
        plannedPlaybackSeekRequest(positionMilliseconds, finalPosition, m_seekDebounceTimer->isActive());
    if (!plan.accepted)
        return;
    // While the operator drags, the timer's one seek goes to the latest position.
    m_pendingSeekMilliseconds = plan.position;
    if (plan.stopTimer)
        m_seekDebounceTimer->stop();
    if (plan.seekNow)
        seekPlayback(m_pendingSeekMilliseconds);
    else if (plan.startTimer)
        m_seekDebounceTimer->start();
}

void FenkQtQuickOperatorState::jogPlayback(double seconds)
{
    const PlaybackJogPlan plan = plannedPlaybackJog(seconds, m_transport.playbackPositionMilliseconds);
    seekPlayback(plan.targetPosition);
    if (m_transport.currentPath.isEmpty())
        return;
    m_status.status = plan.statusText;
    publishControlState();
}

double FenkQtQuickOperatorState::karaokeStartPositionMilliseconds() const
{
    const int seconds = std::clamp(m_playbackSettings.karaokeSkipSeconds, 0, kLongestKaraokeSkipSeconds);
    return boundedPlaybackPosition(seconds * 1000.0);
}

} // namespace fenk::qtquick
