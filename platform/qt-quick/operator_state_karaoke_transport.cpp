#include "platform/qt-quick/operator_state.h"

#include "core/api/fenk_api.h"
#include "platform/qt-quick/audience_presentation.h"
#include "platform/qt-quick/filler_music.h"
#include "platform/qt-quick/library_queue.h"
#include "platform/qt-quick/operator_history.h"
#include "platform/qt-quick/session_trace.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTimer>

namespace fenk::qtquick {

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

QJsonObject FenkQtQuickOperatorState::operatorTraceDetails() const
{
    return {{QStringLiteral("playback"), m_transport.playbackStatus},
            {QStringLiteral("queue"), static_cast<int>(m_event.queueRows.size())},
            {QStringLiteral("selected"), m_event.selectedSingerIndex}};
}

QString FenkQtQuickOperatorState::corePlaybackStatus() const
{
    return m_core ? textOrEmpty(fenk_playback_status(m_core)) : QString();
}

void FenkQtQuickOperatorState::resetTransportToPosition(double positionMilliseconds)
{
    if (m_seekDebounceTimer)
        m_seekDebounceTimer->stop();
    m_pendingSeekMilliseconds = 0.0;
    m_transport.playbackPositionMilliseconds = positionMilliseconds;
    m_audience.audiencePlaybackProgress = 0.0;
    renderCdgFrame(positionMilliseconds);
    emit seekRequested(positionMilliseconds);
    emit playbackProgressChanged();
}

void FenkQtQuickOperatorState::publishTransport(bool fullRefresh)
{
    m_transport.playbackStatus = corePlaybackStatus();
    forwardToFeature(FenkOperatorFeature::Recovery, "scheduleRecoverySave");
    publishControlState();
    if (fullRefresh)
        refresh();
}

void FenkQtQuickOperatorState::handFillerOverToKaraoke()
{
    forwardToFeature(FenkOperatorFeature::Filler, "cancelFillerAutomaticTransition");
    const FenkFillerDeckStatuses decks =
        plannedFillerDecksFadeOutForKaraokeStart(m_filler.fillerDeckAStatus, m_filler.fillerDeckBStatus);
    m_filler.fillerDeckAStatus = decks.deckA;
    m_filler.fillerDeckBStatus = decks.deckB;
}

void FenkQtQuickOperatorState::moveLiveSingerToBottom(const QString& label)
{
    const int selected = selectedSingerId();
    const int current = fenk_current_singer_id(m_core);
    const int count = fenk_singer_count(m_core);
    if (current <= 0 || count <= 1 || current == fenk_singer_id(m_core, count - 1))
        return;
    if (beginOperatorHistoryAction()) {
        // 0 stands for the end of the rotation.
        if (fenk_move_singer_before(m_core, current, 0) == 1)
            commitOperatorHistoryAction(label);
        else
            cancelOperatorHistoryAction();
    }
    restoreSelectedSingerById(selected);
}

void FenkQtQuickOperatorState::setPerformanceLoaded()
{
    m_queueProjection.retainedCurrentQueueId = 0;
    m_performance.currentPerformanceLoaded = true;
    m_performance.currentPerformanceStarted = false;
    m_queueProjection.currentPerformanceCompleted = false;
    m_performance.currentMediaReloadPending = true;
    m_transport.playbackPositionMilliseconds = 0.0;
    m_transport.playbackDurationMilliseconds = 0.0;
}

void FenkQtQuickOperatorState::playPause()
{
    recordSessionTrace(QStringLiteral("operator.playPause"), operatorTraceDetails());
    if (!m_core)
        return;
    QString status = corePlaybackStatus();
    const bool playing = status == QLatin1String("playing");
    const bool resumable = status == QLatin1String("paused") && m_performance.currentPerformanceStarted &&
                           !m_queueProjection.currentPerformanceCompleted;
    if (playing || resumable) {
        if (playing)
            fenk_pause(m_core);
        else if (fenk_play(m_core) != 1)
            return;
        if (resumable)
            handFillerOverToKaraoke();
        m_transport.playbackStatus = corePlaybackStatus();
        const bool nowPlaying = m_transport.playbackStatus == QLatin1String("playing");
        m_status.status = nowPlaying ? QStringLiteral("Playback resumed") : QStringLiteral("Playback paused");
        forwardToFeature(FenkOperatorFeature::Recovery, "scheduleRecoverySave");
        publishControlState();
        // Only the live singer's badge changes: no full refresh. The rows are
        // published from the projection, so the badge is changed there.
        const int currentSingerId = fenk_current_singer_id(m_core);
        for (QVariant& row : m_queueProjection.singerProjectionRows) {
            QVariantMap map = row.toMap();
            if (map.value(QStringLiteral("id")).toInt() != currentSingerId)
                continue;
            map.insert(QStringLiteral("badge"), nowPlaying ? QStringLiteral("LIVE") : QStringLiteral("PAUSED"));
            row = map;
        }
        ++m_event.singerRowRevision;
        publishSingerRows();
        return;
    }

    if (!requireLibraryReadyForEventMutation())
        return;
    if (status == QLatin1String("stopped") && m_queueProjection.retainedCurrentQueueId > 0) {
        const int retained = m_queueProjection.retainedCurrentQueueId;
        m_queueProjection.retainedCurrentQueueId = 0;
        const int index = queueIndexForId(retained);
        if (index >= 0)
            activateQueueEntryNow(retained, fenk_queue_singer_id(m_core, index), fenk_queue_song_id(m_core, index),
                                  false);
        status = corePlaybackStatus();
    }
    if (status == QLatin1String("stopped") && selectedSingerReadyForPlayback()) {
        const QVariantMap preview = selectedSingerPreviewRow();
        if (preview.value(QStringLiteral("playing")).toBool()) {
            m_performance.currentPerformanceLoaded = true;
            m_queueProjection.currentPerformanceCompleted = false;
        }
        const int queueId = preview.value(QStringLiteral("actionQueueId")).toInt();
        if (queueId > 0 && queueId != retainedCurrentQueueIdForSinger(fenk_current_singer_id(m_core))) {
            const int index = queueIndexForId(queueId);
            if (index >= 0)
                activateQueueEntryNow(queueId, fenk_queue_singer_id(m_core, index),
                                      fenk_queue_song_id(m_core, index), false);
            status = corePlaybackStatus();
        }
    }
    if (fenk_current_song_id(m_core) < 1 ||
        (status == QLatin1String("stopped") && !m_performance.currentPerformanceLoaded) ||
        m_queueProjection.currentPerformanceCompleted) {
        if (!loadNextEligiblePerformance()) {
            m_status.status = QStringLiteral("No eligible singer has a queued song");
            emit changed();
            return;
        }
    }
    const bool wasStarted = m_performance.currentPerformanceStarted;
    const bool fromStopped = status == QLatin1String("stopped");
    if (fromStopped)
        resetTransportToPosition(karaokeStartPositionMilliseconds());
    if (fenk_play(m_core) != 1) {
        m_status.status = QStringLiteral("Queue a song before playback");
        emit changed();
        return;
    }
    if (fromStopped)
        m_playbackControl.performanceStartedAtMs = nowMs();
    m_performance.currentPerformanceLoaded = false;
    m_performance.currentPerformanceStarted = true;
    m_queueProjection.currentPerformanceCompleted = false;
    if (!wasStarted && m_rotationSettings.moveSingerToBottomWhenLive)
        moveLiveSingerToBottom(QStringLiteral("Move live singer to bottom"));
    handFillerOverToKaraoke();
    m_status.status = QStringLiteral("Playback started");
    publishTransport(true);
}

void FenkQtQuickOperatorState::stopPlayback()
{
    recordSessionTrace(QStringLiteral("operator.stopPlayback"), operatorTraceDetails());
    if (!m_core)
        return;
    const int currentSingerId = fenk_current_singer_id(m_core);
    fenk_stop(m_core);
    if (currentSingerId > 0)
        restoreSelectedSingerById(currentSingerId);
    m_performance.currentPerformanceLoaded = true;
    m_queueProjection.currentPerformanceCompleted = false;
    m_playbackControl.performanceStartedAtMs = -1;
    m_playbackControl.lastProgressPublishedAtMs = nowMs();
    resetTransportToPosition(karaokeStartPositionMilliseconds());
    m_status.status = QStringLiteral("Playback stopped");
    publishTransport(true);
    forwardToFeature(FenkOperatorFeature::Filler, "startFillerForIdlePlayback");
}

void FenkQtQuickOperatorState::activateQueueEntry(int index)
{
    requestQueueEntryActivation(index, false);
}

void FenkQtQuickOperatorState::playQueueEntryNow(int index)
{
    requestQueueEntryActivation(index, true);
}

void FenkQtQuickOperatorState::requestQueueEntryActivation(int index, bool autoplay)
{
    if (!requireLibraryReadyForEventMutation() || index < 0 || index >= fenk_queue_count(m_core))
        return;
    const int queueId = fenk_queue_id(m_core, index);
    const int singerId = fenk_queue_singer_id(m_core, index);
    const int songId = fenk_queue_song_id(m_core, index);
    if (m_transport.currentPath.isEmpty()) {
        activateQueueEntryNow(queueId, singerId, songId, autoplay);
        return;
    }
    m_queueActivation.stageQueueActivation(queueId, singerId, songId, autoplay, m_transport.currentPath,
                                           fenk_current_singer_id(m_core));
    m_status.status = QStringLiteral("Confirm loading queued song");
    emit queueActivationConfirmationRequested(
        QStringLiteral("The current performance will return to the front of the queue and will not be marked completed."));
    emit changed();
}

void FenkQtQuickOperatorState::confirmQueueActivation()
{
    if (!m_core || !m_queueActivation.canConfirm(m_transport.currentPath, fenk_current_singer_id(m_core))) {
        cancelQueueActivation();
        m_status.status = QStringLiteral("The queue or current performance changed. Nothing was loaded.");
        emit changed();
        return;
    }
    if (m_queueActivation.hasLibraryPlay()) {
        const StagedLibraryPlay play = m_queueActivation.takeLibraryPlay();
        queueSongIdsForSinger(play.songIds, play.singerId, true, play.closeSongPicker, true);
        return;
    }
    const StagedQueueActivation staged = m_queueActivation.takeQueueActivation();
    activateQueueEntryNow(staged.queueId, staged.singerId, staged.songId, staged.autoplay);
}

void FenkQtQuickOperatorState::cancelQueueActivation()
{
    m_queueActivation.clear();
    m_status.status = QStringLiteral("Load queued song cancelled");
    emit changed();
}

void FenkQtQuickOperatorState::activateQueueEntryNow(int queueId, int singerId, int songId, bool autoplay)
{
    recordSessionTrace(QStringLiteral("playback.load"), {{QStringLiteral("queueId"), queueId},
                                                         {QStringLiteral("singerId"), singerId},
                                                         {QStringLiteral("autoplay"), autoplay}});
    if (!requireLibraryReadyForEventMutation())
        return;
    const LibraryActivationResult result =
        activateLibraryQueuedEntry(m_core, queueId, singerId, songId, !m_rotationSettings.queueRemovesLoadedSongs,
                                   m_singerShell.queueEntryTimes, [] { return nowMs(); });
    if (!result.activated) {
        m_status.status = QStringLiteral("The queue changed. Nothing was loaded.");
        refresh();
        return;
    }
    clearOperatorHistory();
    setPerformanceLoaded();
    if (!autoplay) {
        m_status.status = QStringLiteral("Loaded queued song");
    } else if (fenk_play(m_core) == 1) {
        m_performance.currentPerformanceStarted = true;
        m_status.status = QStringLiteral("Playing queued song");
    } else {
        m_status.status = QStringLiteral("Loaded queued song but could not start playback");
    }
    refreshRotationProjection();
}

bool FenkQtQuickOperatorState::loadNextEligiblePerformance()
{
    const fenk::core::RotationPlan plan = nextRotationPlan();
    if (plan.nextEligibleSingerId < 1) {
        if (plan.skippedSingerIds.empty() || !beginOperatorHistoryAction())
            return false;
    } else if (fenk_advance_for_singer(m_core, plan.nextEligibleSingerId) != 1) {
        return false;
    }
    const int selected = selectedSingerId();
    for (const int skipped : plan.skippedSingerIds) {
        fenk_move_singer_before(m_core, skipped, 0);
        m_singerShell.singerStates.insert(skipped, QStringLiteral("Ready"));
    }
    restoreSelectedSingerById(selected);
    if (!plan.skippedSingerIds.empty())
        saveQtSettings();
    if (plan.nextEligibleSingerId >= 1) {
        setPerformanceLoaded();
        clearOperatorHistory();
        return true;
    }
    commitOperatorHistoryAction(QStringLiteral("Skip singer turn"));
    return false;
}

void FenkQtQuickOperatorState::nextPerformance()
{
    recordSessionTrace(QStringLiteral("operator.nextPerformance"), operatorTraceDetails());
    if (!requireLibraryReadyForEventMutation())
        return;
    const bool wasPlaying = corePlaybackStatus() == QLatin1String("playing");
    if (loadNextEligiblePerformance()) {
        if (wasPlaying && fenk_play(m_core) == 1)
            m_performance.currentPerformanceStarted = true;
        m_status.status = QStringLiteral("Advanced to next performance");
    } else {
        m_status.status = QStringLiteral("No next performance");
    }
    refresh();
}

void FenkQtQuickOperatorState::previousPerformance()
{
    if (!m_core)
        return;
    const qint64 now = nowMs();
    if (!m_transport.currentPath.isEmpty() && m_transport.playbackPositionMilliseconds > 1000.0 &&
        now - m_performance.previousRestartAtMs > 3000) {
        m_performance.previousRestartAtMs = now;
        seekPlayback(0.0);
        m_status.status = QStringLiteral("Restarted current song; press Previous again for history");
        emit changed();
        return;
    }
    if (!requireLibraryReadyForEventMutation())
        return;
    if (fenk_previous(m_core) == 1) {
        clearOperatorHistory();
        m_performance.currentPerformanceStarted = false;
        m_queueProjection.currentPerformanceCompleted = false;
        m_queueProjection.retainedCurrentQueueId = 0;
        m_performance.currentPerformanceLoaded = true;
        m_status.status = QStringLiteral("Returned to previous performance");
    } else {
        m_status.status = QStringLiteral("No previous performance");
    }
    refresh();
}

void FenkQtQuickOperatorState::completeCurrentPerformance(const QString& statusText)
{
    if (!m_core)
        return;
    fenk_stop(m_core);
    m_performance.currentPerformanceLoaded = false;
    if (m_performance.currentPerformanceStarted && !m_queueProjection.currentPerformanceCompleted) {
        // With the setting on, the singer already moved when going live.
        if (!m_rotationSettings.moveSingerToBottomWhenLive)
            moveLiveSingerToBottom(QStringLiteral("Complete singer rotation"));
        m_queueProjection.currentPerformanceCompleted = true;
    }
    resetTransportToPosition(0.0);
    m_playbackControl.lastProgressPublishedAtMs = nowMs();
    m_status.status = statusText;
    publishTransport(true);
    forwardToFeature(FenkOperatorFeature::Filler, "startFillerForIdlePlayback");
}

void FenkQtQuickOperatorState::finishCurrentPlayback()
{
    if (!m_core)
        return;
    completeCurrentPerformance(fenk_current_song_id(m_core) >= 1 ? QStringLiteral("Playback finished")
                                                                : QStringLiteral("No current playback"));
}

void FenkQtQuickOperatorState::reportPlaybackError(const QString& message)
{
    recordSessionTrace(QStringLiteral("playback.error"), {});
    if (m_core)
        fenk_stop(m_core);
    const QString trimmed = message.trimmed();
    m_status.status = trimmed.isEmpty() ? QStringLiteral("Could not play the selected media")
                                        : QStringLiteral("Playback error: %1").arg(trimmed);
    refresh();
}

void FenkQtQuickOperatorState::refreshCurrentPlaybackProjection()
{
    m_transport.currentSinger = m_core ? textOrEmpty(fenk_current_singer(m_core)) : QString();
    m_transport.currentTitle = m_core ? textOrEmpty(fenk_current_title(m_core)) : QString();
    m_transport.currentArtist = m_core ? textOrEmpty(fenk_current_artist(m_core)) : QString();

    const QString path = m_core ? textOrEmpty(fenk_current_path(m_core)) : QString();
    const QString cdgPath = m_core ? textOrEmpty(fenk_current_cdg_path(m_core)) : QString();
    if (path == m_transport.currentPath && cdgPath == m_transport.loadedCdgPath &&
        !m_performance.currentMediaReloadPending) {
        m_transport.currentPath = path;
        m_transport.loadedCdgPath = cdgPath;
    } else {
        m_lyrics.lyricsSyncMilliseconds = 0;
        m_cdg.lastRequestedCdgFrame = -1;
        emit lyricsSyncChanged();
        m_transport.currentPath = path;
        m_transport.loadedCdgPath = cdgPath;
        m_performance.currentMediaReloadPending = false;
        activateCurrentMediaBufferForPath(m_transport.currentPath);
        prepareLyricTimeline();
    }

    const QString status = corePlaybackStatus();
    if (status != m_transport.playbackStatus) {
        recordSessionTrace(QStringLiteral("playback.state"),
                           {{QStringLiteral("from"), m_transport.playbackStatus}, {QStringLiteral("to"), status}});
        m_transport.playbackStatus = status;
    }
    prepareCdgRenderer();
    m_audience.audienceNowPlayingLine =
        fenkAudienceNowPlayingLine(m_transport.currentTitle, currentPerformanceSingers().join(QStringLiteral(" & ")));
}

void FenkQtQuickOperatorState::resetLoadedPerformance()
{
    m_performance.currentPerformanceLoaded = false;
    m_performance.currentPerformanceStarted = false;
    m_playbackControl.performanceStartedAtMs = -1;
}

void FenkQtQuickOperatorState::markReplayedPerformanceStarted()
{
    m_performance.currentPerformanceLoaded = false;
    m_performance.currentPerformanceStarted = true;
    m_queueProjection.currentPerformanceCompleted = false;
    m_playbackControl.performanceStartedAtMs = nowMs();
}

} // namespace fenk::qtquick
