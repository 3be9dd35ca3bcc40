#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/companion_launcher.h"

namespace fenk::qtquick {
namespace {

bool launchWithToast(FenkQtQuickOperatorState& state, CompanionApp companion)
{
    QString message;
    const bool started = launchCompanion(companion, &message);
    if (!message.isEmpty())
        state.showToast(message);
    return started;
}

} // namespace

bool FenkQtQuickOperatorState::launchResonel()
{
    return launchWithToast(*this, CompanionApp::Resonel);
}

bool FenkQtQuickOperatorState::launchTremmel()
{
    return launchWithToast(*this, CompanionApp::Tremmel);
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
