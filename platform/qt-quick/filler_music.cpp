#include "platform/qt-quick/filler_music.h"

namespace fenk::qtquick {

bool fillerDeckStatusIsAudible(const QString& status)
{
    return status == QLatin1String("playing") || status == QLatin1String("fadingIn");
}

QStringList visibleFillerTracks(const QStringList& tracks, const QSet<QString>& excluded)
{
    QStringList visible;
    for (const QString& track : tracks) {
        if (!excluded.contains(track))
            visible.append(track);
    }
    return visible;
}

QString fillerTrackPathAt(const QStringList& tracks, int index)
{
    if (index < 0 || index >= tracks.size())
        return QString();
    return tracks.at(index);
}

QStringList sortedFillerPlaylistNames(const QVariantMap& playlists)
{
    QStringList names = playlists.keys();
    names.sort();
    return names;
}

FenkFillerBooleanChange plannedFillerBooleanChange(bool current, bool requested)
{
    return {current != requested, requested};
}

FenkFillerDeckStatuses plannedFillerDecksFadeOutForKaraokeStart(const QString& deckAStatus, const QString& deckBStatus)
{
    const auto faded = [](const QString& status) {
        return status == QLatin1String("playing") || status == QLatin1String("fadingIn") ? QStringLiteral("fadingOut")
                                                                                          : status;
    };
    return {faded(deckAStatus), faded(deckBStatus)};
}

} // namespace fenk::qtquick
