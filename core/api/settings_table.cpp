#include "core/api/fenk_api.h"

#include "core/documents/settings_text.h"

#include <array>
#include <cstddef>

namespace {

// Page sizes the library views offer; an index past them gives the default.
constexpr std::array<int, 4> kLibraryPageSizeChoices{100, 250, 500, 1000};
constexpr int kDefaultLibraryPageSize = 250;

// Lower case, no dot.
constexpr std::array<const char*, 13> kMediaExtensions{
    "avi", "flac", "m4a", "m4v", "mkv", "mov", "mp3", "mp4", "ogg", "opus", "wav", "webm", "zip"};
constexpr std::array<const char*, 6> kSoundboardExtensions{"mp3", "wav",  "m4a",
                                                           "aif", "aiff", "caf"};
constexpr std::array<const char*, 10> kFillerExtensions{"mp3",  "m4a",  "aac", "wav", "aif",
                                                        "aiff", "flac", "mp4", "m4v", "mov"};
constexpr std::array<const char*, 5> kDiagnosticCommandLineFlags{
    "--capabilities", "--debugging", "--diagnostic-dump", "--crash-dumps", "--no-crash-dumps"};
// The markers a diagnostics view lists; the redaction check itself looks for
// these and a few more (see shouldRedactDiagnosticEnvironmentKey).
constexpr std::array<const char*, 7> kSensitiveEnvironmentMarkers{
    "KEY", "TOKEN", "SECRET", "PASSWORD", "PASS", "CREDENTIAL", "COOKIE"};

// Centre frequencies of the graphic equalizer's bands, Hz.
constexpr std::array<double, 15> kEqualizerBandFrequencies{
    31.5, 50, 80, 125, 200, 315, 500, 800, 1250, 2000, 3150, 5000, 8000, 12500, 16000};

template <typename T, std::size_t N>
T itemOr(const std::array<T, N>& items, std::size_t index, T outOfRange)
{
    return index < N ? items[index] : outOfRange;
}

template <typename T, std::size_t N>
constexpr int countOf(const std::array<T, N>&)
{
    return static_cast<int>(N);
}

} // namespace

// Event, recovery and portable-document limits
int64_t fenk_settings_max_portable_bytes(void) { return 1048576; }
int64_t fenk_settings_max_recovery_bytes(void) { return 33554432; }
int64_t fenk_settings_max_recovery_archive_bytes(void) { return 268435456; }
int fenk_settings_max_recovery_archive_count(void) { return 50; }
int fenk_settings_max_event_singers(void) { return 10000; }
int fenk_settings_max_event_queue_entries(void) { return 100000; }
int fenk_settings_max_event_history_entries(void) { return 100000; }
int fenk_settings_max_portable_audience_text_characters(void) { return 512; }
int fenk_settings_max_portable_filler_tracks(void) { return 10000; }
int fenk_settings_max_portable_filler_path_characters(void) { return 8192; }
int64_t fenk_settings_max_recovery_string_bytes(void) { return 32768; }
int64_t fenk_settings_max_recovery_path_bytes(void) { return 131072; }
int64_t fenk_settings_max_recovery_name_bytes(void) { return 1024; }
int fenk_settings_max_recovery_identifier(void) { return 1000000000; }
int fenk_settings_max_recovery_playback_milliseconds(void) { return 604800000; }
int fenk_settings_default_recovery_playback_duration_milliseconds(void) { return 180000; }
int fenk_settings_current_event_recovery_schema_version(void) { return 2; }
int fenk_settings_oldest_supported_event_recovery_schema_version(void) { return 1; }

// Song-request server
int fenk_settings_max_remote_query_characters(void) { return 120; }
int fenk_settings_max_remote_text_characters(void) { return 160; }
int fenk_settings_max_remote_path_characters(void) { return 4096; }
int64_t fenk_settings_max_remote_request_bytes(void) { return 131072; }
int64_t fenk_settings_max_remote_request_path_bytes(void) { return 2048; }
int64_t fenk_settings_max_remote_request_body_bytes(void) { return 65536; }
int fenk_settings_max_remote_connections(void) { return 64; }
int fenk_settings_max_remote_requests(void) { return 250; }
int fenk_settings_max_remote_searches_in_flight(void) { return 8; }
int fenk_settings_max_remote_operations_pending(void) { return 64; }
int fenk_settings_duplicate_queue_recent_history_entries(void) { return 25; }
int fenk_settings_default_remote_search_result_limit(void) { return 80; }
int fenk_settings_minimum_remote_search_result_limit(void) { return 1; }
int fenk_settings_maximum_remote_search_result_limit(void) { return 250; }
const char* fenk_settings_remote_queue_web_name_cookie_name(void) { return "fenkRemoteName"; }
int fenk_settings_remote_queue_web_search_debounce_milliseconds(void) { return 250; }
int fenk_settings_minimum_remote_queue_web_search_characters(void) { return 3; }
int fenk_settings_maximum_remote_queue_web_name_characters(void) { return 160; }
int fenk_settings_remote_connection_timeout_seconds(void) { return 30; }
// 8080, not 80: a process without privileges cannot bind a port below 1024,
// so the request server would never start with the default settings.
int fenk_settings_default_remote_port(void) { return 8080; }
int fenk_settings_minimum_remote_port(void) { return 1; }
int fenk_settings_maximum_remote_port(void) { return 65535; }

// Library, search and caches
int fenk_settings_common_search_cache_retry_delay_seconds(void) { return 30; }
int fenk_settings_portable_poll_interval_milliseconds(void) { return 2000; }
int fenk_settings_max_operator_search_characters(void) { return 256; }
int fenk_settings_operator_search_debounce_milliseconds(void) { return 50; }
int fenk_settings_max_visible_song_search_rows(void) { return 250; }
int fenk_settings_max_published_song_rows(void) { return 5000; }
int fenk_settings_max_library_query_rows(void) { return 2000; }
int fenk_settings_max_stored_cdg_pair_issues(void) { return 10000; }
int fenk_settings_max_presented_history_entries(void) { return 2000; }
int fenk_settings_max_recent_song_search_cache_entries(void) { return 12; }
int fenk_settings_max_overlay_search_cache_entries(void) { return 32; }
int64_t fenk_settings_max_overlay_search_cache_bytes(void) { return 2097152; }
int fenk_settings_max_library_page_cache_entries(void) { return 12; }
int64_t fenk_settings_max_library_page_cache_bytes(void) { return 8388608; }
int fenk_settings_max_cached_library_page_rows(void) { return 500; }
int fenk_settings_default_library_page_size(void) { return kDefaultLibraryPageSize; }
int fenk_settings_library_page_size_choice_count(void) { return countOf(kLibraryPageSizeChoices); }
int64_t fenk_settings_estimated_shell_cache_allocation_overhead_bytes(void) { return 32; }

// Operator input, media and equalizer profiles
int fenk_settings_max_singer_name_characters(void) { return 512; }
int fenk_settings_max_filler_track_selection(void) { return 10000; }
int fenk_settings_max_filler_selection_entries(void) { return 100000; }
int64_t fenk_settings_max_equalizer_profile_bytes(void) { return 65536; }
int64_t fenk_settings_max_equalizer_filler_map_bytes(void) { return 262144; }
int64_t fenk_settings_max_cdg_frame_bytes(void) { return 67108864; }
int fenk_settings_max_supported_media_duration_seconds(void) { return 31536000; }
int fenk_settings_supported_media_extension_count(void) { return countOf(kMediaExtensions); }
int fenk_settings_supported_soundboard_extension_count(void)
{
    return countOf(kSoundboardExtensions);
}
int fenk_settings_supported_filler_extension_count(void) { return countOf(kFillerExtensions); }

// Application, transport and diagnostics
int fenk_settings_default_application_font_size(void) { return 15; }
int fenk_settings_default_linux_application_font_size(void) { return 15; }
int fenk_settings_minimum_application_font_size(void) { return 14; }
int fenk_settings_maximum_application_font_size(void) { return 26; }
int fenk_settings_default_jog_seconds(void) { return 5; }
int fenk_settings_minimum_jog_seconds(void) { return 1; }
int fenk_settings_maximum_jog_seconds(void) { return 60; }
int fenk_settings_minimum_fade_seconds(void) { return 0; }
int fenk_settings_maximum_fade_seconds(void) { return 30; }
int fenk_settings_default_diagnostics_enabled(void) { return 0; }
int fenk_settings_default_diagnostic_crash_dumps_enabled(void) { return 1; }
int fenk_settings_default_diagnostic_capabilities_at_startup(void) { return 0; }
double fenk_settings_diagnostic_command_timeout_seconds(void) { return 8.0; }
double fenk_settings_diagnostic_command_poll_interval_seconds(void) { return 0.05; }
int fenk_settings_max_diagnostic_recent_log_names(void) { return 20; }
const char* fenk_settings_diagnostic_redacted_value(void) { return "[redacted]"; }
int fenk_settings_diagnostic_command_line_flag_count(void)
{
    return countOf(kDiagnosticCommandLineFlags);
}
int fenk_settings_diagnostic_sensitive_environment_marker_count(void)
{
    return countOf(kSensitiveEnvironmentMarkers);
}

// Playback and audio
int fenk_settings_default_music_volume_percent(void) { return 85; }
double fenk_settings_default_music_volume(void) { return 0.85; }
double fenk_settings_default_filler_deck_gain(void) { return 1.0; }
double fenk_settings_minimum_unit_interval(void) { return 0.0; }
double fenk_settings_maximum_unit_interval(void) { return 1.0; }
double fenk_settings_default_playback_tempo(void) { return 1.0; }
double fenk_settings_minimum_playback_tempo(void) { return 0.5; }
double fenk_settings_maximum_playback_tempo(void) { return 1.5; }
int fenk_settings_maximum_lyrics_sync_milliseconds(void) { return 5000; }
int fenk_settings_lyrics_sync_step_milliseconds(void) { return 50; }
int fenk_settings_default_playback_key_semitones(void) { return 0; }
int fenk_settings_minimum_playback_key_semitones(void) { return -6; }
int fenk_settings_maximum_playback_key_semitones(void) { return 6; }

// Audience screen and statistics
int fenk_settings_default_audience_marquee_speed(void) { return 36; }
int fenk_settings_minimum_audience_marquee_speed(void) { return 1; }
int fenk_settings_maximum_audience_marquee_speed(void) { return 120; }
int fenk_settings_default_audience_upcoming_singer_count(void) { return 5; }
int fenk_settings_minimum_audience_upcoming_singer_count(void) { return 1; }
int fenk_settings_maximum_audience_upcoming_singer_count(void) { return 20; }
double fenk_settings_default_audience_text_shadow_strength(void) { return 0.72; }
double fenk_settings_minimum_audience_text_shadow_strength(void) { return 0.0; }
double fenk_settings_maximum_audience_text_shadow_strength(void) { return 1.0; }
double fenk_settings_default_lyric_display_scale(void) { return 1.0; }
double fenk_settings_minimum_lyric_display_scale(void) { return 0.75; }
double fenk_settings_maximum_lyric_display_scale(void) { return 1.5; }
int fenk_settings_audience_text_field_count(void)
{
    return countOf(fenk::core::defaultAudienceTextFieldFontSizes);
}
int fenk_settings_minimum_audience_text_field_font_size(void) { return 12; }
int fenk_settings_maximum_audience_text_field_font_size(void) { return 220; }
int fenk_settings_minimum_audience_text_field_position(void) { return 0; }
int fenk_settings_maximum_audience_text_field_position(void) { return 10000; }
int fenk_settings_default_audience_progress_bar_thickness(void) { return 4; }
int fenk_settings_minimum_audience_progress_bar_thickness(void) { return 1; }
int fenk_settings_maximum_audience_progress_bar_thickness(void) { return 12; }
const char* fenk_settings_default_audience_progress_bar_position(void) { return "top"; }
const char* fenk_settings_default_audience_marquee_direction(void) { return "rightToLeft"; }
int fenk_settings_default_statistics_snapshot_limit(void) { return 500; }
int fenk_settings_minimum_statistics_snapshot_limit(void) { return 25; }
int fenk_settings_maximum_statistics_snapshot_limit(void) { return 10000; }

// Windows and dialogs
int fenk_settings_operator_window_minimum_width(void) { return 1180; }
int fenk_settings_operator_window_minimum_height(void) { return 720; }
int fenk_settings_operator_work_area_minimum_width(void) { return 960; }
int fenk_settings_default_operator_window_width(void) { return 1280; }
int fenk_settings_default_operator_window_height(void) { return 820; }
int fenk_settings_audience_window_minimum_width(void) { return 320; }
int fenk_settings_audience_window_minimum_height(void) { return 180; }
int fenk_settings_audience_windowed_fallback_width(void) { return 900; }
int fenk_settings_audience_windowed_fallback_height(void) { return 600; }
int fenk_settings_standard_dialog_minimum_width(void) { return 960; }
int fenk_settings_standard_dialog_minimum_height(void) { return 560; }
double fenk_settings_standard_dialog_window_scale(void) { return 0.82; }

// Filler music
int fenk_settings_default_filler_volume_percent(void) { return 45; }
double fenk_settings_default_filler_volume(void) { return 0.45; }
double fenk_settings_default_filler_auto_transition_seconds(void) { return 4.0; }
double fenk_settings_minimum_filler_auto_transition_seconds(void) { return 0.0; }
double fenk_settings_maximum_filler_auto_transition_seconds(void) { return 12.0; }
int fenk_settings_default_filler_deck_auto_fade_enabled(void) { return 1; }
double fenk_settings_default_filler_crossfader(void) { return 0.0; }
double fenk_settings_minimum_filler_crossfader(void) { return -1.0; }
double fenk_settings_maximum_filler_crossfader(void) { return 1.0; }
const char* fenk_settings_default_filler_playlist_name(void) { return "Default"; }
int fenk_settings_maximum_filler_playlist_name_characters(void) { return 80; }

// Equalizer
int fenk_equalizer_band_count(void) { return countOf(kEqualizerBandFrequencies); }
int fenk_equalizer_max_channel_count(void) { return 16; }
double fenk_equalizer_default_gain_db(void) { return 0.0; }
double fenk_equalizer_minimum_gain_db(void) { return -12.0; }
double fenk_equalizer_maximum_gain_db(void) { return 12.0; }
double fenk_equalizer_meter_smoothing(void) { return 0.72; }

// Indexed lists
int fenk_settings_library_page_size_choice(size_t index)
{
    return itemOr(kLibraryPageSizeChoices, index, kDefaultLibraryPageSize);
}
const char* fenk_settings_supported_media_extension(size_t index)
{
    return itemOr(kMediaExtensions, index, "");
}
const char* fenk_settings_supported_soundboard_extension(size_t index)
{
    return itemOr(kSoundboardExtensions, index, "");
}
const char* fenk_settings_supported_filler_extension(size_t index)
{
    return itemOr(kFillerExtensions, index, "");
}
const char* fenk_settings_diagnostic_command_line_flag(size_t index)
{
    return itemOr(kDiagnosticCommandLineFlags, index, "");
}
const char* fenk_settings_diagnostic_sensitive_environment_marker(size_t index)
{
    return itemOr(kSensitiveEnvironmentMarkers, index, "");
}
int fenk_settings_default_audience_text_field_font_size(size_t index)
{
    return itemOr(fenk::core::defaultAudienceTextFieldFontSizes, index, 0);
}
int fenk_settings_default_audience_text_field_x_position(size_t index)
{
    return itemOr(fenk::core::defaultAudienceTextFieldXPositions, index, 0);
}
int fenk_settings_default_audience_text_field_y_position(size_t index)
{
    return itemOr(fenk::core::defaultAudienceTextFieldYPositions, index, 0);
}
double fenk_equalizer_band_frequency(size_t index)
{
    return itemOr(kEqualizerBandFrequencies, index, 0.0);
}
