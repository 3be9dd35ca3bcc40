#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/common_cache_controller.h"
#include "platform/qt-quick/library_search.h"
#include "core/api/fenk_api.h"

#include <QTimer>

namespace fenk::qtquick {

void FenkQtQuickOperatorState::createCommonCacheController()
{
    m_commonCacheController = new FenkCommonCacheController(this);
    connect(m_commonCacheController, &FenkCommonCacheController::finished, this,
            &FenkQtQuickOperatorState::applyCommonCacheFinished);
    connect(m_commonCacheController, &FenkCommonCacheController::unavailable, this, [this](const QString& status) {
        m_status.status = status;
        emit changed();
    });
    connect(m_commonCacheController, &FenkCommonCacheController::workerBusyChanged, this,
            &FenkQtQuickOperatorState::changed);
}

void FenkQtQuickOperatorState::applyCommonCacheFinished(const CommonCacheFinishResult& finish,
                                                        double elapsedMilliseconds)
{
    recordTiming(QStringLiteral("CommonCache.Build"), elapsedMilliseconds, finish.timingDetail);
    if (finish.applies) {
        m_status.status = finish.statusText;
        forwardToFeature(FenkOperatorFeature::Diagnostics, "rebuildDiagnosticsRows");
        emit changed();
    }
    // The retry asks again with the flags as they are when it runs: one
    // queued just before the state began to close must not start a build.
    if (finish.retry)
        QTimer::singleShot(0, this, [this] { rebuildCommonSearchCache(); });
}

void FenkQtQuickOperatorState::rebuildCommonSearchCache()
{
    if (!m_commonCacheController)
        return;
    m_commonCacheController->request(m_core, m_mediaIndex.libraryRevision, m_commonCache.commonSearchCacheWordLimit,
                                     m_library.songCount, m_shutdownPrepared->load(),
                                     m_eventGuard.restoreInProgress, m_mediaFolders.mediaIndexing);
}

int FenkQtQuickOperatorState::commonSearchCacheWordLimit() const
{
    return m_commonCache.commonSearchCacheWordLimit;
}

void FenkQtQuickOperatorState::setCommonSearchCacheWordLimit(int value)
{
    const int limit =
        normalizedCommonCacheWordLimit(value, commonSearchCacheMinimumWords(), commonSearchCacheMaximumWords());
    if (limit == m_commonCache.commonSearchCacheWordLimit)
        return;
    m_commonCache.commonSearchCacheWordLimit = limit;
    saveQtSettings();
    rebuildCommonSearchCache();
}

int FenkQtQuickOperatorState::commonSearchCacheMinimumWords() const
{
    return fenk_common_cache_minimum_words();
}

int FenkQtQuickOperatorState::commonSearchCacheMaximumWords() const
{
    return fenk_common_cache_maximum_words();
}

QString FenkQtQuickOperatorState::commonSearchCacheStatus() const
{
    return commonCacheStatusText(commonCacheStatusSnapshot(m_core, m_library.songCount));
}

} // namespace fenk::qtquick
