// The operation runtime with its real worker thread and the real dispatcher;
// host handlers written here stand in for the host application. Built into
// the threaded test program, so it also runs under ThreadSanitizer.

#include "core/session/operation_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fenk::core {
namespace {

using namespace std::chrono_literals;

OperationRequest request(std::string name, std::unordered_map<std::string, std::string> parameters = {})
{
    OperationRequest built;
    built.name = std::move(name);
    built.parameters = std::move(parameters);
    return built;
}

OperationResult okResult(std::string message)
{
    OperationResult result;
    result.message = std::move(message);
    result.json = R"({"status":"ok"})";
    return result;
}

// Host handlers that hold the worker ("hold", until opened) and record the
// order in which "record" requests ran, by their "label" parameter.
class Host {
public:
    Host() : m_open(m_opener.get_future().share()) {}
    ~Host() { open(); }

    OperationHostHandlers handlers()
    {
        OperationHostHandlers map;
        map["hold"] = [this](const OperationRequest&) {
            m_started.fetch_add(1);
            m_open.wait();
            return okResult("held");
        };
        map["record"] = [this](const OperationRequest& r) {
            std::lock_guard lock(m_mutex);
            m_order.push_back(r.parameters.at("label"));
            m_threads.push_back(std::this_thread::get_id());
            return okResult(r.parameters.at("label"));
        };
        map["throw"] = [](const OperationRequest&) -> OperationResult { throw std::runtime_error("host broke"); };
        return map;
    }
    void waitStarted() const
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (m_started.load() == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_NE(m_started.load(), 0) << "the worker did not start the holding operation";
    }
    void open()
    {
        std::call_once(m_once, [this] { m_opener.set_value(); });
    }
    std::vector<std::string> order() const
    {
        std::lock_guard lock(m_mutex);
        return m_order;
    }
    std::vector<std::thread::id> threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    std::promise<void> m_opener;
    std::shared_future<void> m_open;
    std::atomic<int> m_started{0};
    std::once_flag m_once;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_order;
    std::vector<std::thread::id> m_threads;
};

OperationRequest recorded(std::string label)
{
    return request("record", {{"label", std::move(label)}});
}

template <typename Error>
std::string refusal(OperationRuntime& runtime, OperationPriority priority)
{
    try {
        runtime.submit(request("state"), priority);
    } catch (const Error& error) {
        return error.what();
    } catch (...) {
        return "wrong kind of error";
    }
    return "accepted";
}

std::uint64_t rejections(const OperationRuntimeDiagnostics& d, QueueRejection kind)
{
    return d.admission.rejections[static_cast<std::size_t>(kind)];
}

TEST(OperationRuntime, UrgentPrioritiesRunFirstAndEachPriorityInArrivalOrder)
{
    Host host;
    OperationRuntime runtime(host.handlers());
    std::future<OperationResult> held = runtime.submit(request("hold"), OperationPriority::Background);
    host.waitStarted();
    std::vector<std::future<OperationResult>> futures;
    futures.push_back(runtime.submit(recorded("p3"), OperationPriority::Background));
    futures.push_back(runtime.submit(recorded("p2"), OperationPriority::Normal));
    futures.push_back(runtime.submit(recorded("p0 first"), OperationPriority::Urgent));
    futures.push_back(runtime.submit(recorded("p0 second"), OperationPriority::Urgent));
    futures.push_back(runtime.submit(recorded("p1"), OperationPriority::High));
    EXPECT_EQ(runtime.diagnostics().pending, 5u);
    host.open();
    for (auto& future : futures) {
        future.get();
    }
    EXPECT_EQ(held.get().message, "held");
    EXPECT_EQ(host.order(), (std::vector<std::string>{"p0 first", "p0 second", "p1", "p2", "p3"}));

    // Every host handler ran on the runtime's one thread.
    const std::vector<std::thread::id> threads = host.threads();
    ASSERT_EQ(threads.size(), 5u);
    for (const std::thread::id& id : threads) {
        EXPECT_EQ(id, threads.front());
    }
    EXPECT_NE(threads.front(), std::this_thread::get_id());
}

TEST(OperationRuntime, InvalidPriorityIsRefusedFirstEvenWhenClosed)
{
    OperationRuntime runtime(OperationHostHandlers{});
    EXPECT_EQ(refusal<std::invalid_argument>(runtime, static_cast<OperationPriority>(4)),
              "OperationRuntime priority is invalid");
    OperationRuntimeDiagnostics d = runtime.diagnostics();
    EXPECT_EQ(rejections(d, QueueRejection::InvalidPriority), 1u);
    EXPECT_EQ(d.admission.lastRejection, QueueRejection::InvalidPriority);
    EXPECT_EQ(d.pending, 0u);
    EXPECT_EQ(d.submitted, 0u);
    EXPECT_EQ(d.generation, 0u);

    runtime.close();
    EXPECT_EQ(refusal<std::invalid_argument>(runtime, static_cast<OperationPriority>(255)),
              "OperationRuntime priority is invalid");
    EXPECT_EQ(refusal<std::runtime_error>(runtime, OperationPriority::Urgent), "OperationRuntime is closed");
    d = runtime.diagnostics();
    EXPECT_EQ(rejections(d, QueueRejection::InvalidPriority), 2u);
    EXPECT_EQ(rejections(d, QueueRejection::Closed), 1u);
    EXPECT_EQ(d.admission.lastRejection, QueueRejection::Closed);
    EXPECT_FALSE(d.accepting);
}

TEST(OperationRuntime, ThousandTwentyFifthWaitingOperationIsRefused)
{
    Host host;
    OperationRuntime runtime(host.handlers());
    std::future<OperationResult> held = runtime.submit(request("hold"), OperationPriority::Urgent);
    host.waitStarted();
    std::vector<std::future<OperationResult>> futures;
    for (int i = 0; i < 1024; ++i) {
        futures.push_back(runtime.submit(request("state"), static_cast<OperationPriority>(i % 4)));
    }
    EXPECT_EQ(refusal<std::runtime_error>(runtime, OperationPriority::Urgent), "OperationRuntime queue is full");
    OperationRuntimeDiagnostics d = runtime.diagnostics();
    EXPECT_EQ(rejections(d, QueueRejection::Full), 1u);
    EXPECT_EQ(d.admission.lastRejection, QueueRejection::Full);
    EXPECT_EQ(d.pending, 1024u);
    EXPECT_EQ(d.admission.highWater, 1024u);
    EXPECT_EQ(d.submitted, 1025u);
    EXPECT_EQ(d.generation, 1025u);

    host.open();
    for (auto& future : futures) {
        EXPECT_EQ(future.get().statusCode, 200);
    }
    held.get();
    d = runtime.diagnostics();
    EXPECT_EQ(d.completed, 1025u);
    EXPECT_EQ(d.pending, 0u);
    // The refusal used no generation and the runtime stays usable.
    EXPECT_EQ(runtime.submit(request("state"), OperationPriority::Urgent).get().statusCode, 200);
    EXPECT_EQ(runtime.diagnostics().generation, 1026u);
}

TEST(OperationRuntime, EveryOutcomeOfADispatchArrivesAsAResult)
{
    struct Case {
        const char* name;
        OperationRequest request;
        std::int32_t statusCode;
        std::string status;
        std::string message;
    };
    const Case cases[] = {
        {"an unknown name gets the dispatcher's 404", request("no_such_operation"), 404, "error",
         "Unknown operation: no_such_operation"},
        {"a host handler's answer comes back unchanged", recorded("hello"), 200, "ok", "hello"},
        {"a host handler that throws is answered by the dispatcher", request("throw"), 400, "error", "host broke"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        OperationRuntime runtime(host.handlers());
        const OperationResult result = runtime.submit(c.request, OperationPriority::Normal).get();
        EXPECT_EQ(result.statusCode, c.statusCode);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.message, c.message);
        const OperationRuntimeDiagnostics d = runtime.diagnostics();
        EXPECT_EQ(d.submitted, 1u);
        EXPECT_EQ(d.completed, 1u);
        EXPECT_EQ(d.failed, 0u);
    }
}

TEST(OperationRuntime, HostNamesWithoutHandlersAreAnsweredByTheCoreDispatch)
{
    OperationRuntime bare(OperationHostHandlers{});
    const OperationResult unhandled = bare.submit(request("filler_play"), OperationPriority::Urgent).get();
    EXPECT_EQ(unhandled.statusCode, 404);
    EXPECT_EQ(unhandled.message, "Unknown operation: filler_play");

    OperationHostHandlers handlers;
    handlers["filler_play"] = [](const OperationRequest&) { return okResult("playing filler"); };
    OperationRuntime hosted(std::move(handlers));
    const OperationResult handled = hosted.submit(request("filler_play"), OperationPriority::Urgent).get();
    EXPECT_EQ(handled.statusCode, 200);
    EXPECT_EQ(handled.message, "playing filler");
    EXPECT_EQ(handled.json, R"({"status":"ok"})");
}

TEST(OperationRuntime, OperationsShareTheRuntimesPrivateEvent)
{
    OperationRuntime runtime(OperationHostHandlers{});
    const OperationResult added =
        runtime.submit(request("add_singer", {{"name", "Ana"}}), OperationPriority::Normal).get();
    EXPECT_EQ(added.statusCode, 200) << added.json;
    const OperationResult state = runtime.submit(request("state"), OperationPriority::Normal).get();
    EXPECT_EQ(state.statusCode, 200);
    EXPECT_NE(state.json.find("\"Ana\""), std::string::npos) << state.json;

    // Another runtime has an event of its own.
    OperationRuntime other(OperationHostHandlers{});
    const OperationResult empty = other.submit(request("state"), OperationPriority::Normal).get();
    EXPECT_EQ(empty.json.find("\"Ana\""), std::string::npos) << empty.json;
}

TEST(OperationRuntime, ClosedRuntimeStillRunsWhatWasQueued)
{
    Host host;
    OperationRuntime runtime(host.handlers());
    std::future<OperationResult> held = runtime.submit(request("hold"), OperationPriority::Urgent);
    host.waitStarted();
    std::future<OperationResult> waiting = runtime.submit(recorded("queued before close"), OperationPriority::Normal);
    runtime.close();
    EXPECT_EQ(refusal<std::runtime_error>(runtime, OperationPriority::Urgent), "OperationRuntime is closed");
    EXPECT_FALSE(runtime.diagnostics().accepting);
    host.open();
    EXPECT_EQ(waiting.get().message, "queued before close");
    EXPECT_EQ(held.get().message, "held");
    const OperationRuntimeDiagnostics d = runtime.diagnostics();
    EXPECT_EQ(d.completed, 2u);
    EXPECT_EQ(d.submitted, 2u);
    EXPECT_EQ(rejections(d, QueueRejection::Closed), 1u);
}

TEST(OperationRuntime, DestructionReturnsOnlyAfterEveryQueuedOperationRan)
{
    Host host;
    std::vector<std::future<OperationResult>> futures;
    std::thread opener;
    {
        OperationRuntime runtime(host.handlers());
        futures.push_back(runtime.submit(request("hold"), OperationPriority::Urgent));
        host.waitStarted();
        for (int i = 0; i < 20; ++i) {
            futures.push_back(runtime.submit(recorded(std::to_string(i)), static_cast<OperationPriority>(i % 4)));
        }
        // Released only once the destructor is already waiting.
        opener = std::thread([&host] {
            std::this_thread::sleep_for(20ms);
            host.open();
        });
    }
    opener.join();
    EXPECT_EQ(host.order().size(), 20u);
    for (auto& future : futures) {
        ASSERT_EQ(future.wait_for(0s), std::future_status::ready);
        EXPECT_EQ(future.get().statusCode, 200);
    }
}

TEST(OperationRuntime, GenerationsCountAcceptedSubmissionsOnly)
{
    OperationRuntime runtime(OperationHostHandlers{});
    EXPECT_EQ(runtime.diagnostics().generation, 0u);
    runtime.submit(request("state"), OperationPriority::Urgent).get();
    EXPECT_EQ(runtime.diagnostics().generation, 1u);
    refusal<std::invalid_argument>(runtime, static_cast<OperationPriority>(7));
    runtime.submit(request("state"), OperationPriority::Background).get();
    runtime.submit(request("state"), OperationPriority::High).get();
    const OperationRuntimeDiagnostics d = runtime.diagnostics();
    EXPECT_EQ(d.generation, 3u);
    EXPECT_EQ(d.submitted, 3u);
    EXPECT_EQ(d.completed, 3u);
}

TEST(OperationRuntime, ManyThreadsSubmitAtOnceAndEveryFutureHoldsItsResult)
{
    OperationRuntime runtime(OperationHostHandlers{});
    constexpr int kThreads = 4;
    constexpr int kEach = 100;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::future<OperationResult>> futures;
            for (int i = 0; i < kEach; ++i) {
                const std::string name = "missing_" + std::to_string(t) + "_" + std::to_string(i);
                futures.push_back(runtime.submit(request(name), static_cast<OperationPriority>(i % 4)));
                runtime.diagnostics();
            }
            for (int i = 0; i < kEach; ++i) {
                const OperationResult result = futures[static_cast<std::size_t>(i)].get();
                const std::string want = "Unknown operation: missing_" + std::to_string(t) + "_" + std::to_string(i);
                if (result.statusCode != 404 || result.message != want) {
                    wrong.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    const OperationRuntimeDiagnostics d = runtime.diagnostics();
    EXPECT_EQ(d.submitted, static_cast<std::uint64_t>(kThreads * kEach));
    EXPECT_EQ(d.completed, static_cast<std::uint64_t>(kThreads * kEach));
    EXPECT_EQ(d.generation, static_cast<std::uint64_t>(kThreads * kEach));
}

} // namespace
} // namespace fenk::core
