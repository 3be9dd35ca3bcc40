#pragma once

#include <array>
#include <string>
#include <string_view>

// The rules of the bars around the operator workspace: the assist row above
// it (Tonight Bar or function-key hotbar), the status strip below it, and
// the top transport bar. Every function is pure and may run on any thread;
// the scenes apply the plans on the GUI thread.
namespace fenk::qtquick {

// --- Assist row ----------------------------------------------------------

// The row's mode and the operator state's hotbar flag after one step.
struct FenkAssistBarCycle {
    std::string_view mode;
    bool functionKeyHotbarVisible = false;
};

// "tonight" goes to "hotkeys" with the hotbar flag on, "hotkeys" to
// "hidden" with it off, anything else back to "tonight" with it off.
FenkAssistBarCycle plannedAssistBarCycle(std::string_view mode);

// After each change signal of the operator state: the flag on pulls the row
// to "hotkeys", the flag off pushes "hotkeys" to "hidden", otherwise the
// mode stays. So the mode never rests at "hotkeys" with the flag off.
std::string_view plannedAssistBarModeInStep(std::string_view mode, bool functionKeyHotbarVisible);

// The Tonight Bar's host is as tall as the bar while the row shows the
// Tonight Bar and an ad slot is coming up, otherwise 0.
double plannedTonightHostHeight(bool tonightBarVisible, int upcomingSlotCount, double barImplicitHeight);

// The bar counts as shown while its host is taller than 1 in mode "tonight".
bool plannedTonightDisplayActive(double hostHeight, bool tonightBarVisible);

struct FenkTonightBarMotion {
    double slideOffset = 0;
    double opacity = 0;
};

// In place and opaque only while shown and past its first turn of the event
// loop; otherwise 6 above its own height and transparent, so that every
// entrance animates.
FenkTonightBarMotion plannedTonightBarMotion(bool displayActive, bool entranceReady, double barHeight);

// "Next Ad · " and the local time of the first upcoming slot.
std::string plannedNextAdText(std::string_view firstSlotTime);

// The least width of a hotbar key; narrower keys would cut "F12 Settings".
inline constexpr double kHotbarKeyMinimumWidth = 88;
inline constexpr double kHotbarKeySpacing = 8;

// The keys share the scroller's width evenly, never under the least width;
// past that the row scrolls sideways. No row counts as one.
double plannedHotbarKeyWidth(double scrollerWidth, int rowCount);

// The hotbar's layout height: at least 34, or the key row and 8 of padding,
// while it shows; 0 otherwise.
double plannedHotbarHeight(bool hotkeyBarVisible, double rowImplicitHeight);

// --- Status strip ----------------------------------------------------------

// Peaks are linear sample amplitudes before each deck's output gain.
struct FenkAppMeterInput {
    double mainPeak = 0;
    double deckAPeak = 0;
    double deckBPeak = 0;
    double effectiveMusicVolume = 0;
    double appVolume = 0;
    double fillerVolume = 0;
    double deckAGain = 0;
    double deckBGain = 0;
};

enum class FenkMeterColour { Accent, Amber, Red };

struct FenkAppMeterPlan {
    double mainPeak = 0;
    double deckAPeak = 0;
    double deckBPeak = 0;
    double appPeak = 0;
    // 0 to 1 on a 60 dB scale: -60 dBFS and below is empty, 0 dBFS full.
    double level = 0;
    FenkMeterColour colour = FenkMeterColour::Accent;
};

// Amplitudes at or below this (-60 dBFS) show an empty meter; the logarithm
// is taken only above it.
inline constexpr double kMeterFloorAmplitude = 0.001;

// The loudest deck's output level: each peak scaled by the gain the program
// applies to that deck, then 1 + log10(peak) / 3, clamped to 0..1; amber
// above 0.72, red above 0.9.
FenkAppMeterPlan plannedAppMeter(const FenkAppMeterInput& input);

// The meter's literal step colours.
inline constexpr const char* kMeterAmberColour = "#e8b339";
inline constexpr const char* kMeterRedColour = "#e5484d";

inline constexpr double kAppVolumeHandleWidth = 18;

// The handle is centred on the volume position and never leaves the bar.
double plannedAppVolumeHandleX(double barWidth, double appVolume);

// An absolute position on the bar, as a volume 0..1; a bar of no width
// counts as 1 wide.
double plannedAppVolumeAtPointer(double pointerX, double barWidth);

// Whole percent, rounded.
int plannedWholePercent(double fraction);

// "3 singers  4 songs  00:12:05": each separator ends in two spaces.
std::string plannedRotationSummary(int singerCount, int songCount, std::string_view durationText);

// --- Top transport bar -----------------------------------------------------

// Minutes without an upper bound or leading zero, then two-digit seconds;
// negative times read as zero.
std::string plannedTimeLabel(double milliseconds);

struct FenkTopTransportInput {
    double positionMilliseconds = 0;
    double durationMilliseconds = 0;
    bool showRemainingTime = false;
    std::string_view commandLabelMode{};
    bool currentPathEmpty = true;
    std::string_view playbackStatus{};
};

struct FenkTopTransportPlan {
    std::string elapsedText;
    // "-" and the time left (never negative), or the duration.
    std::string rightText;
    double seekMaximum = 1;
    bool seekEnabled = false;
    bool jogEnabled = false;
    bool pauseEnabled = false;
    bool paused = false;
    bool stopShows = false;
    // Back, Previous, primary, Pause or Resume, Next, Forward.
    std::array<int, 6> buttonWidths{};
};

FenkTopTransportPlan plannedTopTransport(const FenkTopTransportInput& input);

} // namespace fenk::qtquick
