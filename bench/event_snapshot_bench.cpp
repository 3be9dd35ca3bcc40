// The cost of one event snapshot of a full event: 10,000 singers, 100,000
// queue entries and 100,000 history entries, in time and in bytes held by
// the snapshot. Three ways in the same run: the snapshot while the history
// is unchanged since the last one (the recovery save's usual case: the
// history list is shared), the snapshot right after the history changed (the
// history is copied once), and the reference, a plain deep copy of the whole
// event with Session::captureEventState.

#include "core/api/core_handle.h"
#include "core/api/fenk_api.h"
#include "core/session/session.h"
#include "core/session/snapshots.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// Live heap bytes of the process, as the allocator sizes each block.
std::atomic<long long> g_liveBytes{0};

} // namespace

void* operator new(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    g_liveBytes.fetch_add(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
    return block;
}

void operator delete(void* block) noexcept
{
    if (block != nullptr) {
        g_liveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
        std::free(block);
    }
}

void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}

namespace {

constexpr int kSingers = 10000;
constexpr int kQueueEntries = 100000;
constexpr int kHistoryEntries = 100000;
constexpr int kSongs = 5000;

std::string numbered(const char* prefix, int number)
{
    std::string text(prefix);
    text += std::to_string(number);
    return text;
}

fenk_core* fullEvent()
{
    fenk_core* core = fenk_core_create();
    fenk::core::Session& session = core->session;
    for (int n = 1; n <= kSongs; ++n) {
        fenk::core::Song song;
        song.path = numbered("/home/kj/Karaoke/Artists/Some Artist/Disc 12/SC8123-", n) + " - Song Title.mp3";
        song.cdgPath = numbered("/home/kj/Karaoke/Artists/Some Artist/Disc 12/SC8123-", n) + " - Song Title.cdg";
        song.title = numbered("A Song Title Number ", n);
        song.artist = "Some Artist";
        song.format = "mp3";
        song.karaokeProvider = "SC";
        session.addSong(song);
    }
    for (int n = 1; n <= kSingers; ++n) {
        session.addSinger(numbered("Singer with a name ", n));
    }
    for (int n = 0; n < kQueueEntries; ++n) {
        session.enqueueForSinger(1 + n % kSongs, 1 + n % kSingers);
    }
    fenk::core::HistoryEntry played;
    for (int n = 0; n < kHistoryEntries; ++n) {
        played.song = *session.findSong(1 + n % kSongs);
        played.singerId = 1 + n % kSingers;
        played.singer = session.singers()[static_cast<std::size_t>(n % kSingers)].name;
        played.playedAt = 1700000000.0 + n;
        session.appendHistoryEntry(played);
    }
    session.activateQueuedEntry(1);
    return core;
}

fenk_core* sharedCore()
{
    static fenk_core* core = fullEvent();
    return core;
}

void reportBytes(benchmark::State& state, long long bytes)
{
    state.counters["heldMiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void BM_EventSnapshotHistoryShared(benchmark::State& state)
{
    fenk_core* core = sharedCore();
    fenk_event_snapshot_destroy(fenk_event_snapshot_create(core));
    long long held = 0;
    for (auto _ : state) {
        const long long before = g_liveBytes.load();
        fenk_event_snapshot* snapshot = fenk_event_snapshot_create(core);
        held = g_liveBytes.load() - before;
        benchmark::DoNotOptimize(snapshot);
        state.PauseTiming();
        fenk_event_snapshot_destroy(snapshot);
        state.ResumeTiming();
    }
    reportBytes(state, held);
}
BENCHMARK(BM_EventSnapshotHistoryShared)->Unit(benchmark::kMillisecond);

void BM_EventSnapshotHistoryChanged(benchmark::State& state)
{
    fenk_core* core = sharedCore();
    long long held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // As after a performance moved to the history: the cached copy is
        // stale. Dropped here so that freeing it is not timed.
        core->historyCache.reset();
        state.ResumeTiming();
        const long long before = g_liveBytes.load();
        fenk_event_snapshot* snapshot = fenk_event_snapshot_create(core);
        held = g_liveBytes.load() - before;
        benchmark::DoNotOptimize(snapshot);
        state.PauseTiming();
        fenk_event_snapshot_destroy(snapshot);
        state.ResumeTiming();
    }
    reportBytes(state, held);
}
BENCHMARK(BM_EventSnapshotHistoryChanged)->Unit(benchmark::kMillisecond);

void BM_CaptureEventStateReference(benchmark::State& state)
{
    fenk_core* core = sharedCore();
    long long held = 0;
    for (auto _ : state) {
        const long long before = g_liveBytes.load();
        auto* copy = new fenk::core::EventState(core->session.captureEventState());
        held = g_liveBytes.load() - before;
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        delete copy;
        state.ResumeTiming();
    }
    reportBytes(state, held);
}
BENCHMARK(BM_CaptureEventStateReference)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
