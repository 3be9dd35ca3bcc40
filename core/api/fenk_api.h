#pragma once

/*
 * The flat interface of the Fenk core: the only door from the application
 * layer into the core library. Plain C: 32-bit ints, doubles, NUL-terminated
 * UTF-8 texts, plain records and opaque handles.
 *
 * Rules every entry point that takes a core follows:
 * - Any thread. Calls on one core are serialised by the core's recursive
 *   lock, held for the whole call; different cores never block each other.
 * - No failure escapes. A null core, an index outside the list, a partner
 *   slot outside 0..3, a refused input or a refused operation gives the
 *   neutral result: 0 for ints, doubles and 64-bit counters, a static empty
 *   text for texts, null for handles.
 * - Returned texts are borrowed and never freed by the caller. Unless stated
 *   otherwise a text is a copy in the calling thread's scratch, valid until
 *   that thread's next text-returning call; other threads never overwrite it.
 * - Text inputs may be null (the empty text). A text longer than 32 KiB, or
 *   with no NUL within its first 32 KiB + 1 bytes, is refused without being
 *   read further and leaves "Text input is unterminated or longer than
 *   32 KiB" for fenk_last_error.
 * - Booleans are 1 or 0; ids are positive, 0 meaning none.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fenk_core fenk_core;

/* One person of an event: an id (0 for a person known only by name) and a
 * name the caller owns. */
typedef struct fenk_event_person {
    int id;
    const char* name;
} fenk_event_person;

/* Core handle and last error ------------------------------------------- */

/* A new core holding an empty event; null when memory runs out. */
fenk_core* fenk_core_create(void);
/* Null does nothing. Takes no lock: no other call on this core may run or
 * follow. */
void fenk_core_destroy(fenk_core* core);
/* The text of the last recorded failure, empty when none; "Invalid Fenk
 * core" (static) for a null core. Never cleared by the session calls. */
const char* fenk_last_error(fenk_core* core);

/* Singers, in rotation order --------------------------------------------- */

int fenk_singer_count(fenk_core* core);
int fenk_singer_id(fenk_core* core, int index);
const char* fenk_singer_name(fenk_core* core, int index);
/* The new singer's id; a null or blank name gives "Singer". 0 at 10,000
 * singers. */
int fenk_add_singer(fenk_core* core, const char* name);
int fenk_update_singer(fenk_core* core, int singerId, const char* name);
/* Also removes the singer's queue entries and partner slots, and their
 * current entry (stopping playback); history rows stay. */
int fenk_delete_singer(fenk_core* core, int singerId);
/* beforeSingerId 0 moves the singer to the end. */
int fenk_move_singer_before(fenk_core* core, int singerId, int beforeSingerId);

/* Queue, in queue order; the current entry is not part of it --------------- */

int fenk_queue_count(fenk_core* core);
int fenk_queue_id(fenk_core* core, int index);
int fenk_queue_singer_id(fenk_core* core, int index);
int fenk_queue_song_id(fenk_core* core, int index);
const char* fenk_queue_singer(fenk_core* core, int index);
const char* fenk_queue_title(fenk_core* core, int index);
const char* fenk_queue_artist(fenk_core* core, int index);
const char* fenk_queue_path(fenk_core* core, int index);
const char* fenk_queue_cdg_path(fenk_core* core, int index);
const char* fenk_queue_provider(fenk_core* core, int index);
/* slot 0..3; an empty slot has id 0 and the empty name. */
int fenk_queue_partner_id(fenk_core* core, int index, int slot);
const char* fenk_queue_partner_name(fenk_core* core, int index, int slot);
/* Always adds a new singer with the name; nothing stays behind on refusal. */
int fenk_enqueue(fenk_core* core, int songId, const char* singerName);
int fenk_enqueue_for_singer(fenk_core* core, int songId, int singerId);
int fenk_remove_queued_entry(fenk_core* core, int entryId);
/* One swap with the nearest earlier (direction < 0) or later (> 0) entry of
 * the same singer. */
int fenk_move_queued_entry(fenk_core* core, int entryId, int direction);
int fenk_move_queued_entry_to_top(fenk_core* core, int entryId);
/* Hands the entry to the singer, before beforeEntryId (one of that singer's
 * entries) or, for 0, after that singer's last entry. */
int fenk_move_queued_entry_to_singer_before(fenk_core* core, int entryId, int singerId,
                                            int beforeEntryId);
/* count 0..4; partnerIds may be null when count is 0. 1 only when the
 * partners changed. */
int fenk_set_queued_entry_partners(fenk_core* core, int entryId, const int* partnerIds, int count);
void fenk_clear_queue(fenk_core* core);

/* Current entry ---------------------------------------------------------- */

int fenk_current_singer_id(fenk_core* core);
int fenk_current_song_id(fenk_core* core);
const char* fenk_current_singer(fenk_core* core);
const char* fenk_current_title(fenk_core* core);
const char* fenk_current_artist(fenk_core* core);
const char* fenk_current_path(fenk_core* core);
const char* fenk_current_cdg_path(fenk_core* core);
const char* fenk_current_provider(fenk_core* core);
int fenk_current_partner_id(fenk_core* core, int slot);
const char* fenk_current_partner_name(fenk_core* core, int slot);
/* The entry that was current goes back to the queue front, unplayed. */
int fenk_activate_queued_entry(fenk_core* core, int entryId);
/* The current entry goes to the history; 1 when a queue entry took its
 * place. */
int fenk_advance(fenk_core* core);
int fenk_advance_for_singer(fenk_core* core, int singerId);
/* Brings back the newest history entry that still names a rotation singer
 * and a library song. */
int fenk_previous(fenk_core* core);
int fenk_replay_history_entry(fenk_core* core, int historyEntryId, int singerId);
/* Recovery: installs a new current entry without recording the old one. */
int fenk_restore_current(fenk_core* core, int songId, int singerId);
/* Recovery: count 0..4, while stopped. */
int fenk_restore_current_partners(fenk_core* core, const int* partnerIds, int count);
void fenk_clear_current(fenk_core* core);

/* History, oldest first -------------------------------------------------- */

int fenk_history_count(fenk_core* core);
int fenk_history_id(fenk_core* core, int index);
int fenk_history_singer_id(fenk_core* core, int index);
int fenk_history_song_id(fenk_core* core, int index);
/* Seconds since the Unix epoch. */
double fenk_history_played_at(fenk_core* core, int index);
const char* fenk_history_singer(fenk_core* core, int index);
const char* fenk_history_title(fenk_core* core, int index);
const char* fenk_history_artist(fenk_core* core, int index);
const char* fenk_history_path(fenk_core* core, int index);
const char* fenk_history_cdg_path(fenk_core* core, int index);
const char* fenk_history_provider(fenk_core* core, int index);
int fenk_history_partner_id(fenk_core* core, int index, int slot);
const char* fenk_history_partner_name(fenk_core* core, int index, int slot);
/* Recovery: appends a played performance of a library song. */
int fenk_restore_history_entry(fenk_core* core, int songId, int singerId, const char* singerName,
                               double playedAt);
/* Recovery: count 0..4; each name non-null with 1 to 1024 bytes. */
int fenk_restore_history_partners(fenk_core* core, int index, const fenk_event_person* partners,
                                  int count);

/* Event, playback and revisions ------------------------------------------ */

/* Empties rotation, queue, current entry and history; the library, the
 * volume, the id counters and the undo history stay. */
void fenk_reset_event(fenk_core* core);
/* Bookkeeping only: no audio starts here. 1 when there is a current entry. */
int fenk_play(fenk_core* core);
void fenk_pause(fenk_core* core);
void fenk_stop(fenk_core* core);
/* Static text: "playing", "paused" or "stopped". */
const char* fenk_playback_status(fenk_core* core);
double fenk_music_volume(fenk_core* core);
/* Clamped to 0..1; NaN and infinities are ignored. */
void fenk_set_music_volume(fenk_core* core, double volume);
/* Counters that only grow; compare them with the values seen last to know
 * what to read again. The queue revision also counts changes of the current
 * entry and of the playback status. */
uint64_t fenk_singer_revision(fenk_core* core);
uint64_t fenk_queue_revision(fenk_core* core);
uint64_t fenk_history_revision(fenk_core* core);

#ifdef __cplusplus
}
#endif
