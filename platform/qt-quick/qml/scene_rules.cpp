#include "platform/qt-quick/qml/scene_rules.h"

#include "platform/qt-quick/assist_row_plans.h"
#include "platform/qt-quick/startup_scene_plans.h"

#include <QVariantList>

namespace fenk::qtquick {

namespace {

QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

FenkSceneRules::FenkSceneRules(QObject* parent) : QObject(parent) {}

QVariantMap FenkSceneRules::assistBarCycle(const QString& mode) const
{
    const FenkAssistBarCycle cycle = plannedAssistBarCycle(mode.toStdString());
    return {{QStringLiteral("mode"), qText(cycle.mode)},
            {QStringLiteral("functionKeyHotbarVisible"), cycle.functionKeyHotbarVisible}};
}

QString FenkSceneRules::assistBarModeInStep(const QString& mode, bool functionKeyHotbarVisible) const
{
    const std::string current = mode.toStdString();
    return qText(plannedAssistBarModeInStep(current, functionKeyHotbarVisible));
}

double FenkSceneRules::tonightHostHeight(bool tonightBarVisible, int upcomingSlotCount, double barImplicitHeight) const
{
    return plannedTonightHostHeight(tonightBarVisible, upcomingSlotCount, barImplicitHeight);
}

bool FenkSceneRules::tonightDisplayActive(double hostHeight, bool tonightBarVisible) const
{
    return plannedTonightDisplayActive(hostHeight, tonightBarVisible);
}

QVariantMap FenkSceneRules::tonightBarMotion(bool displayActive, bool entranceReady, double barHeight) const
{
    const FenkTonightBarMotion motion = plannedTonightBarMotion(displayActive, entranceReady, barHeight);
    return {{QStringLiteral("slideOffset"), motion.slideOffset}, {QStringLiteral("opacity"), motion.opacity}};
}

QString FenkSceneRules::nextAdText(const QString& firstSlotTime) const
{
    return qText(plannedNextAdText(firstSlotTime.toStdString()));
}

double FenkSceneRules::hotbarKeyWidth(double scrollerWidth, int rowCount) const
{
    return plannedHotbarKeyWidth(scrollerWidth, rowCount);
}

double FenkSceneRules::hotbarHeight(bool hotkeyBarVisible, double rowImplicitHeight) const
{
    return plannedHotbarHeight(hotkeyBarVisible, rowImplicitHeight);
}

QVariantMap FenkSceneRules::appMeter(double mainPeak, double deckAPeak, double deckBPeak, double effectiveMusicVolume,
                                     double appVolume, double fillerVolume, double deckAGain, double deckBGain,
                                     const QString& accentColor) const
{
    const FenkAppMeterPlan plan = plannedAppMeter(
        {mainPeak, deckAPeak, deckBPeak, effectiveMusicVolume, appVolume, fillerVolume, deckAGain, deckBGain});
    const QString fill = plan.colour == FenkMeterColour::Red     ? QString::fromLatin1(kMeterRedColour)
                         : plan.colour == FenkMeterColour::Amber ? QString::fromLatin1(kMeterAmberColour)
                                                                 : accentColor;
    return {{QStringLiteral("mainPeak"), plan.mainPeak},   {QStringLiteral("deckAPeak"), plan.deckAPeak},
            {QStringLiteral("deckBPeak"), plan.deckBPeak}, {QStringLiteral("appPeak"), plan.appPeak},
            {QStringLiteral("level"), plan.level},         {QStringLiteral("fillColor"), fill}};
}

double FenkSceneRules::appVolumeHandleX(double barWidth, double appVolume) const
{
    return plannedAppVolumeHandleX(barWidth, appVolume);
}

double FenkSceneRules::appVolumeAtPointer(double pointerX, double barWidth) const
{
    return plannedAppVolumeAtPointer(pointerX, barWidth);
}

int FenkSceneRules::wholePercent(double fraction) const
{
    return plannedWholePercent(fraction);
}

QString FenkSceneRules::rotationSummary(int singerCount, int songCount, const QString& durationText) const
{
    return qText(plannedRotationSummary(singerCount, songCount, durationText.toStdString()));
}

QVariantMap FenkSceneRules::topTransport(double positionMilliseconds, double durationMilliseconds,
                                         bool showRemainingTime, const QString& commandLabelMode,
                                         bool currentPathEmpty, const QString& playbackStatus) const
{
    const std::string mode = commandLabelMode.toStdString();
    const std::string status = playbackStatus.toStdString();
    const FenkTopTransportPlan plan = plannedTopTransport(
        {positionMilliseconds, durationMilliseconds, showRemainingTime, mode, currentPathEmpty, status});
    QVariantList widths;
    for (const int width : plan.buttonWidths)
        widths.append(width);
    return {{QStringLiteral("elapsedText"), qText(plan.elapsedText)},
            {QStringLiteral("rightText"), qText(plan.rightText)},
            {QStringLiteral("seekMaximum"), plan.seekMaximum},
            {QStringLiteral("seekEnabled"), plan.seekEnabled},
            {QStringLiteral("jogEnabled"), plan.jogEnabled},
            {QStringLiteral("pauseEnabled"), plan.pauseEnabled},
            {QStringLiteral("paused"), plan.paused},
            {QStringLiteral("stopShows"), plan.stopShows},
            {QStringLiteral("buttonWidths"), widths}};
}

int FenkSceneRules::animationDuration(const QString& animationMode, int quick, int subtle, int standard,
                                      int longer) const
{
    return plannedAnimationDuration(animationMode.toStdString(), quick, subtle, standard, longer);
}

QVariantMap FenkSceneRules::splashTimings(const QString& animationMode) const
{
    const FenkSplashTimings t = plannedSplashTimings(animationMode.toStdString());
    return {{QStringLiteral("animationEnabled"), t.animationEnabled},
            {QStringLiteral("holdMilliseconds"), t.holdMilliseconds},
            {QStringLiteral("fadeMilliseconds"), t.fadeMilliseconds},
            {QStringLiteral("finishMilliseconds"), t.finishMilliseconds},
            {QStringLiteral("hideDelayMilliseconds"), t.hideDelayMilliseconds}};
}

QVariantMap FenkSceneRules::splashPlacement(int screenVirtualX, int screenVirtualY, int screenWidth,
                                            int screenHeight) const
{
    const FenkSplashPlacement p = plannedSplashPlacement(screenVirtualX, screenVirtualY, screenWidth, screenHeight);
    return {{QStringLiteral("x"), p.x}, {QStringLiteral("y"), p.y}};
}

double FenkSceneRules::progressFill(double progress) const
{
    return normalizedProgress(progress);
}

} // namespace fenk::qtquick
