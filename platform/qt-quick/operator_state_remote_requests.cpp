#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

bool FenkQtQuickOperatorState::remoteRequestsVisible() const
{
    return m_remoteRequests.remoteRequestsVisible;
}

bool FenkQtQuickOperatorState::remoteQueueVisible() const
{
    return m_remoteRequests.remoteQueueVisible;
}

bool FenkQtQuickOperatorState::remoteQueueEnabled() const
{
    return m_remoteRequests.remoteQueueEnabled;
}

void FenkQtQuickOperatorState::setRemoteQueueEnabled(bool value)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "setRemoteQueueEnabled", {QVariant::fromValue(value)});
}

int FenkQtQuickOperatorState::remoteQueuePort() const
{
    return m_remoteRequests.remoteQueuePort;
}

void FenkQtQuickOperatorState::setRemoteQueuePort(int value)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "setRemoteQueuePort", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::remoteQueueStatus() const
{
    return m_remoteRequests.remoteQueueStatus;
}

QStringList FenkQtQuickOperatorState::remoteQueueRequests() const
{
    return m_remoteRequests.remoteQueueRequests;
}

QVariantList FenkQtQuickOperatorState::remoteQueueRequestRows() const
{
    return m_remoteRequests.remoteQueueRequestRows;
}

bool FenkQtQuickOperatorState::remoteSingerManagementVisible() const
{
    return m_remoteRequests.remoteSingerManagementVisible;
}

QString FenkQtQuickOperatorState::remoteSingerManagementFocusKey() const
{
    return m_remoteRequests.remoteSingerManagementFocusKey;
}

QVariantList FenkQtQuickOperatorState::remoteSingerRows() const
{
    return m_remoteRequests.remoteSingerRows;
}

void FenkQtQuickOperatorState::showRemoteQueue()
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "showRemoteQueue");
}

void FenkQtQuickOperatorState::hideRemoteQueue()
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "hideRemoteQueue");
}

void FenkQtQuickOperatorState::startRemoteQueue()
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "startRemoteQueue");
}

void FenkQtQuickOperatorState::stopRemoteQueue()
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "stopRemoteQueue");
}

void FenkQtQuickOperatorState::clearRemoteQueueRequests()
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "clearRemoteQueueRequests");
}

void FenkQtQuickOperatorState::removeRemoteQueueRequest(int index)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "removeRemoteQueueRequest", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::acceptRemoteQueueRequest(int index)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "acceptRemoteQueueRequest", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::denyRemoteQueueRequest(int index)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "denyRemoteQueueRequest", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::retryRemoteQueueRequest(int index)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "retryRemoteQueueRequest", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::showRemoteSingerManagement()
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "showRemoteSingerManagement");
}

void FenkQtQuickOperatorState::showRemoteSingerManagementForSinger(const QString& singerName)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "showRemoteSingerManagementForSinger", {QVariant::fromValue(singerName)});
}

void FenkQtQuickOperatorState::clearRemoteSingerManagementFocus()
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "clearRemoteSingerManagementFocus");
}

void FenkQtQuickOperatorState::hideRemoteSingerManagement()
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "hideRemoteSingerManagement");
}

void FenkQtQuickOperatorState::resetRemoteSingerCode(int index, const QString& code, const QString& confirmCode)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "resetRemoteSingerCode", {QVariant::fromValue(index), QVariant::fromValue(code), QVariant::fromValue(confirmCode)});
}

void FenkQtQuickOperatorState::setRemoteSingerVenueRegular(int index, bool regular)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "setRemoteSingerVenueRegular", {QVariant::fromValue(index), QVariant::fromValue(regular)});
}

void FenkQtQuickOperatorState::setRemoteSingerTags(int index, const QString& tags)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "setRemoteSingerTags", {QVariant::fromValue(index), QVariant::fromValue(tags)});
}

void FenkQtQuickOperatorState::deleteRemoteSinger(int index)
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "deleteRemoteSinger", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::flushNetworkRequestLog()
{
    forwardToFeature(FenkOperatorFeature::RemoteRequests, "flushNetworkRequestLog");
}

} // namespace fenk::qtquick
