#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/session_trace.h"
#include "platform/qt-quick/tests/event_editing_test_support.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace fenk::qtquick {

// Stands in for the desktop: records every URL the state asks it to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace testing_support;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

// Installs the recorder as the desktop's handler of local files for one
// scope; with `refuse` the handler names no method, so every open fails.
class DesktopStandIn {
public:
    explicit DesktopStandIn(bool refuse = false)
    {
        QDesktopServices::setUrlHandler(u"file"_s, &recorder, refuse ? "noSuchMethod" : "open");
    }
    ~DesktopStandIn() { QDesktopServices::unsetUrlHandler(u"file"_s); }
    DesktopStandIn(const DesktopStandIn&) = delete;
    DesktopStandIn& operator=(const DesktopStandIn&) = delete;
    UrlRecorder recorder;
};

// Ann, Bob and Cat, and six songs titled A1..A3, B1, C1 and D1 (in /m).
struct Show {
    State state;
    SeamLog seams{state};
    fenk_core* core = coreOf(state);
    int ann = addSingerNamed(state, u"Ann"_s);
    int bob = addSingerNamed(state, u"Bob"_s);
    int cat = addSingerNamed(state, u"Cat"_s);
    QHash<QString, int> songs;

    Show()
    {
        for (const QString& title : {u"A1"_s, u"A2"_s, u"A3"_s, u"B1"_s, u"C1"_s, u"D1"_s})
            songs.insert(title, addSongAt(state, u"/m/X - "_s + title + u".mp3"_s));
    }
    // Queues the song titled `title` for the singer; its entry id.
    int queue(const QString& title, int singerId) { return fenk_enqueue_for_singer(core, songs.value(title), singerId); }
    int indexOf(int entryId) const
    {
        for (int i = 0; i < fenk_queue_count(core); ++i) {
            if (fenk_queue_id(core, i) == entryId)
                return i;
        }
        return -1;
    }
    // Makes the singer's next queued song the loaded, stopped performance.
    void load(int singerId)
    {
        ASSERT_EQ(fenk_advance_for_singer(core, singerId), 1);
        Access::transport(state).currentPath = QString::fromUtf8(fenk_current_path(core));
        Access::transport(state).currentTitle = QString::fromUtf8(fenk_current_title(core));
        Access::transport(state).currentSinger = QString::fromUtf8(fenk_current_singer(core));
        Access::transport(state).playbackStatus = u"stopped"_s;
    }
    void play()
    {
        ASSERT_EQ(fenk_play(core), 1);
        Access::transport(state).playbackStatus = u"playing"_s;
    }
};

struct Outcome {
    QStringList queue;
    QString status;
    QStringList labels;
};

TEST(OperatorStateQueueEdits, MovesRemovalsAndHeadTracking)
{
    struct Case {
        const char* name;
        std::function<void(Show&)> run;
        Outcome want;
        std::function<void(Show&)> check;
    };
    const auto nothing = [](Show&) {};
    const Case kCases[] = {
        {"two adjacent entries down with the lower one last: only the upper moves",
         [](Show& s) {
             const int a1 = s.queue(u"A1"_s, s.ann);
             const int a2 = s.queue(u"A2"_s, s.ann);
             s.queue(u"B1"_s, s.bob);
             s.state.moveQueueEntries({a1, a2}, 1);
         },
         {{u"Ann:A2"_s, u"Ann:A1"_s, u"Bob:B1"_s}, u"Moved queued song"_s, {u"Move queued song"_s}}, nothing},
        {"three entries of Ann dropped before an entry of Bob go to Bob in order",
         [](Show& s) {
             const int a1 = s.queue(u"A1"_s, s.ann);
             const int a2 = s.queue(u"A2"_s, s.ann);
             const int a3 = s.queue(u"A3"_s, s.ann);
             s.queue(u"B1"_s, s.bob);
             s.state.moveQueueEntriesBefore({a3, a1, a2}, 3);
         },
         {{u"Bob:A1"_s, u"Bob:A2"_s, u"Bob:A3"_s, u"Bob:B1"_s}, u"Moved 3 queued songs"_s, {u"Move queued songs"_s}},
         nothing},
        {"a drop past the end with a singer selected appends after that singer's last entry",
         [](Show& s) {
             const int a1 = s.queue(u"A1"_s, s.ann);
             const int a2 = s.queue(u"A2"_s, s.ann);
             s.queue(u"B1"_s, s.bob);
             s.queue(u"C1"_s, s.cat);
             Access::event(s.state).selectedSingerIndex = 1;
             s.state.moveQueueEntriesBefore({a2, a1}, 99);
         },
         {{u"Bob:B1"_s, u"Bob:A1"_s, u"Bob:A2"_s, u"Cat:C1"_s}, u"Moved 2 queued songs"_s, {u"Move queued songs"_s}},
         nothing},
        {"a drop onto a moved entry itself does nothing",
         [](Show& s) {
             const int a1 = s.queue(u"A1"_s, s.ann);
             const int a2 = s.queue(u"A2"_s, s.ann);
             s.state.moveQueueEntriesBefore({a1, a2}, 1);
         },
         {{u"Ann:A1"_s, u"Ann:A2"_s}, u"Qt Quick parity shell ready"_s, {}}, nothing},
        {"duplicate, vanished, zero and negative ids are ignored",
         [](Show& s) {
             s.queue(u"A1"_s, s.ann);
             const int a2 = s.queue(u"A2"_s, s.ann);
             const int a3 = s.queue(u"A3"_s, s.ann);
             const int gone = s.queue(u"D1"_s, s.ann);
             fenk_remove_queued_entry(s.core, gone);
             EXPECT_EQ(s.state.orderedQueueIds({a3, a3, 0, -4, gone, a2, u"x"_s}), (QList<int>{a2, a3}));
             s.state.moveQueueEntriesToTop({a3, a3, 0, -4, gone, a2});
         },
         {{u"Ann:A2"_s, u"Ann:A3"_s, u"Ann:A1"_s}, u"Moved 2 queued songs to top"_s, {u"Move queued songs to top"_s}},
         nothing},
        {"to the bottom of each singer's entries in their order",
         [](Show& s) {
             const int a1 = s.queue(u"A1"_s, s.ann);
             const int b1 = s.queue(u"B1"_s, s.bob);
             s.queue(u"A2"_s, s.ann);
             s.queue(u"C1"_s, s.bob);
             s.state.moveQueueEntriesToBottom({b1, a1});
         },
         {{u"Ann:A2"_s, u"Ann:A1"_s, u"Bob:C1"_s, u"Bob:B1"_s}, u"Moved 2 queued songs to bottom"_s,
          {u"Move queued songs to bottom"_s}},
         nothing},
        {"an empty selection stops before any action",
         [](Show& s) {
             s.queue(u"A1"_s, s.ann);
             s.state.moveQueueEntries({}, 1);
             s.state.removeQueueEntries({0, 9999});
         },
         {{u"Ann:A1"_s}, u"Qt Quick parity shell ready"_s, {}}, nothing},
        {"nothing moved cancels with the plural failure",
         [](Show& s) {
             const int a1 = s.queue(u"A1"_s, s.ann);
             s.state.moveQueueEntries({a1}, -1);
         },
         {{u"Ann:A1"_s}, u"Could not move queued songs"_s, {}}, nothing},
        {"removing only the loaded-performance row stops playback, clears it and reports",
         [](Show& s) {
             s.queue(u"A1"_s, s.ann);
             s.load(s.ann);
             s.play();
             Access::transport(s.state).playbackPositionMilliseconds = 3000.0;
             Access::queueProjection(s.state).retainedCurrentQueueId = 7;
             Access::performance(s.state).currentPerformanceStarted = true;
             s.state.removeQueueEntries({-s.songs.value(u"A1"_s)});
         },
         {{}, u"Removed queued song"_s, {u"Remove queued song"_s}},
         [](Show& s) {
             EXPECT_EQ(fenk_current_song_id(s.core), 0);
             EXPECT_STREQ(fenk_playback_status(s.core), "stopped");
             EXPECT_EQ(s.state.playbackPositionMilliseconds(), 0.0);
             EXPECT_EQ(Access::queueProjection(s.state).retainedCurrentQueueId, 0);
             EXPECT_FALSE(Access::performance(s.state).currentPerformanceLoaded);
             EXPECT_FALSE(Access::performance(s.state).currentPerformanceStarted);
         }},
        {"removing entries drops their queued-at times",
         [](Show& s) {
             const int a1 = s.queue(u"A1"_s, s.ann);
             const int a2 = s.queue(u"A2"_s, s.ann);
             Access::singerShell(s.state).queueEntryTimes = {{a1, 5}, {a2, 6}};
             s.state.removeQueueEntries({a2, a1});
         },
         {{}, u"Removed 2 queued songs"_s, {u"Remove queued songs"_s}},
         [](Show& s) { EXPECT_TRUE(Access::singerShell(s.state).queueEntryTimes.isEmpty()); }},
        {"a reorder while stopped and not completed re-points the retained queue id",
         [](Show& s) {
             s.queue(u"A1"_s, s.ann);
             const int a2 = s.queue(u"A2"_s, s.ann);
             const int a3 = s.queue(u"A3"_s, s.ann);
             s.load(s.ann);
             Access::queueProjection(s.state).retainedCurrentQueueId = a2;
             s.state.moveQueueEntry(s.indexOf(a3), -1);
             EXPECT_EQ(Access::queueProjection(s.state).retainedCurrentQueueId, a3);
         },
         {{u"Ann:A3"_s, u"Ann:A2"_s}, u"Moved queued song"_s, {u"Move queued song"_s}}, nothing},
        {"the same reorder during playback leaves it alone",
         [](Show& s) {
             s.queue(u"A1"_s, s.ann);
             const int a2 = s.queue(u"A2"_s, s.ann);
             const int a3 = s.queue(u"A3"_s, s.ann);
             s.load(s.ann);
             s.play();
             Access::queueProjection(s.state).retainedCurrentQueueId = a2;
             s.state.moveQueueEntry(s.indexOf(a3), -1);
             EXPECT_EQ(Access::queueProjection(s.state).retainedCurrentQueueId, a2);
         },
         {{u"Ann:A3"_s, u"Ann:A2"_s}, u"Moved queued song"_s, {u"Move queued song"_s}}, nothing},
        {"moveQueueEntryToSinger onto a singer without songs appends at the end of the queue",
         [](Show& s) {
             s.queue(u"A1"_s, s.ann);
             s.queue(u"B1"_s, s.bob);
             s.queue(u"A2"_s, s.ann);
             s.state.moveQueueEntryToSinger(0, 2);
         },
         {{u"Bob:B1"_s, u"Ann:A2"_s, u"Cat:A1"_s}, u"Moved queued song to Cat"_s, {u"Move queued song to singer"_s}},
         nothing},
        {"moveQueueEntryToTop of a head cancels",
         [](Show& s) {
             s.queue(u"B1"_s, s.bob);
             s.queue(u"A1"_s, s.ann);
             s.state.moveQueueEntryToTop(1);
         },
         {{u"Bob:B1"_s, u"Ann:A1"_s}, u"Could not move queued song"_s, {}}, nothing},
        {"moveQueueEntryBefore reassigns to the target's singer",
         [](Show& s) {
             s.queue(u"A1"_s, s.ann);
             s.queue(u"B1"_s, s.bob);
             s.state.moveQueueEntryBefore(0, 1);
         },
         {{u"Bob:A1"_s, u"Bob:B1"_s}, u"Moved queued song"_s, {u"Move queued song"_s}}, nothing},
        {"clearing an empty queue still counts",
         [](Show& s) {
             Access::singerShell(s.state).queueEntryTimes = {{3, 4}};
             s.state.clearQueue();
         },
         {{}, u"Queue cleared"_s, {}},
         [](Show& s) { EXPECT_TRUE(Access::singerShell(s.state).queueEntryTimes.isEmpty()); }},
        {"an invalid index is silent",
         [](Show& s) {
             s.queue(u"A1"_s, s.ann);
             s.state.removeQueueEntry(1);
             s.state.moveQueueEntry(0, 0);
             s.state.moveQueueEntry(-1, 1);
         },
         {{u"Ann:A1"_s}, u"Qt Quick parity shell ready"_s, {}}, nothing},
        {"removeQueueEntry by index",
         [](Show& s) {
             s.queue(u"A1"_s, s.ann);
             s.queue(u"B1"_s, s.bob);
             s.state.removeQueueEntry(0);
         },
         {{u"Bob:B1"_s}, u"Removed queued song"_s, {u"Remove queued song"_s}}, nothing},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Show s;
        c.run(s);
        EXPECT_EQ(queueLines(s.state), c.want.queue);
        EXPECT_EQ(s.state.status(), c.want.status);
        EXPECT_EQ(undoLabelsOf(s.state), c.want.labels);
        c.check(s);
    }
}

TEST(OperatorStateQueueEdits, RevealOpensTheContainingFolderOnlyAndReportsARefusal)
{
    QTemporaryDir folder;
    const QString existing = folder.filePath(u"Y - Here.mp3"_s);
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* name;
        bool refuse;
        std::function<void(Show&)> run;
        QStringList wantOpened;
        QString wantStatus;
    };
    const QString folderPath = QDir(folder.path()).absolutePath();
    const Case kCases[] = {
        {"two missing files of one folder open that folder once", false,
         [](Show& s) {
             const int a1 = s.queue(u"A1"_s, s.ann);
             const int a2 = s.queue(u"A2"_s, s.bob);
             s.state.revealQueueEntries({a1, a2});
         },
         {u"/m"_s}, u"Opened queued media location"_s},
        {"an existing file opens its folder, never the file", false,
         [existing](Show& s) {
             fenk_enqueue_for_singer(s.core, addSongAt(s.state, existing), s.ann);
             s.state.revealQueueEntry(0);
         },
         {folderPath}, u"Opened queued media location"_s},
        {"the loaded performance first, then the entries in queue order", false,
         [existing](Show& s) {
             s.queue(u"A1"_s, s.ann);
             const int here = fenk_enqueue_for_singer(s.core, addSongAt(s.state, existing), s.bob);
             s.load(s.ann);
             s.state.revealQueueEntries({here, -1});
         },
         {u"/m"_s, folderPath}, u"Opened 2 queued media locations"_s},
        {"a refused open reports the failure", true,
         [](Show& s) {
             s.queue(u"A1"_s, s.ann);
             s.state.revealQueueEntry(0);
         },
         {}, u"Could not open queued media location"_s},
        {"nothing to reveal sets nothing", false, [](Show& s) { s.state.revealQueueEntries({-1, 5}); }, {},
         u"Qt Quick parity shell ready"_s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Show s;
        DesktopStandIn desktop(c.refuse);
        c.run(s);
        QStringList opened;
        for (const QUrl& url : desktop.recorder.opened)
            opened.append(url.toLocalFile());
        EXPECT_EQ(opened, c.wantOpened);
        EXPECT_EQ(s.state.status(), c.wantStatus);
        EXPECT_TRUE(undoLabelsOf(s.state).isEmpty()) << "reveal records no action";
    }
}

// ---- undo and redo

TEST(OperatorStateUndo, UndoAndRedo)
{
    struct Case {
        const char* name;
        std::function<void(Show&)> run;
        QString wantStatus;
        QStringList wantUndo;
        QStringList wantRedo;
        std::function<void(Show&)> check;
    };
    const auto nothing = [](Show&) {};
    const auto redoLabels = [](State& state) {
        QStringList labels;
        for (const OperatorHistoryAction& action : Access::history(state).redoActions)
            labels.append(action.label);
        return labels;
    };
    const Case kCases[] = {
        {"nothing to undo", [](Show& s) { s.state.undo(); }, u"Nothing to undo"_s, {}, {}, nothing},
        {"nothing to redo", [](Show& s) { s.state.redo(); }, u"Nothing to redo"_s, {}, {}, nothing},
        {"undoing a singer state while a song plays",
         [](Show& s) {
             s.queue(u"A1"_s, s.ann);
             s.load(s.ann);
             s.play();
             s.state.updateSingerState(1, u"Away"_s);
             s.state.undo();
         },
         u"Undid: Set singer state"_s, {}, {u"Set singer state"_s},
         [](Show& s) { EXPECT_TRUE(Access::singerShell(s.state).singerStates.isEmpty()); }},
        {"the core refuses while playing: stop playback first, both lists kept",
         [](Show& s) {
             s.queue(u"A1"_s, s.ann);
             ASSERT_TRUE(s.state.beginOperatorHistoryAction());
             // A step that changed the current entry: the core will not undo
             // it while the performance plays.
             ASSERT_EQ(fenk_advance_for_singer(s.core, s.ann), 1);
             ASSERT_TRUE(s.state.commitOperatorHistoryAction(u"Move queued song"_s));
             s.play();
             s.state.undo();
         },
         u"Stop playback before undoing Move queued song"_s, {u"Move queued song"_s}, {},
         [](Show& s) { EXPECT_EQ(fenk_operator_history_undo_count(s.core), 1); }},
        {"the same refusal while stopped keeps the history",
         [](Show& s) {
             s.queue(u"A1"_s, s.ann);
             ASSERT_TRUE(s.state.beginOperatorHistoryAction());
             ASSERT_EQ(fenk_advance_for_singer(s.core, s.ann), 1);
             ASSERT_TRUE(s.state.commitOperatorHistoryAction(u"Move queued song"_s));
             ASSERT_EQ(fenk_play(s.core), 1);
             Access::transport(s.state).playbackStatus = u"stopped"_s;
             s.state.undo();
         },
         u"Could not undo Move queued song; Session Timeline History was kept"_s, {u"Move queued song"_s}, {},
         nothing},
        {"undo then redo returns the selection",
         [](Show& s) {
             Access::event(s.state).selectedSingerIndex = 2;
             s.state.queueSongIdsForSinger({s.songs.value(u"A1"_s)}, s.bob, false, false, false);
             ASSERT_EQ(s.state.selectedSingerIndex(), 1);
             s.state.undo();
             EXPECT_EQ(s.state.selectedSingerIndex(), 2);
             EXPECT_TRUE(queueLines(s.state).isEmpty());
             s.state.redo();
         },
         u"Redid: Queue song"_s, {u"Queue song"_s}, {},
         [](Show& s) {
             EXPECT_EQ(s.state.selectedSingerIndex(), 1);
             EXPECT_EQ(queueLines(s.state), QStringList{u"Bob:A1"_s});
         }},
        {"redo selects the first singer when the selected one was deleted meanwhile",
         [](Show& s) {
             OperatorHistoryAction action;
             action.label = u"Set singer state"_s;
             action.before = s.state.captureOperatorHistoryShellState();
             action.after = action.before;
             action.after.selectedSingerId = s.cat;
             Access::history(s.state).redoActions = {action};
             fenk_delete_singer(s.core, s.cat);
             s.state.redo();
         },
         u"Redid: Set singer state"_s, {u"Set singer state"_s}, {},
         [](Show& s) { EXPECT_EQ(s.state.selectedSingerIndex(), 0); }},
        {"redo of deleting the selected last singer selects the singer then shown",
         [](Show& s) {
             Access::event(s.state).selectedSingerIndex = 2;
             s.state.deleteSinger(2);
             ASSERT_EQ(s.state.selectedSingerIndex(), 1);
             s.state.undo();
             EXPECT_EQ(s.state.selectedSingerIndex(), 2) << "Cat is back and selected";
             s.state.redo();
         },
         u"Redid: Delete singer"_s, {u"Delete singer"_s}, {},
         [](Show& s) { EXPECT_EQ(s.state.selectedSingerIndex(), 1); }},
        {"undo, a new action, redo: nothing to redo",
         [](Show& s) {
             s.state.updateSingerState(0, u"Away"_s);
             s.state.undo();
             s.state.updateSingerState(1, u"Skipped"_s);
             s.state.redo();
         },
         u"Nothing to redo"_s, {u"Set singer state"_s}, {}, nothing},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Show s;
        c.run(s);
        EXPECT_EQ(s.state.status(), c.wantStatus);
        EXPECT_EQ(undoLabelsOf(s.state), c.wantUndo);
        EXPECT_EQ(redoLabels(s.state), c.wantRedo);
        c.check(s);
    }
}

// ---- the performance history

TEST(OperatorStateHistory, TheNewestTwoThousandNewestFirst)
{
    Show s;
    const int song = s.songs.value(u"A1"_s);
    for (int i = 1; i <= 2500; ++i)
        ASSERT_EQ(fenk_restore_history_entry(s.core, song, s.ann, "Ann", 1000.0 * i), 1);
    EXPECT_EQ(s.state.rebuildHistoryProjection(), 2500);
    const QVariantList rows = s.state.historyRows();
    ASSERT_EQ(rows.size(), 2000);
    EXPECT_EQ(rows.front().toMap().value(u"playedAt"_s).toDouble(), 2500000.0) << "row 0 is the last performance";
    EXPECT_EQ(rows.back().toMap().value(u"playedAt"_s).toDouble(), 501000.0);
    EXPECT_EQ(s.state.history().size(), 2000);
    EXPECT_EQ(s.state.history().front(), u"Ann - A1 / X"_s);
    const int revision = Access::queueProjection(s.state).historyProjectionRevision;
    s.state.rebuildHistoryProjection();
    EXPECT_EQ(Access::queueProjection(s.state).historyProjectionRevision, revision) << "unchanged: no rebuild";
}

TEST(OperatorStateHistory, RowsAndTheirTexts)
{
    Show s;
    // A performance restored from a saved event whose song had no tags: the
    // core names it after its file and keeps the artist empty (it never
    // stores an empty title, so "Untitled" cannot be reached from it).
    ASSERT_EQ(fenk_restore_history_media(s.core, "/gone/untagged.mp3", "", "", s.bob, "Bob", 0.0), 1);
    ASSERT_EQ(fenk_restore_history_media(s.core, "/m/X - B1.mp3", "B1", "X", s.bob, "Bob", 1.0), 1);
    s.state.refresh();
    ASSERT_EQ(s.state.historyRows().size(), 2);
    ASSERT_TRUE(QString::fromUtf8(fenk_history_artist(s.core, 0)).isEmpty());
    EXPECT_EQ(s.state.history(), (QStringList{u"Bob - B1 / X"_s, u"Bob - untagged"_s}))
        << "newest first; no \" / \" without an artist";
    const QVariantMap row = s.state.historyRows().back().toMap();
    EXPECT_EQ(row.value(u"title"_s).toString(), u"untagged"_s);
    EXPECT_EQ(row.value(u"artist"_s).toString(), QString());
    EXPECT_EQ(row.value(u"path"_s).toString(), u"/gone/untagged.mp3"_s);
    EXPECT_EQ(row.value(u"played"_s).toString(), u"Unknown"_s);
    EXPECT_EQ(row.value(u"singerKey"_s).toString(), u"bob"_s);
    EXPECT_FALSE(row.value(u"venueRegular"_s).toBool());
    EXPECT_EQ(row.value(u"performers"_s).toString(), u"Bob"_s);

    Access::queueProjection(s.state).remoteSingerClaims = QJsonObject{{u"bob"_s, QJsonObject{{u"venueRegular"_s, true}}}};
    s.state.refresh();
    EXPECT_TRUE(s.state.historyRows().back().toMap().value(u"venueRegular"_s).toBool())
        << "a venue-regular change shows at the next refresh";
}

TEST(OperatorStateHistory, EntryActions)
{
    struct Case {
        const char* name;
        std::function<void(Show&)> run;
        QStringList wantQueue;
        QString wantStatus;
        std::function<void(Show&)> check;
    };
    const auto nothing = [](Show&) {};
    // Bob sang B1; Ann's A1 is loaded; one undoable action is recorded.
    const auto setUp = [](Show& s) {
        fenk_restore_history_entry(s.core, s.songs.value(u"B1"_s), s.bob, "Bob", 1000.0);
        s.queue(u"A1"_s, s.ann);
        s.load(s.ann);
        s.state.updateSingerState(2, u"Away"_s);
        s.state.undo();
        s.state.updateSingerState(2, u"Away"_s);
        s.state.undo();
        s.state.refresh();
    };
    const Case kCases[] = {
        {"replay while another song is current puts that one back in front and clears undo and redo",
         [setUp](Show& s) {
             setUp(s);
             ASSERT_FALSE(Access::history(s.state).redoActions.isEmpty());
             s.state.replayHistoryEntry(0, 1);
         },
         {u"Ann:A1"_s}, u"Replayed history entry"_s,
         [](Show& s) {
             EXPECT_EQ(fenk_current_song_id(s.core), s.songs.value(u"B1"_s));
             EXPECT_EQ(fenk_current_singer_id(s.core), s.bob);
             EXPECT_TRUE(Access::history(s.state).undoActions.isEmpty());
             EXPECT_TRUE(Access::history(s.state).redoActions.isEmpty());
             EXPECT_TRUE(Access::performance(s.state).currentPerformanceStarted);
             EXPECT_FALSE(Access::performance(s.state).currentPerformanceLoaded);
         }},
        {"a row outside the presented rows is ignored",
         [setUp](Show& s) {
             setUp(s);
             s.state.replayHistoryEntry(1, 1);
             s.state.reAddHistoryEntry(-1, 1);
             s.state.revealHistoryEntry(1);
         },
         {}, u"Undid: Set singer state"_s, nothing},
        {"re-add without a singer", [setUp](Show& s) {
             setUp(s);
             s.state.reAddHistoryEntry(0, 3);
         },
         {}, u"Select a singer before re-adding history"_s, nothing},
        {"re-add of a recent song waits for the duplicate answer",
         [setUp](Show& s) {
             setUp(s);
             Access::rotationSettings(s.state).safetyMode = true;
             s.state.reAddHistoryEntry(0, 2);
             EXPECT_EQ(s.state.status(), u"Duplicate-song confirmation required"_s);
             s.state.confirmDuplicateQueueAction();
         },
         {u"Cat:B1"_s}, u"Queued 1 song"_s, nothing},
        {"the dialog shows and hides",
         [](Show& s) {
             s.state.showHistoryDialog();
             EXPECT_TRUE(s.state.historyDialogVisible());
             EXPECT_EQ(s.state.status(), u"History visible"_s);
             s.state.hideHistoryDialog();
         },
         {}, u"History hidden"_s, [](Show& s) { EXPECT_FALSE(s.state.historyDialogVisible()); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Show s;
        c.run(s);
        EXPECT_EQ(queueLines(s.state), c.wantQueue);
        EXPECT_EQ(s.state.status(), c.wantStatus);
        c.check(s);
    }
}

TEST(OperatorStateHistory, RevealOpensTheFolderThatHeldTheFile)
{
    Show s;
    fenk_restore_history_entry(s.core, s.songs.value(u"B1"_s), s.bob, "Bob", 1000.0);
    s.state.refresh();
    {
        DesktopStandIn desktop;
        s.state.revealHistoryEntry(0);
        ASSERT_EQ(desktop.recorder.opened.size(), 1);
        EXPECT_EQ(desktop.recorder.opened.front().toLocalFile(), u"/m"_s);
        EXPECT_EQ(s.state.status(), u"Opened history media location"_s);
    }
    DesktopStandIn refusing(true);
    s.state.revealHistoryEntry(0);
    EXPECT_EQ(s.state.status(), u"Could not open history media location"_s);
}

// ---- the selected-singer preview

int singerSelectTraces()
{
    QFile trace(sessionTracePath());
    if (!trace.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    for (const QByteArray& line : trace.readAll().split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record.value(u"event"_s).toString() == u"singer.select"_s &&
            record.value(u"details"_s).toObject().value(u"to"_s).toInt() == -1 &&
            record.value(u"details"_s).toObject().value(u"from"_s).toInt() == 1)
            ++count;
    }
    return count;
}

TEST(OperatorStateSelection, AnIndexPastTheEndSelectsNothingOnce)
{
    Show s;
    Access::event(s.state).selectedSingerIndex = 1;
    const int before = singerSelectTraces();
    QSignalSpy changed(&s.state, &State::changed);
    s.state.setSelectedSingerIndex(5);
    s.state.setSelectedSingerIndex(5);
    EXPECT_EQ(s.state.selectedSingerIndex(), -1);
    EXPECT_EQ(s.state.selectedSingerId(), 0);
    EXPECT_EQ(singerSelectTraces() - before, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(s.seams.count("recalculateQueueDuration"), 1);
    s.state.setSelectedSingerIndex(2);
    EXPECT_EQ(s.state.selectedSingerId(), s.cat);
}

TEST(OperatorStateSelection, PreviewAndReady)
{
    struct Want {
        bool hasSong;
        QString title;
        QString singer;
        double durationMs;
        bool ready;
    };
    struct Case {
        const char* name;
        std::function<void(Show&)> run;
        Want want;
    };
    const Case kCases[] = {
        {"a singer without songs and not on stage",
         [](Show& s) {
             s.queue(u"A1"_s, s.ann);
             s.state.setSelectedSingerIndex(1);
         },
         {false, {}, {}, 0.0, false}},
        {"while the selected singer's performance plays: the loaded song, its playback length, ready",
         [](Show& s) {
             s.queue(u"A1"_s, s.ann);
             s.queue(u"A2"_s, s.ann);
             s.load(s.ann);
             s.play();
             Access::transport(s.state).playbackDurationMilliseconds = 185000.0;
             s.state.setSelectedSingerIndex(0);
         },
         {true, u"A1"_s, u"Ann"_s, 185000.0, true}},
        {"another singer with songs during playback: a preview, not ready",
         [](Show& s) {
             s.queue(u"A1"_s, s.ann);
             s.queue(u"B1"_s, s.bob);
             s.load(s.ann);
             s.play();
             Access::queueProjection(s.state).queueDurationMs.insert(u"/m/X - B1.mp3"_s, 61000);
             s.state.setSelectedSingerIndex(1);
         },
         {true, u"B1"_s, u"Bob"_s, 61000.0, false}},
        {"stopped: the second Ready singer with songs is not ready",
         [](Show& s) {
             s.queue(u"A1"_s, s.ann);
             s.queue(u"B1"_s, s.bob);
             s.state.setSelectedSingerIndex(1);
         },
         {true, u"B1"_s, u"Bob"_s, 0.0, false}},
        {"stopped: the first Ready singer with songs is ready",
         [](Show& s) {
             s.queue(u"A1"_s, s.ann);
             s.queue(u"B1"_s, s.bob);
             s.state.setSelectedSingerIndex(0);
         },
         {true, u"A1"_s, u"Ann"_s, 0.0, true}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Show s;
        s.state.refresh();
        c.run(s);
        s.state.refresh();
        EXPECT_EQ(s.state.selectedSingerHasQueuedSong(), c.want.hasSong);
        EXPECT_EQ(s.state.selectedSingerPreviewTitle(), c.want.title);
        EXPECT_EQ(s.state.selectedSingerPreviewSinger(), c.want.singer);
        EXPECT_EQ(s.state.selectedSingerPreviewDurationMilliseconds(), c.want.durationMs);
        EXPECT_EQ(s.state.selectedSingerReadyForPlayback(), c.want.ready);
        EXPECT_EQ(s.state.selectedSingerPreviewRow().isEmpty(), !c.want.hasSong);
    }
}

TEST(OperatorStateSelection, ACompletedLoadedPerformanceIsNotStaged)
{
    Show s;
    s.queue(u"A1"_s, s.ann);
    s.load(s.ann);
    EXPECT_TRUE(s.state.currentPerformanceStaged());
    Access::queueProjection(s.state).currentPerformanceCompleted = true;
    EXPECT_FALSE(s.state.currentPerformanceStaged());
    Access::queueProjection(s.state).currentPerformanceCompleted = false;
    Access::transport(s.state).currentPath.clear();
    EXPECT_FALSE(s.state.currentPerformanceStaged()) << "nothing loaded on the transport";
}

} // namespace
} // namespace fenk::qtquick

#include "operator_state_queue_edits_test.moc"
