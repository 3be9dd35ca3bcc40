#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/tonight_bar.h"

#include <QGuiApplication>

namespace fenk::qtquick {

QVariantList FenkQtQuickOperatorState::tonightBarRows() const
{
    FenkTonightBarInputs in;
    in.profileName = profileName();
    in.activeDJVenueName = activeDJVenueName();
    in.songCount = songCount();
    in.mediaIndexing = mediaIndexing();
    in.mediaIndexProgressText = mediaIndexProgressText();
    in.mediaPreflightInProgress = mediaPreflightInProgress();
    in.mediaPreflightIssueCount = mediaPreflightIssueCount();
    in.activeMediaFolderSourceCount = activeMediaFolderSourceCount();
    in.audioOutputDeviceName = audioOutputDeviceName();
    in.appVolume = appVolume();
    in.audienceVisible = audienceVisible();
    in.audienceFullscreen = audienceFullscreen();
    in.audienceScreenIndex = audienceScreenIndex();
    in.audienceScreenNames = audienceScreenNames();
    in.screenCount = static_cast<int>(QGuiApplication::screens().size());
    in.remoteQueueEnabled = remoteQueueEnabled();
    in.recoveryStatus = recoveryStatus();
    in.currentTitle = currentTitle();
    in.currentSinger = currentSinger();
    in.playbackStatus = playbackStatus();
    in.selectedSingerIndex = selectedSingerIndex();
    in.selectedSingerReadyForPlayback = selectedSingerReadyForPlayback();
    in.selectedSingerPreviewSinger = selectedSingerPreviewSinger();
    return tonightBarProjection(in);
}

} // namespace fenk::qtquick
