#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

namespace fenk::qtquick {

// ---- Beat detection from a filler deck's meters

// What detection knows of the beat. Times in ms since the epoch, 0 = none.
struct EffectBeatDetection {
    double bpm = 0.0;
    double confidence = 0.0;
    // The beat light, 0..1.
    double level = 0.0;
    // "Tap", "Deck A", "Deck B" or empty.
    QString source;
    // The newest onsets, at most 10.
    QList<qint64> onsets;
    double fastEnergy = 0.0;
    double slowEnergy = 0.0;
    double previousEnergy = 0.0;
    // The last onset or tap, from which beats are counted.
    qint64 anchorAtMs = 0;
    qint64 meterUpdatedAtMs = 0;
};

struct EffectBeatMeterEnergy {
    double level = 0.0;
    double energy = 0.0;
};

// Pure; any thread. The energy of one meter update (the deck's band levels
// and peak) and the beat light that follows it: with more than 3 bands the
// mean of bands 3..11 counts beside the peak, so bass and air do not trigger
// onsets.
EffectBeatMeterEnergy plannedEffectBeatMeterEnergy(const QVariantList& levels, double peak, double previousLevel);

struct EffectBeatOnsetPlan {
    double fastEnergy = 0.0;
    double slowEnergy = 0.0;
    double previousEnergy = 0.0;
    bool onset = false;
};

// Pure; any thread. Folds the energy into the fast and slow envelopes; an
// onset is a jump of the fast envelope well above the slow one, at least
// 260 ms after the last onset (0 for none).
EffectBeatOnsetPlan plannedEffectBeatOnset(double energy, double fastEnergy, double slowEnergy, double previousEnergy,
                                           qint64 lastOnsetMs, qint64 nowMs);

struct EffectBeatNoOnsetPlan {
    double confidence = 0.0;
    // The confidence decayed to 0.05 or less: forget the beat.
    bool clearBeat = false;
    bool setSource = false;
    bool emitChange = false;
};

// Pure; any thread. Without an onset for more than 3 s the confidence drops
// by 0.04 per update; otherwise a lit beat light names its source.
EffectBeatNoOnsetPlan plannedEffectBeatNoOnset(qint64 lastOnsetMs, qint64 nowMs, double confidence, double level);

// Pure; any thread. The tempo of one interval between onsets, folded into
// 70..180 BPM by halving and doubling; 0 outside 300..1200 ms.
double normalizedEffectBeatBpmForInterval(double intervalMs);

struct EffectBeatTempoProjection {
    bool valid = false;
    double bpm = 0.0;
    double confidence = 0.0;
};

// Pure; any thread. The median of the interval tempos, moved only part of
// the way from a previous tempo; the confidence falls with their spread.
EffectBeatTempoProjection plannedEffectBeatTempoProjection(const QList<double>& bpmValues, double previousBpm);

// Pure; any thread. The confidence shown after the first onsets.
double plannedEarlyEffectBeatConfidence(double confidence);

struct EffectBeatClearPlan {
    EffectBeatDetection detection;
    bool emitsChange = false;
};

// Pure; any thread. Everything detection knows, forgotten; a change only
// when something was known.
EffectBeatClearPlan plannedEffectBeatClear(const EffectBeatDetection& current);
bool plannedEffectBeatClearEmitsChange(const EffectBeatDetection& current);

// ---- Tap tempo

struct EffectTapTempoPlan {
    // The newest taps, at most 8.
    QList<qint64> taps;
    double confidence = 0.0;
    bool valid = false;
    double intervalMs = 0.0;
    double bpm = 0.0;
    double beatsPerSecond = 0.0;
};

// Pure; any thread. One tap at `nowMs`: a pause of more than 2.5 s starts a
// new series; two taps or more give the mean interval, valid at 200..2000 ms.
EffectTapTempoPlan plannedEffectTapTempo(const QList<qint64>& taps, qint64 nowMs, double confidence);

struct EffectTapOverridePlan {
    bool active = true;
    double tapBpm = 0.0;
    double beatBpm = 0.0;
    double confidence = 0.0;
    QString source;
    qint64 anchorAtMs = 0;
    int pulse = 0;
};

// Pure; any thread. The operator takes the beat over from detection.
EffectTapOverridePlan plannedEffectTapOverrideStart(int pulse, qint64 nowMs);

} // namespace fenk::qtquick
