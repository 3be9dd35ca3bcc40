#include "platform/qt-quick/library_queue.h"

#include "core/api/fenk_api.h"

#include <algorithm>

namespace fenk::qtquick {
namespace {

qint64 timeNow(const FenkLibraryClock& clock)
{
    return clock ? clock() : 0;
}

QString singerNameById(fenk_core* core, int singerId)
{
    const int index = librarySingerIndexById(core, singerId);
    if (index < 0)
        return QStringLiteral("the selected singer");
    const char* name = fenk_singer_name(core, index);
    return name ? QString::fromUtf8(name) : QString();
}

} // namespace

LibraryEnqueueResult enqueueLibrarySongsForSinger(fenk_core* core, const QList<int>& songIds, int singerId,
                                                  QHash<int, qint64>& enqueueTimes, const FenkLibraryClock& clock)
{
    LibraryEnqueueResult result;
    if (!core || singerId <= 0)
        return result;
    for (const int songId : songIds) {
        const int queueId = fenk_enqueue_for_singer(core, songId, singerId);
        if (queueId <= 0)
            continue;
        enqueueTimes.insert(queueId, timeNow(clock));
        ++result.enqueuedCount;
        if (result.firstQueueId == 0)
            result.firstQueueId = queueId;
    }
    return result;
}

LibraryQueueInsertResult enqueueLibrarySongBefore(fenk_core* core, int songId, int singerId, int beforeQueueId,
                                                  QHash<int, qint64>& enqueueTimes, const FenkLibraryClock& clock)
{
    if (!core || songId <= 0 || singerId <= 0 || beforeQueueId <= 0)
        return {};
    const int queueId = fenk_enqueue_for_singer(core, songId, singerId);
    if (queueId <= 0)
        return {};
    if (fenk_move_queued_entry_to_singer_before(core, queueId, singerId, beforeQueueId) != 1) {
        fenk_remove_queued_entry(core, queueId);
        enqueueTimes.remove(queueId);
        return {false, queueId};
    }
    enqueueTimes.insert(queueId, timeNow(clock));
    return {true, queueId};
}

LibraryActivationResult activateLibraryQueuedEntry(fenk_core* core, int queueId, int singerId, int songId,
                                                   bool keepQueued, QHash<int, qint64>& enqueueTimes,
                                                   const FenkLibraryClock& clock)
{
    if (!core || queueId <= 0 || singerId <= 0 || songId <= 0)
        return {};
    // The entry must still be the one the operator picked: the queue may have
    // changed since the row was shown.
    const int count = fenk_queue_count(core);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        found = fenk_queue_id(core, i) == queueId && fenk_queue_singer_id(core, i) == singerId &&
                fenk_queue_song_id(core, i) == songId;
    }
    if (!found || fenk_activate_queued_entry(core, queueId) != 1)
        return {};
    enqueueTimes.remove(queueId);
    if (!keepQueued)
        return {true, 0};
    const int copyId = fenk_enqueue_for_singer(core, songId, singerId);
    if (copyId <= 0)
        return {true, 0};
    int partners[4] = {};
    int partnerCount = 0;
    while (partnerCount < 4) {
        const int partnerId = fenk_current_partner_id(core, partnerCount);
        if (partnerId <= 0)
            break;
        partners[partnerCount++] = partnerId;
    }
    if (partnerCount > 0 && fenk_set_queued_entry_partners(core, copyId, partners, partnerCount) != 1) {
        fenk_remove_queued_entry(core, copyId);
        return {true, 0};
    }
    enqueueTimes.insert(copyId, timeNow(clock));
    return {true, copyId};
}

bool librarySongNeedsDuplicateConfirmation(fenk_core* core, int songId, int singerId)
{
    if (!core || songId <= 0 || singerId <= 0)
        return false;
    if (fenk_current_song_id(core) == songId)
        return true;
    const int queueCount = fenk_queue_count(core);
    for (int i = 0; i < queueCount; ++i) {
        if (fenk_queue_song_id(core, i) == songId && fenk_queue_singer_id(core, i) == singerId)
            return true;
    }
    const int historyCount = fenk_history_count(core);
    const int recent = std::min(fenk_settings_duplicate_queue_recent_history_entries(), historyCount);
    for (int i = historyCount - 1; i >= historyCount - recent; --i) {
        if (fenk_history_song_id(core, i) == songId)
            return true;
    }
    return false;
}

int librarySingerIndexById(fenk_core* core, int singerId)
{
    if (!core || singerId <= 0)
        return -1;
    const int count = fenk_singer_count(core);
    for (int i = 0; i < count; ++i) {
        if (fenk_singer_id(core, i) == singerId)
            return i;
    }
    return -1;
}

bool librarySingerExists(fenk_core* core, int singerId)
{
    return librarySingerIndexById(core, singerId) != -1;
}

bool libraryQueueTargetExists(fenk_core* core, int singerId, int queueId)
{
    if (!core || singerId <= 0 || queueId <= 0)
        return false;
    const int count = fenk_queue_count(core);
    for (int i = 0; i < count; ++i) {
        if (fenk_queue_id(core, i) == queueId)
            return fenk_queue_singer_id(core, i) == singerId;
    }
    return false;
}

DuplicateQueuePlan libraryDuplicateQueuePlan(fenk_core* core, const QList<int>& songIds, int singerId,
                                             bool safetyMode)
{
    if (!safetyMode || songIds.isEmpty())
        return {};
    const int count = static_cast<int>(std::count_if(songIds.cbegin(), songIds.cend(), [&](int songId) {
        return librarySongNeedsDuplicateConfirmation(core, songId, singerId);
    }));
    if (count == 0)
        return {};
    const QString name = singerNameById(core, singerId);
    // Song texts are never scanned for placeholders: the name goes in last.
    const QString message =
        count == 1
            ? QStringLiteral("This song is already queued, loaded, or was recently performed. Queue it for %1 anyway?")
                  .arg(name)
            : QStringLiteral("%1 selected songs are duplicates. Queue them for %2 anyway?").arg(QString::number(count), name);
    return {true, count, message};
}

void FenkQueueActivationState::stageLibraryPlay(const QList<int>& songIds, int singerId, bool closeSongPicker,
                                                const QString& expectedCurrentPath, int expectedCurrentSingerId)
{
    clear();
    m_libraryPlaySongIds = songIds;
    m_libraryPlaySingerId = singerId;
    m_libraryPlayCloseSongPicker = closeSongPicker;
    m_expectedCurrentPath = expectedCurrentPath;
    m_expectedCurrentSingerId = expectedCurrentSingerId;
}

void FenkQueueActivationState::stageQueueActivation(int queueId, int singerId, int songId, bool autoplay,
                                                    const QString& expectedCurrentPath, int expectedCurrentSingerId)
{
    clear();
    m_activationQueueId = queueId;
    m_activationSingerId = singerId;
    m_activationSongId = songId;
    m_activationAutoplay = autoplay;
    m_expectedCurrentPath = expectedCurrentPath;
    m_expectedCurrentSingerId = expectedCurrentSingerId;
}

bool FenkQueueActivationState::hasLibraryPlay() const
{
    return !m_libraryPlaySongIds.isEmpty() && m_libraryPlaySingerId > 0;
}

bool FenkQueueActivationState::hasQueueActivation() const
{
    return m_activationQueueId > 0;
}

bool FenkQueueActivationState::canConfirm(const QString& currentPath, int currentSingerId) const
{
    return (hasLibraryPlay() || hasQueueActivation()) && currentPath == m_expectedCurrentPath &&
           currentSingerId == m_expectedCurrentSingerId;
}

StagedLibraryPlay FenkQueueActivationState::takeLibraryPlay()
{
    StagedLibraryPlay staged{m_libraryPlaySongIds, m_libraryPlaySingerId, m_libraryPlayCloseSongPicker};
    m_libraryPlaySongIds.clear();
    m_libraryPlaySingerId = 0;
    m_libraryPlayCloseSongPicker = false;
    m_expectedCurrentPath.clear();
    m_expectedCurrentSingerId = 0;
    return staged;
}

StagedQueueActivation FenkQueueActivationState::takeQueueActivation()
{
    const StagedQueueActivation staged{m_activationQueueId, m_activationSingerId, m_activationSongId,
                                       m_activationAutoplay};
    m_activationQueueId = 0;
    m_activationSingerId = 0;
    m_activationSongId = 0;
    m_activationAutoplay = false;
    m_expectedCurrentPath.clear();
    m_expectedCurrentSingerId = 0;
    return staged;
}

void FenkQueueActivationState::clear()
{
    *this = FenkQueueActivationState();
}

} // namespace fenk::qtquick
