// The cost of one flat call: the core's lock, the session work and, for a
// text getter, the copy into the calling thread's scratch. Each flat figure
// sits beside the same work done on a Session directly, without the flat
// frame, measured in the same run.

#include "core/api/core_handle.h"
#include "core/api/fenk_api.h"
#include "core/session/session.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kEventSingers = 10000;

std::string singerName(int n)
{
    return "Singer number " + std::to_string(n);
}

fenk_core* fullEvent()
{
    fenk_core* core = fenk_core_create();
    for (int n = 0; n < kEventSingers; ++n) {
        fenk_add_singer(core, singerName(n).c_str());
    }
    return core;
}

void BM_FlatSingerName(benchmark::State& state)
{
    fenk_core* core = fullEvent();
    int index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fenk_singer_name(core, index));
        index = index + 1 == kEventSingers ? 0 : index + 1;
    }
    fenk_core_destroy(core);
}
BENCHMARK(BM_FlatSingerName);

void BM_SessionSingerName(benchmark::State& state)
{
    fenk_core* core = fullEvent();
    const fenk::core::Session& session = core->session;
    int index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.singers()[static_cast<std::size_t>(index)].name.c_str());
        index = index + 1 == kEventSingers ? 0 : index + 1;
    }
    fenk_core_destroy(core);
}
BENCHMARK(BM_SessionSingerName);

void BM_FlatSingerCount(benchmark::State& state)
{
    fenk_core* core = fullEvent();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fenk_singer_count(core));
    }
    fenk_core_destroy(core);
}
BENCHMARK(BM_FlatSingerCount);

// One iteration fills an empty event to 10,000 singers; the reset between
// iterations is not timed. Items are single adds.
void BM_FlatAddSingerTo10000(benchmark::State& state)
{
    fenk_core* core = fenk_core_create();
    const std::string name = singerName(1);
    for (auto _ : state) {
        for (int n = 0; n < kEventSingers; ++n) {
            benchmark::DoNotOptimize(fenk_add_singer(core, name.c_str()));
        }
        state.PauseTiming();
        fenk_reset_event(core);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEventSingers);
    fenk_core_destroy(core);
}
BENCHMARK(BM_FlatAddSingerTo10000)->Unit(benchmark::kMicrosecond);

void BM_SessionAddSingerTo10000(benchmark::State& state)
{
    fenk::core::Session session;
    const std::string name = singerName(1);
    for (auto _ : state) {
        for (int n = 0; n < kEventSingers; ++n) {
            benchmark::DoNotOptimize(session.addSinger(name));
        }
        state.PauseTiming();
        session.resetEvent();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEventSingers);
}
BENCHMARK(BM_SessionAddSingerTo10000)->Unit(benchmark::kMicrosecond);

// The event is full: every add is refused after its revision bump.
void BM_FlatAddSingerRefusedAt10000(benchmark::State& state)
{
    fenk_core* core = fullEvent();
    const std::string name = singerName(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(fenk_add_singer(core, name.c_str()));
    }
    fenk_core_destroy(core);
}
BENCHMARK(BM_FlatAddSingerRefusedAt10000);

void BM_SessionAddSingerRefusedAt10000(benchmark::State& state)
{
    fenk_core* core = fullEvent();
    fenk::core::Session& session = core->session;
    const std::string name = singerName(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.addSinger(name));
    }
    fenk_core_destroy(core);
}
BENCHMARK(BM_SessionAddSingerRefusedAt10000);

} // namespace
