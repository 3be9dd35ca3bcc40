#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rules of the operator main window: its title and chrome, its window
// modes, the quit request and the workspace layout. Every function is pure
// and may run on any thread; the window applies the plans on the GUI thread.
namespace fenk::qtquick {

// --- Title and chrome --------------------------------------------------

// "Fenk - " and the session's display name when there is one; otherwise
// "Fenk" followed by the profile and the venue, each only when not empty.
std::string plannedWindowTitle(std::string_view sessionDisplayName, std::string_view profileName,
                               std::string_view venueName);

struct FenkChromeVisibility {
    bool customChromeVisible = false;
    bool resizeHandlesVisible = false;
};

// The title bar shows unless the profile gate is up, and in operator
// fullscreen only while the pointer has revealed the menu; the resize
// handles never show in operator fullscreen or behind the gate.
FenkChromeVisibility plannedChromeVisibility(bool profileLoginVisible, bool operatorFullscreen,
                                             bool fullscreenMenuRevealed);

struct FenkTitleBarInput {
    bool customChromeVisible = false;
    bool macChrome = false;
    double barWidth = 0;
    double menuImplicitWidth = 0;
    double menuImplicitHeight = 0;
    double sessionTextHeight = 0;
};

struct FenkTitleBarPlan {
    bool compactMenus = false;
    int height = 0;
};

// Width the window controls take, and the least room the session title
// keeps beside the menus before they move to a row of their own.
inline constexpr double kTitleWindowControlsWidth = 138;
inline constexpr double kTitleSessionReserve = 280;

FenkTitleBarPlan plannedTitleBar(const FenkTitleBarInput& input);

// Pointer tracking in operator fullscreen: whether the menu is revealed
// after a move to `pointerY` (distance from the top of the content).
bool plannedMenuReveal(bool revealed, double pointerY, double menuBarHeight, bool pointerOverMenu);

// --- Window modes ------------------------------------------------------

// One step of a window-mode plan, applied in order by the window.
enum class FenkWindowStep {
    SetAssistHotkeys,
    MarkModeInitialized,
    ApplyOpenMode,
    ActivateProfileGate,
    BeginRestoring,
    EndRestoring,
    SetOperatorFullscreen,
    ClearOperatorFullscreen,
    ClearMenuReveal,
    ShowFullScreen,
    ShowMaximized,
    ShowNormal,
    Show,
    DeferBorderlessGeometry,
    WriteModeFullscreen,
    WriteModeMaximized,
    Raise,
    RequestActivate,
};

// The name QML switches on; stable because the window compares them.
std::string_view windowStepName(FenkWindowStep step);

enum class FenkWindowVisibility { Hidden, Windowed, Minimized, Maximized, FullScreen, Automatic };

inline constexpr std::string_view kOpenModeFullscreen = "fullscreen";
inline constexpr std::string_view kOpenModeMaximized = "maximized";

std::vector<FenkWindowStep> plannedStartupStep(bool functionKeyHotbarVisible, bool profileLoginVisible);
// `storedMode` is the open mode as the operator state holds it; only the
// exact text "fullscreen" enters operator fullscreen.
std::vector<FenkWindowStep> plannedOpenModeApplication(bool windowModeInitialized, std::string_view storedMode,
                                                       std::string_view platform);
std::vector<FenkWindowStep> plannedEnterOperatorFullscreen(std::string_view platform);
std::vector<FenkWindowStep> plannedLeaveOperatorFullscreen();
// The mode the fullscreen toggle writes; the window follows the change.
std::string_view plannedToggledOpenMode(bool operatorFullscreen);
std::vector<FenkWindowStep> plannedWindowZoom(bool maximizedNow);
// The window system changed the visibility: native controls and window
// manager commands update the stored mode as the menu does. Off on Windows,
// where operator fullscreen is a windowed window.
std::vector<FenkWindowStep> plannedVisibilityChange(bool windowModeInitialized, bool restoringWindowMode,
                                                    std::string_view platform, FenkWindowVisibility visibility,
                                                    bool operatorFullscreen);

// The one dialog raised after the application was activated.
enum class FenkRaisedDialog { None, Settings, Library, History, Statistics };

struct FenkBringForwardInput {
    bool windowModeInitialized = false;
    std::string platform;
    bool windowVisible = false;
    bool minimized = false;
    bool operatorFullscreen = false;
    bool settingsDialogVisible = false;
    bool libraryDialogVisible = false;
    bool historyWindowShown = false;
    bool statisticsWindowShown = false;
};

struct FenkBringForwardPlan {
    std::vector<FenkWindowStep> steps;
    FenkRaisedDialog raisedDialog = FenkRaisedDialog::None;
};

FenkBringForwardPlan plannedBringForward(const FenkBringForwardInput& input);

// --- Quit --------------------------------------------------------------

enum class FenkQuitStep { ActivateProfileGate, ShowWindow, RaiseWindow, ActivateWindow, OpenConfirmation, EmitQuitAccepted };

std::string_view quitStepName(FenkQuitStep step);

struct FenkQuitRequestInput {
    bool profileLoginVisible = false;
    bool quitProtectionEnabled = true;
    bool quitApproved = false;
    bool windowVisible = true;
    bool confirmationOpen = false;
};

std::vector<FenkQuitStep> plannedQuitRequest(const FenkQuitRequestInput& input);

// The application's answer to the platform's Quit event.
enum class FenkApplicationQuit { InvokeRequestQuit, FinishQuit, PassOn };

// The window's own routes keep the gate in front, but a platform Quit
// (a desktop logout) must still end a program whose gate cannot be passed,
// as it does during an update restart.
FenkApplicationQuit plannedApplicationQuitEvent(bool rootExists, bool updateRestartUnderWay, bool profileGateUp);

enum class FenkDialogKey { Escape, Tab, Backtab, Return, Enter, Space, Other };

struct FenkQuitKeyPlan {
    enum class Action { PassOn, Reject, Accept, Focus } action = Action::PassOn;
    int focusIndex = 0;
};

// Keys that reach the confirmation's content with `focusedButton` 0 ("No,
// Stay") or 1 ("Yes, Quit").
FenkQuitKeyPlan plannedQuitConfirmationKey(FenkDialogKey key, int focusedButton);

// --- Workspace layout --------------------------------------------------

// The fixed metrics of the layout model the workspace uses.
inline constexpr double kLayoutGrid = 8;
inline constexpr double kColumnPadding = 10;
inline constexpr double kWorkspaceGapBefore = 3;
inline constexpr double kStatusStripLeastHeight = 37;
inline constexpr double kSingerColumnMinWidth = 230;
inline constexpr double kQueueColumnMinWidth = 200;
inline constexpr double kPlaybackColumnMinWidth = 620;
inline constexpr double kPlaybackCollapsedHeight = 38;
inline constexpr double kPlaybackKaraokeWeight = 0.38;
inline constexpr double kPlaybackFillerWeight = 0.24 + 0.38;

struct FenkViewportInput {
    double leftDrawerReserve = 0;
    bool themeFrameVisible = false;
    double railWidth = 0;
    double rightInset = 0;
    double verticalInset = 0;
    double customChromeHeight = 0;
    double statusStripImplicitHeight = 0;
};

struct FenkViewportPlan {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    double statusStripHeight = 0;
    // Distance of the status strip's bottom edge from the window's.
    double statusStripBottom = 0;
};

FenkViewportPlan plannedViewportMargins(const FenkViewportInput& input);

struct FenkColumnInput {
    double width = 0;
    double singerFraction = 0.36;
    double queueFraction = 0.22;
    double queueHeaderMinimumWidth = 0;
};

struct FenkColumnPlan {
    double availableWidth = 1;
    double queueMinimumWidth = kQueueColumnMinWidth;
    double minimumTotalWidth = 0;
    bool squeezed = false;
    double singerWidth = 0;
    double queueWidth = 0;
    double playbackWidth = 1;
};

FenkColumnPlan plannedColumnWidths(const FenkColumnInput& input);

struct FenkDividerDrag {
    double availableWidth = 1;
    double minimumTotalWidth = 0;
    double queueMinimumWidth = kQueueColumnMinWidth;
    double startingSingerFraction = 0;
    double startingQueueFraction = 0;
    double pressPosition = 0;
    double pointerX = 0;
};

struct FenkDividerWrite {
    std::optional<double> singerFraction;
    std::optional<double> queueFraction;
};

// Nothing is written in the squeezed case; the setters still clamp each
// written fraction to 0.05..0.8.
FenkDividerWrite plannedFirstDividerMove(const FenkDividerDrag& drag);
FenkDividerWrite plannedSecondDividerMove(const FenkDividerDrag& drag);

struct FenkBandInput {
    double height = 0;
    bool utilityRevealed = true;
    bool effectsFullscreen = false;
    double utilityCollapsedHeight = 0;
    // The band's laid-out height, which the utility panel's maximum follows.
    double bandHeight = 0;
};

struct FenkBandPlan {
    bool bandFillsHeight = false;
    double bandMinimum = 0;
    double bandPreferred = 0;
    double bandMaximum = 0;
    double utilityMinimum = 0;
    double utilityPreferred = 0;
    double utilityMaximum = 0;
};

FenkBandPlan plannedBandConstraints(const FenkBandInput& input);

struct FenkPlaybackStackInput {
    double height = 0;
    bool karaokeRevealed = true;
    double karaokeImplicitHeight = 0;
    bool fillerRevealed = true;
    double fillerImplicitHeight = 0;
};

struct FenkPlaybackStackPlan {
    double karaokeMinimum = kPlaybackCollapsedHeight;
    double musicMinimum = kPlaybackCollapsedHeight;
    double revealedWeight = 0;
    double karaokeHeight = 0;
    double fillerHeight = 0;
};

FenkPlaybackStackPlan plannedPlaybackStack(const FenkPlaybackStackInput& input);
// The height of one panel of the playback column of minimum `minimum`.
double plannedPlaybackPanelHeight(const FenkPlaybackStackPlan& stack, double stackHeight, bool revealed,
                                  double weight, double minimum);

// --- The karaoke player and the signal wiring ---------------------------

enum class FenkPlayerState { Stopped, Playing, Paused };

struct FenkTransportSyncInput {
    std::string status;           // the state's "playing", "paused" or "stopped"
    std::string lastRequestedState;
    bool reachedEnd = false;
    bool currentPathEmpty = true;
    FenkPlayerState playerState = FenkPlayerState::Stopped;
};

struct FenkTransportSyncPlan {
    enum class Action { None, Stop, Play, Pause } action = Action::None;
    bool reachedEnd = false;
    std::string lastRequestedState;
};

// The processor is told the status on every sync (it ignores a repeat); the
// player is commanded only when it differs, so a repeated "stopped" never
// rewinds a restored position and an ended player is not restarted while
// the state still reads "playing".
FenkTransportSyncPlan plannedTransportSync(const FenkTransportSyncInput& input);

// At the end of the media: whether to arm the finish (`reachedEnd` and the
// processor's finishStream()); only while the state reads "playing".
bool plannedEndOfMediaFinishes(std::string_view status);

struct FenkTrackChoice {
    int videoTrack = -1;
    int subtitleTrack = -1;
};

// CD+G graphics win over embedded video, prepared lyrics over subtitles.
FenkTrackChoice plannedEmbeddedTracks(bool cdgPathEmpty, bool lyricCuesEmpty, int videoTrackCount,
                                      int subtitleTrackCount);

// The saved position to apply now, if any: only a positive one, once the
// media is loaded and seekable, and never past the media's end.
std::optional<double> plannedRecoveryPosition(double pendingMilliseconds, bool seekable, bool mediaLoaded,
                                              double durationMilliseconds);

// The route volume glides over 100 ms only while playing with crossfade.
int plannedRouteVolumeGlideMilliseconds(bool crossfadeEnabled, std::string_view status);

// The clock advances only while buffered media plays, no saved position
// waits and the media has not ended.
bool plannedPresentationAdvancing(bool playing, bool buffered, double pendingRecoveryMilliseconds, bool reachedEnd);

// A progress notification moves the clock only while the player does not
// play, or always in the smoke mode, where nothing plays.
bool plannedProgressMovesClock(bool uiSmokeMode, bool playerPlaying);

// What the soundboard player does with the clip the controller announces.
struct FenkSoundboardAttachPlan {
    enum class Action { Keep, Detach, HoldEnded, Attach } action = Action::Keep;
    // The clip URL the player holds afterwards; empty when detached.
    std::string loadedUrl;
};

// Attaches each announced clip URL once, and only once its bytes are in
// memory (`deviceReady`); an empty URL detaches, and the smoke mode never
// attaches. Repeated announcements of the attached clip keep it playing.
// A clip that ended by itself (`playerEnded`) is forgotten but not torn
// down: the media back end reports the end when the last audio has been
// handed to the output, and tearing the output down then cuts the tail
// still to be heard. The next attach replaces it.
FenkSoundboardAttachPlan plannedSoundboardAttach(bool uiSmokeMode, std::string_view requestedUrl,
                                                 std::string_view loadedUrl, bool deviceReady, bool playerEnded);

struct FenkFocusRestorePlan {
    bool pending = false;
    bool restore = false;
};

// A general change while a dialog is open marks a focus return; the first
// one after every dialog closed clears the mark and returns focus once.
FenkFocusRestorePlan plannedFocusRestore(bool operatorDialogOpen, bool restorePending);

} // namespace fenk::qtquick
