// The performance probe summary family: per-thread storage only, no core and
// no lock, so a diagnostics view may read a probe's outcome while another
// thread holds a core.

#include "core/api/core_handle.h"
#include "core/session/performance_probe.h"
#include "core/session/probe_summary.h"

#include <string>
#include <string_view>
#include <utility>

namespace {

using fenk::core::PerformanceProbeSummary;

constexpr std::size_t kProbeDocumentLimitBytes = 1048576;

// Created on the thread's first use and released when the thread ends.
thread_local PerformanceProbeSummary t_probeSummary;
// Apart from the interface's general scratch, so a formatted text survives
// other entry points.
thread_local std::string t_probeScratch;

const char* storeProbeScratch(std::string text) noexcept
{
    t_probeScratch = std::move(text);
    return t_probeScratch.c_str();
}

template <typename Format>
const char* formatted(Format&& format) noexcept
{
    try {
        return storeProbeScratch(format());
    } catch (...) {
        return fenk::core::detail::kNeutralText;
    }
}

int flag(bool value) noexcept
{
    return value ? 1 : 0;
}

} // namespace

extern "C" {

uint64_t fenk_performance_probe_default_write_bytes(void)
{
    return fenk::core::kProbeDefaultWriteBytes;
}

const char* fenk_performance_probe_identity(void)
{
    return fenk::core::kProbeIdentity;
}

int fenk_performance_probe_summary_load(const char* document)
{
    try {
        const std::optional<std::string_view> text =
            fenk::core::detail::bounded_c_string(document, kProbeDocumentLimitBytes);
        PerformanceProbeSummary summary = text ? fenk::core::parsePerformanceProbeSummary(*text)
                                               : PerformanceProbeSummary();
        t_probeSummary = std::move(summary);
    } catch (...) {
        // A move assignment, which cannot throw.
        t_probeSummary = PerformanceProbeSummary();
        return 0;
    }
    if (!t_probeSummary.status.empty()) {
        return 1;
    }
    if (t_probeSummary.payloadBytes != 0) {
        return 1;
    }
    return flag(t_probeSummary.ok);
}

int fenk_performance_probe_summary_ok(void)
{
    return flag(t_probeSummary.ok);
}

const char* fenk_performance_probe_summary_status(void)
{
    return t_probeSummary.status.c_str();
}

const char* fenk_performance_probe_summary_message(void)
{
    return t_probeSummary.message.c_str();
}

int fenk_performance_probe_summary_exported(void)
{
    return flag(t_probeSummary.exported);
}

const char* fenk_performance_probe_summary_exported_path(void)
{
    return t_probeSummary.exportedPath.c_str();
}

int fenk_performance_probe_summary_write_present(void)
{
    return flag(t_probeSummary.writePresent);
}

uint64_t fenk_performance_probe_summary_write_bytes(void)
{
    return t_probeSummary.writeBytes;
}

double fenk_performance_probe_summary_write_bytes_per_second(void)
{
    return t_probeSummary.writeBytesPerSecond;
}

uint64_t fenk_performance_probe_summary_write_bytes_per_second_integer(void)
{
    return t_probeSummary.writeBytesPerSecondInteger;
}

int fenk_performance_probe_summary_read_present(void)
{
    return flag(t_probeSummary.readPresent);
}

uint64_t fenk_performance_probe_summary_read_bytes(void)
{
    return t_probeSummary.readBytes;
}

double fenk_performance_probe_summary_read_bytes_per_second(void)
{
    return t_probeSummary.readBytesPerSecond;
}

uint64_t fenk_performance_probe_summary_read_bytes_per_second_integer(void)
{
    return t_probeSummary.readBytesPerSecondInteger;
}

double fenk_performance_probe_summary_total_milliseconds(void)
{
    return t_probeSummary.totalMilliseconds;
}

uint64_t fenk_performance_probe_summary_payload_bytes(void)
{
    return t_probeSummary.payloadBytes;
}

const char* fenk_performance_probe_summary_payload_label(void)
{
    return t_probeSummary.payloadLabel.c_str();
}

const char* fenk_performance_probe_summary_probe_identity(void)
{
    return t_probeSummary.probeIdentity.c_str();
}

int fenk_performance_probe_summary_read_may_include_cache(void)
{
    return flag(t_probeSummary.readMayIncludeCache);
}

const char* fenk_performance_probe_summary_read_cache_hint(void)
{
    return t_probeSummary.readMayIncludeCache ? fenk::core::kProbeReadCacheHint : fenk::core::detail::kNeutralText;
}

const char* fenk_performance_probe_format_bytes(uint64_t bytes)
{
    return formatted([bytes] { return fenk::core::formatProbeByteCount(bytes); });
}

const char* fenk_performance_probe_format_bytes_per_second(double bytesPerSecond)
{
    return formatted([bytesPerSecond] { return fenk::core::formatProbeBytesPerSecond(bytesPerSecond); });
}

const char* fenk_performance_probe_format_duration_ms(double milliseconds)
{
    return formatted([milliseconds] { return fenk::core::formatProbeDurationMilliseconds(milliseconds); });
}

} // extern "C"
