#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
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

// The two deck statuses after karaoke starts.
struct FenkFillerDeckStatuses {
    QString deckA;
    QString deckB;
};

// Pure; any thread. A deck that plays or fades in fades out when karaoke
// starts; any other status stays.
FenkFillerDeckStatuses plannedFillerDecksFadeOutForKaraokeStart(const QString& deckAStatus, const QString& deckBStatus);

} // namespace fenk::qtquick
