#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/session_recovery.h"
#include "core/api/fenk_api.h"

#include <QDir>
#include <QStandardPaths>
#include <QTimer>

namespace fenk::qtquick {

// Construction: the handlers the constructor installs that do more than hand
// an operation to its feature.

void FenkQtQuickOperatorState::JobQueueRelease::operator()(fenk_operation_job_queue* queue) const
{
    fenk_operation_job_queue_close(queue);
    fenk_operation_job_queue_destroy(queue);
}

QString FenkQtQuickOperatorState::operatorDataRoot()
{
    // A test run of the interface keeps every file of the state in a folder of its own.
    const QString isolated = qEnvironmentVariable("FENK_UI_SMOKE_DATA_ROOT").trimmed();
    if (!isolated.isEmpty())
        return isolated;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString FenkQtQuickOperatorState::recoveryFilePath()
{
    return QDir(operatorDataRoot()).filePath(QStringLiteral("event-recovery.json"));
}

QString FenkQtQuickOperatorState::recoveryBackupFilePath()
{
    return QDir(operatorDataRoot()).filePath(QStringLiteral("event-recovery.backup.json"));
}

void FenkQtQuickOperatorState::applyStartupVolume()
{
    // The start-up volume wins over whatever volume the settings left.
    const double volume = masterVolumeAtStartup();
    m_audioDevices.musicVolume = volume;
    if (m_core)
        fenk_set_music_volume(m_core, volume);
}

void FenkQtQuickOperatorState::applyRecoveryWriterStatus(bool notify)
{
    const FenkRecoveryStatePlan plan =
        fenkRecoveryWriterUnavailablePlan(m_recoveryWriter->ownsLock(), m_recoveryWriter->lockError());
    if (!plan.recoveryProtected)
        return;
    // Another program owns the event: this one shows it but never writes it.
    m_recovery.recoveryProtected = true;
    if (!notify)
        return;
    m_recovery.recoveryStatus = plan.status;
    m_status.status = plan.status;
    emit recoveryStateChanged();
    publishControlState();
}

void FenkQtQuickOperatorState::applyStartupRecovery()
{
    const FenkStartupRecoveryPlan plan =
        fenkStartupRecoveryPlan(m_recovery.automaticallyLoadLastSession, m_recovery.recoveryAvailable);
    if (plan.restoreSavedEvent)
        forwardToFeature(FenkOperatorFeature::Recovery, "restoreEventRecovery", {true});
    if (plan.refreshOnly)
        refresh();
    m_recovery.autosaveEnabled = plan.enableAutosave;
}

void FenkQtQuickOperatorState::runRecoveryAutosave()
{
    if (!fenkRecoveryAutosaveShouldRun(m_recovery.autosaveEnabled, m_recovery.recoveryProtected))
        return;
    m_recovery.autosaveRunning = true;
    saveEventRecovery();
    m_recovery.autosaveRunning = false;
}

void FenkQtQuickOperatorState::applyLyricTimeline()
{
    // Only lyrics known to carry no timing are shown as a static page.
    forwardToFeature(FenkOperatorFeature::Playback, "setSynchronizedLyrics",
                     {m_lyrics.lyricProfile != QLatin1String("id3-uslt-untimed")});
    forwardToFeature(FenkOperatorFeature::Playback, "setCues", {QVariant(m_lyrics.lyricCues)});
    updatePresentationTime(m_transport.playbackPositionMilliseconds);
}

void FenkQtQuickOperatorState::publishPresentationState()
{
    // The audience screen's own lists and rows are published by its feature;
    // the controls and the marquee follow every change here.
    forwardToFeature(FenkOperatorFeature::Audience, "publishPresentationState");
    publishControlState();
    publishHotkeyRows();
    emit audienceMarqueeChanged();
}

} // namespace fenk::qtquick
