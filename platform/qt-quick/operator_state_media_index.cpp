#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/media_index_progress.h"
#include "platform/qt-quick/plax_generations.h"
#include "platform/qt-quick/plax_index_controller.h"
#include "platform/qt-quick/remote_media_jobs.h"
#include "platform/qt-quick/session_trace.h"
#include "core/api/fenk_api.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>

namespace fenk::qtquick {

// Media index: a rebuild runs as the indexer child under the controller; a
// published generation is imported into the core on lane 2 of the media work
// queue, older generations are pruned there, and the completion brings the
// library views up to date on the GUI thread.

void FenkQtQuickOperatorState::createPlaxIndexController()
{
    m_plaxIndexController = new FenkPlaxIndexController(this);
    connect(m_plaxIndexController, &FenkPlaxIndexController::progress, this,
            &FenkQtQuickOperatorState::applyPlaxIndexProgress);
    connect(m_plaxIndexController, &FenkPlaxIndexController::updated, this,
            &FenkQtQuickOperatorState::applyPlaxIndexUpdated);
    connect(m_plaxIndexController, &FenkPlaxIndexController::unavailable, this,
            &FenkQtQuickOperatorState::applyPlaxIndexUnavailable);
}

void FenkQtQuickOperatorState::advanceLibraryRevision()
{
    ++m_mediaIndex.libraryRevision;
    if (m_mediaIndex.libraryRevision == 0)
        m_mediaIndex.libraryRevision = 1;
}

void FenkQtQuickOperatorState::applyPlaxIndexProgress(int percent, quint64 processed, quint64 total,
                                                      const QString& status)
{
    const bool wasIndexing = m_mediaFolders.mediaIndexing;
    m_mediaFolders.mediaIndexing = true;
    m_mediaFolders.mediaIndexProgressProcessed = processed;
    m_mediaFolders.mediaIndexProgressTotal = total;
    m_mediaFolders.indexStageText = status;
    setLibraryProgressPercent(percent);
    // The first report of a run refreshes every binding; later ones only the
    // library dialog, so a fast indexer does not rebuild the whole interface.
    if (wasIndexing)
        libraryControllerChanged();
    else
        emit changed();
}

void FenkQtQuickOperatorState::applyPlaxIndexUnavailable(const QString& status)
{
    m_mediaFolders.mediaIndexing = false;
    m_mediaFolders.indexStageText = status;
    m_status.status = status;
    m_mediaIndex.preflightAfterIndexLoad = false;
    if (m_mediaIndex.toastOnIndexCompletion)
        showToast(status);
    m_mediaIndex.toastOnIndexCompletion = false;
    emit changed();
}

void FenkQtQuickOperatorState::applyPlaxIndexUpdated(const QString& status)
{
    const QString generation = m_plaxIndexController ? m_plaxIndexController->currentGenerationPath() : QString();
    if (!m_core || generation.isEmpty()) {
        m_mediaFolders.indexStageText = status;
        m_status.status = status;
        emit changed();
        return;
    }
    const bool rebuilding = m_mediaFolders.mediaIndexing;
    m_mediaFolders.mediaIndexing = true;
    setLibraryProgressPercent(98);
    m_mediaFolders.indexStageText = rebuilding ? QStringLiteral("Loading rebuilt library...")
                                               : QStringLiteral("Loading saved library cache...");
    m_status.status = m_mediaFolders.indexStageText;
    emit changed();

    fenk_core* core = m_core;
    const QString indexRoot = plaxIndexRootPath();
    runMediaCheck(
        [core, generation, indexRoot] {
            // Worker thread: only the core (which serialises its calls), the
            // index folder and the session trace are touched here.
            QElapsedTimer stopwatch;
            stopwatch.start();
            SessionIoTrace span(QStringLiteral("index.tracks.import"));
            const int imported = fenk_load_plax_index_tracks(core, generation.toUtf8().constData());
            const QString error = textOrEmpty(fenk_last_error(core));
            const QJsonObject report =
                QJsonDocument::fromJson(QByteArray(fenk_last_index_diagnostics_json(core))).object();
            QJsonObject details = primitiveDiagnosticTraceDetails({{QStringLiteral("primitiveDiagnostics"), report}});
            details.insert(QStringLiteral("imported"), imported);
            span.finish(error.isEmpty() ? QStringLiteral("ok") : QStringLiteral("failed"), details);
            const bool pruned = error.isEmpty() && prunePlaxIndexGenerations(indexRoot);
            return QVariantMap{
                {QStringLiteral("imported"), imported},
                {QStringLiteral("error"), error},
                {QStringLiteral("cachePruned"), pruned},
                {QStringLiteral("elapsedMilliseconds"), double(stopwatch.nsecsElapsed()) / 1e6},
                {QStringLiteral("generation"), generation},
            };
        },
        [this](const QVariantMap& result) { applyPlaxIndexImport(result); }, FenkMediaWorkQueue::Preload,
        std::make_shared<std::atomic<bool>>(false));
}

void FenkQtQuickOperatorState::applyPlaxIndexImport(const QVariantMap& result)
{
    const int imported = result.value(QStringLiteral("imported")).toInt();
    const QString error = result.value(QStringLiteral("error")).toString();
    // A result without a count (a refused or cancelled job) is no success.
    const bool succeeded = result.contains(QStringLiteral("imported")) && imported >= 0 && error.isEmpty();
    if (succeeded) {
        m_mediaFolders.mediaIndexing = false;
        m_mediaFolders.mediaIndexProgressProcessed = quint64(imported);
        m_mediaFolders.mediaIndexProgressTotal = quint64(imported);
        setLibraryProgressPercent(100);
        advanceLibraryRevision();
        // A held-back duplicate names songs of the library that is gone.
        clearPendingDuplicateQueueAction();
        m_library.songCount = imported;
        m_mediaFolders.mediaPreflightSummary = QStringLiteral("Media files not checked");
        m_mediaFolders.mediaPreflightIssueRows.clear();
        m_mediaFolders.mediaPreflightIssuesBySongId.clear();
        searchLibrary(QString());
        searchLibraryPage(m_libraryPageController.query(), false);
        refresh();
        QString text = QStringLiteral("Library ready: %1 songs").arg(imported);
        if (!result.value(QStringLiteral("cachePruned")).toBool())
            text += QStringLiteral(" · Previous cache cleanup failed; check cache folder permissions");
        m_mediaFolders.indexStageText = text;
        m_status.status = text;
        QTimer::singleShot(0, this, [this] { rebuildCommonSearchCache(); });
        if (m_mediaIndex.preflightAfterIndexLoad)
            QTimer::singleShot(0, this, [this] { runMediaPreflight(); });
    } else {
        m_mediaFolders.mediaIndexing = false;
        m_mediaFolders.indexStageText = error.isEmpty()
            ? QStringLiteral("Plax media index load failed: no tracks were imported")
            : QStringLiteral("Plax media index load failed: %1").arg(error);
        m_status.status = m_mediaFolders.indexStageText;
        if (m_mediaIndex.toastOnIndexCompletion)
            showToast(m_status.status);
    }

    m_mediaIndex.preflightAfterIndexLoad = false;
    if (!m_remoteRequests.pendingRemoteAppMediaJobId.isEmpty()) {
        const QVariantMap outcome{
            {QStringLiteral("succeeded"), succeeded},
            {QStringLiteral("indexed"), std::max(imported, 0)},
            {QStringLiteral("rebuilt"), true},
            {QStringLiteral("path"), m_mediaFolders.configuredFolders.value(0)},
        };
        applyRemoteAppMediaJobCompletion(m_remoteRequests.remoteAppJobs, m_remoteRequests.pendingRemoteAppMediaJobId,
                                         mediaIndexRemoteJobCompletion(outcome, m_mediaFolders.indexStageText));
        // Answered: a later load of the library is no longer this job's.
        m_remoteRequests.pendingRemoteAppMediaJobId.clear();
    }

    m_mediaIndex.toastOnIndexCompletion = false;
    recordTiming(QStringLiteral("PlaxIndex.Publish"), result.value(QStringLiteral("elapsedMilliseconds")).toDouble(),
                 result.value(QStringLiteral("generation")).toString());
    emit changed();
}

} // namespace fenk::qtquick
