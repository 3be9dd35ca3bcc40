#include "platform/qt-quick/hardware_diagnostics.h"

#include <gtest/gtest.h>

#include <limits>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

FenkTimingMetricRow rowOf(const char* name, quint64 count, double total, double minimum, double maximum, double last,
                          const char* detail)
{
    return {QString::fromUtf8(name), count, total, minimum, maximum, last, QString::fromUtf8(detail)};
}

TEST(TimingMetric, OneMeasurementIsFoldedOrIgnored)
{
    const FenkTimingMetricRow kEmpty;
    const FenkTimingMetricRow kSeen = rowOf("Recovery.Write", 2, 10.0, 4.0, 6.0, 6.0, "2 singers, 0 queue");
    struct Case {
        const char* name;
        bool enabled;
        const char* metric;
        double milliseconds;
        const char* detail;
        FenkTimingMetricRow current;
        bool recorded;
        FenkTimingMetricRow want;
    };
    const Case kCases[] = {
        {"first measurement", true, "Recovery.Write", 5.0, "3 singers, 1 queue", kEmpty, true,
         rowOf("Recovery.Write", 1, 5.0, 5.0, 5.0, 5.0, "3 singers, 1 queue")},
        {"zero is recorded", true, "Recovery.Write", 0.0, "", kEmpty, true, rowOf("Recovery.Write", 1, 0.0, 0.0, 0.0, 0.0, "")},
        {"a smaller value lowers the minimum", true, "Recovery.Write", 1.5, "", kSeen, true,
         rowOf("Recovery.Write", 3, 11.5, 1.5, 6.0, 1.5, "2 singers, 0 queue")},
        {"a larger value raises the maximum", true, "Recovery.Write", 9.25, "1 singers, 0 queue", kSeen, true,
         rowOf("Recovery.Write", 3, 19.25, 4.0, 9.25, 9.25, "1 singers, 0 queue")},
        {"an empty detail keeps the previous one", true, "Recovery.Write", 5.0, "", kSeen, true,
         rowOf("Recovery.Write", 3, 15.0, 4.0, 6.0, 5.0, "2 singers, 0 queue")},
        {"diagnostics off", false, "Recovery.Write", 5.0, "x", kSeen, false, kEmpty},
        {"empty name", true, "", 5.0, "x", kEmpty, false, kEmpty},
        {"negative value", true, "Recovery.Write", -0.001, "x", kSeen, false, kEmpty},
        {"infinite value", true, "Recovery.Write", kInf, "x", kSeen, false, kEmpty},
        {"not a number", true, "Recovery.Write", kNaN, "x", kSeen, false, kEmpty},
    };
    for (const Case& c : kCases) {
        const FenkTimingMetricUpdate update =
            recordedTimingMetric(c.enabled, QString::fromUtf8(c.metric), c.milliseconds, QString::fromUtf8(c.detail), c.current);
        ASSERT_EQ(update.recorded, c.recorded) << c.name;
        EXPECT_EQ(update.row.name, c.want.name) << c.name;
        EXPECT_EQ(update.row.count, c.want.count) << c.name;
        EXPECT_DOUBLE_EQ(update.row.total, c.want.total) << c.name;
        EXPECT_DOUBLE_EQ(update.row.minimum, c.want.minimum) << c.name;
        EXPECT_DOUBLE_EQ(update.row.maximum, c.want.maximum) << c.name;
        EXPECT_DOUBLE_EQ(update.row.last, c.want.last) << c.name;
        EXPECT_EQ(update.row.detail, c.want.detail) << c.name;
    }
}

TEST(TimingMetric, DetailIsCutToTwoHundredFortyCodeUnits)
{
    struct Case {
        const char* name;
        QString detail;
        QString want;
    };
    const Case kCases[] = {
        {"240 is kept whole", QString(240, QLatin1Char('a')), QString(240, QLatin1Char('a'))},
        {"241 loses its last", QString(240, QLatin1Char('a')) + QLatin1Char('b'), QString(240, QLatin1Char('a'))},
        {"300 keeps the first 240", QString(240, QLatin1Char('c')) + QString(60, QLatin1Char('d')), QString(240, QLatin1Char('c'))},
    };
    for (const Case& c : kCases) {
        const FenkTimingMetricUpdate update = recordedTimingMetric(true, QStringLiteral("Library.PageQuery"), 1.0, c.detail, {});
        EXPECT_EQ(update.row.detail, c.want) << c.name;
    }
}

TEST(TimingMetric, MeasurementsUnderOneName)
{
    FenkTimingMetricRow row;
    const struct {
        double milliseconds;
        const char* detail;
    } kSteps[] = {{5.0, "first"}, {3.0, ""}, {8.0, ""}};
    for (const auto& step : kSteps) {
        const FenkTimingMetricUpdate update =
            recordedTimingMetric(true, QStringLiteral("Refresh.OwnerThread"), step.milliseconds, QString::fromUtf8(step.detail), row);
        ASSERT_TRUE(update.recorded);
        row = update.row;
    }
    const QVariantList rows = timingMetricRows({row});
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap published = rows.first().toMap();
    EXPECT_EQ(published.size(), 8);
    EXPECT_EQ(published.value(u"name"_s).toString(), QStringLiteral("Refresh.OwnerThread"));
    EXPECT_EQ(published.value(u"count"_s).typeId(), QMetaType::ULongLong);
    EXPECT_EQ(published.value(u"count"_s).toULongLong(), 3u);
    EXPECT_DOUBLE_EQ(published.value(u"total"_s).toDouble(), 16.0);
    EXPECT_DOUBLE_EQ(published.value(u"minimum"_s).toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(published.value(u"maximum"_s).toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(published.value(u"last"_s).toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(published.value(u"average"_s).toDouble(), 16.0 / 3.0);
    EXPECT_EQ(published.value(u"detail"_s).toString(), QStringLiteral("first"));
}

TEST(TimingMetric, PublishedRowsSortByMaximumThenName)
{
    struct Case {
        const char* name;
        QList<FenkTimingMetricRow> rows;
        QStringList wantOrder;
    };
    const Case kCases[] = {
        {"no rows", {}, {}},
        {"largest maximum first",
         {rowOf("A.Small", 1, 1, 1, 1, 1, ""), rowOf("Z.Large", 1, 9, 9, 9, 9, ""), rowOf("M.Middle", 1, 5, 5, 5, 5, "")},
         {u"Z.Large"_s, u"M.Middle"_s, u"A.Small"_s}},
        {"equal maximums by name",
         {rowOf("Recovery.Write", 2, 8, 4, 4, 4, ""), rowOf("Library.PageQuery", 1, 4, 4, 4, 4, "")},
         {u"Library.PageQuery"_s, u"Recovery.Write"_s}},
        {"upper case before lower case of the same letter",
         {rowOf("refresh.x", 1, 2, 2, 2, 2, ""), rowOf("Refresh.x", 1, 2, 2, 2, 2, "")},
         {u"Refresh.x"_s, u"refresh.x"_s}},
    };
    for (const Case& c : kCases) {
        QStringList order;
        for (const QVariant& row : timingMetricRows(c.rows))
            order.append(row.toMap().value(u"name"_s).toString());
        EXPECT_EQ(order, c.wantOrder) << c.name;
    }
}

TEST(TimingMetric, AverageOfAnEmptyRowIsZero)
{
    const QVariantList rows = timingMetricRows({rowOf("Startup.QtQuickShell", 0, 0, 0, 0, 0, "")});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().toMap().value(u"average"_s).toDouble(), 0.0);
}

TEST(TimingMetric, ResetTransition)
{
    const FenkTimingMetricsResetTransition reset = resetTimingMetricsTransition();
    EXPECT_TRUE(reset.clearMetrics);
    EXPECT_TRUE(reset.rebuildDiagnostics);
    EXPECT_EQ(reset.statusText, QStringLiteral("Timing metrics reset"));
}

} // namespace
} // namespace fenk::qtquick
