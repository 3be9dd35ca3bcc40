#include "platform/qt-quick/library_search_controller.h"

#include "core/api/fenk_api.h"

#include <QElapsedTimer>

#include <algorithm>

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

} // namespace

LibrarySearchResult FenkLibrarySearchController::search(fenk_core* core, const QString& query, int limit,
                                                        const LibrarySearchFilters& filters)
{
    QElapsedTimer timer;
    timer.start();
    clear();
    if (!core)
        return {false, QStringLiteral("Search failed"), 0, false, 0.0};
    const QString trimmed = query.trimmed();
    if (fenk_search_filtered_with_provider(core, trimmed.toUtf8().constData(), limit, filters.field, filters.word,
                                           filters.recent, filters.venue, filters.provider.toUtf8().constData()) < 0)
        return {false, QStringLiteral("Search failed"), 0, false, elapsedOf(timer)};
    const int count = fenk_search_count(core);
    m_results.reserve(count);
    m_songIds.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString title = coreText(fenk_search_song_title(core, i));
        const QString artist = coreText(fenk_search_song_artist(core, i));
        const QString path = coreText(fenk_search_song_path(core, i));
        const QString format = coreText(fenk_search_song_format(core, i));
        m_songIds.append(fenk_search_song_id(core, i));
        m_results.append(
            libraryOverlayResultText(artist, title, format, path, coreText(fenk_search_song_provider(core, i))));
    }
    const QString message = trimmed.isEmpty() ? QStringLiteral("%1 songs indexed").arg(fenk_song_count(core))
                                              : QStringLiteral("%1 search results").arg(count);
    return {true, message, count, fenk_common_cache_last_search_hit(core) == 1, elapsedOf(timer)};
}

void FenkLibrarySearchController::clear()
{
    m_results.clear();
    m_songIds.clear();
}

const QStringList& FenkLibrarySearchController::results() const
{
    return m_results;
}

bool FenkLibrarySearchController::containsResult(int index) const
{
    return index >= 0 && index < m_songIds.size();
}

QList<int> FenkLibrarySearchController::songIdsForResultIndexes(const QVariantList& resultIndexes) const
{
    QList<int> indexes;
    indexes.reserve(resultIndexes.size());
    for (const QVariant& value : resultIndexes) {
        const int index = value.toInt();
        if (containsResult(index))
            indexes.append(index);
    }
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    QList<int> songIds;
    songIds.reserve(indexes.size());
    for (const int index : indexes)
        songIds.append(m_songIds.at(index));
    return songIds;
}

} // namespace fenk::qtquick
