#include "platform/qt-quick/tests/core_use_guard.h"

#include "core/api/fenk_api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>

namespace fenk::qtquick::test {
namespace {

std::mutex journalMutex;
std::vector<std::string> entries;
// Handles destroyed and not handed out again by a later create.
std::set<const void*> destroyedHandles;
std::vector<double> renderSeconds;
std::atomic<int> usesAfterDestroy{0};

// False, with a test failure, when `handle` was destroyed: the call must not
// reach the core then.
bool admit(const char* name, const void* handle)
{
    bool destroyed = false;
    {
        const std::lock_guard lock(journalMutex);
        entries.emplace_back(name);
        destroyed = handle && destroyedHandles.count(handle) != 0;
    }
    if (!destroyed)
        return true;
    usesAfterDestroy.fetch_add(1);
    ADD_FAILURE() << name << " called on a core handle that was already destroyed";
    return false;
}

} // namespace

void journal(const std::string& entry)
{
    const std::lock_guard lock(journalMutex);
    entries.push_back(entry);
}

std::vector<std::string> journalEntries()
{
    const std::lock_guard lock(journalMutex);
    return entries;
}

void clearJournal()
{
    const std::lock_guard lock(journalMutex);
    entries.clear();
    renderSeconds.clear();
}

std::vector<double> cdgRenderSeconds()
{
    const std::lock_guard lock(journalMutex);
    return renderSeconds;
}

void journalCdgRender(double seconds)
{
    const std::lock_guard lock(journalMutex);
    entries.emplace_back("fenk_cdg_renderer_render");
    renderSeconds.push_back(seconds);
}

int coreUsesAfterDestroy()
{
    return usesAfterDestroy.load();
}

} // namespace fenk::qtquick::test

using fenk::qtquick::test::admit;
using fenk::qtquick::test::journal;
using fenk::qtquick::test::journalCdgRender;
using fenk::qtquick::test::destroyedHandles;
using fenk::qtquick::test::journalMutex;

extern "C" {

fenk_cdg_renderer* __real_fenk_cdg_renderer_create(void);
void __real_fenk_cdg_renderer_destroy(fenk_cdg_renderer* renderer);
int __real_fenk_cdg_renderer_load(fenk_cdg_renderer* renderer, const char* path);
int __real_fenk_cdg_renderer_prepare_seek_checkpoints(fenk_cdg_renderer* renderer,
                                                      fenk_cdg_renderer_cancel_callback cancel, void* user);
int __real_fenk_cdg_renderer_render(fenk_cdg_renderer* renderer, double seconds);
uint64_t __real_fenk_cdg_renderer_frame_version(const fenk_cdg_renderer* renderer);
int __real_fenk_cdg_renderer_content_pixels(const fenk_cdg_renderer* renderer);
int __real_fenk_cdg_renderer_width(const fenk_cdg_renderer* renderer);
int __real_fenk_cdg_renderer_height(const fenk_cdg_renderer* renderer);
int __real_fenk_cdg_renderer_rgba_size(const fenk_cdg_renderer* renderer);
const uint8_t* __real_fenk_cdg_renderer_rgba(const fenk_cdg_renderer* renderer);
fenk_core* __real_fenk_core_create(void);
void __real_fenk_core_destroy(fenk_core* core);
int __real_fenk_singer_count(fenk_core* core);
int __real_fenk_queue_count(fenk_core* core);
double __real_fenk_music_volume(fenk_core* core);
void __real_fenk_set_music_volume(fenk_core* core, double volume);
int __real_fenk_song_count(fenk_core* core);
int __real_fenk_common_cache_ready(fenk_core* core);
int __real_fenk_common_cache_configured_words(fenk_core* core);
int __real_fenk_common_cache_actual_words(fenk_core* core);
uint64_t __real_fenk_common_cache_index_references(fenk_core* core);
uint64_t __real_fenk_common_cache_hits(fenk_core* core);
uint64_t __real_fenk_common_cache_misses(fenk_core* core);
fenk_common_cache_snapshot* __real_fenk_common_cache_snapshot_create(fenk_core* core);
int __real_fenk_common_cache_snapshot_copy_next(fenk_core* core, fenk_common_cache_snapshot* snapshot, int chunkSize);
int __real_fenk_common_cache_install(fenk_core* core, fenk_common_cache_snapshot* snapshot);
void __real_fenk_operation_job_queue_close(fenk_operation_job_queue* queue);
void __real_fenk_operation_job_queue_destroy(fenk_operation_job_queue* queue);
int __real_fenk_queue_id(fenk_core* core, int index);
const char* __real_fenk_queue_path(fenk_core* core, int index);
void __real_fenk_stop(fenk_core* core);
int __real_fenk_singer_id(fenk_core* core, int index);
int __real_fenk_song_id_for_path(fenk_core* core, const char* path);
int __real_fenk_add_song_with_provider(fenk_core* core, const char* path, const char* title, const char* artist,
                                       const char* format, const char* provider);
int __real_fenk_load_plax_index_tracks(fenk_core* core, const char* generationDirectory);
const char* __real_fenk_last_error(fenk_core* core);
const char* __real_fenk_last_index_diagnostics_json(fenk_core* core);
fenk_archive_identity* __real_fenk_current_archive_identity_create(fenk_core* core);
// The library page of the operator state.
int __real_fenk_library_query_filtered_with_provider(fenk_core* core, const char* query, int offset, int pageSize, int field, int wordMode, int hideRecent,
    int venueFavorites, const char* provider);
int __real_fenk_library_result_count(fenk_core* core);
int __real_fenk_library_result_song_id(fenk_core* core, int index);
const char* __real_fenk_library_result_song_title(fenk_core* core, int index);
const char* __real_fenk_library_result_song_artist(fenk_core* core, int index);
const char* __real_fenk_library_result_song_path(fenk_core* core, int index);
const char* __real_fenk_library_result_song_format(fenk_core* core, int index);
const char* __real_fenk_library_result_song_cdg_path(fenk_core* core, int index);
const char* __real_fenk_library_result_song_provider(fenk_core* core, int index);

fenk_core* __wrap_fenk_core_create(void);
void __wrap_fenk_core_destroy(fenk_core* core);
int __wrap_fenk_singer_count(fenk_core* core);
int __wrap_fenk_queue_count(fenk_core* core);
double __wrap_fenk_music_volume(fenk_core* core);
void __wrap_fenk_set_music_volume(fenk_core* core, double volume);
int __wrap_fenk_song_count(fenk_core* core);
int __wrap_fenk_common_cache_ready(fenk_core* core);
int __wrap_fenk_common_cache_configured_words(fenk_core* core);
int __wrap_fenk_common_cache_actual_words(fenk_core* core);
uint64_t __wrap_fenk_common_cache_index_references(fenk_core* core);
uint64_t __wrap_fenk_common_cache_hits(fenk_core* core);
uint64_t __wrap_fenk_common_cache_misses(fenk_core* core);
fenk_common_cache_snapshot* __wrap_fenk_common_cache_snapshot_create(fenk_core* core);
int __wrap_fenk_common_cache_snapshot_copy_next(fenk_core* core, fenk_common_cache_snapshot* snapshot, int chunkSize);
int __wrap_fenk_common_cache_install(fenk_core* core, fenk_common_cache_snapshot* snapshot);
void __wrap_fenk_operation_job_queue_close(fenk_operation_job_queue* queue);
void __wrap_fenk_operation_job_queue_destroy(fenk_operation_job_queue* queue);
int __wrap_fenk_queue_id(fenk_core* core, int index);
const char* __wrap_fenk_queue_path(fenk_core* core, int index);
void __wrap_fenk_stop(fenk_core* core);
int __wrap_fenk_singer_id(fenk_core* core, int index);
int __wrap_fenk_song_id_for_path(fenk_core* core, const char* path);
int __wrap_fenk_add_song_with_provider(fenk_core* core, const char* path, const char* title, const char* artist,
                                       const char* format, const char* provider);
int __wrap_fenk_load_plax_index_tracks(fenk_core* core, const char* generationDirectory);
const char* __wrap_fenk_last_error(fenk_core* core);
const char* __wrap_fenk_last_index_diagnostics_json(fenk_core* core);
fenk_archive_identity* __wrap_fenk_current_archive_identity_create(fenk_core* core);
// The library page of the operator state.
int __wrap_fenk_library_query_filtered_with_provider(fenk_core* core, const char* query, int offset, int pageSize, int field, int wordMode, int hideRecent,
    int venueFavorites, const char* provider);
int __wrap_fenk_library_result_count(fenk_core* core);
int __wrap_fenk_library_result_song_id(fenk_core* core, int index);
const char* __wrap_fenk_library_result_song_title(fenk_core* core, int index);
const char* __wrap_fenk_library_result_song_artist(fenk_core* core, int index);
const char* __wrap_fenk_library_result_song_path(fenk_core* core, int index);
const char* __wrap_fenk_library_result_song_format(fenk_core* core, int index);
const char* __wrap_fenk_library_result_song_cdg_path(fenk_core* core, int index);
const char* __wrap_fenk_library_result_song_provider(fenk_core* core, int index);

fenk_core* __wrap_fenk_core_create(void)
{
    fenk_core* core = __real_fenk_core_create();
    const std::lock_guard lock(journalMutex);
    // The allocator may hand a destroyed handle's address out again.
    destroyedHandles.erase(core);
    return core;
}

void __wrap_fenk_core_destroy(fenk_core* core)
{
    if (!admit("fenk_core_destroy", core))
        return;
    __real_fenk_core_destroy(core);
    if (core) {
        const std::lock_guard lock(journalMutex);
        destroyedHandles.insert(core);
    }
}

int __wrap_fenk_singer_count(fenk_core* core)
{
    return admit("fenk_singer_count", core) ? __real_fenk_singer_count(core) : 0;
}

int __wrap_fenk_queue_count(fenk_core* core)
{
    return admit("fenk_queue_count", core) ? __real_fenk_queue_count(core) : 0;
}

double __wrap_fenk_music_volume(fenk_core* core)
{
    return admit("fenk_music_volume", core) ? __real_fenk_music_volume(core) : 0.0;
}

void __wrap_fenk_set_music_volume(fenk_core* core, double volume)
{
    if (admit("fenk_set_music_volume", core))
        __real_fenk_set_music_volume(core, volume);
}

int __wrap_fenk_song_count(fenk_core* core)
{
    return admit("fenk_song_count", core) ? __real_fenk_song_count(core) : 0;
}

int __wrap_fenk_common_cache_ready(fenk_core* core)
{
    return admit("fenk_common_cache_ready", core) ? __real_fenk_common_cache_ready(core) : 0;
}

int __wrap_fenk_common_cache_configured_words(fenk_core* core)
{
    return admit("fenk_common_cache_configured_words", core) ? __real_fenk_common_cache_configured_words(core) : 0;
}

int __wrap_fenk_common_cache_actual_words(fenk_core* core)
{
    return admit("fenk_common_cache_actual_words", core) ? __real_fenk_common_cache_actual_words(core) : 0;
}

uint64_t __wrap_fenk_common_cache_index_references(fenk_core* core)
{
    return admit("fenk_common_cache_index_references", core) ? __real_fenk_common_cache_index_references(core) : 0;
}

uint64_t __wrap_fenk_common_cache_hits(fenk_core* core)
{
    return admit("fenk_common_cache_hits", core) ? __real_fenk_common_cache_hits(core) : 0;
}

uint64_t __wrap_fenk_common_cache_misses(fenk_core* core)
{
    return admit("fenk_common_cache_misses", core) ? __real_fenk_common_cache_misses(core) : 0;
}

fenk_common_cache_snapshot* __wrap_fenk_common_cache_snapshot_create(fenk_core* core)
{
    return admit("fenk_common_cache_snapshot_create", core) ? __real_fenk_common_cache_snapshot_create(core)
                                                            : nullptr;
}

int __wrap_fenk_common_cache_snapshot_copy_next(fenk_core* core, fenk_common_cache_snapshot* snapshot, int chunkSize)
{
    return admit("fenk_common_cache_snapshot_copy_next", core)
        ? __real_fenk_common_cache_snapshot_copy_next(core, snapshot, chunkSize)
        : -1;
}

int __wrap_fenk_common_cache_install(fenk_core* core, fenk_common_cache_snapshot* snapshot)
{
    return admit("fenk_common_cache_install", core) ? __real_fenk_common_cache_install(core, snapshot) : 0;
}

int __wrap_fenk_queue_id(fenk_core* core, int index)
{
    return admit("fenk_queue_id", core) ? __real_fenk_queue_id(core, index) : 0;
}

const char* __wrap_fenk_queue_path(fenk_core* core, int index)
{
    return admit("fenk_queue_path", core) ? __real_fenk_queue_path(core, index) : "";
}

// The archive playback reads the current entry's identity.
fenk_archive_identity* __wrap_fenk_current_archive_identity_create(fenk_core* core)
{
    return admit("fenk_current_archive_identity_create", core) ? __real_fenk_current_archive_identity_create(core)
                                                                : nullptr;
}

int __wrap_fenk_singer_id(fenk_core* core, int index)
{
    return admit("fenk_singer_id", core) ? __real_fenk_singer_id(core, index) : 0;
}

// The media index: the drop's check and the generation import run on
// workers of the media work queue.
int __wrap_fenk_song_id_for_path(fenk_core* core, const char* path)
{
    return admit("fenk_song_id_for_path", core) ? __real_fenk_song_id_for_path(core, path) : 0;
}

int __wrap_fenk_add_song_with_provider(fenk_core* core, const char* path, const char* title, const char* artist,
                                       const char* format, const char* provider)
{
    return admit("fenk_add_song_with_provider", core)
        ? __real_fenk_add_song_with_provider(core, path, title, artist, format, provider)
        : 0;
}

int __wrap_fenk_load_plax_index_tracks(fenk_core* core, const char* generationDirectory)
{
    return admit("fenk_load_plax_index_tracks", core) ? __real_fenk_load_plax_index_tracks(core, generationDirectory) : 0;
}

const char* __wrap_fenk_last_error(fenk_core* core)
{
    return admit("fenk_last_error", core) ? __real_fenk_last_error(core) : "";
}

const char* __wrap_fenk_last_index_diagnostics_json(fenk_core* core)
{
    return admit("fenk_last_index_diagnostics_json", core) ? __real_fenk_last_index_diagnostics_json(core) : "{}";
}

// The job queue is the core's too; the operator state closes and destroys it
// before the core handle.
void __wrap_fenk_operation_job_queue_close(fenk_operation_job_queue* queue)
{
    fenk::qtquick::test::journal("fenk_operation_job_queue_close");
    __real_fenk_operation_job_queue_close(queue);
}

void __wrap_fenk_operation_job_queue_destroy(fenk_operation_job_queue* queue)
{
    fenk::qtquick::test::journal("fenk_operation_job_queue_destroy");
    __real_fenk_operation_job_queue_destroy(queue);
}

void __wrap_fenk_stop(fenk_core* core)
{
    if (admit("fenk_stop", core))
        __real_fenk_stop(core);
}

// CD+G renderers take no core handle; their calls are journaled so that the
// tests can see which renders the render thread and the preview jobs made.
fenk_cdg_renderer* __wrap_fenk_cdg_renderer_create(void);
void __wrap_fenk_cdg_renderer_destroy(fenk_cdg_renderer* renderer);
int __wrap_fenk_cdg_renderer_load(fenk_cdg_renderer* renderer, const char* path);
int __wrap_fenk_cdg_renderer_prepare_seek_checkpoints(fenk_cdg_renderer* renderer,
                                                      fenk_cdg_renderer_cancel_callback cancel, void* user);
int __wrap_fenk_cdg_renderer_render(fenk_cdg_renderer* renderer, double seconds);
uint64_t __wrap_fenk_cdg_renderer_frame_version(const fenk_cdg_renderer* renderer);
int __wrap_fenk_cdg_renderer_content_pixels(const fenk_cdg_renderer* renderer);
int __wrap_fenk_cdg_renderer_width(const fenk_cdg_renderer* renderer);
int __wrap_fenk_cdg_renderer_height(const fenk_cdg_renderer* renderer);
int __wrap_fenk_cdg_renderer_rgba_size(const fenk_cdg_renderer* renderer);
const uint8_t* __wrap_fenk_cdg_renderer_rgba(const fenk_cdg_renderer* renderer);

fenk_cdg_renderer* __wrap_fenk_cdg_renderer_create(void)
{
    journal("fenk_cdg_renderer_create");
    return __real_fenk_cdg_renderer_create();
}

void __wrap_fenk_cdg_renderer_destroy(fenk_cdg_renderer* renderer)
{
    journal("fenk_cdg_renderer_destroy");
    __real_fenk_cdg_renderer_destroy(renderer);
}

int __wrap_fenk_cdg_renderer_load(fenk_cdg_renderer* renderer, const char* path)
{
    journal("fenk_cdg_renderer_load");
    return __real_fenk_cdg_renderer_load(renderer, path);
}

int __wrap_fenk_cdg_renderer_prepare_seek_checkpoints(fenk_cdg_renderer* renderer,
                                                      fenk_cdg_renderer_cancel_callback cancel, void* user)
{
    journal("fenk_cdg_renderer_prepare_seek_checkpoints");
    return __real_fenk_cdg_renderer_prepare_seek_checkpoints(renderer, cancel, user);
}

int __wrap_fenk_cdg_renderer_render(fenk_cdg_renderer* renderer, double seconds)
{
    journalCdgRender(seconds);
    return __real_fenk_cdg_renderer_render(renderer, seconds);
}

// The reads of a rendered frame are not journaled: they follow every render.
uint64_t __wrap_fenk_cdg_renderer_frame_version(const fenk_cdg_renderer* renderer)
{
    return __real_fenk_cdg_renderer_frame_version(renderer);
}

int __wrap_fenk_cdg_renderer_content_pixels(const fenk_cdg_renderer* renderer)
{
    return __real_fenk_cdg_renderer_content_pixels(renderer);
}

int __wrap_fenk_cdg_renderer_width(const fenk_cdg_renderer* renderer)
{
    return __real_fenk_cdg_renderer_width(renderer);
}

int __wrap_fenk_cdg_renderer_height(const fenk_cdg_renderer* renderer)
{
    return __real_fenk_cdg_renderer_height(renderer);
}

int __wrap_fenk_cdg_renderer_rgba_size(const fenk_cdg_renderer* renderer)
{
    return __real_fenk_cdg_renderer_rgba_size(renderer);
}

const uint8_t* __wrap_fenk_cdg_renderer_rgba(const fenk_cdg_renderer* renderer)
{
    return __real_fenk_cdg_renderer_rgba(renderer);
}

// The library page of the operator state.
int __wrap_fenk_library_query_filtered_with_provider(fenk_core* core, const char* query, int offset, int pageSize, int field, int wordMode, int hideRecent,
    int venueFavorites, const char* provider)
{
    return admit("fenk_library_query_filtered_with_provider", core)
               ? __real_fenk_library_query_filtered_with_provider(core, query, offset, pageSize, field, wordMode,
                                                                 hideRecent, venueFavorites, provider)
               : -1;
}

int __wrap_fenk_library_result_count(fenk_core* core)
{
    return admit("fenk_library_result_count", core) ? __real_fenk_library_result_count(core) : 0;
}

int __wrap_fenk_library_result_song_id(fenk_core* core, int index)
{
    return admit("fenk_library_result_song_id", core) ? __real_fenk_library_result_song_id(core, index) : 0;
}

const char* __wrap_fenk_library_result_song_title(fenk_core* core, int index)
{
    return admit("fenk_library_result_song_title", core) ? __real_fenk_library_result_song_title(core, index) : "";
}

const char* __wrap_fenk_library_result_song_artist(fenk_core* core, int index)
{
    return admit("fenk_library_result_song_artist", core) ? __real_fenk_library_result_song_artist(core, index) : "";
}

const char* __wrap_fenk_library_result_song_path(fenk_core* core, int index)
{
    return admit("fenk_library_result_song_path", core) ? __real_fenk_library_result_song_path(core, index) : "";
}

const char* __wrap_fenk_library_result_song_format(fenk_core* core, int index)
{
    return admit("fenk_library_result_song_format", core) ? __real_fenk_library_result_song_format(core, index) : "";
}

const char* __wrap_fenk_library_result_song_cdg_path(fenk_core* core, int index)
{
    return admit("fenk_library_result_song_cdg_path", core) ? __real_fenk_library_result_song_cdg_path(core, index) : "";
}

const char* __wrap_fenk_library_result_song_provider(fenk_core* core, int index)
{
    return admit("fenk_library_result_song_provider", core) ? __real_fenk_library_result_song_provider(core, index) : "";
}

} // extern "C"
