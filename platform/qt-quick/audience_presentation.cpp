#include "platform/qt-quick/audience_presentation.h"

namespace fenk::qtquick {

QString fenkAudienceUpNextLine(const QList<FenkAudienceQueueItem>& items)
{
    if (items.isEmpty())
        return QStringLiteral("No queued songs");
    const FenkAudienceQueueItem& next = items.constFirst();
    const QString singer = next.singer.isEmpty() ? QStringLiteral("Singer") : next.singer;
    const QString title = next.title.isEmpty() ? QStringLiteral("Untitled") : next.title;
    // Both texts in one pass: names come from singers' phones, and a "%1" in
    // one of them must not be taken for the title's place.
    return QStringLiteral("Up next: %1 - %2").arg(singer, title);
}

QString fenkAudienceNowPlayingLine(const QString& title, const QString& singers)
{
    if (title.isEmpty())
        return QStringLiteral("Ready for the next singer");
    // Joined, not filled in turn: a "%1" in a title must not take the singers.
    return singers.isEmpty() ? title : title + QStringLiteral(" - ") + singers;
}

int fenkRestoredAudienceScreenIndex(int savedIndex, int screenCount)
{
    return savedIndex >= 0 && savedIndex < screenCount ? savedIndex : 0;
}

} // namespace fenk::qtquick
