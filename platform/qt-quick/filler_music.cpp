#include "platform/qt-quick/filler_music.h"

#include "core/api/fenk_api.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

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

QVariantList softenedFillerEqualizerGains(const QVariantList& gains)
{
    QVariantList softened;
    softened.reserve(gains.size());
    for (const QVariant& gain : gains)
        softened.append(fenk_normalized_equalizer_gain(gain.toDouble() * 0.5));
    return softened;
}

namespace {

QString deckLetter(bool deckB)
{
    return deckB ? QStringLiteral("B") : QStringLiteral("A");
}

} // namespace

FenkFillerDeckEqualizerPlan plannedFillerDeckEqualizerBandGain(bool deckB, const QVariantList& deckGains, int index,
                                                               double gainDb)
{
    FenkFillerDeckEqualizerPlan plan;
    if (index < 0 || index >= deckGains.size())
        return plan;
    plan.valid = true;
    const double gain = fenk_normalized_equalizer_gain(gainDb);
    plan.deckGains = deckGains;
    plan.changed = deckGains.at(index).toDouble() != gain;
    plan.deckGains[index] = gain;
    plan.processorGains = softenedFillerEqualizerGains(plan.deckGains);
    plan.saveSettings = plan.changed;
    plan.statusText =
        QStringLiteral("Deck %1 EQ band %2 set to %3 dB").arg(deckLetter(deckB)).arg(index + 1).arg(gain, 0, 'f', 1);
    return plan;
}

FenkFillerDeckEqualizerPlan plannedFillerDeckEqualizerReset(bool deckB, int bandCount)
{
    FenkFillerDeckEqualizerPlan plan;
    plan.valid = true;
    plan.changed = true;
    plan.deckGains = QVariantList(std::max(bandCount, 0), 0.0);
    plan.processorGains = softenedFillerEqualizerGains(plan.deckGains);
    plan.saveSettings = true;
    plan.statusText = QStringLiteral("Deck %1 EQ reset to flat").arg(deckLetter(deckB));
    return plan;
}

FenkFillerDeckEqualizerVisibilityChange plannedFillerDeckEqualizerVisibilityChange(bool current, bool requested)
{
    FenkFillerDeckEqualizerVisibilityChange change;
    change.changes = current != requested;
    change.value = requested;
    change.saveSettings = true;
    change.statusText = requested ? QStringLiteral("Music deck EQ visible") : QStringLiteral("Music deck EQ hidden");
    return change;
}

FenkFillerMediaPreloadSelection plannedFillerMediaPreloadSelection(const QStringList& tracks,
                                                                   const QString& deckAPath,
                                                                   const QString& deckBPath, int deckAIndex,
                                                                   int deckBIndex, int limit)
{
    FenkFillerMediaPreloadSelection selection;
    if (limit <= 0)
        return selection;
    const auto add = [&](const QString& candidate) {
        if (candidate.isEmpty() || selection.paths.size() >= limit)
            return;
        const QString absolute = QFileInfo(candidate).absoluteFilePath();
        if (selection.pathSet.contains(absolute))
            return;
        selection.paths.append(absolute);
        selection.pathSet.insert(absolute);
    };
    add(deckAPath);
    add(deckBPath);
    const qsizetype count = tracks.size();
    if (count == 0)
        return selection;
    const qsizetype baseA = std::clamp<qsizetype>(deckAIndex, 0, count - 1);
    const qsizetype baseB = deckBIndex < 0 ? baseA : std::clamp<qsizetype>(deckBIndex, 0, count - 1);
    for (qsizetype step = 1; step <= count && selection.paths.size() < limit; ++step) {
        add(tracks.at((baseA + step) % count));
        add(tracks.at((baseB + step) % count));
    }
    return selection;
}

QString fillerVolumeStatusMessage(double volume)
{
    return QStringLiteral("Music volume %1%").arg(std::lround(volume * 100.0));
}

FenkFillerDeckStatuses plannedFillerDecksFadeOutForKaraokeStart(const QString& deckAStatus, const QString& deckBStatus)
{
    const auto faded = [](const QString& status) {
        return status == QLatin1String("playing") || status == QLatin1String("fadingIn") ? QStringLiteral("fadingOut")
                                                                                          : status;
    };
    return {faded(deckAStatus), faded(deckBStatus)};
}

QString defaultFillerPlaylistTitle()
{
    const char* name = fenk_settings_default_filler_playlist_name();
    return name ? QString::fromUtf8(name) : QString();
}

QString normalizedFillerPlaylistTitle(const QString& name)
{
    const char* normalized = fenk_normalized_filler_playlist_name(name.toUtf8().constData());
    return normalized ? QString::fromUtf8(normalized) : QString();
}

int nextVisibleFillerTrackIndex(const QStringList& tracks, const QSet<QString>& hiddenTracks, int startIndex)
{
    const qsizetype count = tracks.size();
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype candidate = startIndex < 0 ? i : (startIndex + i + 1) % count;
        if (!hiddenTracks.contains(tracks.at(candidate)))
            return static_cast<int>(candidate);
    }
    return -1;
}

FillerDeckBPreparationPlan plannedFillerDeckBPreparation(const QStringList& tracks,
                                                         const QSet<QString>& deckBHiddenTracks, int deckAIndex)
{
    FillerDeckBPreparationPlan plan;
    if (deckAIndex >= 0)
        plan.deckBIndex = nextVisibleFillerTrackIndex(tracks, deckBHiddenTracks, deckAIndex);
    return plan;
}

} // namespace fenk::qtquick
