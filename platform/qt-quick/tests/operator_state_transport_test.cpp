#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/playback_control_plans.h"
#include "platform/qt-quick/tests/event_editing_test_support.h"
#include "platform/qt-quick/tests/generated_media.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace testing_support;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

// Real songs made once for the whole program: a short tone per title.
const QTemporaryDir& mediaDir()
{
    static const QTemporaryDir dir;
    return dir;
}

QString songFile(const QString& title)
{
    const QString name = u"X - "_s + title + u".mp3"_s;
    const QString path = mediaDir().filePath(name);
    if (!QFileInfo::exists(path))
        testing::makeTone(mediaDir(), name, 1.0, 44100, 2, {u"-c:a"_s, u"libmp3lame"_s});
    return path;
}

// Ann, Bob and Cid in that rotation order, each with one queued song.
struct Night {
    State state;
    SeamLog seams{state};
    fenk_core* core = coreOf(state);
    int ann = addSingerNamed(state, u"Ann"_s);
    int bob = addSingerNamed(state, u"Bob"_s);
    int cid = addSingerNamed(state, u"Cid"_s);
    int alpha = addSongAt(state, songFile(u"Alpha"_s));
    int beta = addSongAt(state, songFile(u"Beta"_s));
    int gamma = addSongAt(state, songFile(u"Gamma"_s));
    QSignalSpy seeks{&state, &State::seekRequested};

    Night(bool queueAll = true)
    {
        if (queueAll) {
            fenk_enqueue_for_singer(core, alpha, ann);
            fenk_enqueue_for_singer(core, beta, bob);
            fenk_enqueue_for_singer(core, gamma, cid);
        }
        state.refresh();
    }

    QString coreStatus() { return QString::fromUtf8(fenk_playback_status(core)); }
    QString currentSinger() { return QString::fromUtf8(fenk_current_singer(core)); }
    QString status() { return state.status(); }
    QStringList rotation()
    {
        QStringList names;
        for (int i = 0; i < fenk_singer_count(core); ++i)
            names.append(QString::fromUtf8(fenk_singer_name(core, i)));
        return names;
    }
    double lastSeek() { return seeks.isEmpty() ? -1.0 : seeks.last().at(0).toDouble(); }
};

TEST(PlaybackSubject, JoinsWhatIsThere)
{
    EXPECT_EQ(playbackSubject(u""_s, u""_s), u""_s);
    EXPECT_EQ(playbackSubject(u""_s, u"T"_s), u"T"_s);
    EXPECT_EQ(playbackSubject(u"S"_s, u""_s), u"S"_s);
    EXPECT_EQ(playbackSubject(u"S"_s, u"T"_s), u"S - T"_s);
}

// What one Play means in each situation of the loaded performance.
TEST(KaraokeTransport, PlayInEachSituation)
{
    struct Case {
        const char* name;
        std::function<void(Night&)> setUp;
        QString wantStatus;
        QString wantCoreStatus;
        QString wantSinger;
    };
    const Case kCases[] = {
        {"after construction it loads the next eligible singer and starts", [](Night&) {},
         u"Playback started"_s, u"playing"_s, u"Ann"_s},
        {"after an activation it starts the loaded performance",
         [](Night& n) { n.state.activateQueueEntry(1); }, u"Playback started"_s, u"playing"_s, u"Bob"_s},
        {"while playing it pauses", [](Night& n) { n.state.playPause(); }, u"Playback paused"_s, u"paused"_s,
         u"Ann"_s},
        {"while paused it resumes",
         [](Night& n) {
             n.state.playPause();
             n.state.playPause();
         },
         u"Playback resumed"_s, u"playing"_s, u"Ann"_s},
        {"after Stop it restarts the same performance",
         [](Night& n) {
             n.state.playPause();
             n.state.stopPlayback();
         },
         u"Playback started"_s, u"playing"_s, u"Ann"_s},
        {"after completion it loads and starts the next singer",
         [](Night& n) {
             n.state.playPause();
             n.state.finishCurrentPlayback();
         },
         u"Playback started"_s, u"playing"_s, u"Bob"_s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Night n;
        c.setUp(n);
        n.state.playPause();
        EXPECT_EQ(n.status(), c.wantStatus);
        EXPECT_EQ(n.coreStatus(), c.wantCoreStatus);
        EXPECT_EQ(n.state.playbackStatus(), c.wantCoreStatus);
        EXPECT_EQ(n.currentSinger(), c.wantSinger);
    }
}

TEST(KaraokeTransport, StartsFromTheKaraokeStartPositionAndMovesTheSingerOnce)
{
    for (const bool moveWhenLive : {false, true}) {
        SCOPED_TRACE(moveWhenLive ? "move when live" : "move at completion");
        Night n;
        Access::rotationSettings(n.state).moveSingerToBottomWhenLive = moveWhenLive;
        Access::playbackSettings(n.state).karaokeSkipSeconds = 10;
        n.state.playPause();
        EXPECT_EQ(n.lastSeek(), 10000.0);
        const QStringList afterStart = n.rotation();
        EXPECT_EQ(afterStart, moveWhenLive ? QStringList({u"Bob"_s, u"Cid"_s, u"Ann"_s})
                                           : QStringList({u"Ann"_s, u"Bob"_s, u"Cid"_s}));
        if (moveWhenLive) {
            EXPECT_EQ(undoLabelsOf(n.state), QStringList{u"Move live singer to bottom"_s});
        }

        // Stop, then Play: the same performance from the start, no second move.
        const int song = fenk_current_song_id(n.core);
        n.state.stopPlayback();
        EXPECT_EQ(n.status(), u"Playback stopped"_s);
        EXPECT_EQ(n.lastSeek(), 10000.0);
        EXPECT_EQ(n.seams.count("startFillerForIdlePlayback"), 1);
        n.seeks.clear();
        n.state.playPause();
        EXPECT_EQ(fenk_current_song_id(n.core), song);
        EXPECT_EQ(n.lastSeek(), 10000.0);
        EXPECT_EQ(n.rotation(), afterStart);

        // The end of the media: the singer moves now only when it did not go live.
        n.state.finishCurrentPlayback();
        EXPECT_EQ(n.status(), u"Playback finished"_s);
        EXPECT_EQ(n.coreStatus(), u"stopped"_s);
        EXPECT_EQ(n.lastSeek(), 0.0) << "completion rewinds to 0, not to the start position";
        EXPECT_EQ(n.rotation(), QStringList({u"Bob"_s, u"Cid"_s, u"Ann"_s}));
        if (!moveWhenLive) {
            EXPECT_EQ(undoLabelsOf(n.state), QStringList{u"Complete singer rotation"_s});
        }
        EXPECT_TRUE(Access::queueProjection(n.state).currentPerformanceCompleted);

        // A second end changes nothing more; Play then loads the next singer.
        n.state.finishCurrentPlayback();
        EXPECT_EQ(n.rotation(), QStringList({u"Bob"_s, u"Cid"_s, u"Ann"_s}));
        n.state.playPause();
        EXPECT_EQ(n.currentSinger(), u"Bob"_s);
        EXPECT_EQ(n.coreStatus(), u"playing"_s);
    }
}

TEST(KaraokeTransport, ResumingFadesTheFillerDecksOutAgainAndBadgesTheSinger)
{
    Night n;
    n.state.playPause();
    n.state.playPause();
    Access::filler(n.state).fillerDeckAStatus = u"playing"_s;
    Access::filler(n.state).fillerDeckBStatus = u"fadingIn"_s;
    const int crossfadesBefore = n.seams.count("cancelFillerAutomaticTransition");
    n.state.playPause();
    EXPECT_EQ(n.status(), u"Playback resumed"_s);
    EXPECT_EQ(n.state.fillerDeckAStatus(), u"fadingOut"_s);
    EXPECT_EQ(n.state.fillerDeckBStatus(), u"fadingOut"_s);
    EXPECT_EQ(n.seams.count("cancelFillerAutomaticTransition"), crossfadesBefore + 1);
    const auto annBadge = [&n] {
        for (const QVariant& row : n.state.singerRows()) {
            if (row.toMap().value(u"id"_s).toInt() == n.ann)
                return row.toMap().value(u"badge"_s).toString();
        }
        return QString();
    };
    EXPECT_EQ(annBadge(), u"LIVE"_s);
    n.state.playPause();
    EXPECT_EQ(annBadge(), u"PAUSED"_s);
}

TEST(KaraokeTransport, RefusalsAndErrors)
{
    struct Case {
        const char* name;
        bool queueAll;
        std::function<void(Night&)> act;
        QString wantStatus;
        QString wantCoreStatus;
    };
    const Case kCases[] = {
        {"Play with an empty rotation", false, [](Night& n) { n.state.playPause(); },
         u"No eligible singer has a queued song"_s, u"stopped"_s},
        {"Next with nobody queued", false, [](Night& n) { n.state.nextPerformance(); }, u"No next performance"_s,
         u"stopped"_s},
        {"Next while playing plays the next singer",
         true,
         [](Night& n) {
             n.state.playPause();
             n.state.nextPerformance();
         },
         u"Advanced to next performance"_s, u"playing"_s},
        {"an error of blanks only", true,
         [](Night& n) {
             n.state.playPause();
             n.state.reportPlaybackError(u"   "_s);
         },
         u"Could not play the selected media"_s, u"stopped"_s},
        {"an error with a message", true,
         [](Night& n) {
             n.state.playPause();
             n.state.reportPlaybackError(u"  Decoder failed \n"_s);
         },
         u"Playback error: Decoder failed"_s, u"stopped"_s},
        {"finishing with nothing loaded", false, [](Night& n) { n.state.finishCurrentPlayback(); },
         u"No current playback"_s, u"stopped"_s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Night n(c.queueAll);
        c.act(n);
        EXPECT_EQ(n.status(), c.wantStatus);
        EXPECT_EQ(n.coreStatus(), c.wantCoreStatus);
        EXPECT_EQ(n.state.playbackStatus(), c.wantCoreStatus);
    }
}

TEST(KaraokeTransport, SkippedSingersOnlyMoveDownAndBecomeReady)
{
    Night n(false);
    fenk_enqueue_for_singer(n.core, n.alpha, n.ann);
    n.state.updateSingerState(0, u"Skipped"_s);
    Access::history(n.state).undoActions.clear();
    n.state.playPause();
    EXPECT_EQ(n.status(), u"No eligible singer has a queued song"_s);
    EXPECT_EQ(n.coreStatus(), u"stopped"_s);
    EXPECT_EQ(n.rotation(), QStringList({u"Bob"_s, u"Cid"_s, u"Ann"_s}));
    EXPECT_EQ(Access::singerShell(n.state).singerStates.value(n.ann, u"Ready"_s), u"Ready"_s);
    EXPECT_EQ(undoLabelsOf(n.state), QStringList{u"Skip singer turn"_s});
}

TEST(KaraokeTransport, PreviousRestartsFirstThenStepsBack)
{
    Night n;
    n.state.playPause();
    n.state.finishCurrentPlayback();
    n.state.playPause();
    ASSERT_EQ(n.currentSinger(), u"Bob"_s);

    // Past the first second: restart, then a second press within 3 s steps back.
    Access::transport(n.state).playbackPositionMilliseconds = 40000.0;
    n.seeks.clear();
    n.state.previousPerformance();
    EXPECT_EQ(n.status(), u"Restarted current song; press Previous again for history"_s);
    EXPECT_EQ(n.lastSeek(), 0.0);
    EXPECT_EQ(n.state.playbackPositionMilliseconds(), 0.0);
    EXPECT_EQ(n.currentSinger(), u"Bob"_s);
    n.state.previousPerformance();
    EXPECT_EQ(n.status(), u"Returned to previous performance"_s);
    EXPECT_EQ(n.currentSinger(), u"Ann"_s);
    EXPECT_TRUE(Access::performance(n.state).currentPerformanceLoaded);
    EXPECT_FALSE(Access::performance(n.state).currentPerformanceStarted);

}

TEST(KaraokeTransport, PreviousInTheFirstSecondStepsBackAtOnce)
{
    Night m;
    m.state.playPause();
    m.state.finishCurrentPlayback();
    m.state.playPause();
    Access::transport(m.state).playbackPositionMilliseconds = 800.0;
    m.seeks.clear();
    m.state.previousPerformance();
    EXPECT_EQ(m.status(), u"Returned to previous performance"_s);
    EXPECT_TRUE(m.seeks.isEmpty());
    EXPECT_EQ(m.currentSinger(), u"Ann"_s);
}

TEST(KaraokeTransport, PreviousWithNoHistoryReportsIt)
{
    Night empty(false);
    empty.state.previousPerformance();
    EXPECT_EQ(empty.status(), u"No previous performance"_s);
}

TEST(KaraokeTransport, LoadingAQueuedSongAsksWhileAnotherIsLoaded)
{
    struct Case {
        const char* name;
        // Runs between the question and the answer.
        std::function<void(Night&)> meanwhile;
        bool confirm;
        QString wantStatus;
        QString wantSinger;
    };
    const Case kCases[] = {
        {"confirmed, it loads the staged entry", [](Night&) {}, true, u"Loaded queued song"_s, u"Cid"_s},
        {"cancelled, nothing changes", [](Night&) {}, false, u"Load queued song cancelled"_s, u"Ann"_s},
        {"the current performance changed before the answer", [](Night& n) { n.state.nextPerformance(); }, true,
         u"The queue or current performance changed. Nothing was loaded."_s, u"Bob"_s},
        {"the staged entry left the queue before the answer",
         [](Night& n) { fenk_remove_queued_entry(n.core, fenk_queue_id(n.core, fenk_queue_count(n.core) - 1)); }, true,
         u"The queue changed. Nothing was loaded."_s, u"Ann"_s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Night n;
        QSignalSpy asked(&n.state, &State::queueActivationConfirmationRequested);
        n.state.activateQueueEntry(0);
        ASSERT_EQ(n.status(), u"Loaded queued song"_s);
        ASSERT_EQ(n.currentSinger(), u"Ann"_s);
        EXPECT_EQ(asked.count(), 0) << "nothing was loaded, so nothing is asked";
        ASSERT_FALSE(n.state.currentPath().isEmpty());

        const int cidIndex = fenk_queue_count(n.core) - 1;
        n.state.activateQueueEntry(cidIndex);
        EXPECT_EQ(n.status(), u"Confirm loading queued song"_s);
        ASSERT_EQ(asked.count(), 1);
        EXPECT_EQ(asked.first().at(0).toString(),
                  u"The current performance will return to the front of the queue and will not be marked completed."_s);
        EXPECT_EQ(n.currentSinger(), u"Ann"_s);
        c.meanwhile(n);
        if (c.confirm)
            n.state.confirmQueueActivation();
        else
            n.state.cancelQueueActivation();
        EXPECT_EQ(n.status(), c.wantStatus);
        EXPECT_EQ(n.currentSinger(), c.wantSinger);
        EXPECT_EQ(n.coreStatus(), u"stopped"_s);
    }
}

TEST(KaraokeTransport, PlayingAQueuedSongNowStartsIt)
{
    Night n;
    n.state.playQueueEntryNow(1);
    EXPECT_EQ(n.status(), u"Playing queued song"_s);
    EXPECT_EQ(n.currentSinger(), u"Bob"_s);
    EXPECT_EQ(n.coreStatus(), u"playing"_s);
    // Pausing and resuming a started performance does not reload it.
    n.state.playPause();
    n.state.playPause();
    EXPECT_EQ(n.status(), u"Playback resumed"_s);
    EXPECT_EQ(n.currentSinger(), u"Bob"_s);
}

TEST(KaraokeTransport, TheProjectionFollowsTheCore)
{
    Night n;
    QSignalSpy sources(&n.state, &State::currentMediaSourceChanged);
    n.state.activateQueueEntry(0);
    EXPECT_EQ(n.state.currentSinger(), u"Ann"_s);
    EXPECT_EQ(n.state.currentTitle(), u"Alpha"_s);
    EXPECT_EQ(n.state.currentPath(), songFile(u"Alpha"_s));
    EXPECT_EQ(n.state.audienceNowPlayingLine(), u"Alpha - Ann"_s);
    // Loading the same entry's media again happens only on a reload.
    const int loads = sources.count();
    n.state.refresh();
    EXPECT_EQ(sources.count(), loads);
    EXPECT_FALSE(Access::performance(n.state).currentMediaReloadPending);
    // The media buffer is read on lane 0 and published to the player.
    ASSERT_TRUE(QTest::qWaitFor([&] { return n.state.currentMediaDevice() != nullptr; }, 10000));
    EXPECT_EQ(n.state.mediaPreparationError(), u""_s);
}

} // namespace
} // namespace fenk::qtquick
