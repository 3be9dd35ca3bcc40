#include "platform/qt-quick/startup_scene_plans.h"

#include <algorithm>
#include <cmath>

namespace fenk::qtquick {

int plannedAnimationDuration(std::string_view animationMode, int quick, int subtle, int standard, int longer)
{
    if (animationMode == "quick")
        return quick;
    if (animationMode == "standard")
        return standard;
    if (animationMode == "long")
        return longer;
    return subtle;
}

FenkSplashTimings plannedSplashTimings(std::string_view animationMode)
{
    FenkSplashTimings timings;
    timings.animationEnabled = animationMode != "off";
    timings.holdMilliseconds =
        timings.animationEnabled ? plannedAnimationDuration(animationMode, 420, 650, 900, 1250) : 80;
    timings.fadeMilliseconds =
        timings.animationEnabled ? plannedAnimationDuration(animationMode, 160, 230, 320, 460) : 0;
    timings.finishMilliseconds = timings.holdMilliseconds + timings.fadeMilliseconds + 40;
    timings.hideDelayMilliseconds = std::max(1, timings.fadeMilliseconds + 20);
    return timings;
}

FenkSplashPlacement plannedSplashPlacement(int screenVirtualX, int screenVirtualY, int screenWidth, int screenHeight)
{
    const auto half = [](int extent) { return static_cast<int>(std::floor(extent / 2.0 + 0.5)); };
    return {screenVirtualX + half(screenWidth - kSplashWidth), screenVirtualY + half(screenHeight - kSplashHeight)};
}

double normalizedProgress(double progress)
{
    return std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
}

} // namespace fenk::qtquick
