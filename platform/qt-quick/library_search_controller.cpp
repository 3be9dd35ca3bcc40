#include "platform/qt-quick/library_search_controller.h"

#include "platform/qt-quick/library_page_controller.h"
#include "core/api/fenk_api.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

namespace fenk::qtquick {
namespace {

QString coreText(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

double elapsedOf(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1'000'000.0;
}

// The index forgives two typing errors only in mid-length queries: a short
// query with two errors matches almost anything, and a long one makes the
// automaton walk too costly for a keystroke.
int fuzzyDistanceFor(const QString& trimmed)
{
    return trimmed.size() >= 5 && trimmed.size() <= 16 ? 2 : 1;
}

QString indexRowFormat(const QString& mediaPath)
{
    const QString suffix = QFileInfo(mediaPath).suffix().toUpper();
    return suffix.isEmpty() ? QStringLiteral("MEDIA") : suffix;
}

} // namespace

LibrarySearchResult FenkLibrarySearchController::search(fenk_core* core, const QString& query, int limit,
                                                        const LibrarySearchFilters& filters,
                                                        const QString& indexRoot)
{
    QElapsedTimer timer;
    timer.start();
    clear();
    if (!core)
        return {false, QStringLiteral("Search failed"), 0, false, 0.0};
    const QString trimmed = query.trimmed();
    const bool plainText = filters.provider.isEmpty() && !trimmed.isEmpty() && filters.field == 0 &&
                           filters.word == 0 && filters.recent == 0 && filters.venue == 0;
    if (plainText && m_indexBridge.load(indexRoot)) {
        const FenkPlaxIndexSearchResult found =
            m_indexBridge.search(query, fuzzyDistanceFor(trimmed), limit > 0 ? limit : 100);
        if (takeIndexRows(core, found.rows)) {
            const int count = static_cast<int>(m_songIds.size());
            return {true, QStringLiteral("%1 Plax fuzzy results").arg(count), count, true, elapsedOf(timer)};
        }
    }
    const int kept = fenk_search_filtered_with_provider(core, trimmed.toUtf8().constData(), limit, filters.field,
                                                        filters.word, filters.recent, filters.venue,
                                                        filters.provider.toUtf8().constData());
    if (kept < 0)
        return {false, QStringLiteral("Search failed"), 0, false, elapsedOf(timer)};
    // An unknown provider code keeps nothing but leaves the previous rows in
    // the core.
    const int count = kept > 0 ? fenk_search_count(core) : 0;
    m_results.reserve(count);
    m_songIds.reserve(count);
    m_titles.reserve(count);
    m_artists.reserve(count);
    m_paths.reserve(count);
    m_cdgPaths.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString title = coreText(fenk_search_song_title(core, i));
        const QString artist = coreText(fenk_search_song_artist(core, i));
        const QString path = coreText(fenk_search_song_path(core, i));
        const QString cdgPath = coreText(fenk_search_song_cdg_path(core, i));
        const QString format = coreText(fenk_search_song_format(core, i));
        const QString provider = coreText(fenk_search_song_provider(core, i));
        append(fenk_search_song_id(core, i), title, artist, path, cdgPath,
               libraryOverlayResultText(artist, title, format, path, provider));
    }
    const QString message = trimmed.isEmpty() ? QStringLiteral("%1 songs indexed").arg(fenk_song_count(core))
                                              : QStringLiteral("%1 search results").arg(count);
    return {true, message, count, fenk_common_cache_last_search_hit(core) == 1, elapsedOf(timer)};
}

bool FenkLibrarySearchController::takeIndexRows(fenk_core* core, const QList<FenkPlaxIndexRow>& rows)
{
    if (rows.isEmpty())
        return false;
    m_results.reserve(rows.size());
    m_songIds.reserve(rows.size());
    m_titles.reserve(rows.size());
    m_artists.reserve(rows.size());
    m_paths.reserve(rows.size());
    m_cdgPaths.reserve(rows.size());
    QSet<int> taken;
    taken.reserve(rows.size());
    for (const FenkPlaxIndexRow& row : rows) {
        // The index may be older or newer than the library: a file it names
        // that the library does not hold cannot be queued.
        const int songId = fenk_song_id_for_path(core, row.mediaPath.toUtf8().constData());
        if (songId <= 0 || taken.contains(songId))
            continue;
        taken.insert(songId);
        append(songId, row.title, row.artist, row.mediaPath, row.cdgPath,
               libraryOverlayResultText(row.artist, row.title, indexRowFormat(row.mediaPath), row.mediaPath,
                                        row.provider));
    }
    return !m_songIds.isEmpty();
}

void FenkLibrarySearchController::append(int songId, const QString& title, const QString& artist,
                                         const QString& path, const QString& cdgPath, const QString& line)
{
    m_results.append(line);
    m_songIds.append(songId);
    m_titles.append(title);
    m_artists.append(artist);
    m_paths.append(path);
    m_cdgPaths.append(cdgPath);
}

void FenkLibrarySearchController::clear()
{
    m_results.clear();
    m_songIds.clear();
    m_titles.clear();
    m_artists.clear();
    m_paths.clear();
    m_cdgPaths.clear();
}

const QStringList& FenkLibrarySearchController::results() const
{
    return m_results;
}

bool FenkLibrarySearchController::containsResult(int index) const
{
    return index >= 0 && index < m_songIds.size();
}

QString FenkLibrarySearchController::pathForResult(int index) const
{
    return containsResult(index) ? m_paths.at(index) : QString();
}

QString FenkLibrarySearchController::revealPathForResult(int index) const
{
    return containsResult(index) ? libraryRevealPath(m_paths.at(index)) : QString();
}

QString FenkLibrarySearchController::copyTextForResult(int index) const
{
    return containsResult(index) ? libraryCopyText(m_titles.at(index), m_artists.at(index)) : QString();
}

QList<int> FenkLibrarySearchController::songIdsForResultIndexes(const QVariantList& resultIndexes) const
{
    QList<int> songIds;
    const QList<int> indexes = libraryResultIndexes(resultIndexes, static_cast<int>(m_songIds.size()));
    songIds.reserve(indexes.size());
    for (const int index : indexes)
        songIds.append(m_songIds.at(index));
    return songIds;
}

} // namespace fenk::qtquick
