// The storage probe on real folders: a small run end to end, its report and
// dated copy, the folder fallbacks, the private default folder, refusals to
// write through planted links, the failure paths, and the pure parts (the
// summary rules, the report's number forms, the payload block and the
// display formatters).

#include "core/session/performance_probe.h"

#include "core/primitives/boundary_primitives.h"
#include "core/session/tests/json_check_support.h"
#include "core/session/tests/probe_test_support.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace fenk::core::testing {
namespace {

using nlohmann::ordered_json;

constexpr std::uint64_t kMiB = 1048576;
constexpr std::uint64_t kGiB = 1073741824;

const std::vector<std::string> kDocumentMembers = {
    "status",           "message",  "kind",   "schemaVersion", "platform",
    "summary",          "exportedPath", "archivedPath", "diagnosticsDirectory", "targetDirectory",
    "configuration",    "memory",   "disk",   "metrics",
};
const std::vector<std::string> kSummaryMembers = {
    "ok",
    "status",
    "message",
    "exported",
    "exportedPath",
    "writePresent",
    "writeBytes",
    "writeBytesPerSecond",
    "writeBytesPerSecondInteger",
    "readPresent",
    "readBytes",
    "readBytesPerSecond",
    "readBytesPerSecondInteger",
    "totalMilliseconds",
    "payloadBytes",
    "payloadLabel",
    "probeIdentity",
    "readMayIncludeCache",
    "readCacheHint",
};
const std::vector<std::string> kAllSteps = {
    "PerformanceProbe.DiskStat", "PerformanceProbe.DiskWrite", "PerformanceProbe.DiskRead",
    "PerformanceProbe.Cleanup",  "PerformanceProbe.Total",
};
const std::vector<std::string> kSkippedSteps = {
    "PerformanceProbe.DiskStat",
    "PerformanceProbe.Cleanup",
    "PerformanceProbe.Total",
};

std::vector<std::string> stepNames(const ordered_json& document)
{
    std::vector<std::string> names;
    for (const auto& metric : document["metrics"]) {
        names.push_back(metric["name"]);
    }
    return names;
}

const ordered_json* step(const ordered_json& document, const std::string& name)
{
    for (const auto& metric : document["metrics"]) {
        if (metric["name"] == name) {
            return &metric;
        }
    }
    return nullptr;
}

// A double as the report writes it: six significant digits.
std::string sixDigits(double value)
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, written.ptr);
}

// The raw text of the member "key": inside `document`, for checking number
// forms byte for byte.
std::string rawNumber(const std::string& document, const std::string& key)
{
    const std::string marker = "\"" + key + "\":";
    const std::size_t at = document.find(marker);
    if (at == std::string::npos) {
        return "<absent>";
    }
    const std::size_t start = at + marker.size();
    const std::size_t end = document.find_first_of(",}", start);
    return document.substr(start, end - start);
}

// "dated-timings-" + YYYYMMDD-HHMMSS + ".json".
bool isDatedCopyName(const std::string& name)
{
    const std::string prefix = "dated-timings-";
    const std::string suffix = ".json";
    if (name.size() != prefix.size() + 15 + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string stamp = name.substr(prefix.size(), 15);
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        if (i == 8 ? stamp[i] != '-' : !digit) {
            return false;
        }
    }
    return true;
}

PerformanceProbeRequest smallRequest(const ProbeFolder& folder)
{
    PerformanceProbeRequest request;
    request.diagnosticsDirectory = folder / "diagnostics";
    request.targetDirectory = folder / "target";
    request.writeBytes = 0;
    request.blockBytes = 1;
    return request;
}

std::string dropToNobody()
{
    if (::geteuid() != 0) {
        return "needs root to run as another user";
    }
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        return std::string("cannot drop privileges: ") + std::strerror(errno);
    }
    return {};
}

std::string probeInChild(const std::function<std::string()>& prepare, const PerformanceProbeRequest& request,
                         const std::filesystem::path& temporaryDirectory = {})
{
    return inChild(prepare, [&] {
        if (!temporaryDirectory.empty()) {
            ::setenv("TMPDIR", temporaryDirectory.c_str(), 1);
        }
        return resultFacts(runPerformanceProbe(request)).dump();
    });
}

// The child's result, or a skip when the child could not be prepared.
#define FENK_CHILD_RESULT(name, output)                                                                    \
    if ((output).rfind("unprepared: ", 0) == 0) {                                                         \
        GTEST_SKIP() << (output);                                                                          \
    }                                                                                                      \
    ASSERT_EQ((output).rfind("child failed", 0), std::string::npos) << (output);                          \
    const nlohmann::json name = nlohmann::json::parse(output)

TEST(PerformanceProbe, SmallRunEndToEndWritesItsReportAndDatedCopy)
{
    ProbeFolder folder;
    const PerformanceProbeResult result = runPerformanceProbe(smallRequest(folder));
    const std::filesystem::path diagnostics = folder / "diagnostics";
    const std::filesystem::path report = diagnostics / "dated-timings.json";

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.statusCode, 200);
    EXPECT_EQ(result.message, "Performance probe completed");
    ASSERT_TRUE(result.exportedPath.has_value());
    EXPECT_EQ(*result.exportedPath, report);
    EXPECT_EQ(result.document.find_first_of("\n\r\t"), std::string::npos);

    // The report and exactly one dated copy, nothing left behind by the
    // atomic writes; the payload is gone from the target folder.
    const std::vector<std::string> names = entries(diagnostics);
    ASSERT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
    EXPECT_TRUE(isDatedCopyName(names[0])) << names[0];
    EXPECT_EQ(names[1], "dated-timings.json");
    EXPECT_EQ(readFile(report), result.document + "\n");
    EXPECT_EQ(readFile(diagnostics / names[0]), result.document + "\n");
    EXPECT_TRUE(entries(folder / "target").empty());

    const ordered_json document = ordered_json::parse(result.document);
    EXPECT_EQ(memberNames(document), kDocumentMembers);
    EXPECT_EQ(memberNames(document["summary"]), kSummaryMembers);
    EXPECT_EQ(document["status"], "ok");
    EXPECT_EQ(document["message"], "Performance probe completed");
    EXPECT_EQ(document["kind"], "performance_probe");
    EXPECT_EQ(document["schemaVersion"], 1);
    EXPECT_EQ(document["platform"], "linux");
    EXPECT_EQ(document["exportedPath"], report.string());
    EXPECT_EQ(document["archivedPath"], (diagnostics / names[0]).string());
    EXPECT_EQ(document["diagnosticsDirectory"], diagnostics.string());
    EXPECT_EQ(document["targetDirectory"], (folder / "target").string());
    EXPECT_EQ(memberNames(document["configuration"]),
              (std::vector<std::string>{"writeBytes", "blockBytes", "skipWriteTest"}));
    EXPECT_EQ(document["configuration"]["writeBytes"], kMiB);
    EXPECT_EQ(document["configuration"]["blockBytes"], 65536u);
    EXPECT_EQ(document["configuration"]["skipWriteTest"], false);
    EXPECT_EQ(memberNames(document["memory"]),
              (std::vector<std::string>{"residentStartBytes", "residentEndBytes"}));
    EXPECT_GT(document["memory"]["residentStartBytes"].get<std::uint64_t>(), 0u);
    EXPECT_GT(document["memory"]["residentEndBytes"].get<std::uint64_t>(), 0u);
    EXPECT_EQ(memberNames(document["disk"]),
              (std::vector<std::string>{"availableBeforeBytes", "availableAfterBytes"}));
    EXPECT_GE(document["disk"]["availableBeforeBytes"].get<std::uint64_t>(), kMiB + kGiB);
    EXPECT_GT(document["disk"]["availableAfterBytes"].get<std::uint64_t>(), 0u);

    EXPECT_EQ(stepNames(document), kAllSteps);
    const std::vector<std::string> details = {"target free-space check", "sequential temporary-file write",
                                              "sequential temporary-file read", "temporary probe file removal",
                                              "core-managed probe runtime"};
    const std::vector<std::uint64_t> bytes = {0, kMiB, kMiB, 0, 0};
    for (std::size_t i = 0; i < kAllSteps.size(); ++i) {
        const auto& metric = document["metrics"][i];
        EXPECT_EQ(memberNames(metric),
                  (std::vector<std::string>{"name", "milliseconds", "bytes", "bytesPerSecond", "detail"}));
        EXPECT_EQ(metric["detail"], details[i]) << kAllSteps[i];
        EXPECT_EQ(metric["bytes"], bytes[i]) << kAllSteps[i];
        EXPECT_GE(metric["milliseconds"].get<double>(), 0.0) << kAllSteps[i];
    }
    EXPECT_GT((*step(document, "PerformanceProbe.DiskWrite"))["bytesPerSecond"].get<double>(), 0.0);

    const PerformanceProbeSummary& summary = result.summary;
    EXPECT_TRUE(summary.ok);
    EXPECT_EQ(summary.status, "ok");
    EXPECT_TRUE(summary.exported);
    EXPECT_EQ(summary.exportedPath, report.string());
    EXPECT_TRUE(summary.writePresent);
    EXPECT_EQ(summary.writeBytes, kMiB);
    EXPECT_TRUE(summary.readPresent);
    EXPECT_EQ(summary.readBytes, kMiB);
    EXPECT_GT(summary.writeBytesPerSecond, 0.0);
    EXPECT_EQ(summary.payloadBytes, kMiB);
    EXPECT_EQ(summary.payloadLabel, "1 MiB");
    EXPECT_EQ(summary.probeIdentity, "core-managed");
    EXPECT_EQ(summary.readMayIncludeCache, summary.readBytesPerSecond >= 4 * summary.writeBytesPerSecond);

    // The document's summary is the result's, numbers in their written forms.
    const auto& written = document["summary"];
    EXPECT_EQ(written["ok"], true);
    EXPECT_EQ(written["exportedPath"], summary.exportedPath);
    EXPECT_EQ(written["writeBytesPerSecondInteger"], summary.writeBytesPerSecondInteger);
    EXPECT_EQ(rawNumber(result.document, "writeBytesPerSecond"), sixDigits(summary.writeBytesPerSecond));
    EXPECT_EQ(rawNumber(result.document, "readBytesPerSecond"), sixDigits(summary.readBytesPerSecond));
    EXPECT_EQ(rawNumber(result.document, "totalMilliseconds"), sixDigits(summary.totalMilliseconds));
    EXPECT_EQ(written["readCacheHint"], summary.readMayIncludeCache ? "may include OS cache" : "");
    EXPECT_DOUBLE_EQ((*step(document, "PerformanceProbe.Total"))["milliseconds"].get<double>(),
                     std::stod(sixDigits(summary.totalMilliseconds)));
}

TEST(PerformanceProbe, SizesAreClampedAndReportedClamped)
{
    struct Case {
        const char* name;
        std::uint64_t writeBytes;
        std::uint64_t blockBytes;
        std::uint64_t wantWrite;
        std::uint64_t wantBlock;
        const char* label;
    };
    const Case kCases[] = {
        {"zero write and one-byte block are raised", 0, 1, kMiB, 65536, "1 MiB"},
        {"one byte under the minimums is raised", kMiB - 1, 65535, kMiB, 65536, "1 MiB"},
        {"the minimums are kept", kMiB, 65536, kMiB, 65536, "1 MiB"},
        {"the defaults are kept", 104857600, 4194304, 104857600, 4194304, "100 MiB"},
        {"the maximums are kept", 10 * kGiB, 16 * kMiB, 10 * kGiB, 16 * kMiB, "10 GiB"},
        {"20 GiB and 20 MiB are lowered", 20 * kGiB, 20 * kMiB, 10 * kGiB, 16 * kMiB, "10 GiB"},
        {"one byte over the maximums is lowered", 10 * kGiB + 1, 16 * kMiB + 1, 10 * kGiB, 16 * kMiB, "10 GiB"},
    };
    ProbeFolder folder;
    for (const Case& c : kCases) {
        PerformanceProbeRequest request = smallRequest(folder);
        request.writeBytes = c.writeBytes;
        request.blockBytes = c.blockBytes;
        // Only the sizes matter here; nothing is written.
        request.skipWriteTest = true;
        const PerformanceProbeResult result = runPerformanceProbe(request);
        const ordered_json document = ordered_json::parse(result.document);
        EXPECT_EQ(document["configuration"]["writeBytes"], c.wantWrite) << c.name;
        EXPECT_EQ(document["configuration"]["blockBytes"], c.wantBlock) << c.name;
        EXPECT_EQ(document["configuration"]["skipWriteTest"], true) << c.name;
        EXPECT_EQ(result.summary.payloadBytes, c.wantWrite) << c.name;
        EXPECT_EQ(result.summary.payloadLabel, c.label) << c.name;
    }
}

TEST(PerformanceProbe, SkippedWriteTestSucceedsWithoutMeasurements)
{
    ProbeFolder folder;
    PerformanceProbeRequest request = smallRequest(folder);
    request.writeBytes = 20 * kGiB;
    request.skipWriteTest = true;
    const PerformanceProbeResult result = runPerformanceProbe(request);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.statusCode, 200);
    EXPECT_EQ(result.message, "Performance probe completed");
    EXPECT_FALSE(result.summary.writePresent);
    EXPECT_FALSE(result.summary.readPresent);
    EXPECT_EQ(result.summary.payloadBytes, 10 * kGiB);
    const ordered_json document = ordered_json::parse(result.document);
    EXPECT_EQ(stepNames(document), kSkippedSteps);
    EXPECT_TRUE(entries(folder / "target").empty());
}

TEST(PerformanceProbe, FolderNamesThatAreNotUtf8StillGiveAJsonReport)
{
    ProbeFolder folder;
    PerformanceProbeRequest request = smallRequest(folder);
    // A folder named in Latin-1, as old drives hold them.
    request.diagnosticsDirectory = folder / "K\xE4se";
    request.targetDirectory = folder / "target";
    const PerformanceProbeResult result = runPerformanceProbe(request);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(readFile(folder / "K\xE4se" / "dated-timings.json"), result.document + "\n");
    EXPECT_EQ(pythonJsonVerdict({result.document}), "ok 1");
    const std::string shown = (folder / "K\xEF\xBF\xBDse").string();
    const ordered_json document = ordered_json::parse(result.document);
    EXPECT_EQ(document["diagnosticsDirectory"], shown);
    EXPECT_EQ(document["exportedPath"], shown + "/dated-timings.json");
    EXPECT_EQ(document["summary"]["exportedPath"], shown + "/dated-timings.json");
    ASSERT_TRUE(result.exportedPath.has_value());
    EXPECT_EQ(*result.exportedPath, folder / "K\xE4se" / "dated-timings.json") << "the path itself is the real one";
}

TEST(PerformanceProbe, TargetThatCannotBeCreatedFallsBackToTheDiagnosticsFolder)
{
    ProbeFolder folder;
    writeFile(folder / "plain-file", "not a folder");
    PerformanceProbeRequest request = smallRequest(folder);
    request.targetDirectory = folder / "plain-file" / "target";
    const PerformanceProbeResult result = runPerformanceProbe(request);
    EXPECT_TRUE(result.ok) << result.message;
    const ordered_json document = ordered_json::parse(result.document);
    EXPECT_EQ(document["targetDirectory"], (folder / "diagnostics").string());
    EXPECT_EQ(document["diagnosticsDirectory"], (folder / "diagnostics").string());
    EXPECT_EQ(result.summary.readBytes, kMiB);
}

TEST(PerformanceProbe, RelativeAndDottedFoldersAreReportedCanonical)
{
    ProbeFolder folder;
    std::filesystem::create_directories(folder / "a");
    PerformanceProbeRequest request = smallRequest(folder);
    request.diagnosticsDirectory = folder.path() / "a" / ".." / "b" / "." / "diagnostics";
    request.skipWriteTest = true;
    const PerformanceProbeResult result = runPerformanceProbe(request);
    const ordered_json document = ordered_json::parse(result.document);
    EXPECT_EQ(document["diagnosticsDirectory"], (folder.path() / "b" / "diagnostics").string());
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "b" / "diagnostics" / "dated-timings.json"));
}

TEST(PerformanceProbe, PayloadNameTakenByAFolderFailsTheWriteButKeepsTheSteps)
{
    ProbeFolder folder;
    std::filesystem::create_directories(folder / "target" / ".fenk-performance-probe.tmp");
    const PerformanceProbeResult result = runPerformanceProbe(smallRequest(folder));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.statusCode, 500);
    EXPECT_EQ(result.message, "Performance probe write test did not complete");
    // A failed run still leaves its report.
    EXPECT_TRUE(result.exportedPath.has_value());
    EXPECT_FALSE(result.summary.writePresent);
    EXPECT_FALSE(result.summary.readPresent);
    EXPECT_EQ(result.summary.writeBytesPerSecond, 0.0);
    EXPECT_EQ(result.summary.readBytesPerSecondInteger, 0u);
    const ordered_json document = ordered_json::parse(result.document);
    EXPECT_EQ(document["status"], "error");
    EXPECT_EQ(document["summary"]["writePresent"], false);
    EXPECT_EQ(document["summary"]["writeBytesPerSecond"], 0);
    EXPECT_EQ(stepNames(document), kAllSteps);
    EXPECT_EQ((*step(document, "PerformanceProbe.DiskWrite"))["bytes"], 0);
    EXPECT_EQ((*step(document, "PerformanceProbe.DiskRead"))["bytes"], 0);
}

TEST(PerformanceProbe, LinkPlantedAtThePayloadNameIsNotWrittenThrough)
{
    ProbeFolder folder;
    std::filesystem::create_directories(folder / "target");
    writeFile(folder / "precious", "keep me");
    std::filesystem::create_symlink(folder / "precious", folder / "target" / ".fenk-performance-probe.tmp");
    const PerformanceProbeResult result = runPerformanceProbe(smallRequest(folder));
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(readFile(folder / "precious"), "keep me");
    EXPECT_TRUE(entries(folder / "target").empty());
}

TEST(PerformanceProbe, LinkPlantedAtTheReportNameIsReplacedNotFollowed)
{
    ProbeFolder folder;
    std::filesystem::create_directories(folder / "diagnostics");
    writeFile(folder / "precious", "keep me");
    std::filesystem::create_symlink(folder / "precious", folder / "diagnostics" / "dated-timings.json");
    const PerformanceProbeResult result = runPerformanceProbe(smallRequest(folder));
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(readFile(folder / "precious"), "keep me");
    const std::filesystem::path report = folder / "diagnostics" / "dated-timings.json";
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(report)));
    EXPECT_EQ(readFile(report), result.document + "\n");
}

TEST(PerformanceProbe, SecondRunReplacesTheReportAndAddsNoStrayFiles)
{
    ProbeFolder folder;
    PerformanceProbeRequest request = smallRequest(folder);
    request.skipWriteTest = true;
    runPerformanceProbe(request);
    request.skipWriteTest = false;
    const PerformanceProbeResult second = runPerformanceProbe(request);
    EXPECT_EQ(readFile(folder / "diagnostics" / "dated-timings.json"), second.document + "\n");
    // One or two dated copies (two runs may share a second), never a
    // temporary file.
    for (const std::string& name : entries(folder / "diagnostics")) {
        EXPECT_TRUE(name == "dated-timings.json" || isDatedCopyName(name)) << name;
    }
}

TEST(PerformanceProbe, DefaultDiagnosticsFolderIsPrivateToTheUser)
{
    ProbeFolder folder;
    PerformanceProbeRequest request;
    request.writeBytes = 0;
    request.blockBytes = 1;
    const std::string output = probeInChild([] { return std::string(); }, request, folder.path());
    FENK_CHILD_RESULT(facts, output);
    const std::filesystem::path expected = folder.path() / ("fenk-diagnostics-" + std::to_string(::geteuid()));
    EXPECT_EQ(facts["ok"], true) << facts["message"];
    const ordered_json document = ordered_json::parse(facts["document"].get<std::string>());
    EXPECT_EQ(document["diagnosticsDirectory"], expected.string());
    EXPECT_EQ(document["targetDirectory"], expected.string());
    struct stat status {};
    ASSERT_EQ(::lstat(expected.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_TRUE(std::filesystem::is_regular_file(expected / "dated-timings.json"));
}

TEST(PerformanceProbe, DefaultFolderPlantedAsALinkIsRefused)
{
    ProbeFolder folder;
    std::filesystem::create_directories(folder / "elsewhere");
    const std::filesystem::path planted = folder.path() / ("fenk-diagnostics-" + std::to_string(::geteuid()));
    std::filesystem::create_directory_symlink(folder / "elsewhere", planted);
    PerformanceProbeRequest request;
    request.writeBytes = 0;
    request.blockBytes = 1;
    const std::string output = probeInChild([] { return std::string(); }, request, folder.path());
    FENK_CHILD_RESULT(facts, output);
    EXPECT_EQ(facts["ok"], false);
    EXPECT_EQ(facts["statusCode"], 500);
    // The payload would have gone there too, so the write fails first.
    EXPECT_EQ(facts["message"], "Performance probe write test did not complete");
    EXPECT_EQ(facts["exported"], false);
    EXPECT_TRUE(entries(folder / "elsewhere").empty());
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
}

TEST(PerformanceProbe, DefaultFolderOfAnotherUserOrOpenToOthersIsRefused)
{
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
        bool used;
    };
    const Case kCases[] = {
        {"owned by root, writable by all", 0, 0777, false},
        {"owned by root, private", 0, 0700, false},
        {"own folder writable by its group", kNobody, 0770, false},
        {"own folder writable by all", kNobody, 0777, false},
        {"own private folder", kNobody, 0700, true},
        {"own folder readable by others", kNobody, 0755, true},
    };
    for (const Case& c : kCases) {
        ProbeFolder folder;
        std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
        const std::filesystem::path existing = folder.path() / ("fenk-diagnostics-" + std::to_string(kNobody));
        std::filesystem::create_directory(existing);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(existing.c_str(), c.owner, c.owner == 0 ? 0 : kNobody), 0) << c.name;
        }
        ASSERT_EQ(::chmod(existing.c_str(), c.mode), 0) << c.name;
        PerformanceProbeRequest request;
        request.writeBytes = 0;
        request.blockBytes = 1;
        const std::string output = probeInChild(dropToNobody, request, folder.path());
        FENK_CHILD_RESULT(facts, output);
        if (c.used) {
            EXPECT_EQ(facts["ok"], true) << c.name << ": " << facts["message"];
            EXPECT_TRUE(std::filesystem::is_regular_file(existing / "dated-timings.json")) << c.name;
        } else {
            EXPECT_EQ(facts["ok"], false) << c.name;
            EXPECT_EQ(facts["message"], "Performance probe write test did not complete") << c.name;
            EXPECT_EQ(facts["exported"], false) << c.name;
            EXPECT_TRUE(entries(existing).empty()) << c.name;
        }
    }
}

TEST(PerformanceProbe, UnwritableDiagnosticsFolderFailsTheExport)
{
    ProbeFolder folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    std::filesystem::create_directories(folder / "diagnostics");
    std::filesystem::create_directories(folder / "target");
    std::filesystem::permissions(folder / "diagnostics", std::filesystem::perms(0755));
    std::filesystem::permissions(folder / "target", std::filesystem::perms(0777));

    PerformanceProbeRequest request = smallRequest(folder);
    const std::string output = probeInChild(dropToNobody, request);
    FENK_CHILD_RESULT(facts, output);
    EXPECT_EQ(facts["ok"], false);
    EXPECT_EQ(facts["statusCode"], 500);
    EXPECT_EQ(facts["message"], "Performance probe completed but export failed");
    EXPECT_EQ(facts["exported"], false);
    const ordered_json document = ordered_json::parse(facts["document"].get<std::string>());
    EXPECT_EQ(document["exportedPath"], "");
    EXPECT_EQ(document["archivedPath"], "");
    EXPECT_EQ(document["summary"]["exported"], false);
    EXPECT_EQ(document["summary"]["exportedPath"], "");
    EXPECT_TRUE(entries(folder / "diagnostics").empty());
    EXPECT_TRUE(entries(folder / "target").empty());

    // With the payload in that same folder the write fails first.
    request.targetDirectory = folder / "diagnostics";
    const std::string sameFolder = probeInChild(dropToNobody, request);
    FENK_CHILD_RESULT(same, sameFolder);
    EXPECT_EQ(same["message"], "Performance probe write test did not complete");
    EXPECT_EQ(same["exported"], false);
}

TEST(PerformanceProbe, VolumeWithoutRoomForPayloadAndHeadroomSkipsTheWrite)
{
    ProbeFolder folder;
    std::filesystem::create_directories(folder / "small-volume");
    const std::filesystem::path volume = folder / "small-volume";
    // A 64 MiB file system of its own, mounted only in the child's own mount
    // namespace so that nothing outside sees it.
    const auto mountSmallVolume = [&volume]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0) {
            return std::string("cannot unshare the mount namespace: ") + std::strerror(errno);
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", volume.c_str(), "tmpfs", 0, "size=64m") != 0) {
            return std::string("cannot mount a small volume: ") + std::strerror(errno);
        }
        return {};
    };
    PerformanceProbeRequest request = smallRequest(folder);
    request.targetDirectory = volume;
    const std::string output = probeInChild(mountSmallVolume, request);
    FENK_CHILD_RESULT(facts, output);
    EXPECT_EQ(facts["ok"], false);
    EXPECT_EQ(facts["statusCode"], 500);
    EXPECT_EQ(facts["message"],
              "Performance probe skipped write test; target volume does not have enough free space");
    const ordered_json document = ordered_json::parse(facts["document"].get<std::string>());
    EXPECT_EQ(stepNames(document), kSkippedSteps);
    EXPECT_EQ(document["summary"]["writePresent"], false);
    EXPECT_LE(document["disk"]["availableBeforeBytes"].get<std::uint64_t>(), 64 * kMiB);
    EXPECT_GT(document["disk"]["availableBeforeBytes"].get<std::uint64_t>(), 0u);
    // The report still went to the diagnostics folder outside the volume.
    EXPECT_EQ(facts["exported"], true);
}

TEST(PerformanceProbe, SummaryRulesFromTheSteps)
{
    const auto metrics = [](double writeRate, double readRate) {
        return std::vector<ProbeMetric>{
            {"PerformanceProbe.DiskStat", 0.5, 0, 0.0, "target free-space check"},
            {"PerformanceProbe.DiskWrite", 10.0, kMiB, writeRate, "sequential temporary-file write"},
            {"PerformanceProbe.DiskRead", 2.5, kMiB, readRate, "sequential temporary-file read"},
            {"PerformanceProbe.Cleanup", 0.1, 0, 0.0, "temporary probe file removal"},
            {"PerformanceProbe.Total", 14.25, 0, 0.0, "core-managed probe runtime"},
        };
    };
    struct Case {
        const char* name;
        bool success;
        double writeRate;
        double readRate;
        bool wantCache;
        bool wantPresent;
    };
    const Case kCases[] = {
        {"read exactly four times the write may be cached", true, 1000.0, 4000.0, true, true},
        {"read just under four times is not", true, 1000.0, 3999.999, false, true},
        {"read far faster may be cached", true, 1.5, 1e9, true, true},
        {"a write rate of 0 never says cached", true, 0.0, 4000.0, false, true},
        {"a failed run drops every measurement", false, 1000.0, 4000.0, false, false},
    };
    for (const Case& c : kCases) {
        const PerformanceProbeSummary summary =
            detail::probeSummary(c.success, "m", "/x/dated-timings.json", 3 * kMiB, metrics(c.writeRate, c.readRate));
        EXPECT_EQ(summary.readMayIncludeCache, c.wantCache) << c.name;
        EXPECT_EQ(summary.writePresent, c.wantPresent) << c.name;
        EXPECT_EQ(summary.readPresent, c.wantPresent) << c.name;
        EXPECT_EQ(summary.writeBytes, c.wantPresent ? kMiB : 0) << c.name;
        EXPECT_EQ(summary.readBytesPerSecond, c.wantPresent ? c.readRate : 0.0) << c.name;
        EXPECT_EQ(summary.status, c.success ? "ok" : "error") << c.name;
        // Kept whatever the outcome.
        EXPECT_EQ(summary.totalMilliseconds, 14.25) << c.name;
        EXPECT_EQ(summary.payloadBytes, 3 * kMiB) << c.name;
        EXPECT_EQ(summary.payloadLabel, "3 MiB") << c.name;
        EXPECT_TRUE(summary.exported) << c.name;
    }
    const PerformanceProbeSummary rounded = detail::probeSummary(true, "m", "", kMiB, metrics(1234.5, 99.49));
    EXPECT_EQ(rounded.writeBytesPerSecondInteger, 1235u);
    EXPECT_EQ(rounded.readBytesPerSecondInteger, 99u);
    EXPECT_FALSE(rounded.exported);
    EXPECT_EQ(rounded.exportedPath, "");
}

TEST(PerformanceProbe, ReportNumbersHaveSixSignificantDigits)
{
    struct Case {
        const char* name;
        double rate;
        const char* written;
    };
    const Case kCases[] = {
        {"100 MiB/s in exponent form", 104857600.0, "1.04858e+08"},
        {"fixed form rounded to six digits", 1234.5678, "1234.57"},
        {"zero", 0.0, "0"},
        {"small fixed form", 0.0001234567, "0.000123457"},
        {"below 1e-4 in exponent form", 0.00001234567, "1.23457e-05"},
        {"999999.4 stays fixed", 999999.4, "999999"},
        {"999999.5 rounds into exponent form", 999999.5, "1e+06"},
        {"trailing zeros dropped", 2.5, "2.5"},
    };
    for (const Case& c : kCases) {
        PerformanceProbeSummary summary;
        summary.writeBytesPerSecond = c.rate;
        summary.writeBytesPerSecondInteger = detail::boundary::rounded(c.rate);
        const std::string document = detail::probeResultJson(summary, {}, {});
        EXPECT_EQ(rawNumber(document, "writeBytesPerSecond"), c.written) << c.name;
    }

    PerformanceProbeSummary summary;
    summary.writeBytesPerSecond = 104857600.0;
    summary.writeBytesPerSecondInteger = 104857600;
    const std::string document = detail::probeResultJson(summary, {}, {});
    EXPECT_EQ(rawNumber(document, "writeBytesPerSecondInteger"), "104857600");
}

TEST(PerformanceProbe, PayloadBlockIsTheSeededSequenceLittleEndianWithAZeroTail)
{
    // The seed is the eight ASCII bytes of "FenkProb", most significant first.
    std::uint64_t seed = 0;
    for (const char c : std::string("FenkProb")) {
        seed = (seed << 8) | static_cast<unsigned char>(c);
    }
    std::mt19937_64 reference(seed);
    const std::vector<unsigned char> block = detail::probePayloadBlock(65541);
    ASSERT_EQ(block.size(), 65541u);
    for (std::size_t offset = 0; offset + 8 <= block.size(); offset += 8) {
        std::uint64_t word = reference();
        for (std::size_t i = 0; i < 8; ++i) {
            ASSERT_EQ(block[offset + i], word & 0xFF) << "offset " << offset + i;
            word >>= 8;
        }
    }
    for (std::size_t i = 65536; i < 65541; ++i) {
        EXPECT_EQ(block[i], 0) << "tail byte " << i;
    }
    // The block is the same on every call.
    EXPECT_EQ(detail::probePayloadBlock(65541), block);
}

TEST(PerformanceProbe, DisplayFormatters)
{
    struct Case {
        const char* name;
        std::string got;
        const char* want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case kCases[] = {
        {"0 bytes", formatProbeByteCount(0), "0 B"},
        {"1023 bytes", formatProbeByteCount(1023), "1023 B"},
        {"1024 bytes", formatProbeByteCount(1024), "1 KiB"},
        {"1075 bytes within 0.05 of 1 KiB", formatProbeByteCount(1075), "1 KiB"},
        {"1076 bytes past 0.05 of 1 KiB", formatProbeByteCount(1076), "1.1 KiB"},
        {"1536 bytes", formatProbeByteCount(1536), "1.5 KiB"},
        {"1048575 bytes round up within KiB", formatProbeByteCount(1048575), "1024 KiB"},
        {"100 MiB", formatProbeByteCount(104857600), "100 MiB"},
        {"3.1 GiB", formatProbeByteCount(3326083072), "3.1 GiB"},
        {"1 TiB", formatProbeByteCount(1099511627776), "1 TiB"},
        {"2^60 bytes stay in TiB", formatProbeByteCount(1152921504606846976), "1048576 TiB"},
        {"largest count", formatProbeByteCount(std::numeric_limits<std::uint64_t>::max()), "16777216 TiB"},
        {"1536.4 per second", formatProbeBytesPerSecond(1536.4), "1.5 KiB/s"},
        {"250 MB per second", formatProbeBytesPerSecond(250000000), "238.4 MiB/s"},
        {"negative rate", formatProbeBytesPerSecond(-5), "0 B/s"},
        {"NaN rate", formatProbeBytesPerSecond(nan), "0 B/s"},
        {"12.4 ms", formatProbeDurationMilliseconds(12.4), "12 ms"},
        {"999.6 ms", formatProbeDurationMilliseconds(999.6), "1000 ms"},
        {"0.5 ms rounds half to even", formatProbeDurationMilliseconds(0.5), "0 ms"},
        {"2.5 ms rounds half to even", formatProbeDurationMilliseconds(2.5), "2 ms"},
        {"1000 ms", formatProbeDurationMilliseconds(1000), "1.00 s"},
        {"1234.5 ms", formatProbeDurationMilliseconds(1234.5), "1.23 s"},
        {"61000 ms", formatProbeDurationMilliseconds(61000), "61.00 s"},
        {"NaN takes the millisecond form", formatProbeDurationMilliseconds(nan), "nan ms"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.got, c.want) << c.name;
    }
}

} // namespace
} // namespace fenk::core::testing
