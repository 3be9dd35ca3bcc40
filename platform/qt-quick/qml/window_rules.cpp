#include "platform/qt-quick/qml/window_rules.h"

#include "platform/qt-quick/main_window_plans.h"

#include <QWindow>

namespace fenk::qtquick {

namespace {

std::string text(const QString& value)
{
    return value.toStdString();
}

QStringList stepNames(const std::vector<FenkWindowStep>& steps)
{
    QStringList names;
    for (const FenkWindowStep step : steps)
        names.append(QString::fromLatin1(windowStepName(step)));
    return names;
}

FenkWindowVisibility visibilityOf(int visibility)
{
    switch (static_cast<QWindow::Visibility>(visibility)) {
    case QWindow::Hidden: return FenkWindowVisibility::Hidden;
    case QWindow::Windowed: return FenkWindowVisibility::Windowed;
    case QWindow::Minimized: return FenkWindowVisibility::Minimized;
    case QWindow::Maximized: return FenkWindowVisibility::Maximized;
    case QWindow::FullScreen: return FenkWindowVisibility::FullScreen;
    case QWindow::AutomaticVisibility: return FenkWindowVisibility::Automatic;
    }
    return FenkWindowVisibility::Hidden;
}

FenkDialogKey dialogKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Escape: return FenkDialogKey::Escape;
    case Qt::Key_Tab: return FenkDialogKey::Tab;
    case Qt::Key_Backtab: return FenkDialogKey::Backtab;
    case Qt::Key_Return: return FenkDialogKey::Return;
    case Qt::Key_Enter: return FenkDialogKey::Enter;
    case Qt::Key_Space: return FenkDialogKey::Space;
    default: return FenkDialogKey::Other;
    }
}

QVariantMap dividerWrite(const FenkDividerWrite& write)
{
    QVariantMap map;
    if (write.singerFraction)
        map.insert(QStringLiteral("singerFraction"), *write.singerFraction);
    if (write.queueFraction)
        map.insert(QStringLiteral("queueFraction"), *write.queueFraction);
    return map;
}

} // namespace

FenkWindowRules::FenkWindowRules(QObject* parent) : QObject(parent) {}

QString FenkWindowRules::windowTitle(const QString& sessionDisplayName, const QString& profileName,
                                     const QString& venueName) const
{
    return QString::fromStdString(plannedWindowTitle(text(sessionDisplayName), text(profileName), text(venueName)));
}

QVariantMap FenkWindowRules::chromeVisibility(bool profileLoginVisible, bool operatorFullscreen,
                                              bool fullscreenMenuRevealed) const
{
    const FenkChromeVisibility plan =
        plannedChromeVisibility(profileLoginVisible, operatorFullscreen, fullscreenMenuRevealed);
    return {{QStringLiteral("customChromeVisible"), plan.customChromeVisible},
            {QStringLiteral("resizeHandlesVisible"), plan.resizeHandlesVisible}};
}

QVariantMap FenkWindowRules::titleBar(bool customChromeVisible, bool macChrome, double barWidth,
                                      double menuImplicitWidth, double menuImplicitHeight,
                                      double sessionTextHeight) const
{
    const FenkTitleBarPlan plan = plannedTitleBar({customChromeVisible, macChrome, barWidth, menuImplicitWidth,
                                                   menuImplicitHeight, sessionTextHeight});
    return {{QStringLiteral("compactMenus"), plan.compactMenus}, {QStringLiteral("height"), plan.height}};
}

bool FenkWindowRules::menuRevealed(bool revealed, double pointerY, double menuBarHeight, bool pointerOverMenu) const
{
    return plannedMenuReveal(revealed, pointerY, menuBarHeight, pointerOverMenu);
}

QStringList FenkWindowRules::startupSteps(bool functionKeyHotbarVisible, bool profileLoginVisible) const
{
    return stepNames(plannedStartupStep(functionKeyHotbarVisible, profileLoginVisible));
}

QStringList FenkWindowRules::openModeSteps(bool windowModeInitialized, const QString& storedMode,
                                           const QString& platform) const
{
    return stepNames(plannedOpenModeApplication(windowModeInitialized, text(storedMode), text(platform)));
}

QStringList FenkWindowRules::enterFullscreenSteps(const QString& platform) const
{
    return stepNames(plannedEnterOperatorFullscreen(text(platform)));
}

QStringList FenkWindowRules::leaveFullscreenSteps() const
{
    return stepNames(plannedLeaveOperatorFullscreen());
}

QString FenkWindowRules::toggledOpenMode(bool operatorFullscreen) const
{
    return QString::fromLatin1(plannedToggledOpenMode(operatorFullscreen));
}

QStringList FenkWindowRules::zoomSteps(bool maximizedNow) const
{
    return stepNames(plannedWindowZoom(maximizedNow));
}

QStringList FenkWindowRules::visibilitySteps(bool windowModeInitialized, bool restoringWindowMode,
                                             const QString& platform, int visibility, bool operatorFullscreen) const
{
    return stepNames(plannedVisibilityChange(windowModeInitialized, restoringWindowMode, text(platform),
                                             visibilityOf(visibility), operatorFullscreen));
}

QVariantMap FenkWindowRules::bringForward(bool windowModeInitialized, const QString& platform, bool windowVisible,
                                          bool minimized, bool operatorFullscreen, bool settingsDialogVisible,
                                          bool libraryDialogVisible, bool historyWindowShown,
                                          bool statisticsWindowShown) const
{
    const FenkBringForwardPlan plan = plannedBringForward({windowModeInitialized, text(platform), windowVisible,
                                                           minimized, operatorFullscreen, settingsDialogVisible,
                                                           libraryDialogVisible, historyWindowShown,
                                                           statisticsWindowShown});
    QString dialog;
    switch (plan.raisedDialog) {
    case FenkRaisedDialog::None: break;
    case FenkRaisedDialog::Settings: dialog = QStringLiteral("settings"); break;
    case FenkRaisedDialog::Library: dialog = QStringLiteral("library"); break;
    case FenkRaisedDialog::History: dialog = QStringLiteral("history"); break;
    case FenkRaisedDialog::Statistics: dialog = QStringLiteral("statistics"); break;
    }
    return {{QStringLiteral("steps"), stepNames(plan.steps)}, {QStringLiteral("raisedDialog"), dialog}};
}

QStringList FenkWindowRules::quitSteps(bool profileLoginVisible, bool quitProtectionEnabled, bool quitApproved,
                                       bool windowVisible, bool confirmationOpen) const
{
    QStringList names;
    for (const FenkQuitStep step : plannedQuitRequest(
             {profileLoginVisible, quitProtectionEnabled, quitApproved, windowVisible, confirmationOpen}))
        names.append(QString::fromLatin1(quitStepName(step)));
    return names;
}

QVariantMap FenkWindowRules::quitConfirmationKey(int key, int focusedButton) const
{
    const FenkQuitKeyPlan plan = plannedQuitConfirmationKey(dialogKeyOf(key), focusedButton);
    QString action;
    switch (plan.action) {
    case FenkQuitKeyPlan::Action::PassOn: action = QStringLiteral("pass"); break;
    case FenkQuitKeyPlan::Action::Reject: action = QStringLiteral("reject"); break;
    case FenkQuitKeyPlan::Action::Accept: action = QStringLiteral("accept"); break;
    case FenkQuitKeyPlan::Action::Focus: action = QStringLiteral("focus"); break;
    }
    return {{QStringLiteral("action"), action}, {QStringLiteral("index"), plan.focusIndex}};
}

QVariantMap FenkWindowRules::viewportMargins(double leftDrawerReserve, bool themeFrameVisible, double railWidth,
                                             double rightInset, double verticalInset, double customChromeHeight,
                                             double statusStripImplicitHeight) const
{
    const FenkViewportPlan plan = plannedViewportMargins({leftDrawerReserve, themeFrameVisible, railWidth, rightInset,
                                                          verticalInset, customChromeHeight,
                                                          statusStripImplicitHeight});
    return {{QStringLiteral("left"), plan.left},
            {QStringLiteral("right"), plan.right},
            {QStringLiteral("top"), plan.top},
            {QStringLiteral("bottom"), plan.bottom},
            {QStringLiteral("statusStripHeight"), plan.statusStripHeight},
            {QStringLiteral("statusStripBottom"), plan.statusStripBottom}};
}

QVariantMap FenkWindowRules::columnWidths(double width, double singerFraction, double queueFraction,
                                          double queueHeaderMinimumWidth) const
{
    const FenkColumnPlan plan = plannedColumnWidths({width, singerFraction, queueFraction, queueHeaderMinimumWidth});
    return {{QStringLiteral("availableWidth"), plan.availableWidth},
            {QStringLiteral("queueMinimumWidth"), plan.queueMinimumWidth},
            {QStringLiteral("minimumTotalWidth"), plan.minimumTotalWidth},
            {QStringLiteral("squeezed"), plan.squeezed},
            {QStringLiteral("singerWidth"), plan.singerWidth},
            {QStringLiteral("queueWidth"), plan.queueWidth},
            {QStringLiteral("playbackWidth"), plan.playbackWidth}};
}

QVariantMap FenkWindowRules::firstDividerMove(double availableWidth, double minimumTotalWidth,
                                              double queueMinimumWidth, double startingSingerFraction,
                                              double startingQueueFraction, double pressPosition,
                                              double pointerX) const
{
    return dividerWrite(plannedFirstDividerMove({availableWidth, minimumTotalWidth, queueMinimumWidth,
                                                 startingSingerFraction, startingQueueFraction, pressPosition,
                                                 pointerX}));
}

QVariantMap FenkWindowRules::secondDividerMove(double availableWidth, double minimumTotalWidth,
                                               double queueMinimumWidth, double startingSingerFraction,
                                               double startingQueueFraction, double pressPosition,
                                               double pointerX) const
{
    return dividerWrite(plannedSecondDividerMove({availableWidth, minimumTotalWidth, queueMinimumWidth,
                                                  startingSingerFraction, startingQueueFraction, pressPosition,
                                                  pointerX}));
}

QVariantMap FenkWindowRules::bandConstraints(double height, bool utilityRevealed, bool effectsFullscreen,
                                             double utilityCollapsedHeight, double bandHeight) const
{
    const FenkBandPlan plan =
        plannedBandConstraints({height, utilityRevealed, effectsFullscreen, utilityCollapsedHeight, bandHeight});
    return {{QStringLiteral("bandFillsHeight"), plan.bandFillsHeight},
            {QStringLiteral("bandMinimum"), plan.bandMinimum},
            {QStringLiteral("bandPreferred"), plan.bandPreferred},
            {QStringLiteral("bandMaximum"), plan.bandMaximum},
            {QStringLiteral("utilityMinimum"), plan.utilityMinimum},
            {QStringLiteral("utilityPreferred"), plan.utilityPreferred},
            {QStringLiteral("utilityMaximum"), plan.utilityMaximum}};
}

QVariantMap FenkWindowRules::playbackStack(double height, bool karaokeRevealed, double karaokeImplicitHeight,
                                           bool fillerRevealed, double fillerImplicitHeight) const
{
    const FenkPlaybackStackPlan plan =
        plannedPlaybackStack({height, karaokeRevealed, karaokeImplicitHeight, fillerRevealed, fillerImplicitHeight});
    return {{QStringLiteral("karaokeMinimum"), plan.karaokeMinimum},
            {QStringLiteral("musicMinimum"), plan.musicMinimum},
            {QStringLiteral("revealedWeight"), plan.revealedWeight},
            {QStringLiteral("karaokeHeight"), plan.karaokeHeight},
            {QStringLiteral("fillerHeight"), plan.fillerHeight}};
}

double FenkWindowRules::playbackPanelHeight(double stackHeight, double karaokeMinimum, double musicMinimum,
                                            double revealedWeight, bool revealed, double weight,
                                            double minimum) const
{
    FenkPlaybackStackPlan stack;
    stack.karaokeMinimum = karaokeMinimum;
    stack.musicMinimum = musicMinimum;
    stack.revealedWeight = revealedWeight;
    return plannedPlaybackPanelHeight(stack, stackHeight, revealed, weight, minimum);
}

QVariantMap FenkWindowRules::transportSync(const QString& status, const QString& lastRequestedState, bool reachedEnd,
                                           bool currentPathEmpty, int playerState) const
{
    const FenkPlayerState state = playerState == 1 ? FenkPlayerState::Playing
                                : playerState == 2 ? FenkPlayerState::Paused
                                                   : FenkPlayerState::Stopped;
    const FenkTransportSyncPlan plan =
        plannedTransportSync({text(status), text(lastRequestedState), reachedEnd, currentPathEmpty, state});
    QString action;
    switch (plan.action) {
    case FenkTransportSyncPlan::Action::None: action = QStringLiteral("none"); break;
    case FenkTransportSyncPlan::Action::Stop: action = QStringLiteral("stop"); break;
    case FenkTransportSyncPlan::Action::Play: action = QStringLiteral("play"); break;
    case FenkTransportSyncPlan::Action::Pause: action = QStringLiteral("pause"); break;
    }
    return {{QStringLiteral("action"), action},
            {QStringLiteral("reachedEnd"), plan.reachedEnd},
            {QStringLiteral("lastRequestedState"), QString::fromStdString(plan.lastRequestedState)}};
}

bool FenkWindowRules::endOfMediaFinishes(const QString& status) const
{
    return plannedEndOfMediaFinishes(text(status));
}

QVariantMap FenkWindowRules::embeddedTracks(bool cdgPathEmpty, bool lyricCuesEmpty, int videoTrackCount,
                                            int subtitleTrackCount) const
{
    const FenkTrackChoice choice =
        plannedEmbeddedTracks(cdgPathEmpty, lyricCuesEmpty, videoTrackCount, subtitleTrackCount);
    return {{QStringLiteral("videoTrack"), choice.videoTrack}, {QStringLiteral("subtitleTrack"), choice.subtitleTrack}};
}

QVariant FenkWindowRules::recoveryPosition(double pendingMilliseconds, bool seekable, bool mediaLoaded,
                                           double durationMilliseconds) const
{
    const std::optional<double> target =
        plannedRecoveryPosition(pendingMilliseconds, seekable, mediaLoaded, durationMilliseconds);
    return target ? QVariant(*target) : QVariant();
}

int FenkWindowRules::routeVolumeGlideMilliseconds(bool crossfadeEnabled, const QString& status) const
{
    return plannedRouteVolumeGlideMilliseconds(crossfadeEnabled, text(status));
}

bool FenkWindowRules::presentationAdvancing(bool playing, bool buffered, double pendingRecoveryMilliseconds,
                                            bool reachedEnd) const
{
    return plannedPresentationAdvancing(playing, buffered, pendingRecoveryMilliseconds, reachedEnd);
}

bool FenkWindowRules::progressMovesClock(bool uiSmokeMode, bool playerPlaying) const
{
    return plannedProgressMovesClock(uiSmokeMode, playerPlaying);
}

QVariantMap FenkWindowRules::focusRestore(bool operatorDialogOpen, bool restorePending) const
{
    const FenkFocusRestorePlan plan = plannedFocusRestore(operatorDialogOpen, restorePending);
    return {{QStringLiteral("pending"), plan.pending}, {QStringLiteral("restore"), plan.restore}};
}

QVariantMap FenkWindowRules::soundboardAttach(bool uiSmokeMode, const QString& requestedUrl,
                                              const QString& loadedUrl, bool deviceReady, bool playerEnded) const
{
    const FenkSoundboardAttachPlan plan =
        plannedSoundboardAttach(uiSmokeMode, text(requestedUrl), text(loadedUrl), deviceReady, playerEnded);
    QString action;
    switch (plan.action) {
    case FenkSoundboardAttachPlan::Action::Keep: action = QStringLiteral("keep"); break;
    case FenkSoundboardAttachPlan::Action::Detach: action = QStringLiteral("detach"); break;
    case FenkSoundboardAttachPlan::Action::HoldEnded: action = QStringLiteral("holdEnded"); break;
    case FenkSoundboardAttachPlan::Action::Attach: action = QStringLiteral("attach"); break;
    }
    return {{QStringLiteral("action"), action}, {QStringLiteral("loadedUrl"), QString::fromStdString(plan.loadedUrl)}};
}

} // namespace fenk::qtquick
