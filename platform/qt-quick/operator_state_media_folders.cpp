#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/media_preparation.h"

namespace fenk::qtquick {

bool FenkQtQuickOperatorState::fullMediaRefreshAtStartup() const
{
    return m_mediaFolders.fullMediaRefreshAtStartup;
}

void FenkQtQuickOperatorState::setFullMediaRefreshAtStartup(bool value)
{
    forwardToFeature(FenkOperatorFeature::Library, "setFullMediaRefreshAtStartup", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::skipStartupMediaIndex() const
{
    return m_mediaFolders.skipStartupMediaIndex;
}

void FenkQtQuickOperatorState::setSkipStartupMediaIndex(bool value)
{
    forwardToFeature(FenkOperatorFeature::Library, "setSkipStartupMediaIndex", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::mediaFolder() const
{
    return m_mediaFolders.mediaFolder;
}

bool FenkQtQuickOperatorState::mediaFolderAvailable() const
{
    return m_mediaFolders.mediaFolderAvailable;
}

QString FenkQtQuickOperatorState::mediaFolderAttentionText() const
{
    return m_mediaFolders.mediaFolderAttentionText;
}

bool FenkQtQuickOperatorState::mediaIndexing() const
{
    return m_mediaFolders.mediaIndexing;
}

qulonglong FenkQtQuickOperatorState::mediaIndexProgressProcessed() const
{
    return m_mediaFolders.mediaIndexProgressProcessed;
}

qulonglong FenkQtQuickOperatorState::mediaIndexProgressTotal() const
{
    return m_mediaFolders.mediaIndexProgressTotal;
}

bool FenkQtQuickOperatorState::mediaPreflightInProgress() const
{
    return m_mediaFolders.mediaPreflightInProgress;
}

QString FenkQtQuickOperatorState::mediaPreflightSummary() const
{
    return m_mediaFolders.mediaPreflightSummary;
}

int FenkQtQuickOperatorState::mediaPreflightIssueCount() const
{
    return m_mediaFolders.mediaPreflightIssueCount;
}

QVariantList FenkQtQuickOperatorState::mediaPreflightIssueRows() const
{
    return m_mediaFolders.mediaPreflightIssueRows;
}

bool FenkQtQuickOperatorState::mediaPreflightIssuesVisible() const
{
    return m_mediaFolders.mediaPreflightIssuesVisible;
}

QVariantList FenkQtQuickOperatorState::mediaFolderSources() const
{
    return mediaFolderSourceRows(m_mediaFolders.configuredFolders, m_mediaFolders.activeFolders,
                                 m_mediaFolders.mediaFolder);
}

int FenkQtQuickOperatorState::activeMediaFolderSourceCount() const
{
    return fenk::qtquick::activeMediaFolderSourceCount(m_mediaFolders.activeFolders);
}

QString FenkQtQuickOperatorState::mediaIndexProgressText() const
{
    return fenk::qtquick::mediaIndexProgressText(m_mediaFolders.mediaIndexing, m_mediaFolders.mediaIndexProgressProcessed,
                                                 m_mediaFolders.mediaIndexProgressTotal, m_mediaFolders.indexStageText);
}

} // namespace fenk::qtquick
