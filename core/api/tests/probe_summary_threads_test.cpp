// The probe summary slot and format text belong to the calling thread:
// threads loading and formatting at once never see each other's values.

#include "core/api/fenk_api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ProbeSummaryThreads, EachThreadKeepsItsOwnSummaryAndFormatText)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 300;
    ASSERT_EQ(fenk_performance_probe_summary_load(R"({"summary":{"ok":true,"message":"main thread"}})"), 1);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &mismatches] {
            if (fenk_performance_probe_summary_ok() != 0 ||
                std::string(fenk_performance_probe_summary_probe_identity()) != "core-managed") {
                mismatches.fetch_add(1);
            }
            for (int round = 0; round < kRounds; ++round) {
                const std::string mine = "thread " + std::to_string(t) + " round " + std::to_string(round);
                const std::string document = R"({"summary":{"ok":true,"payloadBytes":)" + std::to_string(t) +
                                             R"(,"message":")" + mine + R"("}})";
                fenk_performance_probe_summary_load(document.c_str());
                const char* formatted = fenk_performance_probe_format_bytes(static_cast<uint64_t>(t));
                const std::string wantFormat = std::to_string(t) + " B";
                std::this_thread::yield();
                if (mine != fenk_performance_probe_summary_message() ||
                    fenk_performance_probe_summary_payload_bytes() != static_cast<uint64_t>(t) ||
                    wantFormat != formatted) {
                    mismatches.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_STREQ(fenk_performance_probe_summary_message(), "main thread");
}

} // namespace
