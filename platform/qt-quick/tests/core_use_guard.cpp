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
}

int coreUsesAfterDestroy()
{
    return usesAfterDestroy.load();
}

} // namespace fenk::qtquick::test

using fenk::qtquick::test::admit;
using fenk::qtquick::test::destroyedHandles;
using fenk::qtquick::test::journalMutex;

extern "C" {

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

int __wrap_fenk_queue_id(fenk_core* core, int index)
{
    return admit("fenk_queue_id", core) ? __real_fenk_queue_id(core, index) : 0;
}

const char* __wrap_fenk_queue_path(fenk_core* core, int index)
{
    return admit("fenk_queue_path", core) ? __real_fenk_queue_path(core, index) : "";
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

} // extern "C"
