#include "platform/qt-quick/audio_pipeline.h"

#include "platform/qt-quick/tests/audio_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/mman.h>

namespace fenk::audio {
namespace {

using test::channelOf;
using test::decibels;
using test::dominantFrequencyHz;
using test::rms;
using test::sine;

constexpr std::size_t kBlockFrames = 1024;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Runs `input` through `pipeline` in fixed blocks and returns everything it
// gave back, optionally with the end of the stream.
std::vector<float> runBlocks(Pipeline& pipeline, const std::vector<float>& input,
                             std::uint32_t channels, bool finish)
{
    std::vector<float> all;
    std::vector<float> out;
    const std::size_t step = kBlockFrames * channels;
    for (std::size_t start = 0; start < input.size(); start += step) {
        const std::size_t count = std::min(step, input.size() - start);
        pipeline.processInto(std::span<const float>(input).subspan(start, count), out);
        all.insert(all.end(), out.begin(), out.end());
    }
    if (finish) {
        pipeline.finishInto(out);
        all.insert(all.end(), out.begin(), out.end());
    }
    return all;
}

std::string failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "no failure";
}

TEST(AudioPipelineKey, ShiftsA440ByTheAdmittedSemitones)
{
    struct Case {
        const char* name;
        int key;
        double wantHz;
        double toleranceHz;
    };
    const Case kCases[] = {
        {"no shift keeps the tone", 0, 440.0, 1.0},
        {"six up is a tritone higher", 6, 622.0, 2.0},
        {"six down is a tritone lower", -6, 311.0, 1.0},
        {"nine up is admitted as six up", 9, 622.0, 2.0},
        {"nine down is admitted as six down", -9, 311.0, 1.0},
    };
    for (const Case& c : kCases) {
        Pipeline pipeline;
        pipeline.configure(48000, 2);
        pipeline.setControls(1.0, c.key, {});
        const std::vector<float> out =
            runBlocks(pipeline, sine(440.0, 0.5, 48000, 2, 4 * 48000), 2, false);
        ASSERT_GT(out.size(), 3u * 48000 * 2) << c.name;
        for (std::uint32_t channel = 0; channel < 2; ++channel) {
            const std::vector<double> heard = channelOf(out, 2, channel);
            // Past SoundTouch's start-up.
            const std::span<const double> steady(heard.data() + 24000, heard.size() - 24000);
            EXPECT_NEAR(dominantFrequencyHz(steady, 48000.0), c.wantHz, c.toleranceHz)
                << c.name << ", channel " << channel;
        }
    }
}

TEST(AudioPipelineTempo, TenSecondsComeOutAtTheAdmittedTempo)
{
    struct Case {
        const char* name;
        double tempo;
        double wantSeconds;
    };
    const Case kCases[] = {
        {"tempo 1.5 shortens to two thirds", 1.5, 10.0 / 1.5},
        {"tempo 1.25 shortens to eight seconds", 1.25, 8.0},
        {"tempo 1.0 keeps the length", 1.0, 10.0},
        {"tempo 2.0 is admitted as 1.5", 2.0, 10.0 / 1.5},
        {"tempo 0.2 is admitted as 0.5", 0.2, 20.0},
        {"a NaN tempo plays at 1.0", kNaN, 10.0},
    };
    for (const Case& c : kCases) {
        Pipeline pipeline;
        pipeline.configure(48000, 2);
        pipeline.setControls(c.tempo, 0, {});
        const std::vector<float> out =
            runBlocks(pipeline, sine(440.0, 0.5, 48000, 2, 10 * 48000), 2, true);
        const double seconds = static_cast<double>(out.size()) / 2.0 / 48000.0;
        EXPECT_NEAR(seconds, c.wantSeconds, c.wantSeconds * 0.01) << c.name;
        EXPECT_LT(pipeline.bufferedFrames(), 1.0) << c.name << ": everything owed was delivered";
    }
}

// Magnitude of the band's peaking biquad at `frequencyHz`, from the design
// formula written out here.
double peakingResponseDb(double bandHz, double gainDb, double frequencyHz, double rate)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double omega = 2.0 * std::numbers::pi * bandHz / rate;
    const double alpha = std::sin(omega) / 2.4;
    const double a0 = 1.0 + alpha / a;
    const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * frequencyHz / rate);
    const std::complex<double> numerator =
        (1.0 + alpha * a) / a0 + (-2.0 * std::cos(omega) / a0) * z + ((1.0 - alpha * a) / a0) * z * z;
    const std::complex<double> denominator =
        1.0 + (-2.0 * std::cos(omega) / a0) * z + ((1.0 - alpha / a) / a0) * z * z;
    return decibels(std::abs(numerator / denominator));
}

TEST(AudioPipelineEqualizer, BandGainIsHeardThroughTheWholeChain)
{
    struct Case {
        const char* name;
        std::vector<double> gains;
        double toneHz;
        double wantDb;
        double toleranceDb;
    };
    std::vector<double> band1250(15, 0.0);
    band1250[8] = 12.0;
    std::vector<double> band1250Over(15, 0.0);
    band1250Over[8] = 30.0;
    std::vector<double> band1250NaN(15, 0.0);
    band1250NaN[8] = kNaN;
    const Case kCases[] = {
        {"1250 Hz band at +12 dB lifts its own tone by 12 dB", band1250, 1250.0, 12.0, 0.3},
        {"the same band leaves 200 Hz at the formula's value", band1250, 200.0,
         peakingResponseDb(1250.0, 12.0, 200.0, 48000.0), 0.05},
        {"a gain of 30 dB is heard as 12 dB", band1250Over, 1250.0, 12.0, 0.3},
        {"a NaN gain is heard as 0 dB", band1250NaN, 1250.0, 0.0, 0.05},
    };
    for (const Case& c : kCases) {
        const std::vector<float> tone = sine(c.toneHz, std::pow(10.0, -26.0 / 20.0), 48000, 2, 3 * 48000);
        Pipeline flat;
        flat.configure(48000, 2);
        Pipeline lifted;
        lifted.configure(48000, 2);
        lifted.setControls(1.0, 0, c.gains);
        const std::vector<double> reference = channelOf(runBlocks(flat, tone, 2, false), 2, 0);
        const std::vector<double> heard = channelOf(runBlocks(lifted, tone, 2, false), 2, 0);
        ASSERT_EQ(reference.size(), heard.size()) << c.name;
        ASSERT_GT(heard.size(), 96000u) << c.name;
        // Whole periods of both tones, well after the start.
        const std::span<const double> steadyReference(reference.data() + 24000, 48000);
        const std::span<const double> steadyHeard(heard.data() + 24000, 48000);
        EXPECT_NEAR(decibels(rms(steadyHeard) / rms(steadyReference)), c.wantDb, c.toleranceDb) << c.name;
    }
}

TEST(AudioPipelineEqualizer, AShortGainListFlattensTheBandsItLacks)
{
    std::vector<double> lifted(15, 0.0);
    lifted[8] = 12.0;
    const std::vector<double> threeGains{0.0, 0.0, 0.0};
    const std::vector<float> tone = sine(1250.0, 0.05, 48000, 1, 2 * 48000);

    Pipeline flat;
    flat.configure(48000, 1);
    Pipeline pipeline;
    pipeline.configure(48000, 1);
    pipeline.setControls(1.0, 0, lifted);
    pipeline.setControls(1.0, 0, threeGains);
    const std::vector<float> reference = runBlocks(flat, tone, 1, false);
    const std::vector<float> heard = runBlocks(pipeline, tone, 1, false);
    ASSERT_EQ(reference.size(), heard.size());
    // The band glided back to flat before any sample went through, so the
    // chain is bit for bit the flat one.
    EXPECT_EQ(reference, heard);
}

TEST(AudioPipelineBlocks, RefusesBlocksThatAreNotWholeFrames)
{
    struct Case {
        const char* name;
        bool configured;
        std::size_t samples;
        std::string want;
    };
    const Case kCases[] = {
        {"before configure a whole stereo frame is refused", false, 2, "Incomplete PCM frame"},
        {"before configure an empty block is refused", false, 0, "Incomplete PCM frame"},
        {"1023 samples in stereo are refused", true, 1023, "Incomplete PCM frame"},
        {"1 sample in stereo is refused", true, 1, "Incomplete PCM frame"},
        {"1024 samples in stereo are accepted", true, 1024, "no failure"},
        {"an empty block is accepted", true, 0, "no failure"},
    };
    for (const Case& c : kCases) {
        Pipeline pipeline;
        if (c.configured) {
            pipeline.configure(48000, 2);
        }
        const std::vector<float> block(c.samples, 0.25F);
        std::vector<float> out{1.0F, 2.0F};
        EXPECT_EQ(failureOf([&] { pipeline.processInto(block, out); }), c.want) << c.name;
    }
}

// An address range that is reserved but never readable: the frame limit
// must refuse such a block before touching any sample.
struct UnreadableSamples {
    explicit UnreadableSamples(std::size_t count) : size(count * sizeof(float))
    {
        address = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    }
    ~UnreadableSamples()
    {
        if (address != MAP_FAILED) {
            munmap(address, size);
        }
    }
    UnreadableSamples(const UnreadableSamples&) = delete;
    UnreadableSamples& operator=(const UnreadableSamples&) = delete;
    std::span<const float> samples() const
    {
        return {static_cast<const float*>(address), size / sizeof(float)};
    }
    std::size_t size;
    void* address;
};

TEST(AudioPipelineBlocks, RefusesBlocksPastTheFrameLimit)
{
    struct Case {
        const char* name;
        std::uint32_t channels;
        std::uint64_t frames;
    };
    const Case kCases[] = {
        {"2^32 mono frames", 1, std::uint64_t{1} << 32},
        {"2^32 stereo frames", 2, std::uint64_t{1} << 32},
    };
    for (const Case& c : kCases) {
        const UnreadableSamples block(c.frames * c.channels);
        ASSERT_NE(block.address, MAP_FAILED) << c.name;
        Pipeline pipeline;
        pipeline.configure(48000, c.channels);
        std::vector<float> out;
        EXPECT_EQ(failureOf([&] { pipeline.processInto(block.samples(), out); }),
                  "PCM block exceeds processor frame limit")
            << c.name;
        EXPECT_EQ(pipeline.bufferedFrames(), 0.0) << c.name << ": nothing went in";
    }
}

TEST(AudioPipelineFormat, RefusesUnsupportedFormatsAndKeepsThePreviousOne)
{
    struct Case {
        const char* name;
        std::uint32_t rate;
        std::uint32_t channels;
        std::string want;
    };
    const Case kCases[] = {
        {"7999 Hz is refused", 7999, 2, "Unsupported PCM format"},
        {"8000 Hz is accepted", 8000, 2, "no failure"},
        {"192000 Hz is accepted", 192000, 2, "no failure"},
        {"192001 Hz, past SoundTouch's range, is refused", 192001, 2, "Unsupported PCM format"},
        {"384000 Hz, past SoundTouch's range, is refused", 384000, 2, "Unsupported PCM format"},
        {"384001 Hz is refused", 384001, 2, "Unsupported PCM format"},
        {"17 channels are refused", 48000, 17, "Unsupported PCM format"},
        {"16 channels are accepted", 48000, 16, "no failure"},
        {"no channels are refused", 48000, 0, "Unsupported PCM format"},
        {"0 Hz is refused", 0, 2, "Unsupported PCM format"},
    };
    for (const Case& c : kCases) {
        Pipeline pipeline;
        pipeline.configure(44100, 2);
        pipeline.setControls(1.0, 6, {});
        EXPECT_EQ(failureOf([&] { pipeline.configure(c.rate, c.channels); }), c.want) << c.name;
        if (c.want == "no failure") {
            continue;
        }
        // Still stereo at 44.1 kHz with the key shift.
        EXPECT_EQ(failureOf([&] { pipeline.process(std::vector<float>(1023)); }),
                  "Incomplete PCM frame")
            << c.name;
        const std::vector<float> out = runBlocks(pipeline, sine(440.0, 0.5, 44100, 2, 3 * 44100), 2, false);
        const std::vector<double> heard = channelOf(out, 2, 0);
        ASSERT_GT(heard.size(), 66000u) << c.name;
        EXPECT_NEAR(dominantFrequencyHz(std::span<const double>(heard).subspan(22050), 44100.0), 622.0, 2.0)
            << c.name;
    }
}

TEST(AudioPipelineFormat, OnlyANewFormatDropsTheAudioInFlight)
{
    struct Case {
        const char* name;
        std::uint32_t rate;
        std::uint32_t channels;
        bool keepsAudio;
    };
    const Case kCases[] = {
        {"the same format again keeps the audio in flight", 44100, 2, true},
        {"another rate drops it", 48000, 2, false},
        {"another channel count drops it", 44100, 1, false},
    };
    for (const Case& c : kCases) {
        Pipeline pipeline;
        pipeline.configure(44100, 2);
        runBlocks(pipeline, sine(440.0, 0.5, 44100, 2, 4096), 2, false);
        const double owed = pipeline.bufferedFrames();
        ASSERT_GT(owed, 0.0) << c.name;
        pipeline.configure(c.rate, c.channels);
        EXPECT_EQ(pipeline.bufferedFrames(), c.keepsAudio ? owed : 0.0) << c.name;
    }
}

TEST(AudioPipelineLatency, OwedFramesArePositiveAtTheStartAndNeverNegative)
{
    Pipeline pipeline;
    EXPECT_EQ(pipeline.initialLatencyFrames(), 0u) << "before configure";
    EXPECT_EQ(pipeline.bufferedFrames(), 0.0) << "before configure";
    pipeline.configure(48000, 2);
    EXPECT_GT(pipeline.initialLatencyFrames(), 0u);
    EXPECT_LT(pipeline.initialLatencyFrames(), 48000u / 5) << "well under 200 ms";

    const std::vector<float> tone = sine(440.0, 0.5, 48000, 2, kBlockFrames);
    std::vector<float> out;
    pipeline.processInto(tone, out);
    EXPECT_LT(out.size(), tone.size()) << "the first block comes back shorter";
    EXPECT_GT(pipeline.bufferedFrames(), 0.0);
    for (int block = 0; block < 200; ++block) {
        pipeline.setControls(block % 2 == 0 ? 0.5 : 1.5, 0, {});
        pipeline.processInto(tone, out);
        ASSERT_GE(pipeline.bufferedFrames(), 0.0) << "block " << block;
    }
    pipeline.reset();
    EXPECT_EQ(pipeline.bufferedFrames(), 0.0) << "after reset";
}

TEST(AudioPipelineFinish, NothingToFinishWithoutAFormat)
{
    Pipeline pipeline;
    std::vector<float> out{0.5F, 0.5F};
    pipeline.finishInto(out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(pipeline.finish().empty());
}

TEST(AudioPipelineFinish, TheEndOfAStreamRingsOutOnlyEchoAndReverb)
{
    struct Case {
        const char* name;
        EffectsControls effects;
        std::size_t minTailFrames;
        std::size_t maxTailFrames;
    };
    EffectsControls reverb;
    reverb.reverbMix = 0.22;
    EffectsControls longEcho;
    longEcho.echoMix = 0.28;
    longEcho.echoDelayMilliseconds = 2000;
    EffectsControls chorus;
    chorus.chorusMix = 0.2;
    const Case kCases[] = {
        {"reverb on rings out, at most 1400 ms", reverb, 1, 67200},
        {"a 2000 ms echo rings out, at most 2 s", longEcho, 1, 96000},
        {"chorus only adds nothing", chorus, 0, 0},
    };
    const std::vector<float> tone = sine(440.0, 0.5, 48000, 2, 2 * 48000);
    Pipeline dry;
    dry.configure(48000, 2);
    runBlocks(dry, tone, 2, false);
    const std::size_t owedFrames = dry.finish().size() / 2;
    ASSERT_GT(owedFrames, 0u);
    for (const Case& c : kCases) {
        Pipeline pipeline;
        pipeline.setEffects(c.effects);
        pipeline.configure(48000, 2);
        runBlocks(pipeline, tone, 2, false);
        const std::size_t tailFrames = pipeline.finish().size() / 2 - owedFrames;
        EXPECT_GE(tailFrames, c.minTailFrames) << c.name;
        EXPECT_LE(tailFrames, c.maxTailFrames) << c.name;
    }
}

TEST(AudioPipelineClamp, InputAndOutputStayWithinFullScale)
{
    struct Case {
        const char* name;
        std::vector<double> gains;
        EffectsControls effects;
    };
    EffectsControls allOn;
    allOn.echoMix = 1.0;
    allOn.echoFeedback = 1.0;
    allOn.reverbMix = 1.0;
    allOn.reverbRoomSize = 1.0;
    allOn.chorusMix = 1.0;
    const Case kCases[] = {
        {"flat chain", {}, EffectsControls{}},
        {"every band at +12 dB", std::vector<double>(15, 12.0), EffectsControls{}},
        {"every band and every effect at its maximum", std::vector<double>(15, 12.0), allOn},
    };
    for (const Case& c : kCases) {
        Pipeline pipeline;
        pipeline.setEffects(c.effects);
        pipeline.configure(48000, 2);
        pipeline.setControls(1.0, 0, c.gains);
        std::vector<float> loud = sine(200.0, 4.0, 48000, 2, 48000);
        loud[10] = std::numeric_limits<float>::quiet_NaN();
        loud[11] = std::numeric_limits<float>::infinity();
        const std::vector<float> out = runBlocks(pipeline, loud, 2, true);
        ASSERT_FALSE(out.empty()) << c.name;
        for (float s : out) {
            ASSERT_TRUE(std::isfinite(s) && std::abs(s) <= 1.0F) << c.name << ": " << s;
        }
    }
}

} // namespace
} // namespace fenk::audio
