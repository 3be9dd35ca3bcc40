#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace fenk::qtquick {

// Runs slow media work off the GUI thread in three lanes, each with its own
// fixed threads and a bounded waiting list, and hands every result back on
// the GUI thread. The lane that prepares what is about to play has a thread
// that read-ahead and exports never take.
//
// GUI thread only: every member runs there, so the waiting lists, counters
// and the list of running flags need no lock. Worker threads only run `work`
// and read its cancel flag. Qt's thread pool hands a task to a thread through
// its own locks, which ThreadSanitizer cannot see (Qt is not built with it),
// so a job and its result cross between the threads under `handoffMutex`.
class FenkMediaWorkQueue : public QObject {
    Q_OBJECT

public:
    // Passed as an int; only these three values are valid.
    enum Lane { ActiveMedia = 0, General = 1, Preload = 2 };

    // Shared with the submitter, who may set it to ask the job to stop; it is
    // never set back to false.
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;
    // Runs on a worker thread; must not touch GUI objects.
    using Work = std::function<QVariantMap()>;
    // Runs on the GUI thread, at most once.
    using Completion = std::function<void(const QVariantMap&)>;

    struct Job {
        Work work;
        Completion completion;
        CancelFlag cancelled;
    };

    FenkMediaWorkQueue()
    {
        for (std::size_t lane = 0; lane < lanePools.size(); ++lane)
            lanePools[lane].setMaxThreadCount(laneThreadLimits[lane]);
    }

    // Closes, then waits without a time limit for the work still running, so
    // nothing a work function captured outlives the queue's owner.
    ~FenkMediaWorkQueue() override
    {
        close();
        waitForDone();
        // Takes in what the last workers published before their jobs are
        // destroyed here without a finish step.
        const std::lock_guard lock(handoffMutex);
    }

    FenkMediaWorkQueue(const FenkMediaWorkQueue&) = delete;
    FenkMediaWorkQueue& operator=(const FenkMediaWorkQueue&) = delete;

    // Queues a job and starts what the lane allows. A refusal (lane full, or
    // queue closed) and a swept cancellation are delivered on a later turn of
    // the event loop, never from inside this call. A null flag is replaced by
    // one that only close() sets.
    void submit(Work work, Completion completion, int lane, CancelFlag cancelled)
    {
        Q_ASSERT(lane >= ActiveMedia && lane <= Preload);
        if (!cancelled)
            cancelled = std::make_shared<std::atomic<bool>>(false);

        // Cancelled waiting jobs do not count against the bound.
        std::deque<Job>& jobs = laneJobs[static_cast<std::size_t>(lane)];
        for (auto it = jobs.begin(); it != jobs.end();) {
            if (it->cancelled->load()) {
                completeLater(std::move(it->completion), cancelledResult());
                it = jobs.erase(it);
            } else {
                ++it;
            }
        }

        if (closed || jobs.size() >= laneQueueLimits[static_cast<std::size_t>(lane)]) {
            completeLater(std::move(completion),
                          QVariantMap{{QStringLiteral("error"), QStringLiteral("Media work queue is full")},
                                      {QStringLiteral("cancelled"), closed}});
            return;
        }
        jobs.push_back(Job{std::move(work), std::move(completion), std::move(cancelled)});
        pump(lane);
    }

    // Stops the queue for good: waiting jobs are dropped with their flags set,
    // running jobs are asked to stop, and no completion runs afterwards.
    void close()
    {
        if (closed)
            return;
        closed = true;
        for (std::deque<Job>& jobs : laneJobs) {
            for (Job& job : jobs)
                job.cancelled->store(true);
            jobs.clear();
        }
        for (const CancelFlag& flag : runningCancelFlags)
            flag->store(true);
    }

    // Waits without a time limit for the work running on each lane, in lane
    // order. Only meaningful after close(): an open queue keeps starting jobs.
    void waitForDone()
    {
        for (QThreadPool& pool : lanePools)
            pool.waitForDone();
    }

private:
    // One started job: filled by the GUI thread before the worker sees it,
    // its result read by the GUI thread after the worker is done with it.
    struct RunningJob {
        Work work;
        CancelFlag cancelled;
        QVariantMap result;
    };

    static QVariantMap cancelledResult()
    {
        return QVariantMap{{QStringLiteral("cancelled"), true}};
    }

    // Worker thread: a flag set before the start skips the work; whatever the
    // work throws becomes the job's error text.
    static QVariantMap runWork(const Work& work, const CancelFlag& cancelled)
    {
        if (cancelled->load())
            return cancelledResult();
        try {
            return work();
        } catch (const std::exception& error) {
            return QVariantMap{{QStringLiteral("error"), QString::fromUtf8(error.what())}};
        } catch (...) {
            return QVariantMap{{QStringLiteral("error"), QStringLiteral("Media check failed")}};
        }
    }

    void pump(int lane)
    {
        const auto index = static_cast<std::size_t>(lane);
        std::deque<Job>& jobs = laneJobs[index];
        while (!closed) {
            if (laneRunning[index] >= laneThreadLimits[index] || jobs.empty())
                return;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            // A skipped job does not occupy a thread.
            if (job.cancelled->load()) {
                completeLater(std::move(job.completion), cancelledResult());
                continue;
            }

            ++laneRunning[index];
            runningCancelFlags.push_back(job.cancelled);
            auto running = std::make_shared<RunningJob>(RunningJob{std::move(job.work), job.cancelled, {}});
            auto* watcher = new QFutureWatcher<void>(this);
            connect(watcher, &QFutureWatcherBase::finished, this,
                    [this, watcher, lane, running, completion = std::move(job.completion)] {
                        finish(watcher, lane, *running, completion);
                    });
            // Held while the task is built and queued, so the worker's first
            // lock sees the job complete.
            const std::lock_guard lock(handoffMutex);
            watcher->setFuture(QtConcurrent::run(&lanePools[index], [this, job = running.get()] { runJob(*job); }));
        }
    }

    // Worker thread. The first lock takes in the job as pump left it; the
    // result and everything the work wrote go back under the second.
    void runJob(RunningJob& running)
    {
        { const std::lock_guard lock(handoffMutex); }
        QVariantMap result = runWork(running.work, running.cancelled);
        const std::lock_guard lock(handoffMutex);
        running.result = std::move(result);
    }

    // The completion runs before the lane's next job starts, so a completion
    // that submits new work finds the thread its own job used already free.
    void finish(QFutureWatcher<void>* watcher, int lane, RunningJob& running, const Completion& completion)
    {
        const auto index = static_cast<std::size_t>(lane);
        --laneRunning[index];
        runningCancelFlags.erase(
            std::remove(runningCancelFlags.begin(), runningCancelFlags.end(), running.cancelled),
            runningCancelFlags.end());
        QVariantMap result;
        {
            const std::lock_guard lock(handoffMutex);
            result = std::move(running.result);
        }
        watcher->deleteLater();
        if (!closed)
            completion(result);
        pump(lane);
    }

    void completeLater(Completion completion, QVariantMap result)
    {
        QTimer::singleShot(0, this, [this, completion = std::move(completion), result = std::move(result)] {
            if (!closed)
                completion(result);
        });
    }

    const std::array<std::int32_t, 3> laneThreadLimits{1, 2, 1};
    const std::array<std::uint64_t, 3> laneQueueLimits{4, 32, 20};
    std::array<QThreadPool, 3> lanePools;
    std::array<std::deque<Job>, 3> laneJobs;
    std::array<std::int32_t, 3> laneRunning{0, 0, 0};
    // Flags of the running jobs of every lane, so that closing reaches them.
    std::vector<CancelFlag> runningCancelFlags;
    bool closed = false;
    std::mutex handoffMutex;
};

} // namespace fenk::qtquick
