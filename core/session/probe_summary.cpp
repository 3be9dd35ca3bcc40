#include "core/session/probe_summary.h"

#include "core/primitives/bounded_json.h"
#include "core/primitives/stability_primitives.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

namespace fenk::core {
namespace {

// Each reader gives the value of a present member, or nothing when the raw
// text does not have the member's form.

std::optional<bool> booleanValue(std::string_view raw)
{
    if (raw == "true") {
        return true;
    }
    if (raw == "false") {
        return false;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> unsignedValue(std::string_view raw)
{
    if (raw.empty() || raw.front() < '0' || raw.front() > '9') {
        return std::nullopt;
    }
    return detail::parseUnsignedToken(raw);
}

std::optional<double> numberValue(std::string_view raw)
{
    double value = 0.0;
    const std::from_chars_result parsed =
        std::from_chars(raw.data(), raw.data() + raw.size(), value, std::chars_format::general);
    std::uint64_t consumed = static_cast<std::uint64_t>(parsed.ptr - raw.data());
    if (parsed.ec == std::errc::invalid_argument) {
        consumed = 0;
    } else if (parsed.ec == std::errc::result_out_of_range) {
        // Beyond what a double holds: refused like an infinity rather than
        // read as whatever the parser left behind.
        value = std::numeric_limits<double>::infinity();
    }
    if (!admitFiniteNumber(raw.size(), consumed, value) || value < 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> stringValue(std::string_view raw)
{
    return boundedJsonString(raw);
}

class SummaryReader {
public:
    explicit SummaryReader(std::string_view object) : m_object(object) {}

    bool valid() const noexcept { return m_valid; }

    template <typename Field, typename Convert>
    void read(std::string_view key, Field& field, Convert convert)
    {
        const std::optional<std::string_view> raw = boundedJsonMember(m_object, key);
        if (!raw) {
            return;
        }
        auto value = convert(*raw);
        if (!value) {
            m_valid = false;
            return;
        }
        field = std::move(*value);
    }

private:
    std::string_view m_object;
    bool m_valid = true;
};

} // namespace

PerformanceProbeSummary parsePerformanceProbeSummary(std::string_view document)
{
    const std::optional<std::string_view> object = boundedJsonMember(document, "summary");
    if (!object || object->empty() || object->front() != '{') {
        return PerformanceProbeSummary();
    }
    PerformanceProbeSummary summary;
    summary.probeIdentity.clear();
    SummaryReader reader(*object);
    reader.read("ok", summary.ok, booleanValue);
    reader.read("status", summary.status, stringValue);
    reader.read("message", summary.message, stringValue);
    reader.read("exported", summary.exported, booleanValue);
    reader.read("exportedPath", summary.exportedPath, stringValue);
    reader.read("writePresent", summary.writePresent, booleanValue);
    reader.read("writeBytes", summary.writeBytes, unsignedValue);
    reader.read("writeBytesPerSecond", summary.writeBytesPerSecond, numberValue);
    reader.read("writeBytesPerSecondInteger", summary.writeBytesPerSecondInteger, unsignedValue);
    reader.read("readPresent", summary.readPresent, booleanValue);
    reader.read("readBytes", summary.readBytes, unsignedValue);
    reader.read("readBytesPerSecond", summary.readBytesPerSecond, numberValue);
    reader.read("readBytesPerSecondInteger", summary.readBytesPerSecondInteger, unsignedValue);
    reader.read("totalMilliseconds", summary.totalMilliseconds, numberValue);
    reader.read("payloadBytes", summary.payloadBytes, unsignedValue);
    reader.read("payloadLabel", summary.payloadLabel, stringValue);
    reader.read("probeIdentity", summary.probeIdentity, stringValue);
    reader.read("readMayIncludeCache", summary.readMayIncludeCache, booleanValue);
    if (!reader.valid()) {
        return PerformanceProbeSummary();
    }
    if (summary.probeIdentity.empty()) {
        summary.probeIdentity = kProbeIdentity;
    }
    if (summary.status.empty()) {
        summary.status = summary.ok ? "ok" : "error";
    }
    return summary;
}

} // namespace fenk::core
