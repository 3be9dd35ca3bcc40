#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/remote_singer_names.h"
#include "core/api/fenk_api.h"

#include <QDateTime>

#include <algorithm>

namespace fenk::qtquick {
namespace {

// The partner projection's kind for a history entry.
constexpr int kHistoryEntryKind = 2;

QString playedText(double playedAtSeconds)
{
    if (playedAtSeconds <= 0.0)
        return QStringLiteral("Unknown");
    const qint64 ms = static_cast<qint64>(playedAtSeconds * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("h:mm AP"));
}

} // namespace

int FenkQtQuickOperatorState::rebuildHistoryProjection()
{
    const int count = m_core ? fenk_history_count(m_core) : 0;
    const quint64 revision = m_core ? fenk_history_revision(m_core) : 0;
    const QJsonObject& claims = m_queueProjection.remoteSingerClaims;
    if (revision == m_lastHistoryRevision && claims == m_historyRemoteSingerSnapshot)
        return count;

    m_event.history.clear();
    m_event.historyRows.clear();
    m_historyRowIndexes.clear();
    const int presented = std::clamp(fenk_settings_max_presented_history_entries(), 0, count);
    m_event.history.reserve(presented);
    m_event.historyRows.reserve(presented);
    m_historyRowIndexes.reserve(presented);
    for (int index = count - 1; index >= count - presented; --index) {
        m_historyRowIndexes.append(index);
        const QString singer = textOrEmpty(fenk_history_singer(m_core, index));
        const QString title = textOrEmpty(fenk_history_title(m_core, index));
        const QString artist = textOrEmpty(fenk_history_artist(m_core, index));
        const QString shownTitle = title.isEmpty() ? QStringLiteral("Untitled") : title;
        m_event.history.append(singer + QStringLiteral(" - ") + shownTitle +
                               (artist.isEmpty() ? QString() : QStringLiteral(" / ") + artist));
        const QString singerKey = remoteSingerNameKey(singer);
        const QVariantMap partners = performancePartnerProjection(kHistoryEntryKind, index);
        const double playedAt = fenk_history_played_at(m_core, index);
        m_event.historyRows.append(QVariantMap{
            {QStringLiteral("id"), fenk_history_id(m_core, index)},
            {QStringLiteral("songId"), fenk_history_song_id(m_core, index)},
            {QStringLiteral("singerId"), fenk_history_singer_id(m_core, index)},
            {QStringLiteral("singerKey"), singerKey},
            {QStringLiteral("venueRegular"), venueRegularOf(singerKey)},
            {QStringLiteral("partners"), partners.value(QStringLiteral("partners"))},
            {QStringLiteral("performers"), partners.value(QStringLiteral("performers"))},
            {QStringLiteral("singer"), singer},
            {QStringLiteral("title"), shownTitle},
            {QStringLiteral("provider"), textOrEmpty(fenk_history_provider(m_core, index))},
            {QStringLiteral("artist"), artist},
            {QStringLiteral("path"), textOrEmpty(fenk_history_path(m_core, index))},
            {QStringLiteral("playedAt"), playedAt},
            {QStringLiteral("played"), playedText(playedAt)},
        });
    }
    m_lastHistoryRevision = revision;
    m_historyRemoteSingerSnapshot = claims;
    ++m_queueProjection.historyProjectionRevision;
    return count;
}

void FenkQtQuickOperatorState::replayHistoryEntry(int historyIndex, int singerIndex)
{
    if (!requireLibraryReadyForEventMutation() || historyIndex < 0 || historyIndex >= m_historyRowIndexes.size() ||
        singerIndex < 0 || singerIndex >= fenk_singer_count(m_core))
        return;
    const int entryId = fenk_history_id(m_core, m_historyRowIndexes.at(historyIndex));
    if (fenk_replay_history_entry(m_core, entryId, fenk_singer_id(m_core, singerIndex)) == 1 && fenk_play(m_core) == 1) {
        // Finishing the replay completes the singer's turn like any other
        // performance; the transport keeps that bookkeeping.
        markReplayedPerformanceStarted();
        clearOperatorHistory();
        m_status.status = QStringLiteral("Replayed history entry");
    } else {
        m_status.status = QStringLiteral("Could not replay history entry");
    }
    refresh();
}

void FenkQtQuickOperatorState::reAddHistoryEntry(int historyIndex, int singerIndex)
{
    if (!requireLibraryReadyForEventMutation() || historyIndex < 0 || historyIndex >= m_historyRowIndexes.size())
        return;
    if (singerIndex < 0 || singerIndex >= fenk_singer_count(m_core)) {
        m_status.status = QStringLiteral("Select a singer before re-adding history");
        emit changed();
        return;
    }
    const QList<int> songIds{fenk_history_song_id(m_core, m_historyRowIndexes.at(historyIndex))};
    const int singerId = fenk_singer_id(m_core, singerIndex);
    if (!deferDuplicateQueueIfNeeded(songIds, singerId, false, false))
        queueSongIdsForSinger(songIds, singerId, false, false, false);
}

void FenkQtQuickOperatorState::revealHistoryEntry(int historyIndex)
{
    if (!m_core || historyIndex < 0 || historyIndex >= m_historyRowIndexes.size())
        return;
    m_status.status = openContainingFolder(textOrEmpty(fenk_history_path(m_core, m_historyRowIndexes.at(historyIndex))))
                          ? QStringLiteral("Opened history media location")
                          : QStringLiteral("Could not open history media location");
    emit changed();
}

void FenkQtQuickOperatorState::showHistoryDialog()
{
    m_event.historyDialogVisible = true;
    m_status.status = QStringLiteral("History visible");
    emit changed();
}

void FenkQtQuickOperatorState::hideHistoryDialog()
{
    m_event.historyDialogVisible = false;
    m_status.status = QStringLiteral("History hidden");
    emit changed();
}

} // namespace fenk::qtquick
