#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/session_trace.h"
#include "platform/qt-quick/tests/generated_cdg.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tests/wait_for.h"

#include "core/api/fenk_api.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace fenk::qtquick {
namespace {

using testing::waitFor;

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;
using State = FenkQtQuickOperatorState;

// The positions seekRequested announced, in order.
QList<double> seeks(const QSignalSpy& spy)
{
    QList<double> positions;
    for (const QList<QVariant>& arguments : spy)
        positions.append(arguments.at(0).toDouble());
    return positions;
}

// ---- Seek, jog and progress

TEST(PlaybackSeek, SeeksAndJogsMoveThePositionAndSayWhere)
{
    struct Case {
        const char* name;
        QString path;
        double duration, authoredStart, position;
        std::function<void(State&)> act;
        QList<double> wantSeeks;
        double wantPosition;
        QString wantStatus;
    };
    const auto seek = [](double ms) { return [ms](State& s) { s.seekPlayback(ms); }; };
    const auto jog = [](double seconds) { return [seconds](State& s) { s.jogPlayback(seconds); }; };
    const Case kCases[] = {
        {"without media nothing moves", QString(), 200'000, 0, 1234, seek(5000), {}, 1234,
         u"No loaded song to seek"_s},
        {"a seek to -5000 ms goes to 0", u"song.mp3"_s, 200'000, 0, 1234, seek(-5000), {0}, 0,
         u"Playback moved to 0:00"_s},
        {"or to the authored start", u"song.mp3"_s, 200'000, 2000, 9000, seek(-5000), {2000}, 2000,
         u"Playback moved to 0:00"_s},
        {"with no duration a seek is held at 24 hours", u"song.mp3"_s, 0, 0, 0, seek(90'000'000), {86'400'000},
         86'400'000, u"Playback moved to 24:00:00"_s},
        {"65 minutes reads 1:05:00", u"song.mp3"_s, 7'200'000, 0, 0, seek(3'900'000), {3'900'000}, 3'900'000,
         u"Playback moved to 1:05:00"_s},
        {"a position that is not a number seeks to 0", u"song.mp3"_s, 200'000, 0, 5000,
         seek(std::numeric_limits<double>::quiet_NaN()), {0}, 0, u"Playback moved to 0:00"_s},
        {"jogging back 5 s at 3 s seeks to 0", u"song.mp3"_s, 200'000, 0, 3000, jog(-5), {0}, 0,
         u"Jogged back 5 seconds"_s},
        {"jogging forward 5 s", u"song.mp3"_s, 200'000, 0, 3000, jog(5), {8000}, 8000, u"Jogged forward 5 seconds"_s},
        {"jogging without media", QString(), 200'000, 0, 3000, jog(5), {}, 3000, u"No loaded song to seek"_s},
    };
    for (const Case& c : kCases) {
        State state;
        Access::transport(state).currentPath = c.path;
        Access::transport(state).playbackDurationMilliseconds = c.duration;
        Access::transport(state).playbackPositionMilliseconds = c.position;
        Access::archivePlayback(state).authoredPlaybackStartMilliseconds = c.authoredStart;
        Access::pendingSeekMilliseconds(state) = 777;
        Access::seekDebounceTimer(state)->start();
        QSignalSpy requested(&state, &State::seekRequested);
        QSignalSpy progress(&state, &State::playbackProgressChanged);
        QSignalSpy statusChanged(&state, &State::statusChanged);
        c.act(state);
        EXPECT_EQ(seeks(requested), c.wantSeeks) << c.name;
        EXPECT_EQ(progress.count(), c.wantSeeks.size()) << c.name;
        EXPECT_EQ(state.playbackPositionMilliseconds(), c.wantPosition) << c.name;
        EXPECT_EQ(state.status(), c.wantStatus) << c.name;
        EXPECT_GE(statusChanged.count(), 1) << c.name;
        EXPECT_FALSE(Access::seekDebounceTimer(state)->isActive()) << c.name << ": a direct seek ends the scrub";
        if (!c.wantSeeks.isEmpty()) {
            EXPECT_GE(Access::playbackControl(state).lastProgressPublishedAtMs, 0) << c.name;
        }
    }
}

TEST(PlaybackSeek, ADragSeeksOnceEvery40MillisecondsToTheLatestAndTheReleaseAtOnce)
{
    State state;
    Access::settleConstruction(state);
    Access::transport(state).currentPath = u"song.mp3"_s;
    Access::transport(state).playbackDurationMilliseconds = 200'000;
    QSignalSpy requested(&state, &State::seekRequested);
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    for (int i = 0; i < 10; ++i) {
        state.requestPlaybackSeek(10'000 + i * 100);
        QThread::usleep(3000);
    }
    const qint64 burst = sinceFirst.elapsed();
    EXPECT_TRUE(requested.isEmpty()) << "nothing is sought while the window runs";
    // The window runs from the first position, not from the latest: a window
    // restarted by the last request would still hold nearly all its 40 ms.
    // The few milliseconds of slack cover the timer starting after the clock
    // and Qt rounding the remaining time.
    EXPECT_LE(Access::seekDebounceTimer(state)->remainingTime(), std::max<qint64>(0, 40 - burst) + 5);
    ASSERT_TRUE(waitFor([&] { return !requested.isEmpty(); }));
    // Qt's coarse timers may fire up to 5% early.
    EXPECT_GE(sinceFirst.elapsed(), 38);
    EXPECT_EQ(seeks(requested), QList<double>{10'900});
    QTest::qWait(60);
    EXPECT_EQ(requested.count(), 1) << "one seek for the whole burst";

    // Positions that are not numbers are refused; the release seeks at once.
    state.requestPlaybackSeek(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(Access::seekDebounceTimer(state)->isActive());
    state.requestPlaybackSeek(20'000);
    EXPECT_TRUE(Access::seekDebounceTimer(state)->isActive());
    state.requestPlaybackSeek(30'000, true);
    EXPECT_EQ(seeks(requested), (QList<double>{10'900, 30'000}));
    EXPECT_FALSE(Access::seekDebounceTimer(state)->isActive());
    QTest::qWait(60);
    EXPECT_EQ(requested.count(), 2);
}

TEST(PlaybackProgress, ReportsAreStoredAndPublishedAtMostEvery100MillisecondsWhilePlaying)
{
    State state;
    Access::transport(state).playbackStatus = u"playing"_s;
    QSignalSpy progress(&state, &State::playbackProgressChanged);
    state.updatePlaybackProgress(250'000, 200'000);
    EXPECT_EQ(state.playbackPositionMilliseconds(), 200'000);
    EXPECT_EQ(state.playbackDurationMilliseconds(), 200'000);
    EXPECT_EQ(state.audiencePlaybackProgress(), 1.0);
    EXPECT_EQ(progress.count(), 1);
    EXPECT_EQ(Access::playbackControl(state).recoveryPlaybackPositionMilliseconds, 200'000);

    // Stored at once, published only once 100 ms have passed.
    state.updatePlaybackProgress(100'000, 200'000);
    EXPECT_EQ(state.playbackPositionMilliseconds(), 100'000);
    EXPECT_EQ(state.audiencePlaybackProgress(), 0.5);
    EXPECT_EQ(progress.count(), 1);
    QTest::qWait(110);
    state.updatePlaybackProgress(100'100, 200'000);
    EXPECT_EQ(progress.count(), 2);

    // Paused, every change at once; a position that is not a number reads 0.
    Access::transport(state).playbackStatus = u"paused"_s;
    state.updatePlaybackProgress(std::numeric_limits<double>::quiet_NaN(), 200'000);
    EXPECT_EQ(state.playbackPositionMilliseconds(), 0.0);
    EXPECT_EQ(state.playbackDurationMilliseconds(), 0.0);
    EXPECT_EQ(state.audiencePlaybackProgress(), 0.0);
    EXPECT_EQ(progress.count(), 3);
}

TEST(PlaybackSeek, KaraokeTracksStartAtTheSkipInsideTheAuthoredBounds)
{
    struct Case {
        const char* name;
        int skip;
        double start, end;
        double want;
    };
    const Case kCases[] = {
        {"a skip of 12 starts at 10 s", 12, 0, -1, 10'000},
        {"a skip of -1 starts at 0", -1, 0, -1, 0},
        {"a skip of 4 starts at 4 s", 4, 0, -1, 4000},
        {"an authored start later than the skip wins", 4, 6000, -1, 6000},
        {"an authored end earlier than the skip holds it", 4, 0, 3000, 3000},
    };
    for (const Case& c : kCases) {
        State state;
        Access::playbackSettings(state).karaokeSkipSeconds = c.skip;
        Access::archivePlayback(state).authoredPlaybackStartMilliseconds = c.start;
        Access::archivePlayback(state).authoredPlaybackEndMilliseconds = c.end;
        EXPECT_EQ(state.karaokeStartPositionMilliseconds(), c.want) << c.name;
    }

    State state;
    state.setKaraokeSkipSeconds(12);
    EXPECT_EQ(state.karaokeSkipSeconds(), 10);
    EXPECT_EQ(state.status(), u"Karaoke tracks start at 10 seconds"_s);
    EXPECT_EQ(state.karaokeStartPositionMilliseconds(), 10'000);
    state.setJogSeconds(0);
    EXPECT_EQ(state.jogSeconds(), 1);
    EXPECT_EQ(state.status(), u"Jog interval 1 seconds"_s);
}

// ---- Playback adjustments

TEST(PlaybackAdjustments, TempoAndKeyAreHeldToTheirRangesAndReported)
{
    State state;
    Access::settleConstruction(state);
    ASSERT_EQ(state.playbackTempo(), 1.0);
    ASSERT_EQ(state.playbackKeySemitones(), 0);
    QSignalSpy controls(&state, &State::playbackControlsChanged);
    const QString before = state.status();

    state.setPlaybackTempo(1.00005);
    EXPECT_EQ(state.playbackTempo(), 1.0);
    EXPECT_EQ(state.status(), before);
    EXPECT_EQ(controls.count(), 0);

    struct Case {
        const char* name;
        std::function<void(State&)> act;
        double tempo;
        int key;
        QString status;
    };
    const Case kCases[] = {
        {"a tempo of 2.0 is held at 1.5", [](State& s) { s.setPlaybackTempo(2.0); }, 1.5, 0, u"Playback tempo 1.50x"_s},
        {"a tempo that is not a number is 1.0", [](State& s) { s.setPlaybackTempo(std::nan("")); }, 1.0, 0,
         u"Playback tempo 1.00x"_s},
        {"a tempo of 0.8", [](State& s) { s.setPlaybackTempo(0.8); }, 0.8, 0, u"Playback tempo 0.80x"_s},
        {"key +9 is held at +6", [](State& s) { s.setPlaybackKeySemitones(9); }, 0.8, 6, u"Playback key +6"_s},
        {"key -2", [](State& s) { s.setPlaybackKeySemitones(-2); }, 0.8, -2, u"Playback key -2"_s},
        {"key 0 has no sign", [](State& s) { s.setPlaybackKeySemitones(0); }, 0.8, 0, u"Playback key 0"_s},
        {"key -9 is held at -6", [](State& s) { s.setPlaybackKeySemitones(-9); }, 0.8, -6, u"Playback key -6"_s},
        {"the reset", [](State& s) { s.resetPlaybackAdjustments(); }, 1.0, 0, u"Playback tempo and key reset"_s},
    };
    for (const Case& c : kCases) {
        controls.clear();
        c.act(state);
        EXPECT_EQ(state.playbackTempo(), c.tempo) << c.name;
        EXPECT_EQ(state.playbackKeySemitones(), c.key) << c.name;
        EXPECT_EQ(state.status(), c.status) << c.name;
        EXPECT_EQ(controls.count(), 1) << c.name;
    }
    // The same key again is no change.
    state.setPlaybackKeySemitones(0);
    EXPECT_EQ(controls.count(), 1);
}

TEST(PlaybackAdjustments, TheMusicVolumeIsTheCoresAndTheOtherVolumesAreKept)
{
    State state;
    Access::settleConstruction(state);
    fenk_core* core = Access::core(state);
    ASSERT_NE(core, nullptr);

    state.setMusicVolume(0.5);
    EXPECT_EQ(state.musicVolume(), 0.5);
    EXPECT_EQ(fenk_music_volume(core), 0.5);
    EXPECT_EQ(state.status(), u"Music volume 50%"_s);
    state.setMusicVolume(1.7);
    EXPECT_EQ(state.musicVolume(), 1.0);
    EXPECT_EQ(state.status(), u"Music volume 100%"_s);
    QSignalSpy controls(&state, &State::playbackControlsChanged);
    state.setMusicVolume(std::nan(""));
    EXPECT_EQ(state.musicVolume(), 1.0);
    EXPECT_EQ(controls.count(), 0);

    state.setAppVolume(0.4);
    EXPECT_EQ(state.appVolume(), 0.4);
    EXPECT_EQ(state.status(), u"App volume 40%"_s);
    EXPECT_EQ(controls.count(), 1);
    state.setAppVolume(0.40005);
    EXPECT_EQ(state.appVolume(), 0.4);
    EXPECT_EQ(controls.count(), 1);
    state.setAppVolume(0.125);
    EXPECT_EQ(state.status(), u"App volume 13%"_s) << "rounded half away from zero";
    EXPECT_EQ(state.effectiveMusicVolume(), 0.125) << "not playing: app x music";

    QSignalSpy changed(&state, &State::changed);
    state.setMasterVolumeAtStartup(0.3);
    EXPECT_EQ(state.masterVolumeAtStartup(), 0.3);
    EXPECT_EQ(changed.count(), 1);
    state.setMasterVolumeAtStartup(0.3);
    EXPECT_EQ(changed.count(), 1);
    state.setMasterVolumeAtStartup(-2);
    EXPECT_EQ(state.masterVolumeAtStartup(), 0.0);
    EXPECT_EQ(changed.count(), 2);
}

TEST(PlaybackAdjustments, SingerFadesShapeTheEffectiveVolumeTheInterfaceHears)
{
    State state;
    Access::settleConstruction(state);
    Access::audioDevices(state).appVolume = 1.0;
    Access::audioDevices(state).musicVolume = 0.8;
    Access::transport(state).playbackStatus = u"playing"_s;
    Access::transport(state).playbackPositionMilliseconds = 1000;
    Access::transport(state).playbackDurationMilliseconds = 200'000;
    Access::playbackControl(state).performanceStartedAtMs = QDateTime::currentMSecsSinceEpoch() - 1000;
    EXPECT_DOUBLE_EQ(state.effectiveMusicVolume(), 0.8) << "fades off";

    QSignalSpy changed(&state, &State::changed);
    state.setCrossfadeEnabled(true);
    EXPECT_TRUE(state.crossfadeEnabled());
    EXPECT_EQ(state.status(), u"Singer fades enabled"_s);
    EXPECT_EQ(changed.count(), 1);
    state.setCrossfadeEnabled(true);
    EXPECT_EQ(changed.count(), 1);
    state.setIntroFadeSeconds(4);
    state.setOutroFadeSeconds(45);
    EXPECT_EQ(state.introFadeSeconds(), 4);
    EXPECT_EQ(state.outroFadeSeconds(), 30);
    EXPECT_DOUBLE_EQ(state.effectiveMusicVolume(), 0.2) << "intro 4 s, 1 s in: a quarter";

    // A progress report moves the faded volume, and the interface hears of it.
    Access::playbackControl(state).performanceStartedAtMs = QDateTime::currentMSecsSinceEpoch() - 10'000;
    QSignalSpy controls(&state, &State::playbackControlsChanged);
    state.updatePlaybackProgress(2000, 200'000);
    EXPECT_DOUBLE_EQ(state.effectiveMusicVolume(), 0.4);
    EXPECT_EQ(controls.count(), 1);

    Access::transport(state).playbackStatus = u"paused"_s;
    EXPECT_DOUBLE_EQ(state.effectiveMusicVolume(), 0.8) << "paused: app x music";
    state.setCrossfadeEnabled(false);
    EXPECT_EQ(state.status(), u"Singer fades disabled"_s);
}

TEST(PlaybackAdjustments, TheSyncOffsetNeedsACdgFileAndStaysWithinFiveSeconds)
{
    QTemporaryDir dir;
    const QString path = testing::writeCdg(dir, u"sync.cdg"_s, testing::cdgTileStream(10));
    State state;
    QSignalSpy sync(&state, &State::lyricsSyncChanged);
    state.setLyricsSyncMilliseconds(300);
    EXPECT_EQ(state.lyricsSyncMilliseconds(), 0) << "no CD+G file loaded";
    EXPECT_EQ(sync.count(), 0);

    // Paused at 1016 ms with the file shown.
    Access::transport(state).playbackStatus = u"paused"_s;
    Access::transport(state).playbackPositionMilliseconds = 1016;
    Access::transport(state).loadedCdgPath = path;
    state.prepareCdgRenderer();
    ASSERT_TRUE(waitFor([&] { return Access::cdg(state).adoptedCdgPath == path; }, 20'000));
    const QFileInfo trace(sessionTracePath());
    const qint64 traceBefore = trace.exists() ? trace.size() : 0;

    state.setLyricsSyncMilliseconds(7000);
    EXPECT_EQ(state.lyricsSyncMilliseconds(), 5000);
    EXPECT_EQ(sync.count(), 1);
    EXPECT_EQ(Access::playbackControl(state).lyricsSyncChangeCount, 1);
    state.setLyricsSyncMilliseconds(5000);
    EXPECT_EQ(sync.count(), 1) << "the same offset is no change";
    state.setLyricsSyncMilliseconds(-50);
    EXPECT_EQ(state.lyricsSyncMilliseconds(), -50);
    EXPECT_EQ(Access::playbackControl(state).lyricsSyncChangeCount, 2);
    EXPECT_EQ(Access::cdg(state).lastRequestedCdgFrame, 28) << "the paused picture follows the offset at once";

    QFile file(sessionTracePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    file.seek(traceBefore);
    QList<QJsonObject> records;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record.value(u"event"_s).toString() == u"cdg.sync"_s)
            records.append(record.value(u"details"_s).toObject());
    }
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.at(1).value(u"offsetMs"_s).toInt(), -50);
    EXPECT_EQ(records.at(1).value(u"changes"_s).toInt(), 2);
    EXPECT_FALSE(records.at(1).value(u"playing"_s).toBool());
}

// ---- The primary playback control

// A state with safety mode on and the given protection.
void protect(State& state, const QString& mode)
{
    Access::rotationSettings(state).safetyMode = true;
    Access::playbackSettings(state).startStopProtection = mode;
}

TEST(PrimaryPlayback, WithoutSafetyModeAPressNeverAsks)
{
    State state;
    Access::rotationSettings(state).safetyMode = false;
    Access::playbackSettings(state).startStopProtection = u"confirmation"_s;
    QSignalSpy asked(&state, &State::primaryPlaybackConfirmationRequested);
    state.activatePrimaryPlaybackControl();
    EXPECT_EQ(asked.count(), 0);
    EXPECT_FALSE(Access::transport(state).doubleClickWindowArmed);
    EXPECT_FALSE(Access::doubleClickWindowTimer(state)->isActive());
    EXPECT_NE(state.status(), u"Confirm starting playback"_s);
}

TEST(PrimaryPlayback, DoubleClickProtectionArmsActsAndResets)
{
    State state;
    Access::settleConstruction(state);
    protect(state, u"doubleClick"_s);
    QTimer* window = Access::doubleClickWindowTimer(state);
    ASSERT_GE(window->interval(), 250);
    EXPECT_EQ(state.primaryPlaybackButtonTitle(), u"Load next"_s) << "nobody to preview";
    EXPECT_EQ(state.primaryPlaybackConfirmationText(), u"Load and start the next eligible singer?"_s);

    // Two presses 100 ms apart: the first arms, the second acts.
    state.activatePrimaryPlaybackControl();
    EXPECT_TRUE(Access::transport(state).doubleClickWindowArmed);
    EXPECT_FALSE(Access::playbackControl(state).primaryActionArmedStop);
    EXPECT_TRUE(window->isActive());
    EXPECT_EQ(state.status(), u"Activate Play again"_s);
    EXPECT_EQ(state.primaryPlaybackButtonTitle(), u"Play again"_s);
    QTest::qWait(100);
    state.activatePrimaryPlaybackControl();
    EXPECT_FALSE(Access::transport(state).doubleClickWindowArmed);
    EXPECT_FALSE(window->isActive());

    // With the window expired in between, the second press only arms again.
    Access::transport(state).playbackStatus = u"stopped"_s;
    window->setInterval(20);
    state.activatePrimaryPlaybackControl();
    ASSERT_TRUE(waitFor([&] { return !Access::transport(state).doubleClickWindowArmed; }));
    EXPECT_EQ(state.status(), u"Playback safety reset"_s);
    state.activatePrimaryPlaybackControl();
    EXPECT_TRUE(Access::transport(state).doubleClickWindowArmed);
    EXPECT_EQ(state.status(), u"Activate Play again"_s);

    // Armed for a start, then playback starts by another route: the press arms a stop.
    window->setInterval(5000);
    window->start();
    Access::transport(state).playbackStatus = u"playing"_s;
    state.activatePrimaryPlaybackControl();
    EXPECT_TRUE(Access::transport(state).doubleClickWindowArmed);
    EXPECT_TRUE(Access::playbackControl(state).primaryActionArmedStop);
    EXPECT_EQ(state.status(), u"Activate Stop again"_s);
    EXPECT_EQ(state.primaryPlaybackButtonTitle(), u"Stop again"_s);

    // Another protection mode drops the armed press.
    state.setStartStopProtection(u"confirmation"_s);
    EXPECT_FALSE(Access::transport(state).doubleClickWindowArmed);
    EXPECT_FALSE(window->isActive());
    EXPECT_EQ(state.status(), u"Start/stop protection set to confirmation"_s);
}

TEST(PrimaryPlayback, AConfirmedActionIsCancelledWhenPlaybackChangedMeanwhile)
{
    struct Case {
        const char* name;
        QString statusAtPress, statusAtConfirm;
        QString action, message;
    };
    const Case kCases[] = {
        {"a start confirmed after playback started elsewhere", u"stopped"_s, u"playing"_s, u"start"_s,
         u"Confirm starting playback"_s},
        {"a start confirmed while paused elsewhere", u"stopped"_s, u"paused"_s, u"start"_s,
         u"Confirm starting playback"_s},
        {"a stop confirmed after playback stopped elsewhere", u"playing"_s, u"stopped"_s, u"stop"_s,
         u"Confirm stopping playback"_s},
    };
    for (const Case& c : kCases) {
        State state;
        protect(state, u"confirmation"_s);
        Access::transport(state).playbackStatus = c.statusAtPress;
        QSignalSpy asked(&state, &State::primaryPlaybackConfirmationRequested);
        state.activatePrimaryPlaybackControl();
        ASSERT_EQ(asked.count(), 1) << c.name;
        EXPECT_EQ(asked.front().front().toString(), c.action) << c.name;
        EXPECT_EQ(state.status(), c.message) << c.name;
        EXPECT_FALSE(Access::transport(state).doubleClickWindowArmed) << c.name;

        Access::transport(state).playbackStatus = c.statusAtConfirm;
        state.confirmPrimaryPlaybackAction();
        EXPECT_EQ(state.status(), u"Playback action cancelled"_s) << c.name;
        EXPECT_EQ(state.playbackStatus(), c.statusAtConfirm) << c.name << ": nothing was done";
    }

    {
        // A stop asked for one performance, confirmed while the next plays.
        State state;
        protect(state, u"confirmation"_s);
        Access::transport(state).playbackStatus = u"playing"_s;
        Access::transport(state).currentSinger = u"Ana"_s;
        Access::transport(state).currentPath = u"/songs/first.mp3"_s;
        state.activatePrimaryPlaybackControl();
        Access::transport(state).currentSinger = u"Ben"_s;
        Access::transport(state).currentPath = u"/songs/second.mp3"_s;
        state.confirmPrimaryPlaybackAction();
        EXPECT_EQ(state.status(), u"Playback action cancelled"_s);
        EXPECT_EQ(state.playbackStatus(), u"playing"_s) << "the new performance plays on";
    }

    State state;
    protect(state, u"confirmation"_s);
    state.activatePrimaryPlaybackControl();
    QSignalSpy changed(&state, &State::changed);
    state.cancelPrimaryPlaybackAction();
    EXPECT_EQ(state.status(), u"Playback action cancelled"_s);
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
} // namespace fenk::qtquick
