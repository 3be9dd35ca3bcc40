#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace fenk::qtquick {

// One upcoming queue entry as the audience screen shows it; the operator
// state builds the list in queue order.
struct FenkAudienceQueueItem {
    int singerId = 0;
    // Who performs the entry: the singer, with duet partners where there are any.
    QString singer;
    QString title;
};

// Pure; GUI thread. "Up next: <singer> - <title>" for the first item ("Singer"
// and "Untitled" stand in for empty texts), "No queued songs" for none.
QString fenkAudienceUpNextLine(const QList<FenkAudienceQueueItem>& items);

// The audience chip of the tonight bar.
struct FenkAudienceReadiness {
    QString value;
    QString state;
    QString target;
    QString fixTarget;
    QString fixLabel;
    bool fixVisible = false;
};

// Pure; GUI thread. Whether the audience sees the show: hidden, on a display
// that went away, on the operator's own display, or on its own screen.
FenkAudienceReadiness fenkAudienceReadiness(bool visible, bool fullscreen, int screenIndex,
                                            const QStringList& screenNames, int screenCount);

// Pure; GUI thread. A saved display index that no longer exists goes back to
// the first display, not to the last.
int fenkRestoredAudienceScreenIndex(int savedIndex, int screenCount);

} // namespace fenk::qtquick
