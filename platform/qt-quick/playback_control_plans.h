#pragma once

// Pure rules of the karaoke transport's controls: progress reports, seeking,
// scrubbing and jogging, the playback adjustments and singer fades, and the
// primary playback button with its start/stop protection. Any thread.

#include <QString>
#include <QtGlobal>

namespace fenk::qtquick {

// ---- Progress, seek and jog

struct PlaybackProgressPlan {
    double position = 0.0;
    double duration = 0.0;
    // 0..1
    double progress = 0.0;
    double recoveryPosition = 0.0;
    qint64 publishedAtMs = -1;
    bool changed = false;
    bool saveRecovery = false;
    bool publish = false;
    bool publishControls = false;
};

// One report of the media player (positions and durations in ms). A position
// past the end is held at the duration; without a finite duration above 0,
// or with a position that is not finite, duration and progress are 0. The
// recovery position follows after 3 s of movement; while "playing" a change
// is published at most every 100 ms, otherwise at once. The controls are
// published too when singer fades are on or a filler deck is "fadingOut",
// because the faded music volume moves with the position.
PlaybackProgressPlan plannedPlaybackProgress(double position, double duration, double previousPosition,
                                             double previousDuration, double previousProgress,
                                             double recoveryPosition, const QString& playbackStatus,
                                             bool crossfadeEnabled, const QString& fillerDeckAStatus,
                                             const QString& fillerDeckBStatus, qint64 lastPublishedMs, qint64 nowMs);

struct PlaybackSeekRequestPlan {
    bool accepted = false;
    double position = 0.0;
    bool stopTimer = false;
    bool seekNow = false;
    bool startTimer = false;
};

// One scrub position: a position that is not finite is refused; the final
// one seeks at once; the first of a drag starts the 40 ms timer.
PlaybackSeekRequestPlan plannedPlaybackSeekRequest(double position, bool finalPosition, bool timerActive);

struct PlaybackSeekExecutionPlan {
    bool execute = false;
    double position = 0.0;
    QString statusText;
};

// Without media nothing moves ("No loaded song to seek"). A duration that is
// not finite or not above 0 counts as 24 hours; a position that is not finite
// or negative is 0, one past the duration is the duration.
PlaybackSeekExecutionPlan plannedPlaybackSeekExecution(bool hasMedia, double position, double duration);

// "m:ss" below one hour, "h:mm:ss" from one hour on; whole seconds, rounded
// down. A position that is not finite or negative reads "0:00".
QString playbackPositionText(double positionMilliseconds);

struct PlaybackJogPlan {
    // The requested seconds held to -3600..3600; 0 when not finite.
    double seconds = 0.0;
    double targetPosition = 0.0;
    QString statusText;
};

PlaybackJogPlan plannedPlaybackJog(double seconds, double currentPosition);

// ---- Playback adjustments and singer fades

// The volume the main audio route plays at: app x music volume, faded in
// over the intro and out over the outro while singer fades are on, or in
// over the first second while a filler deck fades out; unfaded unless
// "playing". `elapsedSinceStartMs` is -1 when the start time is unknown.
double plannedEffectiveMusicVolume(double appVolume, double musicVolume, const QString& playbackStatus,
                                   bool crossfade, const QString& deckAStatus, const QString& deckBStatus,
                                   int introSeconds, int outroSeconds, double positionMs, double durationMs,
                                   double elapsedSinceStartMs);

struct CrossfadeEnabledChangePlan {
    bool changed = false;
    bool enabled = false;
    bool saveSettings = false;
    QString statusText;
};

CrossfadeEnabledChangePlan plannedCrossfadeEnabledChange(bool current, bool requested);

struct PlaybackFadeSecondsChangePlan {
    bool changed = false;
    int seconds = 0;
    bool saveSettings = false;
};

// Held to 0..30 s.
PlaybackFadeSecondsChangePlan plannedPlaybackFadeSecondsChange(int current, int requested);

struct EffectPatternTickPlan {
    bool finishRecording = false;
    bool applyRouting = false;
    bool stopTimer = false;
};

// One tick of the 25 ms effect-pattern timer: an armed recording ends after
// 3 s; the routing follows an active pattern or a known beat; with neither
// and nothing armed the timer stops.
EffectPatternTickPlan plannedEffectPatternPlaybackTick(const QString& armedPattern, qint64 armedAtMs,
                                                       const QString& activePattern, double beatBpm,
                                                       double beatConfidence, qint64 lastBeatMs, qint64 nowMs);

// ---- The primary playback control

struct PrimaryPlaybackControlPlan {
    // The press acts as Stop: the status is "playing" or "paused".
    bool stopsPlayback = false;
    bool armsDoubleClick = false;
    bool executesNow = false;
    bool requestsConfirmation = false;
    bool performStop = false;
    bool performStart = false;
    // "stop" or "start" for the confirmation signal.
    QString actionName;
    QString message;
};

// What one press does. Protection applies only while `protectionActive`
// (safety mode): "confirmation" asks first; "doubleClick" acts on a second
// press of the same action inside the window and otherwise arms.
PrimaryPlaybackControlPlan plannedPrimaryPlaybackControl(const QString& status, bool protectionActive,
                                                         const QString& protectionMode, bool armed, bool armedStop,
                                                         bool windowActive);

// Empty when both are empty; the other one when one is; else "first - second".
QString playbackSubject(const QString& first, const QString& second);

// The button's title: Stop of the current performance while "playing" or
// "paused", otherwise Start of the previewed one ("Load next" without one);
// an armed press of the same action asks for the press again.
QString plannedPrimaryPlaybackButtonTitle(const QString& status, const QString& currentSinger,
                                          const QString& currentTitle, const QString& previewSinger,
                                          const QString& previewTitle, bool armed, bool armedStop);

// The question of the confirmation dialog for the same press.
QString plannedPrimaryPlaybackConfirmationText(const QString& status, const QString& currentSinger,
                                               const QString& currentTitle, const QString& previewSinger,
                                               const QString& previewTitle);

} // namespace fenk::qtquick
