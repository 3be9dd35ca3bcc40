#include "core/primitives/primitive_diagnostics.h"

#include "core/primitives/stability_kernel.h"

#include <charconv>

namespace fenk::core {
namespace {

thread_local PrimitiveDiagnostics* t_collector = nullptr;
thread_local std::uint64_t t_record = 0;

void appendNumber(std::string& out, std::uint64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendMember(std::string& out, const char* key, std::uint64_t value)
{
    out += '"';
    out += key;
    out += "\":";
    appendNumber(out, value);
    out += ',';
}

} // namespace

PrimitiveDiagnosticScope::PrimitiveDiagnosticScope(PrimitiveDiagnostics& diagnostics) noexcept
    : m_previous(t_collector), m_diagnostics(diagnostics)
{
    t_collector = &diagnostics;
}

PrimitiveDiagnosticScope::~PrimitiveDiagnosticScope()
{
    t_collector = m_previous;
    if (m_previous != nullptr && m_previous != &m_diagnostics) {
        mergePrimitiveDiagnostics(*m_previous, m_diagnostics);
    }
}

PrimitiveRecordScope::PrimitiveRecordScope(std::uint64_t record) noexcept : m_previous(t_record)
{
    t_record = record;
}

PrimitiveRecordScope::~PrimitiveRecordScope()
{
    t_record = m_previous;
}

void recordPrimitiveFailure(PrimitiveFailure failure) noexcept
{
    PrimitiveDiagnostics* collector = t_collector;
    if (collector == nullptr || failure.reason == 0 || failure.target == 0 ||
        failure.target > kPrimitiveTargetCount) {
        return;
    }
    if (collector->rejected == 0) {
        collector->first = failure;
        collector->first.record = t_record;
        collector->rejected = 1;
    } else {
        collector->rejected = fenk_core_saturating_sum(collector->rejected, 1);
    }
    auto& count = collector->byTarget[failure.target - 1];
    count = fenk_core_saturating_sum(count, 1);
}

void recordPrimitiveFailure(PrimitiveTarget target, std::uint32_t reason, std::uint64_t offset,
                            std::uint64_t length, std::uint64_t expected,
                            std::uint64_t actual) noexcept
{
    recordPrimitiveFailure(PrimitiveFailure{static_cast<std::uint32_t>(target), reason, offset,
                                            length, expected, actual, 0});
}

void mergePrimitiveDiagnostics(PrimitiveDiagnostics& outer, const PrimitiveDiagnostics& inner) noexcept
{
    if (outer.rejected == 0) {
        if (inner.rejected != 0) {
            outer.first = inner.first;
        }
        outer.rejected = inner.rejected;
    } else {
        outer.rejected = fenk_core_saturating_sum(outer.rejected, inner.rejected);
    }
    for (std::uint32_t i = 0; i < kPrimitiveTargetCount; ++i) {
        outer.byTarget[i] = fenk_core_saturating_sum(outer.byTarget[i], inner.byTarget[i]);
    }
}

std::string primitiveDiagnosticsJson(const PrimitiveDiagnostics& diagnostics)
{
    std::string out;
    out.reserve(256);
    out += '{';
    appendMember(out, "rejected", diagnostics.rejected);
    appendMember(out, "target", diagnostics.first.target);
    appendMember(out, "reason", diagnostics.first.reason);
    appendMember(out, "offset", diagnostics.first.offset);
    appendMember(out, "length", diagnostics.first.length);
    appendMember(out, "expected", diagnostics.first.expected);
    appendMember(out, "actual", diagnostics.first.actual);
    appendMember(out, "record", diagnostics.first.record);
    out += "\"byTarget\":[";
    for (std::uint32_t i = 0; i < kPrimitiveTargetCount; ++i) {
        if (i != 0) {
            out += ',';
        }
        appendNumber(out, diagnostics.byTarget[i]);
    }
    out += "]}";
    return out;
}

} // namespace fenk::core
