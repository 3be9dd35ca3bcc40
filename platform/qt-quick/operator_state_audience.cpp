#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

bool FenkQtQuickOperatorState::audienceVisible() const
{
    return m_audience.audienceVisible;
}

bool FenkQtQuickOperatorState::audienceFullscreen() const
{
    return m_audience.audienceFullscreen;
}

bool FenkQtQuickOperatorState::audienceMarqueeEnabled() const
{
    return m_audience.audienceMarqueeEnabled;
}

void FenkQtQuickOperatorState::setAudienceMarqueeEnabled(bool value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceMarqueeEnabled", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::audienceMarqueeText() const
{
    return m_audience.audienceMarqueeText;
}

void FenkQtQuickOperatorState::setAudienceMarqueeText(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceMarqueeText", {QVariant::fromValue(value)});
}

int FenkQtQuickOperatorState::audienceMarqueeSpeed() const
{
    return m_audience.audienceMarqueeSpeed;
}

void FenkQtQuickOperatorState::setAudienceMarqueeSpeed(int value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceMarqueeSpeed", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::audienceMarqueeDirection() const
{
    return m_audience.audienceMarqueeDirection;
}

void FenkQtQuickOperatorState::setAudienceMarqueeDirection(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceMarqueeDirection", {QVariant::fromValue(value)});
}

int FenkQtQuickOperatorState::audienceMarqueeSingerCount() const
{
    return m_audience.audienceMarqueeSingerCount;
}

void FenkQtQuickOperatorState::setAudienceMarqueeSingerCount(int value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceMarqueeSingerCount", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::audienceMarqueeAtTop() const
{
    return m_audience.audienceMarqueeAtTop;
}

void FenkQtQuickOperatorState::setAudienceMarqueeAtTop(bool value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceMarqueeAtTop", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::audienceMarqueeBackgroundColor() const
{
    return m_audience.audienceMarqueeBackgroundColor;
}

void FenkQtQuickOperatorState::setAudienceMarqueeBackgroundColor(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceMarqueeBackgroundColor", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::audienceMarqueeTextColor() const
{
    return m_audience.audienceMarqueeTextColor;
}

void FenkQtQuickOperatorState::setAudienceMarqueeTextColor(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceMarqueeTextColor", {QVariant::fromValue(value)});
}

QStringList FenkQtQuickOperatorState::audienceTextFields() const
{
    return m_audience.audienceTextFields;
}

QVariantList FenkQtQuickOperatorState::audienceTextFieldFontSizes() const
{
    return m_audience.audienceTextFieldFontSizes;
}

QVariantList FenkQtQuickOperatorState::audienceTextFieldXPositions() const
{
    return m_audience.audienceTextFieldXPositions;
}

QVariantList FenkQtQuickOperatorState::audienceTextFieldYPositions() const
{
    return m_audience.audienceTextFieldYPositions;
}

QStringList FenkQtQuickOperatorState::audienceTextColors() const
{
    return m_audience.audienceTextColors;
}

QStringList FenkQtQuickOperatorState::audienceTextBackgroundColors() const
{
    return m_audience.audienceTextBackgroundColors;
}

QStringList FenkQtQuickOperatorState::audienceTextBorderColors() const
{
    return m_audience.audienceTextBorderColors;
}

double FenkQtQuickOperatorState::audienceTextShadowStrength() const
{
    return m_audience.audienceTextShadowStrength;
}

void FenkQtQuickOperatorState::setAudienceTextShadowStrength(double value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceTextShadowStrength", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::audienceBackgroundColor() const
{
    return m_audience.audienceBackgroundColor;
}

void FenkQtQuickOperatorState::setAudienceBackgroundColor(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceBackgroundColor", {QVariant::fromValue(value)});
}

QVariantMap FenkQtQuickOperatorState::audienceImageOverlay() const
{
    return m_audience.audienceImageOverlay;
}

QVariantList FenkQtQuickOperatorState::audienceOverlayFields() const
{
    return m_audience.audienceOverlayFields;
}

QString FenkQtQuickOperatorState::audienceBackgroundImagePath() const
{
    return m_audience.audienceBackgroundImagePath;
}

double FenkQtQuickOperatorState::lyricDisplayScale() const
{
    return m_audience.lyricDisplayScale;
}

void FenkQtQuickOperatorState::setLyricDisplayScale(double value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setLyricDisplayScale", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::lyricDisplayColor() const
{
    return m_audience.lyricDisplayColor;
}

void FenkQtQuickOperatorState::setLyricDisplayColor(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setLyricDisplayColor", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::operatorLyricsLightBackgroundColor() const
{
    return m_audience.operatorLyricsLightBackgroundColor;
}

void FenkQtQuickOperatorState::setOperatorLyricsLightBackgroundColor(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setOperatorLyricsLightBackgroundColor", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::operatorLyricsLightTextColor() const
{
    return m_audience.operatorLyricsLightTextColor;
}

void FenkQtQuickOperatorState::setOperatorLyricsLightTextColor(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setOperatorLyricsLightTextColor", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::operatorLyricsDarkBackgroundColor() const
{
    return m_audience.operatorLyricsDarkBackgroundColor;
}

void FenkQtQuickOperatorState::setOperatorLyricsDarkBackgroundColor(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setOperatorLyricsDarkBackgroundColor", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::operatorLyricsBackgroundColor() const
{
    return m_audience.operatorLyricsBackgroundColor;
}

QString FenkQtQuickOperatorState::operatorLyricsTextColor() const
{
    return m_audience.operatorLyricsTextColor;
}

QString FenkQtQuickOperatorState::audienceProgressBarColor() const
{
    return m_audience.audienceProgressBarColor;
}

void FenkQtQuickOperatorState::setAudienceProgressBarColor(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceProgressBarColor", {QVariant::fromValue(value)});
}

int FenkQtQuickOperatorState::audienceProgressBarThickness() const
{
    return m_audience.audienceProgressBarThickness;
}

void FenkQtQuickOperatorState::setAudienceProgressBarThickness(int value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceProgressBarThickness", {QVariant::fromValue(value)});
}

QString FenkQtQuickOperatorState::audienceProgressBarPosition() const
{
    return m_audience.audienceProgressBarPosition;
}

void FenkQtQuickOperatorState::setAudienceProgressBarPosition(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceProgressBarPosition", {QVariant::fromValue(value)});
}

QStringList FenkQtQuickOperatorState::audienceScreenNames() const
{
    return m_audience.audienceScreenNames;
}

int FenkQtQuickOperatorState::audienceScreenIndex() const
{
    return m_audience.audienceScreenIndex;
}

void FenkQtQuickOperatorState::setAudienceScreenIndex(int value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceScreenIndex", {QVariant::fromValue(value)});
}

int FenkQtQuickOperatorState::audienceScreenX() const
{
    return m_audience.audienceScreenX;
}

int FenkQtQuickOperatorState::audienceScreenY() const
{
    return m_audience.audienceScreenY;
}

QString FenkQtQuickOperatorState::audienceNowPlayingLine() const
{
    return m_audience.audienceNowPlayingLine;
}

QString FenkQtQuickOperatorState::audienceUpNextLine() const
{
    return m_audience.audienceUpNextLine;
}

double FenkQtQuickOperatorState::audiencePlaybackProgress() const
{
    return m_audience.audiencePlaybackProgress;
}

void FenkQtQuickOperatorState::addAudienceOverlayField(const QString& type, const QString& path)
{
    forwardToFeature(FenkOperatorFeature::Audience, "addAudienceOverlayField", {QVariant::fromValue(type), QVariant::fromValue(path)});
}

void FenkQtQuickOperatorState::updateAudienceOverlayField(const QString& id, const QVariantMap& changes)
{
    forwardToFeature(FenkOperatorFeature::Audience, "updateAudienceOverlayField", {QVariant::fromValue(id), QVariant::fromValue(changes)});
}

void FenkQtQuickOperatorState::removeAudienceOverlayField(const QString& id)
{
    forwardToFeature(FenkOperatorFeature::Audience, "removeAudienceOverlayField", {QVariant::fromValue(id)});
}

void FenkQtQuickOperatorState::showAudience()
{
    forwardToFeature(FenkOperatorFeature::Audience, "showAudience");
}

void FenkQtQuickOperatorState::hideAudience()
{
    forwardToFeature(FenkOperatorFeature::Audience, "hideAudience");
}

void FenkQtQuickOperatorState::toggleAudience()
{
    forwardToFeature(FenkOperatorFeature::Audience, "toggleAudience");
}

void FenkQtQuickOperatorState::toggleAudienceFullscreen()
{
    forwardToFeature(FenkOperatorFeature::Audience, "toggleAudienceFullscreen");
}

void FenkQtQuickOperatorState::setAudienceTextField(int index, const QString& text)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceTextField", {QVariant::fromValue(index), QVariant::fromValue(text)});
}

void FenkQtQuickOperatorState::setAudienceTextFieldFontSize(int index, double value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceTextFieldFontSize", {QVariant::fromValue(index), QVariant::fromValue(value)});
}

void FenkQtQuickOperatorState::setAudienceTextFieldPosition(int index, double x, double y, bool persist)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceTextFieldPosition", {QVariant::fromValue(index), QVariant::fromValue(x), QVariant::fromValue(y), QVariant::fromValue(persist)});
}

void FenkQtQuickOperatorState::resetAudienceTextFieldPosition(int index)
{
    forwardToFeature(FenkOperatorFeature::Audience, "resetAudienceTextFieldPosition", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::setAudienceTextFieldColor(int index, const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceTextFieldColor", {QVariant::fromValue(index), QVariant::fromValue(value)});
}

void FenkQtQuickOperatorState::setAudienceTextFieldBackgroundColor(int index, const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceTextFieldBackgroundColor", {QVariant::fromValue(index), QVariant::fromValue(value)});
}

void FenkQtQuickOperatorState::setAudienceTextFieldBorderColor(int index, const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceTextFieldBorderColor", {QVariant::fromValue(index), QVariant::fromValue(value)});
}

void FenkQtQuickOperatorState::setScheduledAudienceAdIntervalSeconds(int value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setScheduledAudienceAdIntervalSeconds", {QVariant::fromValue(value)});
}

void FenkQtQuickOperatorState::setScheduledAudienceAdDurationSeconds(int value)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setScheduledAudienceAdDurationSeconds", {QVariant::fromValue(value)});
}

void FenkQtQuickOperatorState::setAudienceImageOverlay(const QString& path)
{
    // The picture is checked off the GUI thread; a newer picture, a cleared
    // overlay or applied settings in the meantime make this result stale.
    const quint64 generation = ++m_audience.audienceImageOverlayGeneration;
    runMediaCheck([path]() -> QVariantMap { return fenkAudienceBackgroundImageCheck(path); },
                  [this, generation](const QVariantMap& result) {
        if (m_audience.audienceImageOverlayGeneration != generation)
            return;
        if (!result.value(QStringLiteral("valid")).toBool()) {
            m_status.status = QStringLiteral("Audience overlay image is unavailable");
            emit changed();
            return;
        }
        QVariantMap overlay = fenkNormalizedAudienceImageOverlay(m_audience.audienceImageOverlay);
        overlay.insert(QStringLiteral("path"), result.value(QStringLiteral("path")).toString());
        overlay.insert(QStringLiteral("enabled"), true);
        m_audience.audienceImageOverlay = overlay;
        m_status.status = QStringLiteral("Audience overlay image updated");
        saveQtSettings();
        emit audiencePresentationChanged();
    }, 1, nullptr);
}

void FenkQtQuickOperatorState::updateAudienceImageOverlay(const QVariantMap& changes, bool persist)
{
    forwardToFeature(FenkOperatorFeature::Audience, "updateAudienceImageOverlay", {QVariant::fromValue(changes), QVariant::fromValue(persist)});
}

void FenkQtQuickOperatorState::clearAudienceImageOverlay()
{
    forwardToFeature(FenkOperatorFeature::Audience, "clearAudienceImageOverlay");
}

void FenkQtQuickOperatorState::setAudienceBackgroundImage(const QString& path)
{
    forwardToFeature(FenkOperatorFeature::Audience, "setAudienceBackgroundImage", {QVariant::fromValue(path)});
}

void FenkQtQuickOperatorState::clearAudienceBackgroundImage()
{
    forwardToFeature(FenkOperatorFeature::Audience, "clearAudienceBackgroundImage");
}

void FenkQtQuickOperatorState::cycleAudienceDisplay()
{
    forwardToFeature(FenkOperatorFeature::Audience, "cycleAudienceDisplay");
}

void FenkQtQuickOperatorState::resetAudienceSettings()
{
    forwardToFeature(FenkOperatorFeature::Audience, "resetAudienceSettings");
}

namespace {

// An empty path must not become a URL of the working folder.
QUrl localFileUrl(const QString& path)
{
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

} // namespace

QUrl FenkQtQuickOperatorState::audienceBackgroundImageUrl() const
{
    return localFileUrl(m_audience.audienceBackgroundImagePath);
}

} // namespace fenk::qtquick
