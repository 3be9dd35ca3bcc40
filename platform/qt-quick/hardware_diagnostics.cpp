#include "platform/qt-quick/hardware_diagnostics.h"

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

} // namespace fenk::qtquick
