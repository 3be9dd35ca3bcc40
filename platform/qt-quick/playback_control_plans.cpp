#include "platform/qt-quick/playback_control_plans.h"

#include "core/api/fenk_api.h"

#include <algorithm>
#include <cmath>

namespace fenk::qtquick {
namespace {

// A seek without a known duration may go at most this far: the longest
// media anyone hosts a night with.
constexpr double kUnknownDurationMilliseconds = 86'400'000.0;
constexpr double kRecoveryMovementMilliseconds = 3000.0;
constexpr qint64 kProgressPublishIntervalMs = 100;
// Progress moves below this are not worth a publication.
constexpr double kProgressStep = 0.002;
constexpr double kJogLimitSeconds = 3600.0;
// Keeps the whole seconds of any finite position inside a 64-bit integer.
constexpr double kLargestPositionSeconds = 1e15;
// An armed pattern recording ends after this long without its finish.
constexpr qint64 kPatternRecordingMilliseconds = 2999;
constexpr double kBeatConfidenceFloor = 0.25;

bool isPlayingOrPaused(const QString& status)
{
    return status == QLatin1String("playing") || status == QLatin1String("paused");
}

bool fillerDeckFadingOut(const QString& deckAStatus, const QString& deckBStatus)
{
    return deckAStatus == QLatin1String("fadingOut") || deckBStatus == QLatin1String("fadingOut");
}

QString joggedText(double seconds)
{
    if (seconds < 0)
        return QStringLiteral("Jogged back %1 seconds").arg(static_cast<qint64>(std::floor(-seconds + 0.5)));
    return QStringLiteral("Jogged forward %1 seconds").arg(static_cast<qint64>(std::round(seconds)));
}

} // namespace

PlaybackProgressPlan plannedPlaybackProgress(double position, double duration, double previousPosition,
                                             double previousDuration, double previousProgress,
                                             double recoveryPosition, const QString& playbackStatus,
                                             bool crossfadeEnabled, const QString& fillerDeckAStatus,
                                             const QString& fillerDeckBStatus, qint64 lastPublishedMs, qint64 nowMs)
{
    PlaybackProgressPlan plan;
    plan.recoveryPosition = recoveryPosition;
    plan.publishedAtMs = lastPublishedMs;
    if (!(duration > 0) || !std::isfinite(duration) || !std::isfinite(position)) {
        plan.position = std::isfinite(position) && position > 0 ? position : 0.0;
        plan.changed = plan.position != previousPosition || previousDuration != 0 || previousProgress != 0;
    } else {
        if (position > 0) {
            plan.position = std::min(position, duration);
            plan.progress = std::min(plan.position / duration, 1.0);
        }
        plan.duration = duration;
        plan.changed = plan.position != previousPosition || plan.duration != previousDuration ||
                       std::abs(plan.progress - previousProgress) >= kProgressStep;
        if (std::abs(plan.position - recoveryPosition) >= kRecoveryMovementMilliseconds) {
            plan.saveRecovery = true;
            plan.recoveryPosition = plan.position;
        }
    }
    if (!plan.changed)
        return plan;
    if (playbackStatus != QLatin1String("playing") || lastPublishedMs < 0 ||
        nowMs - lastPublishedMs >= kProgressPublishIntervalMs) {
        plan.publish = true;
        plan.publishedAtMs = nowMs;
        plan.publishControls = crossfadeEnabled || fillerDeckFadingOut(fillerDeckAStatus, fillerDeckBStatus);
    }
    return plan;
}

PlaybackSeekRequestPlan plannedPlaybackSeekRequest(double position, bool finalPosition, bool timerActive)
{
    PlaybackSeekRequestPlan plan;
    if (!std::isfinite(position))
        return plan;
    plan.accepted = true;
    plan.position = position;
    plan.stopTimer = finalPosition;
    plan.seekNow = finalPosition;
    plan.startTimer = !finalPosition && !timerActive;
    return plan;
}

PlaybackSeekExecutionPlan plannedPlaybackSeekExecution(bool hasMedia, double position, double duration)
{
    PlaybackSeekExecutionPlan plan;
    if (!hasMedia) {
        plan.statusText = QStringLiteral("No loaded song to seek");
        return plan;
    }
    plan.execute = true;
    const double limit = std::isfinite(duration) && duration > 0 ? duration : kUnknownDurationMilliseconds;
    plan.position = !std::isfinite(position) || position < 0 ? 0.0 : std::min(position, limit);
    plan.statusText = QStringLiteral("Playback moved to %1").arg(playbackPositionText(plan.position));
    return plan;
}

QString playbackPositionText(double positionMilliseconds)
{
    const double seconds = std::isfinite(positionMilliseconds) && positionMilliseconds > 0
                               ? std::min(std::floor(positionMilliseconds / 1000.0), kLargestPositionSeconds)
                               : 0.0;
    const auto total = static_cast<qint64>(seconds);
    const qint64 hours = total / 3600;
    const qint64 minutes = total / 60 % 60;
    const qint64 rest = total % 60;
    const QString secondsText = QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(secondsText);
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secondsText);
}

PlaybackJogPlan plannedPlaybackJog(double seconds, double currentPosition)
{
    PlaybackJogPlan plan;
    if (!std::isfinite(seconds)) {
        plan.targetPosition = currentPosition;
        plan.statusText = joggedText(0.0);
        return plan;
    }
    plan.seconds = std::clamp(seconds, -kJogLimitSeconds, kJogLimitSeconds);
    plan.targetPosition = currentPosition + plan.seconds * 1000.0;
    plan.statusText = joggedText(plan.seconds);
    return plan;
}

double plannedEffectiveMusicVolume(double appVolume, double musicVolume, const QString& playbackStatus,
                                   bool crossfade, const QString& deckAStatus, const QString& deckBStatus,
                                   int introSeconds, int outroSeconds, double positionMs, double durationMs,
                                   double elapsedSinceStartMs)
{
    const double base = appVolume * musicVolume;
    if (playbackStatus != QLatin1String("playing"))
        return base;
    const bool fillerFading = fillerDeckFadingOut(deckAStatus, deckBStatus);
    if (!crossfade && !fillerFading)
        return base;

    double factor = 1.0;
    if (!crossfade) {
        // The filler hand-over: the karaoke music rises over its first second.
        factor = std::min(positionMs / 1000.0, 1.0);
        if (elapsedSinceStartMs >= 0)
            factor = std::min(factor, elapsedSinceStartMs / 1000.0);
    } else {
        if (introSeconds > 0) {
            const double window = introSeconds * 1000.0;
            factor = std::min(positionMs / window, 1.0);
            if (elapsedSinceStartMs >= 0)
                factor = std::min(factor, elapsedSinceStartMs / window);
        }
        const double remaining = durationMs - positionMs;
        if (outroSeconds > 0 && durationMs > 0 && remaining < outroSeconds * 1000.0)
            factor = std::min(factor, remaining / (outroSeconds * 1000.0));
    }
    // Also catches a factor that is not a number, which no comparison passes.
    if (!(factor >= 0))
        return 0.0;
    return std::clamp(base * factor, 0.0, 1.0);
}

CrossfadeEnabledChangePlan plannedCrossfadeEnabledChange(bool current, bool requested)
{
    CrossfadeEnabledChangePlan plan;
    plan.changed = current != requested;
    plan.enabled = requested;
    plan.saveSettings = plan.changed;
    plan.statusText = requested ? QStringLiteral("Singer fades enabled") : QStringLiteral("Singer fades disabled");
    return plan;
}

PlaybackFadeSecondsChangePlan plannedPlaybackFadeSecondsChange(int current, int requested)
{
    PlaybackFadeSecondsChangePlan plan;
    plan.seconds = fenk_normalized_fade_seconds(requested);
    plan.changed = plan.seconds != current;
    plan.saveSettings = plan.changed;
    return plan;
}

EffectPatternTickPlan plannedEffectPatternPlaybackTick(const QString& armedPattern, qint64 armedAtMs,
                                                       const QString& activePattern, double beatBpm,
                                                       double beatConfidence, qint64 lastBeatMs, qint64 nowMs)
{
    EffectPatternTickPlan plan;
    plan.finishRecording =
        armedAtMs != 0 && !armedPattern.isEmpty() && nowMs - armedAtMs > kPatternRecordingMilliseconds;
    const bool beatKnown = beatBpm > 0 && beatConfidence >= kBeatConfidenceFloor && lastBeatMs > 0;
    if (!activePattern.isEmpty() || beatKnown)
        plan.applyRouting = true;
    else
        plan.stopTimer = armedPattern.isEmpty();
    return plan;
}

PrimaryPlaybackControlPlan plannedPrimaryPlaybackControl(const QString& status, bool protectionActive,
                                                         const QString& protectionMode, bool armed, bool armedStop,
                                                         bool windowActive)
{
    PrimaryPlaybackControlPlan plan;
    plan.stopsPlayback = isPlayingOrPaused(status);
    if (protectionActive) {
        if (protectionMode == QLatin1String("confirmation")) {
            plan.requestsConfirmation = true;
            plan.message = plan.stopsPlayback ? QStringLiteral("Confirm stopping playback")
                                              : QStringLiteral("Confirm starting playback");
            plan.actionName = plan.stopsPlayback ? QStringLiteral("stop") : QStringLiteral("start");
            return plan;
        }
        if (protectionMode == QLatin1String("doubleClick") &&
            (!armed || armedStop != plan.stopsPlayback || !windowActive)) {
            plan.armsDoubleClick = true;
            plan.message = plan.stopsPlayback ? QStringLiteral("Activate Stop again")
                                              : QStringLiteral("Activate Play again");
            return plan;
        }
    }
    plan.executesNow = true;
    plan.performStop = plan.stopsPlayback;
    plan.performStart = !plan.stopsPlayback;
    return plan;
}

QString playbackSubject(const QString& first, const QString& second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return QStringLiteral("%1 - %2").arg(first, second);
}

QString plannedPrimaryPlaybackButtonTitle(const QString& status, const QString& currentSinger,
                                          const QString& currentTitle, const QString& previewSinger,
                                          const QString& previewTitle, bool armed, bool armedStop)
{
    if (isPlayingOrPaused(status)) {
        const QString subject = playbackSubject(currentSinger, currentTitle);
        if (armed && armedStop)
            return subject.isEmpty() ? QStringLiteral("Stop again") : QStringLiteral("Stop %1 again").arg(subject);
        return subject.isEmpty() ? QStringLiteral("Stop") : QStringLiteral("Stop %1").arg(subject);
    }
    const QString subject = playbackSubject(previewSinger, previewTitle);
    if (armed && !armedStop)
        return subject.isEmpty() ? QStringLiteral("Play again") : QStringLiteral("Start %1 again").arg(subject);
    return subject.isEmpty() ? QStringLiteral("Load next") : QStringLiteral("Start %1").arg(subject);
}

QString plannedPrimaryPlaybackConfirmationText(const QString& status, const QString& currentSinger,
                                               const QString& currentTitle, const QString& previewSinger,
                                               const QString& previewTitle)
{
    if (isPlayingOrPaused(status)) {
        const QString subject = playbackSubject(currentSinger, currentTitle);
        return subject.isEmpty() ? QStringLiteral("Stop the current performance?")
                                 : QStringLiteral("Stop %1?").arg(subject);
    }
    const QString subject = playbackSubject(previewSinger, previewTitle);
    return subject.isEmpty() ? QStringLiteral("Load and start the next eligible singer?")
                             : QStringLiteral("Start %1?").arg(subject);
}

} // namespace fenk::qtquick
