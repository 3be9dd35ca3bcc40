#pragma once

#include "platform/qt-quick/audience_presentation.h"
#include "platform/qt-quick/effect_beat_plans.h"
#include "platform/qt-quick/hardware_diagnostics.h"
#include "platform/qt-quick/voice_effects.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QIODevice>
#include <QJsonArray>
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
// The prepared karaoke ZIP of the archive playback.
struct FenkZipPreparation;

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
    QString playbackStatus;
    double playbackPositionMilliseconds = 0.0;
    double playbackDurationMilliseconds = 0.0;
    double playbackTempo = 0.0;
    int playbackKeySemitones = 0;
    bool audiencePerformanceActive = false;
    QString cdgFrameDataUrl;
    double presentationPositionMilliseconds = 0.0;
    bool crossfadeEnabled = false;
    int introFadeSeconds = 0;
    int outroFadeSeconds = 0;
    // ---- Media buffers: the current entry's CD+G path as last read from the
    // core, kept beside currentPath to tell a change.
    QString loadedCdgPath;
};

// The karaoke transport's own bookkeeping of the loaded performance; the
// retained queue entry and the completed flag live with the queue projection,
// which the queue edits also change.
struct FenkPerformanceState {
    // Loaded (activation, advance, step back) or stopped: the next Play plays
    // it rather than advancing the rotation.
    bool currentPerformanceLoaded = false;
    // Playback of the loaded performance has begun at least once.
    bool currentPerformanceStarted = false;
    // The next projection refresh reloads media and lyrics even when the
    // paths did not change.
    bool currentMediaReloadPending = false;
    // Wall-clock ms since the epoch of the last restart by Previous.
    qint64 previousRestartAtMs = 0;
};

// The transport's own settings (the playback settings group that carries
// them between the stores is FenkPlaybackSettingsState).
struct FenkTransportSettingsState {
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
    bool equalizerProfilesPersist = false;
    bool equalizerResetOnProfileChange = false;
    QVariantList mainMeterLevels = QVariantList(15, 0.0);
    // The filler route a DJ profile turned on; the property that writes it always reads false.
    bool fillerRouteEnabled = false;
    // The profile file in use, empty when none, and the kind written into it
    // ("singer" or "filler").
    QString activeEqualizerProfilePath;
    QString activeEqualizerProfileKind;
    // A failed profile save was reported; the next failure is reported again
    // only after a save has succeeded.
    bool equalizerProfileSaveFailureReported = false;
};

struct FenkEffectsState {
    // The operator's settings in the pipeline's record, defaults included;
    // the mixes here are the settings, not what is heard.
    fenk::audio::EffectsControls controls;
    // Tap tempo: the newest taps (at most 8) and the tempo they gave.
    QList<qint64> effectsTapTimes;
    double effectsTapBpm = 0.0;
    EffectBeatDetection beat;
    // Counts onsets and taps, for the interface's beat light.
    int effectsBeatPulse = 0;
    bool effectsTapOverrideActive = false;
    // At most one of the two is set: recording (armed) or looping (active).
    QString armedEffectPattern;
    QString activeEffectPattern;
    // Offsets in ms from the first tap, and times in ms since the epoch (0 = none).
    QList<qint64> effectPatternTaps;
    qint64 effectPatternStartedAt = 0;
    qint64 effectPatternLastTapAt = 0;
    qint64 effectPatternPlaybackStartedAt = 0;
    qint64 effectPatternLengthMilliseconds = 0;
    int effectPatternTapPulse = 0;
};

struct FenkAudioDeviceState {
    QVariantList audioOutputOptions;
    QString audioOutputDeviceId;
    QString audioOutputDeviceName = QStringLiteral("System Default");
    double appVolume = 0.0;
    double musicVolume = 0.0;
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
    // Advanced by every apply of the audience settings and every new overlay
    // picture: an overlay picture check that started before carries an older
    // value, and its result is dropped.
    quint64 audienceImageOverlayGeneration = 0;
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
    int scheduledAudienceAdIntervalSeconds = 0;
    int scheduledAudienceAdDurationSeconds = 0;
    bool activeScheduledAudienceAd = false;
    QString activeScheduledAudienceAdTitle;
    QString activeScheduledAudienceAdPlacement;
    QString activeScheduledAudienceAdMediaType;
    QString activeScheduledAudienceAdText;
    QString activeScheduledAudienceAdMediaPath;
    // Normalised; the interface sees them as rows and as JSON text.
    QList<FenkScheduledAudienceAd> ads;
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
    QString selectedDJVenueId;
    // Venue repositories shared between venues, by repository id.
    QJsonObject sharedDJVenueRepositories;
    // The stored DJ profiles ("profiles/items"), never holding password material.
    QJsonArray storedDJProfiles;
    // The inner document of the profile security store in force; empty until loaded.
    QJsonObject securityStore;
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
    // Jobs of the remote operations interface by id, and the one waiting for
    // a library rebuild (empty when none waits).
    QHash<QString, QJsonObject> remoteAppJobs;
    QString pendingRemoteAppMediaJobId;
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
    // ---- Workspace settings: the audit administrator password hash as
    // stored; empty when no password is set.
    QString auditAdminPasswordHash;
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
    QVariantList mediaPreflightIssueRows;
    // Song id to the issue title of the rows, for the library page's status column.
    QHash<int, QString> mediaPreflightIssuesBySongId;
    bool mediaPreflightIssuesVisible = false;
    QStringList configuredFolders;
    QStringList activeFolders;
    // A media-location check has been submitted and its result not applied.
    bool locationCheckInFlight = false;
    // The index status text shown by the index progress line.
    QString indexStageText = QStringLiteral("Media index not loaded");
};

struct FenkLibraryState {
    int songCount = 0;
    bool libraryDialogVisible = false;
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
    // The absolute paths of the rows, in row order.
    QStringList listedPaths;
    // The selected row; -1 for none.
    int selectedFile = -1;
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
    // A queue media check has been submitted and its result not applied.
    bool queueMediaCheckRunning = false;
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

// ---- CD+G presentation: the renderer the render thread holds, the load in
// progress and the bookkeeping of published frames. GUI thread only.
struct FenkCdgPresentationState {
    QString adoptedCdgPath;
    QString loadingCdgPath;
    // Raised by every load started; frames of older generations are ignored.
    qulonglong cdgRendererGeneration = 0;
    std::shared_ptr<std::atomic<bool>> cdgLoadCancel;
    int lastRequestedCdgFrame = -1;
    qint64 lastPublishedCdgFrameVersion = -1;
    // Statistics of the frames received since the last load started.
    qint64 framesReceived = 0;
    double renderMillisecondsSum = 0.0;
    double renderMillisecondsMax = 0.0;
    qint64 lastFrameTimeMilliseconds = -1;
    qint64 frameIntervalSumMilliseconds = 0;
    qint64 frameIntervalMaxMilliseconds = 0;
    // Started at the first frame; the one clock of the frame intervals.
    QElapsedTimer frameClock;
};

// ---- Read-ahead: which files of the queue are wanted, read or failed. GUI thread only; reads cross threads only by their flags.
struct FenkReadAheadState {
    QStringList queuedPreloadWanted;
    QSet<QString> queuedPreloadWantedSet;
    QSet<QString> queuedPreloadPending;
    QHash<QString, std::shared_ptr<std::atomic<bool>>> queuedPreloadInFlight;
    // Wall-clock milliseconds since the epoch of the last failed read.
    QHash<QString, qint64> queuedPreloadFailedAt;
    // The filler twins; the filler pass keeps its wanted paths as a set only.
    QSet<QString> fillerPreloadWantedSet;
    QSet<QString> fillerPreloadPending;
    QHash<QString, std::shared_ptr<std::atomic<bool>>> fillerPreloadInFlight;
    QHash<QString, qint64> fillerPreloadFailedAt;
    // A follow-up pass is posted and has not run.
    bool mediaPreloadContinuationPending = false;
};

// ---- Queued preview picture: the job that makes it and the recent pictures.
struct FenkQueuedPreviewJobState {
    // CD+G path whose picture is being made; empty when none.
    QString queuedPreviewFramePendingPath;
    qulonglong queuedPreviewGeneration = 0;
    std::shared_ptr<std::atomic<bool>> queuedPreviewCancel;
    // File key (path, size, modification time) to data URL, at most 24.
    QHash<QString, QString> cdgPreviewFrameCache;
    // Keys from the oldest to the newest stored.
    QStringList cdgPreviewFrameCacheOrder;
};

// ---- Archive and UltraStar playback: the prepared archive of the current
// performance, the archive identity of a restored event, and the authored
// playback bounds of the current media.
struct FenkArchivePlaybackState {
    // Holding it keeps the staging folder of the published archive alive.
    std::shared_ptr<FenkZipPreparation> currentArchivePreparation;
    QString restoredArchivePath;
    QJsonObject restoredArchiveMembers;
    // Milliseconds from the start of the audio file; a negative end is none.
    double authoredPlaybackStartMilliseconds = 0.0;
    double authoredPlaybackEndMilliseconds = -1.0;
};

// ---- Seek, jog and progress, the playback adjustments and the primary
// playback control: what the transport's controls keep besides the
// transport's own fields. GUI thread only.
struct FenkPlaybackControlState {
    // The position last handed to the recovery save.
    double recoveryPlaybackPositionMilliseconds = 0.0;
    // Wall-clock ms of the last playbackProgressChanged for progress; -1: never.
    qint64 lastProgressPublishedAtMs = -1;
    // Wall-clock ms at which the current performance last started from the
    // beginning; -1 after a stop. The singer fades count from it.
    qint64 performanceStartedAtMs = -1;
    // The armed or confirmed press of the primary playback control is a stop.
    bool primaryActionArmedStop = false;
    // The performance a confirmed stop was asked for: one that began since
    // must not be stopped by that answer.
    QString primaryActionArmedEntry;
    // Accepted changes of the lyrics sync offset.
    qint64 lyricsSyncChangeCount = 0;
};

} // namespace fenk::qtquick
