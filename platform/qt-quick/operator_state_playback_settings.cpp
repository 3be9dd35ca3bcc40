#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

int FenkQtQuickOperatorState::jogSeconds() const
{
    return m_playbackSettings.jogSeconds;
}

int FenkQtQuickOperatorState::karaokeSkipSeconds() const
{
    return m_playbackSettings.karaokeSkipSeconds;
}

bool FenkQtQuickOperatorState::showRemainingTime() const
{
    return m_playbackSettings.showRemainingTime;
}

QString FenkQtQuickOperatorState::startStopProtection() const
{
    return m_playbackSettings.startStopProtection;
}

bool FenkQtQuickOperatorState::quitProtectionEnabled() const
{
    return m_playbackSettings.quitProtectionEnabled;
}

} // namespace fenk::qtquick
