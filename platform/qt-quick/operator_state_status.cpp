#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/audience_presentation.h"
#include "core/api/fenk_api.h"

#include <QElapsedTimer>
#include <QList>

namespace fenk::qtquick {

QString FenkQtQuickOperatorState::status() const
{
    return m_status.status;
}

QString FenkQtQuickOperatorState::toastMessage() const
{
    return m_status.toastMessage;
}

int FenkQtQuickOperatorState::toastSerial() const
{
    return m_status.toastSerial;
}

void FenkQtQuickOperatorState::showToast(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    m_status.toastMessage = trimmed;
    ++m_status.toastSerial;
    emit toastChanged();
}

void FenkQtQuickOperatorState::publishControlState()
{
    QVariantList& control = m_publication.controlSnapshot;
    if (control.isEmpty() || control.at(0).toString() != m_transport.playbackStatus)
        emit audienceMarqueeChanged();

    // The order is fixed: entry 0 is compared above as the playback status.
    const QVariantList nextControl{
        m_transport.playbackStatus,
        m_transport.playbackTempo,
        m_transport.playbackKeySemitones,
        m_audioDevices.appVolume,
        m_audioDevices.musicVolume,
        primaryPlaybackButtonTitle(),
        effectiveMusicVolume(),
        m_filler.fillerDeckAStatus,
        m_filler.fillerDeckBStatus,
        m_filler.fillerVolume,
        m_filler.fillerCrossfader,
        m_filler.fillerDeckAGain,
        m_filler.fillerDeckBGain,
        m_filler.fillerFadeInSeconds,
        m_filler.fillerFadeOutSeconds,
        m_filler.fillerAutoTransitionSeconds,
        m_filler.fillerAutoTransitionEnabled,
        m_filler.fillerDeckAAutoFadeEnabled,
        m_filler.fillerDeckBAutoFadeEnabled,
        m_filler.fillerCrossfaderCurve,
        m_filler.fillerAutomaticTransitionInProgress,
        m_playbackSettings.jogSeconds,
        m_playbackSettings.karaokeSkipSeconds,
        m_transport.introFadeSeconds,
        m_transport.outroFadeSeconds,
    };
    if (control != nextControl) {
        control = nextControl;
        emit tonightBarRowsChanged();
        emit playbackControlsChanged();
    }

    // The stored filler-route flag, not the property, which always reads false.
    const QVariantList nextEqualizer{
        QVariant(m_equalizer.equalizerGains),
        QVariant(m_equalizer.fillerDeckAEqualizerGains),
        QVariant(m_equalizer.fillerDeckBEqualizerGains),
        m_equalizer.equalizerBandsLocked,
        m_equalizer.fillerRouteEnabled,
    };
    if (m_publication.equalizerSnapshot != nextEqualizer) {
        m_publication.equalizerSnapshot = nextEqualizer;
        emit equalizerChanged();
    }

    if (m_status.status != m_status.publishedStatus) {
        m_status.publishedStatus = m_status.status;
        emit statusChanged();
    }
}

void FenkQtQuickOperatorState::refreshCoreSummaryProjection()
{
    m_audioDevices.musicVolume = m_core ? fenk_music_volume(m_core) : fenk_settings_default_music_volume();
    m_library.songCount = m_core ? fenk_song_count(m_core) : 0;
    m_event.undoCount = static_cast<int>(m_history.undoActions.size());
    m_event.redoCount = static_cast<int>(m_history.redoActions.size());
}

bool FenkQtQuickOperatorState::requireLibraryReadyForEventMutation()
{
    if (m_shutdownPrepared->load() || !m_core)
        return false;
    if (m_recoveryWriter && !m_recoveryWriter->ownsLock()) {
        m_recovery.recoveryProtected = true;
        m_recovery.recoveryStatus = m_recoveryWriter->lockError();
        m_status.status = m_recovery.recoveryStatus;
        emit recoveryStateChanged();
        publishControlState();
        return false;
    }
    if (m_eventGuard.restoreInProgress) {
        m_status.status = QStringLiteral("Restoring session...");
        emit changed();
        return false;
    }
    // Dropped files are checked and added, not restored: say so.
    if (m_eventGuard.bulkAddInProgress) {
        m_status.status = QStringLiteral("Checking imported media...");
        emit changed();
        return false;
    }
    if (m_mediaFolders.mediaIndexing) {
        m_status.status = QStringLiteral("Wait for the current media library operation before changing the event");
        emit changed();
        return false;
    }
    return true;
}

QString FenkQtQuickOperatorState::textOrEmpty(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

void FenkQtQuickOperatorState::refresh()
{
    QElapsedTimer stopwatch;
    stopwatch.start();

    const auto [singerCount, queueCount] = rebuildEventRows();
    const int historyCount = rebuildHistoryProjection();
    forwardToFeature(FenkOperatorFeature::Audit, "recordStatisticsSnapshotIfNeeded");
    forwardToFeature(FenkOperatorFeature::Audit, "rebuildStatisticsRows");

    recordTiming(QStringLiteral("Refresh.PublishedState"), static_cast<double>(stopwatch.nsecsElapsed()) / 1e6,
                 QStringLiteral("%1 singers, %2 queue, %3 history").arg(singerCount).arg(queueCount).arg(historyCount));

    forwardToFeature(FenkOperatorFeature::Diagnostics, "rebuildDiagnosticsRows");
    activateEqualizerProfile();
    forwardToFeature(FenkOperatorFeature::Recovery, "scheduleRecoverySave");
    emit changed();

    // Includes the listeners of changed(), so slow interface bindings show
    // apart from slow projections.
    recordTiming(QStringLiteral("Refresh.OwnerThread"), static_cast<double>(stopwatch.nsecsElapsed()) / 1e6,
                 QStringLiteral("Includes synchronous projection notifications"));
}

} // namespace fenk::qtquick
