#include "core/primitives/walk_admission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fenk::core::detail {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(WalkAdmission, EqualizerControls)
{
    struct Case {
        const char* name;
        std::uint32_t kind;
        double value;
        double rate;
        double want;
    };
    const Case kCases[] = {
        {"gain above the range is 12", 0, 15, 0, 12},
        {"gain below the range is -12", 0, -30, 0, -12},
        {"gain NaN is 0", 0, kNaN, 0, 0},
        {"gain inside the range passes", 0, -3.5, 0, -3.5},
        {"gain 0 is the middle of the slider", 1, 0, 0, 0.5},
        {"gain 12 is the top of the slider", 1, 12, 0, 1},
        {"gain NaN is the middle of the slider", 1, kNaN, 0, 0.5},
        {"slider quarter is -6 dB", 2, 0.25, 0, -6},
        {"slider past the top is 12 dB", 2, 2, 0, 12},
        {"slider infinity is 0 dB", 2, kInf, 0, 0},
        {"sample rate 0 falls back", 3, 0, 0, 44100},
        {"sample rate just under the floor falls back", 3, 44.4, 0, 44100},
        {"sample rate at the floor passes", 3, 44.44444444444444, 0, 44.44444444444444},
        {"sample rate 48000 passes", 3, 48000, 0, 48000},
        {"sample rate NaN falls back", 3, kNaN, 0, 44100},
        {"filter frequency capped at 0.45 of the rate", 4, 30000, 48000, 21600},
        {"filter frequency raised to 20 Hz", 4, 10, 48000, 20},
        {"filter frequency NaN is 20 Hz", 4, kNaN, 48000, 20},
        {"filter bound uses the fallback rate", 4, 1e9, 0, 0.45 * 44100},
        {"meter frequency capped at 0.46 of the rate", 5, 30000, 48000, 22080},
        {"unknown kind is 0", 6, 5, 48000, 0},
    };
    for (const Case& c : kCases) {
        EXPECT_DOUBLE_EQ(admittedEqControl(c.kind, c.value, c.rate), c.want) << c.name;
    }
    EXPECT_EQ(admittedEqGain(-13), -12);
    EXPECT_EQ(admittedEqGain(-12), -12);
    EXPECT_EQ(admittedEqGain(5), 5);
    EXPECT_EQ(admittedEqGain(12), 12);
    EXPECT_EQ(admittedEqGain(std::numeric_limits<std::int32_t>::max()), 12);
}

TEST(WalkAdmission, RestartReasons)
{
    struct Case {
        const char* name;
        std::uint16_t flags;
        std::uint32_t want;
    };
    const Case kCases[] = {
        {"nothing blocks", 0, 0},
        {"closing wins over recording", 0x0101, 1},
        {"writer missing", 0x0002, 2},
        {"protected session", 0x0004, 3},
        {"operation running (bit 3)", 0x0008, 4},
        {"operation running (bit 4)", 0x0010, 4},
        {"recording is asked before playback", 0x0120, 6},
        {"soundboard playing", 0x0080, 5},
        {"karaoke playing", 0x0020, 5},
        {"unused bits block nothing", 0xFE00, 0},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(admittedRestart(c.flags), c.want) << c.name;
    }
}

TEST(WalkAdmission, DirectoryAndEntryBudgets)
{
    const auto& limits = defaultMediaTreeLimits;
    EXPECT_EQ(limits.depth, 64u);
    EXPECT_EQ(limits.entries, 1000000u);
    EXPECT_EQ(limits.directories, 100000u);
    EXPECT_EQ(limits.songs, 500000u);

    EXPECT_EQ(admittedDirectory(65, 64, 200000, 100000), MediaTreeLimitExceeded::Depth)
        << "depth is reported before the directory count";
    EXPECT_EQ(admittedDirectory(64, 64, 100000, 100000), MediaTreeLimitExceeded::Directories);
    EXPECT_EQ(admittedDirectory(64, 64, 99999, 100000), MediaTreeLimitExceeded::None);
    EXPECT_EQ(admittedDirectory(0, 64, 0, 100000), MediaTreeLimitExceeded::None);

    EXPECT_TRUE(admittedTreeCharge(999999, 1000000));
    EXPECT_FALSE(admittedTreeCharge(1000000, 1000000));
    EXPECT_FALSE(admittedTreeCharge(0, 0));
}

} // namespace
} // namespace fenk::core::detail
