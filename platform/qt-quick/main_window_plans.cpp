#include "platform/qt-quick/main_window_plans.h"

#include <algorithm>
#include <cmath>

namespace fenk::qtquick {

namespace {

// A size that arrives undefined (a binding not settled yet) counts as 0, so
// no layout result can become undefined with it.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

bool isWindows(std::string_view platform)
{
    return platform == "windows";
}

void append(std::vector<FenkWindowStep>& steps, const std::vector<FenkWindowStep>& more)
{
    steps.insert(steps.end(), more.begin(), more.end());
}

} // namespace

std::string plannedWindowTitle(std::string_view sessionDisplayName, std::string_view profileName,
                               std::string_view venueName)
{
    std::string title = "Fenk";
    if (!sessionDisplayName.empty())
        return title.append(" - ").append(sessionDisplayName);
    if (!profileName.empty())
        title.append(" - ").append(profileName);
    if (!venueName.empty())
        title.append(" - ").append(venueName);
    return title;
}

FenkChromeVisibility plannedChromeVisibility(bool profileLoginVisible, bool operatorFullscreen,
                                             bool fullscreenMenuRevealed)
{
    return {
        .customChromeVisible = !profileLoginVisible && (!operatorFullscreen || fullscreenMenuRevealed),
        .resizeHandlesVisible = !operatorFullscreen && !profileLoginVisible,
    };
}

FenkTitleBarPlan plannedTitleBar(const FenkTitleBarInput& input)
{
    FenkTitleBarPlan plan;
    const double menuWidth = finiteOrZero(input.menuImplicitWidth);
    const double menuHeight = std::max(0.0, finiteOrZero(input.menuImplicitHeight));
    plan.compactMenus = !input.macChrome
        && finiteOrZero(input.barWidth) < menuWidth + kTitleWindowControlsWidth + kTitleSessionReserve;
    if (!input.customChromeVisible)
        return plan;
    double height = std::max(36.0, finiteOrZero(input.sessionTextHeight) + 12.0);
    if (!input.macChrome)
        height = std::max(height, menuHeight);
    if (plan.compactMenus)
        height += menuHeight;
    plan.height = static_cast<int>(std::floor(height));
    return plan;
}

bool plannedMenuReveal(bool revealed, double pointerY, double menuBarHeight, bool pointerOverMenu)
{
    if (pointerY <= 2)
        return true;
    if (revealed && pointerY > menuBarHeight + 8 && !pointerOverMenu)
        return false;
    return revealed;
}

std::string_view windowStepName(FenkWindowStep step)
{
    switch (step) {
    case FenkWindowStep::SetAssistHotkeys: return "setAssistHotkeys";
    case FenkWindowStep::MarkModeInitialized: return "markModeInitialized";
    case FenkWindowStep::ApplyOpenMode: return "applyOpenMode";
    case FenkWindowStep::ActivateProfileGate: return "activateProfileGate";
    case FenkWindowStep::BeginRestoring: return "beginRestoring";
    case FenkWindowStep::EndRestoring: return "endRestoring";
    case FenkWindowStep::SetOperatorFullscreen: return "setOperatorFullscreen";
    case FenkWindowStep::ClearOperatorFullscreen: return "clearOperatorFullscreen";
    case FenkWindowStep::ClearMenuReveal: return "clearMenuReveal";
    case FenkWindowStep::ShowFullScreen: return "showFullScreen";
    case FenkWindowStep::ShowMaximized: return "showMaximized";
    case FenkWindowStep::ShowNormal: return "showNormal";
    case FenkWindowStep::Show: return "show";
    case FenkWindowStep::DeferBorderlessGeometry: return "deferBorderlessGeometry";
    case FenkWindowStep::WriteModeFullscreen: return "writeModeFullscreen";
    case FenkWindowStep::WriteModeMaximized: return "writeModeMaximized";
    case FenkWindowStep::Raise: return "raise";
    case FenkWindowStep::RequestActivate: return "requestActivate";
    }
    return "";
}

std::vector<FenkWindowStep> plannedStartupStep(bool functionKeyHotbarVisible, bool profileLoginVisible)
{
    std::vector<FenkWindowStep> steps;
    if (functionKeyHotbarVisible)
        steps.push_back(FenkWindowStep::SetAssistHotkeys);
    steps.push_back(FenkWindowStep::MarkModeInitialized);
    steps.push_back(FenkWindowStep::ApplyOpenMode);
    if (profileLoginVisible)
        steps.push_back(FenkWindowStep::ActivateProfileGate);
    return steps;
}

std::vector<FenkWindowStep> plannedOpenModeApplication(bool windowModeInitialized, std::string_view storedMode,
                                                       std::string_view platform)
{
    if (!windowModeInitialized)
        return {};
    std::vector<FenkWindowStep> steps{FenkWindowStep::BeginRestoring};
    append(steps, storedMode == kOpenModeFullscreen ? plannedEnterOperatorFullscreen(platform)
                                                    : plannedLeaveOperatorFullscreen());
    steps.push_back(FenkWindowStep::EndRestoring);
    return steps;
}

std::vector<FenkWindowStep> plannedEnterOperatorFullscreen(std::string_view platform)
{
    return {FenkWindowStep::SetOperatorFullscreen, FenkWindowStep::ClearMenuReveal,
            isWindows(platform) ? FenkWindowStep::DeferBorderlessGeometry : FenkWindowStep::ShowFullScreen};
}

std::vector<FenkWindowStep> plannedLeaveOperatorFullscreen()
{
    return {FenkWindowStep::ClearOperatorFullscreen, FenkWindowStep::ClearMenuReveal, FenkWindowStep::ShowMaximized};
}

std::string_view plannedToggledOpenMode(bool operatorFullscreen)
{
    return operatorFullscreen ? kOpenModeMaximized : kOpenModeFullscreen;
}

std::vector<FenkWindowStep> plannedWindowZoom(bool maximizedNow)
{
    // The write comes first: leaving operator fullscreen through the change
    // signal maximizes, and the zoom's own show follows it.
    return {FenkWindowStep::WriteModeMaximized, FenkWindowStep::ClearOperatorFullscreen,
            maximizedNow ? FenkWindowStep::ShowNormal : FenkWindowStep::ShowMaximized};
}

std::vector<FenkWindowStep> plannedVisibilityChange(bool windowModeInitialized, bool restoringWindowMode,
                                                    std::string_view platform, FenkWindowVisibility visibility,
                                                    bool operatorFullscreen)
{
    if (!windowModeInitialized || restoringWindowMode || isWindows(platform))
        return {};
    if (visibility == FenkWindowVisibility::FullScreen)
        return {FenkWindowStep::SetOperatorFullscreen, FenkWindowStep::WriteModeFullscreen};
    if ((visibility == FenkWindowVisibility::Windowed || visibility == FenkWindowVisibility::Maximized)
        && operatorFullscreen)
        return {FenkWindowStep::ClearOperatorFullscreen, FenkWindowStep::WriteModeMaximized};
    return {};
}

FenkBringForwardPlan plannedBringForward(const FenkBringForwardInput& input)
{
    FenkBringForwardPlan plan;
    if (!input.windowModeInitialized)
        return plan;
    if (!input.windowVisible)
        plan.steps.push_back(FenkWindowStep::Show);
    if (input.minimized) {
        // On Windows nothing would end operator fullscreen after a maximize
        // (the visibility handler is off there), leaving a maximized window
        // without its title bar; applying the stored mode again brings the
        // borderless fullscreen back instead.
        plan.steps.push_back(isWindows(input.platform) && input.operatorFullscreen ? FenkWindowStep::ApplyOpenMode
                                                                                   : FenkWindowStep::ShowMaximized);
    }
    plan.steps.push_back(FenkWindowStep::Raise);
    plan.steps.push_back(FenkWindowStep::RequestActivate);
    if (input.settingsDialogVisible)
        plan.raisedDialog = FenkRaisedDialog::Settings;
    else if (input.libraryDialogVisible)
        plan.raisedDialog = FenkRaisedDialog::Library;
    else if (input.historyWindowShown)
        plan.raisedDialog = FenkRaisedDialog::History;
    else if (input.statisticsWindowShown)
        plan.raisedDialog = FenkRaisedDialog::Statistics;
    return plan;
}

std::string_view quitStepName(FenkQuitStep step)
{
    switch (step) {
    case FenkQuitStep::ActivateProfileGate: return "activateProfileGate";
    case FenkQuitStep::ShowWindow: return "showWindow";
    case FenkQuitStep::RaiseWindow: return "raiseWindow";
    case FenkQuitStep::ActivateWindow: return "activateWindow";
    case FenkQuitStep::OpenConfirmation: return "openConfirmation";
    case FenkQuitStep::EmitQuitAccepted: return "emitQuitAccepted";
    }
    return "";
}

std::vector<FenkQuitStep> plannedQuitRequest(const FenkQuitRequestInput& input)
{
    if (input.profileLoginVisible)
        return {FenkQuitStep::ActivateProfileGate};
    if (!input.quitProtectionEnabled || input.quitApproved)
        return {FenkQuitStep::EmitQuitAccepted};
    std::vector<FenkQuitStep> steps;
    if (!input.windowVisible)
        steps.push_back(FenkQuitStep::ShowWindow);
    steps.push_back(FenkQuitStep::RaiseWindow);
    steps.push_back(FenkQuitStep::ActivateWindow);
    if (!input.confirmationOpen)
        steps.push_back(FenkQuitStep::OpenConfirmation);
    return steps;
}

FenkApplicationQuit plannedApplicationQuitEvent(bool rootExists, bool updateRestartUnderWay, bool profileGateUp)
{
    if (!rootExists)
        return FenkApplicationQuit::PassOn;
    if (updateRestartUnderWay || profileGateUp)
        return FenkApplicationQuit::FinishQuit;
    return FenkApplicationQuit::InvokeRequestQuit;
}

FenkQuitKeyPlan plannedQuitConfirmationKey(FenkDialogKey key, int focusedButton)
{
    switch (key) {
    case FenkDialogKey::Escape:
        return {FenkQuitKeyPlan::Action::Reject, focusedButton};
    case FenkDialogKey::Tab:
    case FenkDialogKey::Backtab:
        return {FenkQuitKeyPlan::Action::Focus, focusedButton == 0 ? 1 : 0};
    case FenkDialogKey::Return:
    case FenkDialogKey::Enter:
    case FenkDialogKey::Space:
        return {focusedButton == 1 ? FenkQuitKeyPlan::Action::Accept : FenkQuitKeyPlan::Action::Reject, focusedButton};
    case FenkDialogKey::Other:
        break;
    }
    return {FenkQuitKeyPlan::Action::PassOn, focusedButton};
}

FenkViewportPlan plannedViewportMargins(const FenkViewportInput& input)
{
    const double frame = input.themeFrameVisible ? 1.0 : 0.0;
    const double chrome = std::max(0.0, finiteOrZero(input.customChromeHeight));
    const double vertical = frame * std::max(0.0, finiteOrZero(input.verticalInset));
    FenkViewportPlan plan;
    plan.statusStripHeight = std::max(kStatusStripLeastHeight, finiteOrZero(input.statusStripImplicitHeight));
    plan.statusStripBottom = kColumnPadding + vertical;
    plan.left = std::max(0.0, finiteOrZero(input.leftDrawerReserve)) + kColumnPadding
        + frame * std::max(0.0, finiteOrZero(input.railWidth));
    plan.right = kColumnPadding + frame * std::max(0.0, finiteOrZero(input.rightInset));
    plan.top = kColumnPadding + chrome + (chrome > 0 ? kLayoutGrid : 0.0) + vertical;
    plan.bottom = kColumnPadding + vertical + plan.statusStripHeight + kWorkspaceGapBefore;
    return plan;
}

FenkColumnPlan plannedColumnWidths(const FenkColumnInput& input)
{
    FenkColumnPlan plan;
    plan.availableWidth = std::max(1.0, finiteOrZero(input.width) - 2 * kLayoutGrid);
    plan.queueMinimumWidth = std::max(kQueueColumnMinWidth, finiteOrZero(input.queueHeaderMinimumWidth));
    plan.minimumTotalWidth = kSingerColumnMinWidth + plan.queueMinimumWidth + kPlaybackColumnMinWidth;
    const double a = plan.availableWidth;
    plan.squeezed = a <= plan.minimumTotalWidth;
    if (plan.squeezed) {
        plan.singerWidth = kSingerColumnMinWidth * a / plan.minimumTotalWidth;
        plan.queueWidth = plan.queueMinimumWidth * a / plan.minimumTotalWidth;
    } else {
        plan.singerWidth = std::min(std::max(a * finiteOrZero(input.singerFraction), kSingerColumnMinWidth),
                                    a - plan.queueMinimumWidth - kPlaybackColumnMinWidth);
        plan.queueWidth = std::min(std::max(a * finiteOrZero(input.queueFraction), plan.queueMinimumWidth),
                                   a - plan.singerWidth - kPlaybackColumnMinWidth);
    }
    plan.playbackWidth = std::max(1.0, a - plan.singerWidth - plan.queueWidth);
    return plan;
}

FenkDividerWrite plannedFirstDividerMove(const FenkDividerDrag& drag)
{
    const double a = std::max(1.0, finiteOrZero(drag.availableWidth));
    if (a <= drag.minimumTotalWidth)
        return {};
    const double combined = drag.startingSingerFraction + drag.startingQueueFraction;
    const double minimumSinger = kSingerColumnMinWidth / a;
    const double minimumQueue = drag.queueMinimumWidth / a;
    const double proposed =
        std::max(minimumSinger, std::min(combined - minimumQueue, drag.startingSingerFraction
                                                                      + (drag.pointerX - drag.pressPosition) / a));
    return {proposed, combined - proposed};
}

FenkDividerWrite plannedSecondDividerMove(const FenkDividerDrag& drag)
{
    const double a = std::max(1.0, finiteOrZero(drag.availableWidth));
    if (a <= drag.minimumTotalWidth)
        return {};
    const double minimumQueue = drag.queueMinimumWidth / a;
    const double minimumPlayback = kPlaybackColumnMinWidth / a;
    const double maximumQueue = std::max(minimumQueue, 1.0 - drag.startingSingerFraction - minimumPlayback);
    const double queue = std::max(
        minimumQueue, std::min(maximumQueue, drag.startingQueueFraction + (drag.pointerX - drag.pressPosition) / a));
    return {std::nullopt, queue};
}

FenkBandPlan plannedBandConstraints(const FenkBandInput& input)
{
    const double h = std::max(0.0, finiteOrZero(input.height));
    FenkBandPlan plan;
    if (!input.utilityRevealed) {
        const double collapsed = std::max(0.0, finiteOrZero(input.utilityCollapsedHeight));
        plan.bandFillsHeight = true;
        plan.bandMaximum = std::max(0.0, h - kLayoutGrid - collapsed);
        plan.utilityMinimum = plan.utilityPreferred = plan.utilityMaximum = collapsed;
        return plan;
    }
    if (input.effectsFullscreen) {
        plan.bandFillsHeight = true;
        plan.utilityMinimum = plan.utilityPreferred = plan.utilityMaximum = std::max(260.0, h - kLayoutGrid);
        return plan;
    }
    plan.bandPreferred = plan.bandMaximum = 0.66 * h;
    plan.utilityMinimum = 170;
    plan.utilityPreferred = std::max(190.0, 0.34 * h);
    plan.utilityMaximum = std::max(0.0, h - std::max(0.0, finiteOrZero(input.bandHeight)) - kLayoutGrid);
    return plan;
}

FenkPlaybackStackPlan plannedPlaybackStack(const FenkPlaybackStackInput& input)
{
    FenkPlaybackStackPlan plan;
    if (input.karaokeRevealed)
        plan.karaokeMinimum = std::max(kPlaybackCollapsedHeight, finiteOrZero(input.karaokeImplicitHeight));
    if (input.fillerRevealed)
        plan.musicMinimum = std::max(kPlaybackCollapsedHeight, finiteOrZero(input.fillerImplicitHeight));
    plan.revealedWeight =
        (input.karaokeRevealed ? kPlaybackKaraokeWeight : 0.0) + (input.fillerRevealed ? kPlaybackFillerWeight : 0.0);
    plan.karaokeHeight =
        plannedPlaybackPanelHeight(plan, input.height, input.karaokeRevealed, kPlaybackKaraokeWeight, plan.karaokeMinimum);
    plan.fillerHeight =
        plannedPlaybackPanelHeight(plan, input.height, input.fillerRevealed, kPlaybackFillerWeight, plan.musicMinimum);
    return plan;
}

double plannedPlaybackPanelHeight(const FenkPlaybackStackPlan& stack, double stackHeight, bool revealed,
                                  double weight, double minimum)
{
    const double available = std::max(0.0, finiteOrZero(stackHeight) - kLayoutGrid);
    const double total = stack.karaokeMinimum + stack.musicMinimum;
    if (total > available)
        return available * minimum / std::max(1.0, total);
    if (!revealed || stack.revealedWeight <= 0)
        return minimum;
    return minimum + (available - total) * weight / stack.revealedWeight;
}

FenkTransportSyncPlan plannedTransportSync(const FenkTransportSyncInput& input)
{
    FenkTransportSyncPlan plan;
    plan.reachedEnd = input.reachedEnd;
    if (input.status == "playing" && input.lastRequestedState != "playing")
        plan.reachedEnd = false;
    plan.lastRequestedState = input.status;
    if (input.currentPathEmpty || input.status == "stopped") {
        if (input.playerState != FenkPlayerState::Stopped)
            plan.action = FenkTransportSyncPlan::Action::Stop;
    } else if (input.status == "playing") {
        if (!plan.reachedEnd && input.playerState != FenkPlayerState::Playing)
            plan.action = FenkTransportSyncPlan::Action::Play;
    } else if (input.status == "paused") {
        if (input.playerState != FenkPlayerState::Paused)
            plan.action = FenkTransportSyncPlan::Action::Pause;
    }
    return plan;
}

bool plannedEndOfMediaFinishes(std::string_view status)
{
    return status == "playing";
}

FenkTrackChoice plannedEmbeddedTracks(bool cdgPathEmpty, bool lyricCuesEmpty, int videoTrackCount,
                                      int subtitleTrackCount)
{
    return {
        .videoTrack = cdgPathEmpty && videoTrackCount > 0 ? 0 : -1,
        .subtitleTrack = cdgPathEmpty && lyricCuesEmpty && subtitleTrackCount > 0 ? 0 : -1,
    };
}

std::optional<double> plannedRecoveryPosition(double pendingMilliseconds, bool seekable, bool mediaLoaded,
                                              double durationMilliseconds)
{
    if (!(pendingMilliseconds > 0) || !seekable || !mediaLoaded)
        return std::nullopt;
    return durationMilliseconds > 0 ? std::min(pendingMilliseconds, durationMilliseconds) : pendingMilliseconds;
}

int plannedRouteVolumeGlideMilliseconds(bool crossfadeEnabled, std::string_view status)
{
    return crossfadeEnabled && status == "playing" ? 100 : 0;
}

bool plannedPresentationAdvancing(bool playing, bool buffered, double pendingRecoveryMilliseconds, bool reachedEnd)
{
    return playing && buffered && !(pendingRecoveryMilliseconds > 0) && !reachedEnd;
}

bool plannedProgressMovesClock(bool uiSmokeMode, bool playerPlaying)
{
    return uiSmokeMode || !playerPlaying;
}

FenkFocusRestorePlan plannedFocusRestore(bool operatorDialogOpen, bool restorePending)
{
    if (operatorDialogOpen)
        return {true, false};
    return {false, restorePending};
}

FenkSoundboardAttachPlan plannedSoundboardAttach(bool uiSmokeMode, std::string_view requestedUrl,
                                                 std::string_view loadedUrl, bool deviceReady, bool playerEnded)
{
    using Action = FenkSoundboardAttachPlan::Action;
    if (uiSmokeMode || requestedUrl.empty())
        return {playerEnded && !uiSmokeMode ? Action::HoldEnded : Action::Detach, {}};
    if (requestedUrl == loadedUrl)
        return {Action::Keep, std::string(loadedUrl)};
    if (!deviceReady)
        return {Action::Detach, {}};
    return {Action::Attach, std::string(requestedUrl)};
}

} // namespace fenk::qtquick
