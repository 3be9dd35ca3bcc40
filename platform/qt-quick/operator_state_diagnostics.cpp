#include "platform/qt-quick/operator_state.h"

#include <utility>

namespace fenk::qtquick {

bool FenkQtQuickOperatorState::diagnosticsVisible() const
{
    return m_diagnostics.diagnosticsVisible;
}

QStringList FenkQtQuickOperatorState::diagnosticsRows() const
{
    return m_diagnostics.diagnosticsRows;
}

QVariantList FenkQtQuickOperatorState::diagnosticsStatusRows() const
{
    return m_diagnostics.diagnosticsStatusRows;
}

QVariantList FenkQtQuickOperatorState::timingRows() const
{
    return m_diagnostics.timingRows;
}

bool FenkQtQuickOperatorState::diagnosticsEnabled() const
{
    return m_diagnostics.diagnosticsEnabled;
}

void FenkQtQuickOperatorState::setDiagnosticsEnabled(bool value)
{
    forwardToFeature(FenkOperatorFeature::Diagnostics, "setDiagnosticsEnabled", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::diagnosticCrashDumpsEnabled() const
{
    return m_diagnostics.diagnosticCrashDumpsEnabled;
}

void FenkQtQuickOperatorState::setDiagnosticCrashDumpsEnabled(bool value)
{
    forwardToFeature(FenkOperatorFeature::Diagnostics, "setDiagnosticCrashDumpsEnabled", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::diagnosticCapabilitiesAtStartup() const
{
    return m_diagnostics.diagnosticCapabilitiesAtStartup;
}

void FenkQtQuickOperatorState::setDiagnosticCapabilitiesAtStartup(bool value)
{
    forwardToFeature(FenkOperatorFeature::Diagnostics, "setDiagnosticCapabilitiesAtStartup", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::debuggingMode() const
{
    return m_diagnostics.debuggingMode;
}

void FenkQtQuickOperatorState::setDebuggingMode(bool value)
{
    forwardToFeature(FenkOperatorFeature::Diagnostics, "setDebuggingMode", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::diagnosticsFolder() const
{
    return m_diagnostics.diagnosticsFolder;
}

void FenkQtQuickOperatorState::showDiagnostics()
{
    m_diagnostics.diagnosticsVisible = true;
    emit changed();
}

void FenkQtQuickOperatorState::hideDiagnostics()
{
    m_diagnostics.diagnosticsVisible = false;
    emit changed();
}

void FenkQtQuickOperatorState::refreshDiagnostics()
{
    forwardToFeature(FenkOperatorFeature::Diagnostics, "refreshDiagnostics");
}

void FenkQtQuickOperatorState::runPerformanceProbe()
{
    forwardToFeature(FenkOperatorFeature::Diagnostics, "runPerformanceProbe");
}

void FenkQtQuickOperatorState::resetTimingMetrics()
{
    forwardToFeature(FenkOperatorFeature::Diagnostics, "resetTimingMetrics");
}

void FenkQtQuickOperatorState::writeDiagnosticDump()
{
    forwardToFeature(FenkOperatorFeature::Diagnostics, "writeDiagnosticDump");
}

void FenkQtQuickOperatorState::openDiagnosticsFolder()
{
    forwardToFeature(FenkOperatorFeature::Diagnostics, "openDiagnosticsFolder");
}

void FenkQtQuickOperatorState::recordTiming(const QString& name, double milliseconds, const QString& detail)
{
    FenkTimingMetricUpdate update = recordedTimingMetric(m_diagnostics.diagnosticsEnabled, name, milliseconds, detail,
                                                         m_diagnostics.timingMetrics.value(name));
    if (update.recorded)
        m_diagnostics.timingMetrics.insert(name, std::move(update.row));
}

} // namespace fenk::qtquick
