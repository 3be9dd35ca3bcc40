#pragma once

// Named operations as numbered background jobs: a caller submits a request
// with the handler that carries it out, returns at once, and later asks by
// number how the job went. Finished outcomes are kept for a bounded number of
// jobs, oldest dropped first. The queue never interprets a request; what the
// handler does with it, and which locks it takes, is the submitter's
// business.

#include "core/session/operations.h"
#include "core/session/task_executor.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

namespace fenk::core {

// Exposed unchanged by the flat interface as an integer: never renumber.
enum class OperationJobState : std::int32_t {
    Queued = 0,
    Running = 1,
    // The handler returned a result, whatever its status code.
    Succeeded = 2,
    // The handler threw.
    Failed = 3,
};

struct OperationJobSnapshot {
    std::uint64_t jobId = 0;
    OperationJobState state = OperationJobState::Queued;
    OperationRequest request;
    // The default result until the job finishes.
    OperationResult result;
    // Empty unless the job failed.
    std::string failureText;
    // Monotonic clock ticks; started and finished stay 0 until set.
    std::int64_t submittedTime = 0;
    std::int64_t startedTime = 0;
    std::int64_t finishedTime = 0;
};

struct OperationJobQueueDiagnostics {
    // Lowered again by one when the executor refuses an accepted job.
    std::uint64_t submitted = 0;
    std::uint64_t completed = 0;
    std::uint64_t failed = 0;
    // Refused submissions of any kind.
    std::uint64_t rejected = 0;
    // Records not finished: queued plus running.
    std::uint64_t active = 0;
    // Records held, finished or not.
    std::uint64_t retained = 0;
    std::uint64_t workers = 0;
    // Jobs waiting in the executor, not yet started.
    std::uint64_t pending = 0;
    bool accepting = false;
    // highWater counts active jobs.
    QueueDiagnostics admission;
};

// The flat interface's sizes, also what 0 means at construction.
inline constexpr std::uint64_t kDefaultOperationJobWorkers = 1;
inline constexpr std::uint64_t kDefaultOperationJobCapacity = 8;
inline constexpr std::uint64_t kDefaultOperationJobsRetained = 64;

// Any thread may submit, read, forget, close and read the diagnostics. Jobs
// run on the executor's workers: with one worker one at a time in submission
// order; with more the handlers run concurrently and must be safe for it. No
// lock of the queue is held while a handler runs. Lock order: the queue's
// mutex before the executor's.
class OperationJobQueue {
public:
    // Runs on a worker. The stop token is requested only while the queue is
    // being destroyed.
    using Handler = std::function<OperationResult(const OperationRequest&, std::stop_token)>;

    // 0 gives 1 worker, 8 active jobs and 64 retained records. More than 8
    // workers throws std::invalid_argument "TaskExecutor worker limit
    // exceeded".
    OperationJobQueue(std::uint64_t workers, std::uint64_t capacity, std::uint64_t retained);
    // Refuses new jobs, runs every job still waiting (their handlers see stop
    // requested) and joins the workers before the records go, so no handler
    // outlives the queue. Must not run on one of the queue's workers.
    ~OperationJobQueue();
    OperationJobQueue(const OperationJobQueue&) = delete;
    OperationJobQueue& operator=(const OperationJobQueue&) = delete;

    // The new job's id, 1 for a fresh queue's first job. Refusals throw and
    // are counted: std::invalid_argument "OperationJobQueue handler is
    // empty", std::runtime_error "OperationJobQueue is closed" or
    // "OperationJobQueue is full", std::overflow_error "OperationJobQueue
    // identity exhausted", a failure to store the record rethrown (none of
    // these uses an id), or the executor's own refusal rethrown (which does).
    std::uint64_t submit(OperationRequest request, Handler handler);
    // A copy of the job; empty when no record has that id (never issued,
    // refused, pruned or forgotten).
    std::optional<OperationJobSnapshot> snapshot(std::uint64_t jobId) const;
    // Every record, in ascending id order.
    std::vector<OperationJobSnapshot> snapshots() const;
    // Drops a finished job's record: false for a queued or running job or an
    // unknown id.
    bool forget(std::uint64_t jobId);
    // Refuses new jobs from now on; accepted jobs still run and stay
    // readable.
    void close();
    OperationJobQueueDiagnostics diagnostics() const;

private:
    struct JobRecord {
        OperationJobSnapshot job;
        // Set once the job succeeded or failed; never cleared.
        bool finished = false;
    };

    void runJob(std::uint64_t jobId, const Handler& handler, std::stop_token stop) noexcept;
    void markRunning(std::uint64_t jobId);
    void markSucceeded(std::uint64_t jobId, OperationResult result);
    void markFailed(std::uint64_t jobId, std::string failureText);
    // The caller holds m_mutex.
    void finishLocked(std::uint64_t jobId);
    void pruneLocked();
    std::uint64_t activeLocked() const noexcept;
    void refuseLocked(QueueRejection kind) noexcept;

    QueueDiagnostics m_admission;
    // Guards everything below but the executor. The counters are atomic so
    // that they can be read without it, but change only under it.
    mutable std::mutex m_mutex;
    std::unordered_map<std::uint64_t, JobRecord> m_records;
    // Ids in the order their jobs finished, oldest first. Room for one entry
    // per record is reserved at submission, so finishing never allocates.
    std::vector<std::uint64_t> m_finishedOrder;
    std::uint64_t m_lastId = 0;
    std::uint64_t m_capacity = 0;
    std::uint64_t m_retainedLimit = 0;
    bool m_accepting = true;
    std::atomic<std::uint64_t> m_submitted{0};
    std::atomic<std::uint64_t> m_completed{0};
    std::atomic<std::uint64_t> m_failed{0};
    std::atomic<std::uint64_t> m_rejected{0};
    // Last, so that it is destroyed first: its workers finish every job while
    // the records and the mutex still exist.
    BoundedTaskExecutor m_executor;
};

} // namespace fenk::core
