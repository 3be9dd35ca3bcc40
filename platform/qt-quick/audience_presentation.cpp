#include "platform/qt-quick/audience_presentation.h"

#include "platform/qt-quick/interface_settings_normalizers.h"

#include <QColor>
#include <QList>

#include <algorithm>
#include <cmath>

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

QStringList fenkDefaultSingerLyricColors()
{
    return {QStringLiteral("#56B4E9"), QStringLiteral("#E69F00"), QStringLiteral("#009E73"), QStringLiteral("#D55E00"),
            QStringLiteral("#CC79A7")};
}

QStringList fenkNormalizedSingerLyricColors(const QStringList& colors)
{
    const QStringList standard = fenkDefaultSingerLyricColors();
    const qsizetype count = std::min<qsizetype>(colors.size(), kFenkSingerLyricColorLimit);
    QStringList normalized;
    normalized.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        normalized.append(normalizedHexColor(colors.at(i), standard.at(i)));
    return normalized;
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

namespace {

double relativeLuminance(const QColor& color)
{
    const double channels[3] = {color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0};
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    double luminance = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double value = channels[i];
        luminance += weights[i] * (value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4));
    }
    return luminance;
}

double contrastRatioOf(const QColor& a, const QColor& b)
{
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// Each channel moved `amount` (0 to 1) of the way toward `target`, rounded.
QColor mixedToward(const QColor& color, int target, double amount)
{
    const auto mix = [&](int value) { return static_cast<int>(std::lround(value + (target - value) * amount)); };
    return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

} // namespace

QString fenkSunkenSurfaceColor(const QString& canvas, const QString& appearanceMode)
{
    const QColor color(canvas);
    const bool light = appearanceMode == QLatin1String("light") ||
                       (appearanceMode == QLatin1String("system") && relativeLuminance(color) >= 0.179);
    return mixedToward(color, light ? 0 : 255, 0.18).name(QColor::HexRgb).toUpper();
}

double fenkContrastRatio(const QString& foreground, const QString& background)
{
    return contrastRatioOf(QColor(foreground), QColor(background));
}

QString fenkSurfaceTextColor(const QString& background)
{
    const QColor surface(background);
    return contrastRatioOf(Qt::white, surface) > contrastRatioOf(Qt::black, surface) ? QStringLiteral("#FFFFFF")
                                                                                     : QStringLiteral("#000000");
}

namespace {

// The smallest ratio of `color` against any of `surfaces`: text that stands
// on each of them must be legible on the worst one.
double worstContrastRatio(const QColor& color, const QList<QColor>& surfaces)
{
    double worst = 21.0;
    for (const QColor& surface : surfaces)
        worst = std::min(worst, contrastRatioOf(color, surface));
    return worst;
}

QString contrastColorAgainst(const QString& preferred, const QList<QColor>& surfaces, double minimum)
{
    const double wanted = std::clamp(minimum, 1.0, 21.0);
    const QColor start(preferred);
    QColor best = start;
    double bestRatio = worstContrastRatio(start, surfaces);
    if (bestRatio >= wanted)
        return start.name(QColor::HexRgb);
    for (int percent = 1; percent <= 100; ++percent) {
        for (const int target : {0, 255}) {
            const QColor candidate = mixedToward(start, target, percent / 100.0);
            const double ratio = worstContrastRatio(candidate, surfaces);
            if (ratio >= wanted)
                return candidate.name(QColor::HexRgb);
            if (ratio > bestRatio) {
                best = candidate;
                bestRatio = ratio;
            }
        }
    }
    return best.name(QColor::HexRgb);
}

} // namespace

QString fenkContrastColor(const QString& preferred, const QString& background, double minimum)
{
    return contrastColorAgainst(preferred, {QColor(background)}, minimum);
}

QString fenkThemeTextColor(const QString& preferred, const QString& canvas, const QString& surface,
                           const QString& raised, const QString& selection)
{
    return contrastColorAgainst(preferred, {QColor(canvas), QColor(surface), QColor(raised), QColor(selection)},
                                kFenkThemeTextContrast);
}

} // namespace fenk::qtquick
