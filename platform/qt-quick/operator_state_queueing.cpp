#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/library_queue.h"
#include "platform/qt-quick/session_trace.h"
#include "core/api/fenk_api.h"

#include <QDateTime>

namespace fenk::qtquick {
namespace {

const QString kConfirmationRequired = QStringLiteral("Duplicate-song confirmation required");

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

void FenkQtQuickOperatorState::queueSongIdsForSinger(const QList<int>& songIds, int singerId, bool playNow,
                                                     bool closeSongPicker, bool confirmed)
{
    recordSessionTrace(QStringLiteral("queue.add.request"), {{QStringLiteral("songs"), qint64(songIds.size())},
                                                             {QStringLiteral("singerId"), singerId},
                                                             {QStringLiteral("playNow"), playNow}});
    if (!requireLibraryReadyForEventMutation() || songIds.isEmpty())
        return;
    if (!librarySingerExists(m_core, singerId)) {
        m_status.status = QStringLiteral("The selected singer is no longer available");
        emit changed();
        return;
    }
    if (playNow && !confirmed && !m_transport.currentPath.isEmpty()) {
        m_queueActivation.stageLibraryPlay(songIds, singerId, closeSongPicker, m_transport.currentPath,
                                           fenk_current_singer_id(m_core));
        m_status.status = QStringLiteral("Confirm playing selected song");
        emit queueActivationConfirmationRequested(QStringLiteral(
            "The current performance will return to the front of the queue and will not be marked completed."));
        emit changed();
        return;
    }
    if (!beginOperatorHistoryActionOrReport())
        return;
    const LibraryEnqueueResult queued =
        enqueueLibrarySongsForSinger(m_core, songIds, singerId, m_singerShell.queueEntryTimes, nowMs);
    if (queued.enqueuedCount == 0) {
        cancelOperatorHistoryAction();
        m_status.status = QStringLiteral("Could not queue selected songs");
        refresh();
        return;
    }
    // Announced by the light refresh below.
    m_event.selectedSingerIndex = librarySingerIndexById(m_core, singerId);
    recordSessionTrace(QStringLiteral("queue.add.result"),
                       {{QStringLiteral("queued"), queued.enqueuedCount}, {QStringLiteral("singerId"), singerId}});
    commitOperatorHistoryAction(operatorHistoryLabel(queued.enqueuedCount == 1 ? OperatorHistoryOperation::QueueSong
                                                                               : OperatorHistoryOperation::QueueSongs));
    m_status.status = QStringLiteral("Queued %1 song%2").arg(queued.enqueuedCount).arg(pluralSuffix(queued.enqueuedCount));
    if (playNow && queued.firstQueueId > 0)
        activateQueueEntryNow(queued.firstQueueId, singerId, songIds.front(), true);
    if (closeSongPicker)
        m_library.libraryDialogVisible = false;
    refreshRotationProjection();
}

bool FenkQtQuickOperatorState::deferDuplicateQueueIfNeeded(const QList<int>& songIds, int singerId, bool playNow,
                                                           bool closeSongPicker)
{
    const DuplicateQueuePlan plan =
        libraryDuplicateQueuePlan(m_core, songIds, singerId, m_rotationSettings.safetyMode);
    if (!plan.needsConfirmation)
        return false;
    m_pendingDuplicateAction = [this, songIds, singerId, playNow, closeSongPicker] {
        queueSongIdsForSinger(songIds, singerId, playNow, closeSongPicker, false);
    };
    m_status.status = kConfirmationRequired;
    emit duplicateQueueConfirmationRequested(plan.message);
    emit changed();
    return true;
}

void FenkQtQuickOperatorState::confirmDuplicateQueueAction()
{
    if (!m_pendingDuplicateAction)
        return;
    const std::function<void()> action = std::exchange(m_pendingDuplicateAction, {});
    action();
}

void FenkQtQuickOperatorState::cancelDuplicateQueueAction()
{
    m_pendingDuplicateAction = {};
    m_status.status = QStringLiteral("Duplicate song was not queued");
    emit changed();
}

void FenkQtQuickOperatorState::clearPendingDuplicateQueueAction()
{
    m_pendingDuplicateAction = {};
}

void FenkQtQuickOperatorState::queueSongById(int songId, int singerIndex)
{
    if (!requireLibraryReadyForEventMutation() || singerIndex < 0 || singerIndex >= fenk_singer_count(m_core))
        return;
    if (fenk_song_index_by_id(m_core, songId) < 0) {
        m_status.status = QStringLiteral("The song is no longer available");
        emit changed();
        return;
    }
    const QList<int> songIds{songId};
    const int singerId = fenk_singer_id(m_core, singerIndex);
    if (!deferDuplicateQueueIfNeeded(songIds, singerId, false, false))
        queueSongIdsForSinger(songIds, singerId, false, false, false);
}

void FenkQtQuickOperatorState::queueSearchResults(const QVariantList& resultIndexes, int singerIndex)
{
    if (!requireLibraryReadyForEventMutation())
        return;
    if (singerIndex < 0 || singerIndex >= fenk_singer_count(m_core)) {
        m_status.status = QStringLiteral("Select a singer before queueing");
        emit changed();
        return;
    }
    const QList<int> songIds = m_librarySearch.songIdsForResultIndexes(resultIndexes);
    if (songIds.isEmpty())
        return;
    const int singerId = fenk_singer_id(m_core, singerIndex);
    if (!deferDuplicateQueueIfNeeded(songIds, singerId, false, false))
        queueSongIdsForSinger(songIds, singerId, false, false, false);
}

void FenkQtQuickOperatorState::queueSearchResult(int resultIndex, int singerIndex)
{
    queueSearchResults({resultIndex}, singerIndex);
}

void FenkQtQuickOperatorState::queueSongBefore(int songId, int targetQueueIndex)
{
    if (!requireLibraryReadyForEventMutation() || targetQueueIndex < 0 || targetQueueIndex >= fenk_queue_count(m_core))
        return;
    const int singerId = fenk_queue_singer_id(m_core, targetQueueIndex);
    const int targetId = fenk_queue_id(m_core, targetQueueIndex);
    if (m_rotationSettings.safetyMode && librarySongNeedsDuplicateConfirmation(m_core, songId, singerId)) {
        m_pendingDuplicateAction = [this, songId, singerId, targetId] { queueSongIdBeforeNow(songId, singerId, targetId); };
        m_status.status = kConfirmationRequired;
        emit duplicateQueueConfirmationRequested(
            QStringLiteral("This song is already queued, loaded, or was recently performed. Queue it here anyway?"));
        emit changed();
        return;
    }
    queueSongIdBeforeNow(songId, singerId, targetId);
}

void FenkQtQuickOperatorState::queueSongIdBeforeNow(int songId, int singerId, int beforeQueueId)
{
    if (!requireLibraryReadyForEventMutation())
        return;
    if (!libraryQueueTargetExists(m_core, singerId, beforeQueueId)) {
        m_status.status = QStringLiteral("The queue changed. No song was added.");
        emit changed();
        return;
    }
    if (!beginOperatorHistoryActionOrReport())
        return;
    const LibraryQueueInsertResult inserted =
        enqueueLibrarySongBefore(m_core, songId, singerId, beforeQueueId, m_singerShell.queueEntryTimes, nowMs);
    if (inserted.inserted) {
        restoreSelectedSingerById(singerId);
        commitOperatorHistoryAction(operatorHistoryLabel(OperatorHistoryOperation::QueueSongAtPosition));
        m_status.status = QStringLiteral("Queued song at the selected position");
    } else {
        cancelOperatorHistoryAction();
        m_status.status = QStringLiteral("Could not queue the song at that position");
    }
    refreshRotationProjection();
}

} // namespace fenk::qtquick
