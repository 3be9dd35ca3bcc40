#pragma once

#include "platform/qt-quick/library_search.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

struct fenk_core;

namespace fenk::qtquick {

struct LibrarySearchResult {
    bool ok = false;
    QString message;
    int count = 0;
    // The core answered from the common search cache.
    bool cacheHit = false;
    double elapsedMilliseconds = 0.0;
};

// One song search of the search overlay and the results it holds: parallel
// lists, one element per result. A plain member of the operator state.
// GUI thread only.
class FenkLibrarySearchController {
public:
    // Replaces the held results with the core's filtered search (bounded by
    // `limit`; the core treats 0 or less as 100). A failed search holds none.
    LibrarySearchResult search(fenk_core* core, const QString& query, int limit, const LibrarySearchFilters& filters);
    void clear();
    const QStringList& results() const;
    bool containsResult(int index) const;
    // The song ids of the distinct valid indexes, in ascending index order;
    // a value that does not convert counts as index 0.
    QList<int> songIdsForResultIndexes(const QVariantList& resultIndexes) const;

private:
    // Parallel: the display line and the song id of each result.
    QStringList m_results;
    QList<int> m_songIds;
};

} // namespace fenk::qtquick
