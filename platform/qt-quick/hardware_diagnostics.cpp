#include "platform/qt-quick/hardware_diagnostics.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <utility>

namespace fenk::qtquick {
namespace {

// A detail is a short note beside the numbers in the diagnostics panel, not
// a place for whole documents.
constexpr qsizetype kMaxTimingDetailCodeUnits = 240;

} // namespace

FenkTimingMetricUpdate recordedTimingMetric(bool enabled, const QString& name, double milliseconds,
                                            const QString& detail, FenkTimingMetricRow current)
{
    if (!enabled || name.isEmpty() || !std::isfinite(milliseconds) || milliseconds < 0.0)
        return {};
    FenkTimingMetricRow row = std::move(current);
    row.name = name;
    row.count += 1;
    row.total += milliseconds;
    row.minimum = row.count == 1 ? milliseconds : std::min(row.minimum, milliseconds);
    row.maximum = std::max(row.maximum, milliseconds);
    row.last = milliseconds;
    if (!detail.isEmpty())
        row.detail = detail.left(kMaxTimingDetailCodeUnits);
    return {true, std::move(row)};
}

QVariantList timingMetricRows(const QList<FenkTimingMetricRow>& rows)
{
    QList<FenkTimingMetricRow> sorted = rows;
    std::sort(sorted.begin(), sorted.end(), [](const FenkTimingMetricRow& a, const FenkTimingMetricRow& b) {
        if (a.maximum != b.maximum)
            return a.maximum > b.maximum;
        return a.name < b.name;
    });
    QVariantList published;
    published.reserve(sorted.size());
    for (const FenkTimingMetricRow& row : sorted) {
        published.append(QVariantMap{
            {QStringLiteral("name"), row.name},
            {QStringLiteral("count"), QVariant::fromValue<quint64>(row.count)},
            {QStringLiteral("average"), row.count == 0 ? 0.0 : row.total / double(row.count)},
            {QStringLiteral("maximum"), row.maximum},
            {QStringLiteral("last"), row.last},
            {QStringLiteral("minimum"), row.minimum},
            {QStringLiteral("total"), row.total},
            {QStringLiteral("detail"), row.detail},
        });
    }
    return published;
}

FenkTimingMetricsResetTransition resetTimingMetricsTransition()
{
    return {true, true, QStringLiteral("Timing metrics reset")};
}

QList<FenkHardwareDisplay> fenkCurrentHardwareDisplays()
{
    QList<FenkHardwareDisplay> displays;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QScreen* screen = screens.at(i);
        FenkHardwareDisplay display;
        display.index = static_cast<int>(i);
        display.name = screen->name().trimmed();
        if (display.name.isEmpty())
            display.name = QStringLiteral("Monitor %1").arg(i + 1);
        display.primary = screen == primary;
        display.geometry = screen->geometry();
        display.availableGeometry = screen->availableGeometry();
        displays.append(display);
    }
    return displays;
}

QVariantList fenkDisplayRows(const QList<FenkHardwareDisplay>& displays)
{
    QVariantList rows;
    for (const FenkHardwareDisplay& display : displays) {
        rows.append(QVariantMap{
            {QStringLiteral("index"), display.index},
            {QStringLiteral("name"), display.name},
            {QStringLiteral("primary"), display.primary},
            {QStringLiteral("x"), display.geometry.x()},
            {QStringLiteral("y"), display.geometry.y()},
            {QStringLiteral("width"), display.geometry.width()},
            {QStringLiteral("height"), display.geometry.height()},
            {QStringLiteral("availableX"), display.availableGeometry.x()},
            {QStringLiteral("availableY"), display.availableGeometry.y()},
            {QStringLiteral("availableWidth"), display.availableGeometry.width()},
            {QStringLiteral("availableHeight"), display.availableGeometry.height()},
        });
    }
    return rows;
}

QStringList fenkDisplayLabels(const QList<FenkHardwareDisplay>& displays)
{
    QStringList labels;
    for (const FenkHardwareDisplay& display : displays) {
        labels.append(QStringLiteral("[%1] - %2  %3x%4")
                          .arg(display.index + 1)
                          .arg(display.name)
                          .arg(display.geometry.width())
                          .arg(display.geometry.height()));
    }
    return labels;
}

QRect fenkSelectedDisplayAvailableGeometry(int index)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* screen = index >= 0 && index < screens.size() ? screens.at(index) : QGuiApplication::primaryScreen();
    if (!screen)
        return QRect();
    const QRect available = screen->availableGeometry();
    return available.isEmpty() ? screen->geometry() : available;
}

} // namespace fenk::qtquick
