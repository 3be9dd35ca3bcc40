// Reading a probe report's summary back: a real run's report read back
// whole, then one row per accepted form and per refusal.

#include "core/session/probe_summary.h"

#include "core/primitives/primitive_diagnostics.h"
#include "core/session/performance_probe.h"
#include "core/session/tests/probe_test_support.h"

#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <string>

namespace fenk::core::testing {
namespace {

// A double after a trip through the report's six significant digits.
double throughSixDigits(double value)
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    double back = 0.0;
    std::from_chars(text, written.ptr, back);
    return back;
}

PerformanceProbeSummary asWritten(PerformanceProbeSummary summary)
{
    summary.writeBytesPerSecond = throughSixDigits(summary.writeBytesPerSecond);
    summary.readBytesPerSecond = throughSixDigits(summary.readBytesPerSecond);
    summary.totalMilliseconds = throughSixDigits(summary.totalMilliseconds);
    return summary;
}

std::string withSummary(const std::string& members)
{
    return R"({"status":"ok","summary":{)" + members + "}}";
}

TEST(ProbeSummary, RealRunReadsBackFromItsReport)
{
    ProbeFolder folder;
    PerformanceProbeRequest request;
    request.diagnosticsDirectory = folder / "diagnostics";
    request.targetDirectory = folder / "target";
    request.writeBytes = 2 * 1048576;
    request.blockBytes = 65541;
    const PerformanceProbeResult result = runPerformanceProbe(request);
    ASSERT_TRUE(result.ok) << result.message;

    const PerformanceProbeSummary read = parsePerformanceProbeSummary(result.document);
    EXPECT_EQ(read, asWritten(result.summary));
    // The integer rates keep full precision.
    EXPECT_EQ(read.writeBytesPerSecondInteger, result.summary.writeBytesPerSecondInteger);
    EXPECT_EQ(read.readBytesPerSecondInteger, result.summary.readBytesPerSecondInteger);
    EXPECT_EQ(read.payloadLabel, "2 MiB");
    EXPECT_EQ(read.writeBytes, 2u * 1048576);

    // The report file on disk reads back the same, its final line feed and all.
    const std::string onDisk = readFile(folder / "diagnostics" / "dated-timings.json");
    EXPECT_EQ(parsePerformanceProbeSummary(onDisk), read);
}

TEST(ProbeSummary, WrittenRateReadsBackWithSixDigits)
{
    PerformanceProbeSummary summary;
    summary.ok = true;
    summary.status = "ok";
    summary.writePresent = true;
    summary.writeBytesPerSecond = 104857600.0;
    summary.writeBytesPerSecondInteger = 104857600;
    const PerformanceProbeSummary read = parsePerformanceProbeSummary(detail::probeResultJson(summary, {}, {}));
    EXPECT_EQ(read.writeBytesPerSecond, 104858000.0);
    EXPECT_EQ(read.writeBytesPerSecondInteger, 104857600u);
}

TEST(ProbeSummary, AcceptedForms)
{
    struct Case {
        const char* name;
        std::string document;
        std::function<void(PerformanceProbeSummary&)> expect;
    };
    const Case kCases[] = {
        {"empty summary object gives status error", withSummary(""), [](PerformanceProbeSummary& s) {
             s.status = "error";
         }},
        {"ok true without status gives status ok", withSummary(R"("ok":true)"), [](PerformanceProbeSummary& s) {
             s.ok = true;
             s.status = "ok";
         }},
        {"ok false without status gives status error", withSummary(R"("ok":false)"),
         [](PerformanceProbeSummary& s) { s.status = "error"; }},
        {"empty status is derived from ok", withSummary(R"("ok":true,"status":"")"),
         [](PerformanceProbeSummary& s) {
             s.ok = true;
             s.status = "ok";
         }},
        {"given status is kept even against ok", withSummary(R"("ok":true,"status":"error")"),
         [](PerformanceProbeSummary& s) {
             s.ok = true;
             s.status = "error";
         }},
        {"empty identity gives core-managed", withSummary(R"("probeIdentity":"")"),
         [](PerformanceProbeSummary& s) { s.status = "error"; }},
        {"other identity is kept", withSummary(R"("probeIdentity":"host-managed")"),
         [](PerformanceProbeSummary& s) {
             s.status = "error";
             s.probeIdentity = "host-managed";
         }},
        {"read rate 0 is accepted", withSummary(R"("readBytesPerSecond":0)"), [](PerformanceProbeSummary& s) {
             s.status = "error";
         }},
        {"rate in exponent form", withSummary(R"("readBytesPerSecond":1.04858e+08)"),
         [](PerformanceProbeSummary& s) {
             s.status = "error";
             s.readBytesPerSecond = 104858000.0;
         }},
        {"rate in upper-case exponent form", withSummary(R"("totalMilliseconds":25E-1)"),
         [](PerformanceProbeSummary& s) {
             s.status = "error";
             s.totalMilliseconds = 2.5;
         }},
        {"largest unsigned value", withSummary(R"("writeBytes":18446744073709551615)"),
         [](PerformanceProbeSummary& s) {
             s.status = "error";
             s.writeBytes = 18446744073709551615ULL;
         }},
        {"escaped texts are decoded", withSummary(R"("message":"a\"b\u00e9\n","payloadLabel":"1 MiB")"),
         [](PerformanceProbeSummary& s) {
             s.status = "error";
             s.message = "a\"b\xC3\xA9\n";
             s.payloadLabel = "1 MiB";
         }},
        {"other members inside and outside are ignored",
         R"({"status":"ok","message":"x","extra":[1,2],"summary":{"readCacheHint":"nonsense","ok":"unused",)"
         R"("ok":true,"unknown":{"a":1}}})",
         [](PerformanceProbeSummary& s) {
             s.ok = true;
             s.status = "ok";
         }},
        {"every member at once",
         withSummary(R"("ok":false,"status":"error","message":"m","exported":true,"exportedPath":"/d/r.json",)"
                     R"("writePresent":true,"writeBytes":7,"writeBytesPerSecond":1.5,)"
                     R"("writeBytesPerSecondInteger":2,"readPresent":true,"readBytes":8,)"
                     R"("readBytesPerSecond":6,"readBytesPerSecondInteger":6,"totalMilliseconds":3.25,)"
                     R"("payloadBytes":1048576,"payloadLabel":"1 MiB","probeIdentity":"core-managed",)"
                     R"("readMayIncludeCache":true)"),
         [](PerformanceProbeSummary& s) {
             s.status = "error";
             s.message = "m";
             s.exported = true;
             s.exportedPath = "/d/r.json";
             s.writePresent = true;
             s.writeBytes = 7;
             s.writeBytesPerSecond = 1.5;
             s.writeBytesPerSecondInteger = 2;
             s.readPresent = true;
             s.readBytes = 8;
             s.readBytesPerSecond = 6;
             s.readBytesPerSecondInteger = 6;
             s.totalMilliseconds = 3.25;
             s.payloadBytes = 1048576;
             s.payloadLabel = "1 MiB";
             s.readMayIncludeCache = true;
         }},
    };
    for (const Case& c : kCases) {
        PerformanceProbeSummary want;
        c.expect(want);
        EXPECT_EQ(parsePerformanceProbeSummary(c.document), want) << c.name;
    }
}

TEST(ProbeSummary, RefusalsGiveTheEmptySummary)
{
    struct Case {
        const char* name;
        std::string document;
    };
    const Case kCases[] = {
        {"ok as a string", withSummary(R"("ok":"true")")},
        {"ok as a number", withSummary(R"("ok":1)")},
        {"ok as null", withSummary(R"("ok":null)")},
        {"write bytes with a fraction", withSummary(R"("writeBytes":1.5)")},
        {"write bytes negative", withSummary(R"("writeBytes":-1)")},
        {"write bytes one past the largest", withSummary(R"("writeBytes":18446744073709551616)")},
        {"write bytes in exponent form", withSummary(R"("writeBytes":1e3)")},
        {"payload bytes as a string", withSummary(R"("payloadBytes":"5")")},
        {"read rate negative", withSummary(R"("readBytesPerSecond":-2.5)")},
        {"total time as a string", withSummary(R"("totalMilliseconds":"12")")},
        {"total time beyond a double", withSummary(R"("totalMilliseconds":1e999)")},
        {"rate as a boolean", withSummary(R"("writeBytesPerSecond":true)")},
        {"status as a number", withSummary(R"("status":200)")},
        {"message as an object", withSummary(R"("message":{})")},
        {"identity as null", withSummary(R"("probeIdentity":null)")},
        {"one bad member discards the good ones", withSummary(R"("ok":true,"status":"ok","writeBytes":-1)")},
        {"no summary member", R"({"status":"ok","message":"Performance probe completed"})"},
        {"summary as an array", R"({"summary":[]})"},
        {"summary as a string", R"({"summary":"{}"})"},
        {"summary as null", R"({"summary":null})"},
        {"not an object", R"(["summary"])"},
        {"not JSON", "summary: ok"},
        {"empty text", ""},
        {"unclosed object", R"({"summary":{"ok":true})"},
        {"invalid UTF-8", "{\"summary\":{\"message\":\"\xC3\x28\"}}"},
        {"over 1 MiB", R"({"pad":")" + std::string(1048576, 'a') + R"(","summary":{"ok":true}})"},
    };
    for (const Case& c : kCases) {
        const PerformanceProbeSummary read = parsePerformanceProbeSummary(c.document);
        EXPECT_EQ(read, PerformanceProbeSummary()) << c.name;
        EXPECT_EQ(read.status, "") << c.name;
        EXPECT_EQ(read.probeIdentity, "core-managed") << c.name;
    }
}

TEST(ProbeSummary, RefusalsAreRecordedInTheCallersDiagnostics)
{
    struct Case {
        const char* name;
        std::string document;
        PrimitiveTarget target;
        PrimitiveReason reason;
        std::uint64_t offset;
    };
    const Case kCases[] = {
        {"fraction in an unsigned member", withSummary(R"("writeBytes":1.5)"), PrimitiveTarget::UnsignedToken,
         PrimitiveReason::InvalidByte, 1},
        {"unsigned overflow", withSummary(R"("readBytes":18446744073709551616)"), PrimitiveTarget::UnsignedToken,
         PrimitiveReason::Overflow, 19},
        {"number as a string", withSummary(R"("totalMilliseconds":"12")"), PrimitiveTarget::FiniteNumber,
         PrimitiveReason::Empty, 0},
        {"number beyond a double", withSummary(R"("totalMilliseconds":1e999)"), PrimitiveTarget::FiniteNumber,
         PrimitiveReason::InvalidContent, 0},
        {"malformed document", "{\"summary\":", PrimitiveTarget::JsonMember, PrimitiveReason::InvalidContent, 0},
    };
    for (const Case& c : kCases) {
        PrimitiveDiagnostics diagnostics;
        {
            PrimitiveDiagnosticScope scope(diagnostics);
            parsePerformanceProbeSummary(c.document);
        }
        EXPECT_EQ(diagnostics.rejected, 1u) << c.name;
        EXPECT_EQ(diagnostics.first.target, static_cast<std::uint32_t>(c.target)) << c.name;
        EXPECT_EQ(diagnostics.first.reason, static_cast<std::uint32_t>(c.reason)) << c.name;
        if (c.target != PrimitiveTarget::JsonMember) {
            EXPECT_EQ(diagnostics.first.offset, c.offset) << c.name;
        }
    }
    // Forms refused before any reader runs record nothing.
    PrimitiveDiagnostics quiet;
    {
        PrimitiveDiagnosticScope scope(quiet);
        parsePerformanceProbeSummary(withSummary(R"("ok":"true","writeBytes":-1)"));
    }
    EXPECT_EQ(quiet.rejected, 0u);
}

} // namespace
} // namespace fenk::core::testing
