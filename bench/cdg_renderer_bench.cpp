// CD+G rendering on a generated five-minute stream: playing every frame at
// 30 frames per second in order, rendering after every packet beside FFmpeg's
// own CD+G decoder on the same file, and the slowest single random seek once
// the seek checkpoints are prepared.

#include "core/cdg/cdg_renderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace {

using fenk::core::CdgRenderer;

constexpr double kStreamSeconds = 300;
constexpr std::size_t kPackets = static_cast<std::size_t>(kStreamSeconds) * 300;
constexpr int kFramesPerSecond = 30;

using Packet = std::array<std::uint8_t, 24>;

// Roughly what karaoke discs carry: about half the packets are empty, most of
// the rest draw text tiles (XOR for the highlight wipe), with a scroll, a
// colour-table load or a screen clear now and then.
std::vector<std::uint8_t> fiveMinuteStream()
{
    std::mt19937 rng(300);
    const auto byte = [&] { return static_cast<std::uint8_t>(rng()); };
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kPackets * 24);
    const auto add = [&](std::uint8_t instruction, auto&& fill) {
        Packet p{};
        p[0] = 9;
        p[1] = instruction;
        for (int i = 4; i < 20; ++i) {
            p[i] = byte() & 0x3F;
        }
        fill(p);
        bytes.insert(bytes.end(), p.begin(), p.end());
    };
    const auto noChange = [](Packet&) {};
    const auto tile = [&](Packet& p) {
        p[6] = static_cast<std::uint8_t>(rng() % 18);
        p[7] = static_cast<std::uint8_t>(rng() % 50);
    };
    const auto scroll = [&](Packet& p) {
        p[5] = static_cast<std::uint8_t>((rng() % 3) << 4);
        p[6] = static_cast<std::uint8_t>(((rng() % 2) + 1) << 4);
    };
    for (int i = 0; i < 16; ++i) {
        add(1, noChange);
    }
    add(2, noChange);
    add(30, noChange);
    add(31, noChange);
    while (bytes.size() < kPackets * 24) {
        const unsigned r = rng() % 1000;
        if (r < 450) {
            bytes.insert(bytes.end(), 24, 0);
        } else if (r < 800) {
            add(6, tile);
        } else if (r < 965) {
            add(38, tile);
        } else if (r < 973) {
            add(r % 2 == 0 ? 24 : 20, scroll);
        } else if (r < 980) {
            add(r % 2 == 0 ? 30 : 31, noChange);
        } else if (r < 981) {
            add(1, noChange);
        } else if (r < 985) {
            add(2, noChange);
        } else {
            add(28, noChange);
        }
    }
    return bytes;
}

class StreamFile {
public:
    StreamFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fenk-cdg-bench-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            throw std::runtime_error("mkstemp failed");
        }
        ::close(fd);
        m_path = pattern;
        const std::vector<std::uint8_t> bytes = fiveMinuteStream();
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            throw std::runtime_error("cannot write the stream");
        }
    }
    ~StreamFile() { std::remove(m_path.c_str()); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

const StreamFile& streamFile()
{
    static const StreamFile file;
    return file;
}

// Reported as a multiple of real time: stream seconds rendered per second.
void BM_RenderEveryFrameInOrder(benchmark::State& state)
{
    CdgRenderer renderer;
    constexpr int kFrames = static_cast<int>(kStreamSeconds) * kFramesPerSecond;
    for (auto _ : state) {
        state.PauseTiming();
        if (!renderer.load(streamFile().path())) {
            state.SkipWithError("load failed");
            return;
        }
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) {
            renderer.render(static_cast<double>(frame) / kFramesPerSecond);
        }
        benchmark::DoNotOptimize(renderer.frameVersion());
    }
    state.counters["x_real_time"] =
        benchmark::Counter(kStreamSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RenderEveryFrameInOrder)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loading the file and rendering after every one of its packets; the
// reference below decodes the same file with FFmpeg into the null muxer.
void BM_RenderAfterEveryPacket(benchmark::State& state)
{
    CdgRenderer renderer;
    for (auto _ : state) {
        if (!renderer.load(streamFile().path())) {
            state.SkipWithError("load failed");
            return;
        }
        for (std::size_t packet = 0; packet < kPackets; ++packet) {
            renderer.render((static_cast<double>(packet) + 0.5) / 300);
        }
        benchmark::DoNotOptimize(renderer.frameVersion());
    }
    state.counters["x_real_time"] =
        benchmark::Counter(kStreamSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RenderAfterEveryPacket)->Unit(benchmark::kMillisecond)->UseRealTime();

// `ffmpeg -f cdg -i stream -f null -`, one process per iteration; its start-up
// is part of the figure, as the renderer's file read is part of the one above.
void BM_FfmpegDecodeToNull(benchmark::State& state)
{
    const std::string path = streamFile().path();
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                                     "-f", "cdg", "-i", path, "-f", "null", "-"};
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        if (::posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("ffmpeg cannot start");
            return;
        }
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    state.counters["x_real_time"] =
        benchmark::Counter(kStreamSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FfmpegDecodeToNull)->Unit(benchmark::kMillisecond)->UseRealTime();

// Random seeks in both directions plus, for every checkpoint, the seek that
// replays the most packets (backward to just before the next checkpoint).
void BM_WorstSeekAfterPrepare(benchmark::State& state)
{
    CdgRenderer renderer;
    if (!renderer.load(streamFile().path()) || !renderer.prepareSeekCheckpoints({})) {
        state.SkipWithError("prepare failed");
        return;
    }
    std::vector<double> targets;
    std::mt19937 rng(33);
    std::uniform_real_distribution<double> anywhere(0, kStreamSeconds);
    for (int i = 0; i < 1000; ++i) {
        targets.push_back(anywhere(rng));
    }
    for (const auto& checkpoint : renderer.checkpoints()) {
        targets.push_back(kStreamSeconds);
        targets.push_back((static_cast<double>(checkpoint.packetIndex) + 1499.5) / 300);
    }
    // Each target keeps its fastest time over the iterations, so that a
    // preemption by another process does not pass for a slow seek; the raw
    // slowest time is reported beside it.
    std::vector<double> bestMs(targets.size(), 1e300);
    double observedWorstMs = 0;
    double totalMs = 0;
    std::uint64_t seeks = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            renderer.render(targets[i]);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            bestMs[i] = std::min(bestMs[i], took.count());
            observedWorstMs = std::max(observedWorstMs, took.count());
            totalMs += took.count();
            ++seeks;
        }
    }
    state.counters["worst_seek_ms"] = *std::max_element(bestMs.begin(), bestMs.end());
    state.counters["worst_observed_ms"] = observedWorstMs;
    state.counters["mean_seek_ms"] = totalMs / static_cast<double>(seeks);
    state.counters["checkpoints"] = static_cast<double>(renderer.checkpoints().size());
}
BENCHMARK(BM_WorstSeekAfterPrepare)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
