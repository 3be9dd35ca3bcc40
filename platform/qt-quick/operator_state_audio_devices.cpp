#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

QVariantList FenkQtQuickOperatorState::audioOutputOptions() const
{
    return m_audioDevices.audioOutputOptions;
}

QString FenkQtQuickOperatorState::audioOutputDeviceId() const
{
    return m_audioDevices.audioOutputDeviceId;
}

QString FenkQtQuickOperatorState::audioOutputDeviceName() const
{
    return m_audioDevices.audioOutputDeviceName;
}

double FenkQtQuickOperatorState::appVolume() const
{
    return m_audioDevices.appVolume;
}

void FenkQtQuickOperatorState::setAppVolume(double value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setAppVolume", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::musicVolume() const
{
    return m_audioDevices.musicVolume;
}

void FenkQtQuickOperatorState::setMusicVolume(double value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setMusicVolume", {QVariant::fromValue(value)});
}

void FenkQtQuickOperatorState::setMasterVolumeAtStartup(double value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setMasterVolumeAtStartup", {QVariant::fromValue(value)});
}

double FenkQtQuickOperatorState::effectiveMusicVolume() const
{
    return m_audioDevices.effectiveMusicVolume;
}

double FenkQtQuickOperatorState::masterVolumeAtStartup() const
{
    return m_audioDevices.storedStartupVolume.value_or(m_audioDevices.musicVolume);
}

} // namespace fenk::qtquick
