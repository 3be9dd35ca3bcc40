#include "platform/qt-quick/library_page_controller.h"

#include "core/api/fenk_api.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <climits>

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

void FenkLibraryPageStore::clear()
{
    m_rows.clear();
    m_songIds.clear();
    m_titles.clear();
    m_artists.clear();
    m_paths.clear();
    m_cdgPaths.clear();
}

void FenkLibraryPageStore::reserve(int count)
{
    m_rows.reserve(count);
    m_songIds.reserve(count);
    m_titles.reserve(count);
    m_artists.reserve(count);
    m_paths.reserve(count);
    m_cdgPaths.reserve(count);
}

void FenkLibraryPageStore::append(int songId, const QString& title, const QString& artist, const QString& path,
                                  const QString& cdgPath, const QVariantMap& row)
{
    m_rows.append(row);
    m_songIds.append(songId);
    m_titles.append(title);
    m_artists.append(artist);
    m_paths.append(path);
    m_cdgPaths.append(cdgPath);
}

int FenkLibraryPageStore::count() const
{
    return static_cast<int>(m_songIds.size());
}

const QVariantList& FenkLibraryPageStore::rows() const
{
    return m_rows;
}

bool FenkLibraryPageStore::contains(int index) const
{
    return index >= 0 && index < m_songIds.size();
}

int FenkLibraryPageStore::songId(int index) const
{
    return contains(index) ? m_songIds.at(index) : 0;
}

QString FenkLibraryPageStore::title(int index) const
{
    return contains(index) ? m_titles.at(index) : QString();
}

QString FenkLibraryPageStore::artist(int index) const
{
    return contains(index) ? m_artists.at(index) : QString();
}

QString FenkLibraryPageStore::path(int index) const
{
    return contains(index) ? m_paths.at(index) : QString();
}

QString FenkLibraryPageStore::cdgPath(int index) const
{
    return contains(index) ? m_cdgPaths.at(index) : QString();
}

QList<int> FenkLibraryPageStore::songIds(const QList<int>& indexes) const
{
    QList<int> ids;
    ids.reserve(indexes.size());
    for (const int index : indexes) {
        if (contains(index))
            ids.append(m_songIds.at(index));
    }
    return ids;
}

void FenkLibraryPageController::setInitialPageSize(int size)
{
    m_pageSize = size > 0 ? size : 1;
}

bool FenkLibraryPageController::setPageSize(int value, int fallback, const QList<int>& options)
{
    const int size = normalizedLibraryPageSize(value, fallback, options);
    if (size == m_pageSize)
        return false;
    m_pageSize = size;
    m_page = 1;
    return true;
}

void FenkLibraryPageController::setQuery(const QString& query, int maxCharacters, bool resetPage)
{
    m_query = query.trimmed();
    qsizetype keep = std::max(maxCharacters, 0);
    if (m_query.size() > keep) {
        // A cut between the halves of a surrogate pair would search for a
        // lone half, which the UTF-8 conversion turns into U+FFFD.
        if (keep > 0 && m_query.at(keep - 1).isHighSurrogate() && m_query.at(keep).isLowSurrogate())
            --keep;
        m_query.truncate(keep);
    }
    if (resetPage)
        m_page = 1;
}

void FenkLibraryPageController::goToPage(int page)
{
    m_page = std::min(std::max(page, 1), pageCount());
}

const QString& FenkLibraryPageController::query() const
{
    return m_query;
}

int FenkLibraryPageController::total() const
{
    return m_total;
}

int FenkLibraryPageController::page() const
{
    return m_page;
}

int FenkLibraryPageController::pageSize() const
{
    return m_pageSize;
}

int FenkLibraryPageController::pageCount() const
{
    return libraryPageCountForTotal(m_total, m_pageSize);
}

const FenkLibraryPageStore& FenkLibraryPageController::store() const
{
    return m_store;
}

QString FenkLibraryPageController::rangeText() const
{
    return libraryRangeTextForPage(m_total, m_page, m_pageSize, m_store.count());
}

LibraryPageLoadResult FenkLibraryPageController::load(fenk_core* core, const LibrarySearchFilters& filters,
                                                      const FenkLibraryRowStatus& rowStatus)
{
    QElapsedTimer timer;
    timer.start();
    m_store.clear();
    if (!core) {
        const QString unavailable = QStringLiteral("Library unavailable");
        return {false, unavailable, unavailable, 0, m_page, 0.0};
    }
    const QByteArray query = m_query.toUtf8();
    const QByteArray provider = filters.provider.toUtf8();
    const auto queryAt = [&](int page) {
        const int offset = static_cast<int>(std::min<qint64>(qint64(page - 1) * m_pageSize, INT_MAX));
        return fenk_library_query_filtered_with_provider(core, query.constData(), offset, m_pageSize, filters.field,
                                                         filters.word, filters.recent, filters.venue,
                                                         provider.constData());
    };
    const auto failed = [&] {
        m_total = 0;
        const QString error = coreText(fenk_last_error(core));
        return LibraryPageLoadResult{false, QStringLiteral("Library query failed: %1").arg(error), error, 0, m_page,
                                     elapsedOf(timer)};
    };
    int total = queryAt(m_page);
    if (total < 0)
        return failed();
    m_total = total;
    const int pages = pageCount();
    if (m_page < 1 || m_page > pages) {
        m_page = std::clamp(m_page, 1, pages);
        total = queryAt(m_page);
        if (total < 0)
            return failed();
        m_total = total;
    }
    const int offset = (m_page - 1) * m_pageSize;
    // An unknown provider code matches nothing but leaves the previous page
    // in the core: no match must show no rows.
    const int count = m_total > 0 ? fenk_library_result_count(core) : 0;
    m_store.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int songId = fenk_library_result_song_id(core, i);
        const QString title = coreText(fenk_library_result_song_title(core, i));
        const QString artist = coreText(fenk_library_result_song_artist(core, i));
        const QString path = coreText(fenk_library_result_song_path(core, i));
        const QString format = coreText(fenk_library_result_song_format(core, i));
        const QString cdgPath = coreText(fenk_library_result_song_cdg_path(core, i));
        const QString provider = coreText(fenk_library_result_song_provider(core, i));
        const QString preflight = rowStatus ? rowStatus(songId, cdgPath) : QString();
        m_store.append(songId, title, artist, path, cdgPath,
                       libraryPageRow(songId, offset + i + 1, title, artist, format, path, preflight, provider));
    }
    const QString message = m_query.isEmpty() ? QStringLiteral("%1 songs indexed").arg(m_total)
                                              : QStringLiteral("%1 library matches").arg(m_total);
    return {true, message, {}, count, m_page, elapsedOf(timer)};
}

bool FenkLibraryPageController::containsResult(int index) const
{
    return m_store.contains(index);
}

int FenkLibraryPageController::songIdForResult(int index) const
{
    return m_store.songId(index);
}

QString FenkLibraryPageController::pathForResult(int index) const
{
    return m_store.path(index);
}

QString FenkLibraryPageController::revealPathForResult(int index) const
{
    return m_store.contains(index) ? libraryRevealPath(m_store.path(index)) : QString();
}

QString FenkLibraryPageController::copyTextForResult(int index) const
{
    return m_store.contains(index) ? libraryCopyText(m_store.title(index), m_store.artist(index)) : QString();
}

QList<int> FenkLibraryPageController::songIdsForResultIndexes(const QVariantList& resultIndexes) const
{
    return m_store.songIds(libraryResultIndexes(resultIndexes, m_store.count()));
}

QString libraryCopyText(const QString& title, const QString& artist)
{
    const QString shown = title.isEmpty() ? QStringLiteral("Untitled") : title;
    return artist.isEmpty() ? shown : QStringLiteral("%1 - %2").arg(artist, shown);
}

QString libraryRevealPath(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo file(path);
    return file.exists() ? file.absoluteFilePath() : file.absolutePath();
}

QList<int> libraryResultIndexes(const QVariantList& values, int count)
{
    QList<int> indexes;
    indexes.reserve(values.size());
    for (const QVariant& value : values) {
        const int index = value.toInt();
        if (index >= 0 && index < count)
            indexes.append(index);
    }
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

} // namespace fenk::qtquick
