// Queue edits of the operator state, each with its history action and its
// light refresh, against the bare core calls they are made of.
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include <QGuiApplication>
#include <QVariantList>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using fenk::qtquick::FenkOperatorStateTestAccess;
using fenk::qtquick::FenkQtQuickOperatorState;

constexpr int kSelected = 500;

struct Night {
    std::unique_ptr<FenkQtQuickOperatorState> state;
    fenk_core* core = nullptr;
    std::vector<int> singerIds;
    std::vector<int> songIds;
    // Every other entry of the first singers, kSelected in all: moved down
    // and back up by one, so the queue comes back after two edits.
    QVariantList selection;
    std::vector<int> selectedIds;
    int direction = 1;
};

// One event per size, filled once through the core, then one full refresh.
Night& nightOf(int singers, int entries)
{
    static std::map<std::pair<int, int>, Night> nights;
    const auto key = std::make_pair(singers, entries);
    if (const auto found = nights.find(key); found != nights.end())
        return found->second;
    Night& night = nights[key];
    night.state = std::make_unique<FenkQtQuickOperatorState>();
    night.core = FenkOperatorStateTestAccess::core(*night.state);
    // Each night is its own state, and the event lock admits one writer per
    // process: without its writer a night's edits are not refused.
    FenkOperatorStateTestAccess::recoveryWriter(*night.state).reset();
    for (int i = 0; i < singers; ++i)
        night.singerIds.push_back(fenk_add_singer(night.core, ("Singer " + std::to_string(i)).c_str()));
    for (int i = 0; i < 1000; ++i) {
        const std::string title = "Song " + std::to_string(i);
        night.songIds.push_back(
            fenk_add_song(night.core, ("/music/Band - " + title + ".mp3").c_str(), title.c_str(), "Band", ""));
    }
    std::map<int, int> seen;
    for (int i = 0; i < entries; ++i) {
        const int singer = night.singerIds[static_cast<std::size_t>(i) % night.singerIds.size()];
        const int id = fenk_enqueue_for_singer(night.core, night.songIds[static_cast<std::size_t>(i) % 1000], singer);
        if (seen[singer]++ % 2 == 0 && static_cast<int>(night.selectedIds.size()) < kSelected) {
            night.selectedIds.push_back(id);
            night.selection.append(id);
        }
    }
    if (fenk_singer_count(night.core) != singers || fenk_queue_count(night.core) != entries)
        std::abort();
    night.state->refresh();
    return night;
}

void BM_MoveQueueEntries(benchmark::State& st)
{
    Night& night = nightOf(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    for (auto _ : st) {
        night.state->moveQueueEntries(night.selection, night.direction);
        night.direction = -night.direction;
    }
    st.counters["moved"] = static_cast<double>(night.selectedIds.size());
}

// The reference: the same moves as bare core calls, without the action,
// the head tracking or the refresh.
void BM_MoveQueuedEntryCoreCalls(benchmark::State& st)
{
    Night& night = nightOf(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    for (auto _ : st) {
        if (night.direction > 0) {
            for (auto it = night.selectedIds.rbegin(); it != night.selectedIds.rend(); ++it)
                benchmark::DoNotOptimize(fenk_move_queued_entry(night.core, *it, 1));
        } else {
            for (const int id : night.selectedIds)
                benchmark::DoNotOptimize(fenk_move_queued_entry(night.core, id, -1));
        }
        night.direction = -night.direction;
    }
}

// Takes the entries queued by one iteration out again, outside the timing.
void removeQueued(Night& night, int from)
{
    std::vector<int> ids;
    for (int i = from; i < fenk_queue_count(night.core); ++i)
        ids.push_back(fenk_queue_id(night.core, i));
    for (const int id : ids) {
        fenk_remove_queued_entry(night.core, id);
        FenkOperatorStateTestAccess::singerShell(*night.state).queueEntryTimes.remove(id);
    }
}

void BM_QueueSongIdsForSinger(benchmark::State& st)
{
    Night& night = nightOf(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    const QList<int> songs(night.songIds.begin(), night.songIds.begin() + kSelected);
    const int before = fenk_queue_count(night.core);
    for (auto _ : st) {
        night.state->queueSongIdsForSinger(songs, night.singerIds.back(), false, false, false);
        st.PauseTiming();
        removeQueued(night, before);
        night.state->refreshRotationProjection();
        st.ResumeTiming();
    }
}

void BM_EnqueueForSingerCoreCalls(benchmark::State& st)
{
    Night& night = nightOf(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    const int before = fenk_queue_count(night.core);
    for (auto _ : st) {
        for (int i = 0; i < kSelected; ++i)
            benchmark::DoNotOptimize(fenk_enqueue_for_singer(night.core, night.songIds[static_cast<std::size_t>(i)],
                                                             night.singerIds.back()));
        st.PauseTiming();
        removeQueued(night, before);
        st.ResumeTiming();
    }
}

// One operator edit on a busy night, refresh included: must fit in a frame.
void BM_BusyNightMoveQueueEntry(benchmark::State& st)
{
    Night& night = nightOf(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    const int index = fenk_queue_count(night.core) / 2;
    for (auto _ : st) {
        night.state->moveQueueEntry(index, night.direction);
        night.direction = -night.direction;
    }
}

BENCHMARK(BM_MoveQueueEntries)->Args({200, 100000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveQueuedEntryCoreCalls)->Args({200, 100000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueueSongIdsForSinger)->Args({200, 100000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnqueueForSingerCoreCalls)->Args({200, 100000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyNightMoveQueueEntry)->Args({200, 2000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveQueueEntries)->Args({200, 2000})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The media back end the program runs on: Qt 6.4 would pick GStreamer,
    // whose player the operator state's duration probe cannot construct here.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
