#pragma once

// The storage performance probe: how fast a folder's volume writes and then
// reads back a payload file, how much memory the process holds and how much
// space the volume has before and after, with a JSON report of the run left
// in a diagnostics folder ("dated-timings.json" and a dated copy).
//
// The write step includes the data sync and the payload's cached pages are
// dropped before the read step, so both figures are the device's rather
// than the page cache's as far as the file system allows. Reports are
// replaced atomically and no file of the probe is ever opened through a
// symbolic link. The default diagnostics folder is private to the user.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk::core {

inline constexpr std::uint64_t kProbeDefaultWriteBytes = 104857600;
inline constexpr std::uint64_t kProbeDefaultBlockBytes = 4194304;
// Payloads stay between 1 MiB and 10 GiB, blocks (the memory the probe
// holds) between 64 KiB and 16 MiB.
inline constexpr std::uint64_t kProbeMinWriteBytes = 1048576;
inline constexpr std::uint64_t kProbeMaxWriteBytes = 10737418240;
inline constexpr std::uint64_t kProbeMinBlockBytes = 65536;
inline constexpr std::uint64_t kProbeMaxBlockBytes = 16777216;
// Space the write test leaves free on the volume beyond the payload.
inline constexpr std::uint64_t kProbeFreeSpaceHeadroomBytes = 1073741824;

inline constexpr char kProbeIdentity[] = "core-managed";
inline constexpr char kProbeReadCacheHint[] = "may include OS cache";
inline constexpr char kProbeReportName[] = "dated-timings.json";
inline constexpr char kProbePayloadName[] = ".fenk-performance-probe.tmp";

struct PerformanceProbeRequest {
    // Empty: the default diagnostics folder.
    std::filesystem::path diagnosticsDirectory;
    // Empty: the diagnostics folder.
    std::filesystem::path targetDirectory;
    std::uint64_t writeBytes = kProbeDefaultWriteBytes;
    std::uint64_t blockBytes = kProbeDefaultBlockBytes;
    // Check the free space and clean up, but write and read nothing.
    bool skipWriteTest = false;
};

// One timed step of a run.
struct ProbeMetric {
    std::string name;
    double milliseconds = 0.0;
    // Payload bytes the step moved; 0 for the others.
    std::uint64_t bytes = 0;
    double bytesPerSecond = 0.0;
    std::string detail;
};

// The outcome of one run. Field order is the member order of the report's
// "summary" object. Default-constructed it is the empty summary.
struct PerformanceProbeSummary {
    bool ok = false;
    std::string status;
    std::string message;
    bool exported = false;
    std::string exportedPath;
    bool writePresent = false;
    std::uint64_t writeBytes = 0;
    double writeBytesPerSecond = 0.0;
    std::uint64_t writeBytesPerSecondInteger = 0;
    bool readPresent = false;
    std::uint64_t readBytes = 0;
    double readBytesPerSecond = 0.0;
    std::uint64_t readBytesPerSecondInteger = 0;
    double totalMilliseconds = 0.0;
    std::uint64_t payloadBytes = 0;
    std::string payloadLabel;
    std::string probeIdentity = kProbeIdentity;
    // The read was at least four times as fast as the write: it may have
    // been served from memory.
    bool readMayIncludeCache = false;

    bool operator==(const PerformanceProbeSummary&) const = default;
};

struct PerformanceProbeResult {
    bool ok = false;
    // 200 when ok, 500 otherwise.
    std::int32_t statusCode = 500;
    std::string message;
    // The report document (one JSON object, no whitespace).
    std::string document;
    // The report file, only when it was written.
    std::optional<std::filesystem::path> exportedPath;
    PerformanceProbeSummary summary;
};

// Runs the whole probe on the calling thread; every outcome of the measuring
// steps is a result. A failure outside them (memory exhaustion while paths
// or the result are built) propagates. Two probes on the same folders at the
// same time disturb each other's figures; callers run one at a time.
PerformanceProbeResult runPerformanceProbe(const PerformanceProbeRequest& request);

// Display forms: "1.5 KiB", "238.4 MiB/s", "12 ms", "1.23 s". Locale-free.
std::string formatProbeByteCount(std::uint64_t bytes);
std::string formatProbeBytesPerSecond(double bytesPerSecond);
std::string formatProbeDurationMilliseconds(double milliseconds);

namespace detail {

// The summary and the report of a run from its steps, split out of the run
// so that their rules can be checked without timing a disk. `exportedPath`
// is empty unless the report was written.
PerformanceProbeSummary probeSummary(bool success, std::string_view message, std::string_view exportedPath,
                                     std::uint64_t payloadBytes, const std::vector<ProbeMetric>& metrics);

struct ProbeReportFacts {
    std::filesystem::path reportPath;
    std::filesystem::path archivePath;
    std::filesystem::path diagnosticsDirectory;
    std::filesystem::path targetDirectory;
    std::uint64_t writeBytes = 0;
    std::uint64_t blockBytes = 0;
    bool skipWriteTest = false;
    std::uint64_t residentStartBytes = 0;
    std::uint64_t residentEndBytes = 0;
    std::uint64_t availableBeforeBytes = 0;
    std::uint64_t availableAfterBytes = 0;
};

std::string probeResultJson(const PerformanceProbeSummary& summary, const ProbeReportFacts& facts,
                            const std::vector<ProbeMetric>& metrics);

// One block of the payload: MT19937-64 seeded with "FenkProb", each word
// little-endian in the next whole 8-byte slot; a shorter tail stays zero.
std::vector<unsigned char> probePayloadBlock(std::uint64_t blockBytes);

// Where the probe reports when no folder is given: a folder of the system
// temporary directory named for the user ("fenk-diagnostics-" and the uid).
std::filesystem::path defaultProbeDiagnosticsDirectory();

} // namespace detail

} // namespace fenk::core
