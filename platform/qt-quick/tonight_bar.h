#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace fenk::qtquick {

// Everything the tonight bar shows, read from the operator state at the
// moment of the read.
struct FenkTonightBarInputs {
    QString profileName;
    QString activeDJVenueName;
    int songCount = 0;
    bool mediaIndexing = false;
    QString mediaIndexProgressText;
    bool mediaPreflightInProgress = false;
    int mediaPreflightIssueCount = 0;
    int activeMediaFolderSourceCount = 0;
    QString audioOutputDeviceName;
    // 0 to 1.
    double appVolume = 0.0;
    bool audienceVisible = false;
    bool audienceFullscreen = false;
    int audienceScreenIndex = -1;
    QStringList audienceScreenNames;
    int screenCount = 0;
    bool remoteQueueEnabled = false;
    QString recoveryStatus;
    QString currentTitle;
    QString currentSinger;
    QString playbackStatus;
    int selectedSingerIndex = -1;
    bool selectedSingerReadyForPlayback = false;
    QString selectedSingerPreviewSinger;
};

// Pure; GUI thread. The eight readiness chips, always in the order identity,
// library, media, audio, audience, remote, recovery, next; each a map of
// "id", "label", "value", "state", "target", "fixTarget", "fixLabel" and
// "fixVisible".
QVariantList tonightBarProjection(const FenkTonightBarInputs& in);

} // namespace fenk::qtquick
