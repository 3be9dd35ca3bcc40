#include "platform/qt-quick/filler_settings.h"

#include "platform/qt-quick/filler_music.h"
#include "platform/qt-quick/settings_store.h"
#include "core/api/fenk_api.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace fenk::qtquick {

namespace {

QVariant value(QSettings& settings, const char* key, const QVariant& fallback)
{
    return settings.value(QLatin1String(key), fallback);
}

QString coreText(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString normalizedMode(const QString& mode)
{
    return coreText(fenk_normalized_filler_mode(mode.toUtf8().constData()));
}

QString normalizedCrossfaderCurve(const QString& curve)
{
    return coreText(fenk_normalized_filler_crossfader_curve(curve.toUtf8().constData()));
}

QString normalizedDeckMode(const QString& mode)
{
    return mode.toLower() == QLatin1String("single") ? QStringLiteral("single") : QStringLiteral("dual");
}

QString normalizedTrackBehavior(const QString& behavior)
{
    return behavior.compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0 ? QStringLiteral("delete")
                                                                                : QStringLiteral("retain");
}

double normalizedVolume(double volume)
{
    return fenk_normalized_unit_interval(volume, fenk_settings_default_filler_volume());
}

double normalizedDeckGain(double gain)
{
    return fenk_normalized_unit_interval(gain, fenk_settings_default_filler_deck_gain());
}

// The fades share the transition's clamp.
double normalizedSeconds(double seconds)
{
    return fenk_normalized_filler_auto_transition_seconds(seconds);
}

int trackLimit()
{
    return fenk_settings_max_portable_filler_tracks();
}

int clampedIndex(int index, const QStringList& tracks)
{
    if (tracks.isEmpty() || index < 0)
        return -1;
    return std::min(index, static_cast<int>(tracks.size()) - 1);
}

// A stored playlist holds up to 10,000 paths; QDir's test builds a file
// information object for each. Here an absolute local path starts with a
// slash, and a filler track is always a local file.
bool isAbsoluteLocalPath(const QString& path)
{
    return path.startsWith(QLatin1Char('/'));
}

// The active playlist is the one named `playlistName`; without one the
// tracks become it.
void adoptActivePlaylist(FenkFillerSettingsState& state)
{
    const auto active = state.playlists.constFind(state.playlistName);
    if (active != state.playlists.constEnd())
        state.tracks = *active;
    else
        state.playlists.insert(state.playlistName, state.tracks);
}

// The playlists as the stores keep them: the active one always holds the tracks.
QJsonObject playlistsObject(const FenkFillerSettingsState& state)
{
    QJsonObject playlists;
    for (auto it = state.playlists.constBegin(); it != state.playlists.constEnd(); ++it) {
        const QStringList& tracks = it.key() == state.playlistName ? state.tracks : it.value();
        playlists.insert(it.key(), QJsonArray::fromStringList(tracks));
    }
    if (!state.playlists.contains(state.playlistName))
        playlists.insert(state.playlistName, QJsonArray::fromStringList(state.tracks));
    return playlists;
}

// Sorted, so that an unchanged set is written as the same list in every
// process (a set's own order differs from run to run).
QStringList sortedMembers(const QSet<QString>& set)
{
    QStringList members(set.cbegin(), set.cend());
    members.sort();
    return members;
}

QSet<QString> setOf(const QStringList& list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}

// A portable path list: each path trimmed, taken when the check accepts it,
// cleaned; at most the track limit. An element that is no string is
// skipped, or read as an empty text when `nonStringsAsEmpty`.
QStringList acceptedPortablePaths(const QJsonArray& array, const std::function<bool(const QString&)>& pathIsValid,
                                  bool nonStringsAsEmpty)
{
    const int limit = trackLimit();
    QStringList paths;
    paths.reserve(std::min<qsizetype>(array.size(), limit));
    for (const QJsonValue& element : array) {
        if (paths.size() >= limit)
            break;
        if (!element.isString() && !nonStringsAsEmpty)
            continue;
        const QString path = element.toString().trimmed();
        if (pathIsValid && pathIsValid(path))
            paths.append(QDir::cleanPath(path));
    }
    return paths;
}

} // namespace

FenkFillerSettingsState fenkLoadFillerSettings(QSettings& settings, const FenkFillerSettingsState& fallback)
{
    FenkFillerSettingsState r = fallback;
    const int limit = trackLimit();
    // The list the operator built, taken as it is.
    r.tracks = value(settings, "filler/tracks", r.tracks).toStringList();
    r.deckAConsumedTracks = setOf(value(settings, "filler/deckAConsumedTracks", QVariant()).toStringList());
    r.deckBConsumedTracks = setOf(value(settings, "filler/deckBConsumedTracks", QVariant()).toStringList());
    if (r.tracks.size() > limit)
        r.tracks.resize(limit);
    r.playlistName =
        normalizedFillerPlaylistTitle(value(settings, "filler/playlistName", defaultFillerPlaylistTitle()).toString());

    const QJsonDocument stored = QJsonDocument::fromJson(value(settings, "filler/playlistsJson", QVariant()).toByteArray());
    if (stored.isObject()) {
        const QJsonObject playlists = stored.object();
        for (auto it = playlists.constBegin(); it != playlists.constEnd(); ++it) {
            if (!it.value().isArray())
                continue;
            const QJsonArray array = it.value().toArray();
            QStringList tracks;
            tracks.reserve(std::min<qsizetype>(array.size(), limit));
            for (const QJsonValue& element : array) {
                if (tracks.size() >= limit)
                    break;
                const QString path = element.toString();
                if (isAbsoluteLocalPath(path))
                    tracks.append(path);
            }
            r.playlists.insert(normalizedFillerPlaylistTitle(it.key()), tracks);
        }
    }
    adoptActivePlaylist(r);
    r.currentIndex = clampedIndex(value(settings, "filler/currentIndex", r.currentIndex).toInt(), r.tracks);

    r.volume = normalizedVolume(value(settings, "filler/volume", r.volume).toDouble());
    r.crossfader = fenk_normalized_filler_crossfader(value(settings, "filler/crossfader", r.crossfader).toDouble());
    r.mode = normalizedMode(value(settings, "filler/mode", r.mode).toString());
    r.deckMode = normalizedDeckMode(value(settings, "filler/deckMode", r.deckMode).toString());
    r.shuffle = value(settings, "filler/shuffle", r.shuffle).toBool();
    r.deckAGain = normalizedDeckGain(value(settings, "filler/deckAGain", r.deckAGain).toDouble());
    r.deckBGain = normalizedDeckGain(value(settings, "filler/deckBGain", r.deckBGain).toDouble());
    r.fadeInSeconds = normalizedSeconds(value(settings, "filler/fadeInSeconds", r.fadeInSeconds).toDouble());
    r.fadeOutSeconds = normalizedSeconds(value(settings, "filler/fadeOutSeconds", r.fadeOutSeconds).toDouble());
    r.autoTransitionSeconds =
        normalizedSeconds(value(settings, "filler/autoTransitionSeconds", r.autoTransitionSeconds).toDouble());
    r.autoTransitionEnabled = value(settings, "filler/autoTransitionEnabled", r.autoTransitionEnabled).toBool();
    r.deckAAutoFadeEnabled = value(settings, "filler/deckAAutoFadeEnabled", r.deckAAutoFadeEnabled).toBool();
    r.deckBAutoFadeEnabled = value(settings, "filler/deckBAutoFadeEnabled", r.deckBAutoFadeEnabled).toBool();
    r.trackBehavior = normalizedTrackBehavior(value(settings, "filler/trackBehavior", r.trackBehavior).toString());
    r.crossfaderCurve = normalizedCrossfaderCurve(value(settings, "filler/crossfaderCurve", r.crossfaderCurve).toString());
    r.showDeckEqualizer = value(settings, "filler/showDeckEqualizer", r.showDeckEqualizer).toBool();
    r.deckAEqualizerVisible = value(settings, "filler/deckAEqualizerVisible", r.deckAEqualizerVisible).toBool();
    r.deckBEqualizerVisible = value(settings, "filler/deckBEqualizerVisible", r.deckBEqualizerVisible).toBool();
    return r;
}

void fenkSaveFillerSettings(QSettings& settings, const FenkFillerSettingsState& state)
{
    const auto set = [&settings](const char* key, const QVariant& value) {
        setSettingValue(settings, QLatin1String(key), value);
    };
    set("filler/tracks", state.tracks);
    set("filler/deckAConsumedTracks", sortedMembers(state.deckAConsumedTracks));
    set("filler/deckBConsumedTracks", sortedMembers(state.deckBConsumedTracks));
    const QJsonObject playlists = playlistsObject(state);
    set("filler/playlistName", state.playlistName);
    set("filler/playlistsJson", QJsonDocument(playlists).toJson(QJsonDocument::Compact));
    set("filler/currentIndex", state.currentIndex);
    set("filler/volume", state.volume);
    set("filler/crossfader", state.crossfader);
    set("filler/mode", state.mode);
    set("filler/deckMode", state.deckMode);
    set("filler/shuffle", state.shuffle);
    set("filler/deckAGain", state.deckAGain);
    set("filler/deckBGain", state.deckBGain);
    set("filler/fadeInSeconds", state.fadeInSeconds);
    set("filler/fadeOutSeconds", state.fadeOutSeconds);
    set("filler/autoTransitionSeconds", state.autoTransitionSeconds);
    set("filler/autoTransitionEnabled", state.autoTransitionEnabled);
    set("filler/deckAAutoFadeEnabled", state.deckAAutoFadeEnabled);
    set("filler/deckBAutoFadeEnabled", state.deckBAutoFadeEnabled);
    set("filler/trackBehavior", state.trackBehavior);
    set("filler/crossfaderCurve", state.crossfaderCurve);
    set("filler/showDeckEqualizer", state.showDeckEqualizer);
    set("filler/deckAEqualizerVisible", state.deckAEqualizerVisible);
    set("filler/deckBEqualizerVisible", state.deckBEqualizerVisible);
}

QJsonObject fenkPortableFillerSettings(const FenkFillerSettingsState& state, const QString& platformKey)
{
    const QJsonArray tracks = QJsonArray::fromStringList(state.tracks);
    return QJsonObject{
        {QStringLiteral("mode"), state.mode},
        {QStringLiteral("shuffle"), state.shuffle},
        {QStringLiteral("volume"), state.volume},
        {QStringLiteral("volumePercent"), static_cast<int>(std::round(state.volume * 100.0))},
        {QStringLiteral("fadeInSeconds"), state.fadeInSeconds},
        {QStringLiteral("fadeOutSeconds"), state.fadeOutSeconds},
        {QStringLiteral("autoTransitionSeconds"), state.autoTransitionSeconds},
        {QStringLiteral("autoTransitionEnabled"), state.autoTransitionEnabled},
        {QStringLiteral("deckAAutoFadeEnabled"), state.deckAAutoFadeEnabled},
        {QStringLiteral("deckBAutoFadeEnabled"), state.deckBAutoFadeEnabled},
        {QStringLiteral("crossfaderCurve"), state.crossfaderCurve},
        {QStringLiteral("showDeckEqualizer"), state.showDeckEqualizer},
        {QStringLiteral("deckAEqualizerVisible"), state.deckAEqualizerVisible},
        {QStringLiteral("deckBEqualizerVisible"), state.deckBEqualizerVisible},
        {QStringLiteral("deckAEqualizerGains"), QJsonArray::fromVariantList(state.deckAEqualizerGains)},
        {QStringLiteral("deckBEqualizerGains"), QJsonArray::fromVariantList(state.deckBEqualizerGains)},
        {QStringLiteral("tracks"), tracks},
        {QStringLiteral("tracksByPlatform"), QJsonObject{{platformKey, tracks}}},
        {QStringLiteral("currentIndex"), state.currentIndex},
        {QStringLiteral("currentIndexByPlatform"), QJsonObject{{platformKey, state.currentIndex}}},
        {QStringLiteral("playlistName"), state.playlistName},
        {QStringLiteral("playlistsByPlatform"), QJsonObject{{platformKey, playlistsObject(state)}}},
    };
}

FenkFillerSettingsState fenkLoadPortableFillerSettings(const QJsonObject& section, const QString& platformKey,
                                                       const FenkFillerSettingsState& fallback,
                                                       const std::function<bool(const QString&)>& pathIsValid)
{
    FenkFillerSettingsState r = fallback;
    r.mode = normalizedMode(string(section, QStringLiteral("mode"), r.mode));
    r.shuffle = boolean(section, QStringLiteral("shuffle"), r.shuffle);
    const double volume = section.value(QStringLiteral("volume")).isDouble()
                              ? number(section, QStringLiteral("volume"), r.volume)
                              : number(section, QStringLiteral("volumePercent"), r.volume * 100.0) / 100.0;
    r.volume = normalizedVolume(volume);
    r.fadeInSeconds = normalizedSeconds(number(section, QStringLiteral("fadeInSeconds"), r.fadeInSeconds));
    r.fadeOutSeconds = normalizedSeconds(number(section, QStringLiteral("fadeOutSeconds"), r.fadeOutSeconds));
    r.autoTransitionSeconds =
        normalizedSeconds(number(section, QStringLiteral("autoTransitionSeconds"), r.autoTransitionSeconds));
    r.autoTransitionEnabled = boolean(section, QStringLiteral("autoTransitionEnabled"), r.autoTransitionEnabled);
    r.deckAAutoFadeEnabled = boolean(section, QStringLiteral("deckAAutoFadeEnabled"), r.deckAAutoFadeEnabled);
    r.deckBAutoFadeEnabled = boolean(section, QStringLiteral("deckBAutoFadeEnabled"), r.deckBAutoFadeEnabled);
    r.crossfaderCurve = normalizedCrossfaderCurve(string(section, QStringLiteral("crossfaderCurve"), r.crossfaderCurve));
    r.showDeckEqualizer = boolean(section, QStringLiteral("showDeckEqualizer"), r.showDeckEqualizer);
    r.deckAEqualizerVisible = boolean(section, QStringLiteral("deckAEqualizerVisible"), r.deckAEqualizerVisible);
    r.deckBEqualizerVisible = boolean(section, QStringLiteral("deckBEqualizerVisible"), r.deckBEqualizerVisible);

    // Only the bands both lists have; an element that is no number keeps its band.
    const auto readGains = [&section](const char* name, QVariantList& gains) {
        const QJsonArray array = section.value(QLatin1String(name)).toArray();
        const qsizetype bands = std::min(gains.size(), array.size());
        for (qsizetype i = 0; i < bands; ++i) {
            if (array.at(i).isDouble())
                gains[i] = fenk_normalized_equalizer_gain(array.at(i).toDouble());
        }
    };
    readGains("deckAEqualizerGains", r.deckAEqualizerGains);
    readGains("deckBEqualizerGains", r.deckBEqualizerGains);

    // This platform's list wins, even an empty one; the common list only
    // when it gives at least one usable path.
    const QJsonValue platformTracks = object(section, QStringLiteral("tracksByPlatform")).value(platformKey);
    if (platformTracks.isArray()) {
        r.tracks = acceptedPortablePaths(platformTracks.toArray(), pathIsValid, false);
    } else {
        const QStringList tracks =
            acceptedPortablePaths(section.value(QStringLiteral("tracks")).toArray(), pathIsValid, false);
        if (!tracks.isEmpty())
            r.tracks = tracks;
    }

    QJsonObject playlists = object(object(section, QStringLiteral("playlistsByPlatform")), platformKey);
    if (playlists.isEmpty())
        playlists = object(section, QStringLiteral("playlists"));
    QHash<QString, QStringList> loaded;
    for (auto it = playlists.constBegin(); it != playlists.constEnd(); ++it) {
        if (it.value().isArray())
            loaded.insert(normalizedFillerPlaylistTitle(it.key()),
                          acceptedPortablePaths(it.value().toArray(), pathIsValid, true));
    }
    if (!loaded.isEmpty())
        r.playlists = loaded;

    r.playlistName = normalizedFillerPlaylistTitle(string(section, QStringLiteral("playlistName"), r.playlistName));
    adoptActivePlaylist(r);

    const QJsonValue platformIndex = object(section, QStringLiteral("currentIndexByPlatform")).value(platformKey);
    const int index = platformIndex.isDouble()
                          ? integer(object(section, QStringLiteral("currentIndexByPlatform")), platformKey, r.currentIndex)
                          : integer(section, QStringLiteral("currentIndex"), r.currentIndex);
    r.currentIndex = clampedIndex(index, r.tracks);
    return r;
}

} // namespace fenk::qtquick
