#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/playback_control_plans.h"

#include <QTimer>

namespace fenk::qtquick {

QString FenkQtQuickOperatorState::primaryPlaybackButtonTitle() const
{
    return plannedPrimaryPlaybackButtonTitle(m_transport.playbackStatus, m_transport.currentSinger,
                                             m_transport.currentTitle, m_queuedPreview.queuedPreviewSinger,
                                             m_queuedPreview.queuedPreviewTitle, m_transport.doubleClickWindowArmed,
                                             m_playbackControl.primaryActionArmedStop);
}

QString FenkQtQuickOperatorState::primaryPlaybackConfirmationText() const
{
    return plannedPrimaryPlaybackConfirmationText(m_transport.playbackStatus, m_transport.currentSinger,
                                                  m_transport.currentTitle, m_queuedPreview.queuedPreviewSinger,
                                                  m_queuedPreview.queuedPreviewTitle);
}

QString FenkQtQuickOperatorState::currentEntryIdentity() const
{
    return m_transport.currentSinger + QChar(u'\n') + m_transport.currentPath;
}

void FenkQtQuickOperatorState::activatePrimaryPlaybackControl()
{
    const PrimaryPlaybackControlPlan plan = plannedPrimaryPlaybackControl(
        m_transport.playbackStatus, m_rotationSettings.safetyMode, m_playbackSettings.startStopProtection,
        m_transport.doubleClickWindowArmed, m_playbackControl.primaryActionArmedStop,
        m_doubleClickWindowTimer->isActive());
    if (plan.requestsConfirmation) {
        // The answer is checked against this remembered action.
        m_playbackControl.primaryActionArmedStop = plan.stopsPlayback;
        m_playbackControl.primaryActionArmedEntry = currentEntryIdentity();
        m_status.status = plan.message;
        emit primaryPlaybackConfirmationRequested(plan.actionName);
        emit changed();
        return;
    }
    if (plan.armsDoubleClick) {
        m_transport.doubleClickWindowArmed = true;
        m_playbackControl.primaryActionArmedStop = plan.stopsPlayback;
        m_doubleClickWindowTimer->start();
        m_status.status = plan.message;
        emit changed();
        return;
    }
    m_transport.doubleClickWindowArmed = false;
    m_doubleClickWindowTimer->stop();
    if (plan.performStop)
        stopPlayback();
    else if (plan.performStart)
        playPause();
}

void FenkQtQuickOperatorState::confirmPrimaryPlaybackAction()
{
    // Playback may have started or stopped by another route while the dialog
    // was open: a confirmed start must never pause a song, nor a confirmed
    // stop start one or stop a performance that began after the question.
    const bool stopsNow =
        plannedPrimaryPlaybackControl(m_transport.playbackStatus, false, QString(), false, false, false).stopsPlayback;
    const bool anotherPerformance = m_playbackControl.primaryActionArmedStop
                                    && m_playbackControl.primaryActionArmedEntry != currentEntryIdentity();
    if (stopsNow != m_playbackControl.primaryActionArmedStop || anotherPerformance) {
        cancelPrimaryPlaybackAction();
        return;
    }
    m_transport.doubleClickWindowArmed = false;
    m_doubleClickWindowTimer->stop();
    if (m_playbackControl.primaryActionArmedStop)
        stopPlayback();
    else
        playPause();
}

void FenkQtQuickOperatorState::cancelPrimaryPlaybackAction()
{
    m_transport.doubleClickWindowArmed = false;
    m_doubleClickWindowTimer->stop();
    m_status.status = QStringLiteral("Playback action cancelled");
    emit changed();
}

} // namespace fenk::qtquick
