#include "platform/qt-quick/media_preflight_status.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/media_index_test_support.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/work_queue_test_support.h"

#include "core/api/fenk_api.h"

#include <QFutureWatcher>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

// ---- the texts of a result

TEST(MediaPreflightTexts, Summary)
{
    const auto result = [](int checked, int issues, bool capped) {
        return QVariantMap{{u"checked"_s, checked}, {u"issueCount"_s, issues}, {u"capped"_s, capped}};
    };
    const struct {
        const char* name;
        QVariantMap result;
        QString want;
    } kCases[] = {
        {"nothing checked", result(0, 0, false), u"No media files to check"_s},
        {"nothing checked wins over a count of issues", result(0, 2, true), u"No media files to check"_s},
        {"an empty map reads as nothing checked", {}, u"No media files to check"_s},
        {"50 healthy songs", result(50, 0, false), u"50 media files OK"_s},
        {"3 issues among 40", result(40, 3, false), u"3 of 40 media files need attention"_s},
        {"capped: the full count with at least", result(20000, 12000, true),
         u"At least 12000 of 20000 media files need attention"_s},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(mediaPreflightSummary(c.result), c.want) << c.name;
}

TEST(MediaPreflightTexts, IssueIndexKeepsTheLastRowOfASong)
{
    const auto row = [](int id, const QString& issue) {
        return QVariant(QVariantMap{{u"songId"_s, id}, {u"issue"_s, issue}});
    };
    const QHash<int, QString> index =
        mediaPreflightIssueIndex({row(4, u"Missing CDG"_s), row(9, u"Missing media"_s), row(4, u"Unreadable CDG"_s)});
    EXPECT_EQ(index, (QHash<int, QString>{{4, u"Unreadable CDG"_s}, {9, u"Missing media"_s}}));
    EXPECT_TRUE(mediaPreflightIssueIndex({}).isEmpty());
}

// ---- the run on the operator state

QVariantMap importResult(int imported)
{
    return {{u"imported"_s, imported}, {u"error"_s, QString()}, {u"cachePruned"_s, true},
            {u"elapsedMilliseconds"_s, 1.0}, {u"generation"_s, u"/index/generations/2"_s}};
}

// A state over a library of songs written by the test into its own folder.
struct Library {
    fenk_core* core() { return Access::core(state); }

    // An MP3 with its CD+G companion.
    int addPair(const QString& stem)
    {
        test::writeKaraokePair(dir.path(), stem);
        return add(stem + u".mp3"_s);
    }
    // An MP3 with timed lyrics beside it and no CD+G file.
    int addLyricSong(const QString& stem)
    {
        test::writeBytes(dir.filePath(stem + u".mp3"_s), test::silentMp3());
        test::writeBytes(dir.filePath(stem + u".lrc"_s), "[00:00.05]Hello\n[00:00.10]World\n");
        return add(stem + u".mp3"_s);
    }
    // A song whose file is gone.
    int addMissing(const QString& name)
    {
        test::writeBytes(dir.filePath(name), test::silentMp3());
        const int id = add(name);
        QFile::remove(dir.filePath(name));
        return id;
    }
    int add(const QString& name)
    {
        const QByteArray path = dir.filePath(name).toUtf8();
        const int id = fenk_add_song_with_provider(core(), path.constData(), "", "", "", nullptr);
        EXPECT_GT(id, 0) << path.constData();
        return id;
    }

    void runToTheEnd()
    {
        state.runMediaPreflight();
        ASSERT_TRUE(state.mediaPreflightInProgress());
        ASSERT_TRUE(test::spinUntil([&] { return !state.mediaPreflightInProgress(); }, 60s));
    }

    // The status column of the library page, by song id.
    QHash<int, QString> rowStatuses()
    {
        QHash<int, QString> statuses;
        for (const QVariant& row : state.libraryRows())
            statuses.insert(row.toMap().value(u"id"_s).toInt(), row.toMap().value(u"preflight"_s).toString());
        return statuses;
    }

    QTemporaryDir dir;
    State state;
};

class PreflightDesk : public ::testing::Test, protected Library {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
};

TEST(OperatorStateMediaPreflight, SummariesOfWholeRuns)
{
    struct Case {
        const char* name;
        int healthy;
        int missing;
        QString summary;
        int rows;
    };
    const Case kCases[] = {
        {"an empty library", 0, 0, u"No media files to check"_s, 0},
        {"50 healthy songs", 50, 0, u"50 media files OK"_s, 0},
        {"3 issues among 40 songs", 37, 3, u"3 of 40 media files need attention"_s, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Library library;
        State& state = library.state;
        for (int i = 0; i < c.healthy; ++i)
            library.addPair(u"Artist %1 - Title %1"_s.arg(i));
        for (int i = 0; i < c.missing; ++i)
            library.addMissing(u"Gone %1 - Song.mp3"_s.arg(i));
        ASSERT_EQ(fenk_song_count(library.core()), c.healthy + c.missing);
        QSignalSpy changed(&state, &State::changed);
        state.runMediaPreflight();
        EXPECT_EQ(state.mediaPreflightSummary(), u"Checking media files..."_s);
        EXPECT_EQ(state.status(), u"Checking media files..."_s);
        EXPECT_EQ(changed.count(), 1);
        ASSERT_TRUE(test::spinUntil([&] { return !state.mediaPreflightInProgress(); }, 60s));
        EXPECT_EQ(state.mediaPreflightSummary(), c.summary);
        EXPECT_EQ(state.status(), c.summary);
        EXPECT_EQ(state.mediaPreflightIssueCount(), c.rows);
        for (const QVariant& row : state.mediaPreflightIssueRows())
            EXPECT_EQ(row.toMap().value(u"issue"_s).toString(), u"Missing media"_s);
    }
}

TEST_F(PreflightDesk, RowStatusesBeforeDuringAndAfterARun)
{
    const int pair = addPair(u"Queen - Bohemian Rhapsody"_s);
    const int lyrics = addLyricSong(u"ABBA - Waterloo"_s);
    const int gone = addMissing(u"Nena - 99 Luftballons.mp3"_s);
    ASSERT_FALSE(QString::fromUtf8(fenk_song_cdg_path(core(), fenk_song_index_by_id(core(), pair))).isEmpty());
    ASSERT_TRUE(QString::fromUtf8(fenk_song_cdg_path(core(), fenk_song_index_by_id(core(), lyrics))).isEmpty());
    state.showLibraryDialog();
    EXPECT_EQ(rowStatuses(), (QHash<int, QString>{{pair, u"Not checked"_s}, {lyrics, u"Not checked"_s},
                                                  {gone, u"Not checked"_s}}));
    state.runMediaPreflight();
    state.loadLibraryPage();
    EXPECT_EQ(rowStatuses(), (QHash<int, QString>{{pair, u"Checking"_s}, {lyrics, u"Checking"_s}, {gone, u"Checking"_s}}));
    ASSERT_TRUE(test::spinUntil([&] { return !state.mediaPreflightInProgress(); }, 60s));
    // The accepted run reloads the page itself.
    EXPECT_EQ(rowStatuses(), (QHash<int, QString>{{pair, u"Ready"_s}, {lyrics, u"Audio OK"_s}, {gone, u"Missing media"_s}}));
    EXPECT_EQ(state.mediaPreflightSummary(), u"1 of 3 media files need attention"_s);
    EXPECT_EQ(state.status(), u"1 of 3 media files need attention"_s);

    // The next library load forgets the verdicts.
    Access::applyPlaxIndexImport(state, importResult(3));
    EXPECT_EQ(state.mediaPreflightSummary(), u"Media files not checked"_s);
    EXPECT_TRUE(state.mediaPreflightIssueRows().isEmpty());
    EXPECT_TRUE(Access::mediaFolders(state).mediaPreflightIssuesBySongId.isEmpty());
    state.loadLibraryPage();
    EXPECT_EQ(rowStatuses().value(gone), u"Not checked"_s);
}

TEST_F(PreflightDesk, TheIssueCountStopsAtTheKeptRows)
{
    const int limit = fenk_settings_max_stored_cdg_pair_issues();
    ASSERT_EQ(limit, 10000);
    // Songs whose files never existed: each check is one failed look-up.
    for (int i = 0; i <= limit; ++i) {
        const QByteArray path = dir.filePath(u"never-%1.mp3"_s.arg(i)).toUtf8();
        ASSERT_GT(fenk_add_song_with_provider(core(), path.constData(), "", "", "", nullptr), 0);
    }
    runToTheEnd();
    EXPECT_EQ(state.mediaPreflightSummary(), u"At least 10001 of 10001 media files need attention"_s);
    EXPECT_EQ(state.mediaPreflightIssueCount(), limit);
    EXPECT_EQ(state.mediaPreflightIssueRows().size(), limit);
}

TEST_F(PreflightDesk, RefusalsWhileARunCannotStart)
{
    addPair(u"Queen - Bohemian Rhapsody"_s);
    struct Case {
        const char* name;
        void (*arrange)(State&);
        QString status; // empty: refused without a word
    };
    const Case kCases[] = {
        {"indexing", [](State& s) { Access::mediaFolders(s).mediaIndexing = true; },
         u"Wait for media indexing to finish before running preflight"_s},
        {"a recovery restore", [](State& s) { Access::eventGuard(s).restoreInProgress = true; }, {}},
        {"dropped songs being added", [](State& s) { Access::eventGuard(s).bulkAddInProgress = true; }, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Access::status(state).status = u"before"_s;
        c.arrange(state);
        QSignalSpy changed(&state, &State::changed);
        state.runMediaPreflight();
        EXPECT_FALSE(state.mediaPreflightInProgress());
        EXPECT_EQ(state.mediaPreflightSummary(), u"Media files not checked"_s);
        EXPECT_EQ(state.status(), c.status.isEmpty() ? u"before"_s : c.status);
        EXPECT_EQ(changed.count(), c.status.isEmpty() ? 0 : 1);
        Access::mediaFolders(state).mediaIndexing = false;
        Access::eventGuard(state).restoreInProgress = false;
        Access::eventGuard(state).bulkAddInProgress = false;
    }
}

TEST_F(PreflightDesk, ASecondRunWhileOneRunsLeavesTheFirstGoing)
{
    for (int i = 0; i < 5; ++i)
        addPair(u"Artist %1 - Title %1"_s.arg(i));
    QSignalSpy started(Access::mediaPreflightWatcher(state), &QFutureWatcherBase::started);
    QSignalSpy finished(Access::mediaPreflightWatcher(state), &QFutureWatcherBase::finished);
    state.runMediaPreflight();
    state.runMediaPreflight();
    EXPECT_EQ(state.status(), u"Media preflight is already running"_s);
    EXPECT_EQ(state.mediaPreflightSummary(), u"Checking media files..."_s);
    ASSERT_TRUE(test::spinUntil([&] { return !state.mediaPreflightInProgress(); }, 60s));
    EXPECT_EQ(state.mediaPreflightSummary(), u"5 media files OK"_s);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(PreflightDesk, AResultOfAChangedLibraryIsThrownAway)
{
    struct Case {
        const char* name;
        void (*change)(State&);
    };
    const Case kCases[] = {
        {"an index rebuild", [](State& s) { Access::applyPlaxIndexImport(s, importResult(2)); }},
        {"indexing started", [](State& s) { Access::mediaFolders(s).mediaIndexing = true; }},
        {"dropped songs being added", [](State& s) { Access::eventGuard(s).bulkAddInProgress = true; }},
        {"a recovery restore", [](State& s) { Access::eventGuard(s).restoreInProgress = true; }},
    };
    addPair(u"Queen - Bohemian Rhapsody"_s);
    addMissing(u"Nena - 99 Luftballons.mp3"_s);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Rows of an earlier run stay visible while the next one runs.
        runToTheEnd();
        ASSERT_EQ(state.mediaPreflightIssueCount(), 1);
        // The status the end of the run announces: a cache build the index
        // rebuild started may put its own line there afterwards.
        QString announced;
        const QMetaObject::Connection watch = QObject::connect(&state, &State::changed, [&] {
            if (announced.isEmpty() && !state.mediaPreflightInProgress())
                announced = state.status();
        });
        state.runMediaPreflight();
        c.change(state);
        ASSERT_TRUE(test::spinUntil([&] { return !state.mediaPreflightInProgress(); }, 60s));
        QObject::disconnect(watch);
        EXPECT_EQ(announced, u"Library changed; check media again"_s);
        EXPECT_EQ(state.mediaPreflightSummary(), u"Media files not checked"_s);
        EXPECT_TRUE(state.mediaPreflightIssueRows().isEmpty());
        EXPECT_EQ(state.mediaPreflightIssueCount(), 0);
        EXPECT_TRUE(Access::mediaFolders(state).mediaPreflightIssuesBySongId.isEmpty());
        Access::mediaFolders(state).mediaIndexing = false;
        Access::eventGuard(state).restoreInProgress = false;
        Access::eventGuard(state).bulkAddInProgress = false;
    }
}

TEST_F(PreflightDesk, TheRunUsesTheStatesOwnPoolOfTwoThreads)
{
    EXPECT_EQ(Access::mediaPreflightPool(state).maxThreadCount(), 2);
    ASSERT_NE(Access::mediaPreflightWatcher(state), nullptr);
    EXPECT_EQ(Access::mediaPreflightWatcher(state)->parent(), &state);
    EXPECT_FALSE(state.mediaPreflightInProgress());
    EXPECT_FALSE(state.mediaPreflightIssuesVisible());
}

} // namespace
} // namespace fenk::qtquick
