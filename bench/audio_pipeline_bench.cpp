// CPU per deck: one minute of 48 kHz stereo through the deck's sound chain in
// 1,024-frame blocks, with everything on (15 bands at +-6 dB, echo, reverb
// and chorus, tempo 1.25, key +2) and flat (no bands, no effects, the same
// tempo and key), against SoundTouch alone with that tempo and key on the
// same blocks. Each run reports the share of one core a deck needs
// ("core_percent", thread CPU time) and, at the end, its CPU-time ratio to
// SoundTouch alone.

#include "platform/qt-quick/audio_pipeline.h"

#include <SoundTouch.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kChannels = 2;
constexpr std::size_t kBlockFrames = 1024;
constexpr double kSeconds = 60.0;
constexpr double kTempo = 1.25;
constexpr int kKey = 2;

// A voice-like test signal: a wandering fundamental with harmonics and a
// little noise, different in the two channels.
const std::vector<float>& minuteOfAudio()
{
    static const std::vector<float> samples = [] {
        const auto frames = static_cast<std::size_t>(kSeconds * kRate);
        std::vector<float> s(frames * kChannels);
        std::mt19937 rng(60);
        std::normal_distribution<double> noise(0.0, 0.02);
        double phase = 0.0;
        for (std::size_t f = 0; f < frames; ++f) {
            const double t = static_cast<double>(f) / kRate;
            phase += 2.0 * std::numbers::pi * (220.0 + 40.0 * std::sin(0.7 * t)) / kRate;
            const double voice = 0.3 * std::sin(phase) + 0.15 * std::sin(2 * phase) + 0.08 * std::sin(3 * phase);
            s[f * kChannels] = static_cast<float>(voice + noise(rng));
            s[f * kChannels + 1] = static_cast<float>(0.9 * voice + noise(rng));
        }
        return s;
    }();
    return samples;
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU seconds of this thread per iteration over the minute of audio it
// processed; the machine may be shared, so wall time would overstate it.
void reportCorePercent(benchmark::State& state, double cpuSeconds)
{
    state.counters["core_percent"] = benchmark::Counter(
        100.0 * cpuSeconds / kSeconds / static_cast<double>(state.iterations()));
}

void runPipeline(benchmark::State& state, bool fullChain)
{
    const std::vector<float>& audio = minuteOfAudio();
    fenk::audio::Pipeline pipeline;
    std::vector<double> gains(15);
    fenk::audio::EffectsControls effects;
    if (fullChain) {
        for (std::size_t i = 0; i < gains.size(); ++i) {
            gains[i] = i % 2 == 0 ? 6.0 : -6.0;
        }
        effects.echoMix = 0.2;
        effects.reverbMix = 0.15;
        effects.chorusMix = 0.12;
    }
    pipeline.setEffects(effects);
    pipeline.configure(kRate, kChannels);
    pipeline.setControls(kTempo, kKey, gains);
    std::vector<float> out;
    const std::size_t step = kBlockFrames * kChannels;
    const double started = threadCpuSeconds();
    for (auto _ : state) {
        pipeline.reset();
        std::size_t produced = 0;
        for (std::size_t start = 0; start + step <= audio.size(); start += step) {
            pipeline.processInto(std::span<const float>(audio).subspan(start, step), out);
            produced += out.size();
        }
        benchmark::DoNotOptimize(produced);
    }
    reportCorePercent(state, threadCpuSeconds() - started);
}

void BM_PipelineFullChain(benchmark::State& state)
{
    runPipeline(state, true);
}
BENCHMARK(BM_PipelineFullChain)->Unit(benchmark::kMillisecond);

void BM_PipelineFlat(benchmark::State& state)
{
    runPipeline(state, false);
}
BENCHMARK(BM_PipelineFlat)->Unit(benchmark::kMillisecond);

void BM_SoundTouchAlone(benchmark::State& state)
{
    const std::vector<float>& audio = minuteOfAudio();
    soundtouch::SoundTouch soundTouch;
    soundTouch.setSampleRate(kRate);
    soundTouch.setChannels(kChannels);
    soundTouch.setTempo(kTempo);
    soundTouch.setPitchSemiTones(kKey);
    std::vector<float> out(kRate * kChannels);
    const std::size_t step = kBlockFrames * kChannels;
    const double started = threadCpuSeconds();
    for (auto _ : state) {
        soundTouch.clear();
        std::size_t produced = 0;
        for (std::size_t start = 0; start + step <= audio.size(); start += step) {
            soundTouch.putSamples(audio.data() + start, kBlockFrames);
            produced += soundTouch.receiveSamples(out.data(), static_cast<unsigned>(out.size() / kChannels));
        }
        benchmark::DoNotOptimize(produced);
    }
    reportCorePercent(state, threadCpuSeconds() - started);
}
BENCHMARK(BM_SoundTouchAlone)->Unit(benchmark::kMillisecond);

// Prints each run's time as a multiple of SoundTouch alone after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the median stands for the benchmark.
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_seconds[name] = run.GetAdjustedCPUTime();
                m_fromMedian[name] = true;
            } else if (run.run_type == Run::RT_Iteration && !m_fromMedian[name]) {
                m_seconds[name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto reference = m_seconds.find("BM_SoundTouchAlone");
        if (reference == m_seconds.end() || reference->second <= 0.0) {
            return;
        }
        for (const auto& [name, time] : m_seconds) {
            std::printf("%s: %.2fx SoundTouch alone\n", name.c_str(), time / reference->second);
        }
    }

private:
    std::map<std::string, double> m_seconds;
    std::map<std::string, bool> m_fromMedian;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
