#pragma once

#include "platform/qt-quick/audience_presentation.h"
#include "platform/qt-quick/hardware_diagnostics.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QBuffer;

// The state of each feature group of the operator state, one plain struct per
// group. Fields carry the names of the properties that expose them; the
// operator state holds one member of each and its READ accessors copy them.
namespace fenk::qtquick {

struct FenkStatusState {
    QString status = QStringLiteral("Qt Quick parity shell ready");
    QString toastMessage;
    int toastSerial = 0;
    // The status text last announced by statusChanged().
    QString publishedStatus;
};

struct FenkTransportState {
    // A first press of the primary playback control waits for its repeat.
    bool doubleClickWindowArmed = false;
    QString currentSinger;
    QString currentTitle;
    QString currentArtist;
    QString currentPath;
    QString currentCdgPath;
    QString playbackStatus;
    double playbackPositionMilliseconds = 0.0;
    double playbackDurationMilliseconds = 0.0;
    double playbackTempo = 0.0;
    int playbackKeySemitones = 0;
    bool audiencePerformanceActive = false;
    QString primaryPlaybackButtonTitle;
    QString primaryPlaybackConfirmationText;
    QString cdgFrameDataUrl;
    double presentationPositionMilliseconds = 0.0;
    bool crossfadeEnabled = false;
    int introFadeSeconds = 0;
    int outroFadeSeconds = 0;
    // ---- Media buffers: the current entry's CD+G path as last read from the
    // core, kept beside currentPath to tell a change.
    QString loadedCdgPath;
};

struct FenkPlaybackSettingsState {
    int jogSeconds = 0;
    int karaokeSkipSeconds = 0;
    bool showRemainingTime = false;
    QString startStopProtection = QStringLiteral("doubleClick");
    bool quitProtectionEnabled = false;
};

struct FenkLyricsState {
    QVariantList lyricCues;
    QString lyricProfile;
    QString lyricLoadError;
    QString mediaPreparationError;
    QVariantList embeddedLyricChoices;
    int embeddedLyricChoice = 0;
    int lyricsSyncMilliseconds = 0;
    QStringList singerLyricColors;
};

struct FenkQueuedPreviewState {
    QString queuedPreviewTitle;
    QString queuedPreviewSinger;
    QString queuedPreviewCdgPath;
    QString queuedPreviewCdgFrameDataUrl;
};

struct FenkEqualizerState {
    bool equalizerVisible = false;
    QVariantList equalizerGains = QVariantList(15, 0.0);
    QVariantList fillerDeckAEqualizerMeterLevels = QVariantList(15, 0.0);
    QVariantList fillerDeckBEqualizerMeterLevels = QVariantList(15, 0.0);
    QVariantList fillerDeckAEqualizerGains = QVariantList(15, 0.0);
    QVariantList fillerDeckBEqualizerGains = QVariantList(15, 0.0);
    bool fillerDeckAEqualizerVisible = false;
    bool fillerDeckBEqualizerVisible = false;
    bool showFillerDeckEqualizer = true;
    bool equalizerBandsLocked = false;
    bool mainEqualizerRouteEnabled = false;
    bool fillerEqualizerRouteEnabled = false;
    bool equalizerProfilesPersist = false;
    bool equalizerResetOnProfileChange = false;
    QVariantList mainMeterLevels = QVariantList(15, 0.0);
    // The filler route a DJ profile turned on; the property that writes it always reads false.
    bool fillerRouteEnabled = false;
};

struct FenkEffectsState {
    double echoMix = 0.0;
    double echoDelayMilliseconds = 0.0;
    double echoFeedback = 0.0;
    double reverbMix = 0.0;
    double reverbRoomSize = 0.0;
    double chorusMix = 0.0;
    double chorusRateHz = 0.0;
    double chorusDepthMilliseconds = 0.0;
    double effectsTapBpm = 0.0;
    int effectsTapCount = 0;
    double effectsBeatBpm = 0.0;
    double effectsBeatConfidence = 0.0;
    double effectsBeatLevel = 0.0;
    QString effectsBeatSource;
    int effectsBeatPulse = 0;
    bool effectsTapOverrideActive = false;
    int effectPatternTapPulse = 0;
    QString armedEffectPattern;
    QString activeEffectPattern;
};

struct FenkAudioDeviceState {
    QVariantList audioOutputOptions;
    QString audioOutputDeviceId;
    QString audioOutputDeviceName = QStringLiteral("System Default");
    double appVolume = 0.0;
    double musicVolume = 0.0;
    double effectiveMusicVolume = 0.0;
    // Set once the operator stores a start-up volume.
    std::optional<double> storedStartupVolume;
};

struct FenkAudienceState {
    bool audienceVisible = false;
    bool audienceFullscreen = false;
    bool audienceMarqueeEnabled = true;
    QString audienceMarqueeText;
    int audienceMarqueeSpeed = 0;
    QString audienceMarqueeDirection;
    int audienceMarqueeSingerCount = 0;
    bool audienceMarqueeAtTop = false;
    QString audienceMarqueeBackgroundColor = QStringLiteral("#000000");
    QString audienceMarqueeTextColor = QStringLiteral("#FFFFFF");
    QStringList audienceTextFields;
    QVariantList audienceTextFieldFontSizes;
    QVariantList audienceTextFieldXPositions;
    QVariantList audienceTextFieldYPositions;
    QStringList audienceTextColors;
    QStringList audienceTextBackgroundColors;
    QStringList audienceTextBorderColors;
    double audienceTextShadowStrength = 0.0;
    QString audienceBackgroundColor = QStringLiteral("#000000");
    QVariantMap audienceImageOverlay;
    QVariantList audienceOverlayFields;
    QString audienceBackgroundImagePath;
    double lyricDisplayScale = 0.0;
    QString lyricDisplayColor = QStringLiteral("#FFFFFF");
    QString operatorLyricsLightBackgroundColor = QStringLiteral("#E6E6E6");
    QString operatorLyricsLightTextColor = QStringLiteral("#1A1A1A");
    QString operatorLyricsDarkBackgroundColor = QStringLiteral("#1A1A1A");
    QString operatorLyricsBackgroundColor;
    QString operatorLyricsTextColor;
    QString audienceProgressBarColor = QStringLiteral("#FFFFFF");
    int audienceProgressBarThickness = 6;
    QString audienceProgressBarPosition = QStringLiteral("top");
    QStringList audienceScreenNames;
    int audienceScreenIndex = 0;
    int audienceScreenX = 0;
    int audienceScreenY = 0;
    QString audienceNowPlayingLine;
    QString audienceUpNextLine;
    double audiencePlaybackProgress = 0.0;
};

struct FenkScheduledAdState {
    QVariantList upcomingAudienceAdSlots;
    QString scheduledAudienceAdsJson;
    int scheduledAudienceAdIntervalSeconds = 0;
    int scheduledAudienceAdDurationSeconds = 0;
    bool activeScheduledAudienceAd = false;
    QString activeScheduledAudienceAdTitle;
    QString activeScheduledAudienceAdPlacement;
    QString activeScheduledAudienceAdMediaType;
    QString activeScheduledAudienceAdText;
    QString activeScheduledAudienceAdMediaPath;
    // The ads as stored, before they are converted to rows for the interface.
    QVariantList storedAds;
};

struct FenkFillerState {
    bool fillerDialogVisible = false;
    QStringList fillerTracks;
    QString fillerPlaylistName = QStringLiteral("Default");
    QUrl fillerPickerFolder;
    QString fillerDeckATitle;
    QString fillerDeckBTitle;
    int fillerDeckAIndex = 0;
    int fillerDeckBIndex = 0;
    QString fillerDeckAStatus = QStringLiteral("idle");
    QString fillerDeckBStatus = QStringLiteral("idle");
    double fillerVolume = 0.0;
    double fillerCrossfader = 0.0;
    QString fillerMode = QStringLiteral("off");
    bool fillerShuffle = false;
    double fillerDeckAGain = 0.0;
    double fillerDeckBGain = 0.0;
    double fillerFadeInSeconds = 0.0;
    double fillerFadeOutSeconds = 0.0;
    double fillerAutoTransitionSeconds = 0.0;
    bool fillerAutoTransitionEnabled = false;
    bool fillerDeckAAutoFadeEnabled = false;
    bool fillerDeckBAutoFadeEnabled = false;
    QString fillerTrackBehavior = QStringLiteral("retain");
    QString fillerCrossfaderCurve = QStringLiteral("equalPower");
    bool fillerAutomaticTransitionInProgress = false;
    double fillerDeckAPositionMilliseconds = 0.0;
    double fillerDeckADurationMilliseconds = 0.0;
    double fillerDeckBPositionMilliseconds = 0.0;
    double fillerDeckBDurationMilliseconds = 0.0;
    QString fillerDeckMode = QStringLiteral("dual");
    QSet<QString> deckAExcludedPaths;
    QSet<QString> deckBExcludedPaths;
    // Saved filler playlists by name.
    QVariantMap playlists;
};

struct FenkSoundboardState {
    QStringList soundboardClips;
    QStringList soundboardSets;
    int soundboardSetIndex = 0;
    bool soundboardDirty = false;
    QString activeSoundboardClip;
    QUrl soundboardMediaUrl;
    QString soundboardFolder;
    bool soundboardDialogVisible = false;
};

struct FenkAppearanceState {
    QString appearanceMode = QStringLiteral("system");
    QString animationMode = QStringLiteral("subtle");
    QString accentColor = QStringLiteral("#3f8cff");
    QString themePreset;
    QString skinPreset = QStringLiteral("default");
    QVariantMap customSkinColors;
    QVariantMap statusColors;
    QString playbackGoColor = QStringLiteral("#18A957");
    QString playbackNoGoColor = QStringLiteral("#D33F3F");
    QString playbackHotColor = QStringLiteral("#D33F3F");
    QString canvasColor;
    QString sunkenSurfaceColor;
    QString surfaceColor;
    QString raisedColor;
    QString selectionColor;
    QString borderColor;
    QString textPrimaryColor;
    QString textSecondaryColor;
    QString chromePreset = QStringLiteral("system");
    QString chromeTrim = QStringLiteral("automatic");
    QString chromeTexture = QStringLiteral("automatic");
    double chromeThickness = 0.0;
    double chromeShading = 0.0;
    QVariantMap themeEffects;
    QVariantMap themeComponentMetrics;
    int applicationFontSize = 0;
    int interfacePanelControlFontSize = 0;
    int interfaceCompactControlFontSize = 0;
    int interfaceControlHeight = 0;
    double interfaceControlWidthScale = 0.0;
    bool showAreaLabels = true;
    QString commandLabelMode = QStringLiteral("both");
    QString toolbarCommandLabelMode = QStringLiteral("both");
    QString singerCommandLabelMode = QStringLiteral("both");
    QString playbackCommandLabelMode = QStringLiteral("both");
    QString fillerCommandLabelMode = QStringLiteral("both");
    QString libraryCommandLabelMode = QStringLiteral("both");
    // The preset a custom skin was derived from.
    QString customSkinBasePreset = QStringLiteral("default");
};

struct FenkProfileState {
    QString profileName = QStringLiteral("Default");
    bool profilesDialogVisible = false;
    bool showProfileChooserAtStartup = true;
    bool startupProfileSelectionRequired = false;
    bool profileSecurityLocked = false;
    QString profileSecurityStatus;
    QVariantList djProfileRows;
    QString selectedDJProfileId = QStringLiteral("default");
    QVariantList activeDJVenueRows;
    QString activeDJVenueName;
};

struct FenkRemoteRequestState {
    bool remoteRequestsVisible = false;
    bool remoteQueueVisible = false;
    bool remoteQueueEnabled = false;
    int remoteQueuePort = 0;
    QString remoteQueueStatus = QStringLiteral("Remote queue server stopped");
    QStringList remoteQueueRequests;
    QVariantList remoteQueueRequestRows;
    bool remoteSingerManagementVisible = false;
    QString remoteSingerManagementFocusKey;
    QVariantList remoteSingerRows;
};

struct FenkAuditState {
    bool auditAdminGateVisible = false;
    bool auditAdminVisible = false;
    bool auditAdminUnlocked = false;
    bool auditAdminPasswordSet = false;
    int selectedAuditSessionIndex = 0;
    QString auditSessionSearchText;
    QString auditSessionDatePreset;
    QString auditSessionProfileFilter;
    QString auditSessionFromDate;
    QString auditSessionToDate;
    int auditSessionMinimumSingers = 0;
    int auditSessionMinimumSongs = 0;
    QString networkRequestLogPath;
    // Stored even while the audit view is locked; shown only once it is unlocked.
    QVariantList auditSessionRows;
    QVariantList auditActionRows;
    QVariantList auditReportMatchRows;
    QVariantList networkRequestRows;
};

struct FenkDiagnosticsState {
    bool diagnosticsVisible = false;
    QStringList diagnosticsRows;
    QVariantList diagnosticsStatusRows;
    QVariantList timingRows;
    bool diagnosticsEnabled = false;
    bool diagnosticCrashDumpsEnabled = false;
    bool diagnosticCapabilitiesAtStartup = false;
    bool debuggingMode = false;
    QString diagnosticsFolder;
    // Named timings by name.
    QHash<QString, FenkTimingMetricRow> timingMetrics;
};

struct FenkCommonCacheState {
    int commonSearchCacheWordLimit = 0;
};

struct FenkRecoveryState {
    QString recoveryStatus = QStringLiteral("Event recovery not saved");
    bool recoveryAvailable = false;
    bool recoveryProtected = false;
    QString sessionDisplayName;
    QString sessionCustomName;
    bool sessionDialogVisible = false;
    bool automaticallyLoadLastSession = false;
    bool saveSessionOnQuit = true;
    QVariantList recoveryArchiveRows;
    // Null until the event has a start time.
    QDateTime sessionStartedAt;
    // Shut-down: the quit save runs only while autosave may run at all, and
    // marks itself as an automatic save while it runs.
    bool autosaveEnabled = false;
    bool autosaveRunning = false;
};

struct FenkShellLayoutState {
    bool settingsDialogVisible = false;
    bool aboutDialogVisible = false;
    QVariantMap startupOpenWindows;
    QString operatorWindowOpenMode = QStringLiteral("maximized");
    int dialogScreenIndex = -1;
    int settingsPaneIndex = 0;
    double mainSingerColumnFraction = 0.0;
    double mainQueueColumnFraction = 0.0;
    bool karaokePanelCollapsed = false;
    bool fillerPanelCollapsed = false;
    bool utilityPanelCollapsed = false;
    bool startupWindowsOpened = false;
};

struct FenkRotationSettingsState {
    bool moveSingerToBottomWhenLive = false;
    QString singerRotationInsertMode = QStringLiteral("half");
    bool queueRemovesLoadedSongs = true;
    double rotationQueueDurationSeconds = 0.0;
    bool safetyMode = false;
    bool autoOpenSongPickerAfterSingerAdd = false;
    bool closeSongPickerAfterQueue = false;
    bool titleCaseSingerNames = false;
};

struct FenkMediaFolderState {
    bool fullMediaRefreshAtStartup = false;
    bool skipStartupMediaIndex = false;
    QString mediaFolder;
    bool mediaFolderAvailable = false;
    QString mediaFolderAttentionText = QStringLiteral("Media folder unavailable - open Settings > Media");
    bool mediaIndexing = false;
    qulonglong mediaIndexProgressProcessed = 0;
    qulonglong mediaIndexProgressTotal = 0;
    bool mediaPreflightInProgress = false;
    QString mediaPreflightSummary = QStringLiteral("Media files not checked");
    int mediaPreflightIssueCount = 0;
    QVariantList mediaPreflightIssueRows;
    bool mediaPreflightIssuesVisible = false;
    QStringList configuredFolders;
    QStringList activeFolders;
    // The index status text shown by the index progress line.
    QString indexStageText = QStringLiteral("Media index not loaded");
};

struct FenkLibraryState {
    int songCount = 0;
    bool libraryDialogVisible = false;
    QVariantList libraryRows;
    int libraryTotal = 0;
    int libraryPage = 0;
    int libraryPageCount = 0;
    int libraryPageSize = 0;
    QStringList libraryPageSizeOptions;
    QString libraryRangeText;
    QStringList searchResults;
    int songSearchFieldMode = 0;
    int songSearchWordMode = 0;
    int songSearchRecentMode = 0;
    int songSearchVenueMode = 0;
};

struct FenkFileEditorState {
    bool fileEditorVisible = false;
    QString fileEditorFolder;
    QVariantList fileEditorRows;
    QVariantMap fileEditorTag;
    QString fileEditorStatus = QStringLiteral("Choose a folder to edit MP3 tags");
};

struct FenkEventProjectionState {
    QStringList singers;
    QStringList queue;
    QStringList history;
    QVariantList singerRows;
    QVariantList queueRows;
    QVariantList selectedSingerQueueRows;
    QVariantList historyRows;
    bool historyDialogVisible = false;
    int selectedSingerIndex = -1;
    int undoCount = 0;
    int redoCount = 0;
    // When each singer (by id) joined, in milliseconds since the epoch, and
    // the copy the singer rows were last built from.
    QHash<int, qint64> singerArrivalMs;
    QHash<int, qint64> publishedSingerArrivalMs;
    // Grows whenever the singer rows must be rebuilt from scratch.
    int singerRowRevision = 0;
};

struct FenkHotkeyState {
    bool shortcutsDialogVisible = false;
    QVariantList hotkeyRows;
    QVariantList functionKeyHotbarRows;
    QString actionKeyCalibrationSequence;
    QString actionKeyCalibrationLabel;
    bool functionKeyHotbarVisible = false;
    bool functionKeyHotbarVisibleAtStartup = false;
    // Index of the action being learned; negative while none is.
    int actionKeyLearningTargetIndex = -1;
    // ---- hotkeys and action-key aliases
    // Action id to its portable key-sequence text; empty when unassigned.
    QHash<QString, QString> hotkeys;
    // Sequence text of an action-row key to "F1" ... "F12". The remembered
    // ones are stored; the temporary ones last for the run and win.
    QHash<QString, QString> rememberedActionKeyAliases;
    QHash<QString, QString> temporaryActionKeyAliases;
    // Sequences the operator answered, or the learner stored, in this run: never prompted again.
    QSet<QString> answeredActionKeySequences;
    // The rows last announced with hotkeysChanged.
    QVariantList publishedHotkeyRows;
    QVariantList publishedFunctionKeyHotbarRows;
};

struct FenkStatisticsState {
    bool statisticsDialogVisible = false;
    int statisticsPlayCount = 0;
    int statisticsUniqueSingerCount = 0;
    int statisticsUniqueSongCount = 0;
    int statisticsUniqueArtistCount = 0;
    QVariantList statisticsTopSingerRows;
    QVariantList statisticsTopSongRows;
    QVariantList statisticsTopArtistRows;
    QVariantMap statisticsPerformanceCalendar;
    QVariantList statisticsSnapshotRows;
    bool statisticsPersistenceEnabled = false;
    bool statisticsSaveSingers = false;
    bool statisticsSaveSongs = false;
    bool statisticsSaveArtists = false;
    int statisticsSnapshotLimit = 0;
};

// ---- Singer mutations: what the operator state keeps beside the core's
// singers and queue (the singer entry times are FenkEventProjectionState's
// singerArrivalMs). Saved by session recovery, captured by the history.
struct FenkSingerShellState {
    // Singer id to "Ready", "Away" or "Skipped"; a missing id is "Ready".
    QHash<int, QString> singerStates;
    // Queue entry id to the time it was queued, ms since the epoch.
    QHash<int, qint64> queueEntryTimes;
};

// What the event-change guard consults besides the shut-down flag.
struct FenkEventGuardState {
    // A saved event is being restored.
    bool restoreInProgress = false;
    // Dropped media files are being added to a singer in the background.
    bool bulkAddInProgress = false;
};

// The values last published by publishControlState(); empty until the first call.
struct FenkControlPublicationState {
    QVariantList controlSnapshot;
    QVariantList equalizerSnapshot;
};

// Queue projection, duet partners and singer rows: the inputs the rows are
// built from, the caches that let an unchanged event cost nothing, and the
// counters the singer rows compare before rebuilding.
struct FenkSingerProjectionSource {
    quint64 singerRevision = 0;
    QHash<int, int> queuedCounts;
    QHash<int, QString> singerStates;
    QJsonObject remoteSingerClaims;
    int nextSingerId = 0;
    int currentSingerId = 0;
    QString playbackStatus;
    bool currentPerformanceStaged = false;

    friend bool operator==(const FenkSingerProjectionSource&, const FenkSingerProjectionSource&) = default;
};

// One queue row as last built, with the core's texts it was built from, so
// that a rebuild reuses every row whose entry and position did not change.
struct FenkQueueRowCache {
    int id = 0;
    int singerId = 0;
    int songId = 0;
    std::string singer, title, artist, provider, path, cdgPath;
    std::array<int, 4> partnerIds{};
    std::array<std::string, 4> partnerNames;
    double queuedAt = 0.0;
    QString issue;
    bool venueRegular = false;
    QString singerKey, pathText, cdgPathText;
    FenkAudienceQueueItem item;
    QString line;
    QVariant row;
};

struct FenkQueueProjectionState {
    // The singer store's records of the live singers, by singer name key.
    QJsonObject remoteSingerClaims;
    // Media problems of queued songs, keyed by path, U+0000 and CD+G path.
    QHash<QString, QString> queueMediaIssues;
    // Probed media lengths in milliseconds by path; 0 for a path that has none.
    QHash<QString, qint64> queueDurationMs;

    // The queue entry the loaded performance stands for while it stays queued.
    int retainedCurrentQueueId = 0;
    // The loaded performance has finished but is still loaded.
    bool currentPerformanceCompleted = false;

    // What the queue rows were last built from; revision 0 forces a build.
    quint64 cachedQueueRevision = 0;
    QJsonObject cachedRemoteSingerClaims;
    QHash<int, qint64> cachedQueuedAtMs;
    QHash<QString, QString> cachedQueueMediaIssues;
    QList<FenkAudienceQueueItem> cachedAudienceItems;
    QHash<int, int> cachedQueuedCounts;
    std::vector<FenkQueueRowCache> rowCache;

    QVariantList singerProjectionRows;
    std::optional<FenkSingerProjectionSource> cachedSingerSource;

    // The singer rows rebuild when one of these moved since they were published
    // (the singer entry revision is the event projection's singer row revision).
    int singerProjectionRevision = 0;
    int queueProjectionRevision = 0;
    int historyProjectionRevision = 0;
    int queueDurationRevision = 0;
    std::array<int, 5> publishedRevisions{};
    QVariantList publishedSingerRowKey;
};

// ---- Queue durations: the probe that measures queued media one file at a
// time (the cache and its revision live in FenkQueueProjectionState).
struct FenkQueueDurationProbeState {
    // Still to probe, in queue order.
    QList<QString> pendingPaths;
    // The path being probed; a probe is in progress exactly while it is set.
    QString currentProbePath;
    // Lower-case hex SHA-256 over the queue's ids and paths at the last change.
    QString queueSignature;
    // Advanced by every changed queue, probe start and probe finish, so that
    // answers meant for an earlier probe find it changed and are dropped.
    quint64 probeGeneration = 0;
    // The running probe's file read; set when the probe is abandoned so the
    // read stops and frees its lane.
    std::shared_ptr<std::atomic<bool>> readCancelled;
};

// ---- Media buffers and preload caches: what the players read from memory.
struct FenkMediaBufferState {
    // The current song. The device is a child of the state, replaced on every
    // publish; the player may still read the old one until it is deleted
    // through the event loop.
    QString activeMediaBufferPath;
    QByteArray activeMediaBytes;
    QBuffer* activeMediaBuffer = nullptr;
    QString activeMediaLoadingPath;
    std::shared_ptr<std::atomic<bool>> activeMediaCancel;

    // The filler decks, each with a device of its own, replaced the same way.
    QString fillerDeckABufferPath;
    QString fillerDeckBBufferPath;
    QByteArray fillerDeckAMediaBytes;
    QByteArray fillerDeckBMediaBytes;
    QBuffer* fillerDeckAMediaBuffer = nullptr;
    QBuffer* fillerDeckBMediaBuffer = nullptr;
    QString fillerDeckALoadingPath;
    QString fillerDeckBLoadingPath;
    std::shared_ptr<std::atomic<bool>> fillerDeckACancel;
    std::shared_ptr<std::atomic<bool>> fillerDeckBCancel;

    // Read-ahead copies by absolute path, least recently remembered first in
    // the order lists; the byte totals are the sums of the cached sizes.
    QHash<QString, QByteArray> queuedMediaPreloads;
    QStringList queuedMediaPreloadOrder;
    qint64 queuedMediaPreloadBytes = 0;
    qint64 queuedMediaPreloadReservedBytes = 0;
    QHash<QString, QByteArray> fillerMediaPreloads;
    QStringList fillerMediaPreloadOrder;
    qint64 fillerMediaPreloadBytes = 0;
    qint64 fillerMediaPreloadReservedBytes = 0;
    // Reserved for all running read-ahead of both kinds.
    qint64 mediaPreloadReservedBytes = 0;
};

// ---- Media index: what the index rebuild hand-over and the drop of media
// files keep besides the media folder group.
struct FenkMediaIndexState {
    // Set by the library commands that start a rebuild; consumed when it ends.
    bool toastOnIndexCompletion = false;
    bool preflightAfterIndexLoad = false;
    // Advanced whenever the library's songs change here; never 0.
    quint64 libraryRevision = 1;
};

} // namespace fenk::qtquick
