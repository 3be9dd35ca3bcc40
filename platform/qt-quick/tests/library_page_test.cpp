#include "platform/qt-quick/library_page_controller.h"
#include "platform/qt-quick/library_search.h"
#include "platform/qt-quick/media_preflight_status.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace fenk::qtquick {

namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

// ---- pure functions

TEST(LibraryText, FiltersPagesRangesFormatsAndRows)
{
    const LibrarySearchFilters filters = librarySearchFilters(5, 2, -1, 1);
    EXPECT_EQ(filters.field, 0) << "codes fall back";
    EXPECT_EQ(filters.word, 0);
    EXPECT_EQ(filters.recent, 0);
    EXPECT_EQ(filters.venue, 1);
    EXPECT_TRUE(filters.provider.isEmpty());
    EXPECT_EQ(librarySearchFilters(2, 1, 1, 0).field, 2);

    struct Pages {
        const char* name;
        int total;
        int size;
        int want;
    };
    const Pages kPages[] = {
        {"empty result has one page", 0, 250, 1},
        {"one past a page boundary", 251, 250, 2},
        {"exactly two pages", 500, 250, 2},
        {"negative total and size", -5, 0, 1},
        {"negative size counts as 1", 10, -3, 10},
        {"the largest total does not overflow", INT_MAX, 1, INT_MAX},
    };
    for (const Pages& c : kPages)
        EXPECT_EQ(libraryPageCountForTotal(c.total, c.size), c.want) << c.name;

    struct Range {
        const char* name;
        int total;
        int page;
        int size;
        int rows;
        QString want;
    };
    const Range kRanges[] = {
        {"range of a middle page", 1200, 2, 250, 250, u"251-500 of 1200"_s},
        {"short last page", 1017, 5, 250, 17, u"1001-1017 of 1017"_s},
        {"no rows", 120, 3, 250, 0, u"0 of 120"_s},
        {"no total whatever the rest", 0, 4, 250, 10, u"0 of 0"_s},
        {"page 0 counts as 1", 1200, 0, 250, 10, u"1-10 of 1200"_s},
        {"a negative page size counts as 1", 7, 1, -4, 7, u"1-7 of 7"_s},
    };
    for (const Range& c : kRanges)
        EXPECT_EQ(libraryRangeTextForPage(c.total, c.page, c.size, c.rows), c.want) << c.name;

    const QList<int> choices{100, 250, 500, 1000};
    EXPECT_EQ(normalizedLibraryPageSize(300, 250, choices), 250);
    EXPECT_EQ(normalizedLibraryPageSize(500, 250, choices), 500);
    EXPECT_EQ(normalizedLibraryPageSize(0, 250, {}), 250);

    struct Format {
        const char* name;
        QString format;
        QString path;
        QString want;
    };
    const Format kFormats[] = {
        {"the last suffix", {}, u"/m/archive.tar.gz"_s, u"GZ"_s},
        {"the suffix in upper case", {}, u"/m/Song.Mp4"_s, u"MP4"_s},
        {"no dot, no format", {}, u"/m/noext"_s, {}},
        {"a given format wins, trimmed", u" mp3 "_s, u"/m/Song.Mp4"_s, u"MP3"_s},
    };
    for (const Format& c : kFormats)
        EXPECT_EQ(displayMediaFormat(c.format, c.path), c.want) << c.name;

    EXPECT_TRUE(libraryOverlayResultText(u"100%1 Band"_s, u"Song"_s, {}, u"/m/a.mp3"_s, {})
                    .startsWith(u"100%1 Band - "_s))
        << "placeholder text in a song is taken literally";
    const QVariantMap row = libraryPageRow(7, 12, {}, {}, u"cdg"_s, u"/m/x/Song.mp3"_s, {}, {});
    EXPECT_EQ(row.value(u"id"_s).toInt(), 7);
    EXPECT_EQ(row.value(u"number"_s).toInt(), 12);
    EXPECT_EQ(row.value(u"title"_s).toString(), u"Untitled"_s);
    EXPECT_EQ(row.value(u"artist"_s).toString(), u"Unknown"_s);
    EXPECT_EQ(row.value(u"format"_s).toString(), u"CDG"_s);
    EXPECT_EQ(row.value(u"filename"_s).toString(), u"Song.mp3"_s);
    EXPECT_EQ(row.value(u"path"_s).toString(), u"/m/x/Song.mp3"_s);
    EXPECT_TRUE(row.value(u"provider"_s).toString().isEmpty());
    EXPECT_TRUE(row.value(u"preflight"_s).toString().isEmpty());
    EXPECT_EQ(row.size(), 9);
}

TEST(LibraryText, PreflightTextOfARow)
{
    const QHash<int, QString> issues{{4, u"Missing CD+G"_s}};
    struct Case {
        const char* name;
        bool inProgress;
        int songId;
        QString cdg;
        QString summary;
        QString want;
    };
    const Case kCases[] = {
        {"a run in progress", true, 4, {}, u"x"_s, u"Checking"_s},
        {"the song's issue", false, 4, u"/m/a.cdg"_s, u"1 issue"_s, u"Missing CD+G"_s},
        {"before the first check", false, 5, u"/m/a.cdg"_s, u"Media files not checked"_s, u"Not checked"_s},
        {"checked with graphics", false, 5, u"/m/a.cdg"_s, u"No issues"_s, u"Ready"_s},
        {"checked, audio only", false, 5, {}, u"No issues"_s, u"Audio OK"_s},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(mediaPreflightLibraryRowStatus(c.inProgress, issues, c.songId, c.cdg, c.summary), c.want) << c.name;
}

// ---- the page controller against a real core

// A library of `count` songs "Artist NNN - Title NNN" under /lib, provider
// "SC" on every third.
struct Library {
    fenk_core* core = fenk_core_create();
    QList<int> ids;

    explicit Library(int count)
    {
        for (int i = 0; i < count; ++i) {
            const QByteArray n = QByteArray::number(i).rightJustified(3, '0');
            const QByteArray path = "/lib/Artist " + n + " - Title " + n + ".mp4";
            ids.append(fenk_add_song_with_provider(core, path.constData(), ("Title " + n).constData(),
                                                   ("Artist " + n).constData(), nullptr,
                                                   i % 3 == 0 ? "SC" : ""));
        }
    }
    ~Library() { fenk_core_destroy(core); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

QList<int> numbersOf(const FenkLibraryPageStore& store)
{
    QList<int> numbers;
    for (const QVariant& row : store.rows())
        numbers.append(row.toMap().value(u"number"_s).toInt());
    return numbers;
}

TEST(LibraryPage, LoadsOnePageAndFollowsAShrunkLibrary)
{
    Library big(50);
    FenkLibraryPageController page;
    page.setInitialPageSize(10);
    const LibraryPageLoadResult first = page.load(big.core, {}, {});
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.message, u"50 songs indexed"_s);
    EXPECT_EQ(page.pageCount(), 5);
    page.goToPage(5);
    ASSERT_TRUE(page.load(big.core, {}, {}).ok);
    EXPECT_EQ(numbersOf(page.store()), (QList<int>{41, 42, 43, 44, 45, 46, 47, 48, 49, 50}));

    // The library shrinks to one page of matches; a reload keeps the page.
    page.setQuery(u"Title 00"_s, 256, false);
    const LibraryPageLoadResult shrunk = page.load(big.core, {}, [](int id, const QString& cdg) {
        return QStringLiteral("%1:%2").arg(id).arg(cdg.isEmpty() ? u"audio"_s : u"cdg"_s);
    });
    ASSERT_TRUE(shrunk.ok);
    EXPECT_EQ(shrunk.page, 1) << "second query at page 1";
    EXPECT_EQ(page.page(), 1);
    EXPECT_EQ(page.total(), 10);
    EXPECT_EQ(shrunk.message, u"10 library matches"_s);
    EXPECT_EQ(numbersOf(page.store()), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << "rows numbered from 1";
    EXPECT_EQ(page.store().rows().front().toMap().value(u"preflight"_s).toString(),
              QStringLiteral("%1:audio").arg(big.ids[0]));
    EXPECT_EQ(page.rangeText(), u"1-10 of 10"_s);

    Library empty(0);
    FenkLibraryPageController none;
    const LibraryPageLoadResult nothing = none.load(empty.core, {}, {});
    EXPECT_TRUE(nothing.ok);
    EXPECT_EQ(nothing.message, u"0 songs indexed"_s);
    EXPECT_EQ(none.rangeText(), u"0 of 0"_s);
    EXPECT_EQ(none.page(), 1);
}

TEST(LibraryPage, TheProviderFilterReachesTheCore)
{
    Library lib(30);
    FenkLibraryPageController page;
    page.setInitialPageSize(250);
    LibrarySearchFilters filters;
    filters.provider = u"SC"_s;
    ASSERT_TRUE(page.load(lib.core, filters, {}).ok);
    EXPECT_EQ(page.total(), 10);
    EXPECT_EQ(page.store().rows().front().toMap().value(u"provider"_s).toString(), u"SC"_s);
    filters.provider = u"?"_s;
    ASSERT_TRUE(page.load(lib.core, filters, {}).ok);
    EXPECT_EQ(page.total(), 20) << "songs without a provider code";
    filters.provider = u"!!!"_s;
    const LibraryPageLoadResult unknown = page.load(lib.core, filters, {});
    EXPECT_TRUE(unknown.ok);
    EXPECT_EQ(page.total(), 0) << "an unknown code matches nothing";
    EXPECT_EQ(page.store().count(), 0) << "the previous page does not show through";
}

TEST(LibraryPage, AFailedQueryIsNotAnEmptyLibrary)
{
    Library lib(5);
    FenkLibraryPageController page;
    ASSERT_TRUE(page.load(lib.core, {}, {}).ok);
    // Given straight to the controller: setQuery would cut it.
    const QString huge(33 * 1024, QLatin1Char('a'));
    page.setQuery(huge, INT_MAX, true);
    const LibraryPageLoadResult failed = page.load(lib.core, {}, {});
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, u"Library query failed: Text input is unterminated or longer than 32 KiB"_s);
    EXPECT_EQ(failed.error, u"Text input is unterminated or longer than 32 KiB"_s);
    EXPECT_EQ(page.total(), 0);
    EXPECT_EQ(page.store().count(), 0);

    FenkLibraryPageController alone;
    const LibraryPageLoadResult unavailable = alone.load(nullptr, {}, {});
    EXPECT_FALSE(unavailable.ok);
    EXPECT_EQ(unavailable.message, u"Library unavailable"_s);
    EXPECT_EQ(unavailable.error, u"Library unavailable"_s);
}

TEST(LibraryPage, QueryPageSizeAndPages)
{
    FenkLibraryPageController page;
    EXPECT_EQ(page.pageSize(), 100);
    struct Case {
        const char* name;
        QString query;
        QString want;
    };
    const QString emoji = u"\U0001F3A4"_s;
    const Case kCases[] = {
        {"300 characters keep the first 256", QString(300, QLatin1Char('x')), QString(256, QLatin1Char('x'))},
        {"a pair across position 256 is cut before the pair", QString(255, QLatin1Char('x')) + emoji + u"tail"_s,
         QString(255, QLatin1Char('x'))},
        {"a pair ending at 256 stays", QString(254, QLatin1Char('x')) + emoji + u"tail"_s,
         QString(254, QLatin1Char('x')) + emoji},
        {"blanks around are dropped", u"  band  "_s, u"band"_s},
    };
    for (const Case& c : kCases) {
        page.setQuery(c.query, 256, true);
        EXPECT_EQ(page.query(), c.want) << c.name;
    }
    page.setQuery(u"x"_s, -1, true);
    EXPECT_TRUE(page.query().isEmpty()) << "a negative maximum counts as 0";

    const QList<int> choices{100, 250, 500, 1000};
    page.setInitialPageSize(250);
    EXPECT_FALSE(page.setPageSize(300, 250, choices)) << "the fallback is already in force";
    EXPECT_TRUE(page.setPageSize(500, 250, choices));
    EXPECT_EQ(page.pageSize(), 500);
    page.setInitialPageSize(0);
    EXPECT_EQ(page.pageSize(), 1);

    Library lib(30);
    page.setInitialPageSize(10);
    page.setQuery({}, 256, true);
    ASSERT_TRUE(page.load(lib.core, {}, {}).ok);
    page.goToPage(-2);
    EXPECT_EQ(page.page(), 1);
    page.goToPage(99);
    EXPECT_EQ(page.page(), 3);
    page.setQuery(u"Title"_s, 256, false);
    EXPECT_EQ(page.page(), 3) << "no reset keeps the page";
}

TEST(LibraryPage, SelectionCopyAndReveal)
{
    QTemporaryDir folder;
    const QString here = folder.filePath(u"X - Here.mp4"_s);
    {
        QFile file(here);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    fenk_core* core = fenk_core_create();
    QList<int> ids;
    for (int i = 0; i < 10; ++i)
        ids.append(fenk_add_song_with_provider(core, QStringLiteral("/gone/S%1 - T%1.mp4").arg(i).toUtf8().constData(),
                                               QStringLiteral("T%1").arg(i).toUtf8().constData(),
                                               QStringLiteral("S%1").arg(i).toUtf8().constData(), nullptr, nullptr));
    fenk_add_song_with_provider(core, "/gone/Z.mp4", "", "X", nullptr, nullptr);
    const int lone = fenk_add_song_with_provider(core, "/gone/Y.mp4", "Y", "", nullptr, nullptr);
    const int real = fenk_add_song_with_provider(core, here.toUtf8().constData(), "Here", "X", nullptr, nullptr);
    ASSERT_GT(real, 0);
    FenkLibraryPageController page;
    page.setInitialPageSize(250);
    ASSERT_TRUE(page.load(core, {}, {}).ok);
    ASSERT_EQ(page.store().count(), 13);
    const auto rowOf = [&](int id) { return int(page.store().songIds({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}).indexOf(id)); };

    EXPECT_EQ(page.songIdsForResultIndexes({7, 2, 7, -1, 999}),
              (QList<int>{page.songIdForResult(2), page.songIdForResult(7)}));
    EXPECT_EQ(page.songIdsForResultIndexes({u"x"_s}), QList<int>{page.songIdForResult(0)})
        << "a value that is no number counts as 0";
    EXPECT_EQ(page.store().songIds({3, 3, 99}), (QList<int>{page.songIdForResult(3), page.songIdForResult(3)}));
    EXPECT_EQ(libraryCopyText({}, u"X"_s), u"X - Untitled"_s);
    EXPECT_EQ(page.copyTextForResult(rowOf(lone)), u"Y"_s);
    EXPECT_TRUE(page.copyTextForResult(99).isEmpty());
    EXPECT_EQ(page.revealPathForResult(rowOf(real)), QFileInfo(here).absoluteFilePath()) << "the file itself";
    EXPECT_EQ(page.revealPathForResult(rowOf(lone)), u"/gone"_s) << "a deleted file reveals its folder";
    EXPECT_TRUE(page.revealPathForResult(-1).isEmpty());
    EXPECT_EQ(page.pathForResult(rowOf(lone)), u"/gone/Y.mp4"_s);
    EXPECT_EQ(page.songIdForResult(13), 0);
    fenk_core_destroy(core);
}

// ---- the operator state's library page operations

struct Desk {
    State state;
    fenk_core* core = Access::core(state);
    int ann = 0;

    // `count` songs "Artist NNN - Title NNN".
    void addSongs(int count, const QString& folder = u"/lib"_s)
    {
        for (int i = 0; i < count; ++i) {
            const QByteArray n = QByteArray::number(i).rightJustified(3, '0');
            const QByteArray path = (folder + u"/Artist "_s).toUtf8() + n + " - Title " + n + ".mp4";
            ASSERT_GT(fenk_add_song_with_provider(core, path.constData(), ("Title " + n).constData(),
                                                   ("Artist " + n).constData(), nullptr,
                                                  i % 2 ? "SC" : ""),
                      0);
        }
    }
};

TEST(OperatorStateLibrary, PageOperations)
{
    Desk d;
    d.addSongs(300);
    Access::diagnostics(d.state).diagnosticsEnabled = true;
    EXPECT_EQ(d.state.libraryPageSize(), 250);
    EXPECT_EQ(d.state.libraryPageSizeOptions(), (QStringList{u"100"_s, u"250"_s, u"500"_s, u"1000"_s}));
    QSignalSpy changed(&d.state, &State::changed);
    d.state.showLibraryDialog();
    EXPECT_TRUE(d.state.libraryDialogVisible());
    EXPECT_EQ(d.state.status(), u"300 songs indexed"_s);
    EXPECT_EQ(d.state.libraryTotal(), 300);
    EXPECT_EQ(d.state.libraryPageCount(), 2);
    EXPECT_EQ(d.state.libraryRows().size(), 250);
    EXPECT_EQ(d.state.libraryRangeText(), u"1-250 of 300"_s);
    EXPECT_EQ(d.state.libraryRows().front().toMap().value(u"preflight"_s).toString(), u"Not checked"_s);
    const FenkTimingMetricRow timing = Access::diagnostics(d.state).timingMetrics.value(u"Library.PageQuery"_s);
    EXPECT_EQ(timing.detail, u"250 rows, page 1"_s);
    EXPECT_EQ(changed.count(), 1);

    d.state.goToLibraryPage(2);
    EXPECT_EQ(d.state.libraryPage(), 2);
    EXPECT_EQ(d.state.libraryRangeText(), u"251-300 of 300"_s);

    changed.clear();
    d.state.setLibraryPageSize(300);
    EXPECT_EQ(changed.count(), 0) << "250 was in force already: no reload";
    EXPECT_EQ(d.state.libraryPage(), 2);
    d.state.setLibraryPageSize(500);
    EXPECT_EQ(d.state.libraryPageSize(), 500);
    EXPECT_EQ(d.state.libraryPage(), 1);
    EXPECT_EQ(d.state.libraryRows().size(), 300);
    d.state.setLibraryPageSize(300);
    EXPECT_EQ(d.state.libraryPageSize(), 250) << "an odd size takes the default";

    d.state.searchLibraryPage(u"  Title 123  "_s, true);
    EXPECT_EQ(d.state.status(), u"1 library matches"_s);
    d.state.hideLibraryDialog();
    EXPECT_FALSE(d.state.libraryDialogVisible());
    EXPECT_EQ(d.state.status(), u"Library hidden"_s);
    EXPECT_EQ(d.state.libraryTotal(), 1) << "the rows and query stay";
}

TEST(OperatorStateLibrary, CyclingAndProviderFiltersSearchTheViewOnShow)
{
    struct Case {
        const char* name;
        bool dialog;
        std::function<void(State&)> run;
        int wantPageSearches;
        int wantOverlaySearches;
        QString wantProvider;
    };
    const Case kCases[] = {
        {"three field cycles with the dialog open", true,
         [](State& s) {
             for (int i = 0; i < 3; ++i)
                 s.cycleSongSearchFieldFilter(u"Title"_s);
             EXPECT_EQ(s.songSearchFieldFilter(), u"All"_s);
         },
         3, 0, {}},
        {"a word cycle without the dialog searches the overlay", false,
         [](State& s) {
             s.cycleSongSearchWordFilter(u"Title"_s);
             EXPECT_EQ(s.songSearchWordFilter(), u"Any Word"_s);
         },
         0, 1, {}},
        {"an unknown provider code changes nothing", false,
         [](State& s) { s.setSongSearchProviderFilter(u"!!!"_s, u"Title"_s); }, 0, 0, {}},
        {"the same code twice searches once", false,
         [](State& s) {
             s.setSongSearchProviderFilter(u"sc"_s, u"Title"_s);
             s.setSongSearchProviderFilter(u"SC"_s, u"Title"_s);
         },
         0, 1, u"SC"_s},
        {"a question mark is taken as it is", true, [](State& s) { s.setSongSearchProviderFilter(u"?"_s, {}); }, 1, 0,
         u"?"_s},
        {"an empty code clears the filter and searches", false,
         [](State& s) {
             s.setSongSearchProviderFilter(u"SC"_s, {});
             s.setSongSearchProviderFilter({}, {});
         },
         0, 2, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Desk d;
        d.addSongs(30);
        Access::diagnostics(d.state).diagnosticsEnabled = true;
        if (c.dialog) {
            d.state.showLibraryDialog();
            d.state.goToLibraryPage(1);
        }
        Access::diagnostics(d.state).timingMetrics.clear();
        c.run(d.state);
        EXPECT_EQ(Access::diagnostics(d.state).timingMetrics.value(u"Library.PageQuery"_s).count, quint64(c.wantPageSearches));
        EXPECT_EQ(Access::diagnostics(d.state).timingMetrics.value(u"Library.OverlaySearch"_s).count,
                  quint64(c.wantOverlaySearches));
        EXPECT_EQ(d.state.songSearchProviderFilter(), c.wantProvider);
        if (c.dialog) {
            EXPECT_EQ(d.state.libraryPage(), 1) << "each on page 1";
        }
    }
}

TEST(OperatorStateLibrary, QueueingFromThePage)
{
    struct Want {
        QStringList queue;
        QString status;
    };
    struct Case {
        const char* name;
        std::function<void(Desk&)> run;
        Want want;
    };
    const auto lineOf = [](int n) { return QStringLiteral("Ann:Title %1").arg(n, 3, 10, QLatin1Char('0')); };
    const Case kCases[] = {
        {"rows queue in page order, each once", [](Desk& d) { d.state.queueLibraryResults({4, 1, 4}, 0); },
         {{lineOf(1), lineOf(4)}, u"Queued 2 songs"_s}},
        {"one row", [](Desk& d) { d.state.queueLibraryResult(2, 0); }, {{lineOf(2)}, u"Queued 1 song"_s}},
        {"no singer", [](Desk& d) { d.state.queueLibraryResults({1}, 5); }, {{}, u"Select a singer before queueing"_s}},
        {"rows not on the page queue nothing silently", [](Desk& d) { d.state.queueLibraryResults({99, -1}, 0); },
         {{}, u"untouched"_s}},
        {"a duplicate asks first", [](Desk& d) {
             fenk_enqueue_for_singer(d.core, d.state.libraryRows().at(3).toMap().value(u"id"_s).toInt(), d.ann);
             d.state.queueLibraryResult(3, 0);
         },
         {{lineOf(3)}, u"Duplicate-song confirmation required"_s}},
        {"play now without a singer", [](Desk& d) { d.state.playLibraryResultNow(1, -1); },
         {{}, u"Select a singer before playing"_s}},
        {"play now of a row not on the page", [](Desk& d) { d.state.playLibraryResultNow(42, 0); },
         {{}, u"untouched"_s}},
        {"play now while a performance is loaded waits for the answer", [](Desk& d) {
             ASSERT_GT(fenk_enqueue_for_singer(d.core, d.state.libraryRows().at(0).toMap().value(u"id"_s).toInt(), d.ann), 0);
             ASSERT_EQ(fenk_advance_for_singer(d.core, d.ann), 1);
             Access::transport(d.state).currentPath = QString::fromUtf8(fenk_current_path(d.core));
             d.state.playLibraryResultNow(5, 0);
             FenkQueueActivationState& staged = Access::queueActivation(d.state);
             EXPECT_TRUE(staged.hasLibraryPlay());
             EXPECT_EQ(d.state.status(), u"Confirm playing selected song"_s);
             // The performance ends before the operator says "Yes".
             ASSERT_EQ(fenk_advance(d.core), 0);
             d.state.refresh();
             ASSERT_TRUE(d.state.currentPath().isEmpty());
             d.state.confirmQueueActivation();
             EXPECT_FALSE(staged.hasLibraryPlay());
         },
         {{}, u"The queue or current performance changed. Nothing was loaded."_s}},
        {"loading with queueRemovesLoadedSongs off keeps a copy with the partners and a fresh time", [](Desk& d) {
             Access::rotationSettings(d.state).queueRemovesLoadedSongs = false;
             d.state.queueLibraryResults({0, 1}, 0);
             const int bob = fenk_add_singer(d.core, "Bob");
             const int entry = fenk_queue_id(d.core, 0);
             ASSERT_EQ(fenk_set_queued_entry_partners(d.core, entry, &bob, 1), 1);
             const qint64 before = QDateTime::currentMSecsSinceEpoch();
             d.state.activateQueueEntry(0);
             const qint64 after = QDateTime::currentMSecsSinceEpoch();
             ASSERT_EQ(fenk_queue_count(d.core), 2);
             const int copy = fenk_queue_id(d.core, 1);
             EXPECT_NE(copy, entry);
             EXPECT_EQ(fenk_queue_partner_id(d.core, 1, 0), bob);
             EXPECT_EQ(fenk_queue_partner_id(d.core, 1, 1), 0);
             const QHash<int, qint64>& times = Access::singerShell(d.state).queueEntryTimes;
             EXPECT_FALSE(times.contains(entry)) << "the loaded entry lost its time row";
             EXPECT_GE(times.value(copy), before);
             EXPECT_LE(times.value(copy), after);
         },
         {{lineOf(1), lineOf(0)}, u"Loaded queued song"_s}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Desk d;
        d.addSongs(10);
        Access::rotationSettings(d.state).safetyMode = true;
        d.ann = fenk_add_singer(d.core, "Ann");
        d.state.showLibraryDialog();
        Access::status(d.state).status = u"untouched"_s;
        c.run(d);
        QStringList queue;
        for (int i = 0; i < fenk_queue_count(d.core); ++i)
            queue.append(QString::fromUtf8(fenk_queue_singer(d.core, i)) + u":"_s +
                         QString::fromUtf8(fenk_queue_title(d.core, i)));
        EXPECT_EQ(queue, c.want.queue);
        EXPECT_EQ(d.state.status(), c.want.status);
    }
}

} // namespace
} // namespace fenk::qtquick

