#pragma once

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QSettings;

namespace fenk::qtquick {

// The filler music group: the active playlist and all playlists, the deck
// index, the mix, the modes, the fades and the deck equalizer views. The
// store keeps every member but the two gain lists under "filler/"; the
// portable "filler" section leaves out the consumed sets, the crossfader,
// the deck mode, the deck gains and the track behaviour.
//
// After any load a track list holds at most 10,000 paths, `currentIndex`
// is -1 or an index into `tracks`, `playlists` holds `tracks` under
// `playlistName`, and every playlist name is a normalised title.
struct FenkFillerSettingsState {
    QStringList tracks;
    // Tracks hidden from one deck once played under the track behaviour "delete".
    QSet<QString> deckAConsumedTracks;
    QSet<QString> deckBConsumedTracks;
    QString playlistName = QStringLiteral("Default");
    QHash<QString, QStringList> playlists;
    int currentIndex = -1;
    double volume = 0.45;
    double crossfader = 0.0;
    QString mode = QStringLiteral("off");
    QString deckMode = QStringLiteral("dual");
    bool shuffle = false;
    double deckAGain = 1.0;
    double deckBGain = 1.0;
    double fadeInSeconds = 0.0;
    double fadeOutSeconds = 0.0;
    double autoTransitionSeconds = 4.0;
    bool autoTransitionEnabled = true;
    bool deckAAutoFadeEnabled = true;
    bool deckBAutoFadeEnabled = true;
    QString trackBehavior = QStringLiteral("retain");
    QString crossfaderCurve = QStringLiteral("equalPower");
    bool showDeckEqualizer = true;
    bool deckAEqualizerVisible = true;
    bool deckBEqualizerVisible = true;
    // Band gains in dB, one per band of the deck equalizer.
    QVariantList deckAEqualizerGains = QVariantList(15, 0.0);
    QVariantList deckBEqualizerGains = QVariantList(15, 0.0);
};

// GUI thread only (the store). Every value read is normalised; a missing key
// keeps the fallback's value, except the consumed sets (empty) and the
// playlist name ("Default").
FenkFillerSettingsState fenkLoadFillerSettings(QSettings& settings, const FenkFillerSettingsState& fallback);
// GUI thread only. Writes the 24 keys through the changed-only write.
void fenkSaveFillerSettings(QSettings& settings, const FenkFillerSettingsState& state);
// Pure; any thread. The "filler" section; paths go under `platformKey` as well.
QJsonObject fenkPortableFillerSettings(const FenkFillerSettingsState& state, const QString& platformKey);
// Pure; any thread. A path is taken, trimmed and cleaned, only when
// `pathIsValid` accepts it; a member that is missing or of another type
// keeps the fallback's value.
FenkFillerSettingsState fenkLoadPortableFillerSettings(const QJsonObject& section, const QString& platformKey,
                                                       const FenkFillerSettingsState& fallback,
                                                       const std::function<bool(const QString&)>& pathIsValid);

} // namespace fenk::qtquick
