#include "platform/qt-quick/operator_state.h"

#include "core/api/fenk_api.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace fenk::qtquick {
namespace {

QString countedText(int count, const QString& one, const QString& several)
{
    return count == 1 ? one : several.arg(count);
}

// The folder that holds, or would hold, the media file. Only the folder is
// opened, never the file: media paths come from scanned folders and dropped
// files, and the file's default handler could be any program.
QString containingFolder(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

} // namespace

QList<int> FenkQtQuickOperatorState::orderedQueueIds(const QVariantList& ids) const
{
    if (!m_core)
        return {};
    QSet<int> wanted;
    for (const QVariant& value : ids) {
        const int id = value.toInt();
        if (id > 0)
            wanted.insert(id);
    }
    QList<int> ordered;
    if (wanted.isEmpty())
        return ordered;
    const int count = fenk_queue_count(m_core);
    for (int i = 0; i < count && ordered.size() < wanted.size(); ++i) {
        const int id = fenk_queue_id(m_core, i);
        if (wanted.contains(id))
            ordered.append(id);
    }
    return ordered;
}

QHash<int, int> FenkQtQuickOperatorState::previousQueueHeadsForIds(const QList<int>& ids) const
{
    QHash<int, int> heads;
    if (!m_core || ids.isEmpty())
        return heads;
    // One walk of the queue: a selection of hundreds in a queue of a hundred
    // thousand must not search the queue once per id.
    QHash<int, int> firstIdOfSinger;
    QHash<int, int> singerOfId;
    const QSet<int> wanted(ids.cbegin(), ids.cend());
    const int count = fenk_queue_count(m_core);
    for (int i = 0; i < count; ++i) {
        const int id = fenk_queue_id(m_core, i);
        const int singerId = fenk_queue_singer_id(m_core, i);
        if (!firstIdOfSinger.contains(singerId))
            firstIdOfSinger.insert(singerId, id);
        if (wanted.contains(id))
            singerOfId.insert(id, singerId);
    }
    for (const int id : ids) {
        const auto found = singerOfId.constFind(id);
        if (found != singerOfId.cend() && *found >= 1 && !heads.contains(*found))
            heads.insert(*found, firstIdOfSinger.value(*found));
    }
    return heads;
}

void FenkQtQuickOperatorState::trackReorderedStart(int singerId, int previousHeadId)
{
    // Only the current singer's head can change what is loaded; asking the
    // core who that is first spares a walk of the queue for everyone else.
    if (!m_core || singerId != fenk_current_singer_id(m_core))
        return;
    const int head = firstQueuedIdForSinger(singerId);
    if (head == previousHeadId)
        return;
    if (textOrEmpty(fenk_playback_status(m_core)) == QLatin1String("stopped") &&
        !m_queueProjection.currentPerformanceCompleted)
        m_queueProjection.retainedCurrentQueueId = head;
}

void FenkQtQuickOperatorState::trackReorderedStarts(const QHash<int, int>& previousHeads)
{
    for (auto it = previousHeads.cbegin(); it != previousHeads.cend(); ++it)
        trackReorderedStart(it.key(), it.value());
}

void FenkQtQuickOperatorState::clearQueue()
{
    if (!requireLibraryReadyForEventMutation())
        return;
    if (!beginOperatorHistoryActionOrReport())
        return;
    fenk_clear_queue(m_core);
    m_singerShell.queueEntryTimes.clear();
    commitOperatorHistoryAction(operatorHistoryLabel(OperatorHistoryOperation::ClearQueue));
    m_status.status = QStringLiteral("Queue cleared");
    refreshRotationProjection();
}

void FenkQtQuickOperatorState::removeQueueEntry(int index)
{
    if (!requireLibraryReadyForEventMutation() || index < 0 || index >= fenk_queue_count(m_core))
        return;
    if (!beginOperatorHistoryActionOrReport())
        return;
    const int id = fenk_queue_id(m_core, index);
    if (fenk_remove_queued_entry(m_core, id) == 1) {
        m_singerShell.queueEntryTimes.remove(id);
        commitOperatorHistoryAction(operatorHistoryLabel(OperatorHistoryOperation::RemoveQueuedSong));
        m_status.status = QStringLiteral("Removed queued song");
    } else {
        cancelOperatorHistoryAction();
        m_status.status = QStringLiteral("Could not remove queued song");
    }
    refreshRotationProjection();
}

void FenkQtQuickOperatorState::resetRemovedLoadedPerformance()
{
    m_queueProjection.retainedCurrentQueueId = 0;
    m_queueProjection.currentPerformanceCompleted = false;
    m_transport.playbackPositionMilliseconds = 0.0;
    m_transport.playbackDurationMilliseconds = 0.0;
    m_pendingSeekMilliseconds = 0.0;
    if (m_seekDebounceTimer)
        m_seekDebounceTimer->stop();
    resetLoadedPerformance();
}

void FenkQtQuickOperatorState::removeQueueEntries(const QVariantList& queueIds)
{
    if (!requireLibraryReadyForEventMutation())
        return;
    const QList<int> ids = orderedQueueIds(queueIds);
    const bool withLoaded = std::any_of(queueIds.cbegin(), queueIds.cend(), [](const QVariant& v) { return v.toInt() < 0; });
    if (ids.isEmpty() && (!withLoaded || m_transport.currentPath.isEmpty()))
        return;
    if (!beginOperatorHistoryActionOrReport())
        return;
    int removed = 0;
    if (withLoaded && !m_transport.currentPath.isEmpty()) {
        if (m_transport.playbackStatus == QLatin1String("playing") || m_transport.playbackStatus == QLatin1String("paused"))
            fenk_stop(m_core);
        fenk_clear_current(m_core);
        resetRemovedLoadedPerformance();
        ++removed;
    }
    for (const int id : ids) {
        if (fenk_remove_queued_entry(m_core, id) == 1) {
            m_singerShell.queueEntryTimes.remove(id);
            ++removed;
        }
    }
    if (removed > 0) {
        commitOperatorHistoryAction(operatorHistoryLabel(removed == 1 ? OperatorHistoryOperation::RemoveQueuedSong
                                                                      : OperatorHistoryOperation::RemoveQueuedSongs));
        m_status.status = countedText(removed, QStringLiteral("Removed queued song"), QStringLiteral("Removed %1 queued songs"));
    } else {
        cancelOperatorHistoryAction();
        m_status.status = QStringLiteral("Could not remove queued songs");
    }
    refreshRotationProjection();
}

void FenkQtQuickOperatorState::moveQueueEntry(int index, int direction)
{
    if (!requireLibraryReadyForEventMutation() || index < 0 || index >= fenk_queue_count(m_core) || direction == 0)
        return;
    if (!beginOperatorHistoryActionOrReport())
        return;
    const int id = fenk_queue_id(m_core, index);
    const int singerId = fenk_queue_singer_id(m_core, index);
    const int head = firstQueuedIdForSinger(singerId);
    if (fenk_move_queued_entry(m_core, id, direction) == 1) {
        commitOperatorHistoryAction(operatorHistoryLabel(OperatorHistoryOperation::MoveQueuedSong));
        m_status.status = QStringLiteral("Moved queued song");
        trackReorderedStart(singerId, head);
    } else {
        cancelOperatorHistoryAction();
        m_status.status = QStringLiteral("Could not move queued song");
    }
    refreshRotationProjection();
}

void FenkQtQuickOperatorState::moveQueueEntryToTop(int index)
{
    if (!requireLibraryReadyForEventMutation() || index < 0 || index >= fenk_queue_count(m_core))
        return;
    if (!beginOperatorHistoryActionOrReport())
        return;
    const int id = fenk_queue_id(m_core, index);
    const int singerId = fenk_queue_singer_id(m_core, index);
    const int head = firstQueuedIdForSinger(singerId);
    if (fenk_move_queued_entry_to_top(m_core, id) == 1) {
        commitOperatorHistoryAction(operatorHistoryLabel(OperatorHistoryOperation::MoveQueuedSongToTop));
        m_status.status = QStringLiteral("Moved queued song to top");
        trackReorderedStart(singerId, head);
    } else {
        cancelOperatorHistoryAction();
        m_status.status = QStringLiteral("Could not move queued song");
    }
    refreshRotationProjection();
}

void FenkQtQuickOperatorState::moveQueueEntryBefore(int sourceIndex, int targetIndex)
{
    if (!requireLibraryReadyForEventMutation())
        return;
    const int queueCount = fenk_queue_count(m_core);
    if (sourceIndex < 0 || sourceIndex >= queueCount)
        return;
    const bool targetInQueue = targetIndex >= 0 && targetIndex < queueCount;
    int singerId = 0;
    int beforeId = 0;
    if (m_event.selectedSingerIndex >= 0 && m_event.selectedSingerIndex < fenk_singer_count(m_core))
        singerId = fenk_singer_id(m_core, m_event.selectedSingerIndex);
    else if (!targetInQueue)
        return;
    if (targetInQueue) {
        beforeId = fenk_queue_id(m_core, targetIndex);
        singerId = fenk_queue_singer_id(m_core, targetIndex);
    }
    const int id = fenk_queue_id(m_core, sourceIndex);
    if (singerId <= 0 || beforeId == id)
        return;
    if (!beginOperatorHistoryActionOrReport())
        return;
    const int head = firstQueuedIdForSinger(singerId);
    if (fenk_move_queued_entry_to_singer_before(m_core, id, singerId, beforeId) == 1) {
        commitOperatorHistoryAction(operatorHistoryLabel(OperatorHistoryOperation::MoveQueuedSong));
        m_status.status = QStringLiteral("Moved queued song");
        trackReorderedStart(singerId, head);
    } else {
        cancelOperatorHistoryAction();
        m_status.status = QStringLiteral("Could not move queued song");
    }
    refreshRotationProjection();
}

void FenkQtQuickOperatorState::moveQueueEntryToSinger(int index, int singerIndex)
{
    if (!requireLibraryReadyForEventMutation() || index < 0 || index >= fenk_queue_count(m_core) || singerIndex < 0 ||
        singerIndex >= fenk_singer_count(m_core))
        return;
    if (!beginOperatorHistoryActionOrReport())
        return;
    const int singerId = fenk_singer_id(m_core, singerIndex);
    if (fenk_move_queued_entry_to_singer_before(m_core, fenk_queue_id(m_core, index), singerId, 0) == 1) {
        commitOperatorHistoryAction(operatorHistoryLabel(OperatorHistoryOperation::MoveQueuedSongToSinger));
        m_status.status = QStringLiteral("Moved queued song to %1").arg(textOrEmpty(fenk_singer_name(m_core, singerIndex)));
    } else {
        cancelOperatorHistoryAction();
        m_status.status = QStringLiteral("Could not move queued song");
    }
    refreshRotationProjection();
}

void FenkQtQuickOperatorState::moveQueueEntries(const QVariantList& queueIds, int direction)
{
    if (!requireLibraryReadyForEventMutation() || direction == 0)
        return;
    QList<int> ids = orderedQueueIds(queueIds);
    if (ids.isEmpty())
        return;
    if (!beginOperatorHistoryActionOrReport())
        return;
    const QHash<int, int> heads = previousQueueHeadsForIds(ids);
    // Walking against the direction lets a block move together: the entry
    // in front makes room before the one behind it follows.
    if (direction > 0)
        std::reverse(ids.begin(), ids.end());
    int moved = 0;
    for (const int id : ids)
        moved += fenk_move_queued_entry(m_core, id, direction) == 1;
    if (moved > 0) {
        commitOperatorHistoryAction(operatorHistoryLabel(moved == 1 ? OperatorHistoryOperation::MoveQueuedSong
                                                                    : OperatorHistoryOperation::MoveQueuedSongs));
        m_status.status = countedText(moved, QStringLiteral("Moved queued song"), QStringLiteral("Moved %1 queued songs"));
        trackReorderedStarts(heads);
    } else {
        cancelOperatorHistoryAction();
        m_status.status = QStringLiteral("Could not move queued songs");
    }
    refreshRotationProjection();
}

void FenkQtQuickOperatorState::moveQueueEntriesToTop(const QVariantList& queueIds)
{
    if (!requireLibraryReadyForEventMutation())
        return;
    QList<int> ids = orderedQueueIds(queueIds);
    if (ids.isEmpty())
        return;
    if (!beginOperatorHistoryActionOrReport())
        return;
    const QHash<int, int> heads = previousQueueHeadsForIds(ids);
    std::reverse(ids.begin(), ids.end());
    int moved = 0;
    for (const int id : ids)
        moved += fenk_move_queued_entry_to_top(m_core, id) == 1;
    if (moved > 0) {
        commitOperatorHistoryAction(operatorHistoryLabel(moved == 1 ? OperatorHistoryOperation::MoveQueuedSongToTop
                                                                    : OperatorHistoryOperation::MoveQueuedSongsToTop));
        m_status.status = countedText(moved, QStringLiteral("Moved queued song to top"),
                                      QStringLiteral("Moved %1 queued songs to top"));
        trackReorderedStarts(heads);
    } else {
        cancelOperatorHistoryAction();
        m_status.status = QStringLiteral("Could not move queued songs");
    }
    refreshRotationProjection();
}

void FenkQtQuickOperatorState::moveQueueEntriesToBottom(const QVariantList& queueIds)
{
    if (!requireLibraryReadyForEventMutation())
        return;
    const QList<int> ids = orderedQueueIds(queueIds);
    if (ids.isEmpty())
        return;
    if (!beginOperatorHistoryActionOrReport())
        return;
    const QHash<int, int> heads = previousQueueHeadsForIds(ids);
    // Moves to the bottom keep every entry with its own singer, so the
    // singers read before the first move still hold.
    QHash<int, int> singerOfId;
    const int count = fenk_queue_count(m_core);
    for (int i = 0; i < count; ++i)
        singerOfId.insert(fenk_queue_id(m_core, i), fenk_queue_singer_id(m_core, i));
    int moved = 0;
    for (const int id : ids) {
        const int singerId = singerOfId.value(id);
        if (singerId >= 1)
            moved += fenk_move_queued_entry_to_singer_before(m_core, id, singerId, 0) == 1;
    }
    if (moved > 0) {
        commitOperatorHistoryAction(operatorHistoryLabel(moved == 1 ? OperatorHistoryOperation::MoveQueuedSongToBottom
                                                                    : OperatorHistoryOperation::MoveQueuedSongsToBottom));
        m_status.status = countedText(moved, QStringLiteral("Moved queued song to bottom"),
                                      QStringLiteral("Moved %1 queued songs to bottom"));
        trackReorderedStarts(heads);
    } else {
        cancelOperatorHistoryAction();
        m_status.status = QStringLiteral("Could not move queued songs");
    }
    refreshRotationProjection();
}

void FenkQtQuickOperatorState::moveQueueEntriesBefore(const QVariantList& queueIds, int targetIndex)
{
    if (!requireLibraryReadyForEventMutation())
        return;
    const QList<int> ids = orderedQueueIds(queueIds);
    if (ids.isEmpty())
        return;
    const int queueCount = fenk_queue_count(m_core);
    const bool targetInQueue = targetIndex >= 0 && targetIndex < queueCount;
    int singerId = 0;
    int beforeId = 0;
    if (m_event.selectedSingerIndex >= 0 && m_event.selectedSingerIndex < fenk_singer_count(m_core))
        singerId = fenk_singer_id(m_core, m_event.selectedSingerIndex);
    else if (!targetInQueue)
        return;
    if (targetInQueue) {
        beforeId = fenk_queue_id(m_core, targetIndex);
        singerId = fenk_queue_singer_id(m_core, targetIndex);
    }
    if (singerId <= 0 || ids.contains(beforeId))
        return;
    if (!beginOperatorHistoryActionOrReport())
        return;
    const QHash<int, int> heads = previousQueueHeadsForIds(ids);
    int moved = 0;
    for (const int id : ids)
        moved += fenk_move_queued_entry_to_singer_before(m_core, id, singerId, beforeId) == 1;
    if (moved > 0) {
        commitOperatorHistoryAction(operatorHistoryLabel(moved == 1 ? OperatorHistoryOperation::MoveQueuedSong
                                                                    : OperatorHistoryOperation::MoveQueuedSongs));
        m_status.status = countedText(moved, QStringLiteral("Moved queued song"), QStringLiteral("Moved %1 queued songs"));
        trackReorderedStarts(heads);
    } else {
        cancelOperatorHistoryAction();
        m_status.status = QStringLiteral("Could not move queued songs");
    }
    refreshRotationProjection();
}

bool FenkQtQuickOperatorState::openContainingFolder(const QString& path) const
{
    const QString folder = containingFolder(path);
    return !folder.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void FenkQtQuickOperatorState::revealQueueEntry(int index)
{
    if (!m_core || index < 0 || index >= fenk_queue_count(m_core))
        return;
    m_status.status = openContainingFolder(textOrEmpty(fenk_queue_path(m_core, index)))
                          ? QStringLiteral("Opened queued media location")
                          : QStringLiteral("Could not open queued media location");
    emit changed();
}

void FenkQtQuickOperatorState::revealQueueEntries(const QVariantList& queueIds)
{
    if (!m_core)
        return;
    const QList<int> ids = orderedQueueIds(queueIds);
    const bool withLoaded = std::any_of(queueIds.cbegin(), queueIds.cend(), [](const QVariant& v) { return v.toInt() < 0; });
    if (ids.isEmpty() && (!withLoaded || m_transport.currentPath.isEmpty()))
        return;
    QStringList folders;
    if (withLoaded)
        folders.append(containingFolder(m_transport.currentPath));
    for (const int id : ids)
        folders.append(containingFolder(textOrEmpty(fenk_queue_path(m_core, queueIndexForId(id)))));
    QSet<QString> tried;
    int opened = 0;
    int failed = 0;
    for (const QString& folder : folders) {
        if (folder.isEmpty() || tried.contains(folder))
            continue;
        tried.insert(folder);
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
            ++opened;
        else
            ++failed;
    }
    if (opened == 0 && failed == 0)
        return;
    m_status.status = failed > 0 ? QStringLiteral("Could not open queued media location")
                                 : countedText(opened, QStringLiteral("Opened queued media location"),
                                               QStringLiteral("Opened %1 queued media locations"));
    emit changed();
}

} // namespace fenk::qtquick
