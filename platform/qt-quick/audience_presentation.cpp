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

int fenkRestoredAudienceScreenIndex(int savedIndex, int screenCount)
{
    return savedIndex >= 0 && savedIndex < screenCount ? savedIndex : 0;
}

FenkAudienceReadiness fenkAudienceReadiness(bool visible, bool fullscreen, int screenIndex,
                                            const QStringList& screenNames, int screenCount)
{
    if (!visible) {
        const QString show = QStringLiteral("audience-show");
        return {QStringLiteral("Hidden"), QStringLiteral("warn"), show, show, QStringLiteral("Show"), true};
    }
    const QString mode = fullscreen ? QStringLiteral("Fullscreen") : QStringLiteral("Windowed");
    const QString settings = QStringLiteral("audience-settings");
    if (screenIndex < 0 || screenIndex >= screenCount)
        return {mode + QStringLiteral(" - display missing"), QStringLiteral("warn"), settings, settings,
                QStringLiteral("Set"), true};
    if (screenCount < 2)
        return {mode + QStringLiteral(" fallback"), QStringLiteral("ok"), settings, settings, QStringLiteral("Set"), false};
    if (screenIndex == 0)
        return {mode + QStringLiteral(" - operator display"), QStringLiteral("warn"), settings, settings,
                QStringLiteral("Set"), false};
    const QString name = screenIndex < screenNames.size() ? screenNames.at(screenIndex) : QStringLiteral("Display");
    return {mode + QStringLiteral(" - ") + name, QStringLiteral("ok"), settings, settings, QStringLiteral("Set"), false};
}

} // namespace fenk::qtquick
