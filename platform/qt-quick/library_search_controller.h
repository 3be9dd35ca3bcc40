#pragma once

#include "platform/qt-quick/library_search.h"
#include "platform/qt-quick/plax_index_bridge.h"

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
    // The core answered from the common search cache; always true for the
    // published fuzzy index.
    bool cacheHit = false;
    double elapsedMilliseconds = 0.0;
};

// One song search of the search overlay and the results it holds: parallel
// lists, one element per result. A plain member of the operator state; the
// published index it opens stays open between searches. GUI thread only.
class FenkLibrarySearchController {
public:
    // Replaces the held results. A plain text search (no filter, no provider)
    // asks the published index under `indexRoot` first, which forgives
    // typing errors; anything else, and an index that gives nothing usable,
    // asks the core's filtered search (bounded by `limit`; the core treats 0
    // or less as 100). A failed search holds none and reads "Search failed",
    // never as an empty result.
    LibrarySearchResult search(fenk_core* core, const QString& query, int limit, const LibrarySearchFilters& filters,
                               const QString& indexRoot);
    void clear();
    const QStringList& results() const;
    bool containsResult(int index) const;
    QString pathForResult(int index) const;
    // The media file when it exists, else its folder; absolute.
    QString revealPathForResult(int index) const;
    // "artist - title", the title alone without an artist; "Untitled" for an
    // empty title.
    QString copyTextForResult(int index) const;
    // The song ids of the distinct valid indexes, in ascending index order;
    // a value that does not convert counts as index 0.
    QList<int> songIdsForResultIndexes(const QVariantList& resultIndexes) const;

private:
    // Holds the rows of the published index that name library songs, each
    // song once; false when none did.
    bool takeIndexRows(fenk_core* core, const QList<FenkPlaxIndexRow>& rows);
    void append(int songId, const QString& title, const QString& artist, const QString& path,
                const QString& cdgPath, const QString& line);

    // Parallel, one element per result.
    QStringList m_results;
    QList<int> m_songIds;
    QStringList m_titles;
    QStringList m_artists;
    QStringList m_paths;
    QStringList m_cdgPaths;
    FenkPlaxIndexBridge m_indexBridge;
};

} // namespace fenk::qtquick
