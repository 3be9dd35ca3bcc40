#pragma once

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

struct fenk_core;
struct fenk_common_cache_snapshot;

namespace fenk::qtquick {

// One build of the core's common-word cache. Shared between the controller
// and the worker job that holds it; the last holder frees the snapshot, with
// the songs copied into it and the cache it retired.
struct CommonCacheBuildState {
    std::shared_ptr<fenk_common_cache_snapshot> snapshot;
    std::uint64_t generation = 0;
    std::uint64_t libraryRevision = 0;
    int wordLimit = 0;
    int songCount = 0;
    QElapsedTimer elapsed;
    // Taken around every use of the snapshot, on either thread. The phases
    // never overlap, so it is never contended; it makes each hand-over
    // between the GUI thread and the worker visible to ThreadSanitizer,
    // which cannot see the locks inside Qt's thread pool.
    std::mutex handoff;
};

// The outcome of one build as the operator state applies it.
struct CommonCacheFinishResult {
    // The build still answers the newest request.
    bool applies = false;
    // Built and installed.
    bool ok = false;
    // Another build should start at once.
    bool retry = false;
    // Empty when the build no longer applies.
    QString statusText;
    QString timingDetail;
};

// Pure; any thread. 0 do nothing, 1 remember the request, 2 start a build.
int commonCacheStartPlan(bool shuttingDown, bool restoring, bool building, bool corePresent, bool indexing);
// Pure; any thread. Songs copied from the core per step on the GUI thread:
// small enough that the core's lock is held only briefly, large enough that
// a big library is copied in at most 64 steps.
int commonCacheSnapshotCopyChunkSize(int songCount);
// Pure; any thread. `value` clamped to the range the two bounds span.
int normalizedCommonCacheWordLimit(int value, int bound1, int bound2);
// Pure; any thread. A null build is never current.
bool commonCacheBuildIsCurrent(const CommonCacheBuildState* build, std::uint64_t generation,
                               std::uint64_t libraryRevision, int wordLimit, bool indexing, bool restoring);
// GUI thread only (copies from the core). 2 stop, 0 more to copy, 1 copied.
int commonCacheSnapshotStep(fenk_core* core, CommonCacheBuildState* build, std::uint64_t generation,
                            std::uint64_t libraryRevision, int wordLimit, bool indexing, bool restoring);
// Pure; any thread.
bool commonCacheBuildShouldRetry(const CommonCacheBuildState* build, bool pending, int wordLimit, bool indexing,
                                 bool restoring);
// Pure; any thread.
QString commonCacheBuildStatusText(int songCount, bool ok);
QString commonCacheBuildTimingDetail(int songCount);
CommonCacheFinishResult commonCacheFinishResult(const CommonCacheBuildState* build, bool built, bool installed,
                                                bool pending, std::uint64_t generation,
                                                std::uint64_t libraryRevision, int wordLimit, bool indexing,
                                                bool restoring);
// GUI thread only. Empty for a null core or when the core has no memory.
std::shared_ptr<fenk_common_cache_snapshot> createCommonCacheSnapshot(fenk_core* core);
std::shared_ptr<CommonCacheBuildState> createCommonCacheBuild(fenk_core* core, std::uint64_t generation,
                                                              std::uint64_t libraryRevision, int wordLimit,
                                                              int songCount);
// GUI thread only, under the core's lock: songs copied, 0 when all are
// copied, -1 when the library changed or nothing can be copied.
int copyNextCommonCacheSnapshot(fenk_core* core, CommonCacheBuildState* build);
// GUI thread only. An empty library needs no cache and counts as installed.
bool installCommonCacheSnapshot(fenk_core* core, CommonCacheBuildState* build);
// Worker jobs; any thread, touching only what they are given.
// {"ready": bool}; frees the cache the core retired first.
QVariantMap prepareCommonCacheSnapshot(const std::shared_ptr<fenk_common_cache_snapshot>& snapshot);
// {"built": bool}.
QVariantMap buildCommonCacheSnapshot(const std::shared_ptr<CommonCacheBuildState>& build);

// Keeps the core's common-word search cache built in the background: the
// snapshot is prepared on a worker, copied from the core in small steps on
// the GUI thread, built on the worker, installed on the GUI thread, and the
// replaced cache freed on the worker. A request during a build is
// remembered and answered by one retry.
//
// GUI thread only; its jobs run one at a time on its own one-thread pool.
class FenkCommonCacheController : public QObject {
    Q_OBJECT

public:
    // The phase the worker runs; 0 is none.
    enum class WorkerPhase { None = 0, Prepare = 1, Build = 2, Release = 3 };

    explicit FenkCommonCacheController(QObject* parent = nullptr);
    ~FenkCommonCacheController() override;

    void request(fenk_core* core, std::uint64_t libraryRevision, int wordLimit, int songCount, bool shuttingDown,
                 bool restoring, bool indexing);
    bool workerBusy() const { return m_workerBusy; }
    bool building() const { return m_building; }
    // Blocks until no job is queued or running.
    void waitForDone();

signals:
    void unavailable(const QString& status);
    // `finish.retry` asks the owner for a new request with its live flags.
    void finished(const fenk::qtquick::CommonCacheFinishResult& finish, double elapsedMilliseconds);
    void workerBusyChanged();

private:
    void startWorker(WorkerPhase phase, std::function<QVariantMap()> job);
    void handleWorkerFinished();
    void continueSnapshot();
    void finishBuild(bool built);

    fenk_core* m_core = nullptr;
    std::uint64_t m_libraryRevision = 0;
    int m_wordLimit = 0;
    int m_songCount = 0;
    bool m_restoring = false;
    bool m_indexing = false;
    bool m_building = false;
    bool m_pending = false;
    bool m_workerBusy = false;
    WorkerPhase m_phase = WorkerPhase::None;
    std::uint64_t m_buildCounter = 0;
    std::shared_ptr<CommonCacheBuildState> m_build;
    QThreadPool m_pool;
    QFutureWatcher<QVariantMap> m_watcher;
};

} // namespace fenk::qtquick

Q_DECLARE_METATYPE(fenk::qtquick::CommonCacheFinishResult)
