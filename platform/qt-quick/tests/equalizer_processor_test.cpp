#include "core/media/equalizer_processor.h"

#include "platform/qt-quick/tests/audio_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

namespace fenk::core {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The peaking design written out independently: A = 10^(g/40), w = 2 pi f /
// fs, alpha = sin w / (2 Q) with Q = 1.2, normalised by a0 = 1 + alpha / A.
BiquadCoefficients expectedDesign(double frequencyHz, double gainDb, double rate)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * std::numbers::pi * frequencyHz / rate;
    const double alpha = std::sin(w) / (2.0 * 1.2);
    const double a0 = 1.0 + alpha / a;
    return {(1.0 + alpha * a) / a0, -2.0 * std::cos(w) / a0, (1.0 - alpha * a) / a0,
            -2.0 * std::cos(w) / a0, (1.0 - alpha / a) / a0};
}

std::vector<double> oneBand(std::size_t band, double gainDb)
{
    std::vector<double> gains(kEqualizerBandCount, 0.0);
    gains[band] = gainDb;
    return gains;
}

bool listed(const EqualizerChannelState& state, std::uint64_t band)
{
    for (std::uint64_t i = 0; i < state.activeCount; ++i) {
        if (state.activeStages[i] == band) {
            return true;
        }
    }
    return false;
}

TEST(EqualizerProcessorDesign, EveryBandAndGainFollowsThePeakingFormula)
{
    struct Case {
        const char* name;
        double rate;
        double gainDb;
        double designedGainDb; // 0 means flat
    };
    const Case kCases[] = {
        {"48 kHz, -12 dB", 48000, -12, -12},
        {"48 kHz, -6 dB", 48000, -6, -6},
        {"48 kHz, 0.01 dB is designed", 48000, 0.01, 0.01},
        {"48 kHz, -0.01 dB is designed", 48000, -0.01, -0.01},
        {"48 kHz, +3 dB", 48000, 3, 3},
        {"48 kHz, +12 dB", 48000, 12, 12},
        {"48 kHz, +20 dB is designed as +12 dB", 48000, 20, 12},
        {"48 kHz, -30 dB is designed as -12 dB", 48000, -30, -12},
        {"48 kHz, NaN is flat", 48000, kNaN, 0},
        {"48 kHz, 0.005 dB is flat", 48000, 0.005, 0},
        {"44.1 kHz, +6 dB", 44100, 6, 6},
        {"8 kHz, +6 dB (top bands at 3600 Hz)", 8000, 6, 6},
        {"22.05 kHz, -9 dB (top bands at 9922.5 Hz)", 22050, -9, -9},
    };
    for (const Case& c : kCases) {
        EqualizerProcessor eq;
        eq.configure(c.rate, 2, std::vector<double>(kEqualizerBandCount, c.gainDb));
        ASSERT_EQ(eq.channelStates().size(), 2u) << c.name;
        for (std::size_t band = 0; band < kEqualizerBandCount; ++band) {
            const double frequency = std::min(equalizerBandFrequenciesHz[band], 0.45 * c.rate);
            const BiquadCoefficients want =
                c.designedGainDb == 0 ? BiquadCoefficients{} : expectedDesign(frequency, c.designedGainDb, c.rate);
            for (const EqualizerChannelState& channel : eq.channelStates()) {
                const EqualizerBandStage& stage = channel.stages[band];
                EXPECT_DOUBLE_EQ(stage.targetCoefficients.b0, want.b0) << c.name << ", band " << band;
                EXPECT_DOUBLE_EQ(stage.targetCoefficients.b1, want.b1) << c.name << ", band " << band;
                EXPECT_DOUBLE_EQ(stage.targetCoefficients.b2, want.b2) << c.name << ", band " << band;
                EXPECT_DOUBLE_EQ(stage.targetCoefficients.a1, want.a1) << c.name << ", band " << band;
                EXPECT_DOUBLE_EQ(stage.targetCoefficients.a2, want.a2) << c.name << ", band " << band;
                EXPECT_EQ(stage.coefficients, stage.targetCoefficients)
                    << c.name << ", band " << band << ": a first configuration does not glide";
                EXPECT_EQ(stage.rampRemaining, 0u) << c.name;
                EXPECT_EQ(stage.flat, c.designedGainDb == 0) << c.name;
            }
        }
        EXPECT_EQ(eq.active(), c.designedGainDb != 0) << c.name;
    }
}

TEST(EqualizerProcessorDesign, TopBandsFollowTheRateCeiling)
{
    struct Case {
        const char* name;
        double rate;
        std::size_t band;
        double designedHz;
    };
    const Case kCases[] = {
        {"12500 Hz at 22.05 kHz", 22050, 13, 9922.5},
        {"16000 Hz at 22.05 kHz", 22050, 14, 9922.5},
        {"8000 Hz at 22.05 kHz keeps its frequency", 22050, 12, 8000},
        {"5000 Hz at 8 kHz", 8000, 11, 3600},
        {"3150 Hz at 8 kHz keeps its frequency", 8000, 10, 3150},
        {"16000 Hz at 44.1 kHz keeps its frequency", 44100, 14, 16000},
    };
    for (const Case& c : kCases) {
        EqualizerProcessor eq;
        eq.configure(c.rate, 1, oneBand(c.band, 6.0));
        EXPECT_EQ(eq.channelStates()[0].stages[c.band].targetCoefficients,
                  expectedDesign(c.designedHz, 6.0, c.rate))
            << c.name;
    }
}

TEST(EqualizerProcessorConfigure, AdmitsRatesChannelsAndGainLists)
{
    struct Case {
        const char* name;
        double rate;
        std::uint64_t channels;
        std::vector<double> gains;
        double wantRate;
        std::size_t wantChannels;
        bool wantActive;
    };
    std::vector<double> twenty(20, 0.0);
    for (std::size_t i = 15; i < 20; ++i) {
        twenty[i] = 12.0;
    }
    const Case kCases[] = {
        {"no channels become one", 48000, 0, {}, 48000, 1, false},
        {"seventeen channels become sixteen", 48000, 17, {}, 48000, 16, false},
        {"a NaN rate becomes 44.1 kHz", kNaN, 2, {}, 44100, 2, false},
        {"a rate below 44.44 Hz becomes 44.1 kHz", 44.0, 2, {}, 44100, 2, false},
        {"values past the fifteenth are ignored", 48000, 2, twenty, 48000, 2, false},
        {"a short list leaves the other bands flat", 48000, 2, {0.0, 6.0}, 48000, 2, true},
    };
    for (const Case& c : kCases) {
        EqualizerProcessor eq;
        eq.configure(c.rate, c.channels, c.gains);
        EXPECT_TRUE(eq.configured()) << c.name;
        EXPECT_EQ(eq.sampleRate(), c.wantRate) << c.name;
        EXPECT_EQ(eq.channelStates().size(), c.wantChannels) << c.name;
        EXPECT_EQ(eq.active(), c.wantActive) << c.name;
    }
}

TEST(EqualizerProcessorGlide, GainChangesGlideOverTenMilliseconds)
{
    struct Case {
        const char* name;
        double rate;
        std::uint64_t glide;
    };
    const Case kCases[] = {
        {"480 samples at 48 kHz", 48000, 480},
        {"441 samples at 44.1 kHz", 44100, 441},
        {"80 samples at 8 kHz", 8000, 80},
    };
    constexpr std::size_t kBand = 6;
    for (const Case& c : kCases) {
        EqualizerProcessor eq;
        eq.configure(c.rate, 1, {});
        ASSERT_FALSE(eq.active()) << c.name;

        // 0 -> +6 dB: the stage enters the list and glides.
        eq.configure(c.rate, 1, oneBand(kBand, 6.0));
        const EqualizerBandStage& stage = eq.channelStates()[0].stages[kBand];
        EXPECT_EQ(stage.rampRemaining, c.glide) << c.name;
        EXPECT_TRUE(eq.active()) << c.name;
        for (std::uint64_t i = 1; i < c.glide; ++i) {
            eq.processSample(0.1F, 0);
        }
        EXPECT_EQ(stage.rampRemaining, 1u) << c.name;
        EXPECT_NE(stage.coefficients, stage.targetCoefficients) << c.name << ": still gliding";
        eq.processSample(0.1F, 0);
        EXPECT_EQ(stage.rampRemaining, 0u) << c.name;
        EXPECT_EQ(stage.coefficients, stage.targetCoefficients) << c.name << ": the glide ends on the target";
        EXPECT_TRUE(listed(eq.channelStates()[0], kBand)) << c.name << ": a lifted band stays active";

        // +6 -> 0 dB: it keeps filtering through the glide, then leaves.
        eq.configure(c.rate, 1, oneBand(kBand, 0.0));
        EXPECT_EQ(stage.rampRemaining, c.glide) << c.name;
        EXPECT_TRUE(stage.flat) << c.name;
        for (std::uint64_t i = 1; i < c.glide; ++i) {
            eq.processSample(0.1F, 0);
        }
        EXPECT_TRUE(listed(eq.channelStates()[0], kBand)) << c.name << ": one sample of glide left";
        EXPECT_TRUE(eq.active()) << c.name;
        eq.processSample(0.1F, 0);
        EXPECT_FALSE(listed(eq.channelStates()[0], kBand)) << c.name << ": gone once the glide ends";
        EXPECT_EQ(eq.channelStates()[0].activeCount, 0u) << c.name;
        EXPECT_FALSE(eq.active()) << c.name;
    }
}

TEST(EqualizerProcessorGlide, WhatStartsOrStopsAGlide)
{
    constexpr std::size_t kBand = 3;
    struct Case {
        const char* name;
        double secondRate;
        std::uint64_t secondChannels;
        double secondGain;
        std::uint64_t wantRamp;
    };
    const Case kCases[] = {
        {"the same gains again leave the glide running", 48000, 2, 6.0, 480 - 100},
        {"a new rate applies the filter at once", 44100, 2, 6.0, 0},
        {"a new channel count applies the filter at once", 48000, 1, 6.0, 0},
        {"a new gain restarts the glide", 48000, 2, 3.0, 480},
    };
    for (const Case& c : kCases) {
        EqualizerProcessor eq;
        eq.configure(48000, 2, {});
        eq.configure(48000, 2, oneBand(kBand, 6.0));
        for (int i = 0; i < 100; ++i) {
            eq.processSample(0.1F, 0);
        }
        eq.configure(c.secondRate, c.secondChannels, oneBand(kBand, c.secondGain));
        const EqualizerBandStage& stage = eq.channelStates()[0].stages[kBand];
        EXPECT_EQ(stage.rampRemaining, c.wantRamp) << c.name;
        if (c.wantRamp == 0) {
            EXPECT_EQ(stage.coefficients, stage.targetCoefficients) << c.name;
        }
    }
}

TEST(EqualizerProcessorGlide, ResetEndsEveryGlideAtOnce)
{
    EqualizerProcessor eq;
    eq.configure(48000, 1, {});
    std::vector<double> gains(kEqualizerBandCount, 0.0);
    gains[2] = 6.0;
    gains[9] = 3.0;
    eq.configure(48000, 1, gains);
    for (int i = 0; i < 200; ++i) {
        eq.processSample(0.1F, 0);
    }
    gains[9] = 0.0; // gliding out
    eq.configure(48000, 1, gains);
    eq.reset();
    const EqualizerChannelState& state = eq.channelStates()[0];
    for (const EqualizerBandStage& stage : state.stages) {
        EXPECT_EQ(stage.rampRemaining, 0u);
        EXPECT_EQ(stage.coefficients, stage.targetCoefficients);
        EXPECT_EQ(stage.x1, 0.0);
        EXPECT_EQ(stage.y1, 0.0);
    }
    EXPECT_EQ(state.activeCount, 1u);
    EXPECT_EQ(state.activeStages[0], 2u) << "only the band that is not flat stays";
    EXPECT_TRUE(eq.active());
}

TEST(EqualizerProcessorFilter, FlatOrTinyGainsPassTheClampedInput)
{
    struct Case {
        const char* name;
        double gainDb;
        bool wantActive;
    };
    const Case kCases[] = {
        {"all gains 0", 0.0, false},
        {"0.005 dB counts as flat", 0.005, false},
        {"-0.005 dB counts as flat", -0.005, false},
        {"0.01 dB is active", 0.01, true},
    };
    const float kInputs[] = {0.25F, -0.75F, 1.5F, -2.0F, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()};
    const float kClamped[] = {0.25F, -0.75F, 1.0F, -1.0F, 0.0F, 0.0F};
    for (const Case& c : kCases) {
        EqualizerProcessor eq;
        eq.configure(48000, 1, std::vector<double>(kEqualizerBandCount, c.gainDb));
        EXPECT_EQ(eq.active(), c.wantActive) << c.name;
        if (c.wantActive) {
            continue;
        }
        for (std::size_t i = 0; i < std::size(kInputs); ++i) {
            EXPECT_EQ(eq.processSample(kInputs[i], 0), kClamped[i]) << c.name << ", input " << i;
        }
    }
}

TEST(EqualizerProcessorFilter, MeasuredGainMatchesTheDesign)
{
    struct Case {
        const char* name;
        double toneHz;
        double wantDb;
        double toleranceDb;
    };
    // The formula's own value at 200 Hz for the 1250 Hz band at +12 dB,
    // evaluated on the unit circle here (about +0.29 dB).
    const BiquadCoefficients d = expectedDesign(1250.0, 12.0, 48000.0);
    const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * 200.0 / 48000.0);
    const double at200Db = audio::test::decibels(std::abs((d.b0 + d.b1 * z + d.b2 * z * z) /
                                                   (1.0 + d.a1 * z + d.a2 * z * z)));
    ASSERT_NEAR(at200Db, 0.29, 0.02);
    const Case kCases[] = {
        {"a 1250 Hz tone at -26 dBFS is lifted by 12 dB", 1250.0, 12.0, 0.3},
        {"a 200 Hz tone gets the formula's value", 200.0, at200Db, 0.05},
    };
    for (const Case& c : kCases) {
        EqualizerProcessor eq;
        eq.configure(48000, 1, oneBand(8, 12.0));
        const double amplitude = std::pow(10.0, -26.0 / 20.0);
        const std::vector<float> tone = audio::test::sine(c.toneHz, amplitude, 48000, 1, 96000);
        std::vector<double> in;
        std::vector<double> out;
        for (std::size_t i = 0; i < tone.size(); ++i) {
            const float y = eq.processSample(tone[i], 0);
            if (i >= 48000) {
                in.push_back(tone[i]);
                out.push_back(y);
            }
        }
        EXPECT_NEAR(audio::test::decibels(audio::test::rms(out) / audio::test::rms(in)), c.wantDb, c.toleranceDb) << c.name;
    }
}

TEST(EqualizerProcessorFilter, BlocksMatchSampleBySampleFiltering)
{
    struct Case {
        const char* name;
        std::uint64_t channels;
        std::size_t blockFrames;
    };
    const Case kCases[] = {
        {"stereo in 1024-frame blocks", 2, 1024},
        {"mono in blocks shorter than a glide", 1, 100},
        {"three channels in odd blocks", 3, 333},
    };
    for (const Case& c : kCases) {
        EqualizerProcessor bySample;
        EqualizerProcessor byBlock;
        const std::vector<float> tone = audio::test::sine(700.0, 1.2, 48000, static_cast<std::uint32_t>(c.channels), 24000);
        std::vector<float> blockOut(tone.size());
        std::vector<float> sampleOut(tone.size());
        std::vector<double> gains(kEqualizerBandCount, 0.0);
        const std::size_t step = c.blockFrames * c.channels;
        for (std::size_t start = 0, block = 0; start < tone.size(); start += step, ++block) {
            // Bands glide in, change and glide out across block boundaries.
            gains[block % kEqualizerBandCount] = block % 3 == 0 ? 0.0 : 12.0 - static_cast<double>(block % 25);
            bySample.configure(48000, c.channels, gains);
            byBlock.configure(48000, c.channels, gains);
            const std::size_t count = std::min(step, tone.size() - start);
            for (std::size_t i = start; i < start + count; ++i) {
                sampleOut[i] = bySample.processSample(tone[i], (i - start) % c.channels);
            }
            byBlock.processBlock(std::span<const float>(tone).subspan(start, count),
                                 std::span<float>(blockOut).subspan(start, count), c.channels);
            ASSERT_EQ(byBlock.active(), bySample.active()) << c.name << ", block " << block;
        }
        EXPECT_EQ(blockOut, sampleOut) << c.name;
    }
}

} // namespace
} // namespace fenk::core
