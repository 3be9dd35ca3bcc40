#include "platform/qt-quick/layout_model.h"

#include "core/api/fenk_api.h"

namespace fenk::qtquick {

FenkQtQuickLayoutModel::FenkQtQuickLayoutModel() : QObject(nullptr) {}

int FenkQtQuickLayoutModel::standardDialogMinWidth() const
{
    return fenk_settings_standard_dialog_minimum_width();
}

double FenkQtQuickLayoutModel::higFocusedTaskDialogTextEmWidth() const
{
    return 44.0;
}

double FenkQtQuickLayoutModel::higComfortableDialogTextEmWidth() const
{
    return 52.0;
}

double FenkQtQuickLayoutModel::higDataDialogTextEmWidth() const
{
    return 64.0;
}

int FenkQtQuickLayoutModel::operatorMinWidth() const
{
    return fenk_settings_operator_window_minimum_width();
}

int FenkQtQuickLayoutModel::operatorMinHeight() const
{
    return fenk_settings_operator_window_minimum_height();
}

int FenkQtQuickLayoutModel::defaultWidth() const
{
    return fenk_settings_default_operator_window_width();
}

int FenkQtQuickLayoutModel::defaultHeight() const
{
    return fenk_settings_default_operator_window_height();
}

int FenkQtQuickLayoutModel::audienceWindowMinWidth() const
{
    return fenk_settings_audience_window_minimum_width();
}

int FenkQtQuickLayoutModel::audienceWindowMinHeight() const
{
    return fenk_settings_audience_window_minimum_height();
}

int FenkQtQuickLayoutModel::audienceWindowedFallbackWidth() const
{
    return fenk_settings_audience_windowed_fallback_width();
}

int FenkQtQuickLayoutModel::audienceWindowedFallbackHeight() const
{
    return fenk_settings_audience_windowed_fallback_height();
}

double FenkQtQuickLayoutModel::grid() const
{
    return fenk_layout_grid();
}

double FenkQtQuickLayoutModel::columnPadding() const
{
    return fenk_layout_column_padding();
}

double FenkQtQuickLayoutModel::workspaceGapBefore() const
{
    return fenk_layout_workspace_gap_before();
}

double FenkQtQuickLayoutModel::bottomStatusStripHeight() const
{
    return fenk_layout_bottom_status_strip_height();
}

double FenkQtQuickLayoutModel::remoteFooterMinimumHeight() const
{
    return fenk_layout_remote_footer_minimum_height();
}

double FenkQtQuickLayoutModel::audienceContentPadding() const
{
    return fenk_layout_audience_content_padding();
}

double FenkQtQuickLayoutModel::audienceUpNextHeight() const
{
    return fenk_layout_audience_up_next_height();
}

double FenkQtQuickLayoutModel::audienceUpNextHorizontalPadding() const
{
    return fenk_layout_audience_up_next_horizontal_padding();
}

double FenkQtQuickLayoutModel::singerColumnMinWidth() const
{
    return fenk_layout_singer_column_min_width();
}

double FenkQtQuickLayoutModel::queueColumnMinWidth() const
{
    return fenk_layout_queue_column_min_width();
}

double FenkQtQuickLayoutModel::playbackColumnMinWidth() const
{
    return fenk_layout_playback_column_min_width();
}

double FenkQtQuickLayoutModel::playbackKaraokeWeight() const
{
    return fenk_layout_playback_karaoke_weight();
}

double FenkQtQuickLayoutModel::playbackFillerWeight() const
{
    return fenk_layout_playback_filler_weight();
}

double FenkQtQuickLayoutModel::playbackUtilityWeight() const
{
    return fenk_layout_playback_utility_weight();
}

double FenkQtQuickLayoutModel::playbackPanelCollapsedHeight() const
{
    return fenk_layout_playback_panel_collapsed_height();
}

double FenkQtQuickLayoutModel::fillerPanelTopPadding() const
{
    return fenk_layout_filler_panel_top_padding();
}

double FenkQtQuickLayoutModel::fillerPanelBottomPadding() const
{
    return fenk_layout_filler_panel_bottom_padding();
}

double FenkQtQuickLayoutModel::fillerTransportHeight() const
{
    return fenk_layout_filler_transport_height();
}

double FenkQtQuickLayoutModel::fillerTransportLaneGap() const
{
    return fenk_layout_filler_transport_lane_gap();
}

double FenkQtQuickLayoutModel::fillerDeckCardHorizontalPadding() const
{
    return fenk_layout_filler_deck_card_horizontal_padding();
}

double FenkQtQuickLayoutModel::fillerDeckProgressHeight() const
{
    return fenk_layout_filler_deck_progress_height();
}

double FenkQtQuickLayoutModel::fillerDialogMinHeight() const
{
    return fenk_layout_filler_dialog_min_height();
}

double FenkQtQuickLayoutModel::fillerDialogDeckSpacing() const
{
    return fenk_layout_filler_dialog_deck_spacing();
}

double FenkQtQuickLayoutModel::fillerDialogDeckCardSpacing() const
{
    return fenk_layout_filler_dialog_deck_card_spacing();
}

double FenkQtQuickLayoutModel::fillerDialogDeckProgressHeight() const
{
    return fenk_layout_filler_dialog_deck_progress_height();
}

double FenkQtQuickLayoutModel::soundboardTileMinWidth() const
{
    return fenk_layout_soundboard_tile_min_width();
}

double FenkQtQuickLayoutModel::soundboardTileMaxWidth() const
{
    return fenk_layout_soundboard_tile_max_width();
}

double FenkQtQuickLayoutModel::soundboardTileMinHeight() const
{
    return fenk_layout_soundboard_tile_min_height();
}

double FenkQtQuickLayoutModel::operatorMediaFrameCornerRadius() const
{
    return fenk_layout_operator_media_frame_corner_radius();
}

double FenkQtQuickLayoutModel::equalizerCompactHeightThreshold() const
{
    return fenk_layout_equalizer_compact_height_threshold();
}

double FenkQtQuickLayoutModel::equalizerMeterSpacing() const
{
    return fenk_layout_equalizer_meter_spacing();
}

double FenkQtQuickLayoutModel::equalizerMeterVerticalSpacing() const
{
    return fenk_layout_equalizer_meter_vertical_spacing();
}

double FenkQtQuickLayoutModel::equalizerHeaderMinimumHeight() const
{
    return fenk_layout_equalizer_header_minimum_height();
}

double FenkQtQuickLayoutModel::equalizerCompactHeaderMinimumHeight() const
{
    return fenk_layout_equalizer_compact_header_minimum_height();
}

double FenkQtQuickLayoutModel::equalizerHeatmapPadding() const
{
    return fenk_layout_equalizer_heatmap_padding();
}

} // namespace fenk::qtquick
