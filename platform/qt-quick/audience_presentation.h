#pragma once

#include <QList>
#include <QString>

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

// Pure; GUI thread. "<title> - <singers>", just the title without singers,
// "Ready for the next singer" without a title.
QString fenkAudienceNowPlayingLine(const QString& title, const QString& singers);

// Pure; GUI thread. A saved display index that no longer exists goes back to
// the first display, not to the last.
int fenkRestoredAudienceScreenIndex(int savedIndex, int screenCount);

} // namespace fenk::qtquick
