#pragma once

#include <string_view>

// The start-up splash's rules: its timings by animation setting and its
// place on the screen. Pure; any thread.
namespace fenk::qtquick {

// The argument that matches the animation setting: "quick", "standard" and
// "long" pick their own, any other value the subtle one.
int plannedAnimationDuration(std::string_view animationMode, int quick, int subtle, int standard, int longer);

struct FenkSplashTimings {
    bool animationEnabled = true;
    // How long the finished splash stays fully visible.
    int holdMilliseconds = 0;
    int fadeMilliseconds = 0;
    // Hold, fade and 40 ms: what the program entry waits after finishSplash().
    int finishMilliseconds = 0;
    // From the start of the fade to the window's hiding; at least 1.
    int hideDelayMilliseconds = 1;
};

// "off" holds 80 ms and hides in one step; every other value animates.
FenkSplashTimings plannedSplashTimings(std::string_view animationMode);

inline constexpr int kSplashWidth = 520;
inline constexpr int kSplashHeight = 260;

struct FenkSplashPlacement {
    int x = 0;
    int y = 0;
};

// Centred on its screen in virtual coordinates, each half rounded to the
// nearest pixel (a half pixel rounds up).
FenkSplashPlacement plannedSplashPlacement(int screenVirtualX, int screenVirtualY, int screenWidth,
                                           int screenHeight);

// The identity panel's progress fill, 0 to 1; not a number reads 0.
double normalizedProgress(double progress);

} // namespace fenk::qtquick
