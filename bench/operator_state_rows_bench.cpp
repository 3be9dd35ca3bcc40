// The operator state's light refresh and the singer-row timer tick, against
// reading the same singers and queue entries through the core's flat getters.
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include "core/api/fenk_api.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

using fenk::qtquick::FenkOperatorStateTestAccess;
using fenk::qtquick::FenkQtQuickOperatorState;

struct Night {
    std::unique_ptr<FenkQtQuickOperatorState> state;
    fenk_core* core = nullptr;
    // Moved up and down by one place to change one entry per refresh.
    int movingEntry = 0;
    int direction = -1;
};

// One event per size, filled once: the singers, a library of 1,000 songs and
// the queue spread over the singers in turn, then one full refresh.
Night& nightOf(int singers, int entries)
{
    static std::map<std::pair<int, int>, Night> nights;
    const auto key = std::make_pair(singers, entries);
    if (const auto found = nights.find(key); found != nights.end())
        return found->second;
    Night& night = nights[key];
    night.state = std::make_unique<FenkQtQuickOperatorState>();
    night.core = FenkOperatorStateTestAccess::core(*night.state);
    std::vector<int> singerIds;
    for (int i = 0; i < singers; ++i)
        singerIds.push_back(fenk_add_singer(night.core, ("Singer " + std::to_string(i)).c_str()));
    std::vector<int> songIds;
    for (int i = 0; i < 1000; ++i) {
        const std::string title = "Song " + std::to_string(i);
        songIds.push_back(fenk_add_song(night.core, ("/music/Band - " + title + ".mp3").c_str(), title.c_str(),
                                        "Band", ""));
    }
    for (int i = 0; i < entries; ++i) {
        const int id = fenk_enqueue_for_singer(night.core, songIds[static_cast<std::size_t>(i) % songIds.size()],
                                               singerIds[static_cast<std::size_t>(i) % singerIds.size()]);
        if (i == entries / 2)
            night.movingEntry = id;
    }
    if (fenk_singer_count(night.core) != singers || fenk_queue_count(night.core) != entries)
        std::abort();
    night.state->refreshRotationProjection();
    night.state->publishSingerRows();
    return night;
}

void BM_RefreshRotationProjectionAfterOneEntryChange(benchmark::State& st)
{
    Night& night = nightOf(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    for (auto _ : st) {
        st.PauseTiming();
        fenk_move_queued_entry(night.core, night.movingEntry, night.direction);
        night.direction = -night.direction;
        st.ResumeTiming();
        night.state->refreshRotationProjection();
    }
}

void BM_PublishSingerRowsUnchanged(benchmark::State& st)
{
    Night& night = nightOf(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    night.state->publishSingerRows();
    for (auto _ : st)
        night.state->publishSingerRows();
}

// The reference: every singer and every queue entry read once through the
// flat getters, with nothing built from them.
void BM_FlatGettersAlone(benchmark::State& st)
{
    Night& night = nightOf(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    fenk_core* core = night.core;
    for (auto _ : st) {
        const int singers = fenk_singer_count(core);
        for (int i = 0; i < singers; ++i) {
            benchmark::DoNotOptimize(fenk_singer_id(core, i));
            benchmark::DoNotOptimize(fenk_singer_name(core, i));
        }
        const int entries = fenk_queue_count(core);
        for (int i = 0; i < entries; ++i) {
            benchmark::DoNotOptimize(fenk_queue_id(core, i));
            benchmark::DoNotOptimize(fenk_queue_singer_id(core, i));
            benchmark::DoNotOptimize(fenk_queue_song_id(core, i));
            benchmark::DoNotOptimize(fenk_queue_singer(core, i));
            benchmark::DoNotOptimize(fenk_queue_title(core, i));
            benchmark::DoNotOptimize(fenk_queue_artist(core, i));
            benchmark::DoNotOptimize(fenk_queue_path(core, i));
            benchmark::DoNotOptimize(fenk_queue_cdg_path(core, i));
            benchmark::DoNotOptimize(fenk_queue_provider(core, i));
            benchmark::DoNotOptimize(fenk_queue_partner_id(core, i, 0));
        }
    }
}

// A busy night, then the core's maxima.
#define FENK_NIGHTS ->Args({200, 2000})->Args({10000, 100000})->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_RefreshRotationProjectionAfterOneEntryChange) FENK_NIGHTS;
BENCHMARK(BM_PublishSingerRowsUnchanged) FENK_NIGHTS;
BENCHMARK(BM_FlatGettersAlone) FENK_NIGHTS;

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
