#include "platform/qt-quick/effect_beat_plans.h"
#include "platform/qt-quick/effect_plans.h"
#include "platform/qt-quick/playback_control_plans.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(EffectControlPlans, AdmissionAndChanges)
{
    using Plan = EffectControlChangePlan (*)(double, double);
    struct Case {
        const char* name;
        Plan plan;
        double current, requested;
        bool changed;
        double value;
    };
    const Case kCases[] = {
        {"echo mix 0.5 stores 0.28", plannedEchoMixChange, 0, 0.5, true, 0.28},
        {"the same echo mix again is no change", plannedEchoMixChange, 0.28, 0.5, false, 0.28},
        {"a negative mix is 0", plannedReverbMixChange, 0.1, -0.3, true, 0},
        {"a non-finite mix takes the default 0", plannedChorusMixChange, 0.1, kNan, true, 0},
        {"chorus rate NaN stores 0.8", plannedChorusRateChange, 2, kNan, true, 0.8},
        {"chorus rate below 0.05 Hz is held", plannedChorusRateChange, 2, 0.01, true, 0.05},
        {"echo delay 10 ms is 40", plannedEchoDelayChange, 320, 10, true, 40},
        {"echo delay infinity takes the default 320", plannedEchoDelayChange, 500, kInf, true, 320},
        {"echo feedback 0.9 is 0.55", plannedEchoFeedbackChange, 0.22, 0.9, true, 0.55},
        {"room size 1 is 0.75", plannedReverbRoomSizeChange, 0.5, 1, true, 0.75},
        {"chorus depth 20 ms is 12", plannedChorusDepthChange, 8, 20, true, 12},
        {"reverb mix 0.3 is 0.22", plannedReverbMixChange, 0, 0.3, true, 0.22},
        {"chorus mix 0.5 is 0.2", plannedChorusMixChange, 0, 0.5, true, 0.2},
        {"a part in 10^13 of 1 + value is no change", plannedChorusDepthChange, 8, 8 + 9e-13, false, 8 + 9e-13},
        {"a part in 10^11 is a change", plannedChorusDepthChange, 8, 8 + 9e-10, true, 8 + 9e-10},
    };
    for (const Case& c : kCases) {
        const EffectControlChangePlan plan = c.plan(c.current, c.requested);
        EXPECT_EQ(plan.changed, c.changed) << c.name;
        EXPECT_DOUBLE_EQ(plan.value, c.value) << c.name;
    }
}

struct Mixes {
    double echo, reverb, chorus;
};

TEST(EffectMixPlans, BoostPatternGateAndBeatEnvelope)
{
    const qint64 t0 = 1'000'000;
    struct Case {
        const char* name;
        Mixes set;
        const char* pattern;
        QList<qint64> taps;
        qint64 length;
        double bpm, confidence;
        qint64 anchor, now;
        Mixes want;
    };
    const Case kCases[] = {
        {"echo 0.28 is heard at 0.28", {0.28, 0, 0}, "", {}, 0, 0, 0, 0, t0, {0.28, 0, 0}},
        {"echo 0.1 is heard at 0.13", {0.1, 0, 0}, "", {}, 0, 0, 0, 0, t0, {0.13, 0, 0}},
        {"each mix is boosted and held to its maximum", {0.2, 0.2, 0.2}, "", {}, 0, 0, 0, 0, t0,
         {0.26, 0.22, 0.2}},
        {"an echo pattern is heard 50 ms after a tap of the second loop", {0.1, 0.1, 0.1}, "echo", {0, 1000},
         4000, 0, 0, 0, t0 + 5050, {0.13, 0.13, 0.13}},
        {"and not 200 ms after it; the others throughout", {0.1, 0.1, 0.1}, "echo", {0, 1000}, 4000, 0, 0, 0,
         t0 + 5200, {0, 0.13, 0.13}},
        {"110 ms is still a hit", {0.1, 0.1, 0.1}, "reverb", {0, 1000}, 4000, 0, 0, 0, t0 + 4890,
         {0.13, 0.13, 0.13}},
        {"a hit on the circle: 50 ms before the loop starts again", {0.1, 0.1, 0.1}, "chorus", {0}, 3000, 0, 0, 0,
         t0 + 2950, {0.13, 0.13, 0.13}},
        {"a chorus pattern between taps silences chorus only", {0.1, 0.1, 0.1}, "chorus", {0, 400, 800}, 3800, 0,
         0, 0, t0 + 3800 + 600, {0.13, 0.13, 0}},
        {"a pattern without taps gates nothing", {0.1, 0.1, 0.1}, "echo", {}, 3000, 0, 0, 0, t0 + 1500,
         {0.13, 0.13, 0.13}},
        {"BPM 120, confidence 0.5, 250 ms after the anchor: 60 %", {0.1, 0.1, 0.1}, "", {}, 0, 120, 0.5, t0,
         t0 + 250, {0.078, 0.078, 0.078}},
        {"on the beat itself: full level", {0.1, 0.1, 0.1}, "", {}, 0, 120, 0.5, t0, t0 + 1000,
         {0.13, 0.13, 0.13}},
        {"BPM 40 is held to a 1200 ms beat", {0.1, 0, 0}, "", {}, 0, 40, 0.5, t0, t0 + 600, {0.078, 0, 0}},
        {"BPM 300 is held to a 300 ms beat", {0.1, 0, 0}, "", {}, 0, 300, 0.5, t0, t0 + 150, {0.078, 0, 0}},
        {"a confidence below 0.25 shapes nothing", {0.1, 0, 0}, "", {}, 0, 120, 0.2, t0, t0 + 250, {0.13, 0, 0}},
        {"before the anchor counts as on it", {0.1, 0, 0}, "", {}, 0, 120, 0.5, t0, t0 - 100, {0.13, 0, 0}},
        {"a hit with a beat: the envelope twice on the others", {0.1, 0.1, 0.1}, "echo", {250}, 3000, 120, 0.5,
         t0, t0 + 250, {0.078, 0.0468, 0.0468}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const EffectMixProjection heard =
            plannedEffectiveEffectMixes(c.set.echo, c.set.reverb, c.set.chorus, QString::fromLatin1(c.pattern), c.taps,
                                        c.length, t0, c.bpm, c.confidence, c.anchor, c.now);
        EXPECT_NEAR(heard.echoMix, c.want.echo, 1e-12);
        EXPECT_NEAR(heard.reverbMix, c.want.reverb, 1e-12);
        EXPECT_NEAR(heard.chorusMix, c.want.chorus, 1e-12);
    }
}

TEST(EffectPatternPlans, NamesTapsAndLoops)
{
    struct Name {
        const char* in;
        const char* want;
    };
    const Name kNames[] = {{"Echo", "echo"}, {"REVERB", "reverb"}, {"chorus", "chorus"}, {"flanger", ""}, {"", ""},
                           {" echo", ""}};
    for (const Name& n : kNames)
        EXPECT_EQ(normalizedEffectPatternName(QString::fromLatin1(n.in)), QString::fromLatin1(n.want)) << n.in;

    const qint64 t = 5'000'000;
    EffectPatternTapPlan taps = plannedEffectPatternTap({}, 0, 7, t);
    EXPECT_EQ(taps.taps, QList<qint64>{0});
    EXPECT_EQ(taps.startedAtMs, t);
    EXPECT_EQ(taps.pulse, 8);
    taps = plannedEffectPatternTap(taps.taps, taps.startedAtMs, taps.pulse, t + 400);
    taps = plannedEffectPatternTap(taps.taps, taps.startedAtMs, taps.pulse, t + 800);
    EXPECT_EQ(taps.taps, (QList<qint64>{0, 400, 800}));
    EXPECT_EQ(taps.startedAtMs, t);
    EXPECT_EQ(taps.lastTapAtMs, t + 800);
    EXPECT_EQ(taps.pulse, 10);

    struct Completion {
        const char* name;
        const char* armed;
        QList<qint64> taps;
        bool valid;
        qint64 length;
    };
    const Completion kCompletions[] = {
        {"taps at 0, 400 and 800 loop in 3800 ms", "echo", {0, 400, 800}, true, 3800},
        {"one tap loops in 3000 ms", "reverb", {0}, true, 3000},
        {"no taps: nothing to loop", "echo", {}, false, 0},
        {"nothing armed", "", {0}, false, 0},
    };
    for (const Completion& c : kCompletions) {
        const EffectPatternCompletionPlan plan = plannedEffectPatternCompletion(QString::fromLatin1(c.armed), c.taps);
        EXPECT_EQ(plan.valid, c.valid) << c.name;
        EXPECT_EQ(plan.lengthMs, c.length) << c.name;
    }

    // The three-tap loop sounds within 110 ms of each tap, on every loop.
    const QList<qint64> offsets{0, 400, 800};
    const auto echoAt = [&](qint64 since) {
        return plannedEffectiveEffectMixes(0.1, 0, 0, u"echo"_s, offsets, 3800, t, 0, 0, 0, t + since).echoMix;
    };
    for (qint64 since : {0, 110, 400, 890, 3800 + 400, 2 * 3800 + 800 - 100})
        EXPECT_NEAR(echoAt(since), 0.13, 1e-12) << since;
    for (qint64 since : {111, 600, 1000, 3000, 3800 + 1200})
        EXPECT_EQ(echoAt(since), 0.0) << since;

    // The recording ends by itself on the first tick 3 s after the last tap.
    EXPECT_FALSE(plannedEffectPatternPlaybackTick(u"echo"_s, t + 800, QString(), 0, 0, 0, t + 3799).finishRecording);
    EXPECT_TRUE(plannedEffectPatternPlaybackTick(u"echo"_s, t + 800, QString(), 0, 0, 0, t + 3800).finishRecording);
}

TEST(EffectBeatPlans, MeterEnergyAndOnsets)
{
    QVariantList bands(15, 0.0);
    for (int band = 3; band < 12; ++band)
        bands[band] = 0.1;
    bands[0] = 1.0; // bass alone does not count
    struct Energy {
        const char* name;
        QVariantList levels;
        double peak, previousLevel;
        double level, energy;
    };
    const Energy kEnergies[] = {
        {"three levels: the peak alone", QVariantList(3, 0.9), 0.5, 0.5, 0.48 * 0.5 + 0.52 * 0.5, 0.16},
        {"a non-finite peak is 0", QVariantList(3, 0.9), kNan, 0.5, 0.24, 0},
        {"a peak above 1 is 1", {}, 4, 0, 0.52, 0.32},
        {"bands 3 to 11: the mean beside the peak", bands, 0.2, 0, 0.52 * 0.4, 0.1},
        {"the level is held to 1", bands, 1, 1, 1, 0.32},
    };
    for (const Energy& c : kEnergies) {
        const EffectBeatMeterEnergy e = plannedEffectBeatMeterEnergy(c.levels, c.peak, c.previousLevel);
        EXPECT_NEAR(e.level, c.level, 1e-12) << c.name;
        EXPECT_NEAR(e.energy, c.energy, 1e-12) << c.name;
    }

    struct Onset {
        const char* name;
        double energy, fast, slow, previous;
        qint64 lastOnset, now;
        double wantFast, wantSlow;
        bool onset;
    };
    const Onset kOnsets[] = {
        {"the first energy starts both envelopes, no onset", 0.2, 0, 0, 0, 0, 1000, 0.2, 0.2, false},
        {"a jump over a quiet past is an onset", 0.5, 0.05, 0.05, 0.05, 0, 1000, 0.28 * 0.5 + 0.72 * 0.05,
         0.965 * 0.05 + 0.035 * 0.5, true},
        {"too soon after the last onset", 0.5, 0.05, 0.05, 0.05, 800, 1059, 0.176, 0.06575, false},
        {"260 ms after it", 0.5, 0.05, 0.05, 0.05, 800, 1060, 0.176, 0.06575, true},
        {"too quiet", 0.03, 0.001, 0.001, 0.001, 0, 1000, 0.28 * 0.03 + 0.72 * 0.001, 0.965 * 0.001 + 0.035 * 0.03,
         false},
        {"not above the previous energy", 0.5, 0.05, 0.05, 0.48, 0, 1000, 0.176, 0.06575, false},
        {"a slow envelope below 0.01 holds onsets back", 0.2, 0.001, 0.001, 0.001, 0, 1000, 0.28 * 0.2 + 0.72 * 0.001,
         0.965 * 0.001 + 0.035 * 0.2, false},
    };
    for (const Onset& c : kOnsets) {
        const EffectBeatOnsetPlan plan = plannedEffectBeatOnset(c.energy, c.fast, c.slow, c.previous, c.lastOnset, c.now);
        EXPECT_NEAR(plan.fastEnergy, c.wantFast, 1e-12) << c.name;
        EXPECT_NEAR(plan.slowEnergy, c.wantSlow, 1e-12) << c.name;
        EXPECT_EQ(plan.previousEnergy, c.energy) << c.name;
        EXPECT_EQ(plan.onset, c.onset) << c.name;
    }

    struct NoOnset {
        const char* name;
        qint64 lastOnset, now;
        double confidence, level;
        double wantConfidence;
        bool clear, source, emits;
    };
    const NoOnset kNoOnsets[] = {
        {"3 s without an onset: the confidence falls by 0.04", 1000, 4001, 0.5, 0.3, 0.46, false, false, true},
        {"falling to 0.05 or less clears the beat", 1000, 4001, 0.09, 0.3, 0.05, true, false, false},
        {"a recent onset keeps it, a lit light names the deck", 1000, 3000, 0.5, 0.3, 0.5, false, true, true},
        {"a dark light says nothing", 1000, 3000, 0.5, 0, 0.5, false, false, false},
        {"no onset ever: the light only", 0, 9000, 0, 0.2, 0, false, true, true},
    };
    for (const NoOnset& c : kNoOnsets) {
        const EffectBeatNoOnsetPlan plan = plannedEffectBeatNoOnset(c.lastOnset, c.now, c.confidence, c.level);
        EXPECT_NEAR(plan.confidence, c.wantConfidence, 1e-12) << c.name;
        EXPECT_EQ(plan.clearBeat, c.clear) << c.name;
        EXPECT_EQ(plan.setSource, c.source) << c.name;
        EXPECT_EQ(plan.emitChange, c.emits) << c.name;
    }
}

TEST(EffectBeatPlans, IntervalsTempoAndClearing)
{
    struct Interval {
        double ms;
        double bpm;
    };
    const Interval kIntervals[] = {{250, 0}, {299, 0}, {300, 100}, {500, 120}, {1000, 120}, {310, 60000.0 / 620},
                                   {1200, 100}, {1201, 0}, {kNan, 0}};
    for (const Interval& c : kIntervals)
        EXPECT_NEAR(normalizedEffectBeatBpmForInterval(c.ms), c.bpm, 1e-9) << c.ms;
    EXPECT_NEAR(normalizedEffectBeatBpmForInterval(310), 96.774, 1e-3);

    struct Projection {
        const char* name;
        QList<double> values;
        double previous;
        bool valid;
        double bpm, confidence;
    };
    const Projection kProjections[] = {
        {"one value is not enough", {120}, 0, false, 0, 0},
        {"120, 121, 119: median 120, confidence about 0.922", {120, 121, 119}, 0, true, 120,
         0.2 + 0.75 * (1 - (2.0 / 3) / 18)},
        {"a previous tempo moves only 35 % of the way", {120, 121, 119}, 100, true, 107,
         0.2 + 0.75 * (1 - (2.0 / 3) / 18)},
        {"all the same: 0.95", {100, 100}, 0, true, 100, 0.95},
        {"a wide spread: 0.2", {70, 180}, 0, true, 180, 0.2},
    };
    for (const Projection& c : kProjections) {
        const EffectBeatTempoProjection p = plannedEffectBeatTempoProjection(c.values, c.previous);
        EXPECT_EQ(p.valid, c.valid) << c.name;
        EXPECT_NEAR(p.bpm, c.bpm, 1e-9) << c.name;
        EXPECT_NEAR(p.confidence, c.confidence, 1e-9) << c.name;
    }
    EXPECT_NEAR(plannedEffectBeatTempoProjection({120, 121, 119}, 0).confidence, 0.922, 5e-4);
    EXPECT_EQ(plannedEarlyEffectBeatConfidence(0.05), 0.15);
    EXPECT_EQ(plannedEarlyEffectBeatConfidence(0.6), 0.6);

    EffectBeatDetection known;
    known.bpm = 120;
    known.source = u"Deck A"_s;
    known.onsets = {1, 2};
    const EffectBeatClearPlan cleared = plannedEffectBeatClear(known);
    EXPECT_TRUE(cleared.emitsChange);
    EXPECT_EQ(cleared.detection.bpm, 0.0);
    EXPECT_TRUE(cleared.detection.onsets.isEmpty());
    EXPECT_TRUE(cleared.detection.source.isEmpty());
    EXPECT_FALSE(plannedEffectBeatClearEmitsChange(EffectBeatDetection{}));
    EffectBeatDetection metered;
    metered.meterUpdatedAtMs = 5;
    EXPECT_TRUE(plannedEffectBeatClearEmitsChange(metered));
}

TEST(EffectBeatPlans, TapTempo)
{
    const auto tapAll = [](const QList<qint64>& times, double confidence) {
        EffectTapTempoPlan plan;
        plan.confidence = confidence;
        for (qint64 t : times)
            plan = plannedEffectTapTempo(plan.taps, t, plan.confidence);
        return plan;
    };
    struct Case {
        const char* name;
        QList<qint64> times;
        double confidence;
        qsizetype taps;
        bool valid;
        double interval, bpm, beatsPerSecond, wantConfidence;
    };
    const Case kCases[] = {
        {"taps at 0, 500, 1000, 1500: 120 BPM", {10'000, 10'500, 11'000, 11'500}, 0, 4, true, 500, 120, 2, 1},
        {"one tap is no tempo yet", {10'000}, 0.1, 1, false, 0, 0, 0, 0.35},
        {"a tap 3 s after the last starts a new series", {10'000, 10'500, 13'500}, 0.6, 1, false, 0, 0, 0, 1},
        {"2.5 s apart still count", {10'000, 12'500}, 0, 2, false, 2500, 0, 0, 0.35},
        {"taps 100 ms apart are not valid", {10'000, 10'100, 10'200}, 0, 3, false, 100, 0, 0, 0.35},
        {"a ninth tap drops the oldest", {10'000, 10'400, 10'800, 11'200, 11'600, 12'000, 12'400, 12'800, 14'000}, 0,
         8, true, 3600.0 / 7, 60000.0 / (3600.0 / 7), 1000.0 / (3600.0 / 7), 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const EffectTapTempoPlan plan = tapAll(c.times, c.confidence);
        EXPECT_EQ(plan.taps.size(), c.taps);
        EXPECT_EQ(plan.taps.last(), c.times.last());
        EXPECT_EQ(plan.valid, c.valid);
        EXPECT_NEAR(plan.intervalMs, c.interval, 1e-9);
        EXPECT_NEAR(plan.bpm, c.bpm, 1e-9);
        EXPECT_NEAR(plan.beatsPerSecond, c.beatsPerSecond, 1e-9);
        EXPECT_NEAR(plan.confidence, c.wantConfidence, 1e-12);
    }

    const EffectTapOverridePlan start = plannedEffectTapOverrideStart(4, 777);
    EXPECT_TRUE(start.active);
    EXPECT_EQ(start.beatBpm, 0.0);
    EXPECT_EQ(start.confidence, 0.35);
    EXPECT_EQ(start.source, u"Tap"_s);
    EXPECT_EQ(start.anchorAtMs, 777);
    EXPECT_EQ(start.pulse, 5);
}

} // namespace
} // namespace fenk::qtquick
