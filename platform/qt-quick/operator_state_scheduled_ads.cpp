#include "platform/qt-quick/operator_state.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace fenk::qtquick {

QVariantList FenkQtQuickOperatorState::upcomingAudienceAdSlots() const
{
    return m_scheduledAds.upcomingAudienceAdSlots;
}

QString FenkQtQuickOperatorState::scheduledAudienceAdsJson() const
{
    return QString::fromUtf8(fenkScheduledAudienceAdsToJson(m_scheduledAds.ads, QJsonDocument::Indented));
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
    return fenkScheduledAudienceAdsToRows(m_scheduledAds.ads);
}

void FenkQtQuickOperatorState::setScheduledAudienceAds(const QVariantList& ads)
{
    replaceScheduledAudienceAds(ads, true, true);
}

void FenkQtQuickOperatorState::setScheduledAudienceAdsJson(const QString& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        m_status.status = QStringLiteral("Scheduled ad JSON could not be parsed");
        emit changed();
        return;
    }
    replaceScheduledAudienceAds(document.array().toVariantList(), true, true);
}

} // namespace fenk::qtquick
