#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace fenk::qtquick {

// The main window's rules for QML: each call hands its inputs to one pure
// plan and returns the plan as plain values (step names, maps of sizes).
// Stateless; GUI thread.
class FenkWindowRules : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FenkWindowRules)
    QML_SINGLETON

public:
    explicit FenkWindowRules(QObject* parent = nullptr);

    Q_INVOKABLE QString windowTitle(const QString& sessionDisplayName, const QString& profileName,
                                    const QString& venueName) const;
    // {customChromeVisible, resizeHandlesVisible}
    Q_INVOKABLE QVariantMap chromeVisibility(bool profileLoginVisible, bool operatorFullscreen,
                                             bool fullscreenMenuRevealed) const;
    // {compactMenus, height}
    Q_INVOKABLE QVariantMap titleBar(bool customChromeVisible, bool macChrome, double barWidth,
                                     double menuImplicitWidth, double menuImplicitHeight,
                                     double sessionTextHeight) const;
    Q_INVOKABLE bool menuRevealed(bool revealed, double pointerY, double menuBarHeight, bool pointerOverMenu) const;

    Q_INVOKABLE QStringList startupSteps(bool functionKeyHotbarVisible, bool profileLoginVisible) const;
    Q_INVOKABLE QStringList openModeSteps(bool windowModeInitialized, const QString& storedMode,
                                          const QString& platform) const;
    Q_INVOKABLE QStringList enterFullscreenSteps(const QString& platform) const;
    Q_INVOKABLE QStringList leaveFullscreenSteps() const;
    Q_INVOKABLE QString toggledOpenMode(bool operatorFullscreen) const;
    Q_INVOKABLE QStringList zoomSteps(bool maximizedNow) const;
    // `visibility` is a QWindow::Visibility value.
    Q_INVOKABLE QStringList visibilitySteps(bool windowModeInitialized, bool restoringWindowMode,
                                            const QString& platform, int visibility, bool operatorFullscreen) const;
    // {steps, raisedDialog: "", "settings", "library", "history" or "statistics"}
    Q_INVOKABLE QVariantMap bringForward(bool windowModeInitialized, const QString& platform, bool windowVisible,
                                         bool minimized, bool operatorFullscreen, bool settingsDialogVisible,
                                         bool libraryDialogVisible, bool historyWindowShown,
                                         bool statisticsWindowShown) const;

    Q_INVOKABLE QStringList quitSteps(bool profileLoginVisible, bool quitProtectionEnabled, bool quitApproved,
                                      bool windowVisible, bool confirmationOpen) const;
    // {action: "pass", "reject", "accept" or "focus", index}; `key` a Qt::Key.
    Q_INVOKABLE QVariantMap quitConfirmationKey(int key, int focusedButton) const;

    // {left, right, top, bottom, statusStripHeight, statusStripBottom}
    Q_INVOKABLE QVariantMap viewportMargins(double leftDrawerReserve, bool themeFrameVisible, double railWidth,
                                            double rightInset, double verticalInset, double customChromeHeight,
                                            double statusStripImplicitHeight) const;
    // {availableWidth, queueMinimumWidth, minimumTotalWidth, squeezed,
    //  singerWidth, queueWidth, playbackWidth}
    Q_INVOKABLE QVariantMap columnWidths(double width, double singerFraction, double queueFraction,
                                         double queueHeaderMinimumWidth) const;
    // {singerFraction?, queueFraction?}: only the fractions to write.
    Q_INVOKABLE QVariantMap firstDividerMove(double availableWidth, double minimumTotalWidth,
                                             double queueMinimumWidth, double startingSingerFraction,
                                             double startingQueueFraction, double pressPosition,
                                             double pointerX) const;
    Q_INVOKABLE QVariantMap secondDividerMove(double availableWidth, double minimumTotalWidth,
                                              double queueMinimumWidth, double startingSingerFraction,
                                              double startingQueueFraction, double pressPosition,
                                              double pointerX) const;
    // {bandFillsHeight, bandMinimum, bandPreferred, bandMaximum,
    //  utilityMinimum, utilityPreferred, utilityMaximum}
    Q_INVOKABLE QVariantMap bandConstraints(double height, bool utilityRevealed, bool effectsFullscreen,
                                            double utilityCollapsedHeight, double bandHeight) const;
    // {karaokeMinimum, musicMinimum, revealedWeight, karaokeHeight, fillerHeight}
    Q_INVOKABLE QVariantMap playbackStack(double height, bool karaokeRevealed, double karaokeImplicitHeight,
                                          bool fillerRevealed, double fillerImplicitHeight) const;
    // {action: "none", "stop", "play" or "pause", reachedEnd, lastRequestedState};
    // `playerState` 0 stopped, 1 playing, 2 paused.
    Q_INVOKABLE QVariantMap transportSync(const QString& status, const QString& lastRequestedState, bool reachedEnd,
                                          bool currentPathEmpty, int playerState) const;
    Q_INVOKABLE bool endOfMediaFinishes(const QString& status) const;
    // {videoTrack, subtitleTrack}
    Q_INVOKABLE QVariantMap embeddedTracks(bool cdgPathEmpty, bool lyricCuesEmpty, int videoTrackCount,
                                           int subtitleTrackCount) const;
    // The position to apply now, or null.
    Q_INVOKABLE QVariant recoveryPosition(double pendingMilliseconds, bool seekable, bool mediaLoaded,
                                          double durationMilliseconds) const;
    Q_INVOKABLE int routeVolumeGlideMilliseconds(bool crossfadeEnabled, const QString& status) const;
    Q_INVOKABLE bool presentationAdvancing(bool playing, bool buffered, double pendingRecoveryMilliseconds,
                                           bool reachedEnd) const;
    Q_INVOKABLE bool progressMovesClock(bool uiSmokeMode, bool playerPlaying) const;
    // {pending, restore}
    // {action: "keep", "detach", "holdEnded" or "attach", loadedUrl}
    Q_INVOKABLE QVariantMap soundboardAttach(bool uiSmokeMode, const QString& requestedUrl,
                                             const QString& loadedUrl, bool deviceReady, bool playerEnded) const;
    Q_INVOKABLE QVariantMap focusRestore(bool operatorDialogOpen, bool restorePending) const;

    // One panel of the playback column, of minimum `minimum`.
    Q_INVOKABLE double playbackPanelHeight(double stackHeight, double karaokeMinimum, double musicMinimum,
                                           double revealedWeight, bool revealed, double weight,
                                           double minimum) const;
};

} // namespace fenk::qtquick
