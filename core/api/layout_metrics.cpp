#include "core/api/fenk_api.h"

// Window frame and general spacing
double fenk_layout_grid(void) { return 8.0; }
double fenk_layout_column_padding(void) { return 10.0; }
double fenk_layout_compact_padding(void) { return 6.0; }
double fenk_layout_row_horizontal_padding(void) { return 8.0; }
double fenk_layout_row_vertical_padding(void) { return 5.0; }
double fenk_layout_selective_corner_radius(void) { return 7.0; }
double fenk_layout_toolbar_minimum_height(void) { return 40.0; }
double fenk_layout_remote_footer_minimum_height(void) { return 44.0; }
double fenk_layout_now_playing_minimum_height(void) { return 68.0; }
double fenk_layout_top_transport_gap_before(void) { return 6.0; }
double fenk_layout_top_transport_card_height(void) { return 58.0; }
double fenk_layout_native_menu_bar_height(void) { return 26.0; }
double fenk_layout_workspace_gap_before(void) { return 3.0; }
double fenk_layout_workspace_divider_thickness(void) { return 2.0; }
double fenk_layout_bottom_status_strip_height(void) { return 37.0; }

// Audience window
double fenk_layout_audience_content_padding(void) { return 48.0; }
double fenk_layout_audience_title_height(void) { return 96.0; }
double fenk_layout_audience_song_height(void) { return 72.0; }
double fenk_layout_audience_up_next_height(void) { return 72.0; }
double fenk_layout_audience_up_next_horizontal_padding(void) { return 32.0; }

// Command buttons
double fenk_layout_icon_command_button_min_width(void) { return 32.0; }
double fenk_layout_compact_command_button_min_width(void) { return 76.0; }
double fenk_layout_standard_command_button_min_width(void) { return 104.0; }
double fenk_layout_primary_playback_button_min_width(void) { return 140.0; }

// Playback panels and media frame
double fenk_layout_playback_panel_header_height(void) { return 38.0; }
double fenk_layout_playback_panel_collapsed_height(void) { return 38.0; }
double fenk_layout_playback_panel_corner_radius(void) { return 8.0; }
double fenk_layout_playback_panel_outer_padding(void) { return 4.0; }
double fenk_layout_playback_panel_header_icon_size(void) { return 16.0; }
double fenk_layout_playback_panel_header_action_size(void) { return 22.0; }
double fenk_layout_playback_panel_header_chevron_width(void) { return 42.0; }
double fenk_layout_playback_panel_header_chevron_height(void) { return 34.0; }
double fenk_layout_playback_panel_header_vertical_padding(void) { return 8.0; }
double fenk_layout_playback_panel_divider_thickness(void) { return 1.0; }
double fenk_layout_fullscreen_corners_icon_inset_fraction(void) { return 0.16; }
double fenk_layout_fullscreen_corners_icon_leg_fraction(void) { return 0.28; }
double fenk_layout_compact_panel_toggle_width(void) { return 28.0; }
double fenk_layout_operator_media_frame_padding(void) { return 6.0; }
double fenk_layout_operator_media_frame_corner_radius(void) { return 10.0; }
double fenk_layout_karaoke_control_pane_width(void) { return 330.0; }

// Equalizer editor
double fenk_layout_equalizer_band_slider_min_height(void) { return 64.0; }
double fenk_layout_equalizer_compact_height_threshold(void) { return 220.0; }
double fenk_layout_equalizer_meter_spacing(void) { return 2.0; }
double fenk_layout_equalizer_meter_vertical_spacing(void) { return 5.0; }
double fenk_layout_equalizer_control_spacing(void) { return 10.0; }
double fenk_layout_equalizer_compact_control_spacing(void) { return 6.0; }
double fenk_layout_equalizer_control_vertical_padding(void) { return 6.0; }
double fenk_layout_equalizer_compact_control_vertical_padding(void) { return 4.0; }
double fenk_layout_equalizer_header_minimum_height(void) { return 24.0; }
double fenk_layout_equalizer_compact_header_minimum_height(void) { return 20.0; }
double fenk_layout_equalizer_controls_minimum_height(void) { return 52.0; }
double fenk_layout_equalizer_compact_controls_minimum_height(void) { return 42.0; }
double fenk_layout_equalizer_heatmap_padding(void) { return 10.0; }
double fenk_layout_equalizer_heatmap_spacing(void) { return 2.0; }
double fenk_layout_equalizer_heatmap_cell_aspect_ratio(void) { return 1.1; }
int fenk_layout_equalizer_heatmap_rows(void) { return 8; }
double fenk_layout_equalizer_inactive_heatmap_opacity(void) { return 0.32; }
double fenk_layout_equalizer_active_heatmap_opacity(void) { return 0.55; }

// Workspace columns and playback stack
double fenk_layout_playback_karaoke_weight(void) { return 0.38; }
double fenk_layout_playback_filler_weight(void) { return 0.24; }
double fenk_layout_playback_utility_weight(void) { return 0.38; }
double fenk_layout_playback_karaoke_min_height(void) { return 190.0; }
double fenk_layout_playback_filler_min_height(void) { return 138.0; }
double fenk_layout_playback_utility_min_height(void) { return 150.0; }
double fenk_layout_playback_utility_reserved_height(void) { return 248.0; }
double fenk_layout_singer_column_min_width(void) { return 230.0; }
double fenk_layout_singer_column_max_width(void) { return 360.0; }
double fenk_layout_singer_column_default_width(void) { return 280.0; }
double fenk_layout_queue_column_min_width(void) { return 200.0; }
double fenk_layout_queue_column_default_weight(void) { return 250.0; }
double fenk_layout_playback_column_min_width(void) { return 620.0; }
double fenk_layout_playback_column_default_weight(void) { return 550.0; }

// Filler panel
double fenk_layout_filler_panel_top_padding(void) { return 8.0; }
double fenk_layout_filler_panel_bottom_padding(void) { return 8.0; }
double fenk_layout_filler_mini_deck_spacing(void) { return 8.0; }
double fenk_layout_filler_transport_height(void) { return 36.0; }
double fenk_layout_filler_transport_lane_gap(void) { return 8.0; }
double fenk_layout_filler_deck_card_horizontal_padding(void) { return 8.0; }
double fenk_layout_filler_deck_card_vertical_padding(void) { return 7.0; }
double fenk_layout_filler_deck_progress_height(void) { return 6.0; }
double fenk_layout_filler_deck_meter_height(void) { return 28.0; }
double fenk_layout_filler_rail_collapsed_width(void) { return 34.0; }
double fenk_layout_filler_rail_expanded_width(void) { return 172.0; }
double fenk_layout_filler_rail_playlist_width(void) { return 150.0; }

// Compact utility panel and soundboard
double fenk_layout_compact_utility_switcher_width(void) { return 190.0; }
double fenk_layout_compact_utility_maximum_height(void) { return 240.0; }
double fenk_layout_compact_history_singer_width(void) { return 96.0; }
double fenk_layout_compact_history_played_width(void) { return 62.0; }
double fenk_layout_compact_history_action_width(void) { return 22.0; }
double fenk_layout_compact_selection_indicator_width(void) { return 3.0; }
double fenk_layout_compact_history_row_height(void) { return 30.0; }
double fenk_layout_soundboard_tile_min_width(void) { return 104.0; }
double fenk_layout_soundboard_tile_max_width(void) { return 150.0; }
double fenk_layout_soundboard_tile_min_height(void) { return 58.0; }
double fenk_layout_soundboard_tile_icon_height(void) { return 22.0; }

// Dialogs
double fenk_layout_dialog_content_padding(void) { return 20.0; }
double fenk_layout_dialog_section_spacing(void) { return 12.0; }
double fenk_layout_dialog_wide_section_spacing(void) { return 16.0; }
double fenk_layout_dialog_panel_corner_radius(void) { return 16.0; }
double fenk_layout_dialog_title_column_width(void) { return 220.0; }
double fenk_layout_dialog_history_singer_width(void) { return 160.0; }
double fenk_layout_dialog_history_played_width(void) { return 96.0; }
double fenk_layout_dialog_table_header_height(void) { return 30.0; }
double fenk_layout_dialog_table_row_height(void) { return 34.0; }
double fenk_layout_dialog_statistics_card_height(void) { return 86.0; }
double fenk_layout_dialog_card_content_padding(void) { return 12.0; }
double fenk_layout_dialog_list_row_height(void) { return 28.0; }
double fenk_layout_dialog_compact_inset(void) { return 10.0; }
double fenk_layout_dialog_button_inset(void) { return 3.0; }
double fenk_layout_dialog_medium_command_extra_width(void) { return 46.0; }
double fenk_layout_dialog_wide_command_extra_width(void) { return 86.0; }
double fenk_layout_dialog_small_command_extra_width(void) { return 26.0; }
double fenk_layout_footer_profile_extra_width(void) { return 28.0; }

// Library and filler dialogs
double fenk_layout_library_dialog_content_padding(void) { return 20.0; }
double fenk_layout_library_dialog_min_width(void) { return 960.0; }
double fenk_layout_library_dialog_min_height(void) { return 560.0; }
double fenk_layout_library_dialog_window_scale(void) { return 0.82; }
double fenk_layout_library_dialog_table_min_width(void) { return 1140.0; }
double fenk_layout_library_dialog_table_min_height(void) { return 420.0; }
double fenk_layout_filler_dialog_min_width(void) { return 960.0; }
double fenk_layout_filler_dialog_min_height(void) { return 560.0; }
double fenk_layout_filler_dialog_window_scale(void) { return 0.82; }
double fenk_layout_filler_dialog_rail_collapsed_width(void) { return 40.0; }
double fenk_layout_filler_dialog_rail_expanded_width(void) { return 240.0; }
double fenk_layout_filler_dialog_rail_padding(void) { return 10.0; }
double fenk_layout_filler_dialog_deck_spacing(void) { return 12.0; }
double fenk_layout_filler_dialog_deck_card_spacing(void) { return 6.0; }
double fenk_layout_filler_dialog_deck_eq_meter_spacing(void) { return 2.0; }
double fenk_layout_filler_dialog_deck_eq_meter_height(void) { return 36.0; }
double fenk_layout_filler_dialog_deck_progress_height(void) { return 6.0; }
double fenk_layout_filler_dialog_volume_value_width(void) { return 48.0; }
double fenk_layout_filler_dialog_playlist_min_height(void) { return 170.0; }
