#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

QVariantList FenkQtQuickOperatorState::upcomingAudienceAdSlots() const
{
    return m_scheduledAds.upcomingAudienceAdSlots;
}

QString FenkQtQuickOperatorState::scheduledAudienceAdsJson() const
{
    return m_scheduledAds.scheduledAudienceAdsJson;
}

int FenkQtQuickOperatorState::scheduledAudienceAdIntervalSeconds() const
{
    return m_scheduledAds.scheduledAudienceAdIntervalSeconds;
}

int FenkQtQuickOperatorState::scheduledAudienceAdDurationSeconds() const
{
    return m_scheduledAds.scheduledAudienceAdDurationSeconds;
}

bool FenkQtQuickOperatorState::activeScheduledAudienceAd() const
{
    return m_scheduledAds.activeScheduledAudienceAd;
}

QString FenkQtQuickOperatorState::activeScheduledAudienceAdTitle() const
{
    return m_scheduledAds.activeScheduledAudienceAdTitle;
}

QString FenkQtQuickOperatorState::activeScheduledAudienceAdPlacement() const
{
    return m_scheduledAds.activeScheduledAudienceAdPlacement;
}

QString FenkQtQuickOperatorState::activeScheduledAudienceAdMediaType() const
{
    return m_scheduledAds.activeScheduledAudienceAdMediaType;
}

QString FenkQtQuickOperatorState::activeScheduledAudienceAdText() const
{
    return m_scheduledAds.activeScheduledAudienceAdText;
}

QString FenkQtQuickOperatorState::activeScheduledAudienceAdMediaPath() const
{
    return m_scheduledAds.activeScheduledAudienceAdMediaPath;
}

QUrl FenkQtQuickOperatorState::activeScheduledAudienceAdMediaUrl() const
{
    const QString& path = m_scheduledAds.activeScheduledAudienceAdMediaPath;
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

QVariantList FenkQtQuickOperatorState::scheduledAudienceAds() const
{
    // The ads feature owns the conversion of stored ads to interface rows.
    return forwardToFeature(FenkOperatorFeature::Audience, "fenkScheduledAudienceAdsToRows",
                            {QVariant::fromValue(m_scheduledAds.storedAds)})
        .toList();
}

} // namespace fenk::qtquick
