#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/common_cache_controller.h"

#include "platform/qt-quick/plax_index_controller.h"
#include "platform/qt-quick/session_recovery.h"
#include "core/api/fenk_api.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace fenk::qtquick {

void FenkQtQuickOperatorState::prepareForShutdown()
{
    // The quit path, a restart and the destructor may each call this; the
    // exchange lets only the first one through.
    if (m_shutdownPrepared->exchange(true))
        return;

    forwardToFeature(FenkOperatorFeature::RemoteRequests, "stopRemoteAccess");

    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    if (qGuiApp) {
        for (QWindow* window : QGuiApplication::allWindows())
            window->removeEventFilter(this);
    }

    // From here on no media work is accepted, waiting jobs are dropped and
    // running ones are asked to stop.
    if (m_mediaWorkQueue)
        m_mediaWorkQueue->close();

    if (m_cdgPlayback != nullptr)
        m_cdgPlayback->stop();

    // Every timer, a pending debounced save included: the destructor writes
    // what such a save would have written.
    for (QTimer* timer : findChildren<QTimer*>())
        timer->stop();

    if (fenkRecoverySaveOnQuitShouldRun(m_recovery.saveSessionOnQuit, m_recovery.autosaveEnabled,
                                        m_recovery.recoveryProtected)) {
        const bool wasRunning = m_recovery.autosaveRunning;
        m_recovery.autosaveRunning = true;
        saveEventRecovery();
        m_recovery.autosaveRunning = wasRunning;
    }

    forwardToFeature(FenkOperatorFeature::RemoteRequests, "flushNetworkRequestLogToDisk");
    // Waits for a write already under way even when nothing was saved above.
    forwardToFeature(FenkOperatorFeature::Recovery, "flushRecoveryWrites", {false});

    // No child may call back into the state from here on.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);

    forwardToFeature(FenkOperatorFeature::RemoteRequests, "closeSongRequestServer");
    forwardToFeature(FenkOperatorFeature::Diagnostics, "closeLocalControlServer");
}

// Every worker is waited for before the core handle goes, so nothing can
// reach the core after it is destroyed.
FenkQtQuickOperatorState::~FenkQtQuickOperatorState()
{
    prepareForShutdown();

    if (m_commonCacheController)
        m_commonCacheController->waitForDone();
    // A child that ignores the request to end is killed after 3 s.
    if (m_plaxIndexController)
        m_plaxIndexController->stop();
    m_stateThreadPool.waitForDone();
    if (m_mediaWorkQueue)
        m_mediaWorkQueue->waitForDone();
    if (m_mediaPreflightWatcher && m_mediaPreflightWatcher->isRunning())
        m_mediaPreflightWatcher->waitForFinished();

    saveActiveEqualizerProfile();
    // Its destructor finishes the pending write and releases the event lock.
    m_recoveryWriter.reset();
    saveQtSettings();

    m_jobQueue.reset();
    if (m_cdgPlayback != nullptr)
        m_cdgPlayback->stop();

    // The core accepts a null handle.
    fenk_core_destroy(m_core);
    m_core = nullptr;
}

void FenkQtQuickOperatorState::runMediaCheck(FenkMediaWorkQueue::Work work, FenkMediaWorkQueue::Completion completion,
                                             int lane, FenkMediaWorkQueue::CancelFlag cancelled)
{
    // Work that a feature submits while quitting is dropped unrun.
    if (m_shutdownPrepared->load())
        return;
    if (!m_mediaWorkQueue)
        m_mediaWorkQueue = std::make_unique<FenkMediaWorkQueue>();
    ++m_pendingMediaWorkCount;
    // The queue belongs to the state and runs no completion once closed, so
    // the wrapper never outlives the state it counts for.
    m_mediaWorkQueue->submit(
        std::move(work),
        [this, completion = std::move(completion)](const QVariantMap& result) {
            --m_pendingMediaWorkCount;
            if (!m_shutdownPrepared->load() && completion)
                completion(result);
        },
        lane, std::move(cancelled));
}

bool FenkQtQuickOperatorState::mediaWorkInProgress() const
{
    return m_pendingMediaWorkCount > 0
        || (m_commonCacheController && m_commonCacheController->workerBusy()) || mediaIndexing()
        || mediaPreflightInProgress();
}

} // namespace fenk::qtquick
