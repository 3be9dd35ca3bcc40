#pragma once

#include <QList>
#include <QRect>
#include <QStringList>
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

// One monitor as the hardware registry lists it, in the order of the
// application's screen list.
struct FenkHardwareDisplay {
    int index = 0;
    // The screen's own name, or "Monitor <n>" counting from 1 when it has none.
    QString name;
    bool primary = false;
    QRect geometry;
    QRect availableGeometry;
};

// GUI thread only. The screens the application knows now.
QList<FenkHardwareDisplay> fenkCurrentHardwareDisplays();

// Pure; any thread. One map per display with "index", "name", "primary",
// "x", "y", "width", "height" (the full geometry) and "availableX",
// "availableY", "availableWidth", "availableHeight".
QVariantList fenkDisplayRows(const QList<FenkHardwareDisplay>& displays);

// Pure; any thread. "[<n>] - <name>  <width>x<height>" per display, n counting from 1.
QStringList fenkDisplayLabels(const QList<FenkHardwareDisplay>& displays);

// GUI thread only. The available geometry of the screen at `index`, of the
// primary screen when the index is out of range, the full geometry when the
// available one is empty, and an empty rectangle without a screen.
QRect fenkSelectedDisplayAvailableGeometry(int index);

} // namespace fenk::qtquick
