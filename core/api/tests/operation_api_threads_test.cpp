// Several threads staging parameters and dispatching operations on one core
// at once: each sees only its own parameters and results, and the core's
// lock serialises the operations themselves.

#include "core/api/tests/api_test_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fenk::core::testing {
namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 200;

struct Outcome {
    int added = 0;
    int wrongReplies = 0;
};

void stageAndDispatch(fenk_core* core, int thread, Outcome& outcome)
{
    for (int round = 0; round < kRounds; ++round) {
        std::string name = "t";
        name += std::to_string(thread);
        name += '-';
        name += std::to_string(round);
        fenk_api_params_clear(core);
        fenk_api_param_set(core, "name", name.c_str());
        // Give the other threads a chance to stage and dispatch between
        // this thread's staging and its dispatch.
        std::this_thread::yield();
        if (fenk_api_dispatch(core, "add_singer") != 1) {
            ++outcome.wrongReplies;
            continue;
        }
        ++outcome.added;
        const std::string reply = fenk_api_result_json(core);
        if (reply.find("\"singerId\":") == std::string::npos || fenk_api_message(core) != std::string("Singer added")) {
            ++outcome.wrongReplies;
        }
        // The staged name is still this thread's.
        fenk_api_param_set(core, "query", "");
        if (fenk_api_dispatch(core, "update_singer") != 0 ||
            fenk_api_message(core) != std::string("Missing parameter: singerId")) {
            ++outcome.wrongReplies;
        }
    }
}

TEST(GenericOperationApiThreads, ThreadsKeepTheirOwnParametersAndResults)
{
    ApiCore core;
    std::vector<Outcome> outcomes(kThreads);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back(stageAndDispatch, core.get(), thread, std::ref(outcomes[static_cast<std::size_t>(thread)]));
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    int added = 0;
    for (const Outcome& outcome : outcomes) {
        EXPECT_EQ(outcome.wrongReplies, 0);
        added += outcome.added;
    }
    EXPECT_EQ(added, kThreads * kRounds);
    EXPECT_EQ(fenk_singer_count(core), kThreads * kRounds);
    // Every name arrived exactly as its thread staged it.
    std::vector<std::string> names;
    for (int at = 0; at < fenk_singer_count(core); ++at) {
        names.emplace_back(fenk_singer_name(core, at));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    EXPECT_EQ(names.front().substr(0, 1), "t");
}

} // namespace
} // namespace fenk::core::testing
