// Background operations through the flat interface: the job queue, the
// operation runtime and the runtime's futures. None of them takes a core
// handle or its lock, so a long job such as the storage probe never holds up
// the operator's core.

#include "core/api/core_handle.h"
#include "core/api/operation_api.h"
#include "core/primitives/primitive_diagnostics.h"
#include "core/session/operation_job_queue.h"
#include "core/session/operation_runtime.h"
#include "core/session/operations.h"
#include "core/session/operator_history.h"
#include "core/session/session.h"

#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <utility>

using fenk::core::OperationJobQueue;
using fenk::core::OperationJobSnapshot;
using fenk::core::OperationJobState;
using fenk::core::OperationRequest;
using fenk::core::OperationResult;
using fenk::core::PrimitiveDiagnostics;
using fenk::core::QueueDiagnostics;

using Parameters = std::unordered_map<std::string, std::string>;

struct fenk_operation_job_queue {
    // Touched only by the queue's one worker, one job at a time; each job
    // sees the event as the jobs before it left it.
    fenk::core::Session session;
    fenk::core::OperatorHistory history{fenk::core::kMaxOperatorHistoryActions};
    Parameters parameters;
    // Keeps the first refused parameter until the parameters are cleared.
    PrimitiveDiagnostics parameterDiagnostics{};
    std::string lastError;
    std::optional<OperationJobSnapshot> loadedJob;
    // Last, so that it is destroyed first: its worker finishes while the
    // session and the history its jobs use still exist.
    OperationJobQueue queue{fenk::core::kDefaultOperationJobWorkers, fenk::core::kDefaultOperationJobCapacity,
                            fenk::core::kDefaultOperationJobsRetained};
};

struct fenk_operation_runtime {
    fenk::core::OperationRuntime runtime{fenk::core::OperationHostHandlers{}};
    Parameters parameters;
    PrimitiveDiagnostics parameterDiagnostics{};
    std::string lastError;
};

struct fenk_operation_future {
    // Released once collected, whether it held a result or a failure.
    std::future<OperationResult> state;
    OperationResult result;
    // Any thread may collect; this makes it happen once.
    std::mutex mutex;
    bool collected = false;
};

namespace {

constexpr std::size_t kOperationNameLimitBytes = 128;
constexpr std::size_t kParameterKeyLimitBytes = 128;
constexpr std::size_t kParameterValueLimitBytes = 32768;

constexpr char kInvalidJobQueue[] = "Invalid operation job queue";
constexpr char kInvalidRuntime[] = "Invalid operation runtime";
constexpr char kParameterKeyTooLarge[] = "API parameter key is too large";
constexpr char kParameterValueTooLarge[] = "API parameter value is too large";
constexpr char kParameterBatchRejected[] = "API parameter batch rejected: ";
constexpr char kOperationNameTooLarge[] = "API operation name is too large";
constexpr char kJobQueueClosed[] = "OperationJobQueue is closed";
constexpr char kRuntimeClosed[] = "OperationRuntime is closed";
constexpr char kJobSubmissionFailed[] = "Operation job submission failed";
constexpr char kRuntimeDispatchFailed[] = "Operation runtime dispatch failed";
constexpr char kJobNotFound[] = "Operation job not found";
constexpr char kFailedJobJson[] = R"({"status":"error","message":"Operation job failed"})";
constexpr char kMissingJobJson[] = R"({"status":"missing"})";
constexpr char kQueuedJobJson[] = R"({"status":"queued"})";
constexpr char kRunningJobJson[] = R"({"status":"running"})";
constexpr char kInvalidFuture[] = "Invalid operation future";
constexpr char kInvalidFutureJson[] = R"({"status":"error","message":"Invalid operation future"})";
constexpr char kFailedFuture[] = "Operation future failed";
constexpr char kFailedFutureJson[] = R"({"status":"error","message":"Operation future failed"})";
constexpr char kPendingFutureJson[] = R"({"status":"pending"})";
constexpr int kJobMissing = 4;
constexpr int kActiveStatusCode = 202;

// Shared by the job-queue and runtime handles.
template <typename Handle>
void setParameter(Handle& handle, const char* key, const char* value) noexcept
{
    if (key == nullptr || *key == '\0') {
        return;
    }
    try {
        std::optional<std::string> admittedKey =
            fenk::core::detail::admitted_parameter_string(key, kParameterKeyLimitBytes, handle.parameterDiagnostics);
        if (!admittedKey) {
            handle.lastError = kParameterKeyTooLarge;
            return;
        }
        std::optional<std::string> admittedValue =
            fenk::core::detail::admitted_parameter_string(value, kParameterValueLimitBytes, handle.parameterDiagnostics);
        if (!admittedValue) {
            handle.lastError = kParameterValueTooLarge;
            return;
        }
        handle.parameters.insert_or_assign(std::move(*admittedKey), std::move(*admittedValue));
        if (handle.parameterDiagnostics.rejected == 0) {
            handle.lastError.clear();
        }
    } catch (...) {
    }
}

template <typename Handle>
void clearParameters(Handle& handle) noexcept
{
    handle.parameters.clear();
    handle.parameterDiagnostics = PrimitiveDiagnostics{};
}

// The checks a submission and a dispatch share after their handle's own
// closed check: a refused parameter, then the name. The refusal text, or
// nothing when the request may be built.
template <typename Handle>
std::optional<std::string> refusedBeforeRequest(const Handle& handle, const char* name)
{
    if (handle.parameterDiagnostics.rejected != 0) {
        return kParameterBatchRejected + fenk::core::primitiveDiagnosticsJson(handle.parameterDiagnostics);
    }
    if (!fenk::core::detail::bounded_c_string(name, kOperationNameLimitBytes)) {
        return std::string(kOperationNameTooLarge);
    }
    return std::nullopt;
}

// Moves the staged parameters into the request, so that one caller's
// parameters never reach the next submission.
template <typename Handle>
OperationRequest takeRequest(Handle& handle, const char* name)
{
    OperationRequest request;
    request.name = name;
    request.parameters = std::move(handle.parameters);
    clearParameters(handle);
    return request;
}

std::uint64_t rejectionCount(const QueueDiagnostics& admission, int kind) noexcept
{
    if (kind < 1 || kind >= static_cast<int>(fenk::core::kQueueRejectionKinds)) {
        return 0;
    }
    return admission.rejections[static_cast<std::size_t>(kind)];
}

template <typename Result, typename Read>
Result queueDiagnostic(fenk_operation_job_queue* queue, Result neutral, Read&& read) noexcept
{
    if (queue == nullptr) {
        return neutral;
    }
    try {
        return read(queue->queue.diagnostics());
    } catch (...) {
        return neutral;
    }
}

template <typename Result, typename Read>
Result runtimeDiagnostic(fenk_operation_runtime* runtime, Result neutral, Read&& read) noexcept
{
    if (runtime == nullptr) {
        return neutral;
    }
    try {
        return read(runtime->runtime.diagnostics());
    } catch (...) {
        return neutral;
    }
}

fenk::core::OperationPriority operation_priority_from_int(int value) noexcept
{
    if (value < 0 || value > 3) {
        return fenk::core::OperationPriority::High;
    }
    return static_cast<fenk::core::OperationPriority>(value);
}

int operation_job_state_to_int(OperationJobState state) noexcept
{
    const auto value = static_cast<int>(state);
    return value >= 0 && value <= kJobMissing ? value : kJobMissing;
}

const OperationJobSnapshot* current_job_snapshot(const fenk_operation_job_queue* queue) noexcept
{
    if (queue == nullptr || !queue->loadedJob) {
        return nullptr;
    }
    return &*queue->loadedJob;
}

bool jobActive(const OperationJobSnapshot& job) noexcept
{
    return job.state == OperationJobState::Queued || job.state == OperationJobState::Running;
}

// 1 once the result is in the handle, 0 while it is not there yet (without
// waiting). A failure held by the state, or a state already released by such
// a failure, is thrown to the getter.
int collect_operation_future(fenk_operation_future& future, bool wait)
{
    std::lock_guard lock(future.mutex);
    if (future.collected) {
        return 1;
    }
    if (!future.state.valid()) {
        throw std::future_error(std::future_errc::no_state);
    }
    if (wait) {
        future.state.wait();
    } else if (future.state.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return 0;
    }
    // get() releases the state, also when it throws.
    future.result = future.state.get();
    future.collected = true;
    return 1;
}

// The text of the column that applies: null handle, not ready, collected,
// collection failed.
template <typename Read>
const char* futureText(fenk_operation_future* future, const char* invalid, const char* pending,
                       const char* failed, Read&& read) noexcept
{
    if (future == nullptr) {
        return invalid;
    }
    try {
        if (collect_operation_future(*future, false) == 0) {
            return pending;
        }
        return read(future->result);
    } catch (...) {
        return failed;
    }
}

} // namespace

extern "C" {

fenk_operation_job_queue* fenk_operation_job_queue_create(void)
{
    try {
        return new fenk_operation_job_queue();
    } catch (...) {
        return nullptr;
    }
}

void fenk_operation_job_queue_destroy(fenk_operation_job_queue* queue)
{
    delete queue;
}

void fenk_operation_job_queue_close(fenk_operation_job_queue* queue)
{
    if (queue == nullptr) {
        return;
    }
    try {
        queue->queue.close();
    } catch (...) {
    }
}

const char* fenk_operation_job_queue_last_error(fenk_operation_job_queue* queue)
{
    return queue == nullptr ? kInvalidJobQueue : queue->lastError.c_str();
}

void fenk_operation_job_queue_params_clear(fenk_operation_job_queue* queue)
{
    if (queue != nullptr) {
        clearParameters(*queue);
    }
}

void fenk_operation_job_queue_param_set(fenk_operation_job_queue* queue, const char* key, const char* value)
{
    if (queue != nullptr) {
        setParameter(*queue, key, value);
    }
}

uint64_t fenk_operation_job_submit(fenk_operation_job_queue* queue, const char* name)
{
    if (queue == nullptr || name == nullptr || *name == '\0') {
        return 0;
    }
    try {
        if (!queue->queue.diagnostics().accepting) {
            queue->lastError = kJobQueueClosed;
            return 0;
        }
        if (std::optional<std::string> refusal = refusedBeforeRequest(*queue, name)) {
            queue->lastError = std::move(*refusal);
            return 0;
        }
        fenk::core::Session* session = &queue->session;
        fenk::core::OperatorHistory* history = &queue->history;
        // The queue's one worker runs one job at a time, so the private
        // session is never used by two jobs at once.
        auto handler = [session, history](const OperationRequest& request, std::stop_token) {
            return fenk::core::dispatchCoreOperation(*session, history, request);
        };
        const std::uint64_t jobId = queue->queue.submit(takeRequest(*queue, name), handler);
        queue->lastError.clear();
        return jobId;
    } catch (const std::exception& error) {
        try {
            queue->lastError = error.what();
        } catch (...) {
        }
    } catch (...) {
        try {
            queue->lastError = kJobSubmissionFailed;
        } catch (...) {
        }
    }
    return 0;
}

int fenk_operation_job_snapshot(fenk_operation_job_queue* queue, uint64_t jobId)
{
    if (queue == nullptr || jobId == 0) {
        return 0;
    }
    try {
        std::optional<OperationJobSnapshot> job = queue->queue.snapshot(jobId);
        if (!job) {
            queue->loadedJob.reset();
            queue->lastError = kJobNotFound;
            return 0;
        }
        queue->loadedJob = std::move(job);
        queue->lastError.clear();
        return 1;
    } catch (...) {
        return 0;
    }
}

int fenk_operation_job_forget(fenk_operation_job_queue* queue, uint64_t jobId)
{
    if (queue == nullptr || jobId == 0) {
        return 0;
    }
    try {
        if (!queue->queue.forget(jobId)) {
            return 0;
        }
    } catch (...) {
        return 0;
    }
    if (queue->loadedJob && queue->loadedJob->jobId == jobId) {
        queue->loadedJob.reset();
    }
    return 1;
}

int fenk_operation_job_state(fenk_operation_job_queue* queue)
{
    const OperationJobSnapshot* job = current_job_snapshot(queue);
    return job == nullptr ? kJobMissing : operation_job_state_to_int(job->state);
}

uint64_t fenk_operation_job_id(fenk_operation_job_queue* queue)
{
    const OperationJobSnapshot* job = current_job_snapshot(queue);
    return job == nullptr ? 0 : job->jobId;
}

int fenk_operation_job_status_code(fenk_operation_job_queue* queue)
{
    const OperationJobSnapshot* job = current_job_snapshot(queue);
    if (job == nullptr) {
        return 404;
    }
    return jobActive(*job) ? kActiveStatusCode : job->result.statusCode;
}

const char* fenk_operation_job_status(fenk_operation_job_queue* queue)
{
    const OperationJobSnapshot* job = current_job_snapshot(queue);
    if (job == nullptr) {
        return "missing";
    }
    switch (job->state) {
    case OperationJobState::Queued:
        return "queued";
    case OperationJobState::Running:
        return "running";
    default:
        return job->result.status.c_str();
    }
}

const char* fenk_operation_job_message(fenk_operation_job_queue* queue)
{
    const OperationJobSnapshot* job = current_job_snapshot(queue);
    if (job == nullptr) {
        return kJobNotFound;
    }
    if (job->state == OperationJobState::Failed && !job->failureText.empty()) {
        return job->failureText.c_str();
    }
    return job->result.message.c_str();
}

const char* fenk_operation_job_result_json(fenk_operation_job_queue* queue)
{
    const OperationJobSnapshot* job = current_job_snapshot(queue);
    if (job == nullptr) {
        return kMissingJobJson;
    }
    switch (job->state) {
    case OperationJobState::Queued:
        return kQueuedJobJson;
    case OperationJobState::Running:
        return kRunningJobJson;
    case OperationJobState::Failed:
        return job->result.json.empty() ? kFailedJobJson : job->result.json.c_str();
    default:
        return job->result.json.c_str();
    }
}

const char* fenk_operation_job_operation(fenk_operation_job_queue* queue)
{
    const OperationJobSnapshot* job = current_job_snapshot(queue);
    if (job == nullptr) {
        return fenk::core::detail::kNeutralText;
    }
    try {
        return fenk::core::detail::store_core_string(job->request.name);
    } catch (...) {
        return fenk::core::detail::kNeutralText;
    }
}

uint64_t fenk_operation_job_queue_submitted(fenk_operation_job_queue* queue)
{
    return queueDiagnostic(queue, uint64_t{0}, [](const auto& d) { return d.submitted; });
}

uint64_t fenk_operation_job_queue_completed(fenk_operation_job_queue* queue)
{
    return queueDiagnostic(queue, uint64_t{0}, [](const auto& d) { return d.completed; });
}

uint64_t fenk_operation_job_queue_failed(fenk_operation_job_queue* queue)
{
    return queueDiagnostic(queue, uint64_t{0}, [](const auto& d) { return d.failed; });
}

uint64_t fenk_operation_job_queue_rejected(fenk_operation_job_queue* queue)
{
    return queueDiagnostic(queue, uint64_t{0}, [](const auto& d) { return d.rejected; });
}

uint64_t fenk_operation_job_queue_active(fenk_operation_job_queue* queue)
{
    return queueDiagnostic(queue, uint64_t{0}, [](const auto& d) { return d.active; });
}

uint64_t fenk_operation_job_queue_retained(fenk_operation_job_queue* queue)
{
    return queueDiagnostic(queue, uint64_t{0}, [](const auto& d) { return d.retained; });
}

uint64_t fenk_operation_job_queue_workers(fenk_operation_job_queue* queue)
{
    return queueDiagnostic(queue, uint64_t{0}, [](const auto& d) { return d.workers; });
}

uint64_t fenk_operation_job_queue_pending(fenk_operation_job_queue* queue)
{
    return queueDiagnostic(queue, uint64_t{0}, [](const auto& d) { return d.pending; });
}

int fenk_operation_job_queue_accepting_jobs(fenk_operation_job_queue* queue)
{
    return queueDiagnostic(queue, 0, [](const auto& d) { return d.accepting ? 1 : 0; });
}

uint64_t fenk_operation_job_queue_rejection_count(fenk_operation_job_queue* queue, int kind)
{
    return queueDiagnostic(queue, uint64_t{0}, [kind](const auto& d) { return rejectionCount(d.admission, kind); });
}

uint64_t fenk_operation_job_queue_high_water(fenk_operation_job_queue* queue)
{
    return queueDiagnostic(queue, uint64_t{0}, [](const auto& d) { return d.admission.highWater; });
}

int fenk_operation_job_queue_last_rejection(fenk_operation_job_queue* queue)
{
    return queueDiagnostic(queue, 0, [](const auto& d) { return static_cast<int>(d.admission.lastRejection); });
}

fenk_operation_runtime* fenk_operation_runtime_create(void)
{
    try {
        return new fenk_operation_runtime();
    } catch (...) {
        return nullptr;
    }
}

void fenk_operation_runtime_destroy(fenk_operation_runtime* runtime)
{
    delete runtime;
}

void fenk_operation_runtime_close(fenk_operation_runtime* runtime)
{
    if (runtime == nullptr) {
        return;
    }
    try {
        runtime->runtime.close();
    } catch (...) {
    }
}

const char* fenk_operation_runtime_last_error(fenk_operation_runtime* runtime)
{
    return runtime == nullptr ? kInvalidRuntime : runtime->lastError.c_str();
}

void fenk_operation_runtime_params_clear(fenk_operation_runtime* runtime)
{
    if (runtime != nullptr) {
        clearParameters(*runtime);
    }
}

void fenk_operation_runtime_param_set(fenk_operation_runtime* runtime, const char* key, const char* value)
{
    if (runtime != nullptr) {
        setParameter(*runtime, key, value);
    }
}

fenk_operation_future* fenk_operation_runtime_dispatch(fenk_operation_runtime* runtime, const char* name,
                                                       int priority)
{
    if (runtime == nullptr || name == nullptr || *name == '\0') {
        return nullptr;
    }
    try {
        if (!runtime->runtime.diagnostics().accepting) {
            runtime->lastError = kRuntimeClosed;
            return nullptr;
        }
        if (std::optional<std::string> refusal = refusedBeforeRequest(*runtime, name)) {
            runtime->lastError = std::move(*refusal);
            return nullptr;
        }
        auto future = std::make_unique<fenk_operation_future>();
        future->state =
            runtime->runtime.submit(takeRequest(*runtime, name), operation_priority_from_int(priority));
        runtime->lastError.clear();
        return future.release();
    } catch (const std::exception& error) {
        try {
            runtime->lastError = error.what();
        } catch (...) {
        }
    } catch (...) {
        try {
            runtime->lastError = kRuntimeDispatchFailed;
        } catch (...) {
        }
    }
    return nullptr;
}

uint64_t fenk_operation_runtime_submitted(fenk_operation_runtime* runtime)
{
    return runtimeDiagnostic(runtime, uint64_t{0}, [](const auto& d) { return d.submitted; });
}

uint64_t fenk_operation_runtime_completed(fenk_operation_runtime* runtime)
{
    return runtimeDiagnostic(runtime, uint64_t{0}, [](const auto& d) { return d.completed; });
}

uint64_t fenk_operation_runtime_failed(fenk_operation_runtime* runtime)
{
    return runtimeDiagnostic(runtime, uint64_t{0}, [](const auto& d) { return d.failed; });
}

uint64_t fenk_operation_runtime_pending(fenk_operation_runtime* runtime)
{
    return runtimeDiagnostic(runtime, uint64_t{0}, [](const auto& d) { return d.pending; });
}

uint64_t fenk_operation_runtime_generation(fenk_operation_runtime* runtime)
{
    return runtimeDiagnostic(runtime, uint64_t{0}, [](const auto& d) { return d.generation; });
}

int fenk_operation_runtime_accepting_requests(fenk_operation_runtime* runtime)
{
    return runtimeDiagnostic(runtime, 0, [](const auto& d) { return d.accepting ? 1 : 0; });
}

uint64_t fenk_operation_runtime_rejection_count(fenk_operation_runtime* runtime, int kind)
{
    return runtimeDiagnostic(runtime, uint64_t{0},
                             [kind](const auto& d) { return rejectionCount(d.admission, kind); });
}

uint64_t fenk_operation_runtime_high_water(fenk_operation_runtime* runtime)
{
    return runtimeDiagnostic(runtime, uint64_t{0}, [](const auto& d) { return d.admission.highWater; });
}

int fenk_operation_runtime_last_rejection(fenk_operation_runtime* runtime)
{
    return runtimeDiagnostic(runtime, 0, [](const auto& d) { return static_cast<int>(d.admission.lastRejection); });
}

int fenk_operation_future_ready(fenk_operation_future* future)
{
    if (future == nullptr) {
        return 0;
    }
    try {
        return collect_operation_future(*future, false);
    } catch (...) {
        return 0;
    }
}

int fenk_operation_future_wait(fenk_operation_future* future)
{
    if (future == nullptr) {
        return 0;
    }
    try {
        return collect_operation_future(*future, true);
    } catch (...) {
        return 0;
    }
}

int fenk_operation_future_status_code(fenk_operation_future* future)
{
    if (future == nullptr) {
        return 500;
    }
    try {
        if (collect_operation_future(*future, false) == 0) {
            return kActiveStatusCode;
        }
        return future->result.statusCode;
    } catch (...) {
        return 500;
    }
}

const char* fenk_operation_future_status(fenk_operation_future* future)
{
    return futureText(future, "error", "pending", "error",
                      [](const OperationResult& result) { return result.status.c_str(); });
}

const char* fenk_operation_future_message(fenk_operation_future* future)
{
    return futureText(future, kInvalidFuture, fenk::core::detail::kNeutralText, kFailedFuture,
                      [](const OperationResult& result) { return result.message.c_str(); });
}

const char* fenk_operation_future_result_json(fenk_operation_future* future)
{
    return futureText(future, kInvalidFutureJson, kPendingFutureJson, kFailedFutureJson,
                      [](const OperationResult& result) { return result.json.c_str(); });
}

void fenk_operation_future_destroy(fenk_operation_future* future)
{
    delete future;
}

} // extern "C"
