#include "core/session/task_executor.h"

#include "core/primitives/queue_limits.h"

#include <stdexcept>
#include <utility>

namespace fenk::core {
namespace {

constexpr std::uint64_t kWorkersWhenUnknown = 2;

std::uint64_t workerCount(std::uint64_t requested)
{
    if (requested > kMaxTaskExecutorWorkers) {
        throw std::invalid_argument("TaskExecutor worker limit exceeded");
    }
    if (requested != 0) {
        return requested;
    }
    const std::uint64_t hardware = std::thread::hardware_concurrency();
    if (hardware == 0) {
        return kWorkersWhenUnknown;
    }
    return hardware < kMaxTaskExecutorWorkers ? hardware : kMaxTaskExecutorWorkers;
}

} // namespace

void recordQueueRejection(QueueDiagnostics& record, QueueRejection kind) noexcept
{
    const auto index = static_cast<std::size_t>(kind);
    if (index == 0 || index >= kQueueRejectionKinds) {
        return;
    }
    record.rejections[index] = detail::queueRejectionCount(record.rejections[index]);
    record.lastRejection = kind;
}

BoundedTaskExecutor::BoundedTaskExecutor(std::uint64_t workers, std::uint64_t capacity)
    : m_capacity(capacity == 0 ? kDefaultTaskExecutorCapacity : capacity)
{
    const std::uint64_t count = workerCount(workers);
    // When a start fails the members are destroyed in reverse order: the
    // jthreads first, each requesting stop (which ends its worker's wait,
    // the list being empty) and joining, while the mutex, condition and list
    // they use still exist.
    m_workers.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        m_workers.emplace_back([this](std::stop_token stop) { run(std::move(stop)); });
    }
}

BoundedTaskExecutor::~BoundedTaskExecutor()
{
    {
        std::lock_guard lock(m_mutex);
        m_accepting = false;
        m_closed = true;
    }
    m_wake.notify_all();
    for (std::jthread& worker : m_workers) {
        worker.request_stop();
    }
    for (std::jthread& worker : m_workers) {
        if (worker.joinable()) {
            worker.join();
        }
    }
}

std::future<void> BoundedTaskExecutor::submit(Work task)
{
    if (!task) {
        std::lock_guard lock(m_mutex);
        recordQueueRejection(m_admission, QueueRejection::EmptyTask);
        throw std::invalid_argument("TaskExecutor task is empty");
    }
    PendingTask pending;
    pending.work = std::move(task);
    return enqueue(std::move(pending));
}

std::future<void> BoundedTaskExecutor::enqueue(PendingTask task)
{
    if (!task.work) {
        throw std::invalid_argument("TaskExecutor task is empty");
    }
    std::future<void> future = task.completion.get_future();
    {
        std::lock_guard lock(m_mutex);
        if (!m_accepting) {
            recordQueueRejection(m_admission, QueueRejection::Closed);
            throw std::runtime_error("TaskExecutor is closed");
        }
        if (pendingLocked() >= m_capacity) {
            recordQueueRejection(m_admission, QueueRejection::Full);
            throw std::runtime_error("TaskExecutor queue is full");
        }
        try {
            m_pending.push_back(std::move(task));
        } catch (...) {
            recordQueueRejection(m_admission, QueueRejection::StorageFailure);
            throw;
        }
        m_admission.highWater = detail::queueHighWater(m_admission.highWater, pendingLocked());
        m_submitted.fetch_add(1, std::memory_order_relaxed);
    }
    m_wake.notify_one();
    return future;
}

void BoundedTaskExecutor::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_accepting = false;
        m_closed = true;
    }
    m_wake.notify_all();
}

TaskExecutorDiagnostics BoundedTaskExecutor::diagnostics() const
{
    std::lock_guard lock(m_mutex);
    TaskExecutorDiagnostics result;
    result.submitted = m_submitted.load(std::memory_order_relaxed);
    result.completed = m_completed.load(std::memory_order_relaxed);
    result.failed = m_failed.load(std::memory_order_relaxed);
    result.pending = pendingLocked();
    result.workers = m_workers.size();
    result.accepting = m_accepting;
    result.admission = m_admission;
    return result;
}

std::uint64_t BoundedTaskExecutor::pendingLocked() const noexcept
{
    return m_pending.size();
}

void BoundedTaskExecutor::run(std::stop_token stop)
{
    for (;;) {
        std::unique_lock lock(m_mutex);
        if (!stop.stop_requested()) {
            m_wake.wait(lock, stop, [this] { return m_closed || !m_pending.empty(); });
        }
        if (!m_pending.empty()) {
            PendingTask task = std::move(m_pending.front());
            m_pending.pop_front();
            lock.unlock();
            runTask(task, stop);
            continue;
        }
        if (m_closed || stop.stop_requested()) {
            return;
        }
    }
}

void BoundedTaskExecutor::runTask(PendingTask& task, std::stop_token stop)
{
    std::exception_ptr error;
    try {
        task.work(stop);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        m_failed.fetch_add(1, std::memory_order_relaxed);
        if (task.onFailure) {
            // The work's own failure is what the submitter waits for.
            try {
                task.onFailure(error);
            } catch (...) {
            }
        }
        task.completion.set_exception(error);
        return;
    }
    m_completed.fetch_add(1, std::memory_order_relaxed);
    if (task.onSuccess) {
        // Escaping the worker would end the process.
        try {
            task.onSuccess();
        } catch (...) {
            task.completion.set_exception(std::current_exception());
            return;
        }
    }
    task.completion.set_value();
}

} // namespace fenk::core
