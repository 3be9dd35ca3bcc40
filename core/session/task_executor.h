#pragma once

// The core's small thread pool: a fixed set of workers taking tasks from one
// bounded first-in-first-out list. Submitters are never held up: a closed
// executor or a full list refuses at once with an error, and the refusal is
// counted by kind in the admission record that the core's job queue and
// operation runtime keep in the same form.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace fenk::core {

// Why a queue of the core refused a submission. Exposed unchanged by the flat
// interface as an integer: never renumber.
enum class QueueRejection : std::uint8_t {
    None = 0,
    EmptyTask = 1,
    Closed = 2,
    Full = 3,
    IdentityExhausted = 4,
    StorageFailure = 5,
    InvalidPriority = 6,
};

inline constexpr std::size_t kQueueRejectionKinds = 7;

// The admission record of one queue. Counters saturate instead of wrapping;
// rejections[0] is never raised.
struct QueueDiagnostics {
    std::array<std::uint64_t, kQueueRejectionKinds> rejections{};
    // The most outstanding items ever seen at once.
    std::uint64_t highWater = 0;
    // The most recent refusal; None until the first.
    QueueRejection lastRejection = QueueRejection::None;
};

// Counts one refusal of `kind` and makes it the latest. The caller holds the
// lock that guards `record`.
void recordQueueRejection(QueueDiagnostics& record, QueueRejection kind) noexcept;

struct TaskExecutorDiagnostics {
    std::uint64_t submitted = 0;
    std::uint64_t completed = 0;
    std::uint64_t failed = 0;
    // Tasks waiting, not yet started.
    std::uint64_t pending = 0;
    std::uint64_t workers = 0;
    bool accepting = false;
    QueueDiagnostics admission;
};

// More workers than this are refused: the pool serves a few background jobs,
// never CPU-wide work.
inline constexpr std::uint64_t kMaxTaskExecutorWorkers = 8;
inline constexpr std::uint64_t kDefaultTaskExecutorCapacity = 256;

// Any thread may submit, close and read the diagnostics. No lock of the
// executor is held while a task or a hook runs, so a task may submit more
// work. Tasks start in submission order; with one worker they also finish in
// it. Every accepted task runs, also after close and during destruction
// (then with stop requested on its token).
class BoundedTaskExecutor {
public:
    using Work = std::function<void(std::stop_token)>;

    // One waiting task, moved (never copied) through the list.
    struct PendingTask {
        Work work;
        std::promise<void> completion;
        // Called on the worker after the work returned, before the future
        // becomes ready. An exception it throws goes to the future.
        std::function<void()> onSuccess;
        // Called on the worker with the work's exception, before the future
        // receives it. An exception it throws is dropped.
        std::function<void(std::exception_ptr)> onFailure;
    };

    // workers 0: the hardware threads, at most 8, or 2 when the platform
    // does not say; above 8 throws std::invalid_argument "TaskExecutor
    // worker limit exceeded" before any thread starts. capacity 0: 256
    // waiting tasks. Every worker runs when the constructor returns; when one
    // cannot be started, those already started are stopped and joined and
    // the error propagates.
    BoundedTaskExecutor(std::uint64_t workers, std::uint64_t capacity);
    // Closes, requests stop on every worker and joins them after they ran
    // every waiting task. Must not run on one of the executor's own workers.
    ~BoundedTaskExecutor();
    BoundedTaskExecutor(const BoundedTaskExecutor&) = delete;
    BoundedTaskExecutor& operator=(const BoundedTaskExecutor&) = delete;

    // A future that becomes ready when the task has run: with no value when
    // it returned, with its exception when it threw. Refusals throw
    // std::invalid_argument "TaskExecutor task is empty", std::runtime_error
    // "TaskExecutor is closed" or "TaskExecutor queue is full", or rethrow a
    // failure to store the task; each is counted.
    std::future<void> submit(Work task);
    // The step behind submit, for callers that set hooks. An empty work is
    // refused with "TaskExecutor task is empty" without being counted.
    std::future<void> enqueue(PendingTask task);
    // Refuses new tasks from now on; waiting tasks still run. Idempotent.
    void close();
    TaskExecutorDiagnostics diagnostics() const;

private:
    // The caller holds m_mutex.
    std::uint64_t pendingLocked() const noexcept;
    void run(std::stop_token stop);
    void runTask(PendingTask& task, std::stop_token stop);

    QueueDiagnostics m_admission;
    // Guards everything below but the three counters.
    mutable std::mutex m_mutex;
    // Waits together with a worker's stop token, so a stop request ends a
    // worker's wait at once.
    std::condition_variable_any m_wake;
    std::deque<PendingTask> m_pending;
    std::vector<std::jthread> m_workers;
    std::uint64_t m_capacity = 0;
    bool m_accepting = true;
    bool m_closed = false;
    std::atomic<std::uint64_t> m_submitted{0};
    std::atomic<std::uint64_t> m_completed{0};
    std::atomic<std::uint64_t> m_failed{0};
};

} // namespace fenk::core
