#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/library_queue.h"
#include "platform/qt-quick/remote_singer_names.h"
#include "core/api/fenk_api.h"

#include <QDateTime>

namespace fenk::qtquick {
namespace {

// The request log keeps the newest lines only.
constexpr qsizetype kRequestLogLines = 250;

void prependLogLine(QStringList& log, const QString& line)
{
    log.prepend(line);
    while (log.size() > kRequestLogLines)
        log.removeLast();
}

int singerIdByName(fenk_core* core, const QString& name)
{
    const QString folded = name.toCaseFolded();
    const int count = fenk_singer_count(core);
    for (int i = 0; i < count; ++i) {
        if (QString::fromUtf8(fenk_singer_name(core, i)).simplified().toCaseFolded() == folded)
            return fenk_singer_id(core, i);
    }
    return 0;
}

} // namespace

bool FenkQtQuickOperatorState::remoteRequestsVisible() const
{
    return m_remoteRequests.remoteRequestsVisible;
}

bool FenkQtQuickOperatorState::remoteQueueVisible() const
{
    return m_remoteRequests.remoteQueueVisible;
}

bool FenkQtQuickOperatorState::remoteQueueEnabled() const
{
    return m_remoteRequests.remoteQueueEnabled;
}

void FenkQtQuickOperatorState::setRemoteQueueEnabled(bool value)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "setRemoteQueueEnabled", {QVariant::fromValue(value)});
}

int FenkQtQuickOperatorState::remoteQueuePort() const
{
    return m_remoteRequests.remoteQueuePort;
}

void FenkQtQuickOperatorState::setRemoteQueuePort(int value)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "setRemoteQueuePort", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::remoteQueueStatus() const
{
    return m_remoteRequests.remoteQueueStatus;
}

QStringList FenkQtQuickOperatorState::remoteQueueRequests() const
{
    return m_remoteRequests.remoteQueueRequests;
}

QVariantList FenkQtQuickOperatorState::remoteQueueRequestRows() const
{
    return m_remoteRequests.remoteQueueRequestRows;
}

bool FenkQtQuickOperatorState::remoteSingerManagementVisible() const
{
    return m_remoteRequests.remoteSingerManagementVisible;
}

QString FenkQtQuickOperatorState::remoteSingerManagementFocusKey() const
{
    return m_remoteRequests.remoteSingerManagementFocusKey;
}

QVariantList FenkQtQuickOperatorState::remoteSingerRows() const
{
    return m_remoteRequests.remoteSingerRows;
}

void FenkQtQuickOperatorState::showRemoteQueue()
{
    m_remoteRequests.remoteQueueVisible = true;
    m_status.status = QStringLiteral("Remote Queue visible");
    emit changed();
}

void FenkQtQuickOperatorState::hideRemoteQueue()
{
    m_remoteRequests.remoteQueueVisible = false;
    m_status.status = QStringLiteral("Remote Queue hidden");
    emit changed();
}

void FenkQtQuickOperatorState::startRemoteQueue()
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "startRemoteQueue");
}

void FenkQtQuickOperatorState::stopRemoteQueue()
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "stopRemoteQueue");
}

void FenkQtQuickOperatorState::clearRemoteQueueRequests()
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "clearRemoteQueueRequests");
}

void FenkQtQuickOperatorState::removeRemoteQueueRequest(int index)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "removeRemoteQueueRequest", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::acceptRemoteQueueRequest(int index)
{
    QVariantList& rows = m_remoteRequests.remoteQueueRequestRows;
    if (index < 0 || index >= rows.size())
        return;
    QVariantMap row = rows.at(index).toMap();
    if (row.value(QStringLiteral("state")).toString() != QLatin1String("pending"))
        return;
    const auto settle = [&](const QString& state, const QString& message) {
        row.insert(QStringLiteral("state"), state);
        row.insert(QStringLiteral("message"), message);
        row.insert(QStringLiteral("canAdd"), false);
        rows[index] = row;
        m_status.status = message;
        emit changed();
    };
    const int songId = row.value(QStringLiteral("songId")).toInt();
    if (!m_core || songId <= 0 || fenk_song_index_by_id(m_core, songId) < 0) {
        settle(QStringLiteral("failed"), QStringLiteral("Requested song is no longer available"));
        return;
    }
    // The song is there, so a row that cannot be added waits for the
    // singer's login.
    if (!row.value(QStringLiteral("canAdd")).toBool()) {
        settle(QStringLiteral("pending"), QStringLiteral("Singer login is required"));
        return;
    }
    if (!beginOperatorHistoryAction()) {
        settle(QStringLiteral("failed"), QStringLiteral("Session Timeline History is unavailable"));
        return;
    }
    const QString singer = row.value(QStringLiteral("singer")).toString().simplified();
    int singerId = singerIdByName(m_core, singer);
    if (singerId == 0 && !singer.isEmpty()) {
        singerId = fenk_add_singer(m_core, singer.toUtf8().constData());
        if (singerId > 0)
            m_event.singerArrivalMs.insert(singerId, QDateTime::currentMSecsSinceEpoch());
    }
    const LibraryEnqueueResult queued =
        singerId > 0 ? enqueueLibrarySongsForSinger(m_core, {songId}, singerId, m_singerShell.queueEntryTimes,
                                                    [] { return QDateTime::currentMSecsSinceEpoch(); })
                     : LibraryEnqueueResult{};
    if (queued.enqueuedCount == 0) {
        cancelOperatorHistoryAction();
        refreshRotationProjection();
        settle(QStringLiteral("failed"), QStringLiteral("Could not queue the requested song"));
        return;
    }
    commitOperatorHistoryAction(QStringLiteral("Accept remote queue request"));
    row.insert(QStringLiteral("queueId"), queued.firstQueueId);
    prependLogLine(m_remoteRequests.remoteQueueRequests, QStringLiteral("Queued remote request for %1").arg(singer));
    refreshRotationProjection();
    settle(QStringLiteral("queued"), QStringLiteral("Added to the queue"));
}

void FenkQtQuickOperatorState::denyRemoteQueueRequest(int index)
{
    QVariantList& rows = m_remoteRequests.remoteQueueRequestRows;
    if (index < 0 || index >= rows.size())
        return;
    QVariantMap row = rows.at(index).toMap();
    row.insert(QStringLiteral("state"), QStringLiteral("denied"));
    row.insert(QStringLiteral("canAdd"), false);
    row.insert(QStringLiteral("message"), QStringLiteral("Denied by DJ"));
    rows[index] = row;
    const QString line = QStringLiteral("Denied remote request for %1").arg(row.value(QStringLiteral("singer")).toString());
    prependLogLine(m_remoteRequests.remoteQueueRequests, line);
    m_status.status = line;
    emit changed();
}

void FenkQtQuickOperatorState::retryRemoteQueueRequest(int index)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "retryRemoteQueueRequest", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::showRemoteSingerManagement()
{
    const int selected = m_event.selectedSingerIndex;
    m_remoteRequests.remoteSingerManagementFocusKey =
        m_core && selected >= 0 && selected < fenk_singer_count(m_core)
            ? remoteSingerNameKey(QString::fromUtf8(fenk_singer_name(m_core, selected)))
            : QString();
    m_remoteRequests.remoteSingerManagementVisible = true;
    m_status.status = QStringLiteral("Remote singers visible");
    emit changed();
}

void FenkQtQuickOperatorState::showRemoteSingerManagementForSinger(const QString& singerName)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "showRemoteSingerManagementForSinger", {QVariant::fromValue(singerName)});
}

void FenkQtQuickOperatorState::clearRemoteSingerManagementFocus()
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "clearRemoteSingerManagementFocus");
}

void FenkQtQuickOperatorState::hideRemoteSingerManagement()
{
    m_remoteRequests.remoteSingerManagementVisible = false;
    m_remoteRequests.remoteSingerManagementFocusKey.clear();
    m_status.status = QStringLiteral("Remote singers hidden");
    emit changed();
}

void FenkQtQuickOperatorState::resetRemoteSingerCode(int index, const QString& code, const QString& confirmCode)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "resetRemoteSingerCode", {QVariant::fromValue(index), QVariant::fromValue(code), QVariant::fromValue(confirmCode)});
}

void FenkQtQuickOperatorState::setRemoteSingerVenueRegular(int index, bool regular)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "setRemoteSingerVenueRegular", {QVariant::fromValue(index), QVariant::fromValue(regular)});
}

void FenkQtQuickOperatorState::setRemoteSingerTags(int index, const QString& tags)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "setRemoteSingerTags", {QVariant::fromValue(index), QVariant::fromValue(tags)});
}

void FenkQtQuickOperatorState::deleteRemoteSinger(int index)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "deleteRemoteSinger", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::flushNetworkRequestLog()
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "flushNetworkRequestLog");
}

} // namespace fenk::qtquick
