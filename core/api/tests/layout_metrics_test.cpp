#include "core/api/fenk_api.h"

#include <gtest/gtest.h>

namespace {

#define ROW(getter, value) {#getter, getter, value}

struct Row {
    const char* name;
    double (*get)(void);
    double want;
};

// Every metric of the table, as the table states it, compared exactly.
TEST(LayoutMetrics, EveryValue)
{
    const Row kMetrics[] = {
        ROW(fenk_layout_grid, 8.0),
        ROW(fenk_layout_column_padding, 10.0),
        ROW(fenk_layout_compact_padding, 6.0),
        ROW(fenk_layout_row_horizontal_padding, 8.0),
        ROW(fenk_layout_row_vertical_padding, 5.0),
        ROW(fenk_layout_selective_corner_radius, 7.0),
        ROW(fenk_layout_toolbar_minimum_height, 40.0),
        ROW(fenk_layout_remote_footer_minimum_height, 44.0),
        ROW(fenk_layout_now_playing_minimum_height, 68.0),
        ROW(fenk_layout_top_transport_gap_before, 6.0),
        ROW(fenk_layout_top_transport_card_height, 58.0),
        ROW(fenk_layout_native_menu_bar_height, 26.0),
        ROW(fenk_layout_workspace_gap_before, 3.0),
        ROW(fenk_layout_workspace_divider_thickness, 2.0),
        ROW(fenk_layout_bottom_status_strip_height, 37.0),
        ROW(fenk_layout_audience_content_padding, 48.0),
        ROW(fenk_layout_audience_title_height, 96.0),
        ROW(fenk_layout_audience_song_height, 72.0),
        ROW(fenk_layout_audience_up_next_height, 72.0),
        ROW(fenk_layout_audience_up_next_horizontal_padding, 32.0),
        ROW(fenk_layout_icon_command_button_min_width, 32.0),
        ROW(fenk_layout_compact_command_button_min_width, 76.0),
        ROW(fenk_layout_standard_command_button_min_width, 104.0),
        ROW(fenk_layout_primary_playback_button_min_width, 140.0),
        ROW(fenk_layout_playback_panel_header_height, 38.0),
        ROW(fenk_layout_playback_panel_collapsed_height, 38.0),
        ROW(fenk_layout_playback_panel_corner_radius, 8.0),
        ROW(fenk_layout_playback_panel_outer_padding, 4.0),
        ROW(fenk_layout_playback_panel_header_icon_size, 16.0),
        ROW(fenk_layout_playback_panel_header_action_size, 22.0),
        ROW(fenk_layout_playback_panel_header_chevron_width, 42.0),
        ROW(fenk_layout_playback_panel_header_chevron_height, 34.0),
        ROW(fenk_layout_playback_panel_header_vertical_padding, 8.0),
        ROW(fenk_layout_playback_panel_divider_thickness, 1.0),
        ROW(fenk_layout_fullscreen_corners_icon_inset_fraction, 0.16),
        ROW(fenk_layout_fullscreen_corners_icon_leg_fraction, 0.28),
        ROW(fenk_layout_compact_panel_toggle_width, 28.0),
        ROW(fenk_layout_operator_media_frame_padding, 6.0),
        ROW(fenk_layout_operator_media_frame_corner_radius, 10.0),
        ROW(fenk_layout_karaoke_control_pane_width, 330.0),
        ROW(fenk_layout_equalizer_band_slider_min_height, 64.0),
        ROW(fenk_layout_equalizer_compact_height_threshold, 220.0),
        ROW(fenk_layout_equalizer_meter_spacing, 2.0),
        ROW(fenk_layout_equalizer_meter_vertical_spacing, 5.0),
        ROW(fenk_layout_equalizer_control_spacing, 10.0),
        ROW(fenk_layout_equalizer_compact_control_spacing, 6.0),
        ROW(fenk_layout_equalizer_control_vertical_padding, 6.0),
        ROW(fenk_layout_equalizer_compact_control_vertical_padding, 4.0),
        ROW(fenk_layout_equalizer_header_minimum_height, 24.0),
        ROW(fenk_layout_equalizer_compact_header_minimum_height, 20.0),
        ROW(fenk_layout_equalizer_controls_minimum_height, 52.0),
        ROW(fenk_layout_equalizer_compact_controls_minimum_height, 42.0),
        ROW(fenk_layout_equalizer_heatmap_padding, 10.0),
        ROW(fenk_layout_equalizer_heatmap_spacing, 2.0),
        ROW(fenk_layout_equalizer_heatmap_cell_aspect_ratio, 1.1),
        ROW(fenk_layout_equalizer_inactive_heatmap_opacity, 0.32),
        ROW(fenk_layout_equalizer_active_heatmap_opacity, 0.55),
        ROW(fenk_layout_playback_karaoke_weight, 0.38),
        ROW(fenk_layout_playback_filler_weight, 0.24),
        ROW(fenk_layout_playback_utility_weight, 0.38),
        ROW(fenk_layout_playback_karaoke_min_height, 190.0),
        ROW(fenk_layout_playback_filler_min_height, 138.0),
        ROW(fenk_layout_playback_utility_min_height, 150.0),
        ROW(fenk_layout_playback_utility_reserved_height, 248.0),
        ROW(fenk_layout_singer_column_min_width, 230.0),
        ROW(fenk_layout_singer_column_max_width, 360.0),
        ROW(fenk_layout_singer_column_default_width, 280.0),
        ROW(fenk_layout_queue_column_min_width, 200.0),
        ROW(fenk_layout_queue_column_default_weight, 250.0),
        ROW(fenk_layout_playback_column_min_width, 620.0),
        ROW(fenk_layout_playback_column_default_weight, 550.0),
        ROW(fenk_layout_filler_panel_top_padding, 8.0),
        ROW(fenk_layout_filler_panel_bottom_padding, 8.0),
        ROW(fenk_layout_filler_mini_deck_spacing, 8.0),
        ROW(fenk_layout_filler_transport_height, 36.0),
        ROW(fenk_layout_filler_transport_lane_gap, 8.0),
        ROW(fenk_layout_filler_deck_card_horizontal_padding, 8.0),
        ROW(fenk_layout_filler_deck_card_vertical_padding, 7.0),
        ROW(fenk_layout_filler_deck_progress_height, 6.0),
        ROW(fenk_layout_filler_deck_meter_height, 28.0),
        ROW(fenk_layout_filler_rail_collapsed_width, 34.0),
        ROW(fenk_layout_filler_rail_expanded_width, 172.0),
        ROW(fenk_layout_filler_rail_playlist_width, 150.0),
        ROW(fenk_layout_compact_utility_switcher_width, 190.0),
        ROW(fenk_layout_compact_utility_maximum_height, 240.0),
        ROW(fenk_layout_compact_history_singer_width, 96.0),
        ROW(fenk_layout_compact_history_played_width, 62.0),
        ROW(fenk_layout_compact_history_action_width, 22.0),
        ROW(fenk_layout_compact_selection_indicator_width, 3.0),
        ROW(fenk_layout_compact_history_row_height, 30.0),
        ROW(fenk_layout_soundboard_tile_min_width, 104.0),
        ROW(fenk_layout_soundboard_tile_max_width, 150.0),
        ROW(fenk_layout_soundboard_tile_min_height, 58.0),
        ROW(fenk_layout_soundboard_tile_icon_height, 22.0),
        ROW(fenk_layout_dialog_content_padding, 20.0),
        ROW(fenk_layout_dialog_section_spacing, 12.0),
        ROW(fenk_layout_dialog_wide_section_spacing, 16.0),
        ROW(fenk_layout_dialog_panel_corner_radius, 16.0),
        ROW(fenk_layout_dialog_title_column_width, 220.0),
        ROW(fenk_layout_dialog_history_singer_width, 160.0),
        ROW(fenk_layout_dialog_history_played_width, 96.0),
        ROW(fenk_layout_dialog_table_header_height, 30.0),
        ROW(fenk_layout_dialog_table_row_height, 34.0),
        ROW(fenk_layout_dialog_statistics_card_height, 86.0),
        ROW(fenk_layout_dialog_card_content_padding, 12.0),
        ROW(fenk_layout_dialog_list_row_height, 28.0),
        ROW(fenk_layout_dialog_compact_inset, 10.0),
        ROW(fenk_layout_dialog_button_inset, 3.0),
        ROW(fenk_layout_dialog_medium_command_extra_width, 46.0),
        ROW(fenk_layout_dialog_wide_command_extra_width, 86.0),
        ROW(fenk_layout_dialog_small_command_extra_width, 26.0),
        ROW(fenk_layout_footer_profile_extra_width, 28.0),
        ROW(fenk_layout_library_dialog_content_padding, 20.0),
        ROW(fenk_layout_library_dialog_min_width, 960.0),
        ROW(fenk_layout_library_dialog_min_height, 560.0),
        ROW(fenk_layout_library_dialog_window_scale, 0.82),
        ROW(fenk_layout_library_dialog_table_min_width, 1140.0),
        ROW(fenk_layout_library_dialog_table_min_height, 420.0),
        ROW(fenk_layout_filler_dialog_min_width, 960.0),
        ROW(fenk_layout_filler_dialog_min_height, 560.0),
        ROW(fenk_layout_filler_dialog_window_scale, 0.82),
        ROW(fenk_layout_filler_dialog_rail_collapsed_width, 40.0),
        ROW(fenk_layout_filler_dialog_rail_expanded_width, 240.0),
        ROW(fenk_layout_filler_dialog_rail_padding, 10.0),
        ROW(fenk_layout_filler_dialog_deck_spacing, 12.0),
        ROW(fenk_layout_filler_dialog_deck_card_spacing, 6.0),
        ROW(fenk_layout_filler_dialog_deck_eq_meter_spacing, 2.0),
        ROW(fenk_layout_filler_dialog_deck_eq_meter_height, 36.0),
        ROW(fenk_layout_filler_dialog_deck_progress_height, 6.0),
        ROW(fenk_layout_filler_dialog_volume_value_width, 48.0),
        ROW(fenk_layout_filler_dialog_playlist_min_height, 170.0),
    };
    for (const Row& row : kMetrics) {
        EXPECT_EQ(row.get(), row.want) << row.name;
    }
    // The one integer metric: its return type is int.
    int (*rows)(void) = fenk_layout_equalizer_heatmap_rows;
    EXPECT_EQ(rows(), 8);
}

// Relations the interface relies on: a collapsed panel shows its header only,
// the playback stack's weights share the whole height, and the dialogs scale
// like the standard dialog.
TEST(LayoutMetrics, Relations)
{
    EXPECT_EQ(fenk_layout_playback_panel_collapsed_height(),
              fenk_layout_playback_panel_header_height());
    EXPECT_EQ(fenk_layout_playback_karaoke_weight() + fenk_layout_playback_filler_weight() +
                  fenk_layout_playback_utility_weight(),
              1.0);
    EXPECT_EQ(fenk_layout_library_dialog_window_scale(),
              fenk_settings_standard_dialog_window_scale());
    EXPECT_EQ(fenk_layout_filler_dialog_window_scale(),
              fenk_settings_standard_dialog_window_scale());
    EXPECT_EQ(fenk_layout_library_dialog_min_width(),
              fenk_settings_standard_dialog_minimum_width());
    EXPECT_EQ(fenk_layout_library_dialog_min_height(),
              fenk_settings_standard_dialog_minimum_height());
    EXPECT_LE(fenk_layout_singer_column_min_width(), fenk_layout_singer_column_default_width());
    EXPECT_LE(fenk_layout_singer_column_default_width(), fenk_layout_singer_column_max_width());
}

} // namespace
