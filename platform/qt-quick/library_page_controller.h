#pragma once

#include "platform/qt-quick/library_search.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

struct fenk_core;

namespace fenk::qtquick {

// The preflight text of a row, from its song id and CD+G path.
using FenkLibraryRowStatus = std::function<QString(int songId, const QString& cdgPath)>;

// The rows of the library page on show: parallel lists, one element per row.
// GUI thread only.
class FenkLibraryPageStore {
public:
    void clear();
    void reserve(int count);
    void append(int songId, const QString& title, const QString& artist, const QString& path,
                const QString& cdgPath, const QVariantMap& row);
    int count() const;
    const QVariantList& rows() const;
    bool contains(int index) const;
    // 0 or an empty text for an index that is not a row.
    int songId(int index) const;
    QString title(int index) const;
    QString artist(int index) const;
    QString path(int index) const;
    QString cdgPath(int index) const;
    // In the order given; invalid indexes are skipped, repeated ones repeat.
    QList<int> songIds(const QList<int>& indexes) const;

private:
    QVariantList m_rows;
    QList<int> m_songIds;
    // As the core gave them: empty stays empty.
    QStringList m_titles;
    QStringList m_artists;
    QStringList m_paths;
    QStringList m_cdgPaths;
};

struct LibraryPageLoadResult {
    bool ok = false;
    QString message;
    // The core's failure text, empty on success.
    QString error;
    int rowCount = 0;
    int page = 1;
    double elapsedMilliseconds = 0.0;
};

// One page of the filtered library, fetched through the core's paged query so
// the library is never copied whole. A plain member of the operator state.
// GUI thread only.
class FenkLibraryPageController {
public:
    // 1 for a size of 0 or less; the page stays.
    void setInitialPageSize(int size);
    // True when the size changed (the page is then 1 and the caller reloads).
    bool setPageSize(int value, int fallback, const QList<int>& options);
    // Trimmed, then cut to `maxCharacters` UTF-16 units without splitting a
    // surrogate pair.
    void setQuery(const QString& query, int maxCharacters, bool resetPage);
    // Clamped to 1 .. pageCount; does not load.
    void goToPage(int page);

    const QString& query() const;
    int total() const;
    int page() const;
    int pageSize() const;
    int pageCount() const;
    const FenkLibraryPageStore& store() const;
    QString rangeText() const;

    // Rebuilds the store from the core. A refused or failed query reads as a
    // failure ("Library query failed: %1"), never as an empty library; a page
    // past the end (the library shrank) is queried again at the last page.
    LibraryPageLoadResult load(fenk_core* core, const LibrarySearchFilters& filters,
                               const FenkLibraryRowStatus& rowStatus);

    bool containsResult(int index) const;
    int songIdForResult(int index) const;
    QString pathForResult(int index) const;
    // The media file when it exists, else its folder; absolute.
    QString revealPathForResult(int index) const;
    // "artist - title", the title alone without an artist; "Untitled" for an
    // empty title.
    QString copyTextForResult(int index) const;
    // The distinct valid indexes in ascending order, so queueing follows the
    // page and a row selected twice is queued once. A value that does not
    // convert counts as 0.
    QList<int> songIdsForResultIndexes(const QVariantList& resultIndexes) const;

private:
    FenkLibraryPageStore m_store;
    int m_total = 0;
    int m_page = 1;
    int m_pageSize = 100;
    QString m_query;
};

// The text to copy for a song: shared by the page and the overlay results.
QString libraryCopyText(const QString& title, const QString& artist);
// The media file when it exists, else its folder; absolute. Empty for "".
QString libraryRevealPath(const QString& path);
// The distinct valid indexes of `values` below `count`, ascending.
QList<int> libraryResultIndexes(const QVariantList& values, int count);

} // namespace fenk::qtquick
