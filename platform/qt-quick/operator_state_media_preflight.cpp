#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/media_preflight.h"
#include "platform/qt-quick/media_preflight_status.h"
#include "core/api/fenk_api.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace fenk::qtquick {

// Media preflight: a snapshot of the library taken here is checked on the
// state's own pool, one run at a time; the finished run comes back through
// the watcher and is shown only when the library is still the one checked.

void FenkQtQuickOperatorState::createMediaPreflightWatcher()
{
    m_stateThreadPool.setMaxThreadCount(2);
    m_mediaPreflightWatcher = new QFutureWatcher<QVariantMap>(this);
    connect(m_mediaPreflightWatcher, &QFutureWatcher<QVariantMap>::finished, this,
            [this] { acceptMediaPreflightResult(m_mediaPreflightWatcher->result()); });
}

bool FenkQtQuickOperatorState::mediaPreflightInProgress() const
{
    return m_mediaFolders.mediaPreflightInProgress;
}

QString FenkQtQuickOperatorState::mediaPreflightSummary() const
{
    return m_mediaFolders.mediaPreflightSummary;
}

int FenkQtQuickOperatorState::mediaPreflightIssueCount() const
{
    return static_cast<int>(m_mediaFolders.mediaPreflightIssueRows.size());
}

QVariantList FenkQtQuickOperatorState::mediaPreflightIssueRows() const
{
    return m_mediaFolders.mediaPreflightIssueRows;
}

bool FenkQtQuickOperatorState::mediaPreflightIssuesVisible() const
{
    return m_mediaFolders.mediaPreflightIssuesVisible;
}

void FenkQtQuickOperatorState::runMediaPreflight()
{
    if (m_shutdownPrepared->load() || m_eventGuard.restoreInProgress || m_eventGuard.bulkAddInProgress || !m_core
        || !m_mediaPreflightWatcher)
        return;
    if (m_mediaFolders.mediaIndexing) {
        m_status.status = QStringLiteral("Wait for media indexing to finish before running preflight");
        emit changed();
        return;
    }
    if (m_mediaFolders.mediaPreflightInProgress) {
        m_status.status = QStringLiteral("Media preflight is already running");
        emit changed();
        return;
    }

    QList<QVariant> songs;
    const int count = fenk_song_count(m_core);
    songs.reserve(std::max(count, 0));
    for (int i = 0; i < count; ++i) {
        songs.append(QVariantMap{
            {QStringLiteral("songId"), fenk_song_id(m_core, i)},
            {QStringLiteral("title"), QString::fromUtf8(fenk_song_title(m_core, i))},
            {QStringLiteral("artist"), QString::fromUtf8(fenk_song_artist(m_core, i))},
            {QStringLiteral("path"), QString::fromUtf8(fenk_song_path(m_core, i))},
            {QStringLiteral("format"), QString::fromUtf8(fenk_song_format(m_core, i))},
            {QStringLiteral("cdgPath"), QString::fromUtf8(fenk_song_cdg_path(m_core, i))},
        });
    }

    m_mediaFolders.mediaPreflightInProgress = true;
    m_mediaFolders.mediaPreflightSummary = QStringLiteral("Checking media files...");
    m_status.status = m_mediaFolders.mediaPreflightSummary;
    emit changed();

    const int rowLimit = fenk_settings_max_stored_cdg_pair_issues();
    const quint64 revision = m_mediaIndex.libraryRevision;
    // Pool thread: the job sees its own copies and shares only the state's
    // shut-down flag.
    const std::shared_ptr<const std::atomic<bool>> shuttingDown = m_shutdownPrepared;
    m_mediaPreflightWatcher->setFuture(QtConcurrent::run(&m_stateThreadPool, [songs, rowLimit, revision, shuttingDown] {
        QVariantMap result = buildMediaPreflightResult(
            songs, rowLimit, [shuttingDown] { return shuttingDown->load(); },
            [](const QString& format) { return fenk_song_requires_cdg_pair(format.toUtf8().constData()) != 0; }, {});
        result.insert(QStringLiteral("libraryRevision"), QVariant::fromValue<qulonglong>(revision));
        return result;
    }));
}

void FenkQtQuickOperatorState::acceptMediaPreflightResult(const QVariantMap& result)
{
    m_mediaFolders.mediaPreflightInProgress = false;
    if (m_shutdownPrepared->load())
        return;
    if (result.value(QStringLiteral("libraryRevision")).toULongLong() != m_mediaIndex.libraryRevision
        || m_mediaFolders.mediaIndexing || m_eventGuard.bulkAddInProgress || m_eventGuard.restoreInProgress) {
        m_mediaFolders.mediaPreflightIssueRows.clear();
        m_mediaFolders.mediaPreflightIssuesBySongId.clear();
        m_mediaFolders.mediaPreflightSummary = QStringLiteral("Media files not checked");
        m_status.status = QStringLiteral("Library changed; check media again");
        emit changed();
        return;
    }
    m_mediaFolders.mediaPreflightIssueRows = result.value(QStringLiteral("issues")).toList();
    m_mediaFolders.mediaPreflightIssuesBySongId = mediaPreflightIssueIndex(m_mediaFolders.mediaPreflightIssueRows);
    m_mediaFolders.mediaPreflightSummary = fenk::qtquick::mediaPreflightSummary(result);
    loadLibraryPage();
    m_status.status = m_mediaFolders.mediaPreflightSummary;
    emit changed();
}

} // namespace fenk::qtquick
