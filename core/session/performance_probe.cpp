#include "core/session/performance_probe.h"

#include "core/primitives/boundary_primitives.h"
#include "core/primitives/file_handles.h"
#include "core/primitives/stability_primitives.h"
#include "core/text/text_normalization.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>
#include <random>
#include <system_error>

namespace fenk::core {
namespace {

using Clock = std::chrono::steady_clock;
using detail::UniqueFd;

constexpr char kStepDiskStat[] = "PerformanceProbe.DiskStat";
constexpr char kStepDiskWrite[] = "PerformanceProbe.DiskWrite";
constexpr char kStepDiskRead[] = "PerformanceProbe.DiskRead";
constexpr char kStepCleanup[] = "PerformanceProbe.Cleanup";
constexpr char kStepTotal[] = "PerformanceProbe.Total";

constexpr char kMessageCompleted[] = "Performance probe completed";
constexpr char kMessageNoSpace[] =
    "Performance probe skipped write test; target volume does not have enough free space";
constexpr char kMessageWriteIncomplete[] = "Performance probe write test did not complete";
constexpr char kMessageReadIncomplete[] = "Performance probe read test did not complete";
constexpr char kMessageFailed[] = "Performance probe failed";
constexpr char kMessageExportFailed[] = "Performance probe completed but export failed";

// "FenkProb" as a big-endian 64-bit number: the payload is the same on every
// run and every machine.
constexpr std::uint64_t kPayloadSeed = 0x46656E6B50726F62ULL;

// Room for any double in fixed notation (at most 309 integer digits).
constexpr std::size_t kNumberBuffer = 512;

// A folder of the run. The default diagnostics folder lives in the shared
// temporary directory, where anyone may have put something under its name
// first: it is created private, never canonicalised (that would follow a
// planted link) and used only when it is a real folder of this user.
struct ProbeFolder {
    std::filesystem::path path;
    bool privateDefault = false;
};

double elapsedMilliseconds(Clock::time_point start, Clock::time_point end)
{
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()) / 1e6;
}

void appendMetric(std::vector<ProbeMetric>& metrics, const char* name, Clock::time_point start,
                  Clock::time_point end, std::uint64_t bytes, const char* detail)
{
    const double milliseconds = elapsedMilliseconds(start, end);
    metrics.push_back({name, milliseconds, bytes, detail::boundary::throughput(bytes, milliseconds), detail});
}

std::optional<std::filesystem::path> createdCanonical(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return std::nullopt;
    }
    std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, error);
    return error ? folder : canonical;
}

void createPrivateFolder(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    // An existing entry is judged when the folder is opened.
    ::mkdir(folder.c_str(), 0700);
}

void createFolder(const ProbeFolder& folder)
{
    if (folder.privateDefault) {
        createPrivateFolder(folder.path);
    } else {
        std::error_code ignored;
        std::filesystem::create_directories(folder.path, ignored);
    }
}

// An empty candidate means the fallback; a candidate that cannot be created
// gives the fallback as it is.
ProbeFolder normalizedDirectory(const std::filesystem::path& candidate, const ProbeFolder& fallback)
{
    if (candidate.empty()) {
        if (fallback.privateDefault) {
            createPrivateFolder(fallback.path);
            return fallback;
        }
        return {createdCanonical(fallback.path).value_or(fallback.path), false};
    }
    const std::optional<std::filesystem::path> created = createdCanonical(candidate);
    if (!created) {
        return fallback;
    }
    return {*created, false};
}

// The folder's descriptor, through which every file of the run is reached;
// -1 when it cannot be opened or, for the default folder, when it is not
// this user's own folder closed to others' writes.
UniqueFd openProbeFolder(const ProbeFolder& folder)
{
    UniqueFd fd(::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0 || !folder.privateDefault) {
        return fd;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || status.st_uid != ::geteuid() ||
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return UniqueFd();
    }
    return fd;
}

std::uint64_t availableBytes(const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(folder, error);
    return error ? 0 : space.available;
}

std::uint64_t currentResidentMemoryBytes()
{
    UniqueFd fd(::open("/proc/self/statm", O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return 0;
    }
    std::array<char, 256> text{};
    const ssize_t got = ::read(fd.get(), text.data(), text.size());
    if (got <= 0) {
        return 0;
    }
    const char* position = text.data();
    const char* end = text.data() + got;
    std::uint64_t values[2] = {0, 0};
    for (std::uint64_t& value : values) {
        while (position < end && *position == ' ') {
            ++position;
        }
        const std::from_chars_result parsed = std::from_chars(position, end, value);
        if (parsed.ec != std::errc()) {
            return 0;
        }
        position = parsed.ptr;
    }
    const long pageBytes = ::sysconf(_SC_PAGESIZE);
    if (pageBytes <= 0) {
        return 0;
    }
    return values[1] * static_cast<std::uint64_t>(pageBytes);
}

std::string utcTimestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    std::array<char, 32> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &parts);
    return std::string(text.data(), length);
}

struct PayloadIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

struct WriteOutcome {
    std::uint64_t written = 0;
    bool complete = false;
    std::optional<PayloadIdentity> identity;
};

// Writes the payload and syncs it inside the timed span, then drops its
// pages from the cache so the read that follows has to reach the device.
WriteOutcome writePayload(int folder, std::uint64_t writeBytes, std::uint64_t blockBytes,
                          std::vector<ProbeMetric>& metrics)
{
    WriteOutcome outcome;
    const Clock::time_point start = Clock::now();
    const std::vector<unsigned char> block = detail::probePayloadBlock(blockBytes);
    // A payload left by a run whose clean-up failed, or anything put under
    // its name; a link is removed, never followed.
    ::unlinkat(folder, kProbePayloadName, 0);
    UniqueFd file(::openat(folder, kProbePayloadName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    bool synced = false;
    if (file.get() >= 0) {
        while (outcome.written < writeBytes) {
            const std::uint64_t chunk = std::min(blockBytes, writeBytes - outcome.written);
            if (!detail::writeAll(file.get(), std::string_view(reinterpret_cast<const char*>(block.data()), static_cast<std::size_t>(chunk)))) {
                break;
            }
            outcome.written += chunk;
        }
        synced = ::fdatasync(file.get()) == 0;
    }
    const Clock::time_point end = Clock::now();
    if (file.get() >= 0) {
        struct stat status {};
        if (::fstat(file.get(), &status) == 0) {
            outcome.identity = PayloadIdentity{status.st_dev, status.st_ino};
        }
        if (synced) {
            ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_DONTNEED);
        }
    }
    file = UniqueFd();
    appendMetric(metrics, kStepDiskWrite, start, end, outcome.written, "sequential temporary-file write");
    outcome.complete = synced && outcome.written == writeBytes;
    return outcome;
}

std::uint64_t readPayload(int folder, std::uint64_t blockBytes, const std::optional<PayloadIdentity>& identity,
                          std::vector<ProbeMetric>& metrics)
{
    const Clock::time_point start = Clock::now();
    std::vector<unsigned char> buffer(static_cast<std::size_t>(blockBytes));
    std::uint64_t readBytes = 0;
    UniqueFd file(::openat(folder, kProbePayloadName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    // Only the file this run wrote counts; a replaced one reads as nothing.
    const bool ours = file.get() >= 0 && identity && ::fstat(file.get(), &status) == 0 &&
                      status.st_dev == identity->device && status.st_ino == identity->inode;
    if (ours) {
        for (;;) {
            const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            readBytes += static_cast<std::uint64_t>(got);
        }
    }
    file = UniqueFd();
    const Clock::time_point end = Clock::now();
    appendMetric(metrics, kStepDiskRead, start, end, readBytes, "sequential temporary-file read");
    return readBytes;
}

void appendKey(std::string& out, std::string_view key)
{
    out += '"';
    out += key;
    out += "\":";
}

// Folder names are whatever bytes the file system holds; the document stays
// UTF-8 (and so JSON) by showing damaged bytes as U+FFFD.
void appendString(std::string& out, std::string_view key, std::string_view text)
{
    appendKey(out, key);
    out += '"';
    out += detail::encodeJsonString(detail::withReplacementCharacters(text));
    out += '"';
}

void appendUnsigned(std::string& out, std::string_view key, std::uint64_t value)
{
    appendKey(out, key);
    std::array<char, 24> text{};
    const std::to_chars_result written = std::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), written.ptr);
}

// Six significant digits in the shortest of fixed and exponent form, as
// readers of the report expect ("1.04858e+08", "1234.57", "0"). JSON has no
// form for infinities or NaN; none arises from the clock, but 0 keeps the
// document valid if one ever did.
void appendDouble(std::string& out, std::string_view key, double value)
{
    appendKey(out, key);
    if (!std::isfinite(value)) {
        out += '0';
        return;
    }
    std::array<char, kNumberBuffer> text{};
    const std::to_chars_result written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 6);
    out.append(text.data(), written.ptr);
}

void appendBool(std::string& out, std::string_view key, bool value)
{
    appendKey(out, key);
    out += value ? "true" : "false";
}

std::string fixedText(double value, int decimals)
{
    std::array<char, kNumberBuffer> text{};
    const std::to_chars_result written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    return std::string(text.data(), written.ptr);
}

PerformanceProbeResult buildResult(bool success, const std::string& message, bool exported,
                                   const detail::ProbeReportFacts& facts, const std::vector<ProbeMetric>& metrics)
{
    PerformanceProbeResult result;
    result.ok = success;
    result.statusCode = success ? 200 : 500;
    result.message = message;
    const std::string exportedPath = exported ? pathToUtf8(facts.reportPath) : std::string();
    result.summary = detail::probeSummary(success, message, exportedPath, facts.writeBytes, metrics);
    if (exported) {
        result.exportedPath = facts.reportPath;
    }
    result.document = detail::probeResultJson(result.summary, facts, metrics);
    return result;
}

} // namespace

namespace detail {

std::vector<unsigned char> probePayloadBlock(std::uint64_t blockBytes)
{
    std::vector<unsigned char> block(static_cast<std::size_t>(blockBytes), 0);
    std::mt19937_64 generator(kPayloadSeed);
    for (std::size_t offset = 0; block.size() - offset >= 8; offset += 8) {
        std::uint64_t word = generator();
        for (std::size_t i = 0; i < 8; ++i) {
            block[offset + i] = static_cast<unsigned char>(word & 0xFF);
            word >>= 8;
        }
    }
    return block;
}

std::filesystem::path defaultProbeDiagnosticsDirectory()
{
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error || temporary.empty()) {
        temporary = ".";
    }
    // The shared directory itself is resolved; the user's folder in it never
    // is, so a link put in its place is refused rather than followed.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(temporary, error);
    if (!error) {
        temporary = std::move(canonical);
    }
    return temporary / ("fenk-diagnostics-" + std::to_string(::geteuid()));
}

PerformanceProbeSummary probeSummary(bool success, std::string_view message, std::string_view exportedPath,
                                     std::uint64_t payloadBytes, const std::vector<ProbeMetric>& metrics)
{
    PerformanceProbeSummary summary;
    summary.ok = success;
    summary.status = success ? "ok" : "error";
    summary.message = message;
    summary.exported = !exportedPath.empty();
    summary.exportedPath = exportedPath;
    summary.payloadBytes = payloadBytes;
    summary.payloadLabel = formatProbeByteCount(payloadBytes);
    summary.probeIdentity = kProbeIdentity;
    for (const ProbeMetric& metric : metrics) {
        if (metric.name == kStepDiskWrite) {
            summary.writePresent = true;
            summary.writeBytes = metric.bytes;
            summary.writeBytesPerSecond = metric.bytesPerSecond;
            summary.writeBytesPerSecondInteger = boundary::rounded(metric.bytesPerSecond);
        } else if (metric.name == kStepDiskRead) {
            summary.readPresent = true;
            summary.readBytes = metric.bytes;
            summary.readBytesPerSecond = metric.bytesPerSecond;
            summary.readBytesPerSecondInteger = boundary::rounded(metric.bytesPerSecond);
        } else if (metric.name == kStepTotal) {
            summary.totalMilliseconds = metric.milliseconds;
        }
    }
    summary.readMayIncludeCache = summary.writePresent && summary.readPresent && summary.writeBytesPerSecond > 0 &&
                                  summary.readBytesPerSecond >= 4 * summary.writeBytesPerSecond;
    if (!success) {
        summary.writePresent = false;
        summary.writeBytes = 0;
        summary.writeBytesPerSecond = 0;
        summary.writeBytesPerSecondInteger = 0;
        summary.readPresent = false;
        summary.readBytes = 0;
        summary.readBytesPerSecond = 0;
        summary.readBytesPerSecondInteger = 0;
        summary.readMayIncludeCache = false;
    }
    return summary;
}

std::string probeResultJson(const PerformanceProbeSummary& summary, const ProbeReportFacts& facts,
                            const std::vector<ProbeMetric>& metrics)
{
    std::string out;
    out.reserve(2048 + metrics.size() * 160);
    out += '{';
    appendString(out, "status", summary.status);
    out += ',';
    appendString(out, "message", summary.message);
    out += ',';
    appendString(out, "kind", "performance_probe");
    out += ',';
    appendUnsigned(out, "schemaVersion", 1);
    out += ',';
    appendString(out, "platform", "linux");
    out += ',';
    appendKey(out, "summary");
    out += '{';
    appendBool(out, "ok", summary.ok);
    out += ',';
    appendString(out, "status", summary.status);
    out += ',';
    appendString(out, "message", summary.message);
    out += ',';
    appendBool(out, "exported", summary.exported);
    out += ',';
    appendString(out, "exportedPath", summary.exportedPath);
    out += ',';
    appendBool(out, "writePresent", summary.writePresent);
    out += ',';
    appendUnsigned(out, "writeBytes", summary.writeBytes);
    out += ',';
    appendDouble(out, "writeBytesPerSecond", summary.writeBytesPerSecond);
    out += ',';
    appendUnsigned(out, "writeBytesPerSecondInteger", summary.writeBytesPerSecondInteger);
    out += ',';
    appendBool(out, "readPresent", summary.readPresent);
    out += ',';
    appendUnsigned(out, "readBytes", summary.readBytes);
    out += ',';
    appendDouble(out, "readBytesPerSecond", summary.readBytesPerSecond);
    out += ',';
    appendUnsigned(out, "readBytesPerSecondInteger", summary.readBytesPerSecondInteger);
    out += ',';
    appendDouble(out, "totalMilliseconds", summary.totalMilliseconds);
    out += ',';
    appendUnsigned(out, "payloadBytes", summary.payloadBytes);
    out += ',';
    appendString(out, "payloadLabel", summary.payloadLabel);
    out += ',';
    appendString(out, "probeIdentity", summary.probeIdentity);
    out += ',';
    appendBool(out, "readMayIncludeCache", summary.readMayIncludeCache);
    out += ',';
    appendString(out, "readCacheHint", summary.readMayIncludeCache ? kProbeReadCacheHint : "");
    out += "},";
    appendString(out, "exportedPath", summary.exportedPath.empty() ? std::string() : pathToUtf8(facts.reportPath));
    out += ',';
    appendString(out, "archivedPath", summary.exported ? pathToUtf8(facts.archivePath) : std::string());
    out += ',';
    appendString(out, "diagnosticsDirectory", pathToUtf8(facts.diagnosticsDirectory));
    out += ',';
    appendString(out, "targetDirectory", pathToUtf8(facts.targetDirectory));
    out += ',';
    appendKey(out, "configuration");
    out += '{';
    appendUnsigned(out, "writeBytes", facts.writeBytes);
    out += ',';
    appendUnsigned(out, "blockBytes", facts.blockBytes);
    out += ',';
    appendBool(out, "skipWriteTest", facts.skipWriteTest);
    out += "},";
    appendKey(out, "memory");
    out += '{';
    appendUnsigned(out, "residentStartBytes", facts.residentStartBytes);
    out += ',';
    appendUnsigned(out, "residentEndBytes", facts.residentEndBytes);
    out += "},";
    appendKey(out, "disk");
    out += '{';
    appendUnsigned(out, "availableBeforeBytes", facts.availableBeforeBytes);
    out += ',';
    appendUnsigned(out, "availableAfterBytes", facts.availableAfterBytes);
    out += "},";
    appendKey(out, "metrics");
    out += '[';
    for (std::size_t i = 0; i < metrics.size(); ++i) {
        const ProbeMetric& metric = metrics[i];
        if (i != 0) {
            out += ',';
        }
        out += '{';
        appendString(out, "name", metric.name);
        out += ',';
        appendDouble(out, "milliseconds", metric.milliseconds);
        out += ',';
        appendUnsigned(out, "bytes", metric.bytes);
        out += ',';
        appendDouble(out, "bytesPerSecond", metric.bytesPerSecond);
        out += ',';
        appendString(out, "detail", metric.detail);
        out += '}';
    }
    out += "]}";
    return out;
}

} // namespace detail

PerformanceProbeResult runPerformanceProbe(const PerformanceProbeRequest& request)
{
    const Clock::time_point runStart = Clock::now();

    const ProbeFolder defaultFolder{detail::defaultProbeDiagnosticsDirectory(), true};
    const ProbeFolder diagnostics = normalizedDirectory(request.diagnosticsDirectory, defaultFolder);
    const ProbeFolder target = normalizedDirectory(request.targetDirectory, diagnostics);

    detail::ProbeReportFacts facts;
    facts.diagnosticsDirectory = diagnostics.path;
    facts.targetDirectory = target.path;
    facts.writeBytes = std::clamp(request.writeBytes, kProbeMinWriteBytes, kProbeMaxWriteBytes);
    facts.blockBytes = std::clamp(request.blockBytes, kProbeMinBlockBytes, kProbeMaxBlockBytes);
    facts.skipWriteTest = request.skipWriteTest;
    facts.residentStartBytes = currentResidentMemoryBytes();
    facts.reportPath = diagnostics.path / kProbeReportName;
    facts.archivePath = diagnostics.path / ("dated-timings-" + utcTimestamp() + ".json");

    std::string message = kMessageCompleted;
    std::vector<ProbeMetric> metrics;
    metrics.reserve(5);

    const Clock::time_point statStart = Clock::now();
    facts.availableBeforeBytes = availableBytes(target.path);
    appendMetric(metrics, kStepDiskStat, statStart, Clock::now(), 0, "target free-space check");

    const UniqueFd targetFolder = openProbeFolder(target);
    bool success = true;
    if (!request.skipWriteTest && facts.availableBeforeBytes < facts.writeBytes + kProbeFreeSpaceHeadroomBytes) {
        message = kMessageNoSpace;
        success = false;
    }
    const bool measure = success && !request.skipWriteTest;
    try {
        if (measure) {
            const WriteOutcome write = writePayload(targetFolder.get(), facts.writeBytes, facts.blockBytes, metrics);
            if (!write.complete) {
                message = kMessageWriteIncomplete;
            }
            const std::uint64_t readBytes = readPayload(targetFolder.get(), facts.blockBytes, write.identity, metrics);
            if (readBytes == write.written) {
                success = write.complete;
            } else {
                message = kMessageReadIncomplete;
                success = false;
            }
        }
        const Clock::time_point cleanupStart = Clock::now();
        ::unlinkat(targetFolder.get(), kProbePayloadName, 0);
        appendMetric(metrics, kStepCleanup, cleanupStart, Clock::now(), 0, "temporary probe file removal");
        facts.availableAfterBytes = availableBytes(target.path);
    } catch (const std::exception& error) {
        message = error.what()[0] != '\0' ? error.what() : kMessageFailed;
        success = false;
        ::unlinkat(targetFolder.get(), kProbePayloadName, 0);
    } catch (...) {
        message = kMessageFailed;
        success = false;
        ::unlinkat(targetFolder.get(), kProbePayloadName, 0);
    }
    appendMetric(metrics, kStepTotal, runStart, Clock::now(), 0, "core-managed probe runtime");

    facts.residentEndBytes = currentResidentMemoryBytes();
    createFolder(diagnostics);

    const UniqueFd diagnosticsFolder = openProbeFolder(diagnostics);
    if (diagnosticsFolder.get() >= 0) {
        PerformanceProbeResult exported = buildResult(success, message, true, facts, metrics);
        std::string bytes = exported.document;
        bytes += '\n';
        if (!detail::writeFileAtomically(diagnosticsFolder.get(), kProbeReportName, bytes)) {
            // The dated copy is a record of the run; losing it changes
            // nothing about the run's outcome.
            detail::writeFileAtomically(diagnosticsFolder.get(), pathToUtf8(facts.archivePath.filename()), bytes);
            return exported;
        }
    }
    if (success) {
        message = kMessageExportFailed;
    }
    return buildResult(false, message, false, facts, metrics);
}

std::string formatProbeByteCount(std::uint64_t bytes)
{
    static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    constexpr std::uint64_t kUnitStep = 1024;
    if (bytes < kUnitStep) {
        std::array<char, 24> text{};
        const std::to_chars_result written = std::to_chars(text.data(), text.data() + text.size(), bytes);
        return std::string(text.data(), written.ptr) + " B";
    }
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= static_cast<double>(kUnitStep) && unit < 4) {
        value /= static_cast<double>(kUnitStep);
        ++unit;
    }
    const double whole = std::round(value);
    std::string text = std::fabs(value - whole) < 0.05 ? fixedText(whole, 0) : fixedText(value, 1);
    text += ' ';
    text += kUnits[unit];
    return text;
}

std::string formatProbeBytesPerSecond(double bytesPerSecond)
{
    return formatProbeByteCount(detail::boundary::rounded(bytesPerSecond)) + "/s";
}

std::string formatProbeDurationMilliseconds(double milliseconds)
{
    if (milliseconds >= 1000.0) {
        return fixedText(milliseconds / 1000.0, 2) + " s";
    }
    return fixedText(milliseconds, 0) + " ms";
}

} // namespace fenk::core
