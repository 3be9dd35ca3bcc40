#pragma once

// A self-contained operation engine: a private event and operator history on
// which one thread of its own carries out named operations strictly one at a
// time, the most urgent of four priority queues first. Every submission is
// answered through its future by a result, never by an exception; the
// operations the core leaves to its host go to host handlers given at
// construction.

#include "core/session/operations.h"
#include "core/session/operator_history.h"
#include "core/session/session.h"
#include "core/session/task_executor.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace fenk::core {

// 0 is served first, 3 last; any other value is refused.
enum class OperationPriority : std::uint8_t {
    Urgent = 0,
    High = 1,
    Normal = 2,
    Background = 3,
};

inline constexpr std::size_t kOperationPriorities = 4;
// The most operations that may wait in the four queues together.
inline constexpr std::uint64_t kOperationRuntimePendingLimit = 1024;

struct OperationRuntimeDiagnostics {
    std::uint64_t submitted = 0;
    std::uint64_t completed = 0;
    // Operations whose dispatch threw.
    std::uint64_t failed = 0;
    // Waiting in all four queues.
    std::uint64_t pending = 0;
    // The last generation issued.
    std::uint64_t generation = 0;
    bool accepting = false;
    // highWater counts pending operations; refusals are visible only here.
    QueueDiagnostics admission;
};

// Any thread may submit, close and read the diagnostics; submitters never
// wait for room. Only the runtime's own thread touches the session, the
// history and the host handlers, so a host handler runs on that thread.
// Within a priority operations run first in, first out; a running operation
// is never interrupted, and a low priority may wait without bound while more
// urgent work keeps arriving.
class OperationRuntime {
public:
    // Starts the worker thread last.
    explicit OperationRuntime(OperationHostHandlers handlers);
    // Refuses new work, waits until every accepted operation has run (so
    // every future holds its result) and joins the worker. Must not run on
    // the worker, that is from a host handler.
    ~OperationRuntime();
    OperationRuntime(const OperationRuntime&) = delete;
    OperationRuntime& operator=(const OperationRuntime&) = delete;

    // The future of the operation's result. Refusals throw and are counted:
    // std::invalid_argument "OperationRuntime priority is invalid" (checked
    // first, so also on a closed runtime), std::runtime_error
    // "OperationRuntime is closed" or "OperationRuntime queue is full",
    // std::overflow_error "OperationRuntime generation exhausted", or a
    // failure to queue the operation rethrown. A refusal uses no generation.
    std::future<OperationResult> submit(OperationRequest request, OperationPriority priority);
    // Refuses new work from now on; what is queued still runs, then the
    // worker ends.
    void close();
    OperationRuntimeDiagnostics diagnostics() const;

private:
    struct PendingOperation {
        std::uint64_t generation = 0;
        OperationRequest request;
        std::promise<OperationResult> result;
    };

    // The caller holds m_mutex.
    std::uint64_t pendingLocked() const noexcept;
    bool popNext(PendingOperation& next);
    void run();
    void execute(PendingOperation& operation) noexcept;
    // The operation's result; a failure of the dispatch becomes an error
    // result and is counted.
    OperationResult dispatched(const OperationRequest& request);

    QueueDiagnostics m_admission;
    // Guards the queues, the limit, the two flags, the generation and the
    // admission record.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::array<std::deque<PendingOperation>, kOperationPriorities> m_queues;
    std::uint64_t m_pendingLimit = kOperationRuntimePendingLimit;
    bool m_accepting = true;
    bool m_stopping = false;
    Session m_session;
    OperatorHistory m_history{kMaxOperatorHistoryActions};
    OperationHostHandlers m_handlers;
    std::atomic<std::uint64_t> m_submitted{0};
    std::atomic<std::uint64_t> m_completed{0};
    std::atomic<std::uint64_t> m_failed{0};
    std::uint64_t m_generation = 0;
    // Last: started when everything it uses exists. Its loop watches
    // m_stopping; its stop source is requested only at destruction.
    std::jthread m_worker;
};

} // namespace fenk::core
