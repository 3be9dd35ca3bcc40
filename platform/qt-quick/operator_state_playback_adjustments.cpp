#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/audio_processor.h"
#include "platform/qt-quick/filler_music.h"
#include "platform/qt-quick/playback_control_plans.h"
#include "platform/qt-quick/session_trace.h"
#include "core/api/fenk_api.h"

#include <QDateTime>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace fenk::qtquick {
namespace {

// Smaller moves of a dragged control are not changes worth a save.
constexpr double kSmallestAdjustment = 0.0001;

} // namespace

void FenkQtQuickOperatorState::setPlaybackTempo(double value)
{
    const double tempo = fenk_normalized_playback_tempo(value);
    if (std::abs(m_transport.playbackTempo - tempo) < kSmallestAdjustment)
        return;
    m_transport.playbackTempo = tempo;
    applyMainDeckTempoAndKey();
    m_status.status = QStringLiteral("Playback tempo %1x").arg(tempo, 0, 'f', 2);
    scheduleFillerSettingsSave();
    publishControlState();
}

void FenkQtQuickOperatorState::setPlaybackKeySemitones(int value)
{
    const int key = fenk_normalized_playback_key_semitones(value);
    if (key == m_transport.playbackKeySemitones)
        return;
    m_transport.playbackKeySemitones = key;
    applyMainDeckTempoAndKey();
    m_status.status = QStringLiteral("Playback key %1%2").arg(key > 0 ? QStringLiteral("+") : QString()).arg(key);
    scheduleFillerSettingsSave();
    publishControlState();
}

void FenkQtQuickOperatorState::resetPlaybackAdjustments()
{
    m_transport.playbackTempo = fenk_settings_default_playback_tempo();
    m_transport.playbackKeySemitones = fenk_settings_default_playback_key_semitones();
    applyMainDeckTempoAndKey();
    m_status.status = QStringLiteral("Playback tempo and key reset");
    scheduleFillerSettingsSave();
    publishControlState();
}

void FenkQtQuickOperatorState::setMusicVolume(double value)
{
    if (!m_core)
        return;
    const double volume = fenk_normalized_unit_interval(value, m_audioDevices.musicVolume);
    if (volume == m_audioDevices.musicVolume)
        return;
    // The core session keeps the value; what it stored is what shows.
    fenk_set_music_volume(m_core, volume);
    m_audioDevices.musicVolume = fenk_music_volume(m_core);
    m_status.status = fillerVolumeStatusMessage(m_audioDevices.musicVolume);
    setMainAudioRouteVolume(effectiveMusicVolume());
    scheduleFillerSettingsSave();
    // The music volume is part of the saved event.
    forwardToFeature(FenkOperatorFeature::Recovery, "scheduleRecoverySave");
    publishControlState();
}

void FenkQtQuickOperatorState::setAppVolume(double value)
{
    const double volume = fenk_normalized_unit_interval(value, m_audioDevices.appVolume);
    if (std::abs(m_audioDevices.appVolume - volume) < kSmallestAdjustment)
        return;
    m_audioDevices.appVolume = volume;
    m_status.status = QStringLiteral("App volume %1%").arg(std::lround(volume * 100.0));
    setMainAudioRouteVolume(effectiveMusicVolume());
    scheduleFillerSettingsSave();
    publishControlState();
}

void FenkQtQuickOperatorState::setMasterVolumeAtStartup(double value)
{
    const double volume = fenk_normalized_unit_interval(value, masterVolumeAtStartup());
    if (m_audioDevices.storedStartupVolume == volume)
        return;
    m_audioDevices.storedStartupVolume = volume;
    saveQtSettings();
    emit changed();
}

void FenkQtQuickOperatorState::setCrossfadeEnabled(bool value)
{
    const CrossfadeEnabledChangePlan plan = plannedCrossfadeEnabledChange(m_transport.crossfadeEnabled, value);
    if (!plan.changed)
        return;
    m_transport.crossfadeEnabled = plan.enabled;
    m_status.status = plan.statusText;
    if (plan.saveSettings)
        saveQtSettings();
    emit changed();
}

void FenkQtQuickOperatorState::setIntroFadeSeconds(int value)
{
    const PlaybackFadeSecondsChangePlan plan =
        plannedPlaybackFadeSecondsChange(m_transport.introFadeSeconds, value);
    if (!plan.changed)
        return;
    m_transport.introFadeSeconds = plan.seconds;
    if (plan.saveSettings)
        scheduleFillerSettingsSave();
    publishControlState();
}

void FenkQtQuickOperatorState::setOutroFadeSeconds(int value)
{
    const PlaybackFadeSecondsChangePlan plan =
        plannedPlaybackFadeSecondsChange(m_transport.outroFadeSeconds, value);
    if (!plan.changed)
        return;
    m_transport.outroFadeSeconds = plan.seconds;
    if (plan.saveSettings)
        scheduleFillerSettingsSave();
    publishControlState();
}

double FenkQtQuickOperatorState::effectiveMusicVolume() const
{
    const qint64 startedAt = m_playbackControl.performanceStartedAtMs;
    const double elapsed =
        startedAt == -1 ? -1.0 : static_cast<double>(QDateTime::currentMSecsSinceEpoch() - startedAt);
    return plannedEffectiveMusicVolume(m_audioDevices.appVolume, m_audioDevices.musicVolume,
                                       m_transport.playbackStatus, m_transport.crossfadeEnabled,
                                       m_filler.fillerDeckAStatus, m_filler.fillerDeckBStatus,
                                       m_transport.introFadeSeconds, m_transport.outroFadeSeconds,
                                       m_transport.playbackPositionMilliseconds,
                                       m_transport.playbackDurationMilliseconds, elapsed);
}

void FenkQtQuickOperatorState::setLyricsSyncMilliseconds(int value)
{
    // The offset moves CD+G graphics only: without a file there is nothing to shift.
    if (currentCdgPath().isEmpty())
        return;
    const int limit = lyricsSyncLimit();
    const int offset = std::clamp(value, -limit, limit);
    if (offset == m_lyrics.lyricsSyncMilliseconds)
        return;
    ++m_playbackControl.lyricsSyncChangeCount;
    m_lyrics.lyricsSyncMilliseconds = offset;
    if (m_cdgPlayback != nullptr)
        m_cdgPlayback->invalidate();
    const bool playing = m_transport.playbackStatus == QLatin1String("playing");
    recordSessionTrace(QStringLiteral("cdg.sync"),
                       {{QStringLiteral("offsetMs"), offset},
                        {QStringLiteral("changes"), m_playbackControl.lyricsSyncChangeCount},
                        {QStringLiteral("playing"), playing}});
    m_cdg.lastRequestedCdgFrame = -1;
    // A paused picture follows the offset at once; a playing one with its next frame.
    if (!playing)
        renderCdgFrame(m_transport.playbackPositionMilliseconds);
    emit lyricsSyncChanged();
}

// The main deck's processor takes tempo and key as a pair; the decoder runs
// at the media's own rate, so this is the one place the tempo is applied.
void FenkQtQuickOperatorState::applyMainDeckTempoAndKey()
{
    if (m_mainAudioProcessor != nullptr)
        m_mainAudioProcessor->setTempoAndKey(m_transport.playbackTempo, m_transport.playbackKeySemitones);
}

} // namespace fenk::qtquick
