// The performance probe summary entry points: the calling thread's summary
// slot loaded from real probe reports, refused documents, and the probe's
// display forms in their own scratch text.

#include "core/api/fenk_api.h"
#include "core/session/performance_probe.h"
#include "core/session/tests/probe_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fenk::core::testing {
namespace {

// Every getter of the slot as one record, so a row compares them all.
struct Slot {
    int ok;
    std::string status;
    std::string message;
    int exported;
    std::string exportedPath;
    int writePresent;
    std::uint64_t writeBytes;
    double writeRate;
    std::uint64_t writeRateInteger;
    int readPresent;
    std::uint64_t readBytes;
    double readRate;
    std::uint64_t readRateInteger;
    double totalMs;
    std::uint64_t payloadBytes;
    std::string payloadLabel;
    std::string identity;
    int mayBeCached;
    std::string cacheHint;

    bool operator==(const Slot&) const = default;
};

Slot slot()
{
    return {
        fenk_performance_probe_summary_ok(),
        fenk_performance_probe_summary_status(),
        fenk_performance_probe_summary_message(),
        fenk_performance_probe_summary_exported(),
        fenk_performance_probe_summary_exported_path(),
        fenk_performance_probe_summary_write_present(),
        fenk_performance_probe_summary_write_bytes(),
        fenk_performance_probe_summary_write_bytes_per_second(),
        fenk_performance_probe_summary_write_bytes_per_second_integer(),
        fenk_performance_probe_summary_read_present(),
        fenk_performance_probe_summary_read_bytes(),
        fenk_performance_probe_summary_read_bytes_per_second(),
        fenk_performance_probe_summary_read_bytes_per_second_integer(),
        fenk_performance_probe_summary_total_milliseconds(),
        fenk_performance_probe_summary_payload_bytes(),
        fenk_performance_probe_summary_payload_label(),
        fenk_performance_probe_summary_probe_identity(),
        fenk_performance_probe_summary_read_may_include_cache(),
        fenk_performance_probe_summary_read_cache_hint(),
    };
}

const Slot kEmptySlot = {0, "", "", 0, "", 0, 0, 0.0, 0, 0, 0, 0.0, 0, 0.0, 0, "", "core-managed", 0, ""};

// A report of a run that wrote nothing: the default payload, no disk work.
std::string defaultSkippedReport(const ProbeFolder& folder)
{
    PerformanceProbeRequest request;
    request.diagnosticsDirectory = folder / "diagnostics";
    request.skipWriteTest = true;
    return runPerformanceProbe(request).document;
}

// A well-formed document of exactly `size` bytes, padded by one long text.
std::string paddedDocument(std::size_t size)
{
    constexpr std::string_view kHead = R"({"summary":{"ok":true},"pad":")";
    constexpr std::string_view kTail = "\"}";
    std::string document(size, 'a');
    document.replace(0, kHead.size(), kHead);
    document.replace(size - kTail.size(), kTail.size(), kTail);
    return document;
}

TEST(ProbeSummaryApi, FreshThreadSeesTheEmptySummary)
{
    Slot seen{};
    std::thread([&seen] { seen = slot(); }).join();
    EXPECT_EQ(seen, kEmptySlot);
}

TEST(ProbeSummaryApi, ConstantsAndTheDefaultPayloadLabel)
{
    EXPECT_EQ(fenk_performance_probe_default_write_bytes(), 104857600u);
    EXPECT_STREQ(fenk_performance_probe_identity(), "core-managed");
    EXPECT_STREQ(fenk_performance_probe_format_bytes(fenk_performance_probe_default_write_bytes()), "100 MiB");
}

TEST(ProbeSummaryApi, LoadingARealRunFillsEveryGetter)
{
    ProbeFolder folder;
    PerformanceProbeRequest request;
    request.diagnosticsDirectory = folder / "diagnostics";
    request.writeBytes = 0;
    request.blockBytes = 1;
    const PerformanceProbeResult result = runPerformanceProbe(request);
    ASSERT_TRUE(result.ok) << result.message;

    ASSERT_EQ(fenk_performance_probe_summary_load(result.document.c_str()), 1);
    const Slot loaded = slot();
    EXPECT_EQ(loaded.ok, 1);
    EXPECT_EQ(loaded.status, "ok");
    EXPECT_EQ(loaded.message, "Performance probe completed");
    EXPECT_EQ(loaded.exported, 1);
    EXPECT_EQ(loaded.exportedPath, (folder / "diagnostics" / "dated-timings.json").string());
    EXPECT_EQ(loaded.writePresent, 1);
    EXPECT_EQ(loaded.writeBytes, 1048576u);
    EXPECT_EQ(loaded.readBytes, 1048576u);
    EXPECT_EQ(loaded.writeRateInteger, result.summary.writeBytesPerSecondInteger);
    EXPECT_EQ(loaded.readRateInteger, result.summary.readBytesPerSecondInteger);
    EXPECT_GT(loaded.writeRate, 0.0);
    EXPECT_GT(loaded.totalMs, 0.0);
    EXPECT_EQ(loaded.payloadBytes, 1048576u);
    EXPECT_EQ(loaded.payloadLabel, "1 MiB");
    EXPECT_EQ(loaded.identity, "core-managed");
    EXPECT_EQ(loaded.mayBeCached, result.summary.readMayIncludeCache ? 1 : 0);
    EXPECT_EQ(loaded.cacheHint, loaded.mayBeCached == 1 ? "may include OS cache" : "");

    ASSERT_EQ(fenk_performance_probe_summary_load(defaultSkippedReport(folder).c_str()), 1);
    EXPECT_EQ(fenk_performance_probe_summary_ok(), 1);
    EXPECT_STREQ(fenk_performance_probe_summary_payload_label(), "100 MiB");
    EXPECT_EQ(fenk_performance_probe_summary_write_present(), 0);
}

TEST(ProbeSummaryApi, CacheHintFollowsTheFlag)
{
    struct Case {
        const char* name;
        const char* document;
        int flag;
        const char* hint;
    };
    const Case kCases[] = {
        {"flag set", R"({"summary":{"ok":true,"readMayIncludeCache":true,"readCacheHint":""}})", 1,
         "may include OS cache"},
        {"flag clear", R"({"summary":{"ok":true,"readMayIncludeCache":false,"readCacheHint":"x"}})", 0, ""},
        {"flag absent", R"({"summary":{"ok":true}})", 0, ""},
    };
    for (const Case& c : kCases) {
        ASSERT_EQ(fenk_performance_probe_summary_load(c.document), 1) << c.name;
        EXPECT_EQ(fenk_performance_probe_summary_read_may_include_cache(), c.flag) << c.name;
        EXPECT_STREQ(fenk_performance_probe_summary_read_cache_hint(), c.hint) << c.name;
    }
}

TEST(ProbeSummaryApi, RefusedDocumentsResetTheSlot)
{
    // Exactly the limit is read; one byte more is refused unread.
    const std::string atLimit = paddedDocument(1048576);
    const std::string overLimit = paddedDocument(1048577);
    struct Case {
        const char* name;
        const char* document;
        int loaded;
    };
    const Case kCases[] = {
        {"null", nullptr, 0},
        {"empty text", "", 0},
        {"no summary member", R"({"status":"ok"})", 0},
        {"malformed member", R"({"summary":{"ok":"true"}})", 0},
        {"more than 1 MiB", overLimit.c_str(), 0},
        {"exactly 1 MiB", atLimit.c_str(), 1},
    };
    ProbeFolder folder;
    const std::string good = defaultSkippedReport(folder);
    for (const Case& c : kCases) {
        ASSERT_EQ(fenk_performance_probe_summary_load(good.c_str()), 1) << c.name;
        EXPECT_EQ(fenk_performance_probe_summary_load(c.document), c.loaded) << c.name;
        if (c.loaded == 0) {
            EXPECT_EQ(slot(), kEmptySlot) << c.name;
        } else {
            EXPECT_EQ(fenk_performance_probe_summary_ok(), 1) << c.name;
        }
    }
}

TEST(ProbeSummaryApi, EmptySummaryObjectLoadsAsAnError)
{
    EXPECT_EQ(fenk_performance_probe_summary_load(R"({"summary":{}})"), 1);
    EXPECT_EQ(fenk_performance_probe_summary_ok(), 0);
    EXPECT_STREQ(fenk_performance_probe_summary_status(), "error");
    EXPECT_STREQ(fenk_performance_probe_summary_probe_identity(), "core-managed");
}

TEST(ProbeSummaryApi, FormatsShareOneScratchSeparateFromTheSummary)
{
    ASSERT_EQ(fenk_performance_probe_summary_load(R"({"summary":{"ok":true,"payloadLabel":"7 MiB"}})"), 1);
    const char* label = fenk_performance_probe_summary_payload_label();
    const char* duration = fenk_performance_probe_format_duration_ms(1234.5);
    EXPECT_STREQ(duration, "1.23 s");
    const char* bytes = fenk_performance_probe_format_bytes(1536);
    EXPECT_STREQ(bytes, "1.5 KiB");
    // The same scratch: the earlier pointer now shows the newer text.
    EXPECT_STREQ(duration, "1.5 KiB");
    EXPECT_STREQ(fenk_performance_probe_format_bytes_per_second(250000000), "238.4 MiB/s");
    EXPECT_STREQ(fenk_performance_probe_format_duration_ms(12.4), "12 ms");
    // Formatting leaves the summary's texts alone.
    EXPECT_STREQ(label, "7 MiB");
}

} // namespace
} // namespace fenk::core::testing
