#include "platform/qt-quick/common_cache_controller.h"

#include "core/api/fenk_api.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace fenk::qtquick {
namespace {

// Below this many songs one small chunk size keeps every step short.
constexpr int kSmallLibrarySongs = 127'999;
constexpr int kSmallChunkSongs = 2000;
constexpr int kChunksPerLargeLibrary = 64;
// The core copies at most this many songs per call.
constexpr int kLargestChunkSongs = 16'000;

} // namespace

int commonCacheStartPlan(bool shuttingDown, bool restoring, bool building, bool corePresent, bool indexing)
{
    if (shuttingDown || restoring)
        return 0;
    if (building)
        return 1;
    return corePresent && !indexing ? 2 : 0;
}

int commonCacheSnapshotCopyChunkSize(int songCount)
{
    if (songCount <= kSmallLibrarySongs)
        return kSmallChunkSongs;
    return std::min(songCount / kChunksPerLargeLibrary, kLargestChunkSongs);
}

int normalizedCommonCacheWordLimit(int value, int bound1, int bound2)
{
    return std::clamp(value, std::min(bound1, bound2), std::max(bound1, bound2));
}

bool commonCacheBuildIsCurrent(const CommonCacheBuildState* build, std::uint64_t generation,
                               std::uint64_t libraryRevision, int wordLimit, bool indexing, bool restoring)
{
    return build && build->generation == generation && build->libraryRevision == libraryRevision
        && build->wordLimit == wordLimit && !indexing && !restoring;
}

int commonCacheSnapshotStep(fenk_core* core, CommonCacheBuildState* build, std::uint64_t generation,
                            std::uint64_t libraryRevision, int wordLimit, bool indexing, bool restoring)
{
    if (!commonCacheBuildIsCurrent(build, generation, libraryRevision, wordLimit, indexing, restoring))
        return 2;
    const int copied = copyNextCommonCacheSnapshot(core, build);
    if (copied > 0)
        return 0;
    return copied == 0 ? 1 : 2;
}

bool commonCacheBuildShouldRetry(const CommonCacheBuildState* build, bool pending, int wordLimit, bool indexing,
                                 bool restoring)
{
    if (pending)
        return true;
    if (build && build->wordLimit == wordLimit)
        return false;
    return !indexing && !restoring;
}

QString commonCacheBuildStatusText(int songCount, bool ok)
{
    if (songCount == 0)
        return QStringLiteral("No songs to cache");
    return ok ? QStringLiteral("Common filename cache ready") : QStringLiteral("Common filename cache build failed");
}

QString commonCacheBuildTimingDetail(int songCount)
{
    return QStringLiteral("%1 songs").arg(songCount);
}

CommonCacheFinishResult commonCacheFinishResult(const CommonCacheBuildState* build, bool built, bool installed,
                                                bool pending, std::uint64_t generation,
                                                std::uint64_t libraryRevision, int wordLimit, bool indexing,
                                                bool restoring)
{
    CommonCacheFinishResult result;
    const int songCount = build ? build->songCount : 0;
    result.applies = commonCacheBuildIsCurrent(build, generation, libraryRevision, wordLimit, indexing, restoring);
    result.ok = built && result.applies && installed;
    result.retry = commonCacheBuildShouldRetry(build, pending, wordLimit, indexing, restoring);
    if (result.applies)
        result.statusText = commonCacheBuildStatusText(songCount, result.ok);
    result.timingDetail = commonCacheBuildTimingDetail(songCount);
    return result;
}

std::shared_ptr<fenk_common_cache_snapshot> createCommonCacheSnapshot(fenk_core* core)
{
    if (!core)
        return {};
    fenk_common_cache_snapshot* snapshot = fenk_common_cache_snapshot_create(core);
    if (!snapshot)
        return {};
    return std::shared_ptr<fenk_common_cache_snapshot>(snapshot, fenk_common_cache_snapshot_destroy);
}

std::shared_ptr<CommonCacheBuildState> createCommonCacheBuild(fenk_core* core, std::uint64_t generation,
                                                              std::uint64_t libraryRevision, int wordLimit,
                                                              int songCount)
{
    auto build = std::make_shared<CommonCacheBuildState>();
    build->snapshot = createCommonCacheSnapshot(core);
    build->generation = generation;
    build->libraryRevision = libraryRevision;
    build->wordLimit = wordLimit;
    build->songCount = songCount;
    build->elapsed.start();
    return build;
}

int copyNextCommonCacheSnapshot(fenk_core* core, CommonCacheBuildState* build)
{
    if (!core || !build || !build->snapshot)
        return -1;
    return fenk_common_cache_snapshot_copy_next(core, build->snapshot.get(),
                                                commonCacheSnapshotCopyChunkSize(build->songCount));
}

bool installCommonCacheSnapshot(fenk_core* core, CommonCacheBuildState* build)
{
    if (build && build->songCount == 0)
        return true;
    if (!core || !build || !build->snapshot)
        return false;
    return fenk_common_cache_install(core, build->snapshot.get()) == 1;
}

QVariantMap prepareCommonCacheSnapshot(const std::shared_ptr<fenk_common_cache_snapshot>& snapshot)
{
    if (!snapshot)
        return {{QStringLiteral("ready"), false}};
    // The cache the core retired is freed here, off the GUI thread.
    fenk_common_cache_snapshot_release_retired(snapshot.get());
    return {{QStringLiteral("ready"), fenk_common_cache_snapshot_prepare(snapshot.get()) == 1}};
}

QVariantMap buildCommonCacheSnapshot(const std::shared_ptr<CommonCacheBuildState>& build)
{
    if (build && build->songCount == 0)
        return {{QStringLiteral("built"), true}};
    const bool built = build && build->snapshot
        && fenk_common_cache_snapshot_build(build->snapshot.get(), build->wordLimit) == 1;
    return {{QStringLiteral("built"), built}};
}

FenkCommonCacheController::FenkCommonCacheController(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<CommonCacheFinishResult>();
    m_pool.setMaxThreadCount(1);
    connect(&m_watcher, &QFutureWatcher<QVariantMap>::finished, this,
            &FenkCommonCacheController::handleWorkerFinished);
}

FenkCommonCacheController::~FenkCommonCacheController()
{
    // The watcher must not report into a half-destroyed controller.
    m_watcher.disconnect(this);
    m_pool.waitForDone();
    m_build.reset();
}

void FenkCommonCacheController::request(fenk_core* core, std::uint64_t libraryRevision, int wordLimit,
                                        int songCount, bool shuttingDown, bool restoring, bool indexing)
{
    m_core = core;
    m_libraryRevision = libraryRevision;
    m_wordLimit = wordLimit;
    m_songCount = songCount;
    m_restoring = restoring;
    m_indexing = indexing;

    const int plan = commonCacheStartPlan(shuttingDown, restoring, m_building, core != nullptr, indexing);
    if (plan == 1)
        m_pending = true;
    if (plan != 2)
        return;

    ++m_buildCounter;
    m_build = createCommonCacheBuild(core, m_buildCounter, m_libraryRevision, m_wordLimit, m_songCount);
    if (!m_build->snapshot) {
        m_build.reset();
        emit unavailable(QStringLiteral("Common search cache snapshot unavailable"));
        return;
    }
    m_building = true;
    m_pending = false;
    std::shared_ptr<CommonCacheBuildState> build = m_build;
    startWorker(WorkerPhase::Prepare, [build] {
        const std::lock_guard lock(build->handoff);
        return prepareCommonCacheSnapshot(build->snapshot);
    });
}

void FenkCommonCacheController::waitForDone()
{
    if (m_watcher.isRunning())
        m_watcher.waitForFinished();
    m_pool.waitForDone();
}

void FenkCommonCacheController::startWorker(WorkerPhase phase, std::function<QVariantMap()> job)
{
    m_phase = phase;
    m_workerBusy = true;
    emit workerBusyChanged();
    m_watcher.setFuture(QtConcurrent::run(&m_pool, std::move(job)));
}

void FenkCommonCacheController::handleWorkerFinished()
{
    const QFuture<QVariantMap> future = m_watcher.future();
    const QVariantMap result = future.resultCount() > 0 ? future.resultAt(0) : QVariantMap();
    m_workerBusy = false;
    emit workerBusyChanged();
    const WorkerPhase phase = std::exchange(m_phase, WorkerPhase::None);
    switch (phase) {
    case WorkerPhase::Prepare:
        if (result.value(QStringLiteral("ready")).toBool())
            continueSnapshot();
        else
            finishBuild(false);
        break;
    case WorkerPhase::Build:
        finishBuild(result.value(QStringLiteral("built")).toBool());
        break;
    case WorkerPhase::Release:
    case WorkerPhase::None:
        break;
    }
}

void FenkCommonCacheController::continueSnapshot()
{
    if (!m_build)
        return;
    int step = 2;
    {
        const std::lock_guard lock(m_build->handoff);
        step = commonCacheSnapshotStep(m_core, m_build.get(), m_buildCounter, m_libraryRevision, m_wordLimit,
                                       m_indexing, m_restoring);
    }
    if (step == 0) {
        // Back to the event loop between chunks, so the interface stays live.
        QTimer::singleShot(0, this, &FenkCommonCacheController::continueSnapshot);
    } else if (step == 2) {
        finishBuild(false);
    } else {
        std::shared_ptr<CommonCacheBuildState> build = m_build;
        startWorker(WorkerPhase::Build, [build] {
            const std::lock_guard lock(build->handoff);
            return buildCommonCacheSnapshot(build);
        });
    }
}

void FenkCommonCacheController::finishBuild(bool built)
{
    if (!m_build)
        return;
    const bool pending = m_pending;
    m_building = false;
    m_pending = false;
    bool installed = false;
    {
        const std::lock_guard lock(m_build->handoff);
        installed = installCommonCacheSnapshot(m_core, m_build.get());
    }
    const CommonCacheFinishResult finish = commonCacheFinishResult(
        m_build.get(), built, installed, pending, m_buildCounter, m_libraryRevision, m_wordLimit, m_indexing,
        m_restoring);
    emit finished(finish, double(m_build->elapsed.nsecsElapsed()) / 1e6);

    // The copied songs and the cache the install replaced are freed on the
    // worker, not here.
    startWorker(WorkerPhase::Release, [build = std::move(m_build)]() mutable {
        // Taken once more so the frees below come after the last use above.
        { const std::lock_guard lock(build->handoff); }
        build.reset();
        return QVariantMap();
    });
}

} // namespace fenk::qtquick
