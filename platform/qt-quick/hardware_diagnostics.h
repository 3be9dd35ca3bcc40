#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

namespace fenk::qtquick {

// One named timing: every measurement in milliseconds, unrounded.
struct FenkTimingMetricRow {
    QString name;
    quint64 count = 0;
    double total = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    double last = 0.0;
    // From the latest measurement that had one, at most 240 UTF-16 code units.
    QString detail;
};

struct FenkTimingMetricUpdate {
    bool recorded = false;
    FenkTimingMetricRow row;
};

struct FenkTimingMetricsResetTransition {
    bool clearMetrics = false;
    bool rebuildDiagnostics = false;
    QString statusText;
};

// Pure; any thread. Folds one measurement into `current`. Nothing is recorded
// while diagnostics are off, nor for an empty name or a value that is negative
// or not finite; the result then holds an empty row.
FenkTimingMetricUpdate recordedTimingMetric(bool enabled, const QString& name, double milliseconds,
                                            const QString& detail, FenkTimingMetricRow current);

// Pure; any thread. One map per row with "name", "count", "average",
// "maximum", "last", "minimum", "total" and "detail", the largest maximum
// first and equal maximums by name.
QVariantList timingMetricRows(const QList<FenkTimingMetricRow>& rows);

// Pure; any thread.
FenkTimingMetricsResetTransition resetTimingMetricsTransition();

} // namespace fenk::qtquick
