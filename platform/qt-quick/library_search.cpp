#include "platform/qt-quick/library_search.h"

#include "core/api/fenk_api.h"

namespace fenk::qtquick {

QString songSearchFieldFilterLabel(int mode)
{
    if (mode == 1)
        return QStringLiteral("Title");
    if (mode == 2)
        return QStringLiteral("Artist");
    return QStringLiteral("All");
}

QString songSearchWordFilterLabel(int mode)
{
    return mode == 1 ? QStringLiteral("Any Word") : QStringLiteral("All Words");
}

QString songSearchRecentFilterLabel(int mode)
{
    return mode == 1 ? QStringLiteral("Recently Hide") : QStringLiteral("Recently Show");
}

QString songSearchVenueFilterLabel(int mode)
{
    return mode == 1 ? QStringLiteral("Venue Favorites") : QStringLiteral("All Venues");
}

FenkCommonCacheStatusSnapshot commonCacheStatusSnapshot(fenk_core* core, int songCount)
{
    FenkCommonCacheStatusSnapshot snapshot;
    snapshot.songCount = songCount;
    if (!core)
        return snapshot;
    snapshot.corePresent = true;
    snapshot.ready = fenk_common_cache_ready(core) != 0;
    snapshot.actualWords = fenk_common_cache_actual_words(core);
    snapshot.configuredWords = fenk_common_cache_configured_words(core);
    snapshot.indexReferences = fenk_common_cache_index_references(core);
    snapshot.hits = fenk_common_cache_hits(core);
    snapshot.misses = fenk_common_cache_misses(core);
    return snapshot;
}

QString commonCacheStatusText(const FenkCommonCacheStatusSnapshot& snapshot)
{
    if (snapshot.songCount <= 0)
        return QStringLiteral("No songs to cache");
    if (!snapshot.ready)
        return QStringLiteral("Not built");
    return QStringLiteral("Ready: %1/%2 words, %3 refs, %4 hits, %5 misses")
        .arg(snapshot.actualWords)
        .arg(snapshot.configuredWords)
        .arg(snapshot.indexReferences)
        .arg(snapshot.hits)
        .arg(snapshot.misses);
}

} // namespace fenk::qtquick
