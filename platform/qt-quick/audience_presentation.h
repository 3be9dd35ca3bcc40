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
// Pure; GUI thread. "<title> - <singers>", just the title without singers,
// "Ready for the next singer" without a title.
QString fenkAudienceNowPlayingLine(const QString& title, const QString& singers);

// The most singer lyric colours a list holds.
inline constexpr int kFenkSingerLyricColorLimit = 5;

// Pure; any thread. The five standard singer lyric colours, in the order
// the parts of a song take them: sky blue, orange, green, vermilion, purple.
QStringList fenkDefaultSingerLyricColors();

// Pure; any thread. The first five colours, each trimmed and upper-cased
// when it is "#RRGGBB", else the standard colour of its position.
QStringList fenkNormalizedSingerLyricColors(const QStringList& colors);

// Pure; GUI thread. A saved display index that no longer exists goes back to
// the first display, not to the last.
int fenkRestoredAudienceScreenIndex(int savedIndex, int screenCount);

// Pure; any thread. The surface of inputs and wells: the canvas mixed 18 %
// toward black on a light look ("light", or "system" over a canvas whose
// relative luminance is at least 0.179), else 18 % toward white; upper-case
// "#RRGGBB".
QString fenkSunkenSurfaceColor(const QString& canvas, const QString& appearanceMode);

// Pure; any thread. The WCAG contrast ratio of two colours, 1 to 21.
double fenkContrastRatio(const QString& foreground, const QString& background);

// Pure; any thread. Black, or white when white contrasts strictly more with
// `background`.
QString fenkSurfaceTextColor(const QString& background);

// Pure; any thread. `preferred` when it reaches `minimum` (clamped to 1 to
// 21) against `background`; else the first colour mixed 1 %, 2 %, ... 100 %
// from it toward black, then toward white, that does; else the best ratio
// seen. Lower-case "#rrggbb".
QString fenkContrastColor(const QString& preferred, const QString& background, double minimum);

// The least contrast operator text keeps against every surface it may stand on.
inline constexpr double kFenkThemeTextContrast = 5.15;

// Pure; any thread. As fenkContrastColor() with kFenkThemeTextContrast,
// counting the worst ratio against the four surfaces of the operator
// palette at once, so one colour reads on each of them.
QString fenkThemeTextColor(const QString& preferred, const QString& canvas, const QString& surface,
                           const QString& raised, const QString& selection);

} // namespace fenk::qtquick
