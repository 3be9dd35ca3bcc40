#include "platform/qt-quick/assist_row_plans.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fenk::qtquick {

FenkAssistBarCycle plannedAssistBarCycle(std::string_view mode)
{
    if (mode == "tonight")
        return {"hotkeys", true};
    if (mode == "hotkeys")
        return {"hidden", false};
    return {"tonight", false};
}

std::string_view plannedAssistBarModeInStep(std::string_view mode, bool functionKeyHotbarVisible)
{
    if (functionKeyHotbarVisible && mode != "hotkeys")
        return "hotkeys";
    if (!functionKeyHotbarVisible && mode == "hotkeys")
        return "hidden";
    return mode;
}

double plannedTonightHostHeight(bool tonightBarVisible, int upcomingSlotCount, double barImplicitHeight)
{
    return tonightBarVisible && upcomingSlotCount > 0 ? barImplicitHeight : 0;
}

bool plannedTonightDisplayActive(double hostHeight, bool tonightBarVisible)
{
    return hostHeight > 1 && tonightBarVisible;
}

FenkTonightBarMotion plannedTonightBarMotion(bool displayActive, bool entranceReady, double barHeight)
{
    if (displayActive && entranceReady)
        return {0, 1};
    return {-(barHeight + 6), 0};
}

std::string plannedNextAdText(std::string_view firstSlotTime)
{
    return std::string("Next Ad \u00b7 ").append(firstSlotTime);
}

double plannedHotbarKeyWidth(double scrollerWidth, int rowCount)
{
    const int count = std::max(1, rowCount);
    return std::max(kHotbarKeyMinimumWidth, (scrollerWidth - kHotbarKeySpacing * (count - 1)) / count);
}

double plannedHotbarHeight(bool hotkeyBarVisible, double rowImplicitHeight)
{
    return hotkeyBarVisible ? std::max(34.0, rowImplicitHeight + 8) : 0;
}

FenkAppMeterPlan plannedAppMeter(const FenkAppMeterInput& input)
{
    FenkAppMeterPlan plan;
    plan.mainPeak = input.mainPeak * input.effectiveMusicVolume;
    plan.deckAPeak = input.deckAPeak * input.appVolume * input.fillerVolume * input.deckAGain;
    plan.deckBPeak = input.deckBPeak * input.appVolume * input.fillerVolume * input.deckBGain;
    plan.appPeak = std::max({plan.mainPeak, plan.deckAPeak, plan.deckBPeak});
    // Also catches a NaN peak: no comparison with it holds.
    if (!(plan.appPeak > kMeterFloorAmplitude))
        return plan;
    plan.level = std::clamp((20 * std::log10(plan.appPeak) + 60) / 60, 0.0, 1.0);
    plan.colour = plan.level > 0.9 ? FenkMeterColour::Red
                  : plan.level > 0.72 ? FenkMeterColour::Amber
                                      : FenkMeterColour::Accent;
    return plan;
}

double plannedAppVolumeHandleX(double barWidth, double appVolume)
{
    const double far = std::max(0.0, barWidth - kAppVolumeHandleWidth);
    return std::clamp(barWidth * appVolume - kAppVolumeHandleWidth / 2, 0.0, far);
}

double plannedAppVolumeAtPointer(double pointerX, double barWidth)
{
    const double volume = pointerX / std::max(1.0, barWidth);
    return std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
}

int plannedWholePercent(double fraction)
{
    return static_cast<int>(std::floor(fraction * 100 + 0.5));
}

std::string plannedRotationSummary(int singerCount, int songCount, std::string_view durationText)
{
    return std::to_string(singerCount)
        .append(" singers  ")
        .append(std::to_string(songCount))
        .append(" songs  ")
        .append(durationText);
}

namespace {

// Formatted in one step: a "-" prepended to a returned string trips a false
// overlap warning of g++ 12 at -O3.
std::string timeLabelText(const char* prefix, double milliseconds)
{
    const double wholeSeconds = std::isnan(milliseconds) ? 0 : std::max(0.0, std::floor(milliseconds / 1000));
    const auto total = static_cast<long long>(wholeSeconds);
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld:%02lld", prefix, total / 60, total % 60);
    return text;
}

} // namespace

std::string plannedTimeLabel(double milliseconds)
{
    return timeLabelText("", milliseconds);
}

FenkTopTransportPlan plannedTopTransport(const FenkTopTransportInput& input)
{
    FenkTopTransportPlan plan;
    plan.elapsedText = plannedTimeLabel(input.positionMilliseconds);
    plan.rightText = input.showRemainingTime
                         ? timeLabelText("-", std::max(0.0, input.durationMilliseconds - input.positionMilliseconds))
                         : plannedTimeLabel(input.durationMilliseconds);
    plan.seekMaximum = std::max(1.0, input.durationMilliseconds);
    plan.seekEnabled = input.durationMilliseconds > 0;
    plan.jogEnabled = !input.currentPathEmpty;
    plan.paused = input.playbackStatus == "paused";
    plan.stopShows = input.playbackStatus == "playing" || plan.paused;
    plan.pauseEnabled = plan.stopShows;
    if (input.commandLabelMode == "icon")
        plan.buttonWidths = {42, 36, 42, 42, 36, 42};
    else
        plan.buttonWidths = {82, 82, 90, 82, 70, 104};
    return plan;
}

} // namespace fenk::qtquick
