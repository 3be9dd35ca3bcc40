/* A C11 program over the flat header: it must compile as plain C with
 * warnings as errors, and a few entry points of each family must answer
 * from C as they do from C++. Exits 1 at the first wrong answer. */

#include "core/api/fenk_core.h"

#include <stdio.h>
#include <string.h>

static int failures = 0;

static void check(int ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "fenk_core C API: %s\n", what);
        ++failures;
    }
}

int main(void)
{
    check(fenk_settings_default_remote_port() == 8080, "default remote port");
    check(fenk_settings_max_portable_bytes() == INT64_C(1048576), "portable document size");
    check(fenk_settings_default_music_volume() == 0.85, "default music volume");
    check(strcmp(fenk_settings_supported_media_extension(12), "zip") == 0, "last media extension");
    check(strcmp(fenk_settings_supported_media_extension(13), "") == 0,
          "media extension past the end");
    check(fenk_layout_equalizer_heatmap_rows() == 8, "heatmap rows");
    check(fenk_layout_grid() == 8.0, "layout grid");

    check(fenk_normalized_jog_seconds(0) == 1, "jog seconds clamp");
    check(strcmp(fenk_normalized_filler_mode(" Between Singers "), "between") == 0, "filler mode");
    check(strcmp(fenk_export_csv_cell("=1+1"), "'=1+1") == 0, "CSV formula");
    check(fenk_settings_should_redact_diagnostic_environment_key("api_token") == 1, "redaction");

    static const char lrc[] = "[ar:Singer]\n[00:01.00]Hello\n[00:02.00]World";
    fenk_lyric_timeline* timeline = fenk_lyric_timeline_parse(1, lrc, sizeof lrc - 1);
    check(timeline != NULL && fenk_lyric_timeline_ok(timeline) == 1, "LRC parse");
    check(fenk_lyric_timeline_cue_count(timeline) == 2, "LRC cue count");
    fenk_lyric_cue cue;
    memset(&cue, 0, sizeof cue);
    check(fenk_lyric_timeline_cue(timeline, 1, &cue) == 1 && cue.startMs == 2000 && !cue.hasEnd &&
              strcmp(cue.text, "World") == 0,
          "LRC second cue");
    check(strcmp(fenk_lyric_timeline_metadata(timeline, "ar"), "Singer") == 0, "LRC metadata");
    fenk_lyric_timeline_destroy(timeline);

    const fenk_lyric_sylt_segment segments[] = {{1000, "Hi", 2}, {1500, " there", 6}};
    timeline = fenk_lyric_timeline_import_sylt(segments, 2, 2, 1);
    check(fenk_lyric_timeline_ok(timeline) == 1, "SYLT import");
    fenk_lyric_word word;
    memset(&word, 0, sizeof word);
    check(fenk_lyric_timeline_word(timeline, 0, 1, &word) == 1 && word.startMs == 1500,
          "SYLT second word");
    fenk_lyric_timeline_destroy(timeline);

    fenk_cdg_renderer* renderer = fenk_cdg_renderer_create();
    check(renderer != NULL, "CD+G renderer");
    check(fenk_cdg_renderer_width(renderer) == 300 && fenk_cdg_renderer_height(renderer) == 216,
          "CD+G size");
    check(fenk_cdg_renderer_rgba_size(renderer) == 259200, "CD+G frame bytes");
    check(fenk_cdg_renderer_render(renderer, 0.0) == 0, "CD+G render with nothing loaded");
    check(fenk_cdg_renderer_load(renderer, "/nonexistent/song.cdg") == 0, "CD+G missing file");
    fenk_cdg_renderer_destroy(renderer);

    return failures == 0 ? 0 : 1;
}
