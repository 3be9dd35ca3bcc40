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

#include <stdbool.h>
#include <stddef.h>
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

/* Library and songs ----------------------------------------------------------
 * A library index is a song's 0-based position in library order, valid only
 * until the library next changes. Path inputs are refused, leaving "Path is
 * missing, unterminated, or longer than 32 KiB", when longer than 32 KiB or
 * not well-formed UTF-8. Every change of the library clears the query and
 * search answers below. */

int fenk_song_count(fenk_core* core);
int fenk_song_id(fenk_core* core, int index);
const char* fenk_song_title(fenk_core* core, int index);
const char* fenk_song_artist(fenk_core* core, int index);
const char* fenk_song_path(fenk_core* core, int index);
const char* fenk_song_format(fenk_core* core, int index);
const char* fenk_song_cdg_path(fenk_core* core, int index);
const char* fenk_song_provider(fenk_core* core, int index);
/* -1 when no song has the id. */
int fenk_song_index_by_id(fenk_core* core, int songId);
/* Exact byte comparison; 0 when no song has the path. Sets no error. */
int fenk_song_id_for_path(fenk_core* core, const char* path);
/* 1 when media with this extension (one leading dot allowed, any ASCII case)
 * needs a CD+G companion. Takes no core. */
int fenk_song_requires_cdg_pair(const char* extension);
/* Builds the song from the media file; a non-empty title replaces title,
 * artist and format, otherwise a non-empty format replaces only the format.
 * The id of the added or updated song, 0 on failure. */
int fenk_add_song(fenk_core* core, const char* path, const char* title, const char* artist,
                  const char* format);
/* As fenk_add_song; a non-null provider replaces the provider taken from the
 * file name (empty clears it); an unknown code gives 0 with no error text. */
int fenk_add_song_with_provider(fenk_core* core, const char* path, const char* title,
                                const char* artist, const char* format, const char* provider);
/* Recovery: appends a played performance of the media file, bound to the
 * library song of its path when there is one. playedAt in seconds since the
 * Unix epoch. */
int fenk_restore_history_media(fenk_core* core, const char* path, const char* title,
                               const char* artist, int singerId, const char* singerName,
                               double playedAt);
int fenk_restore_history_media_with_provider(fenk_core* core, const char* path, const char* title,
                                             const char* artist, int singerId,
                                             const char* singerName, double playedAt,
                                             const char* provider);
/* Adds the media folder's songs to the library (the core stays locked for the
 * whole scan); the number the scan found, 0 on failure with the reason in
 * fenk_last_error. */
int fenk_scan_folder(fenk_core* core, const char* folder);

/* Library query and search ----------------------------------------------------
 * field: 0 all fields, 1 title, 2 artist, 3 file name. wordMode 1: any word
 * matches, otherwise every word must. hideRecent: hides the songs of the last
 * 25 played performances. venueFavorites never changes the matches. provider:
 * null or "" for every song, "?" for songs without a provider code, else a
 * code; an unknown code gives 0 and leaves every answer as it was. Answers are
 * library indices kept in the core (one list per family, per core, not per
 * thread), read through the result accessors. */

/* File names, every word. The total number of matches; the page of pageSize
 * (below 1: 100) matches from offset (below 0: 0) is kept. The _with_provider
 * form gives -1 when it fails (a null core, a refused query text, any
 * failure), so a failure never reads as an empty library; the other forms
 * give 0 then. */
int fenk_library_query(fenk_core* core, const char* query, int offset, int pageSize);
int fenk_library_query_filtered(fenk_core* core, const char* query, int offset, int pageSize,
                                int field, int wordMode, int hideRecent, int venueFavorites);
int fenk_library_query_filtered_with_provider(fenk_core* core, const char* query, int offset,
                                              int pageSize, int field, int wordMode,
                                              int hideRecent, int venueFavorites,
                                              const char* provider);
int fenk_library_result_count(fenk_core* core);
int fenk_library_result_song_id(fenk_core* core, int index);
const char* fenk_library_result_song_title(fenk_core* core, int index);
const char* fenk_library_result_song_artist(fenk_core* core, int index);
const char* fenk_library_result_song_path(fenk_core* core, int index);
const char* fenk_library_result_song_format(fenk_core* core, int index);
const char* fenk_library_result_song_cdg_path(fenk_core* core, int index);
const char* fenk_library_result_song_provider(fenk_core* core, int index);

/* The first limit (below 1: 100) matches in library order; returns how many
 * were kept. fenk_search: file names, every word. The _with_provider form
 * gives -1 when it fails (a null core, a refused query text, any failure);
 * the other forms give 0 then. */
int fenk_search(fenk_core* core, const char* query, int limit);
int fenk_search_filtered(fenk_core* core, const char* query, int limit, int field, int wordMode,
                         int hideRecent, int venueFavorites);
int fenk_search_filtered_with_provider(fenk_core* core, const char* query, int limit, int field,
                                       int wordMode, int hideRecent, int venueFavorites,
                                       const char* provider);
int fenk_search_count(fenk_core* core);
int fenk_search_song_id(fenk_core* core, int index);
const char* fenk_search_song_title(fenk_core* core, int index);
const char* fenk_search_song_artist(fenk_core* core, int index);
const char* fenk_search_song_path(fenk_core* core, int index);
const char* fenk_search_song_format(fenk_core* core, int index);
const char* fenk_search_song_cdg_path(fenk_core* core, int index);
const char* fenk_search_song_provider(fenk_core* core, int index);

/* Index generation import ------------------------------------------------------
 * Replaces the library with the tracks of an indexer generation directory
 * (manifest.json and tracks.tsv); the library size afterwards, 0 on failure
 * with the reason in fenk_last_error and fenk_last_index_diagnostics_json. A
 * karaoke ZIP track whose archive is missing or unreadable is left out and
 * counted in the diagnostics of the import that succeeds. Waits for another
 * import or index load of the same core. */
int fenk_load_plax_index_tracks(fenk_core* core, const char* generationDirectory);
/* The admission report of the last import as one JSON object; "{}" for a
 * null core. */
const char* fenk_last_index_diagnostics_json(fenk_core* core);

/* Common search cache staging ----------------------------------------------------
 * The common file-name word cache is built outside the core lock: create a
 * snapshot, prepare it, copy the songs in batches, build, install. Any
 * library change, and any newer snapshot, makes a snapshot stale (copy -1,
 * install 0): destroy it and start over. A snapshot is used by one thread at
 * a time; prepare, build, release and destroy take no core lock. */

typedef struct fenk_common_cache_snapshot fenk_common_cache_snapshot;

fenk_common_cache_snapshot* fenk_common_cache_snapshot_create(fenk_core* core);
int fenk_common_cache_snapshot_prepare(fenk_common_cache_snapshot* snapshot);
/* Songs copied by this call (batch below 1: 500, at most 16000); 0 when all
 * are copied; -1 when the snapshot is stale or not prepared. */
int fenk_common_cache_snapshot_copy_next(fenk_core* core, fenk_common_cache_snapshot* snapshot,
                                         int batch);
/* wordLimit below 1: 25000, clamped to 100..50000. 1 when a cache was built. */
int fenk_common_cache_snapshot_build(fenk_common_cache_snapshot* snapshot, int wordLimit);
int fenk_common_cache_install(fenk_core* core, fenk_common_cache_snapshot* snapshot);
/* Frees the caches the snapshot took out of service, on the calling thread. */
void fenk_common_cache_snapshot_release_retired(fenk_common_cache_snapshot* snapshot);
void fenk_common_cache_snapshot_destroy(fenk_common_cache_snapshot* snapshot);
uint64_t fenk_common_cache_snapshot_generation(fenk_common_cache_snapshot* snapshot);
int fenk_common_cache_snapshot_source_songs(fenk_common_cache_snapshot* snapshot);

int fenk_common_cache_ready(fenk_core* core);
uint64_t fenk_common_cache_generation(fenk_core* core);
int fenk_common_cache_configured_words(fenk_core* core);
int fenk_common_cache_actual_words(fenk_core* core);
int fenk_common_cache_source_songs(fenk_core* core);
uint64_t fenk_common_cache_index_references(fenk_core* core);
uint64_t fenk_common_cache_storage_bytes(fenk_core* core);
double fenk_common_cache_build_milliseconds(fenk_core* core);
uint64_t fenk_common_cache_hits(fenk_core* core);
uint64_t fenk_common_cache_misses(fenk_core* core);
int fenk_common_cache_last_search_hit(fenk_core* core);
int fenk_common_cache_minimum_words(void);
int fenk_common_cache_default_words(void);
int fenk_common_cache_maximum_words(void);
/* ---- Event snapshot: an independent copy of one moment of a core's event
 * for the recovery writer. Made under the core's lock; afterwards nothing in
 * it refers to the core, which may change or be destroyed while the snapshot
 * lives. Immutable: its readers take no lock and may run on any number of
 * threads at once; destruction must come after the last read. Texts placed in
 * out-records belong to the snapshot and live until it is destroyed. An index
 * outside the rows, a partner slot outside 0..3, an archive member outside
 * 0..1, a null snapshot or a null out-record gives 0 and leaves the record as
 * it was. */
typedef struct fenk_event_snapshot fenk_event_snapshot;

typedef struct fenk_event_song {
    int songId;
    const char* title;
    const char* artist;
    const char* path;
    const char* cdgPath;
    const char* karaokeProvider;
} fenk_event_song;

typedef struct fenk_event_entry {
    int id;
    int singerId;
    const char* singer;
    fenk_event_song song;
    /* Seconds since the Unix epoch; written for history rows only. */
    double playedAt;
} fenk_event_entry;

/* One member of a karaoke ZIP: member 0 is the audio file, 1 the graphics
 * file. Filled by the readers, and passed in to the restore calls. */
typedef struct fenk_event_archive_member {
    const char* name;
    uint32_t crc32;
    uint32_t bytes;
} fenk_event_archive_member;

/* Null for a null core, or when memory ran out ("Could not capture event
 * recovery snapshot" for fenk_last_error). Rows of the history are shared
 * with earlier snapshots while the history has not changed. */
fenk_event_snapshot* fenk_event_snapshot_create(fenk_core* core);
void fenk_event_snapshot_destroy(fenk_event_snapshot* snapshot);
int fenk_event_snapshot_singer_count(const fenk_event_snapshot* snapshot);
int fenk_event_snapshot_queue_count(const fenk_event_snapshot* snapshot);
int fenk_event_snapshot_history_count(const fenk_event_snapshot* snapshot);
int fenk_event_snapshot_singer(const fenk_event_snapshot* snapshot, int index, fenk_event_person* person);
/* Queue and current rows leave `playedAt` as the caller set it. */
int fenk_event_snapshot_queue(const fenk_event_snapshot* snapshot, int index, fenk_event_entry* entry);
/* 0 when the snapshot has no current entry. */
int fenk_event_snapshot_current(const fenk_event_snapshot* snapshot, fenk_event_entry* entry);
int fenk_event_snapshot_history(const fenk_event_snapshot* snapshot, int index, fenk_event_entry* entry);
/* 0 for an empty slot; a history partner known only by name gives id 0. */
int fenk_event_snapshot_queue_partner(const fenk_event_snapshot* snapshot, int index, int slot,
                                      fenk_event_person* person);
int fenk_event_snapshot_current_partner(const fenk_event_snapshot* snapshot, int slot,
                                        fenk_event_person* person);
int fenk_event_snapshot_history_partner(const fenk_event_snapshot* snapshot, int index, int slot,
                                        fenk_event_person* person);
/* 0 when the entry's song is not a karaoke ZIP with a known identity. */
int fenk_event_snapshot_queue_archive_member(const fenk_event_snapshot* snapshot, int index,
                                             int member, fenk_event_archive_member* record);
int fenk_event_snapshot_current_archive_member(const fenk_event_snapshot* snapshot, int member,
                                               fenk_event_archive_member* record);
int fenk_event_snapshot_history_archive_member(const fenk_event_snapshot* snapshot, int index,
                                               int member, fenk_event_archive_member* record);

/* ---- Archive identity: the karaoke ZIP identity of the current entry's
 * song, shared read-only. Readers take no lock; texts belong to the handle. */
typedef struct fenk_archive_identity fenk_archive_identity;

/* Null without a current entry, when its song has no archive identity, or
 * when memory runs out; no error text is left. */
fenk_archive_identity* fenk_current_archive_identity_create(fenk_core* core);
int fenk_archive_identity_member(const fenk_archive_identity* identity, int member,
                                 fenk_event_archive_member* record);
void fenk_archive_identity_destroy(fenk_archive_identity* identity);
/* Recovery: attach an identity read back from a saved event. Both records
 * and names are required, each name 1 to 1024 bytes; 0 without an error text
 * for a bad record or an identity the entry's song refuses. */
int fenk_restore_queued_archive_identity(fenk_core* core, int entryId,
                                         const fenk_event_archive_member* audio,
                                         const fenk_event_archive_member* graphics);
/* Only while stopped. */
int fenk_restore_current_archive_identity(fenk_core* core, const fenk_event_archive_member* audio,
                                          const fenk_event_archive_member* graphics);
/* historyIndex is a position in the history, oldest first. */
int fenk_restore_history_archive_identity(fenk_core* core, int historyIndex,
                                          const fenk_event_archive_member* audio,
                                          const fenk_event_archive_member* graphics);

/* ---- Operator history: undo and redo of the operator's own arrangement
 * (singers, queue, current entry) of the core's event, at most 512 actions.
 * Bracket each operator action with begin, then commit (or cancel when the
 * action failed). Cancel does not roll the event back. A change made outside
 * a transaction drops every recorded action at the next begin, undo or redo.
 * No call of this family leaves or clears a text for fenk_last_error. */

/* 1 when a transaction was opened; 0 inside one. */
int fenk_operator_history_begin(fenk_core* core);
/* 1 when an action was recorded; 0 when nothing visible changed (the
 * transaction is closed); -1 for a null core, without a transaction, or when
 * the transaction is still open after a failure (cancel it and clear the
 * history). */
int fenk_operator_history_commit(fenk_core* core);
void fenk_operator_history_cancel(fenk_core* core);
/* 0 inside a transaction, with nothing to undo, for an action that changed
 * the current entry while playing or paused, or after an outside change. */
int fenk_operator_history_undo(fenk_core* core);
int fenk_operator_history_redo(fenk_core* core);
void fenk_operator_history_clear(fenk_core* core);
int fenk_operator_history_transaction_open(fenk_core* core);
int fenk_operator_history_undo_count(fenk_core* core);
int fenk_operator_history_redo_count(fenk_core* core);
/* Estimated bytes of the recorded actions, and of everything the history
 * holds. */
uint64_t fenk_operator_history_delta_bytes(fenk_core* core);
uint64_t fenk_operator_history_resident_bytes(fenk_core* core);
/* The four below take no core and no lock. 512. */
int fenk_operator_history_action_limit(void);
/* 134217728 (128 MiB). */
int fenk_operator_history_metadata_byte_limit(void);
/* 160 + a + b + 48 x c + d, saturating at the largest value. */
uint64_t fenk_operator_history_estimate_metadata_bytes(uint64_t a, uint64_t b, uint64_t c, uint64_t d);
/* 1 for more than 512 actions, or at least 2 over 128 MiB. */
int fenk_operator_history_should_trim_metadata(uint64_t count, uint64_t bytes);


// ---- Setting constants: the limits, defaults and choice lists the
// application layer reads for its settings. Pure: no handle, no lock, no
// allocation; any thread, at any time, also before a core exists. Integers are
// int, byte sizes (names ending in _bytes) int64_t, flags int 0 or 1; texts are
// static and never change.

// Event, recovery and portable-document limits
int64_t fenk_settings_max_portable_bytes(void);
int64_t fenk_settings_max_recovery_bytes(void);
int64_t fenk_settings_max_recovery_archive_bytes(void);
int fenk_settings_max_recovery_archive_count(void);
int fenk_settings_max_event_singers(void);
int fenk_settings_max_event_queue_entries(void);
int fenk_settings_max_event_history_entries(void);
int fenk_settings_max_portable_audience_text_characters(void);
int fenk_settings_max_portable_filler_tracks(void);
int fenk_settings_max_portable_filler_path_characters(void);
int64_t fenk_settings_max_recovery_string_bytes(void);
int64_t fenk_settings_max_recovery_path_bytes(void);
int64_t fenk_settings_max_recovery_name_bytes(void);
int fenk_settings_max_recovery_identifier(void);
int fenk_settings_max_recovery_playback_milliseconds(void);
int fenk_settings_default_recovery_playback_duration_milliseconds(void);
int fenk_settings_current_event_recovery_schema_version(void);
int fenk_settings_oldest_supported_event_recovery_schema_version(void);

// Song-request server
int fenk_settings_max_remote_query_characters(void);
int fenk_settings_max_remote_text_characters(void);
int fenk_settings_max_remote_path_characters(void);
int64_t fenk_settings_max_remote_request_bytes(void);
int64_t fenk_settings_max_remote_request_path_bytes(void);
int64_t fenk_settings_max_remote_request_body_bytes(void);
int fenk_settings_max_remote_connections(void);
int fenk_settings_max_remote_requests(void);
int fenk_settings_max_remote_searches_in_flight(void);
int fenk_settings_max_remote_operations_pending(void);
int fenk_settings_duplicate_queue_recent_history_entries(void);
int fenk_settings_default_remote_search_result_limit(void);
int fenk_settings_minimum_remote_search_result_limit(void);
int fenk_settings_maximum_remote_search_result_limit(void);
const char* fenk_settings_remote_queue_web_name_cookie_name(void);
int fenk_settings_remote_queue_web_search_debounce_milliseconds(void);
int fenk_settings_minimum_remote_queue_web_search_characters(void);
int fenk_settings_maximum_remote_queue_web_name_characters(void);
int fenk_settings_remote_connection_timeout_seconds(void);
int fenk_settings_default_remote_port(void);
int fenk_settings_minimum_remote_port(void);
int fenk_settings_maximum_remote_port(void);

// Library, search and caches
int fenk_settings_common_search_cache_retry_delay_seconds(void);
int fenk_settings_portable_poll_interval_milliseconds(void);
int fenk_settings_max_operator_search_characters(void);
int fenk_settings_operator_search_debounce_milliseconds(void);
int fenk_settings_max_visible_song_search_rows(void);
int fenk_settings_max_published_song_rows(void);
int fenk_settings_max_library_query_rows(void);
int fenk_settings_max_stored_cdg_pair_issues(void);
int fenk_settings_max_presented_history_entries(void);
int fenk_settings_max_recent_song_search_cache_entries(void);
int fenk_settings_max_overlay_search_cache_entries(void);
int64_t fenk_settings_max_overlay_search_cache_bytes(void);
int fenk_settings_max_library_page_cache_entries(void);
int64_t fenk_settings_max_library_page_cache_bytes(void);
int fenk_settings_max_cached_library_page_rows(void);
int fenk_settings_default_library_page_size(void);
int fenk_settings_library_page_size_choice_count(void);
int64_t fenk_settings_estimated_shell_cache_allocation_overhead_bytes(void);

// Operator input, media and equalizer profiles
int fenk_settings_max_singer_name_characters(void);
int fenk_settings_max_filler_track_selection(void);
int fenk_settings_max_filler_selection_entries(void);
int64_t fenk_settings_max_equalizer_profile_bytes(void);
int64_t fenk_settings_max_equalizer_filler_map_bytes(void);
int64_t fenk_settings_max_cdg_frame_bytes(void);
int fenk_settings_max_supported_media_duration_seconds(void);
int fenk_settings_supported_media_extension_count(void);
int fenk_settings_supported_soundboard_extension_count(void);
int fenk_settings_supported_filler_extension_count(void);

// Application, transport and diagnostics
int fenk_settings_default_application_font_size(void);
int fenk_settings_default_linux_application_font_size(void);
int fenk_settings_minimum_application_font_size(void);
int fenk_settings_maximum_application_font_size(void);
int fenk_settings_default_jog_seconds(void);
int fenk_settings_minimum_jog_seconds(void);
int fenk_settings_maximum_jog_seconds(void);
int fenk_settings_minimum_fade_seconds(void);
int fenk_settings_maximum_fade_seconds(void);
int fenk_settings_default_diagnostics_enabled(void);
int fenk_settings_default_diagnostic_crash_dumps_enabled(void);
int fenk_settings_default_diagnostic_capabilities_at_startup(void);
double fenk_settings_diagnostic_command_timeout_seconds(void);
double fenk_settings_diagnostic_command_poll_interval_seconds(void);
int fenk_settings_max_diagnostic_recent_log_names(void);
const char* fenk_settings_diagnostic_redacted_value(void);
int fenk_settings_diagnostic_command_line_flag_count(void);
int fenk_settings_diagnostic_sensitive_environment_marker_count(void);

// Playback and audio
int fenk_settings_default_music_volume_percent(void);
double fenk_settings_default_music_volume(void);
double fenk_settings_default_filler_deck_gain(void);
double fenk_settings_minimum_unit_interval(void);
double fenk_settings_maximum_unit_interval(void);
double fenk_settings_default_playback_tempo(void);
double fenk_settings_minimum_playback_tempo(void);
double fenk_settings_maximum_playback_tempo(void);
int fenk_settings_maximum_lyrics_sync_milliseconds(void);
int fenk_settings_lyrics_sync_step_milliseconds(void);
int fenk_settings_default_playback_key_semitones(void);
int fenk_settings_minimum_playback_key_semitones(void);
int fenk_settings_maximum_playback_key_semitones(void);

// Audience screen and statistics
int fenk_settings_default_audience_marquee_speed(void);
int fenk_settings_minimum_audience_marquee_speed(void);
int fenk_settings_maximum_audience_marquee_speed(void);
int fenk_settings_default_audience_upcoming_singer_count(void);
int fenk_settings_minimum_audience_upcoming_singer_count(void);
int fenk_settings_maximum_audience_upcoming_singer_count(void);
double fenk_settings_default_audience_text_shadow_strength(void);
double fenk_settings_minimum_audience_text_shadow_strength(void);
double fenk_settings_maximum_audience_text_shadow_strength(void);
double fenk_settings_default_lyric_display_scale(void);
double fenk_settings_minimum_lyric_display_scale(void);
double fenk_settings_maximum_lyric_display_scale(void);
int fenk_settings_audience_text_field_count(void);
int fenk_settings_minimum_audience_text_field_font_size(void);
int fenk_settings_maximum_audience_text_field_font_size(void);
int fenk_settings_minimum_audience_text_field_position(void);
int fenk_settings_maximum_audience_text_field_position(void);
int fenk_settings_default_audience_progress_bar_thickness(void);
int fenk_settings_minimum_audience_progress_bar_thickness(void);
int fenk_settings_maximum_audience_progress_bar_thickness(void);
const char* fenk_settings_default_audience_progress_bar_position(void);
const char* fenk_settings_default_audience_marquee_direction(void);
int fenk_settings_default_statistics_snapshot_limit(void);
int fenk_settings_minimum_statistics_snapshot_limit(void);
int fenk_settings_maximum_statistics_snapshot_limit(void);

// Windows and dialogs
int fenk_settings_operator_window_minimum_width(void);
int fenk_settings_operator_window_minimum_height(void);
int fenk_settings_operator_work_area_minimum_width(void);
int fenk_settings_default_operator_window_width(void);
int fenk_settings_default_operator_window_height(void);
int fenk_settings_audience_window_minimum_width(void);
int fenk_settings_audience_window_minimum_height(void);
int fenk_settings_audience_windowed_fallback_width(void);
int fenk_settings_audience_windowed_fallback_height(void);
int fenk_settings_standard_dialog_minimum_width(void);
int fenk_settings_standard_dialog_minimum_height(void);
double fenk_settings_standard_dialog_window_scale(void);

// Filler music
int fenk_settings_default_filler_volume_percent(void);
double fenk_settings_default_filler_volume(void);
double fenk_settings_default_filler_auto_transition_seconds(void);
double fenk_settings_minimum_filler_auto_transition_seconds(void);
double fenk_settings_maximum_filler_auto_transition_seconds(void);
int fenk_settings_default_filler_deck_auto_fade_enabled(void);
double fenk_settings_default_filler_crossfader(void);
double fenk_settings_minimum_filler_crossfader(void);
double fenk_settings_maximum_filler_crossfader(void);
const char* fenk_settings_default_filler_playlist_name(void);
int fenk_settings_maximum_filler_playlist_name_characters(void);

// Equalizer
int fenk_equalizer_band_count(void);
int fenk_equalizer_max_channel_count(void);
double fenk_equalizer_default_gain_db(void);
double fenk_equalizer_minimum_gain_db(void);
double fenk_equalizer_maximum_gain_db(void);
double fenk_equalizer_meter_smoothing(void);

// Indexed lists: an index at or past the matching count getter gives "" for
// the text lists, 0 for the audience text fields, 0.0 for the band
// frequencies and 250, the default page size, for the page sizes.
int fenk_settings_library_page_size_choice(size_t index);
const char* fenk_settings_supported_media_extension(size_t index);
const char* fenk_settings_supported_soundboard_extension(size_t index);
const char* fenk_settings_supported_filler_extension(size_t index);
const char* fenk_settings_diagnostic_command_line_flag(size_t index);
const char* fenk_settings_diagnostic_sensitive_environment_marker(size_t index);
int fenk_settings_default_audience_text_field_font_size(size_t index);
int fenk_settings_default_audience_text_field_x_position(size_t index);
int fenk_settings_default_audience_text_field_y_position(size_t index);
double fenk_equalizer_band_frequency(size_t index);

// ---- Value normalisers and text sanitizers: what a setting value becomes
// before it is stored. Reentrant, any thread; nothing here fails or sets an
// error. Text arguments may be null (the empty text); a text with no NUL in
// its first 32769 bytes is unreadable and gives the fallback named below.
// A returned text lives in a slot of the calling thread owned by that one
// function, valid until the same function runs again on the same thread.

// Integer clamps: the value raised to the minimum, then lowered to the maximum.
int fenk_normalized_application_font_size(int value);
int fenk_normalized_jog_seconds(int value);
int fenk_normalized_fade_seconds(int value);
int fenk_normalized_remote_port(int value);
int fenk_normalized_remote_search_result_limit(int value);
int fenk_normalized_audience_marquee_speed(int value);
int fenk_normalized_audience_upcoming_singer_count(int value);
int fenk_normalized_audience_progress_bar_thickness(int value);
int fenk_normalized_statistics_snapshot_limit(int value);
int fenk_normalized_percent(int value);
int fenk_normalized_playback_tempo_percent(int value);
int fenk_normalized_playback_key_semitones(int value);
int fenk_normalized_filler_crossfader_percent(int value);

// Real clamps: NaN or an infinity gives the fallback (the argument, returned as
// given, where there is one).
double fenk_normalized_unit_interval(double value, double fallback);
double fenk_normalized_playback_tempo(double value);
double fenk_normalized_filler_auto_transition_seconds(double value);
double fenk_normalized_filler_crossfader(double value);
double fenk_normalized_audience_text_shadow_strength(double value);
double fenk_normalized_lyric_display_scale(double value);
double fenk_normalized_audience_text_field_font_size(double value, double fallback);
// Rounded, halves away from zero, into 0..10000; non-finite gives the fallback.
int fenk_normalized_audience_text_field_position(double value, int fallback);
// The clamped crossfader -1..1 mapped to 0..1.
double fenk_filler_crossfader_position_fraction(double value);

// Equalizer: gains in dB, frequencies and rates in Hz.
double fenk_normalized_equalizer_gain(double gainDb);
double fenk_normalized_equalizer_gain_fraction(double gainDb);
double fenk_equalizer_gain_for_fraction(double fraction);
double fenk_normalized_equalizer_sample_rate(double sampleRate);
double fenk_equalizer_filter_frequency(double frequency, double sampleRate);
// Level 0..1 of one band frequency in a block of samples (null or empty: 0).
double fenk_normalized_equalizer_meter_level(const double* samples, size_t count, double sampleRate,
                                             double bandFrequency);
// The next displayed meter level: quick to rise, slow to fall.
double fenk_smoothed_equalizer_meter_level(double level, double previous);

// Filler decks: 1 when a deck has reached its automatic end fade. The flags
// are, in order: automatic transitions on, this deck's end fade on, filler
// mode "between" or "continuous"; the fade length is in seconds.
int fenk_filler_end_fade_eligible(int autoTransitions, int deckAutoFade, int fadingMode,
                                  double positionMs, double durationMs, double fadeSeconds);

// Text-valued settings; unreadable input gives the setting's default.
const char* fenk_normalized_filler_mode(const char* text);
const char* fenk_normalized_filler_crossfader_curve(const char* text);
const char* fenk_normalized_filler_playlist_name(const char* text);
const char* fenk_normalized_audience_progress_bar_position(const char* text);
const char* fenk_normalized_audience_marquee_direction(const char* text);

// Sanitizers. Unreadable input gives "" (the file-name component: "profile";
// the redaction check: 1, so that a value is hidden rather than shown).
const char* fenk_text_sanitized_single_line(const char* text, size_t maxBytes);
const char* fenk_export_sanitized_text(const char* text);
/* The same cleaning in the core's scratch string, under the core's lock; a
 * null core gives "". */
const char* fenk_sanitized_single_line_text(fenk_core* core, const char* text, size_t maxBytes);
const char* fenk_sanitized_plain_text_field(fenk_core* core, const char* text);
const char* fenk_export_csv_cell(const char* text);
const char* fenk_safe_filename_component(const char* text);
int fenk_settings_should_redact_diagnostic_environment_key(const char* name);

// ---- Lyric timeline handle: a parsed lyric text or ID3 SYLT frame with its
// parse error. Complete when created and never changed afterwards, so any
// number of threads may read it at once; destruction must not race with
// reads. Texts returned or placed in out-records belong to the handle and
// live until it is destroyed. Takes no core and no lock.
typedef struct fenk_lyric_timeline fenk_lyric_timeline;

typedef struct fenk_lyric_cue {
    int64_t startMs;
    int64_t endMs; // 0 when the cue has no end
    bool hasEnd;
    const char* text;
    const char* voice; // "" when the format names none
    int wordCount;
} fenk_lyric_cue;

typedef struct fenk_lyric_word {
    int64_t startMs;
    int64_t endMs; // 0 when the word has no end
    bool hasEnd;
    const char* text;
    int32_t value; // UltraStar pitch; 0 when absent
    bool hasValue;
    uint8_t noteType; // UltraStar note type byte
} fenk_lyric_word;

// One segment of a SYLT frame; the text need not be NUL-terminated.
typedef struct fenk_lyric_sylt_segment {
    uint32_t timestamp; // in the unit of the frame's timestamp format
    const char* text;
    size_t length; // bytes of text
} fenk_lyric_sylt_segment;

// Profiles: 1 LRC lines, 2 LRC with angle-bracket word times, 3 SRT,
// 4 WebVTT, 5 UltraStar, 6 untimed text. The text is `length` bytes (1 to
// 262144) of UTF-8 without NUL. Null only when memory runs out; a failed
// parse is a handle whose error text says why.
fenk_lyric_timeline* fenk_lyric_timeline_parse(int profile, const char* text, size_t length);
// 1 to 4096 segments of at most 65536 text bytes in all, with the frame's
// timestamp format and content type as stored.
fenk_lyric_timeline* fenk_lyric_timeline_import_sylt(const fenk_lyric_sylt_segment* segments,
                                                     int count, int timestampFormat,
                                                     int contentType);
void fenk_lyric_timeline_destroy(fenk_lyric_timeline* timeline);
int fenk_lyric_timeline_ok(const fenk_lyric_timeline* timeline);
const char* fenk_lyric_timeline_error(const fenk_lyric_timeline* timeline);
const char* fenk_lyric_timeline_profile(const fenk_lyric_timeline* timeline);
int fenk_lyric_timeline_synchronized(const fenk_lyric_timeline* timeline);
int fenk_lyric_timeline_cue_count(const fenk_lyric_timeline* timeline);
// 1 with `out` filled; 0 leaving it untouched for a null handle or out
// pointer or an index out of range.
int fenk_lyric_timeline_cue(const fenk_lyric_timeline* timeline, int cueIndex, fenk_lyric_cue* out);
int fenk_lyric_timeline_word(const fenk_lyric_timeline* timeline, int cueIndex, int wordIndex,
                             fenk_lyric_word* out);
uint64_t fenk_lyric_timeline_warning_count(const fenk_lyric_timeline* timeline);
const char* fenk_lyric_timeline_warning(const fenk_lyric_timeline* timeline, int index);
// The key is compared byte for byte; it must be well-formed UTF-8 of at most
// 32768 bytes.
const char* fenk_lyric_timeline_metadata(const fenk_lyric_timeline* timeline, const char* key);
const char* fenk_lyric_timeline_audio_reference(const fenk_lyric_timeline* timeline);
int64_t fenk_lyric_timeline_playback_start_ms(const fenk_lyric_timeline* timeline);
// 1 with `*endMs` written when the timeline has a playback end, else 0.
int fenk_lyric_timeline_playback_end_ms(const fenk_lyric_timeline* timeline, int64_t* endMs);

// ---- CD+G renderer handle: a .cdg file replayed at 300 packets a second
// onto a 300 x 216 RGBA frame. Not synchronised: one thread at a time (the
// media worker that loads and prepares it, then the render thread). Takes no
// core and no lock. A null renderer gives 0, null or nothing.
typedef struct fenk_cdg_renderer fenk_cdg_renderer;

// Asked with the user pointer every 1500 packets and at the end of the
// checkpoint pass; non-zero cancels it.
typedef int (*fenk_cdg_renderer_cancel_callback)(void* user);

fenk_cdg_renderer* fenk_cdg_renderer_create(void);
void fenk_cdg_renderer_destroy(fenk_cdg_renderer* renderer);
// The path is well-formed UTF-8 of at most 32768 bytes (else 0 and the
// renderer is untouched). The file holds 1 byte to 64 MiB; a trailing partial
// packet is dropped. A failed load leaves the renderer cleared.
int fenk_cdg_renderer_load(fenk_cdg_renderer* renderer, const char* path);
void fenk_cdg_renderer_clear(fenk_cdg_renderer* renderer);
int fenk_cdg_renderer_prepare_seek_checkpoints(fenk_cdg_renderer* renderer,
                                               fenk_cdg_renderer_cancel_callback cancel,
                                               void* user);
// 1 whenever a file is loaded; compare the frame version to learn whether the
// picture changed. Negative and non-finite times count as 0.
int fenk_cdg_renderer_render(fenk_cdg_renderer* renderer, double seconds);
uint64_t fenk_cdg_renderer_frame_version(const fenk_cdg_renderer* renderer);
int fenk_cdg_renderer_content_pixels(const fenk_cdg_renderer* renderer);
int fenk_cdg_renderer_width(const fenk_cdg_renderer* renderer);
int fenk_cdg_renderer_height(const fenk_cdg_renderer* renderer);
int fenk_cdg_renderer_rgba_size(const fenk_cdg_renderer* renderer);
// Row-major from the top, red, green, blue, alpha; owned by the renderer and
// overwritten by the next render, clear or load.
const uint8_t* fenk_cdg_renderer_rgba(const fenk_cdg_renderer* renderer);

// ---- Layout metrics: sizes, paddings, radii, stretch weights (_weight),
// fractions of the containing size (_fraction) and opacities of the operator
// and audience interfaces, in device-independent pixels. Pure, any thread.

// Window frame and general spacing
double fenk_layout_grid(void);
double fenk_layout_column_padding(void);
double fenk_layout_compact_padding(void);
double fenk_layout_row_horizontal_padding(void);
double fenk_layout_row_vertical_padding(void);
double fenk_layout_selective_corner_radius(void);
double fenk_layout_toolbar_minimum_height(void);
double fenk_layout_remote_footer_minimum_height(void);
double fenk_layout_now_playing_minimum_height(void);
double fenk_layout_top_transport_gap_before(void);
double fenk_layout_top_transport_card_height(void);
double fenk_layout_native_menu_bar_height(void);
double fenk_layout_workspace_gap_before(void);
double fenk_layout_workspace_divider_thickness(void);
double fenk_layout_bottom_status_strip_height(void);

// Audience window
double fenk_layout_audience_content_padding(void);
double fenk_layout_audience_title_height(void);
double fenk_layout_audience_song_height(void);
double fenk_layout_audience_up_next_height(void);
double fenk_layout_audience_up_next_horizontal_padding(void);

// Command buttons
double fenk_layout_icon_command_button_min_width(void);
double fenk_layout_compact_command_button_min_width(void);
double fenk_layout_standard_command_button_min_width(void);
double fenk_layout_primary_playback_button_min_width(void);

// Playback panels and media frame
double fenk_layout_playback_panel_header_height(void);
double fenk_layout_playback_panel_collapsed_height(void);
double fenk_layout_playback_panel_corner_radius(void);
double fenk_layout_playback_panel_outer_padding(void);
double fenk_layout_playback_panel_header_icon_size(void);
double fenk_layout_playback_panel_header_action_size(void);
double fenk_layout_playback_panel_header_chevron_width(void);
double fenk_layout_playback_panel_header_chevron_height(void);
double fenk_layout_playback_panel_header_vertical_padding(void);
double fenk_layout_playback_panel_divider_thickness(void);
double fenk_layout_fullscreen_corners_icon_inset_fraction(void);
double fenk_layout_fullscreen_corners_icon_leg_fraction(void);
double fenk_layout_compact_panel_toggle_width(void);
double fenk_layout_operator_media_frame_padding(void);
double fenk_layout_operator_media_frame_corner_radius(void);
double fenk_layout_karaoke_control_pane_width(void);

// Equalizer editor
double fenk_layout_equalizer_band_slider_min_height(void);
double fenk_layout_equalizer_compact_height_threshold(void);
double fenk_layout_equalizer_meter_spacing(void);
double fenk_layout_equalizer_meter_vertical_spacing(void);
double fenk_layout_equalizer_control_spacing(void);
double fenk_layout_equalizer_compact_control_spacing(void);
double fenk_layout_equalizer_control_vertical_padding(void);
double fenk_layout_equalizer_compact_control_vertical_padding(void);
double fenk_layout_equalizer_header_minimum_height(void);
double fenk_layout_equalizer_compact_header_minimum_height(void);
double fenk_layout_equalizer_controls_minimum_height(void);
double fenk_layout_equalizer_compact_controls_minimum_height(void);
double fenk_layout_equalizer_heatmap_padding(void);
double fenk_layout_equalizer_heatmap_spacing(void);
double fenk_layout_equalizer_heatmap_cell_aspect_ratio(void);
int fenk_layout_equalizer_heatmap_rows(void);
double fenk_layout_equalizer_inactive_heatmap_opacity(void);
double fenk_layout_equalizer_active_heatmap_opacity(void);

// Workspace columns and playback stack
double fenk_layout_playback_karaoke_weight(void);
double fenk_layout_playback_filler_weight(void);
double fenk_layout_playback_utility_weight(void);
double fenk_layout_playback_karaoke_min_height(void);
double fenk_layout_playback_filler_min_height(void);
double fenk_layout_playback_utility_min_height(void);
double fenk_layout_playback_utility_reserved_height(void);
double fenk_layout_singer_column_min_width(void);
double fenk_layout_singer_column_max_width(void);
double fenk_layout_singer_column_default_width(void);
double fenk_layout_queue_column_min_width(void);
double fenk_layout_queue_column_default_weight(void);
double fenk_layout_playback_column_min_width(void);
double fenk_layout_playback_column_default_weight(void);

// Filler panel
double fenk_layout_filler_panel_top_padding(void);
double fenk_layout_filler_panel_bottom_padding(void);
double fenk_layout_filler_mini_deck_spacing(void);
double fenk_layout_filler_transport_height(void);
double fenk_layout_filler_transport_lane_gap(void);
double fenk_layout_filler_deck_card_horizontal_padding(void);
double fenk_layout_filler_deck_card_vertical_padding(void);
double fenk_layout_filler_deck_progress_height(void);
double fenk_layout_filler_deck_meter_height(void);
double fenk_layout_filler_rail_collapsed_width(void);
double fenk_layout_filler_rail_expanded_width(void);
double fenk_layout_filler_rail_playlist_width(void);

// Compact utility panel and soundboard
double fenk_layout_compact_utility_switcher_width(void);
double fenk_layout_compact_utility_maximum_height(void);
double fenk_layout_compact_history_singer_width(void);
double fenk_layout_compact_history_played_width(void);
double fenk_layout_compact_history_action_width(void);
double fenk_layout_compact_selection_indicator_width(void);
double fenk_layout_compact_history_row_height(void);
double fenk_layout_soundboard_tile_min_width(void);
double fenk_layout_soundboard_tile_max_width(void);
double fenk_layout_soundboard_tile_min_height(void);
double fenk_layout_soundboard_tile_icon_height(void);

// Dialogs
double fenk_layout_dialog_content_padding(void);
double fenk_layout_dialog_section_spacing(void);
double fenk_layout_dialog_wide_section_spacing(void);
double fenk_layout_dialog_panel_corner_radius(void);
double fenk_layout_dialog_title_column_width(void);
double fenk_layout_dialog_history_singer_width(void);
double fenk_layout_dialog_history_played_width(void);
double fenk_layout_dialog_table_header_height(void);
double fenk_layout_dialog_table_row_height(void);
double fenk_layout_dialog_statistics_card_height(void);
double fenk_layout_dialog_card_content_padding(void);
double fenk_layout_dialog_list_row_height(void);
double fenk_layout_dialog_compact_inset(void);
double fenk_layout_dialog_button_inset(void);
double fenk_layout_dialog_medium_command_extra_width(void);
double fenk_layout_dialog_wide_command_extra_width(void);
double fenk_layout_dialog_small_command_extra_width(void);
double fenk_layout_footer_profile_extra_width(void);

// Library and filler dialogs
double fenk_layout_library_dialog_content_padding(void);
double fenk_layout_library_dialog_min_width(void);
double fenk_layout_library_dialog_min_height(void);
double fenk_layout_library_dialog_window_scale(void);
double fenk_layout_library_dialog_table_min_width(void);
double fenk_layout_library_dialog_table_min_height(void);
double fenk_layout_filler_dialog_min_width(void);
double fenk_layout_filler_dialog_min_height(void);
double fenk_layout_filler_dialog_window_scale(void);
double fenk_layout_filler_dialog_rail_collapsed_width(void);
double fenk_layout_filler_dialog_rail_expanded_width(void);
double fenk_layout_filler_dialog_rail_padding(void);
double fenk_layout_filler_dialog_deck_spacing(void);
double fenk_layout_filler_dialog_deck_card_spacing(void);
double fenk_layout_filler_dialog_deck_eq_meter_spacing(void);
double fenk_layout_filler_dialog_deck_eq_meter_height(void);
double fenk_layout_filler_dialog_deck_progress_height(void);
double fenk_layout_filler_dialog_volume_value_width(void);
double fenk_layout_filler_dialog_playlist_min_height(void);

/* ---- Library export snapshot: every library song copied under the core's
 * lock into a handle, with the plain-text and CSV forms the exports write
 * prepared once, so the export reads it row by row without any lock while the
 * library goes on changing. Null for a null core or when the copy fails. The
 * accessors take no lock; their texts live as long as the snapshot; a null
 * snapshot or a row outside 0..count-1 gives "". */
typedef struct fenk_library_export_snapshot fenk_library_export_snapshot;

fenk_library_export_snapshot* fenk_library_export_snapshot_create(fenk_core* core);
int fenk_library_export_snapshot_count(const fenk_library_export_snapshot* snapshot);
const char* fenk_library_export_snapshot_path(const fenk_library_export_snapshot* snapshot, int row);
const char* fenk_library_export_snapshot_artist(const fenk_library_export_snapshot* snapshot, int row);
const char* fenk_library_export_snapshot_title(const fenk_library_export_snapshot* snapshot, int row);
const char* fenk_library_export_snapshot_text_path(const fenk_library_export_snapshot* snapshot, int row);
const char* fenk_library_export_snapshot_text_cdg_path(const fenk_library_export_snapshot* snapshot, int row);
const char* fenk_library_export_snapshot_csv_path(const fenk_library_export_snapshot* snapshot, int row);
const char* fenk_library_export_snapshot_csv_filename(const fenk_library_export_snapshot* snapshot, int row);
const char* fenk_library_export_snapshot_csv_artist(const fenk_library_export_snapshot* snapshot, int row);
const char* fenk_library_export_snapshot_csv_title(const fenk_library_export_snapshot* snapshot, int row);
const char* fenk_library_export_snapshot_csv_format(const fenk_library_export_snapshot* snapshot, int row);
const char* fenk_library_export_snapshot_csv_cdg_path(const fenk_library_export_snapshot* snapshot, int row);
/* Frees the snapshot; null is ignored. */
void fenk_library_export_snapshot_destroy(fenk_library_export_snapshot* snapshot);

/* ---- Media index load or rebuild: fills the library from media folders
 * through the per-folder media index cache, loading or rescanning as the mode
 * says (0 the cache as stored, 2 always rescan, any other number the checked
 * cache). The load runs under the core's index-load lock only, so other
 * threads keep using the core meanwhile; the songs found replace the library
 * (an empty result never replaces a library that has songs). Returns the
 * library size afterwards, 0 on failure with the reason for fenk_last_error
 * and the library unchanged. The cancel callback (may be null) is asked at
 * every progress report and once after each load; non-zero stops with "Media
 * indexing cancelled". */
typedef int (*fenk_index_cancel_callback)(void* user);

int fenk_load_or_rebuild_index_mode_cancellable(fenk_core* core, const char* mediaRoot, const char* cacheFile,
                                                int mode, fenk_index_cancel_callback cancel, void* user);
int fenk_load_or_rebuild_index_mode(fenk_core* core, const char* mediaRoot, const char* cacheFile, int mode);
/* Mode 1. */
int fenk_load_or_rebuild_index(fenk_core* core, const char* mediaRoot, const char* cacheFile);
/* Several folders, in order, each with its own cache file
 * "media-index-v5-<hash>.cache" in the cache directory; a folder given twice
 * loads once; an empty or unreadable folder path fails the whole call. */
int fenk_load_or_rebuild_index_paths_mode_cancellable(fenk_core* core, const char* const* mediaRoots, int count,
                                                      const char* cacheDirectory, int mode,
                                                      fenk_index_cancel_callback cancel, void* user);
/* The running load's progress; any thread, no lock. */
uint64_t fenk_index_progress_processed(fenk_core* core);
uint64_t fenk_index_progress_total(fenk_core* core);
/* 1 when the last successful load, folder scan or import rebuilt an index. */
int fenk_last_index_rebuilt(fenk_core* core);
// ---- Performance probe summary: the outcome of a storage probe read back
// from its report document, and the probe's display forms. No core, no lock:
// each thread has its own summary slot and its own format text, so these may
// be called from any thread at any time. Summary texts stay valid until the
// next fenk_performance_probe_summary_load on the same thread, a format text
// until the next fenk_performance_probe_format_ call on the same thread;
// neither is ever null. Nothing here sets an error.

// 104857600 (100 MiB), the probe's default payload.
uint64_t fenk_performance_probe_default_write_bytes(void);
// "core-managed".
const char* fenk_performance_probe_identity(void);
// Replaces the thread's summary with the one in the document (NUL-terminated
// UTF-8 of at most 1 MiB; null is the empty text): 1 when it held a
// well-formed "summary" object, else 0 with the empty summary in the slot
// (every flag and number 0, every text empty, the identity "core-managed").
int fenk_performance_probe_summary_load(const char* document);
int fenk_performance_probe_summary_ok(void);
const char* fenk_performance_probe_summary_status(void);
const char* fenk_performance_probe_summary_message(void);
int fenk_performance_probe_summary_exported(void);
const char* fenk_performance_probe_summary_exported_path(void);
int fenk_performance_probe_summary_write_present(void);
uint64_t fenk_performance_probe_summary_write_bytes(void);
double fenk_performance_probe_summary_write_bytes_per_second(void);
uint64_t fenk_performance_probe_summary_write_bytes_per_second_integer(void);
int fenk_performance_probe_summary_read_present(void);
uint64_t fenk_performance_probe_summary_read_bytes(void);
double fenk_performance_probe_summary_read_bytes_per_second(void);
uint64_t fenk_performance_probe_summary_read_bytes_per_second_integer(void);
double fenk_performance_probe_summary_total_milliseconds(void);
uint64_t fenk_performance_probe_summary_payload_bytes(void);
const char* fenk_performance_probe_summary_payload_label(void);
const char* fenk_performance_probe_summary_probe_identity(void);
int fenk_performance_probe_summary_read_may_include_cache(void);
// "may include OS cache" when the read may have come from memory, else "".
const char* fenk_performance_probe_summary_read_cache_hint(void);
// "1.5 KiB", "238.4 MiB/s", "1.23 s" or "12 ms".
const char* fenk_performance_probe_format_bytes(uint64_t bytes);
const char* fenk_performance_probe_format_bytes_per_second(double bytesPerSecond);
const char* fenk_performance_probe_format_duration_ms(double milliseconds);

/* Generic operations -------------------------------------------------------
 * Any named core operation on the core's event: clear the parameters, set
 * each one, dispatch the name, then read the result. Parameters and the last
 * result are kept per calling thread and per core, so threads sharing a core
 * never see each other's; dispatching does not consume the parameters. A
 * name or key may hold 128 bytes, a value 32 KiB. */

/* Also forgets a refused parameter, which blocks every dispatch until then. */
void fenk_api_params_clear(fenk_core* core);
/* A null or empty key does nothing; a null value is the empty text. A key or
 * value that is too large is not stored and leaves "API parameter key is too
 * large" or "API parameter value is too large" for fenk_last_error. */
void fenk_api_param_set(fenk_core* core, const char* key, const char* value);
/* 1 when the result's status is "ok" (which clears the last error), else 0
 * with the result's message as the last error. A null or empty name returns
 * 0 and changes nothing. */
int fenk_api_dispatch(fenk_core* core, const char* name);
/* The calling thread's last result on this core: 200, "ok", "" and "" before
 * its first dispatch; 500, "error", "Invalid Fenk core" and the matching
 * JSON for a null core. The texts are copies in the thread's scratch. */
int fenk_api_status_code(fenk_core* core);
const char* fenk_api_status(fenk_core* core);
const char* fenk_api_message(fenk_core* core);
const char* fenk_api_result_json(fenk_core* core);
/* Where an operation may run: 0 unknown (also null, empty or longer than 128
 * bytes), 1 read-only, 2 session change, 3 long work, 4 carried out by the
 * host application. Takes no core. */
int64_t fenk_operation_threading_class(const char* name);
/* ---- Background operations: named core operations run away from any core
 * handle and its lock. Each job queue and each runtime owns a private event
 * and operator history of 512 actions that only its own worker thread
 * touches, one operation at a time. A handle's parameters, last error and
 * loaded job have no lock: drive each handle from one thread at a time. A
 * returned text is static or owned by the handle, valid until the handle's
 * next call that changes it and at most until the handle is destroyed;
 * fenk_operation_job_operation alone returns a copy in the calling thread's
 * scratch. Parameters are staged with param_set (key at most 128 bytes,
 * value at most 32 KiB, null value the empty text); a refused one makes
 * every submission fail until params_clear. A submission that reaches the
 * queue or runtime takes the staged parameters with it, leaving none staged
 * for the next one. Rejection kinds (QueueRejection): 1 empty handler, 2
 * closed, 3 full, 4 identity or generation exhausted, 5 storage failure,
 * 6 invalid priority. */
typedef struct fenk_operation_job_queue fenk_operation_job_queue;
typedef struct fenk_operation_runtime fenk_operation_runtime;
typedef struct fenk_operation_future fenk_operation_future;

/* Numbered jobs on one worker, at most 8 queued or running, the outcomes of
 * the last 64 finished jobs kept. Null when it cannot be made. */
fenk_operation_job_queue* fenk_operation_job_queue_create(void);
/* Stops accepting, runs the jobs still waiting, joins the worker, then frees
 * everything. Null does nothing. */
void fenk_operation_job_queue_destroy(fenk_operation_job_queue* queue);
/* New submissions are refused; accepted jobs still run. */
void fenk_operation_job_queue_close(fenk_operation_job_queue* queue);
/* "Invalid operation job queue" for null. */
const char* fenk_operation_job_queue_last_error(fenk_operation_job_queue* queue);
/* Empties the parameters and forgets a refused one; the last error stays. */
void fenk_operation_job_queue_params_clear(fenk_operation_job_queue* queue);
void fenk_operation_job_queue_param_set(fenk_operation_job_queue* queue, const char* key, const char* value);
/* The new job's id (ids count from 1), 0 when refused with the reason as
 * the last error. A null or empty name gives 0 and leaves the error. */
uint64_t fenk_operation_job_submit(fenk_operation_job_queue* queue, const char* name);
/* Loads a copy of the job for the getters below: 1, or 0 with "Operation
 * job not found" and no job loaded. A loaded job does not follow the job's
 * progress; load it again to see it. */
int fenk_operation_job_snapshot(fenk_operation_job_queue* queue, uint64_t jobId);
/* 1 when a finished job's record was dropped (and unloaded); 0 for a queued
 * or running job or an unknown id. */
int fenk_operation_job_forget(fenk_operation_job_queue* queue, uint64_t jobId);
/* 0 queued, 1 running, 2 succeeded (whatever the result's status code),
 * 3 failed, 4 no job loaded. */
int fenk_operation_job_state(fenk_operation_job_queue* queue);
uint64_t fenk_operation_job_id(fenk_operation_job_queue* queue);
/* 202 while queued or running, 404 with no job loaded. */
int fenk_operation_job_status_code(fenk_operation_job_queue* queue);
/* "queued", "running", the result's status or "missing". */
const char* fenk_operation_job_status(fenk_operation_job_queue* queue);
const char* fenk_operation_job_message(fenk_operation_job_queue* queue);
/* {"status":"queued"}, {"status":"running"}, the result's JSON or
 * {"status":"missing"}. */
const char* fenk_operation_job_result_json(fenk_operation_job_queue* queue);
/* The loaded job's operation name; "" with none. */
const char* fenk_operation_job_operation(fenk_operation_job_queue* queue);
uint64_t fenk_operation_job_queue_submitted(fenk_operation_job_queue* queue);
uint64_t fenk_operation_job_queue_completed(fenk_operation_job_queue* queue);
uint64_t fenk_operation_job_queue_failed(fenk_operation_job_queue* queue);
uint64_t fenk_operation_job_queue_rejected(fenk_operation_job_queue* queue);
uint64_t fenk_operation_job_queue_active(fenk_operation_job_queue* queue);
uint64_t fenk_operation_job_queue_retained(fenk_operation_job_queue* queue);
uint64_t fenk_operation_job_queue_workers(fenk_operation_job_queue* queue);
uint64_t fenk_operation_job_queue_pending(fenk_operation_job_queue* queue);
int fenk_operation_job_queue_accepting_jobs(fenk_operation_job_queue* queue);
/* Kinds 1..6; 0 for any other kind. */
uint64_t fenk_operation_job_queue_rejection_count(fenk_operation_job_queue* queue, int kind);
/* The most jobs queued or running at once. */
uint64_t fenk_operation_job_queue_high_water(fenk_operation_job_queue* queue);
int fenk_operation_job_queue_last_rejection(fenk_operation_job_queue* queue);

/* One worker serving four priority queues, 0 most urgent, at most 1024
 * operations waiting. Null when it cannot be made. */
fenk_operation_runtime* fenk_operation_runtime_create(void);
/* Runs what is queued, joins the worker, frees the runtime. Null does
 * nothing. */
void fenk_operation_runtime_destroy(fenk_operation_runtime* runtime);
void fenk_operation_runtime_close(fenk_operation_runtime* runtime);
/* "Invalid operation runtime" for null. */
const char* fenk_operation_runtime_last_error(fenk_operation_runtime* runtime);
void fenk_operation_runtime_params_clear(fenk_operation_runtime* runtime);
void fenk_operation_runtime_param_set(fenk_operation_runtime* runtime, const char* key, const char* value);
/* The operation's future, freed with fenk_operation_future_destroy; null
 * when refused, with the reason as the last error. A priority outside 0..3
 * is served as 1. */
fenk_operation_future* fenk_operation_runtime_dispatch(fenk_operation_runtime* runtime, const char* name,
                                                       int priority);
uint64_t fenk_operation_runtime_submitted(fenk_operation_runtime* runtime);
uint64_t fenk_operation_runtime_completed(fenk_operation_runtime* runtime);
uint64_t fenk_operation_runtime_failed(fenk_operation_runtime* runtime);
uint64_t fenk_operation_runtime_pending(fenk_operation_runtime* runtime);
uint64_t fenk_operation_runtime_generation(fenk_operation_runtime* runtime);
int fenk_operation_runtime_accepting_requests(fenk_operation_runtime* runtime);
uint64_t fenk_operation_runtime_rejection_count(fenk_operation_runtime* runtime, int kind);
uint64_t fenk_operation_runtime_high_water(fenk_operation_runtime* runtime);
int fenk_operation_runtime_last_rejection(fenk_operation_runtime* runtime);

/* A runtime operation's result. Any thread; every getter but _wait looks
 * without waiting. Before the result is there: ready 0, status code 202,
 * status "pending", message "", JSON {"status":"pending"}. A future whose
 * result could not be delivered answers 500, "error", "Operation future
 * failed". Null answers 0, 500, "error", "Invalid operation future". */
int fenk_operation_future_ready(fenk_operation_future* future);
/* Blocks until the result is there: 1, or 0 when it failed. */
int fenk_operation_future_wait(fenk_operation_future* future);
int fenk_operation_future_status_code(fenk_operation_future* future);
const char* fenk_operation_future_status(fenk_operation_future* future);
const char* fenk_operation_future_message(fenk_operation_future* future);
const char* fenk_operation_future_result_json(fenk_operation_future* future);
/* Frees the handle; a pending operation still runs. */
void fenk_operation_future_destroy(fenk_operation_future* future);

#ifdef __cplusplus
}
#endif
