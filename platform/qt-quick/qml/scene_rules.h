#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace fenk::qtquick {

// The rules of the workspace bars (assist row, status strip, top transport)
// and of the start-up splash for QML: each call hands its inputs to one pure
// plan and returns it as plain values. Stateless; GUI thread.
class FenkSceneRules : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FenkSceneRules)
    QML_SINGLETON

public:
    explicit FenkSceneRules(QObject* parent = nullptr);

    // {mode, functionKeyHotbarVisible}
    Q_INVOKABLE QVariantMap assistBarCycle(const QString& mode) const;
    Q_INVOKABLE QString assistBarModeInStep(const QString& mode, bool functionKeyHotbarVisible) const;
    Q_INVOKABLE double tonightHostHeight(bool tonightBarVisible, int upcomingSlotCount,
                                         double barImplicitHeight) const;
    Q_INVOKABLE bool tonightDisplayActive(double hostHeight, bool tonightBarVisible) const;
    // {slideOffset, opacity}
    Q_INVOKABLE QVariantMap tonightBarMotion(bool displayActive, bool entranceReady, double barHeight) const;
    Q_INVOKABLE QString nextAdText(const QString& firstSlotTime) const;
    Q_INVOKABLE double hotbarKeyWidth(double scrollerWidth, int rowCount) const;
    Q_INVOKABLE double hotbarHeight(bool hotkeyBarVisible, double rowImplicitHeight) const;

    // {mainPeak, deckAPeak, deckBPeak, appPeak, level, fillColor}; the fill
    // colour is `accentColor` below the amber step.
    Q_INVOKABLE QVariantMap appMeter(double mainPeak, double deckAPeak, double deckBPeak, double effectiveMusicVolume,
                                     double appVolume, double fillerVolume, double deckAGain, double deckBGain,
                                     const QString& accentColor) const;
    Q_INVOKABLE double appVolumeHandleX(double barWidth, double appVolume) const;
    Q_INVOKABLE double appVolumeAtPointer(double pointerX, double barWidth) const;
    Q_INVOKABLE int wholePercent(double fraction) const;
    Q_INVOKABLE QString rotationSummary(int singerCount, int songCount, const QString& durationText) const;

    // {elapsedText, rightText, seekMaximum, seekEnabled, jogEnabled,
    //  pauseEnabled, paused, stopShows, buttonWidths}
    Q_INVOKABLE QVariantMap topTransport(double positionMilliseconds, double durationMilliseconds,
                                         bool showRemainingTime, const QString& commandLabelMode,
                                         bool currentPathEmpty, const QString& playbackStatus) const;

    Q_INVOKABLE int animationDuration(const QString& animationMode, int quick, int subtle, int standard,
                                      int longer) const;
    // {animationEnabled, holdMilliseconds, fadeMilliseconds,
    //  finishMilliseconds, hideDelayMilliseconds}
    Q_INVOKABLE QVariantMap splashTimings(const QString& animationMode) const;
    // {x, y}
    Q_INVOKABLE QVariantMap splashPlacement(int screenVirtualX, int screenVirtualY, int screenWidth,
                                            int screenHeight) const;
    Q_INVOKABLE double progressFill(double progress) const;
};

} // namespace fenk::qtquick
