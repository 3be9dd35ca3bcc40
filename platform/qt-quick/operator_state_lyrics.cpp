#include "platform/qt-quick/operator_state.h"

#include "core/api/fenk_api.h"

namespace fenk::qtquick {

QVariantList FenkQtQuickOperatorState::lyricCues() const
{
    return m_lyrics.lyricCues;
}

QString FenkQtQuickOperatorState::lyricProfile() const
{
    return m_lyrics.lyricProfile;
}

QString FenkQtQuickOperatorState::lyricLoadError() const
{
    return m_lyrics.lyricLoadError;
}

QString FenkQtQuickOperatorState::mediaPreparationError() const
{
    return m_lyrics.mediaPreparationError;
}

QVariantList FenkQtQuickOperatorState::embeddedLyricChoices() const
{
    return m_lyrics.embeddedLyricChoices;
}

int FenkQtQuickOperatorState::embeddedLyricChoice() const
{
    return m_lyrics.embeddedLyricChoice;
}

int FenkQtQuickOperatorState::lyricsSyncMilliseconds() const
{
    return m_lyrics.lyricsSyncMilliseconds;
}

void FenkQtQuickOperatorState::setLyricsSyncMilliseconds(int value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setLyricsSyncMilliseconds", {QVariant::fromValue(value)});
}

QStringList FenkQtQuickOperatorState::singerLyricColors() const
{
    return m_lyrics.singerLyricColors;
}

void FenkQtQuickOperatorState::setSingerLyricColors(const QStringList& value)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setSingerLyricColors", {QVariant::fromValue(value)});
}

void FenkQtQuickOperatorState::updatePresentationTime(double sourceMilliseconds)
{
    forwardToFeature(FenkOperatorFeature::Playback, "updatePresentationTime", {QVariant::fromValue(sourceMilliseconds)});
}

void FenkQtQuickOperatorState::setSingerLyricColor(int index, const QString& color)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setSingerLyricColor", {QVariant::fromValue(index), QVariant::fromValue(color)});
}

void FenkQtQuickOperatorState::setSingerLyricColorCount(int count)
{
    forwardToFeature(FenkOperatorFeature::Playback, "setSingerLyricColorCount", {QVariant::fromValue(count)});
}

void FenkQtQuickOperatorState::resetSingerLyricColors()
{
    forwardToFeature(FenkOperatorFeature::Playback, "resetSingerLyricColors");
}

int FenkQtQuickOperatorState::lyricsSyncLimit() const
{
    return fenk_settings_maximum_lyrics_sync_milliseconds();
}

int FenkQtQuickOperatorState::lyricsSyncStep() const
{
    return fenk_settings_lyrics_sync_step_milliseconds();
}

} // namespace fenk::qtquick
