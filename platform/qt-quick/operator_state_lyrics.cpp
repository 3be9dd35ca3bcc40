#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/audience_presentation.h"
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

QStringList FenkQtQuickOperatorState::singerLyricColors() const
{
    return m_lyrics.singerLyricColors;
}

void FenkQtQuickOperatorState::setSingerLyricColors(const QStringList& value)
{
    if (value.size() > kFenkSingerLyricColorLimit)
        return;
    const QStringList normalized = fenkNormalizedSingerLyricColors(value);
    if (normalized == m_lyrics.singerLyricColors)
        return;
    m_lyrics.singerLyricColors = normalized;
    saveQtSettings();
    emit audiencePresentationChanged();
}

void FenkQtQuickOperatorState::setSingerLyricColor(int index, const QString& color)
{
    if (index < 0 || index >= m_lyrics.singerLyricColors.size())
        return;
    QStringList colors = m_lyrics.singerLyricColors;
    colors[index] = color;
    setSingerLyricColors(colors);
}

void FenkQtQuickOperatorState::setSingerLyricColorCount(int count)
{
    if (count < 0 || count > kFenkSingerLyricColorLimit)
        return;
    const QStringList standard = fenkDefaultSingerLyricColors();
    QStringList colors = m_lyrics.singerLyricColors;
    while (colors.size() < count)
        colors.append(standard.at(colors.size()));
    setSingerLyricColors(colors.mid(0, count));
}

void FenkQtQuickOperatorState::resetSingerLyricColors()
{
    setSingerLyricColors(fenkDefaultSingerLyricColors());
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
