#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/audience_presentation.h"
#include "platform/qt-quick/operator_state_queue_plans.h"
#include "platform/qt-quick/remote_singer_names.h"
#include "core/api/fenk_api.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <cmath>

namespace fenk::qtquick {

namespace {

QString localClockText(qint64 millisecondsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch).toLocalTime().toString(QStringLiteral("HH:mm"));
}

} // namespace

// The rows, counts and audience line both refreshes rebuild; answers the
// singer and queue counts they were built from.
std::pair<int, int> FenkQtQuickOperatorState::rebuildEventRows()
{
    if (m_event.singerArrivalMs != m_event.publishedSingerArrivalMs) {
        m_event.publishedSingerArrivalMs = m_event.singerArrivalMs;
        ++m_event.singerRowRevision;
    }
    m_event.selectedSingerQueueRows.clear();

    refreshCurrentPlaybackProjection();
    refreshCoreSummaryProjection();

    const int singerCount = m_core ? fenk_singer_count(m_core) : 0;
    const int queueCount = m_core ? fenk_queue_count(m_core) : 0;

    QList<FenkAudienceQueueItem> audienceQueue;
    audienceQueue.reserve(queueCount);
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "syncRemoteSingerClaimsFromLiveSingers");

    // Without singers this leaves -1: nothing selected.
    if (m_event.selectedSingerIndex >= singerCount)
        m_event.selectedSingerIndex = singerCount - 1;

    const QHash<int, int> queuedCounts = rebuildQueueProjection(audienceQueue);
    refreshQueueMediaIssues();
    rebuildSelectedSingerQueueRows();
    refreshQueuedPreviewAndPreloads();

    m_audience.audienceUpNextLine = fenkAudienceUpNextLine(audienceQueue);
    // Only the exact stopped state rewinds the audience bar.
    if (m_transport.playbackStatus == QLatin1String("stopped"))
        m_audience.audiencePlaybackProgress = 0.0;

    recalculateQueueDuration();
    rebuildSingerProjection(singerCount, queuedCounts);
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "refreshRemoteRequestActions");
    return {singerCount, queueCount};
}

void FenkQtQuickOperatorState::refreshRotationProjection()
{
    QElapsedTimer stopwatch;
    stopwatch.start();

    const auto [singerCount, queueCount] = rebuildEventRows();

    recordTiming(QStringLiteral("Refresh.RotationProjection"), static_cast<double>(stopwatch.nsecsElapsed()) / 1e6,
                 QStringLiteral("%1 singers, %2 queue").arg(singerCount).arg(queueCount));

    forwardToFeature(FenkOperatorFeature::Recovery, "scheduleRecoverySave");
    emit changed();

    recordTiming(QStringLiteral("Refresh.RotationOwnerThread"), static_cast<double>(stopwatch.nsecsElapsed()) / 1e6,
                 QStringLiteral("Includes synchronous projection notifications"));
}

void FenkQtQuickOperatorState::rebuildSingerProjection(int singerCount, const QHash<int, int>& queuedCounts)
{
    FenkQueueProjectionState& p = m_queueProjection;
    FenkSingerProjectionSource source{
        m_core ? fenk_singer_revision(m_core) : 0,
        queuedCounts,
        m_singerShell.singerStates,
        p.remoteSingerClaims,
        nextEligibleSingerId(),
        m_core ? fenk_current_singer_id(m_core) : 0,
        m_transport.playbackStatus,
        currentPerformanceStaged(),
    };
    if (p.cachedSingerSource && *p.cachedSingerSource == source)
        return;

    m_event.singers.clear();
    p.singerProjectionRows.clear();
    m_event.singers.reserve(singerCount);
    p.singerProjectionRows.reserve(singerCount);
    for (int i = 0; i < singerCount; ++i) {
        const int id = fenk_singer_id(m_core, i);
        const QString name = textOrEmpty(fenk_singer_name(m_core, i));
        const int queued = queuedCounts.value(id, 0);
        m_event.singers.append(QStringLiteral("%1  (%2 queued)").arg(name).arg(queued));
        const QString state = m_singerShell.singerStates.value(id, QStringLiteral("Ready"));
        const bool current = id == source.currentSingerId;
        const QString singerKey = remoteSingerNameKey(name);
        QVariantMap row;
        row.insert(QStringLiteral("id"), id);
        row.insert(QStringLiteral("name"), name);
        row.insert(QStringLiteral("singerKey"), singerKey);
        row.insert(QStringLiteral("venueRegular"),
                   p.remoteSingerClaims.value(singerKey).toObject().value(QStringLiteral("venueRegular")).toBool());
        row.insert(QStringLiteral("queueCount"), queued);
        row.insert(QStringLiteral("state"), state);
        row.insert(QStringLiteral("badge"), plannedSingerBadge(current, source.playbackStatus,
                                                               id == source.nextSingerId, state));
        row.insert(QStringLiteral("activeCurrent"), current && source.currentPerformanceStaged);
        p.singerProjectionRows.append(row);
    }
    p.cachedSingerSource = std::move(source);
    ++p.singerProjectionRevision;
}

QVariantList FenkQtQuickOperatorState::buildSingerRows() const
{
    const FenkQueueProjectionState& p = m_queueProjection;

    QHash<int, QString> firstQueuedPath;
    for (const QVariant& value : m_event.queueRows) {
        const QVariantMap row = value.toMap();
        const int singerId = row.value(QStringLiteral("singerId")).toInt();
        if (!firstQueuedPath.contains(singerId))
            firstQueuedPath.insert(singerId, row.value(QStringLiteral("path")).toString());
    }
    QHash<int, double> lastPlayedAt;
    for (const QVariant& value : m_event.historyRows) {
        const QVariantMap row = value.toMap();
        const int singerId = row.value(QStringLiteral("singerId")).toInt();
        const double playedAt = row.value(QStringLiteral("playedAt")).toDouble();
        auto it = lastPlayedAt.find(singerId);
        if (it == lastPlayedAt.end())
            lastPlayedAt.insert(singerId, playedAt);
        else if (playedAt > *it)
            *it = playedAt;
    }

    const double duration = m_transport.playbackDurationMilliseconds;
    const qint64 currentLength = duration > 0.0 ? static_cast<qint64>(duration + 0.5)
                                                : p.queueDurationMs.value(m_transport.currentPath, 0);
    const bool staged = currentPerformanceStaged();
    const int currentSingerId = m_core ? fenk_current_singer_id(m_core) : 0;
    const qint64 remaining =
        staged ? std::max<qint64>(0, currentLength - std::llround(m_transport.playbackPositionMilliseconds)) : 0;

    const QVariantList& projection = p.singerProjectionRows;
    QList<FenkSingerWaitInput> waitInputs;
    waitInputs.reserve(projection.size());
    QList<int> displayOrder;
    displayOrder.reserve(projection.size());
    int stageIndex = -1;
    for (qsizetype i = 0; i < projection.size(); ++i) {
        const QVariantMap row = projection.at(i).toMap();
        const int id = row.value(QStringLiteral("id")).toInt();
        const auto path = firstQueuedPath.constFind(id);
        const bool counts = path != firstQueuedPath.cend() && row.value(QStringLiteral("state")).toString() == QLatin1String("Ready");
        waitInputs.append({counts, path != firstQueuedPath.cend() ? p.queueDurationMs.value(*path, 0) : 0});
        if (staged && id == currentSingerId) {
            stageIndex = static_cast<int>(i);
            displayOrder.prepend(static_cast<int>(i));
        } else {
            displayOrder.append(static_cast<int>(i));
        }
    }
    const QList<qint64> waits = plannedSingerWaits(waitInputs, stageIndex, remaining);

    static const QString timingNote = QStringLiteral(
        "Estimate assumes continuous playback, one queued song per ready singer, and no breaks. Unknown song lengths "
        "are skipped until their durations are known. Last performance is the recorded history time.");
    static const QString unknown = QStringLiteral("\u2014");

    QVariantList rows;
    rows.reserve(projection.size());
    for (const int i : std::as_const(displayOrder)) {
        QVariantMap row = projection.at(i).toMap();
        const int id = row.value(QStringLiteral("id")).toInt();
        const qint64 nextLength = i == stageIndex ? currentLength : waitInputs.at(i).nextSongMilliseconds;
        row.insert(QStringLiteral("coreIndex"), i);
        row.insert(QStringLiteral("songLength"), plannedSongLengthText(nextLength));
        const auto played = lastPlayedAt.constFind(id);
        const qint64 playedMs = played != lastPlayedAt.cend() ? std::llround(*played * 1000.0) : 0;
        row.insert(QStringLiteral("lastPerformance"), playedMs >= 1 ? localClockText(playedMs) : unknown);
        const qint64 entered = m_event.singerArrivalMs.value(id, 0);
        row.insert(QStringLiteral("enteredRotation"), entered > 0 ? localClockText(entered) : unknown);
        row.insert(QStringLiteral("nextWaitMilliseconds"), waits.at(i));
        row.insert(QStringLiteral("timingNote"), timingNote);
        rows.append(row);
    }
    return rows;
}

void FenkQtQuickOperatorState::publishSingerRows()
{
    FenkQueueProjectionState& p = m_queueProjection;
    const QVariantList key{
        m_transport.currentPath,
        p.currentPerformanceCompleted,
        m_core ? fenk_current_singer_id(m_core) : 0,
        m_transport.playbackDurationMilliseconds,
        static_cast<qint64>(m_transport.playbackPositionMilliseconds / 1000.0),
    };
    const std::array<int, 5> revisions{p.singerProjectionRevision, p.queueProjectionRevision,
                                       p.historyProjectionRevision, p.queueDurationRevision,
                                       m_event.singerRowRevision};
    if (revisions == p.publishedRevisions && key == p.publishedSingerRowKey)
        return;
    p.publishedRevisions = revisions;
    p.publishedSingerRowKey = key;

    QVariantList rows = buildSingerRows();
    if (rows == m_event.singerRows)
        return;
    m_event.singerRows = std::move(rows);
    emit singerRowsChanged();
}

} // namespace fenk::qtquick
