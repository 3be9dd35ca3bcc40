#include "platform/qt-quick/library_search.h"

#include "core/api/fenk_api.h"

#include <QFileInfo>

#include <algorithm>

namespace fenk::qtquick {

LibrarySearchFilters librarySearchFilters(int field, int word, int recent, int venue)
{
    return {field == 1 || field == 2 ? field : 0, word == 1 ? 1 : 0, recent == 1 ? 1 : 0, venue == 1 ? 1 : 0, {}};
}

QString displayMediaFormat(const QString& format, const QString& path)
{
    const QString trimmed = format.trimmed();
    if (!trimmed.isEmpty())
        return trimmed.toUpper();
    return QFileInfo(path).suffix().toUpper();
}

QString libraryOverlayResultText(const QString& artist, const QString& title, const QString& format,
                                 const QString& path, const QString& provider)
{
    QString line;
    if (!artist.isEmpty())
        line += artist + QStringLiteral(" - ");
    line += title.isEmpty() ? QStringLiteral("Untitled") : title;
    if (!provider.isEmpty())
        line += QStringLiteral("  [") + provider + QLatin1Char(']');
    const QString shown = displayMediaFormat(format, path);
    if (!shown.isEmpty())
        line += QStringLiteral("  [") + shown + QLatin1Char(']');
    return line;
}

int normalizedLibraryPageSize(int value, int fallback, const QList<int>& options)
{
    return options.contains(value) ? value : fallback;
}

int libraryPageCountForTotal(int total, int pageSize)
{
    const qint64 size = pageSize > 0 ? pageSize : 1;
    const qint64 rows = total > 0 ? total : 0;
    return std::max(1, static_cast<int>((rows + size - 1) / size));
}

QString libraryRangeTextForPage(int total, int page, int pageSize, int rowCount)
{
    if (total <= 0)
        return QStringLiteral("0 of 0");
    if (rowCount <= 0)
        return QStringLiteral("0 of %1").arg(total);
    // 64-bit so that a far page of a large size cannot overflow.
    const qint64 first = qint64(std::max(page, 1) - 1) * std::max(pageSize, 1) + 1;
    const qint64 last = first + rowCount - 1;
    return QStringLiteral("%1-%2 of %3").arg(first).arg(last).arg(total);
}

QVariantMap libraryPageRow(int songId, int number, const QString& title, const QString& artist,
                           const QString& format, const QString& path, const QString& preflight,
                           const QString& provider)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return {
        {QStringLiteral("id"), songId},
        {QStringLiteral("number"), number},
        {QStringLiteral("title"), title.isEmpty() ? QStringLiteral("Untitled") : title},
        {QStringLiteral("artist"), artist.isEmpty() ? QStringLiteral("Unknown") : artist},
        {QStringLiteral("format"), displayMediaFormat(format, path)},
        {QStringLiteral("provider"), provider},
        {QStringLiteral("preflight"), preflight},
        {QStringLiteral("filename"), path.mid(slash + 1)},
        {QStringLiteral("path"), path},
    };
}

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
    if (!snapshot.corePresent || snapshot.songCount <= 0)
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
