#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <cstdint>

struct fenk_core;

namespace fenk::qtquick {

// The common word cache as the status line reports it; all zero without a core.
struct FenkCommonCacheStatusSnapshot {
    bool corePresent = false;
    bool ready = false;
    int actualWords = 0;
    int configuredWords = 0;
    std::uint64_t indexReferences = 0;
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
    int songCount = 0;
};

// The operator's four search filters as both searches pass them to the core,
// and the provider code to restrict to (empty: none; "?": songs without one).
struct LibrarySearchFilters {
    int field = 0;
    int word = 0;
    int recent = 0;
    int venue = 0;
    QString provider;
};

// Pure; any thread. Codes out of range fall back to 0 and never reach the core.
LibrarySearchFilters librarySearchFilters(int field, int word, int recent, int venue);
// Pure; any thread. The trimmed format in upper case, else the upper-cased
// suffix of the path's file name (empty without a dot).
QString displayMediaFormat(const QString& format, const QString& path);
// Pure; any thread. The one-line text of a search-overlay result; song texts
// are taken literally.
QString libraryOverlayResultText(const QString& artist, const QString& title, const QString& format,
                                 const QString& path, const QString& provider);

// Pure; any thread. `value` when it is one of `options`, else `fallback`.
int normalizedLibraryPageSize(int value, int fallback, const QList<int>& options);
// Pure; any thread. Pages needed for `total` rows, rounded up; at least one,
// so an empty result still has a page. A size of 0 or less counts as 1.
int libraryPageCountForTotal(int total, int pageSize);
// Pure; any thread. "251-500 of 1200"; the last number comes from the rows
// actually shown. "0 of %1" when there are none.
QString libraryRangeTextForPage(int total, int page, int pageSize, int rowCount);
// Pure; any thread. The row map the library table reads ("id", "number",
// "title", "artist", "format", "provider", "preflight", "filename", "path").
QVariantMap libraryPageRow(int songId, int number, const QString& title, const QString& artist,
                           const QString& format, const QString& path, const QString& preflight,
                           const QString& provider);

// Pure; any thread. The song search filter labels of each mode.
QString songSearchFieldFilterLabel(int mode);
QString songSearchWordFilterLabel(int mode);
QString songSearchRecentFilterLabel(int mode);
QString songSearchVenueFilterLabel(int mode);

// GUI thread only (reads the core). `core` may be null.
FenkCommonCacheStatusSnapshot commonCacheStatusSnapshot(fenk_core* core, int songCount);

// Pure; any thread.
QString commonCacheStatusText(const FenkCommonCacheStatusSnapshot& snapshot);

} // namespace fenk::qtquick
