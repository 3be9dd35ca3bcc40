#include "platform/qt-quick/library_search_controller.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/plax_index_controller.h"
#include "platform/qt-quick/tests/media_index_test_support.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include "index.h"
#include "keymap.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fenk::qtquick {

// Stands in for the desktop's handler of local files: records each URL.
class LibraryDesktopRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

const char* const kSyllables[] = {"la", "mo", "ri", "ta", "ne", "so", "ku", "vi", "da", "pe"};

QString madeUpWord(int n)
{
    QString word;
    for (int i = 0; i < 3; ++i, n /= 10)
        word += QString::fromLatin1(kSyllables[n % 10]);
    word[0] = word[0].toUpper();
    return word;
}

// A media tree of 300 karaoke pairs (MP3 + CD+G) in lib/ and a few more in
// extra/, its generation published by the real indexer program over the
// whole tree, and a library scanned from lib/ only: the index knows files
// the library does not hold. Built once for the program.
struct PublishedShow {
    QTemporaryDir dir;
    QString media = dir.filePath(u"media"_s);
    QString indexRoot = dir.filePath(u"index"_s);
    bool ready = false;

    PublishedShow()
    {
        const QString lib = media + u"/lib"_s;
        test::writeKaraokePair(lib, u"Queen - Bohemian Rhapsody"_s);
        test::writeKaraokePair(lib, u"Adele - Hello"_s);
        for (int i = 0; i < 298; ++i)
            test::writeKaraokePair(lib, QStringLiteral("%1 %2 - %3 %4").arg(madeUpWord(i), madeUpWord(i * 7 + 3))
                                            .arg(madeUpWord(i * 13 + 5)).arg(i));
        // The same song in a folder the library never scanned, and a song
        // only the index knows.
        test::writeKaraokePair(media + u"/extra"_s, u"Queen - Bohemian Rhapsody"_s);
        test::writeKaraokePair(media + u"/extra"_s, u"Zyxwv - Qqqqq Lonely"_s);
        ready = test::rebuildIndex(indexRoot, media) == 0;
    }
};

const PublishedShow& show()
{
    static const PublishedShow published;
    return published;
}

struct Scanned {
    fenk_core* core = fenk_core_create();
    Scanned() { fenk_scan_folder(core, (show().media + u"/lib"_s).toUtf8().constData()); }
    ~Scanned() { fenk_core_destroy(core); }
    Scanned(const Scanned&) = delete;
    Scanned& operator=(const Scanned&) = delete;
};

// A generation written with the index library itself, for rows the indexer
// program would never publish (a file without a suffix, a song without a
// title). Each row: media path under /srv/karaoke,
// artist, title.
struct Row {
    std::string media;
    std::string artist;
    std::string title;
};

void writeGeneration(const QString& root, const std::vector<Row>& rows, const QByteArray& mediaRoot = "/srv/karaoke")
{
    const QString generation = QDir(root).filePath(u"generations/1"_s);
    std::map<std::string, std::vector<std::uint32_t>> keys;
    QByteArray table = "ordinal\tmedia_rel\tcdg_rel\tartist\ttitle\tprovider\n";
    for (std::uint32_t n = 0; n < rows.size(); ++n) {
        const Row& row = rows[n];
        table += QByteArray::number(n) + "\t" + QByteArray::fromStdString(row.media) + "\t\t" +
                 QByteArray::fromStdString(row.artist) + "\t" + QByteArray::fromStdString(row.title) + "\t\n";
        for (const std::string& key : {fenk_indexer::normalize(row.artist), fenk_indexer::normalize(row.title),
                                       fenk_indexer::normalize(row.artist + " " + row.title)}) {
            auto& list = keys[key];
            if (key.size() >= 2 && (list.empty() || list.back() != n))
                list.push_back(n);
        }
    }
    fenk_indexer::KeyMapBuilder builder;
    QByteArray postings;
    std::uint64_t rank = 0;
    for (const auto& [key, ordinals] : keys) {
        if (ordinals.empty())
            continue;
        ASSERT_TRUE(builder.insert(key, rank++).ok());
        postings += QByteArray::fromStdString(key);
        for (const std::uint32_t o : ordinals)
            postings += "\t" + QByteArray::number(o);
        postings += "\n";
    }
    const std::vector<std::uint8_t> map = builder.finish();
    test::writeBytes(generation + u"/keys.fst"_s,
                     QByteArray(reinterpret_cast<const char*>(map.data()), qsizetype(map.size())));
    test::writeBytes(generation + u"/postings.tsv"_s, postings);
    test::writeBytes(generation + u"/tracks.tsv"_s, table);
    test::writeBytes(generation + u"/manifest.json"_s,
                     R"({"schema": "fenk.fst-index.v1", "mediaRoot": ")" + mediaRoot + R"(", "tracks": )" +
                         QByteArray::number(qsizetype(rows.size())) + R"(, "keys": )" + QByteArray::number(rank) +
                         R"(, "companionPolicy": "unicode17-nfd-simple-unique-v1", "zipMemberLimits": )"
                         R"({"audioBytes": 268435456, "graphicsBytes": 67108864}})"
                         "\n");
    test::writeBytes(QDir(root).filePath(u"current.txt"_s), "generations/1\n");
    test::writeBytes(QDir(root).filePath(u"writer.lock"_s), {});
    QDir().mkpath(QDir(root).filePath(u".staging"_s));
}

LibrarySearchFilters withProvider(const QString& code)
{
    LibrarySearchFilters filters;
    filters.provider = code;
    return filters;
}

TEST(LibraryOverlaySearch, ThePublishedIndexAndTheCore)
{
    ASSERT_TRUE(show().ready);
    Scanned lib;
    const int songs = fenk_song_count(lib.core);
    ASSERT_EQ(songs, 300);
    const int rhapsody = fenk_song_id_for_path(lib.core, (show().media + u"/lib/Queen - Bohemian Rhapsody.mp3"_s).toUtf8().constData());
    const int hello = fenk_song_id_for_path(lib.core, (show().media + u"/lib/Adele - Hello.mp3"_s).toUtf8().constData());
    ASSERT_GT(rhapsody, 0);
    ASSERT_GT(hello, 0);
    struct Want {
        bool ok;
        QString message;
        // A song that must be among the results, 0 for none.
        int song;
        // A song that must not be among them, 0 for none.
        int notSong;
        bool cacheHit;
    };
    struct Case {
        const char* name;
        QString query;
        LibrarySearchFilters filters;
        QString root;
        Want want;
    };
    const QString root = show().indexRoot;
    const Case kCases[] = {
        {"a blank query asks the core", u"   "_s, {}, root, {true, QStringLiteral("%1 songs indexed").arg(songs), 0, 0, false}},
        {"two typos in a 5-character query: the index answers", u"Hxllx"_s, {}, root,
         {true, u"1 Plax fuzzy results"_s, hello, 0, true}},
        {"blanks around do not count towards the length", u"  Hxllx  "_s, {}, root,
         {true, u"1 Plax fuzzy results"_s, hello, 0, true}},
        {"a provider filter goes to the core although the index is there", u"Hxllx"_s, withProvider(u"SC"_s), root,
         {true, u"0 search results"_s, 0, hello, false}},
        {"a field filter goes to the core", u"Hxllx"_s, librarySearchFilters(1, 0, 0, 0), root,
         {true, u"0 search results"_s, 0, hello, false}},
        {"a word filter goes to the core", u"Hello"_s, librarySearchFilters(0, 1, 0, 0), root,
         {true, u"1 search results"_s, hello, 0, false}},
        {"one typo in a 17-character query is found", u"Bohemian Rhapsodx"_s, {}, root,
         {true, u"1 Plax fuzzy results"_s, rhapsody, 0, true}},
        {"two typos in it are not (distance 1 above 16)", u"Bohxmian Rhapsodx"_s, {}, root,
         {true, u"0 search results"_s, 0, rhapsody, false}},
        {"the copy in a folder the library lacks is dropped", u"Bohemian Rhapsody"_s, {}, root,
         {true, u"1 Plax fuzzy results"_s, rhapsody, 0, true}},
        {"only rows the library lacks: the core's message", u"Qqqqq Lonely"_s, {}, root,
         {true, u"0 search results"_s, 0, 0, false}},
        {"no index root: every search is a core search", u"Hxllx"_s, {}, {},
         {true, u"0 search results"_s, 0, hello, false}},
        {"no index root, an exact query", u"Hello"_s, {}, {}, {true, u"1 search results"_s, hello, 0, false}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FenkLibrarySearchController search;
        const LibrarySearchResult result = search.search(lib.core, c.query, 250, c.filters, c.root);
        EXPECT_EQ(result.ok, c.want.ok);
        EXPECT_EQ(result.message, c.want.message);
        EXPECT_EQ(result.count, search.results().size());
        EXPECT_EQ(result.cacheHit, c.want.cacheHit);
        QList<int> all;
        for (int i = 0; i < search.results().size(); ++i)
            all.append(search.songIdsForResultIndexes({i}).value(0));
        if (c.want.song) {
            EXPECT_TRUE(all.contains(c.want.song));
        }
        if (c.want.notSong) {
            EXPECT_FALSE(all.contains(c.want.notSong));
        }
    }

    FenkLibrarySearchController search;
    ASSERT_TRUE(search.search(lib.core, u"Hxllx"_s, 250, {}, root).ok);
    ASSERT_EQ(search.results().size(), 1);
    EXPECT_EQ(search.results().front(), u"Adele - Hello  [MP3]"_s);
    EXPECT_EQ(search.pathForResult(0), show().media + u"/lib/Adele - Hello.mp3"_s);
    EXPECT_EQ(search.copyTextForResult(0), u"Adele - Hello"_s);
    EXPECT_EQ(search.revealPathForResult(0), show().media + u"/lib/Adele - Hello.mp3"_s);
}

TEST(LibraryOverlaySearch, IndexRowsWithoutASuffixOrATitle)
{
    // Rows whose files the library holds, one of them without a suffix.
    QTemporaryDir dir;
    const QString libraryRoot = dir.filePath(u"library"_s);
    writeGeneration(libraryRoot, {{"Dup - Twice.mp3", "Dup", "Twice"},
                                  {"Other - Twice.mp3", "Other", "Twice"},
                                  {"Plain - Nosuffix", "Plain", "Nosuffix"},
                                  {"X - .mp3", "X", ""}});
    fenk_core* core = fenk_core_create();
    ASSERT_EQ(fenk_load_plax_index_tracks(core, (libraryRoot + u"/generations/1"_s).toUtf8().constData()), 4)
        << fenk_last_error(core);
    const QString root = dir.filePath(u"index"_s);
    writeGeneration(root, {{"Dup - Twice.mp3", "Dup", "Twice"},
                           {"Other - Twice.mp3", "Other", "Twice"},
                           {"Plain - Nosuffix", "Plain", "Nosuffix"},
                           {"X - .mp3", "X", ""}});
    const int twice = fenk_song_id_for_path(core, "/srv/karaoke/Dup - Twice.mp3");
    const int other = fenk_song_id_for_path(core, "/srv/karaoke/Other - Twice.mp3");
    FenkLibrarySearchController search;
    const LibrarySearchResult found = search.search(core, u"Twice"_s, 250, {}, root);
    ASSERT_TRUE(found.ok);
    QList<int> ids;
    for (int i = 0; i < search.results().size(); ++i)
        ids.append(search.songIdsForResultIndexes({i}).value(0));
    EXPECT_EQ(ids.count(twice), 1);
    EXPECT_EQ(ids.count(other), 1);
    EXPECT_EQ(found.message, u"2 Plax fuzzy results"_s);

    ASSERT_TRUE(search.search(core, u"Nosuffix"_s, 250, {}, root).ok);
    ASSERT_EQ(search.results().size(), 1);
    EXPECT_TRUE(search.results().front().endsWith(u"[MEDIA]"_s)) << search.results().front().toStdString();

    // An unknown provider code keeps nothing, whatever the core held before.
    ASSERT_TRUE(search.search(core, {}, 250, {}, root).ok);
    ASSERT_EQ(search.results().size(), 4);
    const LibrarySearchResult unknown = search.search(core, {}, 250, withProvider(u"!!!"_s), root);
    EXPECT_TRUE(unknown.ok);
    EXPECT_EQ(unknown.count, 0);
    EXPECT_TRUE(search.results().isEmpty());

    // A failed search holds nothing.
    const QString pasted(40 * 1024, QLatin1Char('q'));
    const LibrarySearchResult failed = search.search(core, pasted, 250, {}, root);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, u"Search failed"_s);
    EXPECT_TRUE(search.results().isEmpty());
    EXPECT_FALSE(search.containsResult(0));
    EXPECT_FALSE(search.search(nullptr, u"a"_s, 10, {}, root).ok);
    fenk_core_destroy(core);
}

TEST(OperatorStateLibrary, OverlaySearchThroughTheState)
{
    ASSERT_TRUE(show().ready);
    State state;
    fenk_core* core = Access::core(state);
    fenk_scan_folder(core, (show().media + u"/lib"_s).toUtf8().constData());
    Access::diagnostics(state).diagnosticsEnabled = true;
    FenkPlaxIndexController* index = Access::plaxIndexController(state);
    ASSERT_NE(index, nullptr);
    const auto& timings = Access::diagnostics(state).timingMetrics;

    ASSERT_TRUE(index->indexRoot().isEmpty()) << "nothing published yet";
    state.searchLibrary(u"Hello"_s);
    EXPECT_EQ(state.status(), u"1 search results"_s);
    EXPECT_EQ(state.searchResults(), QStringList{u"Adele - Hello  [MP3]"_s});
    EXPECT_EQ(timings.value(u"Library.OverlaySearch"_s).detail, u"1 results, cache miss"_s);

    // A 40 KiB paste goes to the core unchanged and fails visibly.
    state.searchLibrary(QString(40 * 1024, QLatin1Char('q')));
    EXPECT_EQ(state.status(), u"Search failed"_s);
    EXPECT_TRUE(state.searchResults().isEmpty());
    EXPECT_EQ(timings.value(u"Library.OverlaySearch"_s).count, 1u) << "no timing for a failure";

    // Once the index controller has a published generation, the index answers.
    ASSERT_TRUE(index->loadCurrent(show().indexRoot));
    state.searchLibrary(u"Hxllx"_s);
    EXPECT_EQ(state.status(), u"1 Plax fuzzy results"_s);
    EXPECT_EQ(timings.value(u"Library.OverlaySearch"_s).detail, u"1 results, cache hit"_s);
}

TEST(OperatorStateLibrary, CopyAndReveal)
{
    QTemporaryDir folder;
    const QString here = folder.filePath(u"X - Here.mp4"_s);
    {
        QFile file(here);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* name;
        bool refuse;
        std::function<void(State&)> run;
        QString wantClipboard;
        QStringList wantOpened;
        QString wantStatus;
    };
    const QString folderPath = QDir(folder.path()).absolutePath();
    // The media of a deleted file and of one that is there, with the titles
    // and artists the index gave them.
    const QString root = folder.filePath(u"index"_s);
    writeGeneration(root, {{"X - .mp3", "X", ""}, {"X - Here.mp4", "X", "Here"}, {"gone/X - Gone.mp4", "X", "Gone"}},
                    folderPath.toUtf8());
    const Case kCases[] = {
        {"copy text of an untitled page row", false, [](State& s) { s.copyLibraryResultText(0); }, u"X - Untitled"_s, {},
         u"Copied song text"_s},
        {"copy text of an untitled overlay result", false,
         [](State& s) {
             s.searchLibrary({});
             s.copySearchResultText(0);
         },
         u"X - Untitled"_s, {}, u"Copied song text"_s},
        {"copy the path", false, [](State& s) { s.copyLibraryResultPath(1); }, here, {}, u"Copied song path"_s},
        {"an existing file opens its folder, never the file", false, [](State& s) { s.revealLibraryResult(1); }, {},
         {folderPath}, u"Opened song location"_s},
        {"a deleted file opens the folder it was in", false, [](State& s) { s.revealLibraryResult(0); }, {},
         {folderPath}, u"Opened song location"_s},
        {"a file whose folder has gone too opens that folder, not its parent", false,
         [](State& s) { s.revealLibraryResult(2); }, {}, {QDir(folder.path()).absoluteFilePath(u"gone"_s)},
         u"Opened song location"_s},
        {"a refused open says so", true, [](State& s) { s.revealLibraryResult(1); }, {}, {},
         u"Could not open song location"_s},
        {"an invalid index does nothing", false,
         [](State& s) {
             s.copyLibraryResultText(9);
             s.revealSearchResult(0);
         },
         {}, {}, u"untouched"_s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        State state;
        ASSERT_EQ(fenk_load_plax_index_tracks(Access::core(state), (root + u"/generations/1"_s).toUtf8().constData()),
                  3);
        state.showLibraryDialog();
        ASSERT_EQ(state.libraryRows().size(), 3);
        QGuiApplication::clipboard()->clear();
        Access::status(state).status = u"untouched"_s;
        LibraryDesktopRecorder recorder;
        QDesktopServices::setUrlHandler(u"file"_s, &recorder, c.refuse ? "noSuchMethod" : "open");
        c.run(state);
        QDesktopServices::unsetUrlHandler(u"file"_s);
        QStringList opened;
        for (const QUrl& url : recorder.opened)
            opened.append(url.toLocalFile());
        EXPECT_EQ(opened, c.wantOpened);
        EXPECT_EQ(state.status(), c.wantStatus);
        if (!c.wantClipboard.isEmpty()) {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), c.wantClipboard);
        }
    }
}

} // namespace
} // namespace fenk::qtquick

#include "library_search_test.moc"
