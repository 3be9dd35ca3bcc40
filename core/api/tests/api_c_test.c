/* Calls the flat interface from plain C11 as an application written in C
 * would, so the header keeps compiling as C. */

#include "core/api/fenk_api.h"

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

int main(void)
{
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

    fenk_set_music_volume(core, 2.0);
    check(fenk_music_volume(core) == 1.0, "volume clamped");
    fenk_reset_event(core);
    check(fenk_singer_count(core) == 0, "reset");
    fenk_core_destroy(core);

    printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
