#include "platform/qt-quick/operator_state.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace fenk::qtquick {

// The audience group between the operator state and its two stores. The
// store functions normalised every value already; only the overlay is
// normalised again, since its map may have been edited in between.

FenkAudienceSettingsState FenkQtQuickOperatorState::captureAudienceSettings() const
{
    FenkAudienceSettingsState s;
    s.marqueeEnabled = m_audience.audienceMarqueeEnabled;
    s.marqueeText = m_audience.audienceMarqueeText;
    s.marqueeSpeed = m_audience.audienceMarqueeSpeed;
    s.marqueeDirection = m_audience.audienceMarqueeDirection;
    s.marqueeSingerCount = m_audience.audienceMarqueeSingerCount;
    s.marqueeAtTop = m_audience.audienceMarqueeAtTop;
    s.marqueeBackgroundColor = m_audience.audienceMarqueeBackgroundColor;
    s.marqueeTextColor = m_audience.audienceMarqueeTextColor;
    s.textFields = m_audience.audienceTextFields;
    s.textFieldFontSizes = m_audience.audienceTextFieldFontSizes;
    s.textFieldXPositions = m_audience.audienceTextFieldXPositions;
    s.textFieldYPositions = m_audience.audienceTextFieldYPositions;
    s.textColors = m_audience.audienceTextColors;
    s.textBackgroundColors = m_audience.audienceTextBackgroundColors;
    s.textBorderColors = m_audience.audienceTextBorderColors;
    s.textShadowStrength = m_audience.audienceTextShadowStrength;
    s.backgroundColor = m_audience.audienceBackgroundColor;
    s.backgroundImagePath = m_audience.audienceBackgroundImagePath;
    s.lyricDisplayScale = m_audience.lyricDisplayScale;
    s.lyricDisplayColor = m_audience.lyricDisplayColor;
    s.operatorLyricsLightBackgroundColor = m_audience.operatorLyricsLightBackgroundColor;
    s.operatorLyricsLightTextColor = m_audience.operatorLyricsLightTextColor;
    s.operatorLyricsDarkBackgroundColor = m_audience.operatorLyricsDarkBackgroundColor;
    s.progressBarColor = m_audience.audienceProgressBarColor;
    s.progressBarThickness = m_audience.audienceProgressBarThickness;
    s.progressBarPosition = m_audience.audienceProgressBarPosition;
    s.scheduledAdIntervalSeconds = m_scheduledAds.scheduledAudienceAdIntervalSeconds;
    s.scheduledAdDurationSeconds = m_scheduledAds.scheduledAudienceAdDurationSeconds;
    s.scheduledAds = m_scheduledAds.ads;
    s.screenIndex = m_audience.audienceScreenIndex;
    s.imageOverlay = m_audience.audienceImageOverlay;
    s.singerLyricColors = m_lyrics.singerLyricColors;
    return s;
}

void FenkQtQuickOperatorState::applyAudienceSettings(const FenkAudienceSettingsState& s)
{
    m_audience.audienceMarqueeText = s.marqueeText;
    m_audience.audienceScreenIndex = s.screenIndex;
    applyPortableAudienceSettings(s);
}

void FenkQtQuickOperatorState::applyPortableAudienceSettings(const FenkAudienceSettingsState& s)
{
    m_audience.audienceMarqueeEnabled = s.marqueeEnabled;
    m_audience.audienceMarqueeSpeed = s.marqueeSpeed;
    m_audience.audienceMarqueeDirection = s.marqueeDirection;
    m_audience.audienceMarqueeSingerCount = s.marqueeSingerCount;
    m_audience.audienceMarqueeAtTop = s.marqueeAtTop;
    m_audience.audienceMarqueeBackgroundColor = s.marqueeBackgroundColor;
    m_audience.audienceMarqueeTextColor = s.marqueeTextColor;
    m_audience.audienceTextFields = s.textFields;
    m_audience.audienceTextFieldFontSizes = s.textFieldFontSizes;
    m_audience.audienceTextFieldXPositions = s.textFieldXPositions;
    m_audience.audienceTextFieldYPositions = s.textFieldYPositions;
    m_audience.audienceTextColors = s.textColors;
    m_audience.audienceTextBackgroundColors = s.textBackgroundColors;
    m_audience.audienceTextBorderColors = s.textBorderColors;
    m_audience.audienceTextShadowStrength = s.textShadowStrength;
    m_audience.audienceBackgroundColor = s.backgroundColor;
    m_audience.audienceBackgroundImagePath = s.backgroundImagePath;
    // A picture check of the operator's that is still running would put its
    // overlay over the one applied now.
    ++m_audience.audienceImageOverlayGeneration;
    m_audience.audienceImageOverlay = fenkNormalizedAudienceImageOverlay(s.imageOverlay);
    m_audience.lyricDisplayScale = s.lyricDisplayScale;
    m_audience.lyricDisplayColor = s.lyricDisplayColor;
    m_lyrics.singerLyricColors = s.singerLyricColors;
    m_audience.operatorLyricsLightBackgroundColor = s.operatorLyricsLightBackgroundColor;
    m_audience.operatorLyricsLightTextColor = s.operatorLyricsLightTextColor;
    m_audience.operatorLyricsDarkBackgroundColor = s.operatorLyricsDarkBackgroundColor;
    m_audience.audienceProgressBarColor = s.progressBarColor;
    m_audience.audienceProgressBarThickness = s.progressBarThickness;
    m_audience.audienceProgressBarPosition = s.progressBarPosition;
    m_scheduledAds.scheduledAudienceAdIntervalSeconds = s.scheduledAdIntervalSeconds;
    m_scheduledAds.scheduledAudienceAdDurationSeconds = s.scheduledAdDurationSeconds;
    // Through the JSON form, as the interface hands ads over, so that an
    // applied list equal to the held one is seen as equal.
    const QVariantList ads =
        QJsonDocument::fromJson(fenkScheduledAudienceAdsToJson(s.scheduledAds, QJsonDocument::Compact)).array().toVariantList();
    replaceScheduledAudienceAds(ads, false, false);
}

bool FenkQtQuickOperatorState::replaceScheduledAudienceAds(const QVariantList& ads, bool save, bool announce)
{
    QList<FenkScheduledAudienceAd> normalized = fenkNormalizedScheduledAudienceAds(ads);
    if (fenkScheduledAudienceAdsEqual(normalized, m_scheduledAds.ads))
        return false;
    m_scheduledAds.ads = std::move(normalized);
    if (announce)
        m_status.status = QStringLiteral("Scheduled audience ads updated");
    if (save)
        saveQtSettings();
    emit scheduledAudienceAdsChanged();
    updateScheduledAudienceAd();
    emit changed();
    return true;
}

void FenkQtQuickOperatorState::updateScheduledAudienceAd()
{
    forwardToFeature(FenkOperatorFeature::Audience, "updateScheduledAudienceAd");
}

} // namespace fenk::qtquick
