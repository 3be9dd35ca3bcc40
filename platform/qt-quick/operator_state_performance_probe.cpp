#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {


// The probe controller arrives with the diagnostics feature; until then the
// probe reads as idle and ready.
bool FenkQtQuickOperatorState::performanceProbeRunning() const
{
    return false;
}

QString FenkQtQuickOperatorState::performanceProbePhase() const
{
    return QStringLiteral("idle");
}

QString FenkQtQuickOperatorState::performanceProbeStatus() const
{
    return QStringLiteral("Ready");
}

QString FenkQtQuickOperatorState::performanceProbePayloadLabel() const
{
    return QString();
}

QString FenkQtQuickOperatorState::performanceProbeWriteRate() const
{
    return QString();
}

QString FenkQtQuickOperatorState::performanceProbeReadRate() const
{
    return QString();
}

QString FenkQtQuickOperatorState::performanceProbeTotalDuration() const
{
    return QString();
}

QString FenkQtQuickOperatorState::performanceProbeExportPath() const
{
    return QString();
}

} // namespace fenk::qtquick
