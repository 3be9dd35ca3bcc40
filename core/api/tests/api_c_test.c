/* Calls the flat interface from plain C11 as an application written in C
 * would, so the header keeps compiling as C. */

#include "core/api/fenk_api.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int g_passed;
static int g_failed;

static void check(int ok, const char* what)
{
    if (ok) {
        ++g_passed;
    } else {
        ++g_failed;
        fprintf(stderr, "failed: %s\n", what);
    }
}

/* The handle-free families: setting and layout tables, normalisers, the
 * lyric timeline and CD+G renderer handles. */
static void check_tables_and_handles(void)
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
}

/* The background families: a job polled by number, a runtime operation
 * waited for through its future. */
static void check_background_operations(void)
{
    fenk_operation_job_queue* queue = fenk_operation_job_queue_create();
    check(queue != NULL, "job queue");
    fenk_operation_job_queue_param_set(queue, "name", "Ana");
    const uint64_t job = fenk_operation_job_submit(queue, "add_singer");
    check(job == 1, "job id");
    long polls = 0;
    while (fenk_operation_job_snapshot(queue, job) == 1 && fenk_operation_job_state(queue) < 2 &&
           polls < 100000000L) {
        ++polls;
    }
    check(fenk_operation_job_state(queue) == 2 && fenk_operation_job_status_code(queue) == 200, "job finished");
    check(strcmp(fenk_operation_job_operation(queue), "add_singer") == 0, "job operation");
    check(fenk_operation_job_forget(queue, job) == 1, "job forgotten");
    fenk_operation_job_queue_close(queue);
    check(fenk_operation_job_queue_accepting_jobs(queue) == 0, "job queue closed");
    fenk_operation_job_queue_destroy(queue);

    fenk_operation_runtime* runtime = fenk_operation_runtime_create();
    check(runtime != NULL, "runtime");
    fenk_operation_future* future = fenk_operation_runtime_dispatch(runtime, "state", 0);
    check(future != NULL && fenk_operation_future_wait(future) == 1, "future waited for");
    check(strcmp(fenk_operation_future_status(future), "ok") == 0, "future status");
    fenk_operation_future_destroy(future);
    fenk_operation_runtime_destroy(runtime);
}

int main(void)
{
    check_tables_and_handles();
    check(strcmp(fenk_last_error(NULL), "Invalid Fenk core") == 0, "null core error text");
    check(strcmp(fenk_playback_status(NULL), "stopped") == 0, "null core status");

    fenk_core* core = fenk_core_create();
    check(core != NULL, "create");
    check(fenk_singer_count(core) == 0, "new core has no singers");
    check(fenk_singer_revision(core) == 1, "revisions start at 1");
    check(fenk_music_volume(core) == 0.85, "default volume");

    check(fenk_add_singer(core, "Ann") == 1, "first singer id");
    check(fenk_add_singer(core, NULL) == 2, "null name");
    check(strcmp(fenk_singer_name(core, 1), "Singer") == 0, "default name");
    check(fenk_move_singer_before(core, 2, 1) == 1, "move");
    check(fenk_singer_id(core, 0) == 2, "moved to the front");
    check(fenk_singer_revision(core) == 4, "three singer changes");

    char* longName = malloc(40000);
    if (longName == NULL) {
        return 1;
    }
    memset(longName, 'x', 39999);
    longName[39999] = '\0';
    check(fenk_add_singer(core, longName) == 0, "long name refused");
    check(strcmp(fenk_last_error(core), "Text input is unterminated or longer than 32 KiB") == 0,
          "refusal text");
    free(longName);

    int partners[] = {1};
    check(fenk_set_queued_entry_partners(core, 1, partners, 5) == 0, "partner count 5");
    check(fenk_queue_partner_id(core, 0, 4) == 0, "slot 4");
    check(fenk_enqueue_for_singer(core, 1, 1) == 0, "no library song");
    check(fenk_play(core) == 0, "nothing to play");

    fenk_event_person guest = {0, "Guest"};
    check(fenk_restore_history_partners(core, 0, &guest, 1) == 0, "no history entry");

    check(fenk_operator_history_begin(core) == 1, "history begin");
    check(fenk_add_singer(core, "Cy") == 3, "singer in a transaction");
    check(fenk_operator_history_commit(core) == 1, "history commit");
    check(fenk_operator_history_undo(core) == 1 && fenk_singer_count(core) == 2, "history undo");
    check(fenk_operator_history_redo_count(core) == 1, "redo count");
    check(fenk_operator_history_action_limit() == 512, "action limit");

    fenk_event_snapshot* snapshot = fenk_event_snapshot_create(core);
    check(snapshot != NULL, "event snapshot");
    check(fenk_event_snapshot_singer_count(snapshot) == 2, "snapshot singers");
    fenk_event_person first = {0, NULL};
    check(fenk_event_snapshot_singer(snapshot, 0, &first) == 1 && first.id == 2, "snapshot singer");
    fenk_event_entry entry;
    memset(&entry, 0, sizeof entry);
    check(fenk_event_snapshot_current(snapshot, &entry) == 0, "no current entry");
    fenk_event_archive_member member = {NULL, 0, 0};
    check(fenk_event_snapshot_queue_archive_member(snapshot, 0, 0, &member) == 0, "no queue");
    fenk_event_snapshot_destroy(snapshot);
    check(fenk_current_archive_identity_create(core) == NULL, "no current archive");

    fenk_api_params_clear(core);
    fenk_api_param_set(core, "name", "Dee");
    check(fenk_api_dispatch(core, "add_singer") == 1, "generic add_singer");
    check(fenk_api_status_code(core) == 200 && strcmp(fenk_api_status(core), "ok") == 0, "generic status");
    check(strcmp(fenk_api_message(core), "Singer added") == 0, "generic message");
    check(strcmp(fenk_api_result_json(core), "{\"status\":\"ok\",\"singerId\":4,\"message\":\"Singer added\"}") == 0,
          "generic reply");
    check(fenk_api_dispatch(core, "nope") == 0 && fenk_api_status_code(core) == 404, "generic unknown name");
    check(fenk_operation_threading_class("performance_probe") == 3, "threading class");
    fenk_api_dispatch(core, "operator_history_clear");

    fenk_set_music_volume(core, 2.0);
    check(fenk_music_volume(core) == 1.0, "volume clamped");
    fenk_reset_event(core);
    check(fenk_singer_count(core) == 0, "reset");
    fenk_core_destroy(core);
    check_background_operations();

    printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
