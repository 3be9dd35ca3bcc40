#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantList>

class QSettings;

namespace fenk::qtquick {

// The playback group: transport values, volumes, output device, control
// colours, application and workflow switches, singer song fades and the
// equalizer's persistence. The starting values are the operator state's and
// therefore the defaults of every key.
struct FenkPlaybackSettingsState {
    double playbackTempo = 1.0;
    int playbackKeySemitones = 0;
    double appVolume = 0.8;
    double musicVolume = 0.85;
    double masterVolumeAtStartup = 0.85;
    QString audioOutputDeviceId;
    int jogSeconds = 5;
    int karaokeSkipSeconds = 3;
    bool showRemainingTime = false;
    QString startStopProtection = QStringLiteral("doubleClick");
    QString playbackGoColor = QStringLiteral("#18A957");
    QString playbackNoGoColor = QStringLiteral("#D33F3F");
    QString playbackHotColor = QStringLiteral("#D33F3F");
    bool quitProtectionEnabled = true;
    bool showProfileChooserAtStartup = true;
    bool moveSingerToBottomWhenLive = false;
    QString singerRotationInsertMode = QStringLiteral("half");
    bool queueRemovesLoadedSongs = true;
    bool safetyMode = true;
    bool autoOpenSongPickerAfterSingerAdd = true;
    bool closeSongPickerAfterQueue = true;
    bool titleCaseSingerNames = true;
    bool crossfadeEnabled = false;
    int introFadeSeconds = 0;
    int outroFadeSeconds = 0;
    bool equalizerProfilesPersist = true;
    bool equalizerResetOnProfileChange = false;
    bool equalizerBandsLocked = false;
    // Gain in dB per band of the 15-band equalizer.
    QVariantList equalizerGains = QVariantList(15, 0.0);
    QVariantList fillerDeckAEqualizerGains = QVariantList(15, 0.0);
    QVariantList fillerDeckBEqualizerGains = QVariantList(15, 0.0);
};

// GUI thread only (the store); the portable functions are pure.
FenkPlaybackSettingsState fenkLoadPlaybackSettings(QSettings& settings, const FenkPlaybackSettingsState& defaults);
void fenkSavePlaybackSettings(QSettings& settings, const FenkPlaybackSettingsState& state);
QJsonObject fenkPortablePlaybackSettings(const FenkPlaybackSettingsState& state);
QJsonObject fenkPortableAudioSettings(const FenkPlaybackSettingsState& state);
// Tempo, bands lock and the gain lists are not carried and keep the defaults.
FenkPlaybackSettingsState fenkLoadPortablePlaybackSettings(const QJsonObject& playback, const QJsonObject& audio,
                                                           const FenkPlaybackSettingsState& defaults);

} // namespace fenk::qtquick
