#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

bool FenkQtQuickOperatorState::launchResonel()
{
    return forwardToFeature(FenkOperatorFeature::Shell, "launchResonel").toBool();
}

bool FenkQtQuickOperatorState::launchTremmel()
{
    return forwardToFeature(FenkOperatorFeature::Shell, "launchTremmel").toBool();
}

QString FenkQtQuickOperatorState::appVersion() const
{
    return QStringLiteral("1.3.6");
}

QString FenkQtQuickOperatorState::appReleaseDate() const
{
    return QStringLiteral("2026-10-13");
}

} // namespace fenk::qtquick
