#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/audio_output_devices.h"
#include "platform/qt-quick/audio_processor.h"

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

double FenkQtQuickOperatorState::musicVolume() const
{
    return m_audioDevices.musicVolume;
}

double FenkQtQuickOperatorState::masterVolumeAtStartup() const
{
    return m_audioDevices.storedStartupVolume.value_or(m_audioDevices.musicVolume);
}

void FenkQtQuickOperatorState::refreshAudioOutputDevices()
{
    const FenkAudioOutputProjection projection = audioOutputProjection(m_audioDevices.audioOutputDeviceId);
    m_audioDevices.audioOutputDeviceId = projection.deviceId;
    m_audioDevices.audioOutputOptions = projection.options;
    m_audioDevices.audioOutputDeviceName = projection.displayName;
    // Each worker reopens its sink only when the id differs from its own.
    for (FenkQtQuickAudioProcessor* processor : {m_mainAudioProcessor, m_fillerAudioProcessorA, m_fillerAudioProcessorB}) {
        if (processor)
            processor->setOutputDeviceId(m_audioDevices.audioOutputDeviceId);
    }
    forwardToFeature(FenkOperatorFeature::Diagnostics, "hardwareDiagnosticsSnapshot");
    emit changed();
    emit diagnosticsChanged();
}

void FenkQtQuickOperatorState::setAudioOutputDeviceId(const QString& deviceId)
{
    const AudioOutputDeviceSelectionPlan plan = plannedAudioOutputDeviceSelection(
        m_audioDevices.audioOutputDeviceId, deviceId, m_audioDevices.audioOutputDeviceName);
    if (!plan.changed)
        return;
    m_audioDevices.audioOutputDeviceId = plan.deviceId;
    refreshAudioOutputDevices();
    // The status names the row the refresh found for the new id.
    const AudioOutputDeviceSelectionPlan applied = plannedAudioOutputDeviceSelection(
        m_audioDevices.audioOutputDeviceId, m_audioDevices.audioOutputDeviceId, m_audioDevices.audioOutputDeviceName);
    saveQtSettings();
    m_status.status = applied.status;
    emit changed();
}

} // namespace fenk::qtquick
