#include "platform/qt-quick/playback_control_plans.h"

#include "platform/qt-quick/playback_setting_plans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// ---- Progress

TEST(PlaybackProgressPlan, PositionsDurationsRecoveryAndPublication)
{
    struct Given {
        double position, duration, previousPosition, previousDuration, previousProgress, recovery;
        const char* status;
        bool crossfade;
        const char* deckA;
        const char* deckB;
        qint64 lastPublished, now;
    };
    struct Want {
        double position, duration, progress, recovery;
        qint64 publishedAt;
        bool changed, saveRecovery, publish, publishControls;
    };
    struct Case {
        const char* name;
        Given given;
        Want want;
    };
    const Case kCases[] = {
        {"a position past the end is the duration with progress 1",
         {250'000, 200'000, 190'000, 200'000, 0.95, 190'000, "playing", false, "idle", "idle", 1000, 1200},
         {200'000, 200'000, 1.0, 200'000, 1200, true, true, true, false}},
        {"a negative position is 0 with progress 0",
         {-40, 200'000, 500, 200'000, 0.0025, 0, "playing", false, "idle", "idle", 1000, 1200},
         {0, 200'000, 0, 0, 1200, true, false, true, false}},
        {"no duration: the position alone, duration and progress 0",
         {5000, 0, 4900, 0, 0, 0, "playing", false, "idle", "idle", 1000, 1200},
         {5000, 0, 0, 0, 1200, true, false, true, false}},
        {"no duration after one was known still changes",
         {0, -1, 0, 200'000, 0.5, 0, "paused", false, "idle", "idle", 1000, 1010},
         {0, 0, 0, 0, 1010, true, false, true, false}},
        {"a position that is not a number is 0",
         {kNaN, 200'000, 0, 0, 0, 0, "paused", false, "idle", "idle", -1, 1010},
         {0, 0, 0, 0, -1, false, false, false, false}},
        {"an infinite duration counts as none",
         {1000, kInfinity, 1000, 0, 0, 0, "paused", false, "idle", "idle", -1, 1010},
         {1000, 0, 0, 0, -1, false, false, false, false}},
        {"nothing moved: no publication",
         {1000, 200'000, 1000, 200'000, 0.005, 0, "stopped", false, "idle", "idle", 0, 5000},
         {1000, 200'000, 0.005, 0, 0, false, false, false, false}},
        {"while playing, at most one publication per 100 ms",
         {1100, 200'000, 1000, 200'000, 0.005, 0, "playing", false, "idle", "idle", 1000, 1099},
         {1100, 200'000, 0.0055, 0, 1000, true, false, false, false}},
        {"while playing, 100 ms after the last publication",
         {1100, 200'000, 1000, 200'000, 0.005, 0, "playing", false, "idle", "idle", 1000, 1100},
         {1100, 200'000, 0.0055, 0, 1100, true, false, true, false}},
        {"paused, at once",
         {1100, 200'000, 1000, 200'000, 0.005, 0, "paused", false, "idle", "idle", 1000, 1001},
         {1100, 200'000, 0.0055, 0, 1001, true, false, true, false}},
        {"never published before, at once",
         {1100, 200'000, 1000, 200'000, 0.005, 0, "playing", false, "idle", "idle", -1, 5},
         {1100, 200'000, 0.0055, 0, 5, true, false, true, false}},
        {"3 s of movement saves the recovery position",
         {4000, 200'000, 3900, 200'000, 0.0195, 1000, "playing", false, "idle", "idle", 0, 500},
         {4000, 200'000, 0.02, 4000, 500, true, true, true, false}},
        {"under 3 s of movement keeps the recovery position",
         {3999, 200'000, 3900, 200'000, 0.0195, 1000, "playing", false, "idle", "idle", 0, 500},
         {3999, 200'000, 0.019995, 1000, 500, true, false, true, false}},
        {"singer fades publish the controls too",
         {1100, 200'000, 1000, 200'000, 0.005, 0, "playing", true, "idle", "idle", 0, 500},
         {1100, 200'000, 0.0055, 0, 500, true, false, true, true}},
        {"a filler deck fading out publishes the controls too",
         {1100, 200'000, 1000, 200'000, 0.005, 0, "playing", false, "playing", "fadingOut", 0, 500},
         {1100, 200'000, 0.0055, 0, 500, true, false, true, true}},
    };
    for (const Case& c : kCases) {
        const Given& g = c.given;
        const PlaybackProgressPlan plan = plannedPlaybackProgress(
            g.position, g.duration, g.previousPosition, g.previousDuration, g.previousProgress, g.recovery,
            QString::fromLatin1(g.status), g.crossfade, QString::fromLatin1(g.deckA), QString::fromLatin1(g.deckB),
            g.lastPublished, g.now);
        EXPECT_EQ(plan.position, c.want.position) << c.name;
        EXPECT_EQ(plan.duration, c.want.duration) << c.name;
        EXPECT_DOUBLE_EQ(plan.progress, c.want.progress) << c.name;
        EXPECT_EQ(plan.recoveryPosition, c.want.recovery) << c.name;
        EXPECT_EQ(plan.publishedAtMs, c.want.publishedAt) << c.name;
        EXPECT_EQ(plan.changed, c.want.changed) << c.name;
        EXPECT_EQ(plan.saveRecovery, c.want.saveRecovery) << c.name;
        EXPECT_EQ(plan.publish, c.want.publish) << c.name;
        EXPECT_EQ(plan.publishControls, c.want.publishControls) << c.name;
    }
}

TEST(PlaybackProgressPlan, ProgressMovesUnderTwoThousandthsAreNotChanges)
{
    // Same position and duration as before: only the progress may differ.
    const auto changed = [](double previousProgress) {
        return plannedPlaybackProgress(1000, 1000, 1000, 1000, previousProgress, 1000, u"paused"_s, false,
                                       u"idle"_s, u"idle"_s, -1, 0)
            .changed;
    };
    EXPECT_FALSE(changed(0.9981));
    EXPECT_TRUE(changed(0.998));
}

// ---- Seek, scrub and jog

TEST(PlaybackSeekPlans, ScrubPositionsOfADrag)
{
    struct Case {
        const char* name;
        double position;
        bool finalPosition, timerActive;
        PlaybackSeekRequestPlan want;
    };
    const Case kCases[] = {
        {"the first position of a drag starts the timer", 1000, false, false, {true, 1000, false, false, true}},
        {"later positions wait for the running timer", 1200, false, true, {true, 1200, false, false, false}},
        {"the release seeks at once and stops the timer", 1300, true, true, {true, 1300, true, true, false}},
        {"a release without a drag seeks at once", 1300, true, false, {true, 1300, true, true, false}},
        {"a position that is not a number is refused", kNaN, true, true, {false, 0, false, false, false}},
        {"an infinite position is refused", -kInfinity, false, false, {false, 0, false, false, false}},
    };
    for (const Case& c : kCases) {
        const PlaybackSeekRequestPlan plan = plannedPlaybackSeekRequest(c.position, c.finalPosition, c.timerActive);
        EXPECT_EQ(plan.accepted, c.want.accepted) << c.name;
        EXPECT_EQ(plan.position, c.want.position) << c.name;
        EXPECT_EQ(plan.stopTimer, c.want.stopTimer) << c.name;
        EXPECT_EQ(plan.seekNow, c.want.seekNow) << c.name;
        EXPECT_EQ(plan.startTimer, c.want.startTimer) << c.name;
    }
}

TEST(PlaybackSeekPlans, SeekTargetsAndTheirReports)
{
    struct Case {
        const char* name;
        bool hasMedia;
        double position, duration;
        bool execute;
        double want;
        QString text;
    };
    const Case kCases[] = {
        {"without media nothing moves", false, 1000, 200'000, false, 0, u"No loaded song to seek"_s},
        {"a negative position seeks to 0", true, -5000, 200'000, true, 0, u"Playback moved to 0:00"_s},
        {"past the end is the end", true, 250'000, 200'000, true, 200'000, u"Playback moved to 3:20"_s},
        {"no duration yet holds at 24 hours", true, 90'000'000, 0, true, 86'400'000, u"Playback moved to 24:00:00"_s},
        {"an infinite duration holds at 24 hours", true, 90'000'000, kInfinity, true, 86'400'000,
         u"Playback moved to 24:00:00"_s},
        {"65 minutes reads with its hour", true, 3'900'000, 7'200'000, true, 3'900'000, u"Playback moved to 1:05:00"_s},
        {"just under an hour", true, 3'599'999, 7'200'000, true, 3'599'999, u"Playback moved to 59:59"_s},
        {"exactly one hour", true, 3'600'000, 7'200'000, true, 3'600'000, u"Playback moved to 1:00:00"_s},
        {"a position that is not a number is 0", true, kNaN, 200'000, true, 0, u"Playback moved to 0:00"_s},
        {"an infinite position is 0", true, kInfinity, 200'000, true, 0, u"Playback moved to 0:00"_s},
        {"seconds are whole, rounded down", true, 61'999, 200'000, true, 61'999, u"Playback moved to 1:01"_s},
    };
    for (const Case& c : kCases) {
        const PlaybackSeekExecutionPlan plan = plannedPlaybackSeekExecution(c.hasMedia, c.position, c.duration);
        EXPECT_EQ(plan.execute, c.execute) << c.name;
        EXPECT_EQ(plan.position, c.want) << c.name;
        EXPECT_EQ(plan.statusText, c.text) << c.name;
    }
    EXPECT_EQ(playbackPositionText(-1), u"0:00"_s);
    EXPECT_EQ(playbackPositionText(kNaN), u"0:00"_s);
    EXPECT_EQ(playbackPositionText(36'000'000 + 61'000), u"10:01:01"_s);
    EXPECT_FALSE(playbackPositionText(std::numeric_limits<double>::max()).isEmpty());
}

TEST(PlaybackSeekPlans, JogTargetsAndTheirReports)
{
    struct Case {
        const char* name;
        double seconds, current;
        double wantSeconds, target;
        QString text;
    };
    const Case kCases[] = {
        {"back 5 s at 3 s aims below 0 (the seek holds it at 0)", -5, 3000, -5, -2000, u"Jogged back 5 seconds"_s},
        {"forward 5 s", 5, 3000, 5, 8000, u"Jogged forward 5 seconds"_s},
        {"zero is forward", 0, 3000, 0, 3000, u"Jogged forward 0 seconds"_s},
        {"back 2.5 s rounds half up", -2.5, 10'000, -2.5, 7500, u"Jogged back 3 seconds"_s},
        {"forward 2.5 s rounds half away from zero", 2.5, 10'000, 2.5, 12'500, u"Jogged forward 3 seconds"_s},
        {"back 2.4 s", -2.4, 10'000, -2.4, 7600, u"Jogged back 2 seconds"_s},
        {"below -3600 s is -3600 s", -5000, 4'000'000, -3600, 400'000, u"Jogged back 3600 seconds"_s},
        {"above 3600 s is 3600 s", 9000, 0, 3600, 3'600'000, u"Jogged forward 3600 seconds"_s},
        {"not a number stays where it is", kNaN, 3000, 0, 3000, u"Jogged forward 0 seconds"_s},
    };
    for (const Case& c : kCases) {
        const PlaybackJogPlan plan = plannedPlaybackJog(c.seconds, c.current);
        EXPECT_EQ(plan.seconds, c.wantSeconds) << c.name;
        EXPECT_EQ(plan.targetPosition, c.target) << c.name;
        EXPECT_EQ(plan.statusText, c.text) << c.name;
    }
}

TEST(PlaybackSeekPlans, JogIntervalAndKaraokeSkipChanges)
{
    struct Case {
        const char* name;
        FenkIntSettingChangePlan plan;
        bool changed;
        int value;
        QString status;
    };
    const Case kCases[] = {
        {"a jog interval of 75 becomes 60", plannedJogSecondsChange(5, 75), true, 60, u"Jog interval 60 seconds"_s},
        {"a jog interval of 10", plannedJogSecondsChange(5, 10), true, 10, u"Jog interval 10 seconds"_s},
        {"skip 12 starts tracks at 10 s", plannedKaraokeSkipSecondsChange(0, 12), true, 10,
         u"Karaoke tracks start at 10 seconds"_s},
        {"skip -1 starts tracks at 0 s", plannedKaraokeSkipSecondsChange(4, -1), true, 0,
         u"Karaoke tracks start at 0 seconds"_s},
        {"the same skip changes nothing", plannedKaraokeSkipSecondsChange(10, 12), false, 10, QString()},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.plan.changed, c.changed) << c.name;
        EXPECT_EQ(c.plan.save, c.changed) << c.name;
        EXPECT_EQ(c.plan.value, c.value) << c.name;
        EXPECT_EQ(c.plan.status, c.status) << c.name;
    }
}

// ---- Playback adjustments and singer fades

TEST(PlaybackAdjustmentPlans, TheEffectiveMusicVolumeFollowsTheFades)
{
    struct Case {
        const char* name;
        double app, music;
        const char* status;
        bool crossfade;
        const char* deckA;
        const char* deckB;
        int intro, outro;
        double position, duration, elapsed;
        double want;
    };
    const Case kCases[] = {
        {"intro 4 s, 1 s in: a quarter", 0.8, 0.5, "playing", true, "idle", "idle", 4, 0, 1000, 200'000, 1000, 0.1},
        {"intro 4 s, 1 s in but started 0.5 s ago: an eighth", 0.8, 0.5, "playing", true, "idle", "idle", 4, 0, 1000,
         200'000, 500, 0.05},
        {"intro 4 s, start time unknown: the position alone", 0.8, 0.5, "playing", true, "idle", "idle", 4, 0, 1000,
         200'000, -1, 0.1},
        {"intro over: full", 0.8, 0.5, "playing", true, "idle", "idle", 4, 0, 8000, 200'000, 8000, 0.4},
        {"outro 5 s at 198 of 200 s: 0.4", 1.0, 1.0, "playing", true, "idle", "idle", 0, 5, 198'000, 200'000, 198'000,
         0.4},
        {"outro without a duration: full", 1.0, 1.0, "playing", true, "idle", "idle", 0, 5, 198'000, 0, 198'000, 1.0},
        {"intro and outro overlapping: the smaller", 1.0, 1.0, "playing", true, "idle", "idle", 10, 10, 2000, 5000,
         2000, 0.2},
        {"paused: app x music whatever the fades", 0.8, 0.5, "paused", true, "fadingOut", "idle", 4, 5, 1000, 200'000,
         1000, 0.4},
        {"no fades and no filler fading: app x music", 0.8, 0.5, "playing", false, "playing", "idle", 4, 5, 0, 200'000,
         0, 0.4},
        {"a filler deck fading out, fades off: rises over the first second", 1.0, 1.0, "playing", false, "fadingOut",
         "idle", 0, 0, 250, 200'000, 250, 0.25},
        {"deck B fading out, fades off, half a second in", 1.0, 1.0, "playing", false, "idle", "fadingOut", 0, 0, 500,
         200'000, 2000, 0.5},
        {"a filler deck fading out after the first second: full", 1.0, 1.0, "playing", false, "fadingOut", "idle", 0,
         0, 1500, 200'000, 1500, 1.0},
        {"a position before the start: silence", 1.0, 1.0, "playing", true, "idle", "idle", 4, 0, -100, 200'000, 0,
         0.0},
        {"a position past the end under the outro: silence", 1.0, 1.0, "playing", true, "idle", "idle", 0, 5, 201'000,
         200'000, 0, 0.0},
        {"a position that is not a number: silence", 1.0, 1.0, "playing", true, "idle", "idle", 4, 0,
         std::numeric_limits<double>::quiet_NaN(), 200'000, 0, 0.0},
    };
    for (const Case& c : kCases) {
        EXPECT_NEAR(plannedEffectiveMusicVolume(c.app, c.music, QString::fromLatin1(c.status), c.crossfade,
                                                QString::fromLatin1(c.deckA), QString::fromLatin1(c.deckB), c.intro,
                                                c.outro, c.position, c.duration, c.elapsed),
                    c.want, 1e-12)
            << c.name;
    }
}

TEST(PlaybackAdjustmentPlans, SingerFadeSettingChanges)
{
    const CrossfadeEnabledChangePlan on = plannedCrossfadeEnabledChange(false, true);
    EXPECT_TRUE(on.changed && on.enabled && on.saveSettings);
    EXPECT_EQ(on.statusText, u"Singer fades enabled"_s);
    const CrossfadeEnabledChangePlan off = plannedCrossfadeEnabledChange(true, false);
    EXPECT_TRUE(off.changed && off.saveSettings);
    EXPECT_FALSE(off.enabled);
    EXPECT_EQ(off.statusText, u"Singer fades disabled"_s);
    const CrossfadeEnabledChangePlan same = plannedCrossfadeEnabledChange(true, true);
    EXPECT_FALSE(same.changed || same.saveSettings);

    struct Case {
        const char* name;
        int current, requested;
        bool changed;
        int seconds;
    };
    const Case kCases[] = {
        {"in range", 0, 12, true, 12},
        {"above 30 is 30", 0, 45, true, 30},
        {"below 0 is 0", 5, -3, true, 0},
        {"the same seconds change nothing", 30, 31, false, 30},
    };
    for (const Case& c : kCases) {
        const PlaybackFadeSecondsChangePlan plan = plannedPlaybackFadeSecondsChange(c.current, c.requested);
        EXPECT_EQ(plan.changed, c.changed) << c.name;
        EXPECT_EQ(plan.saveSettings, c.changed) << c.name;
        EXPECT_EQ(plan.seconds, c.seconds) << c.name;
    }
}

TEST(PlaybackAdjustmentPlans, EffectPatternTicks)
{
    struct Case {
        const char* name;
        const char* armed;
        qint64 armedAt;
        const char* active;
        double bpm, confidence;
        qint64 lastBeat, now;
        EffectPatternTickPlan want;
    };
    const Case kCases[] = {
        {"an armed recording ends after 3 s", "echo", 1000, "", 0, 0, 0, 4000, {true, false, false}},
        {"an armed recording 2999 ms old goes on", "echo", 1000, "", 0, 0, 0, 3999, {false, false, false}},
        {"an armed time of 0 is no recording", "echo", 0, "", 0, 0, 0, 9000, {false, false, false}},
        {"an active pattern applies the routing", "", 0, "echo", 0, 0, 0, 9000, {false, true, false}},
        {"a known beat applies the routing", "", 0, "", 120, 0.25, 5, 9000, {false, true, false}},
        {"a beat of low confidence is not known", "", 0, "", 120, 0.2, 5, 9000, {false, false, true}},
        {"a beat never heard is not known", "", 0, "", 120, 0.9, 0, 9000, {false, false, true}},
        {"nothing armed, active or beating stops the timer", "", 0, "", 0, 0, 0, 9000, {false, false, true}},
    };
    for (const Case& c : kCases) {
        const EffectPatternTickPlan plan =
            plannedEffectPatternPlaybackTick(QString::fromLatin1(c.armed), c.armedAt, QString::fromLatin1(c.active),
                                             c.bpm, c.confidence, c.lastBeat, c.now);
        EXPECT_EQ(plan.finishRecording, c.want.finishRecording) << c.name;
        EXPECT_EQ(plan.applyRouting, c.want.applyRouting) << c.name;
        EXPECT_EQ(plan.stopTimer, c.want.stopTimer) << c.name;
    }
}

// ---- The primary playback control

TEST(PrimaryPlaybackPlans, WhatOnePressDoes)
{
    struct Want {
        bool stops, arms, now, confirm, stop, start;
        const char* action;
        const char* message;
    };
    struct Case {
        const char* name;
        const char* status;
        bool safety;
        const char* mode;
        bool armed, armedStop, window;
        Want want;
    };
    const Case kCases[] = {
        {"safety off with confirmation starts at once", "stopped", false, "confirmation", false, false, false,
         {false, false, true, false, false, true, "", ""}},
        {"safety off while playing stops at once", "playing", false, "doubleClick", false, false, false,
         {true, false, true, false, true, false, "", ""}},
        {"mode none acts at once", "paused", true, "none", false, false, false,
         {true, false, true, false, true, false, "", ""}},
        {"confirmation of a start", "stopped", true, "confirmation", false, false, false,
         {false, false, false, true, false, false, "start", "Confirm starting playback"}},
        {"confirmation of a stop while paused", "paused", true, "confirmation", false, false, false,
         {true, false, false, true, false, false, "stop", "Confirm stopping playback"}},
        {"double-click: the first press arms a start", "stopped", true, "doubleClick", false, false, false,
         {false, true, false, false, false, false, "", "Activate Play again"}},
        {"double-click: the second press inside the window starts", "stopped", true, "doubleClick", true, false, true,
         {false, false, true, false, false, true, "", ""}},
        {"double-click: after the window only re-arms", "stopped", true, "doubleClick", true, false, false,
         {false, true, false, false, false, false, "", "Activate Play again"}},
        {"double-click: armed for a start, now playing, arms a stop", "playing", true, "doubleClick", true, false, true,
         {true, true, false, false, false, false, "", "Activate Stop again"}},
        {"double-click: the second stop inside the window stops", "playing", true, "doubleClick", true, true, true,
         {true, false, true, false, true, false, "", ""}},
        {"an unknown status is a start", "", true, "doubleClick", false, false, false,
         {false, true, false, false, false, false, "", "Activate Play again"}},
    };
    for (const Case& c : kCases) {
        const PrimaryPlaybackControlPlan plan = plannedPrimaryPlaybackControl(
            QString::fromLatin1(c.status), c.safety, QString::fromLatin1(c.mode), c.armed, c.armedStop, c.window);
        EXPECT_EQ(plan.stopsPlayback, c.want.stops) << c.name;
        EXPECT_EQ(plan.armsDoubleClick, c.want.arms) << c.name;
        EXPECT_EQ(plan.executesNow, c.want.now) << c.name;
        EXPECT_EQ(plan.requestsConfirmation, c.want.confirm) << c.name;
        EXPECT_EQ(plan.performStop, c.want.stop) << c.name;
        EXPECT_EQ(plan.performStart, c.want.start) << c.name;
        EXPECT_EQ(plan.actionName, QString::fromLatin1(c.want.action)) << c.name;
        EXPECT_EQ(plan.message, QString::fromLatin1(c.want.message)) << c.name;
    }
}

TEST(PrimaryPlaybackPlans, ButtonTitlesAndConfirmationQuestions)
{
    struct Case {
        const char* name;
        const char* status;
        QString singer, title, previewSinger, previewTitle;
        bool armed, armedStop;
        QString wantTitle, wantQuestion;
    };
    const QString none;
    const Case kCases[] = {
        {"nobody to preview", "stopped", none, none, none, none, false, false, u"Load next"_s,
         u"Load and start the next eligible singer?"_s},
        {"a previewed singer and song", "stopped", none, none, u"Ann"_s, u"Song"_s, false, false,
         u"Start Ann - Song"_s, u"Start Ann - Song?"_s},
        {"a previewed song without a singer", "stopped", none, none, none, u"Song"_s, false, false, u"Start Song"_s,
         u"Start Song?"_s},
        {"an armed start", "stopped", none, none, u"Ann"_s, u"Song"_s, true, false, u"Start Ann - Song again"_s,
         u"Start Ann - Song?"_s},
        {"an armed start with nobody to preview", "stopped", none, none, none, none, true, false, u"Play again"_s,
         u"Load and start the next eligible singer?"_s},
        {"an armed stop does not change a start", "stopped", none, none, u"Ann"_s, none, true, true, u"Start Ann"_s,
         u"Start Ann?"_s},
        {"playing", "playing", u"Bob"_s, u"Tune"_s, u"Ann"_s, u"Song"_s, false, false, u"Stop Bob - Tune"_s,
         u"Stop Bob - Tune?"_s},
        {"paused without a subject", "paused", none, none, u"Ann"_s, none, false, false, u"Stop"_s,
         u"Stop the current performance?"_s},
        {"an armed stop", "playing", u"Bob"_s, none, none, none, true, true, u"Stop Bob again"_s, u"Stop Bob?"_s},
        {"an armed stop without a subject", "playing", none, none, none, none, true, true, u"Stop again"_s,
         u"Stop the current performance?"_s},
        {"an armed start does not change a stop", "playing", u"Bob"_s, none, none, none, true, false, u"Stop Bob"_s,
         u"Stop Bob?"_s},
    };
    for (const Case& c : kCases) {
        const QString status = QString::fromLatin1(c.status);
        EXPECT_EQ(plannedPrimaryPlaybackButtonTitle(status, c.singer, c.title, c.previewSinger, c.previewTitle,
                                                    c.armed, c.armedStop),
                  c.wantTitle)
            << c.name;
        EXPECT_EQ(plannedPrimaryPlaybackConfirmationText(status, c.singer, c.title, c.previewSinger, c.previewTitle),
                  c.wantQuestion)
            << c.name;
    }
}

TEST(PrimaryPlaybackPlans, ProtectionModeChanges)
{
    struct Case {
        const char* name;
        QString current, requested;
        bool changed;
        QString mode, status;
    };
    const Case kCases[] = {
        {"blanks around doubleClick", u"none"_s, u" doubleClick "_s, true, u"doubleClick"_s,
         u"Start/stop protection set to doubleClick"_s},
        {"confirmation", u"doubleClick"_s, u"confirmation"_s, true, u"confirmation"_s,
         u"Start/stop protection set to confirmation"_s},
        {"another word is none", u"confirmation"_s, u"always"_s, true, u"none"_s,
         u"Start/stop protection set to none"_s},
        {"another case is none", u"confirmation"_s, u"DoubleClick"_s, true, u"none"_s,
         u"Start/stop protection set to none"_s},
        {"the mode it already has changes nothing", u"doubleClick"_s, u"doubleClick"_s, false, u"doubleClick"_s,
         QString()},
        {"another word while none changes nothing", u"none"_s, u"sometimes"_s, false, u"none"_s, QString()},
    };
    for (const Case& c : kCases) {
        const FenkStartStopProtectionChangePlan plan = plannedStartStopProtectionChange(c.current, c.requested);
        EXPECT_EQ(plan.changed, c.changed) << c.name;
        EXPECT_EQ(plan.mode, c.mode) << c.name;
        EXPECT_EQ(plan.cancelPendingAction, c.changed) << c.name;
        EXPECT_EQ(plan.save, c.changed) << c.name;
        EXPECT_EQ(plan.status, c.status) << c.name;
    }
}

} // namespace
} // namespace fenk::qtquick
