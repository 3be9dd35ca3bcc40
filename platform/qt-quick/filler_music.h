#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace fenk::qtquick {

struct FenkFillerBooleanChange {
    bool changes = false;
    bool value = false;
};

// Pure; any thread. A deck is heard while it plays or fades in.
bool fillerDeckStatusIsAudible(const QString& status);

// Pure; any thread. The tracks whose paths are not excluded, in list order.
QStringList visibleFillerTracks(const QStringList& tracks, const QSet<QString>& excluded);

// Pure; any thread. The track at `index`, empty when the index is negative or
// past the end (a deck index can outlive removed tracks).
QString fillerTrackPathAt(const QStringList& tracks, int index);

// Pure; any thread. The names of the saved playlists (keyed by name), sorted.
QStringList sortedFillerPlaylistNames(const QVariantMap& playlists);

// Pure; any thread.
FenkFillerBooleanChange plannedFillerBooleanChange(bool current, bool requested);

// Pure; any thread. Each gain halved and held to ±12 dB: a filler deck hears
// its equalizer at half strength, so music between singers is shaped gently.
QVariantList softenedFillerEqualizerGains(const QVariantList& gains);

// A change of one filler deck's equalizer.
struct FenkFillerDeckEqualizerPlan {
    // The band index lies inside the deck's gains (always true for a reset).
    bool valid = false;
    bool changed = false;
    QVariantList deckGains;
    // What the deck's processor gets: the deck gains softened.
    QVariantList processorGains;
    bool saveSettings = false;
    QString statusText;
};

// Pure; any thread. Band `index` of deck A's (or deck B's) gains set to
// `gainDb` held to ±12 dB; "Deck %1 EQ band %2 set to %3 dB".
FenkFillerDeckEqualizerPlan plannedFillerDeckEqualizerBandGain(bool deckB, const QVariantList& deckGains, int index,
                                                               double gainDb);

// Pure; any thread. `bandCount` flat bands; "Deck %1 EQ reset to flat".
FenkFillerDeckEqualizerPlan plannedFillerDeckEqualizerReset(bool deckB, int bandCount);

struct FenkFillerDeckEqualizerVisibilityChange {
    bool changes = false;
    bool value = false;
    bool saveSettings = false;
    // "Music deck EQ visible" or "Music deck EQ hidden".
    QString statusText;
};

// Pure; any thread.
FenkFillerDeckEqualizerVisibilityChange plannedFillerDeckEqualizerVisibilityChange(bool current, bool requested);

// The filler tracks worth reading ahead, in the order they will be wanted.
struct FenkFillerMediaPreloadSelection {
    // Absolute paths.
    QStringList paths;
    QSet<QString> pathSet;
};

// Pure; any thread. At most `limit` distinct tracks: the two decks' own
// first, then, one step further each time, the track after deck A's and the
// track after deck B's (indexes held inside the list, cycling past its end;
// deck B follows deck A's index while it has none).
FenkFillerMediaPreloadSelection plannedFillerMediaPreloadSelection(const QStringList& tracks,
                                                                   const QString& deckAPath,
                                                                   const QString& deckBPath, int deckAIndex,
                                                                   int deckBIndex, int limit);

// Pure; any thread. "Music volume %1%" with the volume (0..1) as a whole
// percentage, rounded half away from zero.
QString fillerVolumeStatusMessage(double volume);

// The two deck statuses after karaoke starts.
struct FenkFillerDeckStatuses {
    QString deckA;
    QString deckB;
};

// Pure; any thread. A deck that plays or fades in fades out when karaoke
// starts; any other status stays.
FenkFillerDeckStatuses plannedFillerDecksFadeOutForKaraokeStart(const QString& deckAStatus, const QString& deckBStatus);

// The default playlist name, "Default" (empty only if the core gave none).
// Any thread.
QString defaultFillerPlaylistTitle();

// Any thread. A playlist name as every store keeps it: one line, at most 80
// code points, blank becomes "Default" (empty only if the core gave none).
QString normalizedFillerPlaylistTitle(const QString& name);

// Pure; any thread. The first track after `startIndex` (wrapping round, the
// start itself tried last; from the first track when `startIndex` is
// negative) whose path is not hidden; -1 when there is none.
int nextVisibleFillerTrackIndex(const QStringList& tracks, const QSet<QString>& hiddenTracks, int startIndex);

// What deck B is queued with.
struct FillerDeckBPreparationPlan {
    int deckBIndex = -1;
    double deckBPositionMilliseconds = 0.0;
    double deckBDurationMilliseconds = 0.0;
};

// Pure; any thread. Deck B waits with the track that follows deck A's among
// those deck B may still play, from its start; none while deck A has none.
FillerDeckBPreparationPlan plannedFillerDeckBPreparation(const QStringList& tracks,
                                                         const QSet<QString>& deckBHiddenTracks, int deckAIndex);

} // namespace fenk::qtquick
