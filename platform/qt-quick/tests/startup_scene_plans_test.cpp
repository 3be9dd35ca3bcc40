// The start-up splash's timings by animation setting and its placement.
#include "platform/qt-quick/startup_scene_plans.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace fenk::qtquick;

TEST(StartupScenePlans, TimingsByAnimationMode)
{
    struct Case { const char* mode; bool animated; int hold; int fade; int finish; int hiddenAfter; };
    const Case kCases[] = {
        {"off", false, 80, 0, 120, 100},
        {"quick", true, 420, 160, 620, 600},
        {"subtle", true, 650, 230, 920, 900},
        {"standard", true, 900, 320, 1260, 1240},
        {"long", true, 1250, 460, 1750, 1730},
        {"sparkly", true, 650, 230, 920, 900},
        {"", true, 650, 230, 920, 900},
        {"Off", true, 650, 230, 920, 900},
    };
    for (const Case& c : kCases) {
        const FenkSplashTimings t = plannedSplashTimings(c.mode);
        EXPECT_EQ(t.animationEnabled, c.animated) << c.mode;
        EXPECT_EQ(t.holdMilliseconds, c.hold) << c.mode;
        EXPECT_EQ(t.fadeMilliseconds, c.fade) << c.mode;
        EXPECT_EQ(t.finishMilliseconds, c.finish) << c.mode;
        EXPECT_EQ(t.holdMilliseconds + t.hideDelayMilliseconds, c.hiddenAfter) << c.mode;
        EXPECT_GE(t.hideDelayMilliseconds, 1) << c.mode;
    }
    EXPECT_EQ(plannedAnimationDuration("quick", 1, 2, 3, 4), 1);
    EXPECT_EQ(plannedAnimationDuration("subtle", 1, 2, 3, 4), 2);
    EXPECT_EQ(plannedAnimationDuration("standard", 1, 2, 3, 4), 3);
    EXPECT_EQ(plannedAnimationDuration("long", 1, 2, 3, 4), 4);
    EXPECT_EQ(plannedAnimationDuration("off", 1, 2, 3, 4), 2);
}

TEST(StartupScenePlans, CentredOnItsOwnScreen)
{
    struct Case { const char* name; int x, y, w, h; int wantX, wantY; };
    const Case kCases[] = {
        {"one full HD screen", 0, 0, 1920, 1080, 700, 410},
        {"a second screen at virtual x 1920", 1920, 0, 1920, 1080, 2620, 410},
        {"an odd remainder rounds up", 0, 0, 1281, 721, 381, 231},
        {"a screen smaller than the splash", 0, 0, 400, 200, -60, -30},
        {"a screen above the first", 0, -1080, 1920, 1080, 700, -670},
    };
    for (const Case& c : kCases) {
        const FenkSplashPlacement p = plannedSplashPlacement(c.x, c.y, c.w, c.h);
        EXPECT_EQ(p.x, c.wantX) << c.name;
        EXPECT_EQ(p.y, c.wantY) << c.name;
    }
}

TEST(StartupScenePlans, ProgressIsClamped)
{
    EXPECT_EQ(normalizedProgress(-0.5), 0);
    EXPECT_EQ(normalizedProgress(0.38), 0.38);
    EXPECT_EQ(normalizedProgress(1.7), 1);
    EXPECT_EQ(normalizedProgress(std::numeric_limits<double>::quiet_NaN()), 0);
}

} // namespace
