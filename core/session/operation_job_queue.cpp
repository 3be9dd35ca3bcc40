#include "core/session/operation_job_queue.h"

#include "core/primitives/queue_limits.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

namespace fenk::core {
namespace {

// Fixed so that a failure text, which may quote anything, never has to be
// escaped into a document.
constexpr char kFailedJobJson[] = "{\"status\":\"error\",\"message\":\"Operation job failed\"}";
constexpr char kUnknownJobFailure[] = "Unknown operation job failure";

std::int64_t monotonicNow() noexcept
{
    return static_cast<std::int64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::uint64_t orDefault(std::uint64_t value, std::uint64_t fallback) noexcept
{
    return value == 0 ? fallback : value;
}

} // namespace

OperationJobQueue::OperationJobQueue(std::uint64_t workers, std::uint64_t capacity, std::uint64_t retained)
    : m_capacity(orDefault(capacity, kDefaultOperationJobCapacity)),
      m_retainedLimit(orDefault(retained, kDefaultOperationJobsRetained)),
      m_executor(orDefault(workers, kDefaultOperationJobWorkers), orDefault(capacity, kDefaultOperationJobCapacity))
{
}

OperationJobQueue::~OperationJobQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_accepting = false;
    }
    m_executor.close();
    // The executor, the last member, is destroyed first: it runs what still
    // waits and joins its workers while everything they touch exists.
}

void OperationJobQueue::refuseLocked(QueueRejection kind) noexcept
{
    recordQueueRejection(m_admission, kind);
    m_rejected.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t OperationJobQueue::submit(OperationRequest request, Handler handler)
{
    if (!handler) {
        std::lock_guard lock(m_mutex);
        refuseLocked(QueueRejection::EmptyTask);
        throw std::invalid_argument("OperationJobQueue handler is empty");
    }
    std::uint64_t jobId = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_accepting) {
            refuseLocked(QueueRejection::Closed);
            throw std::runtime_error("OperationJobQueue is closed");
        }
        if (activeLocked() >= m_capacity) {
            refuseLocked(QueueRejection::Full);
            throw std::runtime_error("OperationJobQueue is full");
        }
        jobId = detail::queueIdentity(m_lastId);
        if (jobId == 0) {
            refuseLocked(QueueRejection::IdentityExhausted);
            throw std::overflow_error("OperationJobQueue identity exhausted");
        }
        try {
            m_finishedOrder.reserve(m_records.size() + 1);
            JobRecord record;
            record.job.jobId = jobId;
            record.job.request = std::move(request);
            record.job.submittedTime = monotonicNow();
            m_records.emplace(jobId, std::move(record));
        } catch (...) {
            refuseLocked(QueueRejection::StorageFailure);
            throw;
        }
        m_lastId = jobId;
        m_admission.highWater = detail::queueHighWater(m_admission.highWater, activeLocked());
        m_submitted.fetch_add(1, std::memory_order_relaxed);
    }
    try {
        // The future is not needed: the job reports through its record.
        m_executor.submit([this, jobId, handler = std::move(handler)](std::stop_token stop) {
            runJob(jobId, handler, std::move(stop));
        });
    } catch (...) {
        std::lock_guard lock(m_mutex);
        m_records.erase(jobId);
        refuseLocked(QueueRejection::StorageFailure);
        m_submitted.fetch_sub(1, std::memory_order_relaxed);
        throw;
    }
    return jobId;
}

void OperationJobQueue::runJob(std::uint64_t jobId, const Handler& handler, std::stop_token stop) noexcept
{
    // Nothing escapes, so the executor counts every job task as completed;
    // the queue counts the jobs' own failures.
    std::string failure;
    try {
        markRunning(jobId);
        OperationRequest request;
        {
            std::lock_guard lock(m_mutex);
            const auto found = m_records.find(jobId);
            if (found == m_records.end()) {
                return;
            }
            request = found->second.job.request;
        }
        markSucceeded(jobId, handler(request, std::move(stop)));
        return;
    } catch (const std::exception& error) {
        try {
            failure = error.what();
        } catch (...) {
            failure.clear();
        }
    } catch (...) {
        failure = kUnknownJobFailure;
    }
    try {
        markFailed(jobId, std::move(failure));
    } catch (...) {
        // Out of memory while recording the failure: the record stays
        // unfinished rather than the worker ending the process.
    }
}

void OperationJobQueue::markRunning(std::uint64_t jobId)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_records.find(jobId);
    if (found == m_records.end() || found->second.finished) {
        return;
    }
    found->second.job.state = OperationJobState::Running;
    found->second.job.startedTime = monotonicNow();
}

void OperationJobQueue::markSucceeded(std::uint64_t jobId, OperationResult result)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_records.find(jobId);
    if (found == m_records.end() || found->second.finished) {
        return;
    }
    found->second.job.state = OperationJobState::Succeeded;
    found->second.job.result = std::move(result);
    finishLocked(jobId);
    m_completed.fetch_add(1, std::memory_order_relaxed);
    pruneLocked();
}

void OperationJobQueue::markFailed(std::uint64_t jobId, std::string failureText)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_records.find(jobId);
    if (found == m_records.end() || found->second.finished) {
        return;
    }
    OperationJobSnapshot& job = found->second.job;
    job.state = OperationJobState::Failed;
    job.result.statusCode = 500;
    job.result.status = "error";
    job.result.message = failureText;
    job.result.json = kFailedJobJson;
    job.failureText = std::move(failureText);
    finishLocked(jobId);
    m_failed.fetch_add(1, std::memory_order_relaxed);
    pruneLocked();
}

void OperationJobQueue::finishLocked(std::uint64_t jobId)
{
    JobRecord& record = m_records.at(jobId);
    record.job.finishedTime = monotonicNow();
    record.finished = true;
    // Within the capacity reserved at submission.
    m_finishedOrder.push_back(jobId);
}

void OperationJobQueue::pruneLocked()
{
    while (m_finishedOrder.size() > m_retainedLimit) {
        const std::uint64_t oldest = m_finishedOrder.front();
        m_finishedOrder.erase(m_finishedOrder.begin());
        const auto found = m_records.find(oldest);
        if (found != m_records.end() && found->second.finished) {
            m_records.erase(found);
        }
    }
}

std::uint64_t OperationJobQueue::activeLocked() const noexcept
{
    return static_cast<std::uint64_t>(std::count_if(m_records.begin(), m_records.end(),
                                                    [](const auto& entry) { return !entry.second.finished; }));
}

std::optional<OperationJobSnapshot> OperationJobQueue::snapshot(std::uint64_t jobId) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_records.find(jobId);
    if (found == m_records.end()) {
        return std::nullopt;
    }
    return found->second.job;
}

std::vector<OperationJobSnapshot> OperationJobQueue::snapshots() const
{
    std::lock_guard lock(m_mutex);
    std::vector<OperationJobSnapshot> jobs;
    jobs.reserve(m_records.size());
    for (const auto& entry : m_records) {
        jobs.push_back(entry.second.job);
    }
    std::sort(jobs.begin(), jobs.end(),
              [](const OperationJobSnapshot& a, const OperationJobSnapshot& b) { return a.jobId < b.jobId; });
    return jobs;
}

bool OperationJobQueue::forget(std::uint64_t jobId)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_records.find(jobId);
    if (found == m_records.end() || !found->second.finished) {
        return false;
    }
    m_records.erase(found);
    std::erase(m_finishedOrder, jobId);
    return true;
}

void OperationJobQueue::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_accepting = false;
    }
    m_executor.close();
}

OperationJobQueueDiagnostics OperationJobQueue::diagnostics() const
{
    std::lock_guard lock(m_mutex);
    const TaskExecutorDiagnostics executor = m_executor.diagnostics();
    OperationJobQueueDiagnostics result;
    result.submitted = m_submitted.load(std::memory_order_relaxed);
    result.completed = m_completed.load(std::memory_order_relaxed);
    result.failed = m_failed.load(std::memory_order_relaxed);
    result.rejected = m_rejected.load(std::memory_order_relaxed);
    result.active = activeLocked();
    result.retained = m_records.size();
    result.workers = executor.workers;
    result.pending = executor.pending;
    result.accepting = m_accepting;
    result.admission = m_admission;
    return result;
}

} // namespace fenk::core
