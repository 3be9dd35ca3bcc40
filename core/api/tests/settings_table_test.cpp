#include "core/api/fenk_api.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

#define ROW(getter, value) {#getter, getter, value}

template <typename T>
struct Row {
    const char* name;
    T (*get)(void);
    T want;
};

template <typename T>
struct ListRow {
    const char* name;
    int (*count)(void);
    T (*item)(std::size_t);
    std::vector<T> want;
    T outOfRange;
};

#define LIST(count, item, outOfRange, ...) {#item, count, item, {__VA_ARGS__}, outOfRange}

// Every constant of the table, as the table states it. Exact comparisons
// throughout: a getter returns its literal, so even the doubles must match
// bit for bit.
TEST(SettingsTable, EveryValue)
{
    const Row<int> kInts[] = {
        ROW(fenk_settings_max_recovery_archive_count, 50),
        ROW(fenk_settings_max_event_singers, 10000),
        ROW(fenk_settings_max_event_queue_entries, 100000),
        ROW(fenk_settings_max_event_history_entries, 100000),
        ROW(fenk_settings_max_portable_audience_text_characters, 512),
        ROW(fenk_settings_max_portable_filler_tracks, 10000),
        ROW(fenk_settings_max_portable_filler_path_characters, 8192),
        ROW(fenk_settings_max_recovery_identifier, 1000000000),
        ROW(fenk_settings_max_recovery_playback_milliseconds, 604800000),
        ROW(fenk_settings_default_recovery_playback_duration_milliseconds, 180000),
        ROW(fenk_settings_current_event_recovery_schema_version, 2),
        ROW(fenk_settings_oldest_supported_event_recovery_schema_version, 1),
        ROW(fenk_settings_max_remote_query_characters, 120),
        ROW(fenk_settings_max_remote_text_characters, 160),
        ROW(fenk_settings_max_remote_path_characters, 4096),
        ROW(fenk_settings_max_remote_connections, 64),
        ROW(fenk_settings_max_remote_requests, 250),
        ROW(fenk_settings_max_remote_searches_in_flight, 8),
        ROW(fenk_settings_max_remote_operations_pending, 64),
        ROW(fenk_settings_duplicate_queue_recent_history_entries, 25),
        ROW(fenk_settings_default_remote_search_result_limit, 80),
        ROW(fenk_settings_minimum_remote_search_result_limit, 1),
        ROW(fenk_settings_maximum_remote_search_result_limit, 250),
        ROW(fenk_settings_remote_queue_web_search_debounce_milliseconds, 250),
        ROW(fenk_settings_minimum_remote_queue_web_search_characters, 3),
        ROW(fenk_settings_maximum_remote_queue_web_name_characters, 160),
        ROW(fenk_settings_remote_connection_timeout_seconds, 30),
        // 8080 rather than 80: an unprivileged process cannot bind port 80.
        ROW(fenk_settings_default_remote_port, 8080),
        ROW(fenk_settings_minimum_remote_port, 1),
        ROW(fenk_settings_maximum_remote_port, 65535),
        ROW(fenk_settings_common_search_cache_retry_delay_seconds, 30),
        ROW(fenk_settings_portable_poll_interval_milliseconds, 2000),
        ROW(fenk_settings_max_operator_search_characters, 256),
        ROW(fenk_settings_operator_search_debounce_milliseconds, 50),
        ROW(fenk_settings_max_visible_song_search_rows, 250),
        ROW(fenk_settings_max_published_song_rows, 5000),
        ROW(fenk_settings_max_library_query_rows, 2000),
        ROW(fenk_settings_max_stored_cdg_pair_issues, 10000),
        ROW(fenk_settings_max_presented_history_entries, 2000),
        ROW(fenk_settings_max_recent_song_search_cache_entries, 12),
        ROW(fenk_settings_max_overlay_search_cache_entries, 32),
        ROW(fenk_settings_max_library_page_cache_entries, 12),
        ROW(fenk_settings_max_cached_library_page_rows, 500),
        ROW(fenk_settings_default_library_page_size, 250),
        ROW(fenk_settings_library_page_size_choice_count, 4),
        ROW(fenk_settings_max_singer_name_characters, 512),
        ROW(fenk_settings_max_filler_track_selection, 10000),
        ROW(fenk_settings_max_filler_selection_entries, 100000),
        ROW(fenk_settings_max_supported_media_duration_seconds, 31536000),
        ROW(fenk_settings_supported_media_extension_count, 13),
        ROW(fenk_settings_supported_soundboard_extension_count, 6),
        ROW(fenk_settings_supported_filler_extension_count, 10),
        ROW(fenk_settings_default_application_font_size, 15),
        ROW(fenk_settings_default_linux_application_font_size, 15),
        ROW(fenk_settings_minimum_application_font_size, 14),
        ROW(fenk_settings_maximum_application_font_size, 26),
        ROW(fenk_settings_default_jog_seconds, 5),
        ROW(fenk_settings_minimum_jog_seconds, 1),
        ROW(fenk_settings_maximum_jog_seconds, 60),
        ROW(fenk_settings_minimum_fade_seconds, 0),
        ROW(fenk_settings_maximum_fade_seconds, 30),
        ROW(fenk_settings_default_diagnostics_enabled, 0),
        ROW(fenk_settings_default_diagnostic_crash_dumps_enabled, 1),
        ROW(fenk_settings_default_diagnostic_capabilities_at_startup, 0),
        ROW(fenk_settings_max_diagnostic_recent_log_names, 20),
        ROW(fenk_settings_diagnostic_command_line_flag_count, 5),
        ROW(fenk_settings_diagnostic_sensitive_environment_marker_count, 7),
        ROW(fenk_settings_default_music_volume_percent, 85),
        ROW(fenk_settings_maximum_lyrics_sync_milliseconds, 5000),
        ROW(fenk_settings_lyrics_sync_step_milliseconds, 50),
        ROW(fenk_settings_default_playback_key_semitones, 0),
        ROW(fenk_settings_minimum_playback_key_semitones, -6),
        ROW(fenk_settings_maximum_playback_key_semitones, 6),
        ROW(fenk_settings_default_audience_marquee_speed, 36),
        ROW(fenk_settings_minimum_audience_marquee_speed, 1),
        ROW(fenk_settings_maximum_audience_marquee_speed, 120),
        ROW(fenk_settings_default_audience_upcoming_singer_count, 5),
        ROW(fenk_settings_minimum_audience_upcoming_singer_count, 1),
        ROW(fenk_settings_maximum_audience_upcoming_singer_count, 20),
        ROW(fenk_settings_audience_text_field_count, 5),
        ROW(fenk_settings_minimum_audience_text_field_font_size, 12),
        ROW(fenk_settings_maximum_audience_text_field_font_size, 220),
        ROW(fenk_settings_minimum_audience_text_field_position, 0),
        ROW(fenk_settings_maximum_audience_text_field_position, 10000),
        ROW(fenk_settings_default_audience_progress_bar_thickness, 4),
        ROW(fenk_settings_minimum_audience_progress_bar_thickness, 1),
        ROW(fenk_settings_maximum_audience_progress_bar_thickness, 12),
        ROW(fenk_settings_default_statistics_snapshot_limit, 500),
        ROW(fenk_settings_minimum_statistics_snapshot_limit, 25),
        ROW(fenk_settings_maximum_statistics_snapshot_limit, 10000),
        ROW(fenk_settings_operator_window_minimum_width, 1180),
        ROW(fenk_settings_operator_window_minimum_height, 720),
        ROW(fenk_settings_operator_work_area_minimum_width, 960),
        ROW(fenk_settings_default_operator_window_width, 1280),
        ROW(fenk_settings_default_operator_window_height, 820),
        ROW(fenk_settings_audience_window_minimum_width, 320),
        ROW(fenk_settings_audience_window_minimum_height, 180),
        ROW(fenk_settings_audience_windowed_fallback_width, 900),
        ROW(fenk_settings_audience_windowed_fallback_height, 600),
        ROW(fenk_settings_standard_dialog_minimum_width, 960),
        ROW(fenk_settings_standard_dialog_minimum_height, 560),
        ROW(fenk_settings_default_filler_volume_percent, 45),
        ROW(fenk_settings_default_filler_deck_auto_fade_enabled, 1),
        ROW(fenk_settings_maximum_filler_playlist_name_characters, 80),
        ROW(fenk_equalizer_band_count, 15),
        ROW(fenk_equalizer_max_channel_count, 16),
    };
    for (const auto& row : kInts) {
        EXPECT_EQ(row.get(), row.want) << row.name;
    }

    const Row<std::int64_t> kByteSizes[] = {
        ROW(fenk_settings_max_portable_bytes, 1048576),
        ROW(fenk_settings_max_recovery_bytes, 33554432),
        ROW(fenk_settings_max_recovery_archive_bytes, 268435456),
        ROW(fenk_settings_max_recovery_string_bytes, 32768),
        ROW(fenk_settings_max_recovery_path_bytes, 131072),
        ROW(fenk_settings_max_recovery_name_bytes, 1024),
        ROW(fenk_settings_max_remote_request_bytes, 131072),
        ROW(fenk_settings_max_remote_request_path_bytes, 2048),
        ROW(fenk_settings_max_remote_request_body_bytes, 65536),
        ROW(fenk_settings_max_overlay_search_cache_bytes, 2097152),
        ROW(fenk_settings_max_library_page_cache_bytes, 8388608),
        ROW(fenk_settings_estimated_shell_cache_allocation_overhead_bytes, 32),
        ROW(fenk_settings_max_equalizer_profile_bytes, 65536),
        ROW(fenk_settings_max_equalizer_filler_map_bytes, 262144),
        ROW(fenk_settings_max_cdg_frame_bytes, 67108864),
    };
    for (const auto& row : kByteSizes) {
        EXPECT_EQ(row.get(), row.want) << row.name;
    }

    const Row<double> kReals[] = {
        ROW(fenk_settings_diagnostic_command_timeout_seconds, 8.0),
        ROW(fenk_settings_diagnostic_command_poll_interval_seconds, 0.05),
        ROW(fenk_settings_default_music_volume, 0.85),
        ROW(fenk_settings_default_filler_deck_gain, 1.0),
        ROW(fenk_settings_minimum_unit_interval, 0.0),
        ROW(fenk_settings_maximum_unit_interval, 1.0),
        ROW(fenk_settings_default_playback_tempo, 1.0),
        ROW(fenk_settings_minimum_playback_tempo, 0.5),
        ROW(fenk_settings_maximum_playback_tempo, 1.5),
        ROW(fenk_settings_default_audience_text_shadow_strength, 0.72),
        ROW(fenk_settings_minimum_audience_text_shadow_strength, 0.0),
        ROW(fenk_settings_maximum_audience_text_shadow_strength, 1.0),
        ROW(fenk_settings_default_lyric_display_scale, 1.0),
        ROW(fenk_settings_minimum_lyric_display_scale, 0.75),
        ROW(fenk_settings_maximum_lyric_display_scale, 1.5),
        ROW(fenk_settings_standard_dialog_window_scale, 0.82),
        ROW(fenk_settings_default_filler_volume, 0.45),
        ROW(fenk_settings_default_filler_auto_transition_seconds, 4.0),
        ROW(fenk_settings_minimum_filler_auto_transition_seconds, 0.0),
        ROW(fenk_settings_maximum_filler_auto_transition_seconds, 12.0),
        ROW(fenk_settings_default_filler_crossfader, 0.0),
        ROW(fenk_settings_minimum_filler_crossfader, -1.0),
        ROW(fenk_settings_maximum_filler_crossfader, 1.0),
        ROW(fenk_equalizer_default_gain_db, 0.0),
        ROW(fenk_equalizer_minimum_gain_db, -12.0),
        ROW(fenk_equalizer_maximum_gain_db, 12.0),
        ROW(fenk_equalizer_meter_smoothing, 0.72),
    };
    for (const auto& row : kReals) {
        EXPECT_EQ(row.get(), row.want) << row.name;
    }

    const Row<const char*> kTexts[] = {
        ROW(fenk_settings_remote_queue_web_name_cookie_name, "fenkRemoteName"),
        ROW(fenk_settings_diagnostic_redacted_value, "[redacted]"),
        ROW(fenk_settings_default_audience_progress_bar_position, "top"),
        ROW(fenk_settings_default_audience_marquee_direction, "rightToLeft"),
        ROW(fenk_settings_default_filler_playlist_name, "Default"),
    };
    for (const auto& row : kTexts) {
        ASSERT_NE(row.get(), nullptr) << row.name;
        EXPECT_STREQ(row.get(), row.want) << row.name;
    }

    // Counts and items; an index at or past the count gives the last column,
    // checked at the count and far beyond it.
    const ListRow<int> kIntLists[] = {
        LIST(fenk_settings_library_page_size_choice_count, fenk_settings_library_page_size_choice,
             250, 100, 250, 500, 1000),
        LIST(fenk_settings_audience_text_field_count,
             fenk_settings_default_audience_text_field_font_size, 0, 58, 34, 34, 34, 34),
        LIST(fenk_settings_audience_text_field_count,
             fenk_settings_default_audience_text_field_x_position, 0, 120, 120, 120, 120, 120),
        LIST(fenk_settings_audience_text_field_count,
             fenk_settings_default_audience_text_field_y_position, 0, 120, 230, 300, 370, 440),
    };
    const ListRow<double> kRealLists[] = {
        LIST(fenk_equalizer_band_count, fenk_equalizer_band_frequency, 0.0, 31.5, 50.0, 80.0, 125.0,
             200.0, 315.0, 500.0, 800.0, 1250.0, 2000.0, 3150.0, 5000.0, 8000.0, 12500.0, 16000.0),
    };
    const ListRow<const char*> kTextLists[] = {
        LIST(fenk_settings_supported_media_extension_count, fenk_settings_supported_media_extension,
             "", "avi", "flac", "m4a", "m4v", "mkv", "mov", "mp3", "mp4", "ogg", "opus", "wav",
             "webm", "zip"),
        LIST(fenk_settings_supported_soundboard_extension_count,
             fenk_settings_supported_soundboard_extension, "", "mp3", "wav", "m4a", "aif", "aiff",
             "caf"),
        LIST(fenk_settings_supported_filler_extension_count,
             fenk_settings_supported_filler_extension, "", "mp3", "m4a", "aac", "wav", "aif",
             "aiff", "flac", "mp4", "m4v", "mov"),
        LIST(fenk_settings_diagnostic_command_line_flag_count,
             fenk_settings_diagnostic_command_line_flag, "", "--capabilities", "--debugging",
             "--diagnostic-dump", "--crash-dumps", "--no-crash-dumps"),
        LIST(fenk_settings_diagnostic_sensitive_environment_marker_count,
             fenk_settings_diagnostic_sensitive_environment_marker, "", "KEY", "TOKEN", "SECRET",
             "PASSWORD", "PASS", "CREDENTIAL", "COOKIE"),
    };
    const auto checkList = [](const auto& row, auto shown) {
        ASSERT_EQ(row.count(), static_cast<int>(row.want.size())) << row.name;
        for (std::size_t i = 0; i < row.want.size(); ++i) {
            EXPECT_EQ(shown(row.item(i)), shown(row.want[i])) << row.name << " index " << i;
        }
        for (const std::size_t past : {row.want.size(), row.want.size() + 1, SIZE_MAX}) {
            EXPECT_EQ(shown(row.item(past)), shown(row.outOfRange))
                << row.name << " index " << past;
        }
    };
    const auto asIs = [](auto value) { return value; };
    for (const auto& row : kIntLists) {
        checkList(row, asIs);
    }
    for (const auto& row : kRealLists) {
        checkList(row, asIs);
    }
    // Out of range is the empty text, never null.
    const auto text = [](const char* t) {
        return t == nullptr ? std::string("(null)") : std::string(t);
    };
    for (const auto& row : kTextLists) {
        checkList(row, text);
    }
}

// Each setting's minimum, default and maximum are the bounds its clamp
// enforces: the clamp keeps all three, and moves a value one past either end
// back onto it.
TEST(SettingsTable, RangesAreTheClampsBounds)
{
    struct IntRange {
        const char* name;
        int minimum;
        int fallback;
        int maximum;
        int (*clamp)(int);
    };
    const IntRange kIntRanges[] = {
        {"application font size", fenk_settings_minimum_application_font_size(),
         fenk_settings_default_application_font_size(),
         fenk_settings_maximum_application_font_size(), fenk_normalized_application_font_size},
        {"Linux application font size", fenk_settings_minimum_application_font_size(),
         fenk_settings_default_linux_application_font_size(),
         fenk_settings_maximum_application_font_size(), fenk_normalized_application_font_size},
        {"jog seconds", fenk_settings_minimum_jog_seconds(), fenk_settings_default_jog_seconds(),
         fenk_settings_maximum_jog_seconds(), fenk_normalized_jog_seconds},
        {"fade seconds", fenk_settings_minimum_fade_seconds(), fenk_settings_minimum_fade_seconds(),
         fenk_settings_maximum_fade_seconds(), fenk_normalized_fade_seconds},
        {"remote port", fenk_settings_minimum_remote_port(), fenk_settings_default_remote_port(),
         fenk_settings_maximum_remote_port(), fenk_normalized_remote_port},
        {"remote search result limit", fenk_settings_minimum_remote_search_result_limit(),
         fenk_settings_default_remote_search_result_limit(),
         fenk_settings_maximum_remote_search_result_limit(),
         fenk_normalized_remote_search_result_limit},
        {"marquee speed", fenk_settings_minimum_audience_marquee_speed(),
         fenk_settings_default_audience_marquee_speed(),
         fenk_settings_maximum_audience_marquee_speed(), fenk_normalized_audience_marquee_speed},
        {"upcoming singers", fenk_settings_minimum_audience_upcoming_singer_count(),
         fenk_settings_default_audience_upcoming_singer_count(),
         fenk_settings_maximum_audience_upcoming_singer_count(),
         fenk_normalized_audience_upcoming_singer_count},
        {"progress bar thickness", fenk_settings_minimum_audience_progress_bar_thickness(),
         fenk_settings_default_audience_progress_bar_thickness(),
         fenk_settings_maximum_audience_progress_bar_thickness(),
         fenk_normalized_audience_progress_bar_thickness},
        {"statistics snapshots", fenk_settings_minimum_statistics_snapshot_limit(),
         fenk_settings_default_statistics_snapshot_limit(),
         fenk_settings_maximum_statistics_snapshot_limit(),
         fenk_normalized_statistics_snapshot_limit},
        {"key semitones", fenk_settings_minimum_playback_key_semitones(),
         fenk_settings_default_playback_key_semitones(),
         fenk_settings_maximum_playback_key_semitones(), fenk_normalized_playback_key_semitones},
        {"music volume percent", 0, fenk_settings_default_music_volume_percent(), 100,
         fenk_normalized_percent},
        {"filler volume percent", 0, fenk_settings_default_filler_volume_percent(), 100,
         fenk_normalized_percent},
    };
    for (const IntRange& r : kIntRanges) {
        EXPECT_LE(r.minimum, r.fallback) << r.name;
        EXPECT_LE(r.fallback, r.maximum) << r.name;
        EXPECT_EQ(r.clamp(r.minimum), r.minimum) << r.name;
        EXPECT_EQ(r.clamp(r.fallback), r.fallback) << r.name;
        EXPECT_EQ(r.clamp(r.maximum), r.maximum) << r.name;
        EXPECT_EQ(r.clamp(r.minimum - 1), r.minimum) << r.name;
        EXPECT_EQ(r.clamp(r.maximum + 1), r.maximum) << r.name;
    }

    struct RealRange {
        const char* name;
        double minimum;
        double fallback;
        double maximum;
        double (*clamp)(double);
    };
    const auto unitInterval = [](double v) { return fenk_normalized_unit_interval(v, 0.5); };
    const auto textFieldFont = [](double v) {
        return fenk_normalized_audience_text_field_font_size(v, 58.0);
    };
    const RealRange kRealRanges[] = {
        {"playback tempo", fenk_settings_minimum_playback_tempo(),
         fenk_settings_default_playback_tempo(), fenk_settings_maximum_playback_tempo(),
         fenk_normalized_playback_tempo},
        {"auto transition", fenk_settings_minimum_filler_auto_transition_seconds(),
         fenk_settings_default_filler_auto_transition_seconds(),
         fenk_settings_maximum_filler_auto_transition_seconds(),
         fenk_normalized_filler_auto_transition_seconds},
        {"crossfader", fenk_settings_minimum_filler_crossfader(),
         fenk_settings_default_filler_crossfader(), fenk_settings_maximum_filler_crossfader(),
         fenk_normalized_filler_crossfader},
        {"text shadow", fenk_settings_minimum_audience_text_shadow_strength(),
         fenk_settings_default_audience_text_shadow_strength(),
         fenk_settings_maximum_audience_text_shadow_strength(),
         fenk_normalized_audience_text_shadow_strength},
        {"lyric scale", fenk_settings_minimum_lyric_display_scale(),
         fenk_settings_default_lyric_display_scale(), fenk_settings_maximum_lyric_display_scale(),
         fenk_normalized_lyric_display_scale},
        {"music volume", fenk_settings_minimum_unit_interval(),
         fenk_settings_default_music_volume(), fenk_settings_maximum_unit_interval(), unitInterval},
        {"filler volume", fenk_settings_minimum_unit_interval(),
         fenk_settings_default_filler_volume(), fenk_settings_maximum_unit_interval(),
         unitInterval},
        {"filler deck gain", fenk_settings_minimum_unit_interval(),
         fenk_settings_default_filler_deck_gain(), fenk_settings_maximum_unit_interval(),
         unitInterval},
        {"equalizer gain", fenk_equalizer_minimum_gain_db(), fenk_equalizer_default_gain_db(),
         fenk_equalizer_maximum_gain_db(), fenk_normalized_equalizer_gain},
        {"text field font size",
         static_cast<double>(fenk_settings_minimum_audience_text_field_font_size()),
         static_cast<double>(fenk_settings_default_audience_text_field_font_size(0)),
         static_cast<double>(fenk_settings_maximum_audience_text_field_font_size()), textFieldFont},
    };
    for (const RealRange& r : kRealRanges) {
        EXPECT_LE(r.minimum, r.fallback) << r.name;
        EXPECT_LE(r.fallback, r.maximum) << r.name;
        EXPECT_EQ(r.clamp(r.minimum), r.minimum) << r.name;
        EXPECT_EQ(r.clamp(r.fallback), r.fallback) << r.name;
        EXPECT_EQ(r.clamp(r.maximum), r.maximum) << r.name;
        EXPECT_EQ(r.clamp(r.minimum - 1.0), r.minimum) << r.name;
        EXPECT_EQ(r.clamp(r.maximum + 1.0), r.maximum) << r.name;
    }
    // The clamps that fall back to a fixed value fall back to the default.
    EXPECT_EQ(fenk_normalized_playback_tempo(NAN), fenk_settings_default_playback_tempo());
    EXPECT_EQ(fenk_normalized_filler_auto_transition_seconds(NAN),
              fenk_settings_default_filler_auto_transition_seconds());
    EXPECT_EQ(fenk_normalized_filler_crossfader(NAN), fenk_settings_default_filler_crossfader());
    EXPECT_EQ(fenk_normalized_audience_text_shadow_strength(NAN),
              fenk_settings_default_audience_text_shadow_strength());
    EXPECT_EQ(fenk_normalized_lyric_display_scale(NAN),
              fenk_settings_default_lyric_display_scale());
    EXPECT_EQ(fenk_normalized_equalizer_gain(NAN), fenk_equalizer_default_gain_db());

    // Text fields: every default position lies inside the position range.
    for (std::size_t i = 0; i < 5; ++i) {
        for (const int position : {fenk_settings_default_audience_text_field_x_position(i),
                                   fenk_settings_default_audience_text_field_y_position(i)}) {
            EXPECT_EQ(fenk_normalized_audience_text_field_position(position, -1), position) << i;
            EXPECT_LE(fenk_settings_minimum_audience_text_field_position(), position) << i;
            EXPECT_LE(position, fenk_settings_maximum_audience_text_field_position()) << i;
        }
    }
}

TEST(SettingsTable, PairsAgree)
{
    EXPECT_EQ(fenk_settings_default_music_volume_percent() / 100.0,
              fenk_settings_default_music_volume());
    EXPECT_EQ(fenk_settings_default_filler_volume_percent() / 100.0,
              fenk_settings_default_filler_volume());
    // The text defaults are values their own normalisers keep.
    EXPECT_STREQ(fenk_normalized_audience_progress_bar_position(
                     fenk_settings_default_audience_progress_bar_position()),
                 fenk_settings_default_audience_progress_bar_position());
    EXPECT_STREQ(fenk_normalized_audience_marquee_direction(
                     fenk_settings_default_audience_marquee_direction()),
                 fenk_settings_default_audience_marquee_direction());
    EXPECT_STREQ(fenk_normalized_filler_playlist_name(fenk_settings_default_filler_playlist_name()),
                 fenk_settings_default_filler_playlist_name());
    // Every listed marker makes the redaction check hide a value.
    for (int i = 0; i < fenk_settings_diagnostic_sensitive_environment_marker_count(); ++i) {
        const char* marker =
            fenk_settings_diagnostic_sensitive_environment_marker(static_cast<std::size_t>(i));
        EXPECT_EQ(fenk_settings_should_redact_diagnostic_environment_key(marker), 1) << marker;
        const std::string inside = std::string("MY_") + marker + "_VALUE";
        EXPECT_EQ(fenk_settings_should_redact_diagnostic_environment_key(inside.c_str()), 1)
            << inside;
    }
    // The meter smoothing weight is the one the smoothing applies when rising.
    EXPECT_EQ(fenk_smoothed_equalizer_meter_level(1.0, 0.0), fenk_equalizer_meter_smoothing());
}

} // namespace
