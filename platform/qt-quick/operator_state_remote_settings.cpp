#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

// The song-request server group between the operator state and its stores.
// Neither apply starts or stops the server; the remote access object
// announces its own change.

FenkRemoteSettingsState FenkQtQuickOperatorState::captureRemoteSettings() const
{
    return FenkRemoteSettingsState{m_remoteRequests.remoteQueueEnabled, m_remoteRequests.remoteQueuePort,
                                   m_remoteAccess->settings()};
}

void FenkQtQuickOperatorState::applyRemoteSettings(const FenkRemoteSettingsState& settings)
{
    applyPortableRemoteSettings(settings);
    m_remoteRequests.remoteQueueStatus = fenkRemoteQueueConfiguredStatus(settings);
}

void FenkQtQuickOperatorState::applyPortableRemoteSettings(const FenkRemoteSettingsState& settings)
{
    m_remoteRequests.remoteQueueEnabled = settings.enabled;
    m_remoteRequests.remoteQueuePort = settings.port;
    m_remoteAccess->restore(settings.access);
}

} // namespace fenk::qtquick
