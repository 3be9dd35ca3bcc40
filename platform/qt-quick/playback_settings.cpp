#include "platform/qt-quick/playback_settings.h"

#include "platform/qt-quick/interface_settings_normalizers.h"
#include "platform/qt-quick/settings_store.h"
#include "core/api/fenk_api.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace fenk::qtquick {

namespace {

const QString kGoFallback = QStringLiteral("#18A957");
const QString kNoGoFallback = QStringLiteral("#D33F3F");

QString storedProtection(const QString& mode)
{
    return mode == QLatin1String("confirmation") || mode == QLatin1String("doubleClick") ? mode
                                                                                         : QStringLiteral("none");
}

int karaokeSkip(int seconds)
{
    return std::clamp(seconds, 0, 10);
}

double percentOf(double volume)
{
    return std::round(volume * 100.0);
}

QVariant value(QSettings& settings, const char* key, const QVariant& fallback)
{
    return settings.value(QLatin1String(key), fallback);
}

} // namespace

FenkPlaybackSettingsState fenkLoadPlaybackSettings(QSettings& settings, const FenkPlaybackSettingsState& defaults)
{
    FenkPlaybackSettingsState r = defaults;
    r.playbackTempo = fenk_normalized_playback_tempo(value(settings, "playback/tempo", r.playbackTempo).toDouble());
    r.playbackKeySemitones =
        fenk_normalized_playback_key_semitones(value(settings, "playback/keySemitones", r.playbackKeySemitones).toInt());
    r.appVolume =
        fenk_normalized_unit_interval(value(settings, "playback/appVolume", r.appVolume).toDouble(), defaults.appVolume);
    r.musicVolume = fenk_normalized_unit_interval(value(settings, "playback/musicVolume", r.musicVolume).toDouble(),
                                                  fenk_settings_default_music_volume());
    r.audioOutputDeviceId = value(settings, "audio/outputDeviceId", r.audioOutputDeviceId).toString().trimmed();
    if (settings.contains(QStringLiteral("playback/masterVolumeAtStartup"))) {
        bool numeric = false;
        const double stored = value(settings, "playback/masterVolumeAtStartup", QVariant()).toDouble(&numeric);
        if (numeric)
            r.masterVolumeAtStartup = fenk_normalized_unit_interval(stored, r.musicVolume);
    }
    r.jogSeconds = fenk_normalized_jog_seconds(value(settings, "playback/jogSeconds", r.jogSeconds).toInt());
    r.karaokeSkipSeconds = karaokeSkip(value(settings, "playback/karaokeSkipSeconds", r.karaokeSkipSeconds).toInt());
    r.showRemainingTime = value(settings, "playback/showRemainingTime", r.showRemainingTime).toBool();
    r.startStopProtection =
        storedProtection(value(settings, "playback/startStopProtection", r.startStopProtection).toString());
    r.playbackGoColor = normalizedHexColor(value(settings, "playback/goColor", r.playbackGoColor).toString(), kGoFallback);
    r.playbackNoGoColor =
        normalizedHexColor(value(settings, "playback/noGoColor", r.playbackNoGoColor).toString(), kNoGoFallback);
    r.playbackHotColor =
        normalizedHexColor(value(settings, "playback/hotColor", r.playbackHotColor).toString(), kNoGoFallback);
    r.quitProtectionEnabled = value(settings, "application/quitProtection", r.quitProtectionEnabled).toBool();
    r.showProfileChooserAtStartup =
        value(settings, "application/showProfileChooserAtStartup", r.showProfileChooserAtStartup).toBool();
    r.moveSingerToBottomWhenLive = value(settings, "playback/moveSingerOnStart", r.moveSingerToBottomWhenLive).toBool();
    r.singerRotationInsertMode = fenkNormalizedSingerRotationInsertMode(
        value(settings, "workflow/singerRotationInsertMode", r.singerRotationInsertMode).toString());
    r.queueRemovesLoadedSongs =
        value(settings, "playback/queueRemovesLoadedSongs", r.queueRemovesLoadedSongs).toBool();
    // "playback/proMode" is the older, inverted form of the same switch.
    if (settings.contains(QStringLiteral("playback/safetyMode")))
        r.safetyMode = value(settings, "playback/safetyMode", r.safetyMode).toBool();
    else
        r.safetyMode = !value(settings, "playback/proMode", !r.safetyMode).toBool();
    r.autoOpenSongPickerAfterSingerAdd =
        value(settings, "workflow/autoOpenSongPicker", r.autoOpenSongPickerAfterSingerAdd).toBool();
    r.closeSongPickerAfterQueue =
        value(settings, "workflow/closeSongPickerAfterQueue", r.closeSongPickerAfterQueue).toBool();
    r.titleCaseSingerNames = value(settings, "workflow/titleCaseSingerNames", r.titleCaseSingerNames).toBool();
    r.crossfadeEnabled = value(settings, "playback/crossfadeEnabled", r.crossfadeEnabled).toBool();
    r.introFadeSeconds = fenk_normalized_fade_seconds(value(settings, "playback/introFadeSeconds", r.introFadeSeconds).toInt());
    r.outroFadeSeconds = fenk_normalized_fade_seconds(value(settings, "playback/outroFadeSeconds", r.outroFadeSeconds).toInt());
    r.equalizerProfilesPersist = value(settings, "equalizer/profilesPersist", r.equalizerProfilesPersist).toBool();
    r.equalizerResetOnProfileChange =
        value(settings, "equalizer/resetOnProfileChange", r.equalizerResetOnProfileChange).toBool();
    r.equalizerBandsLocked = value(settings, "equalizer/bandsLocked", r.equalizerBandsLocked).toBool();
    // A stored list of another length changes only the bands both have.
    const QVariantList gains = value(settings, "equalizer/gains", r.equalizerGains).toList();
    const qsizetype bands = std::min(gains.size(), r.equalizerGains.size());
    for (qsizetype i = 0; i < bands; ++i)
        r.equalizerGains[i] = fenk_normalized_equalizer_gain(gains.at(i).toDouble());
    // The filler decks always start flat.
    r.fillerDeckAEqualizerGains = QVariantList(r.fillerDeckAEqualizerGains.size(), 0.0);
    r.fillerDeckBEqualizerGains = QVariantList(r.fillerDeckBEqualizerGains.size(), 0.0);
    return r;
}

void fenkSavePlaybackSettings(QSettings& settings, const FenkPlaybackSettingsState& state)
{
    const auto set = [&settings](const char* key, const QVariant& value) {
        setSettingValue(settings, QLatin1String(key), value);
    };
    set("playback/tempo", state.playbackTempo);
    set("playback/keySemitones", state.playbackKeySemitones);
    set("playback/appVolume", state.appVolume);
    set("playback/musicVolume", state.musicVolume);
    set("playback/masterVolumeAtStartup", state.masterVolumeAtStartup);
    set("audio/outputDeviceId", state.audioOutputDeviceId);
    set("playback/jogSeconds", state.jogSeconds);
    set("playback/karaokeSkipSeconds", state.karaokeSkipSeconds);
    set("playback/showRemainingTime", state.showRemainingTime);
    set("playback/startStopProtection", state.startStopProtection);
    set("playback/goColor", state.playbackGoColor);
    set("playback/noGoColor", state.playbackNoGoColor);
    set("playback/hotColor", state.playbackHotColor);
    set("application/quitProtection", state.quitProtectionEnabled);
    set("application/showProfileChooserAtStartup", state.showProfileChooserAtStartup);
    set("playback/moveSingerOnStart", state.moveSingerToBottomWhenLive);
    set("workflow/singerRotationInsertMode", state.singerRotationInsertMode);
    set("playback/queueRemovesLoadedSongs", state.queueRemovesLoadedSongs);
    set("playback/safetyMode", state.safetyMode);
    set("workflow/autoOpenSongPicker", state.autoOpenSongPickerAfterSingerAdd);
    set("workflow/closeSongPickerAfterQueue", state.closeSongPickerAfterQueue);
    set("workflow/titleCaseSingerNames", state.titleCaseSingerNames);
    set("playback/crossfadeEnabled", state.crossfadeEnabled);
    set("playback/introFadeSeconds", state.introFadeSeconds);
    set("playback/outroFadeSeconds", state.outroFadeSeconds);
    set("equalizer/profilesPersist", state.equalizerProfilesPersist);
    set("equalizer/resetOnProfileChange", state.equalizerResetOnProfileChange);
    set("equalizer/bandsLocked", state.equalizerBandsLocked);
    set("equalizer/appliesToFiller", false);
    set("equalizer/gains", state.equalizerGains);
    set("equalizer/fillerDeckAGains", state.fillerDeckAEqualizerGains);
    set("equalizer/fillerDeckBGains", state.fillerDeckBEqualizerGains);
}

QJsonObject fenkPortablePlaybackSettings(const FenkPlaybackSettingsState& state)
{
    return QJsonObject{
        {QStringLiteral("doubleClickRequiredForPlayStop"), state.startStopProtection == QLatin1String("doubleClick")},
        {QStringLiteral("startStopProtection"), state.startStopProtection},
        {QStringLiteral("goColor"), state.playbackGoColor},
        {QStringLiteral("noGoColor"), state.playbackNoGoColor},
        {QStringLiteral("hotColor"), state.playbackHotColor},
        {QStringLiteral("quitProtectionEnabled"), state.quitProtectionEnabled},
        {QStringLiteral("showProfileChooserAtStartup"), state.showProfileChooserAtStartup},
        {QStringLiteral("moveSingerToBottomWhenLive"), state.moveSingerToBottomWhenLive},
        {QStringLiteral("singerRotationInsertMode"), state.singerRotationInsertMode},
        {QStringLiteral("safetyMode"), state.safetyMode},
        {QStringLiteral("showRemainingTime"), state.showRemainingTime},
        {QStringLiteral("autoOpenSongPickerAfterSingerAdd"), state.autoOpenSongPickerAfterSingerAdd},
        {QStringLiteral("closeSongPickerAfterQueue"), state.closeSongPickerAfterQueue},
        {QStringLiteral("titleCaseSingerNames"), state.titleCaseSingerNames},
        {QStringLiteral("equalizerProfilesPersist"), state.equalizerProfilesPersist},
        {QStringLiteral("equalizerResetOnProfileChange"), state.equalizerResetOnProfileChange},
        {QStringLiteral("queueRemovesLoadedSongs"), state.queueRemovesLoadedSongs},
        {QStringLiteral("jogSeconds"), state.jogSeconds},
        {QStringLiteral("karaokeSkipSeconds"), state.karaokeSkipSeconds},
        {QStringLiteral("appVolume"), state.appVolume},
        {QStringLiteral("appVolumePercent"), percentOf(state.appVolume)},
        {QStringLiteral("musicVolume"), state.musicVolume},
        {QStringLiteral("musicVolumePercent"), percentOf(state.musicVolume)},
        {QStringLiteral("masterVolumeAtStartup"), state.masterVolumeAtStartup},
        {QStringLiteral("playbackKeySemitones"), state.playbackKeySemitones},
        {QStringLiteral("crossfadeEnabled"), state.crossfadeEnabled},
        {QStringLiteral("introFadeSeconds"), state.introFadeSeconds},
        {QStringLiteral("outroFadeSeconds"), state.outroFadeSeconds},
    };
}

QJsonObject fenkPortableAudioSettings(const FenkPlaybackSettingsState& state)
{
    return QJsonObject{{QStringLiteral("outputDeviceId"), state.audioOutputDeviceId}};
}

FenkPlaybackSettingsState fenkLoadPortablePlaybackSettings(const QJsonObject& playback, const QJsonObject& audio,
                                                           const FenkPlaybackSettingsState& defaults)
{
    FenkPlaybackSettingsState r = defaults;
    const QString protection = string(playback, QStringLiteral("startStopProtection"), QString());
    if (protection == QLatin1String("none") || protection == QLatin1String("confirmation") ||
        protection == QLatin1String("doubleClick")) {
        r.startStopProtection = protection;
    } else {
        // Older documents carry only the double-click switch.
        const QJsonValue doubleClick = playback.value(QStringLiteral("doubleClickRequiredForPlayStop"));
        if (doubleClick.isBool())
            r.startStopProtection = doubleClick.toBool() ? QStringLiteral("doubleClick") : QStringLiteral("none");
    }
    r.playbackGoColor = normalizedHexColor(string(playback, QStringLiteral("goColor"), r.playbackGoColor), kGoFallback);
    r.playbackNoGoColor =
        normalizedHexColor(string(playback, QStringLiteral("noGoColor"), r.playbackNoGoColor), kNoGoFallback);
    r.playbackHotColor =
        normalizedHexColor(string(playback, QStringLiteral("hotColor"), r.playbackHotColor), kNoGoFallback);
    r.quitProtectionEnabled = boolean(playback, QStringLiteral("quitProtectionEnabled"), r.quitProtectionEnabled);
    r.showProfileChooserAtStartup =
        boolean(playback, QStringLiteral("showProfileChooserAtStartup"), r.showProfileChooserAtStartup);
    r.moveSingerToBottomWhenLive =
        boolean(playback, QStringLiteral("moveSingerToBottomWhenLive"), r.moveSingerToBottomWhenLive);
    r.singerRotationInsertMode = fenkNormalizedSingerRotationInsertMode(
        string(playback, QStringLiteral("singerRotationInsertMode"), r.singerRotationInsertMode));
    if (playback.contains(QStringLiteral("safetyMode")))
        r.safetyMode = boolean(playback, QStringLiteral("safetyMode"), r.safetyMode);
    else
        r.safetyMode = !boolean(playback, QStringLiteral("proMode"), !r.safetyMode);
    r.showRemainingTime = boolean(playback, QStringLiteral("showRemainingTime"), r.showRemainingTime);
    r.autoOpenSongPickerAfterSingerAdd =
        boolean(playback, QStringLiteral("autoOpenSongPickerAfterSingerAdd"), r.autoOpenSongPickerAfterSingerAdd);
    r.closeSongPickerAfterQueue =
        boolean(playback, QStringLiteral("closeSongPickerAfterQueue"), r.closeSongPickerAfterQueue);
    r.titleCaseSingerNames = boolean(playback, QStringLiteral("titleCaseSingerNames"), r.titleCaseSingerNames);
    r.equalizerProfilesPersist =
        boolean(playback, QStringLiteral("equalizerProfilesPersist"), r.equalizerProfilesPersist);
    r.equalizerResetOnProfileChange =
        boolean(playback, QStringLiteral("equalizerResetOnProfileChange"), r.equalizerResetOnProfileChange);
    r.queueRemovesLoadedSongs = boolean(playback, QStringLiteral("queueRemovesLoadedSongs"), r.queueRemovesLoadedSongs);
    r.jogSeconds = fenk_normalized_jog_seconds(integer(playback, QStringLiteral("jogSeconds"), r.jogSeconds));
    r.karaokeSkipSeconds = karaokeSkip(integer(playback, QStringLiteral("karaokeSkipSeconds"), r.karaokeSkipSeconds));
    const double music = playback.value(QStringLiteral("musicVolume")).isDouble()
                             ? number(playback, QStringLiteral("musicVolume"), r.musicVolume)
                             : number(playback, QStringLiteral("musicVolumePercent"), r.musicVolume * 100.0) / 100.0;
    r.musicVolume = fenk_normalized_unit_interval(music, fenk_settings_default_music_volume());
    const double app = playback.value(QStringLiteral("appVolume")).isDouble()
                           ? number(playback, QStringLiteral("appVolume"), r.appVolume)
                           : number(playback, QStringLiteral("appVolumePercent"), r.appVolume * 100.0) / 100.0;
    r.appVolume = fenk_normalized_unit_interval(app, defaults.appVolume);
    if (playback.value(QStringLiteral("masterVolumeAtStartup")).isDouble())
        r.masterVolumeAtStartup = fenk_normalized_unit_interval(
            number(playback, QStringLiteral("masterVolumeAtStartup"), r.masterVolumeAtStartup), r.masterVolumeAtStartup);
    r.audioOutputDeviceId = string(audio, QStringLiteral("outputDeviceId"), r.audioOutputDeviceId).trimmed();
    r.playbackKeySemitones =
        fenk_normalized_playback_key_semitones(integer(playback, QStringLiteral("playbackKeySemitones"), r.playbackKeySemitones));
    r.crossfadeEnabled = boolean(playback, QStringLiteral("crossfadeEnabled"), r.crossfadeEnabled);
    r.introFadeSeconds = fenk_normalized_fade_seconds(integer(playback, QStringLiteral("introFadeSeconds"), r.introFadeSeconds));
    r.outroFadeSeconds = fenk_normalized_fade_seconds(integer(playback, QStringLiteral("outroFadeSeconds"), r.outroFadeSeconds));
    return r;
}

} // namespace fenk::qtquick
