#pragma once

#include <QList>
#include <QString>

#include <cstdint>

struct FenkPlaxIndex;

namespace fenk::qtquick {

// The application's copy of the index library's per-thread diagnostic record.
// Operations: 1 open, 2 search, 3 prune. Outcomes: 1 success, 2 failed,
// 3 internal failure, 4 success with rows skipped, 5 bound exceeded, 6 work
// budget exceeded.
struct FenkPlaxIndexDiagnostic {
    std::uint32_t operation = 0;
    std::uint32_t stage = 0;
    std::uint32_t outcome = 0;
    std::uint64_t inspectedEntries = 0;
    std::uint64_t skippedEntries = 0;
};

// One delivered search result, copied out of the library.
struct FenkPlaxIndexRow {
    std::uint32_t ordinal = 0;
    QString mediaPath;
    QString cdgPath;
    QString artist;
    QString title;
    QString provider;
};

// How a search ended. An empty row list alone cannot tell "no match" from a
// query the library would not run, so the caller gets this beside the rows.
enum class FenkPlaxIndexSearchOutcome {
    Searched,  // the library ran the search; the rows are its answer (maybe none)
    NotOpen,   // no index is open
    Refused,   // a bound was exceeded before the library was asked
    Failed,    // the library failed (see the last diagnostic: outcome 6 is a query too broad)
};

struct FenkPlaxIndexSearchResult {
    QList<FenkPlaxIndexRow> rows;
    FenkPlaxIndexSearchOutcome outcome = FenkPlaxIndexSearchOutcome::NotOpen;
};

// Holds one open index generation of an index root and answers fuzzy searches
// in it. Not a QObject and without a lock: load, search and close run on the
// owner's thread (the GUI thread), because the library's diagnostic is per
// thread and is read right after each call.
class FenkPlaxIndexBridge {
public:
    FenkPlaxIndexBridge() = default;
    ~FenkPlaxIndexBridge();

    FenkPlaxIndexBridge(const FenkPlaxIndexBridge&) = delete;
    FenkPlaxIndexBridge& operator=(const FenkPlaxIndexBridge&) = delete;

    bool ready() const { return m_index != nullptr; }
    QString generation() const { return m_generation; }
    FenkPlaxIndexDiagnostic lastDiagnostic() const { return m_lastDiagnostic; }

    // Releases the open index, if any, and forgets root, generation and the
    // last diagnostic.
    void close();
    // Opens the generation that the root's current.txt names, or keeps the
    // open one when it is still that generation. A failed open keeps the
    // previous generation searchable. True when a generation of the root is
    // open afterwards; a blank root closes and gives false.
    bool load(const QString& indexRoot);
    // Fuzzy search of the open generation; negative distances search with 0.
    // A failed or refused search has no rows.
    FenkPlaxIndexSearchResult search(const QString& query, int distance, int rowLimit);

    // Any thread; touches no bridge. The file's karaoke-provider code: a null
    // text when it has no provider record, an empty text when the record is
    // unusable (or the path is not acceptable), else the upper-case code.
    static QString readProvider(const QString& mediaPath);

private:
    FenkPlaxIndex* m_index = nullptr;
    QString m_root;
    QString m_generation;
    FenkPlaxIndexDiagnostic m_lastDiagnostic;
    bool m_anomalyTraced = false;
};

} // namespace fenk::qtquick
