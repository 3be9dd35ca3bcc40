// The probe summary reader on arbitrary documents: it never fails, and a
// summary it accepts, written out again as a probe report, reads back the
// same (the three doubles as the report's six significant digits).

#include "core/session/performance_probe.h"
#include "core/session/probe_summary.h"
#include "core/text/text_kernel.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

double throughSixDigits(double value)
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    double back = 0.0;
    std::from_chars(text, written.ptr, back);
    return back;
}

bool utf8(const std::string& text)
{
    return fenk_core_utf8_valid(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fenk::core::PerformanceProbeSummary summary;
    try {
        summary = fenk::core::parsePerformanceProbeSummary(text);
    } catch (...) {
        // Only a fault of the bounded readers themselves may throw.
        std::abort();
    }
    if (summary.status.empty()) {
        if (!(summary == fenk::core::PerformanceProbeSummary())) {
            std::abort();
        }
        return 0;
    }
    // Texts decoded from escapes need not be UTF-8, and the report of such a
    // text is refused as a whole; that is not a round trip to check.
    for (const std::string* field : {&summary.status, &summary.message, &summary.exportedPath,
                                     &summary.payloadLabel, &summary.probeIdentity}) {
        if (!utf8(*field)) {
            return 0;
        }
    }
    fenk::core::PerformanceProbeSummary expected = summary;
    expected.writeBytesPerSecond = throughSixDigits(summary.writeBytesPerSecond);
    expected.readBytesPerSecond = throughSixDigits(summary.readBytesPerSecond);
    expected.totalMilliseconds = throughSixDigits(summary.totalMilliseconds);
    const std::string report = fenk::core::detail::probeResultJson(summary, {}, {});
    if (!(fenk::core::parsePerformanceProbeSummary(report) == expected)) {
        std::abort();
    }
    return 0;
}
