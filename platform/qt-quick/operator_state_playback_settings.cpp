#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

int FenkQtQuickOperatorState::jogSeconds() const
{
    return m_playbackSettings.jogSeconds;
}

void FenkQtQuickOperatorState::setJogSeconds(int value)
{
    forwardToFeature(FenkOperatorFeature::Settings, "setJogSeconds", {QVariant::fromValue(value)});
}

int FenkQtQuickOperatorState::karaokeSkipSeconds() const
{
    return m_playbackSettings.karaokeSkipSeconds;
}

void FenkQtQuickOperatorState::setKaraokeSkipSeconds(int value)
{
    forwardToFeature(FenkOperatorFeature::Settings, "setKaraokeSkipSeconds", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::showRemainingTime() const
{
    return m_playbackSettings.showRemainingTime;
}

void FenkQtQuickOperatorState::setShowRemainingTime(bool value)
{
    forwardToFeature(FenkOperatorFeature::Settings, "setShowRemainingTime", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::startStopProtection() const
{
    return m_playbackSettings.startStopProtection;
}

void FenkQtQuickOperatorState::setStartStopProtection(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Settings, "setStartStopProtection", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::quitProtectionEnabled() const
{
    return m_playbackSettings.quitProtectionEnabled;
}

void FenkQtQuickOperatorState::setQuitProtectionEnabled(bool value)
{
    forwardToFeature(FenkOperatorFeature::Settings, "setQuitProtectionEnabled", {QVariant::fromValue(value)});
}

} // namespace fenk::qtquick
