#include "platform/qt-quick/audio_pipeline.h"

#include "platform/qt-quick/tests/audio_pipeline_test_access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace fenk::audio {
namespace {

using Access = PipelineTestAccess;

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInff = std::numeric_limits<float>::infinity();

EffectsControls echoOnly(double mix, double delayMs)
{
    EffectsControls c;
    c.echoMix = mix;
    c.echoDelayMilliseconds = delayMs;
    return c;
}

// A pipeline whose effects are at their settings from the first frame.
void configureWith(Pipeline& p, const EffectsControls& controls, std::uint32_t rate,
                   std::uint32_t channels)
{
    p.setEffects(controls);
    p.configure(rate, channels);
}

// Index of the first frame after `after` whose first-channel sample is not 0.
std::size_t firstSoundAfter(const std::vector<float>& samples, std::uint32_t channels, std::size_t after)
{
    for (std::size_t frame = after + 1; frame * channels < samples.size(); ++frame) {
        if (samples[frame * channels] != 0.0F) {
            return frame;
        }
    }
    return 0;
}

TEST(VoiceEffectsBypass, SilentMixesCopyTheInputBitForBit)
{
    const std::vector<float> input{0.25F, -0.5F, 1.5F, -3.0F, 1e30F, -1e-40F, kNaNf, kInff, 1.0F, -1.0F};
    struct Case {
        const char* name;
        bool glideOut;
    };
    const Case kCases[] = {
        {"default settings", false},
        {"every mix turned off and glided below 0.0001", true},
    };
    for (const Case& c : kCases) {
        EffectsControls on;
        on.echoMix = 0.28;
        on.reverbMix = 0.22;
        on.chorusMix = 0.2;
        Pipeline p;
        configureWith(p, c.glideOut ? on : EffectsControls{}, 48000, 2);
        std::vector<float> out;
        if (c.glideOut) {
            p.setEffects(EffectsControls{});
            // 0.28 falls below 0.0001 after about 8 time constants of 20 ms.
            Access::applyEffects(p, std::vector<float>(2 * 9600, 0.0F), out);
            ASSERT_LE(Access::smoothedEchoMix(p), 0.0001) << c.name;
        }
        Access::applyEffects(p, input, out);
        ASSERT_EQ(out.size(), input.size()) << c.name;
        EXPECT_EQ(std::memcmp(out.data(), input.data(), input.size() * sizeof(float)), 0) << c.name;
    }
}

TEST(VoiceEffectsSettings, OutOfRangeSettingsSoundLikeTheirAdmittedValues)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    using Field = double EffectsControls::*;
    struct Case {
        const char* name;
        Field field;
        double requested;
        double admitted;
        bool same;
    };
    const Case kCases[] = {
        {"echo mix 0.5 is 0.28", &EffectsControls::echoMix, 0.5, 0.28, true},
        {"echo delay 10 ms is 40 ms", &EffectsControls::echoDelayMilliseconds, 10, 40, true},
        {"echo delay 5000 ms is 2000 ms", &EffectsControls::echoDelayMilliseconds, 5000, 2000, true},
        {"echo delay NaN is 320 ms", &EffectsControls::echoDelayMilliseconds, kNaN, 320, true},
        {"echo delay 41 ms differs from 40 ms", &EffectsControls::echoDelayMilliseconds, 41, 40, false},
        {"echo feedback 0.9 is 0.55", &EffectsControls::echoFeedback, 0.9, 0.55, true},
        {"echo damping 1 is 0.95", &EffectsControls::echoDamping, 1.0, 0.95, true},
        {"reverb mix 1 is 0.22", &EffectsControls::reverbMix, 1.0, 0.22, true},
        {"room size 1 is 0.75", &EffectsControls::reverbRoomSize, 1.0, 0.75, true},
        {"room size 0.7 differs from 0.75", &EffectsControls::reverbRoomSize, 0.7, 0.75, false},
        {"reverb damping -1 is 0", &EffectsControls::reverbDamping, -1.0, 0.0, true},
        {"chorus mix 0.5 is 0.2", &EffectsControls::chorusMix, 0.5, 0.2, true},
        {"chorus rate 0 Hz is 0.05 Hz", &EffectsControls::chorusRateHz, 0.0, 0.05, true},
        {"chorus rate 10 Hz is 3 Hz", &EffectsControls::chorusRateHz, 10.0, 3.0, true},
        {"chorus rate NaN is 0.8 Hz", &EffectsControls::chorusRateHz, kNaN, 0.8, true},
        {"chorus rate 0.06 Hz differs from 0.05 Hz", &EffectsControls::chorusRateHz, 0.06, 0.05, false},
        {"chorus depth 20 ms is 12 ms", &EffectsControls::chorusDepthMilliseconds, 20.0, 12.0, true},
        {"chorus delay 1 ms is 3 ms", &EffectsControls::chorusDelayMilliseconds, 1.0, 3.0, true},
        {"chorus delay 100 ms is 45 ms", &EffectsControls::chorusDelayMilliseconds, 100.0, 45.0, true},
    };
    std::vector<float> burst(2 * 24000);
    for (std::size_t i = 0; i < burst.size(); ++i) {
        burst[i] = i < 2 * 4800 ? static_cast<float>(std::sin(0.05 * static_cast<double>(i))) * 0.7F : 0.0F;
    }
    for (const Case& c : kCases) {
        EffectsControls base;
        base.echoMix = 0.2;
        base.echoDelayMilliseconds = 60;
        base.reverbMix = 0.15;
        base.chorusMix = 0.1;
        base.chorusRateHz = 2.5;
        EffectsControls requested = base;
        requested.*c.field = c.requested;
        EffectsControls admitted = base;
        admitted.*c.field = c.admitted;
        Pipeline a;
        configureWith(a, requested, 48000, 2);
        Pipeline b;
        configureWith(b, admitted, 48000, 2);
        std::vector<float> outA;
        std::vector<float> outB;
        Access::applyEffects(a, burst, outA);
        Access::applyEffects(b, burst, outB);
        EXPECT_EQ(outA == outB, c.same) << c.name;
    }
}

TEST(VoiceEffectsEcho, TheFirstEchoArrivesAfterTheAdmittedDelay)
{
    struct Case {
        const char* name;
        std::uint32_t rate;
        double delayMs;
        std::size_t wantFrames;
    };
    const Case kCases[] = {
        {"320 ms at 48 kHz", 48000, 320, 15360},
        {"320 ms at 44.1 kHz", 44100, 320, 14112},
        {"10 ms is admitted as 40 ms", 48000, 10, 1920},
        {"5000 ms is admitted as 2000 ms", 48000, 5000, 96000},
    };
    for (const Case& c : kCases) {
        Pipeline p;
        configureWith(p, echoOnly(0.28, c.delayMs), c.rate, 2);
        std::vector<float> click(2 * (c.wantFrames + 100), 0.0F);
        click[0] = 0.9F;
        click[1] = 0.9F;
        std::vector<float> out;
        Access::applyEffects(p, click, out);
        ASSERT_NE(out[0], 0.0F) << c.name << ": the dry click";
        EXPECT_EQ(firstSoundAfter(out, 2, 0), c.wantFrames) << c.name;
    }
}

TEST(VoiceEffectsEcho, MixGlidesInAndOutOverTwentyMilliseconds)
{
    Pipeline p;
    configureWith(p, EffectsControls{}, 48000, 1);
    p.setEffects(echoOnly(0.28, 320));
    std::vector<float> out;
    Access::applyEffects(p, std::vector<float>(960, 0.0F), out); // 20 ms
    EXPECT_NEAR(Access::smoothedEchoMix(p), 0.28 * (1.0 - std::exp(-1.0)), 0.001);

    Access::applyEffects(p, std::vector<float>(48000, 0.0F), out);
    p.setEffects(EffectsControls{});
    std::vector<float> click(960, 0.0F);
    click[0] = 0.9F;
    Access::applyEffects(p, click, out);
    EXPECT_GT(Access::smoothedEchoMix(p), 0.0001) << "still gliding out, so the echo still runs";
    EXPECT_NE(std::memcmp(out.data(), click.data(), click.size() * sizeof(float)), 0)
        << "the dry level is still reduced";
}

TEST(VoiceEffectsLimiter, OnlyOvershootIsFolded)
{
    struct Case {
        const char* name;
        double input;
        double want;
    };
    const Case kCases[] = {
        {"1.5 lands at 1 - 0.25 / 1.75", 1.5, 1.0 - 0.25 / 1.75},
        {"-1.5 lands at its mirror", -1.5, -(1.0 - 0.25 / 1.75)},
        {"1.0 passes unchanged", 1.0, 1.0},
        {"-1.0 passes unchanged", -1.0, -1.0},
        {"0.3 passes unchanged", 0.3, 0.3},
        {"a huge overshoot stays below 1", 1e9, 1.0 - 0.25 / (1e9 + 0.25)},
        {"NaN becomes silence", std::numeric_limits<double>::quiet_NaN(), 0.0},
        {"infinity becomes silence", std::numeric_limits<double>::infinity(), 0.0},
    };
    for (const Case& c : kCases) {
        EXPECT_DOUBLE_EQ(Access::softLimited(c.input), c.want) << c.name;
    }
    EXPECT_NEAR(Access::softLimited(1.5), 0.857142857142857, 1e-12);
}

TEST(VoiceEffectsDelay, InterpolatesBetweenNeighbouringFrames)
{
    // Two channels, four frames: channel 0 holds 0, 10, 20, 30; channel 1 the negatives.
    const std::vector<float> line{0, -0, 10, -10, 20, -20, 30, -30};
    struct Case {
        const char* name;
        std::uint64_t writePosition;
        std::uint64_t frames;
        std::uint64_t channel;
        double delay;
        float want;
    };
    const Case kCases[] = {
        {"one frame back", 2, 4, 0, 1.0, 10},
        {"half a frame between two", 3, 4, 0, 1.5, 15},
        {"second channel", 3, 4, 1, 1.5, -15},
        {"wraps behind the start", 0, 4, 0, 1.0, 30},
        {"wraps with a fraction", 0, 4, 0, 1.25, 27.5},
        {"a delay below one is raised to one", 2, 4, 0, 0.2, 10},
        {"a delay past the line is limited to frames - 1", 3, 4, 0, 9.0, 0},
        {"no frames read as silence", 0, 0, 0, 1.0, 0},
    };
    for (const Case& c : kCases) {
        EXPECT_FLOAT_EQ(Access::interpolateDelay(line, c.writePosition, c.frames, 2, c.channel, c.delay),
                        c.want)
            << c.name;
    }
    EXPECT_EQ(Access::interpolateDelay(line, 0, 4, 0, 0, 1.0), 0.0F) << "no channels read as silence";
}

TEST(VoiceEffectsSizing, DelayLinesFollowTheRate)
{
    const std::uint64_t kCombTunings[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const std::uint64_t kAllpassTunings[] = {556, 441, 341, 225};
    struct Case {
        const char* name;
        std::uint32_t rate;
        std::uint32_t channels;
        std::size_t echoFrames;
        std::size_t chorusFrames;
    };
    const Case kCases[] = {
        {"8 kHz mono", 8000, 1, 16800, 720},
        {"44.1 kHz stereo", 44100, 2, 92610, 3969},
        {"48 kHz stereo", 48000, 2, 100800, 4320},
        {"192 kHz with 16 channels", 192000, 16, 403200, 17280},
    };
    for (const Case& c : kCases) {
        Pipeline p;
        configureWith(p, EffectsControls{}, c.rate, c.channels);
        EXPECT_EQ(Access::echoSamples(p), c.echoFrames * c.channels) << c.name;
        EXPECT_EQ(Access::chorusSamples(p), c.chorusFrames * c.channels) << c.name;
        const auto& combs = Access::combOffsets(p);
        const std::size_t combFrames = Access::combSamples(p) / c.channels;
        for (std::size_t k = 0; k < combs.size(); ++k) {
            const std::uint64_t length = (k + 1 < combs.size() ? combs[k + 1] : combFrames) - combs[k];
            EXPECT_EQ(length, std::llround(static_cast<double>(kCombTunings[k]) * c.rate / 44100.0))
                << c.name << ", comb " << k;
            EXPECT_GE(length, 2u) << c.name << ", comb " << k;
        }
        const auto& allpasses = Access::allpassOffsets(p);
        const std::size_t allpassFrames = Access::allpassSamples(p) / c.channels;
        for (std::size_t k = 0; k < allpasses.size(); ++k) {
            const std::uint64_t length =
                (k + 1 < allpasses.size() ? allpasses[k + 1] : allpassFrames) - allpasses[k];
            EXPECT_EQ(length, std::llround(static_cast<double>(kAllpassTunings[k]) * c.rate / 44100.0))
                << c.name << ", all-pass " << k;
            EXPECT_GE(length, 2u) << c.name << ", all-pass " << k;
        }
    }
}

TEST(VoiceEffectsReverb, EightKilohertzReverbRingsAtItsShortestComb)
{
    EffectsControls reverb;
    reverb.reverbMix = 0.22;
    Pipeline p;
    configureWith(p, reverb, 8000, 1);
    std::vector<float> click(1000, 0.0F);
    click[0] = 0.9F;
    std::vector<float> out;
    Access::applyEffects(p, click, out);
    // The shortest comb is 1116 * 8000 / 44100 = 202 frames.
    EXPECT_EQ(firstSoundAfter(out, 1, 0), 202u);
}

TEST(VoiceEffectsTail, OnlyEchoAndReverbRingOut)
{
    struct Case {
        const char* name;
        EffectsControls controls;
        bool loudInput;
        std::size_t maxFrames;
        bool wantTail;
    };
    EffectsControls reverb;
    reverb.reverbMix = 0.22;
    reverb.reverbRoomSize = 0.75;
    EffectsControls both = echoOnly(0.28, 320);
    both.reverbMix = 0.22;
    EffectsControls chorus;
    chorus.chorusMix = 0.2;
    const Case kCases[] = {
        {"reverb rings at most 1400 ms", reverb, true, 67200, true},
        {"echo and reverb ring at most 1400 ms", both, true, 67200, true},
        {"echo alone rings 1.5 delays", echoOnly(0.28, 320), true, 23040, true},
        {"a 2000 ms echo rings at most 2 s", echoOnly(0.28, 2000), true, 96000, true},
        {"chorus alone has no tail", chorus, true, 0, false},
        {"nothing on has no tail", EffectsControls{}, true, 0, false},
        {"a silent stream leaves only quiet frames, all cut", reverb, false, 0, false},
    };
    for (const Case& c : kCases) {
        Pipeline p;
        configureWith(p, c.controls, 48000, 2);
        std::vector<float> out;
        const float level = c.loudInput ? 0.8F : 0.0F;
        std::vector<float> burst(2 * 4800);
        for (std::size_t i = 0; i < burst.size(); ++i) {
            burst[i] = (i / 2) % 40 < 20 ? level : -level;
        }
        Access::applyEffects(p, burst, out);
        std::vector<float> tail{0.5F, 0.5F};
        Access::appendEffectsTail(p, tail);
        const std::size_t tailFrames = (tail.size() - 2) / 2;
        EXPECT_LE(tailFrames, c.maxFrames) << c.name;
        EXPECT_EQ(tailFrames > 0, c.wantTail) << c.name;
        EXPECT_EQ(tail[0], 0.5F) << c.name << ": the tail is appended";
        if (tailFrames > 0) {
            const float last = std::max(std::abs(tail[tail.size() - 2]), std::abs(tail.back()));
            EXPECT_GE(last, 0.0005F) << c.name << ": the tail ends on an audible frame";
        }
    }
}

TEST(VoiceEffectsTail, QuietEndOfTheRingOutIsCut)
{
    // A short echo with a quick decay: the ring-out window is 1.5 delays, but
    // the echo of the last input has died away well before its end.
    EffectsControls echo = echoOnly(0.28, 2000);
    echo.echoFeedback = 0.0;
    Pipeline p;
    configureWith(p, echo, 48000, 1);
    std::vector<float> out;
    std::vector<float> click(48000, 0.0F);
    click[0] = 0.9F;
    Access::applyEffects(p, click, out);
    std::vector<float> tail;
    Access::appendEffectsTail(p, tail);
    // The echo of the click arrives 2 s after it, 1 s into the tail; its
    // filtered decay is short, so the tail stops soon after.
    ASSERT_GT(tail.size(), 48000u);
    EXPECT_LT(tail.size(), 48000u + 4800u);
    EXPECT_GE(std::abs(tail.back()), 0.0005F);
}

} // namespace
} // namespace fenk::audio
