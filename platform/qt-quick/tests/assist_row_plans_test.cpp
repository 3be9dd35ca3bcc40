// The bars around the operator workspace as tables: the assist row's modes,
// the Tonight Bar's host, the hotbar's keys, the status strip's meter and
// volume, and the top transport bar.
#include "platform/qt-quick/assist_row_plans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace fenk::qtquick;

TEST(AssistRowPlans, ThreeCyclesFromTonightComeBackWithTheHotbarFlagInStep)
{
    struct Step { std::string mode; bool flag; };
    const std::vector<Step> want = {{"hotkeys", true}, {"hidden", false}, {"tonight", false}};
    std::string mode = "tonight";
    for (const Step& step : want) {
        const FenkAssistBarCycle next = plannedAssistBarCycle(mode);
        EXPECT_EQ(next.mode, step.mode) << "from " << mode;
        EXPECT_EQ(next.functionKeyHotbarVisible, step.flag) << "from " << mode;
        mode = std::string(next.mode);
    }
    // The hide key runs the same cycle: in "hotkeys" it hides the row.
    EXPECT_EQ(plannedAssistBarCycle("hotkeys").mode, "hidden");
    // An unknown mode counts as hidden.
    EXPECT_EQ(plannedAssistBarCycle("bogus").mode, "tonight");
}

TEST(AssistRowPlans, TheModeFollowsTheHotbarFlag)
{
    struct Case { const char* name; const char* mode; bool flag; const char* want; };
    const Case kCases[] = {
        {"flag on in tonight shows the hotbar", "tonight", true, "hotkeys"},
        {"flag on in hidden shows the hotbar", "hidden", true, "hotkeys"},
        {"flag on in hotkeys stays", "hotkeys", true, "hotkeys"},
        {"flag off in hotkeys hides the row", "hotkeys", false, "hidden"},
        {"flag off in tonight stays", "tonight", false, "tonight"},
        {"flag off in hidden stays", "hidden", false, "hidden"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(plannedAssistBarModeInStep(c.mode, c.flag), c.want) << c.name;
}

TEST(AssistRowPlans, TonightHostAndItsBar)
{
    struct Case { const char* name; bool tonight; int slots; double want; bool active; };
    const Case kCases[] = {
        {"no ad slot takes no height", true, 0, 0, false},
        {"one ad slot is as high as the bar", true, 1, 42, true},
        {"several slots are as high as the bar", true, 3, 42, true},
        {"another mode takes no height", false, 2, 0, false},
    };
    for (const Case& c : kCases) {
        const double height = plannedTonightHostHeight(c.tonight, c.slots, 42);
        EXPECT_EQ(height, c.want) << c.name;
        EXPECT_EQ(plannedTonightDisplayActive(height, c.tonight), c.active) << c.name;
    }
    // Mid-animation: a host of 1 or less does not count as shown.
    EXPECT_FALSE(plannedTonightDisplayActive(1, true));
    EXPECT_TRUE(plannedTonightDisplayActive(1.5, true));
    EXPECT_FALSE(plannedTonightDisplayActive(42, false));

    const FenkTonightBarMotion shown = plannedTonightBarMotion(true, true, 42);
    EXPECT_EQ(shown.slideOffset, 0);
    EXPECT_EQ(shown.opacity, 1);
    for (const auto& [active, ready] : {std::pair{true, false}, std::pair{false, true}, std::pair{false, false}}) {
        const FenkTonightBarMotion away = plannedTonightBarMotion(active, ready, 42);
        EXPECT_EQ(away.slideOffset, -48) << active << ready;
        EXPECT_EQ(away.opacity, 0) << active << ready;
    }
    EXPECT_EQ(plannedNextAdText("21:30"), "Next Ad \u00b7 21:30");
}

TEST(AssistRowPlans, HotbarKeysShareTheRowAndNeverGetNarrowerThan88)
{
    struct Case { const char* name; double width; int rows; double want; };
    const Case kCases[] = {
        {"twelve keys in 1200", 1200, 12, std::max(88.0, (1200 - 8 * 11) / 12.0)},
        {"twelve keys in 600 stay at 88 and scroll", 600, 12, 88},
        {"three keys in 1200 widen", 1200, 3, (1200 - 16) / 3.0},
        {"three keys in 600 widen", 600, 3, (600 - 16) / 3.0},
        {"no key counts as one", 600, 0, 600},
        {"a narrow scroller keeps 88", 40, 1, 88},
    };
    for (const Case& c : kCases) {
        EXPECT_DOUBLE_EQ(plannedHotbarKeyWidth(c.width, c.rows), c.want) << c.name;
        EXPECT_GE(plannedHotbarKeyWidth(c.width, c.rows), 88) << c.name;
    }
    EXPECT_DOUBLE_EQ(plannedHotbarKeyWidth(1200, 12), 92.666666666666671);
    EXPECT_EQ(plannedHotbarHeight(true, 20), 34) << "only the hide key";
    EXPECT_EQ(plannedHotbarHeight(true, 40), 48) << "a wrapped label grows the row";
    EXPECT_EQ(plannedHotbarHeight(false, 40), 0);
}

TEST(StatusStripPlans, MeterLevelAndColourStep)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* name; double peak; double level; FenkMeterColour colour; };
    const Case kCases[] = {
        {"silence is empty", 0, 0, FenkMeterColour::Accent},
        {"-60 dBFS is still empty", 0.001, 0, FenkMeterColour::Accent},
        {"just above -60 dBFS shows", 0.0011, (20 * std::log10(0.0011) + 60) / 60, FenkMeterColour::Accent},
        {"a negative peak is empty", -0.5, 0, FenkMeterColour::Accent},
        {"not a number is empty", nan, 0, FenkMeterColour::Accent},
        {"-6 dBFS is amber", 0.5, 0.89965, FenkMeterColour::Amber},
        {"0.9 is red", 0.9, 0.98474, FenkMeterColour::Red},
        {"full scale fills", 1, 1, FenkMeterColour::Red},
        {"above full scale is clamped", 1.5, 1, FenkMeterColour::Red},
    };
    for (const Case& c : kCases) {
        FenkAppMeterInput in;
        in.mainPeak = c.peak;
        in.effectiveMusicVolume = 1;
        const FenkAppMeterPlan plan = plannedAppMeter(in);
        EXPECT_NEAR(plan.level, c.level, 1e-4) << c.name;
        EXPECT_EQ(plan.colour, c.colour) << c.name;
    }
    EXPECT_GT(plannedAppMeter({.mainPeak = 0.0011, .effectiveMusicVolume = 1}).level, 0.01);
    EXPECT_LT(plannedAppMeter({.mainPeak = 0.0011, .effectiveMusicVolume = 1}).level, 0.02);
}

TEST(StatusStripPlans, TheStepLevelsThemselvesTakeTheLowerColour)
{
    // The amplitudes whose levels are exactly 0.72 and 0.9.
    const double at072 = std::pow(10.0, (0.72 * 60 - 60) / 20);
    const double at090 = std::pow(10.0, (0.9 * 60 - 60) / 20);
    const FenkAppMeterPlan amberEdge = plannedAppMeter({.mainPeak = at072, .effectiveMusicVolume = 1});
    const FenkAppMeterPlan redEdge = plannedAppMeter({.mainPeak = at090, .effectiveMusicVolume = 1});
    ASSERT_NEAR(amberEdge.level, 0.72, 1e-9);
    ASSERT_NEAR(redEdge.level, 0.9, 1e-9);
    EXPECT_EQ(amberEdge.colour, amberEdge.level > 0.72 ? FenkMeterColour::Amber : FenkMeterColour::Accent);
    EXPECT_EQ(redEdge.colour, redEdge.level > 0.9 ? FenkMeterColour::Red : FenkMeterColour::Amber);
    // Decided on the level itself: a hair under each step stays below it.
    EXPECT_EQ(plannedAppMeter({.mainPeak = at072 * 0.9999, .effectiveMusicVolume = 1}).colour,
              FenkMeterColour::Accent);
    EXPECT_EQ(plannedAppMeter({.mainPeak = at090 * 0.9999, .effectiveMusicVolume = 1}).colour,
              FenkMeterColour::Amber);
}

TEST(StatusStripPlans, EachDeckIsScaledByItsOwnGainAndTheLoudestCounts)
{
    FenkAppMeterInput in;
    in.mainPeak = 0.8;
    in.effectiveMusicVolume = 0.5;
    in.deckAPeak = 1;
    in.deckBPeak = 1;
    in.appVolume = 0.9;
    in.fillerVolume = 0.5;
    in.deckAGain = 1;
    in.deckBGain = 0.2;
    FenkAppMeterPlan plan = plannedAppMeter(in);
    EXPECT_DOUBLE_EQ(plan.mainPeak, 0.4);
    EXPECT_DOUBLE_EQ(plan.deckAPeak, 0.45);
    EXPECT_DOUBLE_EQ(plan.deckBPeak, 0.09);
    EXPECT_DOUBLE_EQ(plan.appPeak, 0.45);

    // A filler peak at app volume 0 counts 0.
    in.appVolume = 0;
    in.mainPeak = 0;
    plan = plannedAppMeter(in);
    EXPECT_EQ(plan.deckAPeak, 0);
    EXPECT_EQ(plan.deckBPeak, 0);
    EXPECT_EQ(plan.level, 0);
}

TEST(StatusStripPlans, HandleAndPointer)
{
    EXPECT_EQ(plannedAppVolumeHandleX(400, 0), 0);
    EXPECT_EQ(plannedAppVolumeHandleX(400, 1), 400 - 18);
    EXPECT_EQ(plannedAppVolumeHandleX(400, 0.5), 191);
    EXPECT_EQ(plannedAppVolumeHandleX(400, 0.01), 0) << "clamped at the left edge";
    EXPECT_EQ(plannedAppVolumeHandleX(10, 0.5), 0) << "a bar narrower than the handle";

    struct Case { const char* name; double x; double width; double want; };
    const Case kCases[] = {
        {"left of the bar is 0", -5, 400, 0},
        {"the left edge is 0", 0, 400, 0},
        {"half the width is a half", 200, 400, 0.5},
        {"right of the bar is 1", 405, 400, 1},
        {"zero width counts as one wide", 0.4, 0, 0.4},
        {"zero width past the pixel is 1", 5, 0, 1},
        {"negative width counts as one wide", 0.25, -10, 0.25},
    };
    for (const Case& c : kCases)
        EXPECT_DOUBLE_EQ(plannedAppVolumeAtPointer(c.x, c.width), c.want) << c.name;
    EXPECT_EQ(plannedAppVolumeAtPointer(std::numeric_limits<double>::quiet_NaN(), 400), 0);

    EXPECT_EQ(plannedWholePercent(0), 0);
    EXPECT_EQ(plannedWholePercent(0.855), 86);
    EXPECT_EQ(plannedWholePercent(1), 100);
}

TEST(StatusStripPlans, RotationSummary)
{
    EXPECT_EQ(plannedRotationSummary(3, 4, "00:12:05"), "3 singers  4 songs  00:12:05");
    EXPECT_EQ(plannedRotationSummary(0, 0, "00:00:00"), "0 singers  0 songs  00:00:00");
}

TEST(TopTransportPlans, TimesWidthsAndEnabledStates)
{
    struct TimeCase { double ms; const char* want; };
    for (const TimeCase& c : {TimeCase{0, "0:00"}, TimeCase{3725000, "62:05"}, TimeCase{999, "0:00"},
                              TimeCase{59999, "0:59"}, TimeCase{60000, "1:00"}, TimeCase{-5000, "0:00"}})
        EXPECT_EQ(plannedTimeLabel(c.ms), c.want) << c.ms;

    FenkTopTransportInput in;
    in.positionMilliseconds = 200000;
    in.durationMilliseconds = 185000;
    in.showRemainingTime = true;
    in.commandLabelMode = "icon";
    in.currentPathEmpty = false;
    in.playbackStatus = "playing";
    FenkTopTransportPlan plan = plannedTopTransport(in);
    EXPECT_EQ(plan.rightText, "-0:00") << "never negative past the end";
    EXPECT_EQ(plan.elapsedText, "3:20");
    EXPECT_EQ(plan.buttonWidths, (std::array<int, 6>{42, 36, 42, 42, 36, 42}));
    EXPECT_TRUE(plan.seekEnabled);
    EXPECT_EQ(plan.seekMaximum, 185000);
    EXPECT_TRUE(plan.jogEnabled);
    EXPECT_TRUE(plan.pauseEnabled);
    EXPECT_TRUE(plan.stopShows);

    in.showRemainingTime = false;
    EXPECT_EQ(plannedTopTransport(in).rightText, "3:05");
    in.commandLabelMode = "both";
    EXPECT_EQ(plannedTopTransport(in).buttonWidths, (std::array<int, 6>{82, 82, 90, 82, 70, 104}));
    in.commandLabelMode = "text";
    EXPECT_EQ(plannedTopTransport(in).buttonWidths, (std::array<int, 6>{82, 82, 90, 82, 70, 104}));
    in.playbackStatus = "paused";
    EXPECT_TRUE(plannedTopTransport(in).paused);
    EXPECT_TRUE(plannedTopTransport(in).pauseEnabled);

    // Nothing loaded.
    const FenkTopTransportPlan idle = plannedTopTransport({.showRemainingTime = true, .playbackStatus = "stopped"});
    EXPECT_EQ(idle.elapsedText, "0:00");
    EXPECT_EQ(idle.rightText, "-0:00");
    EXPECT_FALSE(idle.seekEnabled);
    EXPECT_EQ(idle.seekMaximum, 1) << "the range is 0 to 1";
    EXPECT_FALSE(idle.jogEnabled);
    EXPECT_FALSE(idle.pauseEnabled);
    EXPECT_FALSE(idle.stopShows);
}

} // namespace
