// The common search cache built in stages on a 500,000-song library: the
// whole staged build through the controller (prepare on its worker, the copy
// in chunks on the GUI thread, the build on its worker, the install on the
// GUI thread) against the core's fenk_common_cache_snapshot_build alone on
// the same songs, and the longest single GUI-thread step (one copy chunk,
// the install) against a 16 ms frame.

#include "platform/qt-quick/common_cache_controller.h"

#include "core/api/fenk_api.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace fenk::qtquick;

constexpr int kSongs = 500'000;
constexpr int kWordLimit = 25'000;

std::string word(std::mt19937& random)
{
    static const char* const kSyllables[] = {"la", "mo", "ri", "ta", "ne", "so", "ku", "vi", "da", "pe",
                                             "lo", "ve", "ni", "ra", "sa", "me", "to", "ka", "bi", "zu"};
    std::string text;
    const int syllables = std::uniform_int_distribution<int>(2, 3)(random);
    for (int n = 0; n < syllables; ++n)
        text += kSyllables[std::uniform_int_distribution<int>(0, 19)(random)];
    return text;
}

fenk_core* library()
{
    static fenk_core* core = [] {
        fenk_core* made = fenk_core_create();
        std::mt19937 random(44);
        for (int i = 0; i < kSongs; ++i) {
            const std::string artist = word(random) + " " + word(random);
            const std::string title = word(random) + " " + word(random) + " " + word(random);
            const std::string path = "/karaoke/" + artist + " - " + title + " " + std::to_string(i) + ".mp3";
            fenk_add_song(made, path.c_str(), title.c_str(), artist.c_str(), "");
        }
        return made;
    }();
    return core;
}

// Every step of one build by hand, timing the GUI-thread ones.
void BM_StagedBuildGuiSteps(benchmark::State& state)
{
    fenk_core* core = library();
    double longestCopyMs = 0;
    double longestInstallMs = 0;
    double copyMs = 0;
    int chunks = 0;
    std::uint64_t generation = 0;
    for (auto _ : state) {
        const std::shared_ptr<CommonCacheBuildState> build =
            createCommonCacheBuild(core, ++generation, 1, kWordLimit, fenk_song_count(core));
        prepareCommonCacheSnapshot(build->snapshot);
        QElapsedTimer step;
        for (;;) {
            step.start();
            const int copied = copyNextCommonCacheSnapshot(core, build.get());
            const double ms = double(step.nsecsElapsed()) / 1e6;
            longestCopyMs = std::max(longestCopyMs, ms);
            copyMs += ms;
            ++chunks;
            if (copied <= 0)
                break;
        }
        buildCommonCacheSnapshot(build);
        step.start();
        const bool installed = installCommonCacheSnapshot(core, build.get());
        longestInstallMs = std::max(longestInstallMs, double(step.nsecsElapsed()) / 1e6);
        if (!installed)
            state.SkipWithError("install refused");
    }
    state.counters["longest_copy_chunk_ms"] = longestCopyMs;
    state.counters["mean_copy_chunk_ms"] = chunks > 0 ? copyMs / chunks : 0.0;
    state.counters["longest_install_ms"] = longestInstallMs;
    state.counters["frame_ms"] = 16.0;
    state.counters["chunk_songs"] = commonCacheSnapshotCopyChunkSize(kSongs);
}
BENCHMARK(BM_StagedBuildGuiSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

// The controller's whole staged build, event loop included.
void BM_StagedBuildThroughController(benchmark::State& state)
{
    fenk_core* core = library();
    FenkCommonCacheController controller;
    std::uint64_t revision = 1;
    for (auto _ : state) {
        QEventLoop loop;
        bool ok = false;
        const QMetaObject::Connection connection = QObject::connect(
            &controller, &FenkCommonCacheController::finished, &loop,
            [&](const CommonCacheFinishResult& finish, double) {
                ok = finish.ok;
                loop.quit();
            });
        // A new revision each round, so every round builds.
        controller.request(core, ++revision, kWordLimit, fenk_song_count(core), false, false, false);
        loop.exec();
        QObject::disconnect(connection);
        if (!ok)
            state.SkipWithError("build failed");
    }
    controller.waitForDone();
}
BENCHMARK(BM_StagedBuildThroughController)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The core's build alone on the same songs: the copy is done outside the timing.
void BM_CoreSnapshotBuildAlone(benchmark::State& state)
{
    fenk_core* core = library();
    for (auto _ : state) {
        state.PauseTiming();
        fenk_common_cache_snapshot* snapshot = fenk_common_cache_snapshot_create(core);
        fenk_common_cache_snapshot_prepare(snapshot);
        while (fenk_common_cache_snapshot_copy_next(core, snapshot, 16'000) > 0) {
        }
        state.ResumeTiming();
        if (fenk_common_cache_snapshot_build(snapshot, kWordLimit) != 1)
            state.SkipWithError("build failed");
        state.PauseTiming();
        fenk_common_cache_snapshot_destroy(snapshot);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CoreSnapshotBuildAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
