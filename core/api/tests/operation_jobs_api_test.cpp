// The job queue, runtime and future handles of the flat interface, driven as
// the application drives them: parameters staged, a name submitted, the job
// polled by number. Every job runs the real dispatcher on the handle's own
// event; a storage probe on a private folder keeps the worker busy where a
// test needs a job that is still queued or running. Built into the threaded
// test program, so it also runs under ThreadSanitizer.

#include "core/api/fenk_api.h"
#include "core/primitives/primitive_diagnostics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>

namespace {

using namespace std::chrono_literals;

class Folder {
public:
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fenk-jobs-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = pattern;
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

struct QueueDeleter {
    void operator()(fenk_operation_job_queue* queue) const { fenk_operation_job_queue_destroy(queue); }
};
struct RuntimeDeleter {
    void operator()(fenk_operation_runtime* runtime) const { fenk_operation_runtime_destroy(runtime); }
};
struct FutureDeleter {
    void operator()(fenk_operation_future* future) const { fenk_operation_future_destroy(future); }
};
using Queue = std::unique_ptr<fenk_operation_job_queue, QueueDeleter>;
using Runtime = std::unique_ptr<fenk_operation_runtime, RuntimeDeleter>;
using Future = std::unique_ptr<fenk_operation_future, FutureDeleter>;

Queue makeQueue()
{
    Queue queue(fenk_operation_job_queue_create());
    if (!queue) {
        throw std::runtime_error("no job queue");
    }
    return queue;
}

Runtime makeRuntime()
{
    Runtime runtime(fenk_operation_runtime_create());
    if (!runtime) {
        throw std::runtime_error("no runtime");
    }
    return runtime;
}

// Parameters of a probe of `folder`, for either handle.
template <typename Handle, typename Set>
void stageProbe(Handle* handle, Set set, const Folder& folder, const char* writeBytes, const char* blockBytes)
{
    set(handle, "targetDirectory", folder.path().string().c_str());
    set(handle, "diagnosticsDirectory", (folder.path() / "diagnostics").string().c_str());
    set(handle, "writeBytes", writeBytes);
    set(handle, "blockBytes", blockBytes);
}

// A probe that writes and reads back 32 MiB with a data sync: long enough
// that what is submitted right behind it is still queued when looked at.
std::uint64_t submitSlowProbe(fenk_operation_job_queue* queue, const Folder& folder)
{
    stageProbe(queue, fenk_operation_job_queue_param_set, folder, "33554432", "1048576");
    return fenk_operation_job_submit(queue, "performance_probe");
}

fenk_operation_future* dispatchSlowProbe(fenk_operation_runtime* runtime, const Folder& folder)
{
    stageProbe(runtime, fenk_operation_runtime_param_set, folder, "33554432", "1048576");
    return fenk_operation_runtime_dispatch(runtime, "performance_probe", 0);
}

// Loads the job until it is in `state` or past it; fails after a minute.
bool loadUntil(fenk_operation_job_queue* queue, std::uint64_t jobId, int state)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fenk_operation_job_snapshot(queue, jobId) == 1 && fenk_operation_job_state(queue) >= state) {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    ADD_FAILURE() << "job " << jobId << " did not reach state " << state;
    return false;
}

bool loadFinished(fenk_operation_job_queue* queue, std::uint64_t jobId)
{
    return loadUntil(queue, jobId, 2);
}

void waitIdle(fenk_operation_job_queue* queue)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (fenk_operation_job_queue_active(queue) != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(fenk_operation_job_queue_active(queue), 0u);
}

// The diagnostics document of a batch whose first refusal was a text of
// `length` bytes over `limit`.
std::string refusedBatch(std::uint64_t length, std::uint64_t limit)
{
    fenk::core::PrimitiveDiagnostics diagnostics{};
    diagnostics.rejected = 1;
    diagnostics.byTarget[static_cast<std::size_t>(fenk::core::PrimitiveTarget::CommandBytes) - 1] = 1;
    diagnostics.first.target = static_cast<std::uint32_t>(fenk::core::PrimitiveTarget::CommandBytes);
    diagnostics.first.reason = static_cast<std::uint32_t>(fenk::core::PrimitiveReason::TooLarge);
    diagnostics.first.length = length;
    diagnostics.first.expected = limit;
    diagnostics.first.actual = length;
    return "API parameter batch rejected: " + fenk::core::primitiveDiagnosticsJson(diagnostics);
}

TEST(OperationJobApi, NullHandlesGiveTheNeutralAnswers)
{
    EXPECT_STREQ(fenk_operation_job_queue_last_error(nullptr), "Invalid operation job queue");
    EXPECT_EQ(fenk_operation_job_submit(nullptr, "state"), 0u);
    EXPECT_EQ(fenk_operation_job_snapshot(nullptr, 1), 0);
    EXPECT_EQ(fenk_operation_job_forget(nullptr, 1), 0);
    EXPECT_EQ(fenk_operation_job_state(nullptr), 4);
    EXPECT_EQ(fenk_operation_job_id(nullptr), 0u);
    EXPECT_EQ(fenk_operation_job_status_code(nullptr), 404);
    EXPECT_STREQ(fenk_operation_job_status(nullptr), "missing");
    EXPECT_STREQ(fenk_operation_job_message(nullptr), "Operation job not found");
    EXPECT_STREQ(fenk_operation_job_result_json(nullptr), R"({"status":"missing"})");
    EXPECT_STREQ(fenk_operation_job_operation(nullptr), "");
    EXPECT_EQ(fenk_operation_job_queue_submitted(nullptr), 0u);
    EXPECT_EQ(fenk_operation_job_queue_workers(nullptr), 0u);
    EXPECT_EQ(fenk_operation_job_queue_accepting_jobs(nullptr), 0);
    EXPECT_EQ(fenk_operation_job_queue_rejection_count(nullptr, 3), 0u);
    EXPECT_EQ(fenk_operation_job_queue_last_rejection(nullptr), 0);
    fenk_operation_job_queue_param_set(nullptr, "key", "value");
    fenk_operation_job_queue_params_clear(nullptr);
    fenk_operation_job_queue_close(nullptr);
    fenk_operation_job_queue_destroy(nullptr);

    EXPECT_STREQ(fenk_operation_runtime_last_error(nullptr), "Invalid operation runtime");
    EXPECT_EQ(fenk_operation_runtime_dispatch(nullptr, "state", 0), nullptr);
    EXPECT_EQ(fenk_operation_runtime_submitted(nullptr), 0u);
    EXPECT_EQ(fenk_operation_runtime_accepting_requests(nullptr), 0);
    EXPECT_EQ(fenk_operation_runtime_high_water(nullptr), 0u);
    fenk_operation_runtime_param_set(nullptr, "key", "value");
    fenk_operation_runtime_params_clear(nullptr);
    fenk_operation_runtime_close(nullptr);
    fenk_operation_runtime_destroy(nullptr);

    EXPECT_EQ(fenk_operation_future_ready(nullptr), 0);
    EXPECT_EQ(fenk_operation_future_wait(nullptr), 0);
    EXPECT_EQ(fenk_operation_future_status_code(nullptr), 500);
    EXPECT_STREQ(fenk_operation_future_status(nullptr), "error");
    EXPECT_STREQ(fenk_operation_future_message(nullptr), "Invalid operation future");
    EXPECT_STREQ(fenk_operation_future_result_json(nullptr),
                 R"({"status":"error","message":"Invalid operation future"})");
    fenk_operation_future_destroy(nullptr);
}

TEST(OperationJobApi, NewQueueHasNoJobLoadedAndOneAcceptingWorker)
{
    Queue queue = makeQueue();
    EXPECT_EQ(fenk_operation_job_state(queue.get()), 4);
    EXPECT_EQ(fenk_operation_job_status_code(queue.get()), 404);
    EXPECT_STREQ(fenk_operation_job_status(queue.get()), "missing");
    EXPECT_STREQ(fenk_operation_job_result_json(queue.get()), R"({"status":"missing"})");
    EXPECT_STREQ(fenk_operation_job_queue_last_error(queue.get()), "");
    EXPECT_EQ(fenk_operation_job_queue_workers(queue.get()), 1u);
    EXPECT_EQ(fenk_operation_job_queue_accepting_jobs(queue.get()), 1);
    EXPECT_EQ(fenk_operation_job_queue_retained(queue.get()), 0u);
    EXPECT_EQ(fenk_operation_job_queue_high_water(queue.get()), 0u);
}

TEST(OperationJobApi, JobOfAnUnknownOperationSucceedsWithTheDispatchersAnswer)
{
    Queue queue = makeQueue();
    const std::uint64_t id = fenk_operation_job_submit(queue.get(), "no_such_operation");
    EXPECT_EQ(id, 1u);
    ASSERT_TRUE(loadFinished(queue.get(), id));
    EXPECT_EQ(fenk_operation_job_state(queue.get()), 2);
    EXPECT_EQ(fenk_operation_job_id(queue.get()), 1u);
    EXPECT_EQ(fenk_operation_job_status_code(queue.get()), 404);
    EXPECT_STREQ(fenk_operation_job_status(queue.get()), "error");
    EXPECT_STREQ(fenk_operation_job_message(queue.get()), "Unknown operation: no_such_operation");
    EXPECT_NE(std::string(fenk_operation_job_result_json(queue.get())).find("Unknown operation: no_such_operation"),
              std::string::npos);
    EXPECT_STREQ(fenk_operation_job_operation(queue.get()), "no_such_operation");
    EXPECT_EQ(fenk_operation_job_queue_completed(queue.get()), 1u);
    EXPECT_EQ(fenk_operation_job_queue_failed(queue.get()), 0u);
}

TEST(OperationJobApi, SubmissionNamesAreBoundedAndEmptyOnesIgnored)
{
    constexpr char kEarlier[] = "API parameter key is too large";
    struct Case {
        const char* name;
        std::optional<std::string> operation;
        std::uint64_t id;
        const char* lastError;
    };
    const Case cases[] = {
        {"a null name is ignored", std::nullopt, 0, kEarlier},
        {"an empty name is ignored", std::string(), 0, kEarlier},
        {"a name of 129 bytes is too large", std::string(129, 'n'), 0, "API operation name is too large"},
        {"a name of 128 bytes is submitted and clears the error", std::string(128, 'n'), 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Queue queue = makeQueue();
        // A refused key leaves a last error that clearing the batch keeps.
        fenk_operation_job_queue_param_set(queue.get(), std::string(129, 'k').c_str(), "v");
        fenk_operation_job_queue_params_clear(queue.get());
        ASSERT_STREQ(fenk_operation_job_queue_last_error(queue.get()), kEarlier);

        EXPECT_EQ(fenk_operation_job_submit(queue.get(), c.operation ? c.operation->c_str() : nullptr), c.id);
        EXPECT_STREQ(fenk_operation_job_queue_last_error(queue.get()), c.lastError);
        EXPECT_EQ(fenk_operation_job_queue_submitted(queue.get()), c.id);
        // Refusals of the handle's own checks never reach the queue.
        EXPECT_EQ(fenk_operation_job_queue_rejected(queue.get()), 0u);
    }
}

TEST(OperationJobApi, RefusedParameterBlocksEverySubmissionUntilCleared)
{
    struct Case {
        const char* name;
        std::string key;
        std::string value;
        const char* setError;
        std::string submitError;
    };
    const Case cases[] = {
        {"a key of 129 bytes", std::string(129, 'k'), "v", "API parameter key is too large", refusedBatch(129, 128)},
        {"a value of 32769 bytes", "key", std::string(32769, 'v'), "API parameter value is too large",
         refusedBatch(32769, 32768)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Queue queue = makeQueue();
        fenk_operation_job_queue_param_set(queue.get(), c.key.c_str(), c.value.c_str());
        EXPECT_STREQ(fenk_operation_job_queue_last_error(queue.get()), c.setError);
        EXPECT_EQ(fenk_operation_job_submit(queue.get(), "state"), 0u);
        EXPECT_EQ(fenk_operation_job_queue_last_error(queue.get()), c.submitError);

        // A valid parameter afterwards neither clears the error nor the
        // refusal; only clearing the batch does.
        fenk_operation_job_queue_param_set(queue.get(), "limit", "5");
        EXPECT_EQ(fenk_operation_job_queue_last_error(queue.get()), c.submitError);
        EXPECT_EQ(fenk_operation_job_submit(queue.get(), "state"), 0u);
        fenk_operation_job_queue_params_clear(queue.get());
        EXPECT_EQ(fenk_operation_job_submit(queue.get(), "state"), 1u);
        EXPECT_STREQ(fenk_operation_job_queue_last_error(queue.get()), "");
    }
}

TEST(OperationJobApi, ParametersAtTheirLimitsAreStaged)
{
    Queue queue = makeQueue();
    fenk_operation_job_queue_param_set(queue.get(), std::string(128, 'k').c_str(), std::string(32768, 'v').c_str());
    fenk_operation_job_queue_param_set(queue.get(), "empty", nullptr);
    fenk_operation_job_queue_param_set(queue.get(), "", "ignored");
    fenk_operation_job_queue_param_set(queue.get(), nullptr, "ignored");
    EXPECT_STREQ(fenk_operation_job_queue_last_error(queue.get()), "");
    const std::uint64_t id = fenk_operation_job_submit(queue.get(), "state");
    ASSERT_EQ(id, 1u);
    ASSERT_TRUE(loadFinished(queue.get(), id));
    EXPECT_EQ(fenk_operation_job_status_code(queue.get()), 200);
}

TEST(OperationJobApi, StagedParametersGoWithTheirJobAndNeverReachTheNext)
{
    Queue queue = makeQueue();
    fenk_operation_job_queue_param_set(queue.get(), "name", "Ana");
    const std::uint64_t named = fenk_operation_job_submit(queue.get(), "add_singer");
    // Nothing staged for this one: it must not add Ana a second time.
    const std::uint64_t unnamed = fenk_operation_job_submit(queue.get(), "add_singer");
    const std::uint64_t state = fenk_operation_job_submit(queue.get(), "state");

    ASSERT_TRUE(loadFinished(queue.get(), named));
    EXPECT_EQ(fenk_operation_job_status_code(queue.get()), 200) << fenk_operation_job_result_json(queue.get());
    ASSERT_TRUE(loadFinished(queue.get(), unnamed));
    EXPECT_EQ(fenk_operation_job_status_code(queue.get()), 400);
    EXPECT_STREQ(fenk_operation_job_message(queue.get()), "Missing parameter: name");
    ASSERT_TRUE(loadFinished(queue.get(), state));
    const std::string report = fenk_operation_job_result_json(queue.get());
    EXPECT_NE(report.find(R"("singers":[{"id":1,"name":"Ana"}])"), std::string::npos) << report;

    // Jobs of another queue see an event of their own.
    Queue other = makeQueue();
    const std::uint64_t otherState = fenk_operation_job_submit(other.get(), "state");
    ASSERT_TRUE(loadFinished(other.get(), otherState));
    const std::string otherReport = fenk_operation_job_result_json(other.get());
    EXPECT_NE(otherReport.find(R"("singers":[])"), std::string::npos) << otherReport;
}

TEST(OperationJobApi, ClosedQueueRefusesNewJobs)
{
    Queue queue = makeQueue();
    const std::uint64_t before = fenk_operation_job_submit(queue.get(), "state");
    fenk_operation_job_queue_close(queue.get());
    EXPECT_EQ(fenk_operation_job_queue_accepting_jobs(queue.get()), 0);
    EXPECT_EQ(fenk_operation_job_submit(queue.get(), "state"), 0u);
    EXPECT_STREQ(fenk_operation_job_queue_last_error(queue.get()), "OperationJobQueue is closed");
    // The job accepted before the close still runs and stays readable.
    ASSERT_TRUE(loadFinished(queue.get(), before));
    EXPECT_EQ(fenk_operation_job_status_code(queue.get()), 200);
}

TEST(OperationJobApi, NinthJobIsRefusedWhileEightAreActive)
{
    Folder folder;
    Queue queue = makeQueue();
    const std::uint64_t probe = submitSlowProbe(queue.get(), folder);
    ASSERT_EQ(probe, 1u);
    std::uint64_t last = 0;
    for (int i = 0; i < 7; ++i) {
        last = fenk_operation_job_submit(queue.get(), "state");
    }
    EXPECT_EQ(last, 8u);
    EXPECT_EQ(fenk_operation_job_submit(queue.get(), "state"), 0u);
    EXPECT_STREQ(fenk_operation_job_queue_last_error(queue.get()), "OperationJobQueue is full");
    EXPECT_EQ(fenk_operation_job_queue_active(queue.get()), 8u);
    EXPECT_EQ(fenk_operation_job_queue_rejected(queue.get()), 1u);
    EXPECT_EQ(fenk_operation_job_queue_rejection_count(queue.get(), 3), 1u);
    EXPECT_EQ(fenk_operation_job_queue_rejection_count(queue.get(), 0), 0u);
    EXPECT_EQ(fenk_operation_job_queue_rejection_count(queue.get(), 7), 0u);
    EXPECT_EQ(fenk_operation_job_queue_last_rejection(queue.get()), 3);
    EXPECT_EQ(fenk_operation_job_queue_high_water(queue.get()), 8u);
    EXPECT_EQ(fenk_operation_job_queue_submitted(queue.get()), 8u);

    // The last one waits behind the probe.
    ASSERT_EQ(fenk_operation_job_snapshot(queue.get(), last), 1);
    EXPECT_EQ(fenk_operation_job_state(queue.get()), 0);
    EXPECT_EQ(fenk_operation_job_status_code(queue.get()), 202);
    EXPECT_STREQ(fenk_operation_job_status(queue.get()), "queued");
    EXPECT_STREQ(fenk_operation_job_message(queue.get()), "");
    EXPECT_STREQ(fenk_operation_job_result_json(queue.get()), R"({"status":"queued"})");
    EXPECT_STREQ(fenk_operation_job_operation(queue.get()), "state");

    waitIdle(queue.get());
    EXPECT_EQ(fenk_operation_job_queue_completed(queue.get()), 8u);
    EXPECT_EQ(fenk_operation_job_queue_retained(queue.get()), 8u);
    EXPECT_EQ(fenk_operation_job_queue_pending(queue.get()), 0u);
    EXPECT_EQ(fenk_operation_job_submit(queue.get(), "state"), 9u);
}

TEST(OperationJobApi, RunningJobCannotBeForgottenAndAForgottenJobIsUnloaded)
{
    Folder folder;
    Queue queue = makeQueue();
    const std::uint64_t probe = submitSlowProbe(queue.get(), folder);
    ASSERT_TRUE(loadUntil(queue.get(), probe, 1));
    ASSERT_EQ(fenk_operation_job_state(queue.get()), 1) << "the probe finished before it was seen running";
    EXPECT_EQ(fenk_operation_job_status_code(queue.get()), 202);
    EXPECT_STREQ(fenk_operation_job_status(queue.get()), "running");
    EXPECT_STREQ(fenk_operation_job_result_json(queue.get()), R"({"status":"running"})");
    EXPECT_EQ(fenk_operation_job_forget(queue.get(), probe), 0);
    EXPECT_EQ(fenk_operation_job_forget(queue.get(), 0), 0);
    EXPECT_EQ(fenk_operation_job_forget(queue.get(), 42), 0);

    ASSERT_TRUE(loadFinished(queue.get(), probe));
    EXPECT_EQ(fenk_operation_job_state(queue.get()), 2);
    EXPECT_EQ(fenk_operation_job_forget(queue.get(), probe), 1);
    EXPECT_EQ(fenk_operation_job_state(queue.get()), 4);
    EXPECT_STREQ(fenk_operation_job_status(queue.get()), "missing");
    EXPECT_STREQ(fenk_operation_job_message(queue.get()), "Operation job not found");
    EXPECT_EQ(fenk_operation_job_forget(queue.get(), probe), 0);
    EXPECT_EQ(fenk_operation_job_queue_retained(queue.get()), 0u);

    EXPECT_EQ(fenk_operation_job_snapshot(queue.get(), probe), 0);
    EXPECT_STREQ(fenk_operation_job_queue_last_error(queue.get()), "Operation job not found");
    EXPECT_EQ(fenk_operation_job_snapshot(queue.get(), 0), 0);
}

TEST(OperationJobApi, FailedSnapshotUnloadsTheLoadedJob)
{
    Queue queue = makeQueue();
    const std::uint64_t id = fenk_operation_job_submit(queue.get(), "state");
    ASSERT_TRUE(loadFinished(queue.get(), id));
    EXPECT_EQ(fenk_operation_job_state(queue.get()), 2);
    EXPECT_EQ(fenk_operation_job_snapshot(queue.get(), id + 1), 0);
    EXPECT_EQ(fenk_operation_job_state(queue.get()), 4);
    EXPECT_EQ(fenk_operation_job_id(queue.get()), 0u);
    EXPECT_STREQ(fenk_operation_job_operation(queue.get()), "");
    // Loading again clears the error.
    EXPECT_EQ(fenk_operation_job_snapshot(queue.get(), id), 1);
    EXPECT_STREQ(fenk_operation_job_queue_last_error(queue.get()), "");
}

TEST(OperationJobApi, ProbeJobIsPolledToCompletionAndReadIntoASummary)
{
    Folder folder;
    Queue queue = makeQueue();
    stageProbe(queue.get(), fenk_operation_job_queue_param_set, folder, "1048576", "65536");
    const std::uint64_t id = fenk_operation_job_submit(queue.get(), "performance_probe");
    ASSERT_NE(id, 0u) << fenk_operation_job_queue_last_error(queue.get());
    ASSERT_TRUE(loadFinished(queue.get(), id));
    EXPECT_EQ(fenk_operation_job_state(queue.get()), 2);
    EXPECT_EQ(fenk_operation_job_status_code(queue.get()), 200) << fenk_operation_job_message(queue.get());
    EXPECT_STREQ(fenk_operation_job_status(queue.get()), "ok");
    EXPECT_STREQ(fenk_operation_job_operation(queue.get()), "performance_probe");

    ASSERT_EQ(fenk_performance_probe_summary_load(fenk_operation_job_result_json(queue.get())), 1);
    EXPECT_EQ(fenk_performance_probe_summary_ok(), 1);
    EXPECT_STREQ(fenk_performance_probe_summary_status(), "ok");
    EXPECT_STREQ(fenk_performance_probe_summary_message(), fenk_operation_job_message(queue.get()));
    EXPECT_EQ(fenk_performance_probe_summary_write_present(), 1);
    EXPECT_EQ(fenk_performance_probe_summary_write_bytes(), 1048576u);
    EXPECT_GT(fenk_performance_probe_summary_write_bytes_per_second(), 0.0);
    EXPECT_EQ(fenk_performance_probe_summary_read_present(), 1);
    EXPECT_EQ(fenk_performance_probe_summary_read_bytes(), 1048576u);
    EXPECT_EQ(fenk_performance_probe_summary_payload_bytes(), 1048576u);
    EXPECT_STREQ(fenk_performance_probe_summary_payload_label(), "1 MiB");
    EXPECT_STREQ(fenk_performance_probe_summary_probe_identity(), "core-managed");
    EXPECT_GT(fenk_performance_probe_summary_total_milliseconds(), 0.0);
    EXPECT_EQ(fenk_performance_probe_summary_exported(), 1);
    const std::filesystem::path report = folder.path() / "diagnostics" / "dated-timings.json";
    EXPECT_EQ(std::string(fenk_performance_probe_summary_exported_path()), report.string());
    EXPECT_TRUE(std::filesystem::is_regular_file(report));
    // The probe cleaned up its payload.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / ".fenk-performance-probe.tmp"));
    EXPECT_EQ(fenk_operation_job_forget(queue.get(), id), 1);
}

TEST(OperationJobApi, DestroyingAQueueRunsTheJobsStillWaiting)
{
    Folder folder;
    Queue queue = makeQueue();
    submitSlowProbe(queue.get(), folder);
    for (int i = 0; i < 7; ++i) {
        fenk_operation_job_queue_param_set(queue.get(), "name", ("Singer " + std::to_string(i)).c_str());
        fenk_operation_job_submit(queue.get(), "add_singer");
    }
    EXPECT_EQ(fenk_operation_job_queue_active(queue.get()), 8u);
    queue.reset();
    // The probe ran to its end: it removed its payload and wrote its report.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / ".fenk-performance-probe.tmp"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "diagnostics" / "dated-timings.json"));
}

TEST(OperationRuntimeApi, PrioritiesOutsideTheRangeAreServedAsOne)
{
    Folder folder;
    Runtime runtime = makeRuntime();
    Future probe(dispatchSlowProbe(runtime.get(), folder));
    ASSERT_TRUE(probe);
    struct Add {
        const char* name;
        int priority;
    };
    const Add adds[] = {{"two", 2}, {"minus one", -1}, {"nine", 9}, {"zero", 0}, {"one", 1}, {"three", 3}};
    std::vector<Future> futures;
    for (const Add& add : adds) {
        fenk_operation_runtime_param_set(runtime.get(), "name", add.name);
        futures.emplace_back(fenk_operation_runtime_dispatch(runtime.get(), "add_singer", add.priority));
        ASSERT_TRUE(futures.back()) << fenk_operation_runtime_last_error(runtime.get());
    }
    Future state(fenk_operation_runtime_dispatch(runtime.get(), "state", 3));
    ASSERT_TRUE(state);

    // Still behind the probe.
    EXPECT_EQ(fenk_operation_future_ready(state.get()), 0);
    EXPECT_EQ(fenk_operation_future_status_code(state.get()), 202);
    EXPECT_STREQ(fenk_operation_future_status(state.get()), "pending");
    EXPECT_STREQ(fenk_operation_future_message(state.get()), "");
    EXPECT_STREQ(fenk_operation_future_result_json(state.get()), R"({"status":"pending"})");
    // Seven behind the probe, eight while the worker has not yet taken it.
    EXPECT_GE(fenk_operation_runtime_pending(runtime.get()), 7u);

    ASSERT_EQ(fenk_operation_future_wait(state.get()), 1);
    EXPECT_EQ(fenk_operation_future_ready(state.get()), 1);
    EXPECT_EQ(fenk_operation_future_status_code(state.get()), 200);
    EXPECT_STREQ(fenk_operation_future_status(state.get()), "ok");
    const std::string report = fenk_operation_future_result_json(state.get());
    EXPECT_NE(report.find(R"("singers":[{"id":1,"name":"zero"},{"id":2,"name":"minus one"},)"
                          R"({"id":3,"name":"nine"},{"id":4,"name":"one"},{"id":5,"name":"two"},)"
                          R"({"id":6,"name":"three"}])"),
              std::string::npos)
        << report;
    for (Future& future : futures) {
        EXPECT_EQ(fenk_operation_future_status_code(future.get()), 200);
    }
    EXPECT_EQ(fenk_operation_future_wait(probe.get()), 1);
    EXPECT_EQ(fenk_operation_future_status_code(probe.get()), 200) << fenk_operation_future_message(probe.get());

    EXPECT_EQ(fenk_operation_runtime_submitted(runtime.get()), 8u);
    EXPECT_EQ(fenk_operation_runtime_completed(runtime.get()), 8u);
    EXPECT_EQ(fenk_operation_runtime_failed(runtime.get()), 0u);
    EXPECT_EQ(fenk_operation_runtime_generation(runtime.get()), 8u);
    EXPECT_EQ(fenk_operation_runtime_pending(runtime.get()), 0u);
    EXPECT_GE(fenk_operation_runtime_high_water(runtime.get()), 7u);
    EXPECT_EQ(fenk_operation_runtime_accepting_requests(runtime.get()), 1);
    EXPECT_EQ(fenk_operation_runtime_last_rejection(runtime.get()), 0);
}

TEST(OperationRuntimeApi, DispatchesAreRefusedWithTheirReason)
{
    struct Case {
        const char* name;
        const char* key;
        std::string operation;
        bool close;
        std::string lastError;
    };
    const Case cases[] = {
        {"a closed runtime", nullptr, "state", true, "OperationRuntime is closed"},
        {"a refused parameter", "k", "state", false, "API parameter batch rejected: "},
        {"a name of 129 bytes", nullptr, std::string(129, 'n'), false, "API operation name is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime runtime = makeRuntime();
        if (c.key != nullptr) {
            fenk_operation_runtime_param_set(runtime.get(), std::string(129, *c.key).c_str(), "v");
            EXPECT_STREQ(fenk_operation_runtime_last_error(runtime.get()), "API parameter key is too large");
        }
        if (c.close) {
            fenk_operation_runtime_close(runtime.get());
            EXPECT_EQ(fenk_operation_runtime_accepting_requests(runtime.get()), 0);
        }
        EXPECT_EQ(fenk_operation_runtime_dispatch(runtime.get(), c.operation.c_str(), 0), nullptr);
        const std::string error = fenk_operation_runtime_last_error(runtime.get());
        EXPECT_EQ(error.substr(0, c.lastError.size()), c.lastError);
        if (c.key != nullptr) {
            EXPECT_EQ(error, refusedBatch(129, 128));
        }
        EXPECT_EQ(fenk_operation_runtime_submitted(runtime.get()), 0u);
        // An empty name is ignored and leaves the error as it was.
        EXPECT_EQ(fenk_operation_runtime_dispatch(runtime.get(), "", 0), nullptr);
        EXPECT_EQ(fenk_operation_runtime_dispatch(runtime.get(), nullptr, 0), nullptr);
        EXPECT_EQ(fenk_operation_runtime_last_error(runtime.get()), error);
    }
}

TEST(OperationRuntimeApi, UnknownOperationAnswersThroughItsFuture)
{
    Runtime runtime = makeRuntime();
    Future future(fenk_operation_runtime_dispatch(runtime.get(), "filler_play", 2));
    ASSERT_TRUE(future);
    EXPECT_STREQ(fenk_operation_runtime_last_error(runtime.get()), "");
    ASSERT_EQ(fenk_operation_future_wait(future.get()), 1);
    EXPECT_EQ(fenk_operation_future_status_code(future.get()), 404);
    EXPECT_STREQ(fenk_operation_future_status(future.get()), "error");
    EXPECT_STREQ(fenk_operation_future_message(future.get()), "Unknown operation: filler_play");
    EXPECT_EQ(fenk_operation_runtime_completed(runtime.get()), 1u);
    EXPECT_EQ(fenk_operation_runtime_failed(runtime.get()), 0u);
}

TEST(OperationRuntimeApi, FutureFreedEarlyLeavesItsOperationRunning)
{
    Folder folder;
    Runtime runtime = makeRuntime();
    fenk_operation_future_destroy(dispatchSlowProbe(runtime.get(), folder));
    Future state(fenk_operation_runtime_dispatch(runtime.get(), "state", 0));
    ASSERT_EQ(fenk_operation_future_wait(state.get()), 1);
    EXPECT_EQ(fenk_operation_runtime_completed(runtime.get()), 2u);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "diagnostics" / "dated-timings.json"));
}

TEST(OperationRuntimeApi, SeveralThreadsCollectOneFutureAlike)
{
    Runtime runtime = makeRuntime();
    fenk_operation_runtime_param_set(runtime.get(), "name", "Ana");
    Future future(fenk_operation_runtime_dispatch(runtime.get(), "add_singer", 1));
    ASSERT_TRUE(future);
    std::vector<std::thread> threads;
    std::vector<int> codes(4, 0);
    for (std::size_t t = 0; t < codes.size(); ++t) {
        threads.emplace_back([&, t] {
            if (t % 2 == 0) {
                fenk_operation_future_wait(future.get());
            }
            while (fenk_operation_future_ready(future.get()) == 0) {
                std::this_thread::yield();
            }
            codes[t] = fenk_operation_future_status_code(future.get());
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(codes, std::vector<int>(4, 200));
    EXPECT_STREQ(fenk_operation_future_status(future.get()), "ok");
}

TEST(OperationRuntimeApi, DestroyingARuntimeRunsWhatIsQueued)
{
    Folder folder;
    Runtime runtime = makeRuntime();
    Future probe(dispatchSlowProbe(runtime.get(), folder));
    std::vector<Future> futures;
    for (int i = 0; i < 5; ++i) {
        futures.emplace_back(fenk_operation_runtime_dispatch(runtime.get(), "state", i % 4));
    }
    runtime.reset();
    EXPECT_EQ(fenk_operation_future_ready(probe.get()), 1);
    for (Future& future : futures) {
        EXPECT_EQ(fenk_operation_future_ready(future.get()), 1);
        EXPECT_EQ(fenk_operation_future_status_code(future.get()), 200);
    }
}

} // namespace
