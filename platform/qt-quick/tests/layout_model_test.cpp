#include "platform/qt-quick/layout_model.h"

#include "core/api/fenk_api.h"

#include <QMetaProperty>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fenk::qtquick {
namespace {

// The three dialog text widths have no core constant.
const double kHeldByTheModel = std::numeric_limits<double>::quiet_NaN();

struct Row {
    const char* name;
    double value;
    double core;
};

// In declaration order: the interface documents see them in this order.
const Row kRows[] = {
    {"standardDialogMinWidth", 960.0, double(fenk_settings_standard_dialog_minimum_width())},
    {"higFocusedTaskDialogTextEmWidth", 44.0, kHeldByTheModel},
    {"higComfortableDialogTextEmWidth", 52.0, kHeldByTheModel},
    {"higDataDialogTextEmWidth", 64.0, kHeldByTheModel},
    {"operatorMinWidth", 1180.0, double(fenk_settings_operator_window_minimum_width())},
    {"operatorMinHeight", 720.0, double(fenk_settings_operator_window_minimum_height())},
    {"defaultWidth", 1280.0, double(fenk_settings_default_operator_window_width())},
    {"defaultHeight", 820.0, double(fenk_settings_default_operator_window_height())},
    {"audienceWindowMinWidth", 320.0, double(fenk_settings_audience_window_minimum_width())},
    {"audienceWindowMinHeight", 180.0, double(fenk_settings_audience_window_minimum_height())},
    {"audienceWindowedFallbackWidth", 900.0, double(fenk_settings_audience_windowed_fallback_width())},
    {"audienceWindowedFallbackHeight", 600.0, double(fenk_settings_audience_windowed_fallback_height())},
    {"grid", 8.0, fenk_layout_grid()},
    {"columnPadding", 10.0, fenk_layout_column_padding()},
    {"workspaceGapBefore", 3.0, fenk_layout_workspace_gap_before()},
    {"bottomStatusStripHeight", 37.0, fenk_layout_bottom_status_strip_height()},
    {"remoteFooterMinimumHeight", 44.0, fenk_layout_remote_footer_minimum_height()},
    {"audienceContentPadding", 48.0, fenk_layout_audience_content_padding()},
    {"audienceUpNextHeight", 72.0, fenk_layout_audience_up_next_height()},
    {"audienceUpNextHorizontalPadding", 32.0, fenk_layout_audience_up_next_horizontal_padding()},
    {"singerColumnMinWidth", 230.0, fenk_layout_singer_column_min_width()},
    {"queueColumnMinWidth", 200.0, fenk_layout_queue_column_min_width()},
    {"playbackColumnMinWidth", 620.0, fenk_layout_playback_column_min_width()},
    {"playbackKaraokeWeight", 0.38, fenk_layout_playback_karaoke_weight()},
    {"playbackFillerWeight", 0.24, fenk_layout_playback_filler_weight()},
    {"playbackUtilityWeight", 0.38, fenk_layout_playback_utility_weight()},
    {"playbackPanelCollapsedHeight", 38.0, fenk_layout_playback_panel_collapsed_height()},
    {"fillerPanelTopPadding", 8.0, fenk_layout_filler_panel_top_padding()},
    {"fillerPanelBottomPadding", 8.0, fenk_layout_filler_panel_bottom_padding()},
    {"fillerTransportHeight", 36.0, fenk_layout_filler_transport_height()},
    {"fillerTransportLaneGap", 8.0, fenk_layout_filler_transport_lane_gap()},
    {"fillerDeckCardHorizontalPadding", 8.0, fenk_layout_filler_deck_card_horizontal_padding()},
    {"fillerDeckProgressHeight", 6.0, fenk_layout_filler_deck_progress_height()},
    {"fillerDialogMinHeight", 560.0, fenk_layout_filler_dialog_min_height()},
    {"fillerDialogDeckSpacing", 12.0, fenk_layout_filler_dialog_deck_spacing()},
    {"fillerDialogDeckCardSpacing", 6.0, fenk_layout_filler_dialog_deck_card_spacing()},
    {"fillerDialogDeckProgressHeight", 6.0, fenk_layout_filler_dialog_deck_progress_height()},
    {"soundboardTileMinWidth", 104.0, fenk_layout_soundboard_tile_min_width()},
    {"soundboardTileMaxWidth", 150.0, fenk_layout_soundboard_tile_max_width()},
    {"soundboardTileMinHeight", 58.0, fenk_layout_soundboard_tile_min_height()},
    {"operatorMediaFrameCornerRadius", 10.0, fenk_layout_operator_media_frame_corner_radius()},
    {"equalizerCompactHeightThreshold", 220.0, fenk_layout_equalizer_compact_height_threshold()},
    {"equalizerMeterSpacing", 2.0, fenk_layout_equalizer_meter_spacing()},
    {"equalizerMeterVerticalSpacing", 5.0, fenk_layout_equalizer_meter_vertical_spacing()},
    {"equalizerHeaderMinimumHeight", 24.0, fenk_layout_equalizer_header_minimum_height()},
    {"equalizerCompactHeaderMinimumHeight", 20.0, fenk_layout_equalizer_compact_header_minimum_height()},
    {"equalizerHeatmapPadding", 10.0, fenk_layout_equalizer_heatmap_padding()},};

TEST(LayoutModel, EveryPropertyReadsItsValueFromTheCoreTable)
{
    FenkQtQuickLayoutModel model;
    const QMetaObject* meta = model.metaObject();
    const int first = meta->propertyOffset();
    ASSERT_EQ(meta->propertyCount() - first, int(std::size(kRows)));
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const Row& row = kRows[i];
        SCOPED_TRACE(row.name);
        const QMetaProperty property = meta->property(first + int(i));
        EXPECT_STREQ(property.name(), row.name);
        EXPECT_TRUE(property.isConstant());
        EXPECT_FALSE(property.hasNotifySignal());
        EXPECT_FALSE(property.isWritable());
        EXPECT_EQ(property.read(&model).toDouble(), row.value);
        if (!std::isnan(row.core)) {
            EXPECT_EQ(row.core, row.value);
        }
    }
}

TEST(LayoutModel, WholeNumberMetricsAreIntegers)
{
    FenkQtQuickLayoutModel model;
    for (const char* name : {"standardDialogMinWidth", "operatorMinWidth", "operatorMinHeight", "defaultWidth",
                             "defaultHeight", "audienceWindowMinWidth", "audienceWindowMinHeight",
                             "audienceWindowedFallbackWidth", "audienceWindowedFallbackHeight"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(model.property(name).typeId(), QMetaType::Int);
    }
    EXPECT_EQ(model.property("grid").typeId(), QMetaType::Double);
}

TEST(LayoutModel, PlaybackWeightsShareTheColumn)
{
    FenkQtQuickLayoutModel model;
    EXPECT_DOUBLE_EQ(model.playbackKaraokeWeight() + model.playbackFillerWeight() + model.playbackUtilityWeight(), 1.0);
}

TEST(LayoutModel, ReadingNeverAnnouncesAChange)
{
    FenkQtQuickLayoutModel model;
    const QMetaObject* meta = model.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QVariant first = meta->property(i).read(&model);
        EXPECT_EQ(meta->property(i).read(&model), first) << meta->property(i).name();
    }
    // No signal, slot or invocable of its own: nothing can announce a change.
    EXPECT_EQ(meta->methodCount(), QObject::staticMetaObject.methodCount());
}

} // namespace
} // namespace fenk::qtquick
