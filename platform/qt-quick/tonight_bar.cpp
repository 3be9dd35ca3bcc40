#include "platform/qt-quick/tonight_bar.h"

#include "platform/qt-quick/audience_presentation.h"

#include <QVariantMap>

#include <cmath>

namespace fenk::qtquick {
namespace {

QVariantMap chip(const QString& id, const QString& label, const QString& value, const QString& state,
                 const QString& target, const QString& fixTarget, const QString& fixLabel, bool fixVisible)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("label"), label},
            {QStringLiteral("value"), value},
            {QStringLiteral("state"), state},
            {QStringLiteral("target"), target},
            {QStringLiteral("fixTarget"), fixTarget},
            {QStringLiteral("fixLabel"), fixLabel},
            {QStringLiteral("fixVisible"), fixVisible}};
}

QString okOrWarn(bool warn)
{
    return warn ? QStringLiteral("warn") : QStringLiteral("ok");
}

} // namespace

QVariantList tonightBarProjection(const FenkTonightBarInputs& in)
{
    QVariantList rows;
    rows.reserve(8);

    const bool noProfile = in.profileName.isEmpty();
    QString identity = noProfile ? QStringLiteral("No profile") : in.profileName;
    if (!noProfile && !in.activeDJVenueName.isEmpty())
        identity += QStringLiteral(" / ") + in.activeDJVenueName;
    const QString profiles = QStringLiteral("profiles");
    rows.append(chip(QStringLiteral("identity"), QStringLiteral("Tonight"), identity, okOrWarn(noProfile), profiles,
                     profiles, QStringLiteral("Fix"), noProfile));

    const bool noSongs = in.songCount < 1;
    const QString libraryTarget = noSongs ? QStringLiteral("media-settings") : QStringLiteral("library");
    rows.append(chip(QStringLiteral("library"), QStringLiteral("Library"),
                     in.mediaIndexing ? in.mediaIndexProgressText : QStringLiteral("%1 songs").arg(in.songCount),
                     okOrWarn(noSongs), libraryTarget, libraryTarget,
                     noSongs ? QStringLiteral("Add") : QStringLiteral("Open"), noSongs));

    const int issues = in.mediaPreflightIssueCount;
    const QString mediaState = issues >= 1 || noSongs                               ? QStringLiteral("warn")
                               : in.mediaIndexing || in.mediaPreflightInProgress ? QStringLiteral("busy")
                                                                                 : QStringLiteral("ok");
    const QString mediaTarget = issues >= 1 ? QStringLiteral("media-preflight-issues")
                                : noSongs   ? QStringLiteral("media-settings")
                                            : QStringLiteral("media-preflight-run");
    QString mediaValue;
    if (in.mediaIndexing)
        mediaValue = QStringLiteral("Indexing");
    else if (in.mediaPreflightInProgress)
        mediaValue = QStringLiteral("Checking");
    else if (issues >= 1)
        mediaValue = QStringLiteral("%1 issues").arg(issues);
    else if (!noSongs)
        mediaValue = QStringLiteral("Ready");
    else if (in.activeMediaFolderSourceCount >= 1)
        mediaValue = QStringLiteral("No songs");
    else
        mediaValue = QStringLiteral("Needs folder");
    const QString mediaFix = issues >= 1 ? QStringLiteral("Review") : noSongs ? QStringLiteral("Fix") : QStringLiteral("Check");
    rows.append(chip(QStringLiteral("media"), QStringLiteral("Media"), mediaValue, mediaState, mediaTarget, mediaTarget,
                     mediaFix, mediaState != QLatin1String("ok")));

    const bool silent = in.appVolume <= 0.0;
    const QString device = in.audioOutputDeviceName.isEmpty() ? QStringLiteral("System Default") : in.audioOutputDeviceName;
    // std::lround rounds halves away from zero.
    const long percent = std::lround(in.appVolume * 100.0);
    const QString audioTarget = QStringLiteral("audio-settings");
    rows.append(chip(QStringLiteral("audio"), QStringLiteral("Audio"),
                     QStringLiteral("%1 / App %2%").arg(device, QString::number(percent)), okOrWarn(silent), audioTarget,
                     audioTarget, silent ? QStringLiteral("Fix") : QStringLiteral("Set"), silent));

    const FenkAudienceReadiness audience = fenkAudienceReadiness(
        in.audienceVisible, in.audienceFullscreen, in.audienceScreenIndex, in.audienceScreenNames, in.screenCount);
    rows.append(chip(QStringLiteral("audience"), QStringLiteral("Audience"), audience.value, audience.state,
                     audience.target, audience.fixTarget, audience.fixLabel, audience.fixVisible));

    const QString remoteTarget = in.remoteQueueEnabled ? QStringLiteral("remote-queue") : QStringLiteral("remote-settings");
    rows.append(chip(QStringLiteral("remote"), QStringLiteral("Remote"),
                     in.remoteQueueEnabled ? QStringLiteral("Live") : QStringLiteral("Closed"),
                     in.remoteQueueEnabled ? QStringLiteral("ok") : QStringLiteral("neutral"), remoteTarget, remoteTarget,
                     in.remoteQueueEnabled ? QStringLiteral("Open") : QStringLiteral("Set"), false));

    const QString recoveryTarget = QStringLiteral("recovery-sessions");
    rows.append(chip(QStringLiteral("recovery"), QStringLiteral("Recovery"),
                     in.recoveryStatus.isEmpty() ? QStringLiteral("Ready") : in.recoveryStatus, QStringLiteral("ok"),
                     recoveryTarget, recoveryTarget, QStringLiteral("Open"), false));

    const bool loaded = !in.currentTitle.isEmpty();
    const bool ready = in.selectedSingerReadyForPlayback;
    const bool noSinger = in.selectedSingerIndex < 0;
    QString nextValue;
    if (loaded)
        nextValue = in.currentSinger + QStringLiteral(" - ") + in.playbackStatus;
    else if (ready)
        nextValue = in.selectedSingerPreviewSinger + QStringLiteral(" ready");
    else
        nextValue = noSinger ? QStringLiteral("Choose singer") : QStringLiteral("Choose song");
    const QString nextTarget = loaded || ready ? QStringLiteral("queue")
                               : noSinger      ? QStringLiteral("add-singer")
                                               : QStringLiteral("search");
    const QString nextFix = loaded || ready ? QStringLiteral("Queue") : noSinger ? QStringLiteral("Singer") : QStringLiteral("Song");
    rows.append(chip(QStringLiteral("next"), QStringLiteral("Next"), nextValue,
                     loaded || ready ? QStringLiteral("ok") : QStringLiteral("neutral"), nextTarget, nextTarget, nextFix,
                     nextTarget != QLatin1String("queue")));
    return rows;
}

} // namespace fenk::qtquick
