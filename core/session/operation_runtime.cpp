#include "core/session/operation_runtime.h"

#include "core/primitives/queue_limits.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace fenk::core {
namespace {

// The document never carries the failure text, so nothing needs escaping.
constexpr char kFailedRuntimeJson[] = "{\"status\":\"error\",\"message\":\"runtime failure\"}";

OperationResult failedRuntimeResult(std::string text)
{
    OperationResult result;
    result.statusCode = 500;
    result.status = "error";
    result.message = text;
    result.fields.emplace("message", std::move(text));
    result.json = kFailedRuntimeJson;
    return result;
}

} // namespace

OperationRuntime::OperationRuntime(OperationHostHandlers handlers)
    : m_handlers(std::move(handlers)), m_worker([this] { run(); })
{
}

OperationRuntime::~OperationRuntime()
{
    {
        std::lock_guard lock(m_mutex);
        m_accepting = false;
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_worker.joinable()) {
        // The worker drains every queue before it ends.
        m_worker.request_stop();
        m_worker.join();
    }
}

std::future<OperationResult> OperationRuntime::submit(OperationRequest request, OperationPriority priority)
{
    PendingOperation operation;
    operation.request = std::move(request);
    std::future<OperationResult> future = operation.result.get_future();
    {
        std::lock_guard lock(m_mutex);
        const auto queue = static_cast<std::size_t>(priority);
        if (queue >= kOperationPriorities) {
            recordQueueRejection(m_admission, QueueRejection::InvalidPriority);
            throw std::invalid_argument("OperationRuntime priority is invalid");
        }
        if (!m_accepting) {
            recordQueueRejection(m_admission, QueueRejection::Closed);
            throw std::runtime_error("OperationRuntime is closed");
        }
        if (pendingLocked() >= m_pendingLimit) {
            recordQueueRejection(m_admission, QueueRejection::Full);
            throw std::runtime_error("OperationRuntime queue is full");
        }
        const std::uint64_t generation = detail::queueIdentity(m_generation);
        if (generation == 0) {
            recordQueueRejection(m_admission, QueueRejection::IdentityExhausted);
            throw std::overflow_error("OperationRuntime generation exhausted");
        }
        operation.generation = generation;
        try {
            m_queues[queue].push_back(std::move(operation));
        } catch (...) {
            recordQueueRejection(m_admission, QueueRejection::StorageFailure);
            throw;
        }
        m_generation = generation;
        m_admission.highWater = detail::queueHighWater(m_admission.highWater, pendingLocked());
        m_submitted.fetch_add(1, std::memory_order_relaxed);
    }
    m_wake.notify_one();
    return future;
}

void OperationRuntime::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_accepting = false;
        m_stopping = true;
    }
    m_wake.notify_one();
}

OperationRuntimeDiagnostics OperationRuntime::diagnostics() const
{
    std::lock_guard lock(m_mutex);
    OperationRuntimeDiagnostics result;
    result.submitted = m_submitted.load(std::memory_order_relaxed);
    result.completed = m_completed.load(std::memory_order_relaxed);
    result.failed = m_failed.load(std::memory_order_relaxed);
    result.pending = pendingLocked();
    result.generation = m_generation;
    result.accepting = m_accepting;
    result.admission = m_admission;
    return result;
}

std::uint64_t OperationRuntime::pendingLocked() const noexcept
{
    std::uint64_t total = 0;
    for (const auto& queue : m_queues) {
        total += queue.size();
    }
    return total;
}

bool OperationRuntime::popNext(PendingOperation& next)
{
    for (auto& queue : m_queues) {
        if (!queue.empty()) {
            next = std::move(queue.front());
            queue.pop_front();
            return true;
        }
    }
    return false;
}

void OperationRuntime::run()
{
    for (;;) {
        PendingOperation next;
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_stopping || pendingLocked() != 0; });
        if (popNext(next)) {
            lock.unlock();
            execute(next);
            continue;
        }
        if (m_stopping) {
            return;
        }
    }
}

void OperationRuntime::execute(PendingOperation& operation) noexcept
{
    try {
        operation.result.set_value(dispatched(operation.request));
    } catch (...) {
        // Memory ran out while even the failure result was built: the future
        // carries that failure instead, so its holder is never left waiting.
        try {
            operation.result.set_exception(std::current_exception());
        } catch (...) {
        }
    }
}

OperationResult OperationRuntime::dispatched(const OperationRequest& request)
{
    try {
        OperationResult result = m_handlers.empty()
                                     ? dispatchCoreOperation(m_session, &m_history, request)
                                     : dispatchCoreOperation(m_session, &m_history, request, m_handlers);
        m_completed.fetch_add(1, std::memory_order_relaxed);
        return result;
    } catch (const std::exception& error) {
        m_failed.fetch_add(1, std::memory_order_relaxed);
        return failedRuntimeResult(error.what());
    } catch (...) {
        m_failed.fetch_add(1, std::memory_order_relaxed);
        return failedRuntimeResult("unknown runtime failure");
    }
}

} // namespace fenk::core
