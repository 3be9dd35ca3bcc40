#pragma once

#include "platform/qt-quick/cdg_playback.h"
#include "platform/qt-quick/cdg_presentation_plans.h"
#include "platform/qt-quick/operator_history.h"
#include "platform/qt-quick/library_page_controller.h"
#include "platform/qt-quick/library_queue.h"
#include "platform/qt-quick/library_search_controller.h"
#include "platform/qt-quick/media_work_queue.h"
#include "platform/qt-quick/operator_state_groups.h"
#include "platform/qt-quick/operator_state_seams.h"
#include "platform/qt-quick/plax_index_bridge.h"
#include "platform/qt-quick/recovery_writer.h"
#include "platform/qt-quick/remote_access.h"
#include "platform/qt-quick/singer_rotation_plans.h"
#include "platform/qt-quick/soundboard_controller.h"
#include "platform/qt-quick/voice_effects.h"
// ---- Portable settings document and the settings groups it carries
#include "platform/qt-quick/appearance_settings.h"
#include "platform/qt-quick/filler_settings.h"
#include "platform/qt-quick/media_folder_settings.h"
#include "platform/qt-quick/operator_shell_settings.h"
#include "platform/qt-quick/playback_settings.h"
#include "platform/qt-quick/portable_settings.h"
#include "platform/qt-quick/profile_selection_settings.h"
#include "platform/qt-quick/remote_settings.h"
#include "platform/qt-quick/workspace_settings.h"
#include "core/session/rotation_planning.h"

#include <QBuffer>
#include <QIODevice>
#include <QJsonObject>
#include <QMediaPlayer>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <string_view>

struct fenk_core;
struct fenk_operation_job_queue;
class QFileSystemWatcher;
template <typename T>
class QFutureWatcher;
class QKeyEvent;
class QWindow;
class QLocalServer;
class QTcpServer;
class QTimer;
class QSettings;

namespace fenk::qtquick {

// The "fenk-cdg" image provider the published CD+G frames go to.
class FenkCdgImageProvider;

// Media index: the indexer process controller (plax_index_controller.h).
class FenkPlaxIndexController;
class FenkLibraryController;
class FenkCommonCacheController;
struct CommonCacheFinishResult;

// One deck's processed audio route (audio_processor.h).
class FenkQtQuickAudioProcessor;

// The three decks that report meter levels.
enum class FenkMeterDeck { Main, FillerDeckA, FillerDeckB };

// Copies of the three deck processors' buffer snapshots; empty for a deck
// without a processor.
struct FenkAudioBufferDiagnosticsSnapshot {
    QVariantMap main;
    QVariantMap deckA;
    QVariantMap deckB;
};

// The one object the operator interface binds to (root-context property
// "operatorState"). Its meta-object is the whole contract with the interface:
// a QML binding to a misspelt name fails silently, so the names, types,
// access and notify signals below are checked by a table test.
//
// The implementation is split by feature group, one source file per group,
// each group's fields in one plain struct member. Operations whose feature is
// built elsewhere are handed to that feature's seam (operator_state_seams.h).
//
// GUI thread only, unless a member says otherwise.
class FenkQtQuickOperatorState : public QObject {
    Q_OBJECT

    // Child objects and audio outputs
    Q_PROPERTY(QObject* library READ libraryController CONSTANT)
    Q_PROPERTY(QObject* recording READ recordingController CONSTANT)
    Q_PROPERTY(QObject* adTracking READ adTracking CONSTANT)
    Q_PROPERTY(QObject* soundboard READ soundboardController CONSTANT)
    Q_PROPERTY(QObject* mainAudioPipeline READ mainAudioPipeline CONSTANT)
    Q_PROPERTY(QObject* fillerAudioPipelineA READ fillerAudioPipelineA CONSTANT)
    Q_PROPERTY(QObject* fillerAudioPipelineB READ fillerAudioPipelineB CONSTANT)
    Q_PROPERTY(QObject* lyricPresentation READ lyricPresentation CONSTANT)
    Q_PROPERTY(QObject* remoteAccess READ remoteAccess CONSTANT)
    Q_PROPERTY(QObject* mainAudioBufferOutput READ mainAudioBufferOutput CONSTANT)
    Q_PROPERTY(QObject* fillerDeckAAudioBufferOutput READ fillerDeckAAudioBufferOutput CONSTANT)
    Q_PROPERTY(QObject* fillerDeckBAudioBufferOutput READ fillerDeckBAudioBufferOutput CONSTANT)
    // Application identity
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    Q_PROPERTY(QString appReleaseDate READ appReleaseDate CONSTANT)
    // Status and toast
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString toastMessage READ toastMessage NOTIFY toastChanged)
    Q_PROPERTY(int toastSerial READ toastSerial NOTIFY toastChanged)
    // Current performance and transport
    Q_PROPERTY(QString currentSinger READ currentSinger NOTIFY changed)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY changed)
    Q_PROPERTY(QString currentArtist READ currentArtist NOTIFY changed)
    Q_PROPERTY(QString currentPath READ currentPath NOTIFY changed)
    Q_PROPERTY(QString currentCdgPath READ currentCdgPath NOTIFY changed)
    Q_PROPERTY(QUrl currentMediaUrl READ currentMediaUrl NOTIFY currentMediaSourceChanged)
    Q_PROPERTY(QIODevice* currentMediaDevice READ currentMediaDevice NOTIFY currentMediaSourceChanged)
    Q_PROPERTY(QString playbackStatus READ playbackStatus NOTIFY playbackControlsChanged)
    Q_PROPERTY(double playbackPositionMilliseconds READ playbackPositionMilliseconds NOTIFY playbackProgressChanged)
    Q_PROPERTY(double playbackDurationMilliseconds READ playbackDurationMilliseconds NOTIFY playbackProgressChanged)
    Q_PROPERTY(double playbackTempo READ playbackTempo WRITE setPlaybackTempo NOTIFY playbackControlsChanged)
    Q_PROPERTY(int playbackKeySemitones READ playbackKeySemitones WRITE setPlaybackKeySemitones NOTIFY playbackControlsChanged)
    Q_PROPERTY(bool audiencePerformanceActive READ audiencePerformanceActive NOTIFY playbackControlsChanged)
    Q_PROPERTY(QString primaryPlaybackButtonTitle READ primaryPlaybackButtonTitle NOTIFY playbackControlsChanged)
    Q_PROPERTY(QString primaryPlaybackConfirmationText READ primaryPlaybackConfirmationText NOTIFY playbackControlsChanged)
    Q_PROPERTY(QString cdgFrameDataUrl READ cdgFrameDataUrl NOTIFY cdgFrameChanged)
    Q_PROPERTY(double presentationPositionMilliseconds READ presentationPositionMilliseconds NOTIFY presentationTimeChanged)
    Q_PROPERTY(bool crossfadeEnabled READ crossfadeEnabled WRITE setCrossfadeEnabled NOTIFY changed)
    Q_PROPERTY(int introFadeSeconds READ introFadeSeconds WRITE setIntroFadeSeconds NOTIFY playbackControlsChanged)
    Q_PROPERTY(int outroFadeSeconds READ outroFadeSeconds WRITE setOutroFadeSeconds NOTIFY playbackControlsChanged)
    // Playback behaviour settings
    Q_PROPERTY(int jogSeconds READ jogSeconds WRITE setJogSeconds NOTIFY playbackControlsChanged)
    Q_PROPERTY(int karaokeSkipSeconds READ karaokeSkipSeconds WRITE setKaraokeSkipSeconds NOTIFY playbackControlsChanged)
    Q_PROPERTY(bool showRemainingTime READ showRemainingTime WRITE setShowRemainingTime NOTIFY changed)
    Q_PROPERTY(QString startStopProtection READ startStopProtection WRITE setStartStopProtection NOTIFY changed)
    Q_PROPERTY(bool quitProtectionEnabled READ quitProtectionEnabled WRITE setQuitProtectionEnabled NOTIFY changed)
    // Lyrics
    Q_PROPERTY(QVariantList lyricCues READ lyricCues NOTIFY lyricTimelineChanged)
    Q_PROPERTY(QString lyricProfile READ lyricProfile NOTIFY lyricTimelineChanged)
    Q_PROPERTY(QString lyricLoadError READ lyricLoadError NOTIFY lyricTimelineChanged)
    Q_PROPERTY(QString mediaPreparationError READ mediaPreparationError NOTIFY mediaPreparationErrorChanged)
    Q_PROPERTY(QVariantList embeddedLyricChoices READ embeddedLyricChoices NOTIFY lyricTimelineChanged)
    Q_PROPERTY(int embeddedLyricChoice READ embeddedLyricChoice NOTIFY lyricTimelineChanged)
    Q_PROPERTY(int lyricsSyncMilliseconds READ lyricsSyncMilliseconds WRITE setLyricsSyncMilliseconds NOTIFY lyricsSyncChanged)
    Q_PROPERTY(int lyricsSyncLimit READ lyricsSyncLimit CONSTANT)
    Q_PROPERTY(int lyricsSyncStep READ lyricsSyncStep CONSTANT)
    Q_PROPERTY(QStringList singerLyricColors READ singerLyricColors WRITE setSingerLyricColors NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QStringList currentPerformanceSingers READ currentPerformanceSingers NOTIFY changed)
    // Queued preview
    Q_PROPERTY(QString queuedPreviewTitle READ queuedPreviewTitle NOTIFY changed)
    Q_PROPERTY(QString queuedPreviewSinger READ queuedPreviewSinger NOTIFY changed)
    Q_PROPERTY(QString queuedPreviewCdgPath READ queuedPreviewCdgPath NOTIFY changed)
    Q_PROPERTY(QString queuedPreviewCdgFrameDataUrl READ queuedPreviewCdgFrameDataUrl NOTIFY changed)
    // Selected-singer preview
    Q_PROPERTY(bool selectedSingerHasQueuedSong READ selectedSingerHasQueuedSong NOTIFY changed)
    Q_PROPERTY(bool selectedSingerReadyForPlayback READ selectedSingerReadyForPlayback NOTIFY changed)
    Q_PROPERTY(QString selectedSingerPreviewTitle READ selectedSingerPreviewTitle NOTIFY changed)
    Q_PROPERTY(QString selectedSingerPreviewSinger READ selectedSingerPreviewSinger NOTIFY changed)
    Q_PROPERTY(QString selectedSingerPreviewCdgPath READ selectedSingerPreviewCdgPath NOTIFY changed)
    Q_PROPERTY(double selectedSingerPreviewDurationMilliseconds READ selectedSingerPreviewDurationMilliseconds NOTIFY changed)
    // Tonight bar
    Q_PROPERTY(QVariantList tonightBarRows READ tonightBarRows NOTIFY tonightBarRowsChanged)
    // Equalizer
    Q_PROPERTY(bool equalizerVisible READ equalizerVisible NOTIFY changed)
    Q_PROPERTY(QVariantList equalizerBandFrequencies READ equalizerBandFrequencies CONSTANT)
    Q_PROPERTY(QVariantList equalizerGains READ equalizerGains NOTIFY equalizerChanged)
    Q_PROPERTY(QVariantList equalizerMeterLevels READ equalizerMeterLevels NOTIFY equalizerMetersChanged)
    Q_PROPERTY(QVariantList fillerDeckAEqualizerMeterLevels READ fillerDeckAEqualizerMeterLevels NOTIFY equalizerMetersChanged)
    Q_PROPERTY(QVariantList fillerDeckBEqualizerMeterLevels READ fillerDeckBEqualizerMeterLevels NOTIFY equalizerMetersChanged)
    Q_PROPERTY(QVariantList fillerDeckAEqualizerGains READ fillerDeckAEqualizerGains NOTIFY equalizerChanged)
    Q_PROPERTY(QVariantList fillerDeckBEqualizerGains READ fillerDeckBEqualizerGains NOTIFY equalizerChanged)
    Q_PROPERTY(bool fillerDeckAEqualizerVisible READ fillerDeckAEqualizerVisible WRITE setFillerDeckAEqualizerVisible NOTIFY changed)
    Q_PROPERTY(bool fillerDeckBEqualizerVisible READ fillerDeckBEqualizerVisible WRITE setFillerDeckBEqualizerVisible NOTIFY changed)
    Q_PROPERTY(bool showFillerDeckEqualizer READ showFillerDeckEqualizer WRITE setShowFillerDeckEqualizer NOTIFY changed)
    Q_PROPERTY(bool equalizerBandsLocked READ equalizerBandsLocked WRITE setEqualizerBandsLocked NOTIFY equalizerChanged)
    Q_PROPERTY(bool equalizerAppliesToFiller READ equalizerAppliesToFiller WRITE setEqualizerAppliesToFiller NOTIFY equalizerChanged)
    Q_PROPERTY(bool mainEqualizerRouteEnabled READ mainEqualizerRouteEnabled NOTIFY equalizerChanged)
    Q_PROPERTY(bool fillerEqualizerRouteEnabled READ fillerEqualizerRouteEnabled NOTIFY equalizerChanged)
    Q_PROPERTY(bool equalizerProfilesPersist READ equalizerProfilesPersist WRITE setEqualizerProfilesPersist NOTIFY changed)
    Q_PROPERTY(bool equalizerResetOnProfileChange READ equalizerResetOnProfileChange WRITE setEqualizerResetOnProfileChange NOTIFY changed)
    // Voice effects and beat
    Q_PROPERTY(double echoMix READ echoMix WRITE setEchoMix NOTIFY effectsChanged)
    Q_PROPERTY(double echoDelayMilliseconds READ echoDelayMilliseconds WRITE setEchoDelayMilliseconds NOTIFY effectsChanged)
    Q_PROPERTY(double echoFeedback READ echoFeedback WRITE setEchoFeedback NOTIFY effectsChanged)
    Q_PROPERTY(double reverbMix READ reverbMix WRITE setReverbMix NOTIFY effectsChanged)
    Q_PROPERTY(double reverbRoomSize READ reverbRoomSize WRITE setReverbRoomSize NOTIFY effectsChanged)
    Q_PROPERTY(double chorusMix READ chorusMix WRITE setChorusMix NOTIFY effectsChanged)
    Q_PROPERTY(double chorusRateHz READ chorusRateHz WRITE setChorusRateHz NOTIFY effectsChanged)
    Q_PROPERTY(double chorusDepthMilliseconds READ chorusDepthMilliseconds WRITE setChorusDepthMilliseconds NOTIFY effectsChanged)
    Q_PROPERTY(double effectsTapBpm READ effectsTapBpm NOTIFY effectsChanged)
    Q_PROPERTY(int effectsTapCount READ effectsTapCount NOTIFY effectsChanged)
    Q_PROPERTY(double effectsBeatBpm READ effectsBeatBpm NOTIFY effectsBeatChanged)
    Q_PROPERTY(double effectsBeatConfidence READ effectsBeatConfidence NOTIFY effectsBeatChanged)
    Q_PROPERTY(double effectsBeatLevel READ effectsBeatLevel NOTIFY effectsBeatChanged)
    Q_PROPERTY(QString effectsBeatSource READ effectsBeatSource NOTIFY effectsBeatChanged)
    Q_PROPERTY(int effectsBeatPulse READ effectsBeatPulse NOTIFY effectsBeatChanged)
    Q_PROPERTY(bool effectsTapOverrideActive READ effectsTapOverrideActive NOTIFY effectsBeatChanged)
    Q_PROPERTY(int effectPatternTapPulse READ effectPatternTapPulse NOTIFY effectsChanged)
    Q_PROPERTY(QString armedEffectPattern READ armedEffectPattern NOTIFY effectsChanged)
    Q_PROPERTY(QString activeEffectPattern READ activeEffectPattern NOTIFY effectsChanged)
    // Audio devices and volumes
    Q_PROPERTY(QVariantList audioOutputOptions READ audioOutputOptions NOTIFY changed)
    Q_PROPERTY(QString audioOutputDeviceId READ audioOutputDeviceId WRITE setAudioOutputDeviceId NOTIFY changed)
    Q_PROPERTY(QString audioOutputDeviceName READ audioOutputDeviceName NOTIFY changed)
    Q_PROPERTY(double appVolume READ appVolume WRITE setAppVolume NOTIFY playbackControlsChanged)
    Q_PROPERTY(double musicVolume READ musicVolume WRITE setMusicVolume NOTIFY playbackControlsChanged)
    Q_PROPERTY(double masterVolumeAtStartup READ masterVolumeAtStartup WRITE setMasterVolumeAtStartup NOTIFY changed)
    Q_PROPERTY(double effectiveMusicVolume READ effectiveMusicVolume NOTIFY playbackControlsChanged)
    // Audience window and presentation
    Q_PROPERTY(bool audienceVisible READ audienceVisible NOTIFY changed)
    Q_PROPERTY(bool audienceFullscreen READ audienceFullscreen NOTIFY changed)
    Q_PROPERTY(bool audienceMarqueeEnabled READ audienceMarqueeEnabled WRITE setAudienceMarqueeEnabled NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QString audienceMarqueeText READ audienceMarqueeText WRITE setAudienceMarqueeText NOTIFY audiencePresentationChanged)
    Q_PROPERTY(int audienceMarqueeSpeed READ audienceMarqueeSpeed WRITE setAudienceMarqueeSpeed NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QString audienceMarqueeDirection READ audienceMarqueeDirection WRITE setAudienceMarqueeDirection NOTIFY audiencePresentationChanged)
    Q_PROPERTY(int audienceMarqueeSingerCount READ audienceMarqueeSingerCount WRITE setAudienceMarqueeSingerCount NOTIFY audiencePresentationChanged)
    Q_PROPERTY(bool audienceMarqueeAtTop READ audienceMarqueeAtTop WRITE setAudienceMarqueeAtTop NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QString audienceMarqueeBackgroundColor READ audienceMarqueeBackgroundColor WRITE setAudienceMarqueeBackgroundColor NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QString audienceMarqueeTextColor READ audienceMarqueeTextColor WRITE setAudienceMarqueeTextColor NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QStringList audienceTextFields READ audienceTextFields NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QVariantList audienceTextFieldFontSizes READ audienceTextFieldFontSizes NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QVariantList audienceTextFieldXPositions READ audienceTextFieldXPositions NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QVariantList audienceTextFieldYPositions READ audienceTextFieldYPositions NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QStringList audienceTextColors READ audienceTextColors NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QStringList audienceTextBackgroundColors READ audienceTextBackgroundColors NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QStringList audienceTextBorderColors READ audienceTextBorderColors NOTIFY audiencePresentationChanged)
    Q_PROPERTY(double audienceTextShadowStrength READ audienceTextShadowStrength WRITE setAudienceTextShadowStrength NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QString audienceBackgroundColor READ audienceBackgroundColor WRITE setAudienceBackgroundColor NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QVariantMap audienceImageOverlay READ audienceImageOverlay NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QVariantList audienceOverlayFields READ audienceOverlayFields NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QString audienceBackgroundImagePath READ audienceBackgroundImagePath NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QUrl audienceBackgroundImageUrl READ audienceBackgroundImageUrl NOTIFY audiencePresentationChanged)
    Q_PROPERTY(double lyricDisplayScale READ lyricDisplayScale WRITE setLyricDisplayScale NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QString lyricDisplayColor READ lyricDisplayColor WRITE setLyricDisplayColor NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QString operatorLyricsLightBackgroundColor READ operatorLyricsLightBackgroundColor WRITE setOperatorLyricsLightBackgroundColor NOTIFY changed)
    Q_PROPERTY(QString operatorLyricsLightTextColor READ operatorLyricsLightTextColor WRITE setOperatorLyricsLightTextColor NOTIFY changed)
    Q_PROPERTY(QString operatorLyricsDarkBackgroundColor READ operatorLyricsDarkBackgroundColor WRITE setOperatorLyricsDarkBackgroundColor NOTIFY changed)
    Q_PROPERTY(QString operatorLyricsBackgroundColor READ operatorLyricsBackgroundColor NOTIFY changed)
    Q_PROPERTY(QString operatorLyricsTextColor READ operatorLyricsTextColor NOTIFY changed)
    Q_PROPERTY(QString audienceProgressBarColor READ audienceProgressBarColor WRITE setAudienceProgressBarColor NOTIFY audiencePresentationChanged)
    Q_PROPERTY(int audienceProgressBarThickness READ audienceProgressBarThickness WRITE setAudienceProgressBarThickness NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QString audienceProgressBarPosition READ audienceProgressBarPosition WRITE setAudienceProgressBarPosition NOTIFY audiencePresentationChanged)
    Q_PROPERTY(QStringList audienceScreenNames READ audienceScreenNames NOTIFY changed)
    Q_PROPERTY(int audienceScreenIndex READ audienceScreenIndex WRITE setAudienceScreenIndex NOTIFY changed)
    Q_PROPERTY(int audienceScreenX READ audienceScreenX NOTIFY changed)
    Q_PROPERTY(int audienceScreenY READ audienceScreenY NOTIFY changed)
    Q_PROPERTY(QString audienceNowPlayingLine READ audienceNowPlayingLine NOTIFY changed)
    Q_PROPERTY(QString audienceUpNextLine READ audienceUpNextLine NOTIFY changed)
    Q_PROPERTY(double audiencePlaybackProgress READ audiencePlaybackProgress NOTIFY playbackProgressChanged)
    // Scheduled ads
    Q_PROPERTY(QVariantList upcomingAudienceAdSlots READ upcomingAudienceAdSlots NOTIFY upcomingAudienceAdSlotsChanged)
    Q_PROPERTY(QVariantList scheduledAudienceAds READ scheduledAudienceAds WRITE setScheduledAudienceAds NOTIFY scheduledAudienceAdsChanged)
    Q_PROPERTY(QString scheduledAudienceAdsJson READ scheduledAudienceAdsJson WRITE setScheduledAudienceAdsJson NOTIFY scheduledAudienceAdsChanged)
    Q_PROPERTY(int scheduledAudienceAdIntervalSeconds READ scheduledAudienceAdIntervalSeconds WRITE setScheduledAudienceAdIntervalSeconds NOTIFY scheduledAudienceAdsChanged)
    Q_PROPERTY(int scheduledAudienceAdDurationSeconds READ scheduledAudienceAdDurationSeconds WRITE setScheduledAudienceAdDurationSeconds NOTIFY scheduledAudienceAdsChanged)
    Q_PROPERTY(bool activeScheduledAudienceAd READ activeScheduledAudienceAd NOTIFY scheduledAudienceAdChanged)
    Q_PROPERTY(QString activeScheduledAudienceAdTitle READ activeScheduledAudienceAdTitle NOTIFY scheduledAudienceAdChanged)
    Q_PROPERTY(QString activeScheduledAudienceAdPlacement READ activeScheduledAudienceAdPlacement NOTIFY scheduledAudienceAdChanged)
    Q_PROPERTY(QString activeScheduledAudienceAdMediaType READ activeScheduledAudienceAdMediaType NOTIFY scheduledAudienceAdChanged)
    Q_PROPERTY(QString activeScheduledAudienceAdText READ activeScheduledAudienceAdText NOTIFY scheduledAudienceAdChanged)
    Q_PROPERTY(QString activeScheduledAudienceAdMediaPath READ activeScheduledAudienceAdMediaPath NOTIFY scheduledAudienceAdChanged)
    Q_PROPERTY(QUrl activeScheduledAudienceAdMediaUrl READ activeScheduledAudienceAdMediaUrl NOTIFY scheduledAudienceAdChanged)
    // Filler decks
    Q_PROPERTY(bool fillerDialogVisible READ fillerDialogVisible NOTIFY changed)
    Q_PROPERTY(QStringList fillerTracks READ fillerTracks NOTIFY changed)
    Q_PROPERTY(QString fillerPlaylistName READ fillerPlaylistName NOTIFY changed)
    Q_PROPERTY(QStringList fillerDeckATracks READ fillerDeckATracks NOTIFY changed)
    Q_PROPERTY(QStringList fillerDeckBTracks READ fillerDeckBTracks NOTIFY changed)
    Q_PROPERTY(QStringList fillerPlaylistNames READ fillerPlaylistNames NOTIFY changed)
    Q_PROPERTY(QUrl fillerPickerFolder READ fillerPickerFolder NOTIFY changed)
    Q_PROPERTY(QString fillerDeckATitle READ fillerDeckATitle NOTIFY changed)
    Q_PROPERTY(QString fillerDeckBTitle READ fillerDeckBTitle NOTIFY changed)
    Q_PROPERTY(QString fillerDeckAPath READ fillerDeckAPath NOTIFY changed)
    Q_PROPERTY(QString fillerDeckBPath READ fillerDeckBPath NOTIFY changed)
    Q_PROPERTY(int fillerDeckAIndex READ fillerDeckAIndex NOTIFY changed)
    Q_PROPERTY(int fillerDeckBIndex READ fillerDeckBIndex NOTIFY changed)
    Q_PROPERTY(QUrl fillerDeckAMediaUrl READ fillerDeckAMediaUrl NOTIFY changed)
    Q_PROPERTY(QUrl fillerDeckBMediaUrl READ fillerDeckBMediaUrl NOTIFY changed)
    Q_PROPERTY(QIODevice* fillerDeckAMediaDevice READ fillerDeckAMediaDevice NOTIFY fillerMediaSourceChanged)
    Q_PROPERTY(QIODevice* fillerDeckBMediaDevice READ fillerDeckBMediaDevice NOTIFY fillerMediaSourceChanged)
    Q_PROPERTY(QString fillerDeckAStatus READ fillerDeckAStatus NOTIFY playbackControlsChanged)
    Q_PROPERTY(QString fillerDeckBStatus READ fillerDeckBStatus NOTIFY playbackControlsChanged)
    Q_PROPERTY(double fillerVolume READ fillerVolume WRITE setFillerVolume NOTIFY playbackControlsChanged)
    Q_PROPERTY(double fillerCrossfader READ fillerCrossfader WRITE setFillerCrossfader NOTIFY playbackControlsChanged)
    Q_PROPERTY(QString fillerMode READ fillerMode WRITE setFillerMode NOTIFY changed)
    Q_PROPERTY(bool fillerEnabled READ fillerEnabled NOTIFY changed)
    Q_PROPERTY(bool fillerShuffle READ fillerShuffle WRITE setFillerShuffle NOTIFY changed)
    Q_PROPERTY(double fillerDeckAGain READ fillerDeckAGain WRITE setFillerDeckAGain NOTIFY playbackControlsChanged)
    Q_PROPERTY(double fillerDeckBGain READ fillerDeckBGain WRITE setFillerDeckBGain NOTIFY playbackControlsChanged)
    Q_PROPERTY(double fillerFadeInSeconds READ fillerFadeInSeconds WRITE setFillerFadeInSeconds NOTIFY playbackControlsChanged)
    Q_PROPERTY(double fillerFadeOutSeconds READ fillerFadeOutSeconds WRITE setFillerFadeOutSeconds NOTIFY playbackControlsChanged)
    Q_PROPERTY(double fillerAutoTransitionSeconds READ fillerAutoTransitionSeconds WRITE setFillerAutoTransitionSeconds NOTIFY playbackControlsChanged)
    Q_PROPERTY(bool fillerAutoTransitionEnabled READ fillerAutoTransitionEnabled WRITE setFillerAutoTransitionEnabled NOTIFY playbackControlsChanged)
    Q_PROPERTY(bool fillerDeckAAutoFadeEnabled READ fillerDeckAAutoFadeEnabled WRITE setFillerDeckAAutoFadeEnabled NOTIFY playbackControlsChanged)
    Q_PROPERTY(bool fillerDeckBAutoFadeEnabled READ fillerDeckBAutoFadeEnabled WRITE setFillerDeckBAutoFadeEnabled NOTIFY playbackControlsChanged)
    Q_PROPERTY(QString fillerTrackBehavior READ fillerTrackBehavior WRITE setFillerTrackBehavior NOTIFY changed)
    Q_PROPERTY(QString fillerCrossfaderCurve READ fillerCrossfaderCurve WRITE setFillerCrossfaderCurve NOTIFY playbackControlsChanged)
    Q_PROPERTY(bool fillerAutomaticTransitionInProgress READ fillerAutomaticTransitionInProgress NOTIFY playbackControlsChanged)
    Q_PROPERTY(double fillerDeckAPositionMilliseconds READ fillerDeckAPositionMilliseconds NOTIFY fillerProgressChanged)
    Q_PROPERTY(double fillerDeckADurationMilliseconds READ fillerDeckADurationMilliseconds NOTIFY fillerProgressChanged)
    Q_PROPERTY(double fillerDeckBPositionMilliseconds READ fillerDeckBPositionMilliseconds NOTIFY fillerProgressChanged)
    Q_PROPERTY(double fillerDeckBDurationMilliseconds READ fillerDeckBDurationMilliseconds NOTIFY fillerProgressChanged)
    Q_PROPERTY(QString fillerDeckMode READ fillerDeckMode WRITE setFillerDeckMode NOTIFY changed)
    // Soundboard
    Q_PROPERTY(QStringList soundboardClips READ soundboardClips NOTIFY changed)
    Q_PROPERTY(QStringList soundboardSets READ soundboardSets NOTIFY changed)
    Q_PROPERTY(int soundboardSetIndex READ soundboardSetIndex NOTIFY changed)
    Q_PROPERTY(bool soundboardDirty READ soundboardDirty NOTIFY changed)
    Q_PROPERTY(QString activeSoundboardClip READ activeSoundboardClip NOTIFY changed)
    Q_PROPERTY(QUrl soundboardMediaUrl READ soundboardMediaUrl NOTIFY changed)
    Q_PROPERTY(QIODevice* soundboardMediaDevice READ soundboardMediaDevice NOTIFY changed)
    Q_PROPERTY(QString soundboardFolder READ soundboardFolder NOTIFY changed)
    Q_PROPERTY(bool soundboardDialogVisible READ soundboardDialogVisible NOTIFY changed)
    // Appearance, theme and interface sizes
    Q_PROPERTY(QString appearanceMode READ appearanceMode WRITE setAppearanceMode NOTIFY appearanceChanged)
    Q_PROPERTY(QString animationMode READ animationMode WRITE setAnimationMode NOTIFY appearanceChanged)
    Q_PROPERTY(QString accentColor READ accentColor WRITE setAccentColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString themeBasePreset READ themeBasePreset NOTIFY appearanceChanged)
    Q_PROPERTY(QString themePreset READ themePreset WRITE setThemePreset NOTIFY appearanceChanged)
    Q_PROPERTY(QStringList themePresetOptions READ themePresetOptions CONSTANT)
    Q_PROPERTY(QString skinPreset READ skinPreset WRITE setSkinPreset NOTIFY appearanceChanged)
    Q_PROPERTY(QStringList skinPresetOptions READ skinPresetOptions CONSTANT)
    Q_PROPERTY(QVariantMap customSkinColors READ customSkinColors NOTIFY appearanceChanged)
    Q_PROPERTY(QVariantMap statusColors READ statusColors NOTIFY appearanceChanged)
    Q_PROPERTY(QString playbackGoColor READ playbackGoColor WRITE setPlaybackGoColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString playbackNoGoColor READ playbackNoGoColor WRITE setPlaybackNoGoColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString playbackHotColor READ playbackHotColor WRITE setPlaybackHotColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString canvasColor READ canvasColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString sunkenSurfaceColor READ sunkenSurfaceColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString surfaceColor READ surfaceColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString raisedColor READ raisedColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString selectionColor READ selectionColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString borderColor READ borderColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString textPrimaryColor READ textPrimaryColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString textSecondaryColor READ textSecondaryColor NOTIFY appearanceChanged)
    Q_PROPERTY(QString chromePreset READ chromePreset WRITE setChromePreset NOTIFY appearanceChanged)
    Q_PROPERTY(QString chromeTrim READ chromeTrim WRITE setChromeTrim NOTIFY appearanceChanged)
    Q_PROPERTY(QString chromeTexture READ chromeTexture WRITE setChromeTexture NOTIFY appearanceChanged)
    Q_PROPERTY(QVariantList chromePresetOptions READ chromePresetOptions CONSTANT)
    Q_PROPERTY(QVariantList chromeTrimOptions READ chromeTrimOptions CONSTANT)
    Q_PROPERTY(QVariantList chromeTextureOptions READ chromeTextureOptions CONSTANT)
    Q_PROPERTY(QString chromeTrimColor READ chromeTrimColor NOTIFY appearanceChanged)
    Q_PROPERTY(double chromeThickness READ chromeThickness WRITE setChromeThickness NOTIFY appearanceChanged)
    Q_PROPERTY(double chromeShading READ chromeShading WRITE setChromeShading NOTIFY appearanceChanged)
    Q_PROPERTY(QVariantMap themeEffects READ themeEffects NOTIFY appearanceChanged)
    Q_PROPERTY(QVariantMap themeComponentMetrics READ themeComponentMetrics NOTIFY appearanceChanged)
    Q_PROPERTY(int applicationFontSize READ applicationFontSize WRITE setApplicationFontSize NOTIFY appearanceChanged)
    Q_PROPERTY(int interfacePanelControlFontSize READ interfacePanelControlFontSize WRITE setInterfacePanelControlFontSize NOTIFY appearanceChanged)
    Q_PROPERTY(int interfaceCompactControlFontSize READ interfaceCompactControlFontSize WRITE setInterfaceCompactControlFontSize NOTIFY appearanceChanged)
    Q_PROPERTY(int interfaceControlHeight READ interfaceControlHeight WRITE setInterfaceControlHeight NOTIFY appearanceChanged)
    Q_PROPERTY(double interfaceControlWidthScale READ interfaceControlWidthScale WRITE setInterfaceControlWidthScale NOTIFY appearanceChanged)
    Q_PROPERTY(bool showAreaLabels READ showAreaLabels WRITE setShowAreaLabels NOTIFY changed)
    Q_PROPERTY(QString commandLabelMode READ commandLabelMode WRITE setCommandLabelMode NOTIFY changed)
    Q_PROPERTY(QString toolbarCommandLabelMode READ toolbarCommandLabelMode WRITE setToolbarCommandLabelMode NOTIFY changed)
    Q_PROPERTY(QString singerCommandLabelMode READ singerCommandLabelMode WRITE setSingerCommandLabelMode NOTIFY changed)
    Q_PROPERTY(QString playbackCommandLabelMode READ playbackCommandLabelMode WRITE setPlaybackCommandLabelMode NOTIFY changed)
    Q_PROPERTY(QString fillerCommandLabelMode READ fillerCommandLabelMode WRITE setFillerCommandLabelMode NOTIFY changed)
    Q_PROPERTY(QString libraryCommandLabelMode READ libraryCommandLabelMode WRITE setLibraryCommandLabelMode NOTIFY changed)
    // DJ profiles and venues
    Q_PROPERTY(QString profileName READ profileName WRITE setProfileName NOTIFY changed)
    Q_PROPERTY(bool profilesDialogVisible READ profilesDialogVisible NOTIFY changed)
    Q_PROPERTY(bool showProfileChooserAtStartup READ showProfileChooserAtStartup WRITE setShowProfileChooserAtStartup NOTIFY changed)
    Q_PROPERTY(bool startupProfileSelectionRequired READ startupProfileSelectionRequired NOTIFY changed)
    Q_PROPERTY(bool profileSecurityLocked READ profileSecurityLocked NOTIFY changed)
    Q_PROPERTY(QString profileSecurityStatus READ profileSecurityStatus NOTIFY changed)
    Q_PROPERTY(QVariantList djProfileRows READ djProfileRows NOTIFY changed)
    Q_PROPERTY(QString selectedDJProfileId READ selectedDJProfileId NOTIFY changed)
    Q_PROPERTY(QVariantList activeDJVenueRows READ activeDJVenueRows NOTIFY changed)
    Q_PROPERTY(QString activeDJVenueName READ activeDJVenueName NOTIFY changed)
    Q_PROPERTY(int venueNotesMaximumLength READ venueNotesMaximumLength CONSTANT)
    // Remote song requests
    Q_PROPERTY(bool remoteRequestsVisible READ remoteRequestsVisible NOTIFY changed)
    Q_PROPERTY(bool remoteQueueVisible READ remoteQueueVisible NOTIFY changed)
    Q_PROPERTY(bool remoteQueueEnabled READ remoteQueueEnabled WRITE setRemoteQueueEnabled NOTIFY changed)
    Q_PROPERTY(int remoteQueuePort READ remoteQueuePort WRITE setRemoteQueuePort NOTIFY changed)
    Q_PROPERTY(QString remoteQueueStatus READ remoteQueueStatus NOTIFY changed)
    Q_PROPERTY(QStringList remoteQueueRequests READ remoteQueueRequests NOTIFY changed)
    Q_PROPERTY(QVariantList remoteQueueRequestRows READ remoteQueueRequestRows NOTIFY changed)
    Q_PROPERTY(bool remoteSingerManagementVisible READ remoteSingerManagementVisible NOTIFY changed)
    Q_PROPERTY(QString remoteSingerManagementFocusKey READ remoteSingerManagementFocusKey NOTIFY changed)
    Q_PROPERTY(QVariantList remoteSingerRows READ remoteSingerRows NOTIFY changed)
    // Session history audit and network request log
    Q_PROPERTY(bool auditAdminGateVisible READ auditAdminGateVisible NOTIFY changed)
    Q_PROPERTY(bool auditAdminVisible READ auditAdminVisible NOTIFY changed)
    Q_PROPERTY(bool auditAdminUnlocked READ auditAdminUnlocked NOTIFY changed)
    Q_PROPERTY(bool auditAdminPasswordSet READ auditAdminPasswordSet NOTIFY changed)
    Q_PROPERTY(QVariantList auditSessionRows READ auditSessionRows NOTIFY changed)
    Q_PROPERTY(QVariantList auditActionRows READ auditActionRows NOTIFY auditSelectionChanged)
    Q_PROPERTY(QVariantList auditReportMatchRows READ auditReportMatchRows NOTIFY auditSelectionChanged)
    Q_PROPERTY(int selectedAuditSessionIndex READ selectedAuditSessionIndex NOTIFY auditSelectionChanged)
    Q_PROPERTY(QString auditSessionSearchText READ auditSessionSearchText NOTIFY changed)
    Q_PROPERTY(QString auditSessionDatePreset READ auditSessionDatePreset NOTIFY changed)
    Q_PROPERTY(QString auditSessionProfileFilter READ auditSessionProfileFilter NOTIFY changed)
    Q_PROPERTY(QString auditSessionFromDate READ auditSessionFromDate NOTIFY changed)
    Q_PROPERTY(QString auditSessionToDate READ auditSessionToDate NOTIFY changed)
    Q_PROPERTY(int auditSessionMinimumSingers READ auditSessionMinimumSingers NOTIFY changed)
    Q_PROPERTY(int auditSessionMinimumSongs READ auditSessionMinimumSongs NOTIFY changed)
    Q_PROPERTY(QVariantList networkRequestRows READ networkRequestRows NOTIFY networkRequestLogChanged)
    Q_PROPERTY(QString networkRequestLogPath READ networkRequestLogPath NOTIFY networkRequestLogChanged)
    // Diagnostics
    Q_PROPERTY(bool diagnosticsVisible READ diagnosticsVisible NOTIFY changed)
    Q_PROPERTY(QStringList diagnosticsRows READ diagnosticsRows NOTIFY diagnosticsChanged)
    Q_PROPERTY(QVariantList diagnosticsStatusRows READ diagnosticsStatusRows NOTIFY diagnosticsChanged)
    Q_PROPERTY(QVariantList timingRows READ timingRows NOTIFY diagnosticsChanged)
    Q_PROPERTY(bool diagnosticsEnabled READ diagnosticsEnabled WRITE setDiagnosticsEnabled NOTIFY changed)
    Q_PROPERTY(bool diagnosticCrashDumpsEnabled READ diagnosticCrashDumpsEnabled WRITE setDiagnosticCrashDumpsEnabled NOTIFY changed)
    Q_PROPERTY(bool diagnosticCapabilitiesAtStartup READ diagnosticCapabilitiesAtStartup WRITE setDiagnosticCapabilitiesAtStartup NOTIFY changed)
    Q_PROPERTY(bool debuggingMode READ debuggingMode WRITE setDebuggingMode NOTIFY changed)
    Q_PROPERTY(QString diagnosticsFolder READ diagnosticsFolder NOTIFY changed)
    // Storage performance probe
    Q_PROPERTY(bool performanceProbeRunning READ performanceProbeRunning NOTIFY changed)
    Q_PROPERTY(QString performanceProbePhase READ performanceProbePhase NOTIFY changed)
    Q_PROPERTY(QString performanceProbeStatus READ performanceProbeStatus NOTIFY changed)
    Q_PROPERTY(QString performanceProbePayloadLabel READ performanceProbePayloadLabel NOTIFY changed)
    Q_PROPERTY(QString performanceProbeWriteRate READ performanceProbeWriteRate NOTIFY changed)
    Q_PROPERTY(QString performanceProbeReadRate READ performanceProbeReadRate NOTIFY changed)
    Q_PROPERTY(QString performanceProbeTotalDuration READ performanceProbeTotalDuration NOTIFY changed)
    Q_PROPERTY(QString performanceProbeExportPath READ performanceProbeExportPath NOTIFY changed)
    // Common search cache
    Q_PROPERTY(int commonSearchCacheWordLimit READ commonSearchCacheWordLimit WRITE setCommonSearchCacheWordLimit NOTIFY changed)
    Q_PROPERTY(int commonSearchCacheMinimumWords READ commonSearchCacheMinimumWords CONSTANT)
    Q_PROPERTY(int commonSearchCacheMaximumWords READ commonSearchCacheMaximumWords CONSTANT)
    Q_PROPERTY(QString commonSearchCacheStatus READ commonSearchCacheStatus NOTIFY changed)
    // Session and recovery
    Q_PROPERTY(QString recoveryStatus READ recoveryStatus NOTIFY recoveryStateChanged)
    Q_PROPERTY(bool recoveryAvailable READ recoveryAvailable NOTIFY recoveryStateChanged)
    Q_PROPERTY(bool recoveryProtected READ recoveryProtected NOTIFY recoveryStateChanged)
    Q_PROPERTY(QString sessionDisplayName READ sessionDisplayName NOTIFY changed)
    Q_PROPERTY(QString sessionCustomName READ sessionCustomName NOTIFY sessionMetadataChanged)
    Q_PROPERTY(int sessionNameMaximumLength READ sessionNameMaximumLength CONSTANT)
    Q_PROPERTY(QString sessionStartText READ sessionStartText NOTIFY changed)
    Q_PROPERTY(QString sessionStartedAtIso READ sessionStartedAtIso NOTIFY changed)
    Q_PROPERTY(bool sessionDialogVisible READ sessionDialogVisible NOTIFY changed)
    Q_PROPERTY(bool automaticallyLoadLastSession READ automaticallyLoadLastSession WRITE setAutomaticallyLoadLastSession NOTIFY changed)
    Q_PROPERTY(bool saveSessionOnQuit READ saveSessionOnQuit WRITE setSaveSessionOnQuit NOTIFY changed)
    Q_PROPERTY(QVariantList recoveryArchiveRows READ recoveryArchiveRows NOTIFY changed)
    // Recording
    Q_PROPERTY(bool recordingDialogVisible READ recordingDialogVisible NOTIFY changed)
    Q_PROPERTY(QString recordingDestinationFolder READ recordingDestinationFolder WRITE setRecordingDestinationFolder NOTIFY changed)
    Q_PROPERTY(QString recordingDefaultFormat READ recordingDefaultFormat WRITE setRecordingDefaultFormat NOTIFY changed)
    Q_PROPERTY(QVariantList recordingFormatOptions READ recordingFormatOptions NOTIFY changed)
    Q_PROPERTY(bool recordingSplitTracks READ recordingSplitTracks WRITE setRecordingSplitTracks NOTIFY changed)
    Q_PROPERTY(bool recordingIncludeDeviceInputs READ recordingIncludeDeviceInputs WRITE setRecordingIncludeDeviceInputs NOTIFY changed)
    Q_PROPERTY(bool recordingIncludeAppSources READ recordingIncludeAppSources WRITE setRecordingIncludeAppSources NOTIFY changed)
    Q_PROPERTY(bool recordingAutoStartWithPerformance READ recordingAutoStartWithPerformance WRITE setRecordingAutoStartWithPerformance NOTIFY changed)
    Q_PROPERTY(bool recordingOpenFolderAfterStop READ recordingOpenFolderAfterStop WRITE setRecordingOpenFolderAfterStop NOTIFY changed)
    Q_PROPERTY(bool recordingArmed READ recordingArmed NOTIFY changed)
    Q_PROPERTY(QString recordingStatus READ recordingStatus NOTIFY changed)
    Q_PROPERTY(QString recordingLastFilePath READ recordingLastFilePath NOTIFY changed)
    Q_PROPERTY(QVariantList recordingTrackRows READ recordingTrackRows NOTIFY changed)
    Q_PROPERTY(QVariantMap recordingCapabilities READ recordingCapabilities NOTIFY changed)
    // Dialogs, screens and shell layout
    Q_PROPERTY(QObject* focusedWindow READ focusedWindow NOTIFY focusedWindowChanged)
    Q_PROPERTY(bool settingsDialogVisible READ settingsDialogVisible NOTIFY changed)
    Q_PROPERTY(bool aboutDialogVisible READ aboutDialogVisible NOTIFY changed)
    Q_PROPERTY(QVariantMap startupOpenWindows READ startupOpenWindows NOTIFY changed)
    Q_PROPERTY(QString operatorWindowOpenMode READ operatorWindowOpenMode WRITE setOperatorWindowOpenMode NOTIFY operatorWindowOpenModeChanged)
    Q_PROPERTY(QStringList dialogScreenNames READ dialogScreenNames NOTIFY changed)
    Q_PROPERTY(QVariantList dialogScreenRows READ dialogScreenRows NOTIFY changed)
    Q_PROPERTY(int dialogScreenIndex READ dialogScreenIndex WRITE setDialogScreenIndex NOTIFY changed)
    Q_PROPERTY(int settingsPaneIndex READ settingsPaneIndex WRITE setSettingsPaneIndex NOTIFY changed)
    Q_PROPERTY(int dialogScreenX READ dialogScreenX NOTIFY changed)
    Q_PROPERTY(int dialogScreenY READ dialogScreenY NOTIFY changed)
    Q_PROPERTY(int dialogScreenWidth READ dialogScreenWidth NOTIFY changed)
    Q_PROPERTY(int dialogScreenHeight READ dialogScreenHeight NOTIFY changed)
    Q_PROPERTY(double mainSingerColumnFraction READ mainSingerColumnFraction WRITE setMainSingerColumnFraction NOTIFY shellLayoutChanged)
    Q_PROPERTY(double mainQueueColumnFraction READ mainQueueColumnFraction WRITE setMainQueueColumnFraction NOTIFY shellLayoutChanged)
    Q_PROPERTY(bool karaokePanelCollapsed READ karaokePanelCollapsed WRITE setKaraokePanelCollapsed NOTIFY shellLayoutChanged)
    Q_PROPERTY(bool fillerPanelCollapsed READ fillerPanelCollapsed WRITE setFillerPanelCollapsed NOTIFY shellLayoutChanged)
    Q_PROPERTY(bool utilityPanelCollapsed READ utilityPanelCollapsed WRITE setUtilityPanelCollapsed NOTIFY shellLayoutChanged)
    // Rotation and queue behaviour
    Q_PROPERTY(bool moveSingerToBottomWhenLive READ moveSingerToBottomWhenLive WRITE setMoveSingerToBottomWhenLive NOTIFY changed)
    Q_PROPERTY(QString singerRotationInsertMode READ singerRotationInsertMode WRITE setSingerRotationInsertMode NOTIFY changed)
    Q_PROPERTY(bool queueRemovesLoadedSongs READ queueRemovesLoadedSongs WRITE setQueueRemovesLoadedSongs NOTIFY changed)
    Q_PROPERTY(double rotationQueueDurationSeconds READ rotationQueueDurationSeconds NOTIFY changed)
    Q_PROPERTY(QString rotationQueueDurationText READ rotationQueueDurationText NOTIFY changed)
    Q_PROPERTY(bool safetyMode READ safetyMode WRITE setSafetyMode NOTIFY changed)
    Q_PROPERTY(bool autoOpenSongPickerAfterSingerAdd READ autoOpenSongPickerAfterSingerAdd WRITE setAutoOpenSongPickerAfterSingerAdd NOTIFY changed)
    Q_PROPERTY(bool closeSongPickerAfterQueue READ closeSongPickerAfterQueue WRITE setCloseSongPickerAfterQueue NOTIFY changed)
    Q_PROPERTY(bool titleCaseSingerNames READ titleCaseSingerNames WRITE setTitleCaseSingerNames NOTIFY changed)
    // Media folders, index and preflight
    Q_PROPERTY(bool fullMediaRefreshAtStartup READ fullMediaRefreshAtStartup WRITE setFullMediaRefreshAtStartup NOTIFY changed)
    Q_PROPERTY(bool skipStartupMediaIndex READ skipStartupMediaIndex WRITE setSkipStartupMediaIndex NOTIFY changed)
    Q_PROPERTY(QString mediaFolder READ mediaFolder NOTIFY changed)
    Q_PROPERTY(QVariantList mediaFolderSources READ mediaFolderSources NOTIFY changed)
    Q_PROPERTY(int activeMediaFolderSourceCount READ activeMediaFolderSourceCount NOTIFY changed)
    Q_PROPERTY(bool mediaFolderAvailable READ mediaFolderAvailable NOTIFY changed)
    Q_PROPERTY(QString mediaFolderAttentionText READ mediaFolderAttentionText NOTIFY changed)
    Q_PROPERTY(bool mediaIndexing READ mediaIndexing NOTIFY changed)
    Q_PROPERTY(qulonglong mediaIndexProgressProcessed READ mediaIndexProgressProcessed NOTIFY changed)
    Q_PROPERTY(qulonglong mediaIndexProgressTotal READ mediaIndexProgressTotal NOTIFY changed)
    Q_PROPERTY(QString mediaIndexProgressText READ mediaIndexProgressText NOTIFY changed)
    Q_PROPERTY(bool mediaPreflightInProgress READ mediaPreflightInProgress NOTIFY changed)
    Q_PROPERTY(QString mediaPreflightSummary READ mediaPreflightSummary NOTIFY changed)
    Q_PROPERTY(int mediaPreflightIssueCount READ mediaPreflightIssueCount NOTIFY changed)
    Q_PROPERTY(QVariantList mediaPreflightIssueRows READ mediaPreflightIssueRows NOTIFY changed)
    Q_PROPERTY(bool mediaPreflightIssuesVisible READ mediaPreflightIssuesVisible NOTIFY changed)
    // Library and song search
    Q_PROPERTY(int songCount READ songCount NOTIFY changed)
    Q_PROPERTY(bool libraryDialogVisible READ libraryDialogVisible NOTIFY changed)
    Q_PROPERTY(QVariantList libraryRows READ libraryRows NOTIFY changed)
    Q_PROPERTY(int libraryTotal READ libraryTotal NOTIFY changed)
    Q_PROPERTY(int libraryPage READ libraryPage NOTIFY changed)
    Q_PROPERTY(int libraryPageCount READ libraryPageCount NOTIFY changed)
    Q_PROPERTY(int libraryPageSize READ libraryPageSize WRITE setLibraryPageSize NOTIFY changed)
    Q_PROPERTY(QStringList libraryPageSizeOptions READ libraryPageSizeOptions NOTIFY changed)
    Q_PROPERTY(QString libraryRangeText READ libraryRangeText NOTIFY changed)
    Q_PROPERTY(QStringList searchResults READ searchResults NOTIFY changed)
    Q_PROPERTY(QString songSearchFieldFilter READ songSearchFieldFilter NOTIFY changed)
    Q_PROPERTY(QString songSearchWordFilter READ songSearchWordFilter NOTIFY changed)
    Q_PROPERTY(QString songSearchRecentFilter READ songSearchRecentFilter NOTIFY changed)
    Q_PROPERTY(QString songSearchVenueFilter READ songSearchVenueFilter NOTIFY changed)
    Q_PROPERTY(int operatorSearchDebounceMilliseconds READ operatorSearchDebounceMilliseconds CONSTANT)
    Q_PROPERTY(int maximumVisibleSongSearchRows READ maximumVisibleSongSearchRows CONSTANT)
    // Tag file editor
    Q_PROPERTY(bool fileEditorVisible READ fileEditorVisible NOTIFY changed)
    Q_PROPERTY(QString fileEditorFolder READ fileEditorFolder NOTIFY changed)
    Q_PROPERTY(QVariantList fileEditorRows READ fileEditorRows NOTIFY changed)
    Q_PROPERTY(QVariantMap fileEditorTag READ fileEditorTag NOTIFY changed)
    Q_PROPERTY(QString fileEditorStatus READ fileEditorStatus NOTIFY changed)
    // Singers, queue, history and undo
    Q_PROPERTY(QStringList singers READ singers NOTIFY changed)
    Q_PROPERTY(QStringList queue READ queue NOTIFY queueRowsChanged)
    Q_PROPERTY(QStringList history READ history NOTIFY historyRowsChanged)
    Q_PROPERTY(QVariantList singerRows READ singerRows NOTIFY singerRowsChanged)
    Q_PROPERTY(QVariantList queueRows READ queueRows NOTIFY queueRowsChanged)
    Q_PROPERTY(QVariantList selectedSingerQueueRows READ selectedSingerQueueRows NOTIFY selectedSingerQueueRowsChanged)
    Q_PROPERTY(QVariantList historyRows READ historyRows NOTIFY historyRowsChanged)
    Q_PROPERTY(bool historyDialogVisible READ historyDialogVisible NOTIFY changed)
    Q_PROPERTY(int selectedSingerIndex READ selectedSingerIndex WRITE setSelectedSingerIndex NOTIFY singerSelectionChanged)
    Q_PROPERTY(int undoCount READ undoCount NOTIFY changed)
    Q_PROPERTY(int redoCount READ redoCount NOTIFY changed)
    // Hotkeys and function keys
    Q_PROPERTY(bool shortcutsDialogVisible READ shortcutsDialogVisible NOTIFY changed)
    Q_PROPERTY(QVariantList hotkeyRows READ hotkeyRows NOTIFY hotkeysChanged)
    Q_PROPERTY(QVariantList functionKeyHotbarRows READ functionKeyHotbarRows NOTIFY hotkeysChanged)
    Q_PROPERTY(bool actionKeyCalibrationVisible READ actionKeyCalibrationVisible NOTIFY actionKeyCalibrationChanged)
    Q_PROPERTY(QString actionKeyCalibrationSequence READ actionKeyCalibrationSequence NOTIFY actionKeyCalibrationChanged)
    Q_PROPERTY(QString actionKeyCalibrationLabel READ actionKeyCalibrationLabel NOTIFY actionKeyCalibrationChanged)
    Q_PROPERTY(bool actionKeyLearningVisible READ actionKeyLearningVisible NOTIFY actionKeyLearningChanged)
    Q_PROPERTY(QString actionKeyLearningTarget READ actionKeyLearningTarget NOTIFY actionKeyLearningChanged)
    Q_PROPERTY(QString actionKeyLearningProgress READ actionKeyLearningProgress NOTIFY actionKeyLearningChanged)
    Q_PROPERTY(int actionKeyAliasCount READ actionKeyAliasCount NOTIFY actionKeyLearningChanged)
    Q_PROPERTY(bool functionKeyHotbarVisible READ functionKeyHotbarVisible WRITE setFunctionKeyHotbarVisible NOTIFY changed)
    Q_PROPERTY(bool functionKeyHotbarVisibleAtStartup READ functionKeyHotbarVisibleAtStartup WRITE setFunctionKeyHotbarVisibleAtStartup NOTIFY changed)
    // Statistics
    Q_PROPERTY(bool statisticsDialogVisible READ statisticsDialogVisible NOTIFY changed)
    Q_PROPERTY(int statisticsPlayCount READ statisticsPlayCount NOTIFY changed)
    Q_PROPERTY(int statisticsUniqueSingerCount READ statisticsUniqueSingerCount NOTIFY changed)
    Q_PROPERTY(int statisticsUniqueSongCount READ statisticsUniqueSongCount NOTIFY changed)
    Q_PROPERTY(int statisticsUniqueArtistCount READ statisticsUniqueArtistCount NOTIFY changed)
    Q_PROPERTY(QVariantList statisticsTopSingerRows READ statisticsTopSingerRows NOTIFY changed)
    Q_PROPERTY(QVariantList statisticsTopSongRows READ statisticsTopSongRows NOTIFY changed)
    Q_PROPERTY(QVariantList statisticsTopArtistRows READ statisticsTopArtistRows NOTIFY changed)
    Q_PROPERTY(QVariantMap statisticsPerformanceCalendar READ statisticsPerformanceCalendar NOTIFY changed)
    Q_PROPERTY(QVariantList statisticsSnapshotRows READ statisticsSnapshotRows NOTIFY changed)
    Q_PROPERTY(bool statisticsPersistenceEnabled READ statisticsPersistenceEnabled WRITE setStatisticsPersistenceEnabled NOTIFY changed)
    Q_PROPERTY(bool statisticsSaveSingers READ statisticsSaveSingers WRITE setStatisticsSaveSingers NOTIFY changed)
    Q_PROPERTY(bool statisticsSaveSongs READ statisticsSaveSongs WRITE setStatisticsSaveSongs NOTIFY changed)
    Q_PROPERTY(bool statisticsSaveArtists READ statisticsSaveArtists WRITE setStatisticsSaveArtists NOTIFY changed)
    Q_PROPERTY(int statisticsSnapshotLimit READ statisticsSnapshotLimit WRITE setStatisticsSnapshotLimit NOTIFY changed)

public:
    explicit FenkQtQuickOperatorState(QObject* parent = nullptr);
    ~FenkQtQuickOperatorState() override;

    // ---- construction: what the state is built with
    // The feature seams that the construction steps already call, and the
    // core's constructor (null: fenk_core_create). A constructor that answers
    // null leaves the state without a core, which it survives.
    struct Wiring {
        std::array<FenkFeatureSeam*, kFenkOperatorFeatureCount> seams{};
        fenk_core* (*createCore)() = nullptr;
    };
    explicit FenkQtQuickOperatorState(const Wiring& wiring, QObject* parent = nullptr);
    // ---- end construction

    FenkQtQuickOperatorState(const FenkQtQuickOperatorState&) = delete;
    FenkQtQuickOperatorState& operator=(const FenkQtQuickOperatorState&) = delete;

    // Hands the operations of one feature to `seam` (not owned; null hands
    // them to nobody, so they do nothing and answer the result type's default).
    // The destructor still hands operations over: a seam must outlive the
    // state or be replaced before it goes.
    void setFeatureSeam(FenkOperatorFeature feature, FenkFeatureSeam* seam);

    // Shows `text` trimmed as a toast; a blank text shows nothing. The serial
    // grows with every toast so the same text can be shown twice. The status
    // line is not touched.
    void showToast(const QString& text);
    // Rebuilds every projection of the event after a change that may touch
    // anything, then emits changed().
    void refresh();
    // Emits the control, equalizer and status signals only for values that
    // changed since the last publication (the first call emits them all).
    void publishControlState();
    // Re-reads the music volume and the song count from the core; emits nothing.
    void refreshCoreSummaryProjection();
    // Sends the playback tempo and key to the main deck's processor.
    void applyMainDeckTempoAndKey();
    // The first step of every change to the event. False, with the reason in
    // the status line, while the event must not change.
    bool requireLibraryReadyForEventMutation();
    // A core string as a QString: null gives a null QString, otherwise UTF-8 up to the first NUL.
    static QString textOrEmpty(const char* text);

    // A deck's audio processor delivered new meter levels (15 bands) with its
    // peak level. Stores them; equalizerMetersChanged() follows once per
    // event-loop turn however many decks reported in it. A filler deck that
    // is heard also feeds the beat detection.
    void storeMeterLevels(FenkMeterDeck deck, const QVariantList& levels, double peakLevel);

    // ---- Equalizer routing and profiles (operator_state_equalizer.cpp,
    // operator_state_equalizer_profiles.cpp). GUI thread only.
    // With all three processors present: tempo, key and the main gains to the
    // karaoke deck, each filler deck's own gains at half strength to its deck.
    void applyEqualizerRouting();
    FenkAudioBufferDiagnosticsSnapshot audioBufferDiagnosticsSnapshot() const;
    // The folder "equalizer" of the data root and the profile files in it.
    QString equalizerSettingsRootPath() const;
    QString singerDefaultEqualizerPath() const;
    QString singerEqualizerPath(int singerId, const QString& name) const;
    QString fillerEqualizerPath(const QString& trackPath) const;
    // True with 15 gains in `gains` when `path` holds a usable profile;
    // otherwise false and `gains` as it was.
    bool loadEqualizerGains(const QString& path, QVariantList& gains) const;
    // Writes a profile through an atomic save, creating the folder first;
    // false when any step fails.
    bool saveEqualizerGains(const QString& path, const QVariantList& gains, const QString& kind) const;
    // Leaves the active profile (saving it) for the current performer's and
    // routes its gains; nothing when the performer's profile is already active.
    void activateEqualizerProfile();
    // Writes the gains in use to the active profile while profiles persist.
    void saveActiveEqualizerProfile();
    // The active profile is written 350 ms after the last of a run of edits.
    void scheduleEqualizerProfileSave();

    // ---- Effects routing, patterns and beat (operator_state_effects.cpp,
    // operator_state_effect_patterns.cpp, operator_state_effect_beat.cpp).
    // GUI thread only.
    // The effect settings with the mixes heard now (boost, pattern, beat).
    fenk::audio::EffectsControls effectiveEffectsControls() const;
    // The same controls to all three deck processors.
    void applyEffectsRouting();
    // The armed recording becomes the looping pattern when it has taps.
    void finishEffectPatternRecording();
    // The 25 ms timer's tick: finishes a recording, re-routes while a pattern
    // or a beat shapes the mixes, and stops the timer when nothing does.
    void updateEffectPatternPlayback();
    // One meter update of an audible filler deck ("Deck A" or "Deck B").
    void updateEffectsBeatFromMeters(const QVariantList& levels, double peak, const QString& source);
    // Forgets the detected beat; the pulse and the tap override stay.
    void clearEffectsBeat();

    // Folds one measurement into the named timing while diagnostics are on.
    void recordTiming(const QString& name, double milliseconds, const QString& detail);

    // Writes every settings group; true when the store accepted them.
    bool saveQtSettings();
    // Opens the recording destination folder; true when it could be opened.
    bool openRecordingDestinationFolderPath();

    // Shut-down and background media work (operator_state_shutdown.cpp).
    // The first stage of shutting down, while the event loop still runs:
    // stops what could call back into the state, saves the event when the
    // settings ask for it and closes the servers. Only the first call acts;
    // the quit path, a restart and the destructor may all call it.
    void prepareForShutdown();
    // The only way slow media work reaches the media work queue, created on
    // first use. The completion runs on the GUI thread at most once and never
    // once shutting down has begun; after that the work is dropped unrun.
    void runMediaCheck(FenkMediaWorkQueue::Work work, FenkMediaWorkQueue::Completion completion, int lane,
                       FenkMediaWorkQueue::CancelFlag cancelled);
    // True while any media work is pending: a job of runMediaCheck whose
    // completion has not run, a busy common-cache worker, indexing or preflight.
    bool mediaWorkInProgress() const;
    // Queue projection, duet partners and singer rows. GUI thread.
    // The partners of the queue entry at `index` (kind 0), of the current
    // entry (kind 1) or of the history entry at `index` (kind 2): "partners"
    // (maps of "singerId" and "singer") and "performers" ("A & B & C").
    QVariantMap performancePartnerProjection(int kind, int index) const;
    // Rebuilds the queue rows and lines unless nothing they show changed;
    // fills `items` for the audience screen and answers the songs per singer.
    QHash<int, int> rebuildQueueProjection(QList<FenkAudienceQueueItem>& items);
    void rebuildSelectedSingerQueueRows();
    // The queue entry the loaded performance of the singer stands for; 0 when none.
    int retainedCurrentQueueIdForSinger(int singerId) const;
    int firstQueuedIdForSinger(int singerId) const;
    // -1 for ids of 0 or less and unknown ids.
    int queueIndexForId(int queueId) const;
    // A current song is loaded, has a path and has not finished.
    bool currentPerformanceStaged() const;
    // The refresh every singer and queue edit ends with: rows, counts,
    // durations and the audience line, without history or statistics.
    void refreshRotationProjection();
    // What refresh() and refreshRotationProjection() share: singer and queue
    // rows, counts, the selected singer's rows and the audience line.
    std::pair<int, int> rebuildEventRows();
    void rebuildSingerProjection(int singerCount, const QHash<int, int>& queuedCounts);
    QVariantList buildSingerRows() const;
    // Replaces singerRows only when something they show changed.
    void publishSingerRows();
    // The probed lengths of every queued entry; unknown ones add nothing.
    qint64 totalQueuedDurationMilliseconds() const;

    // ---- settings lifecycle, hotkeys and action keys (operator_state_settings.cpp,
    // operator_state_hotkeys.cpp, operator_state_action_keys.cpp). GUI thread only.
    // Saves every settings group present; asynchronous: true when everything
    // that reports a result was stored; synchronous: also syncs the store and
    // is true only when it reports no error.
    bool persistQtSettings(bool synchronous);
    // Sees every event of the application and of its windows before the
    // interface: the start-up profile gate, the function-row learner, the
    // action-key aliases and prompt, and the effect keys. Never blocks.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The normalizers of the rotation insert mode and the window open mode.
    static QString normalizedSingerRotationInsertMode(const QString& mode);
    static QString normalizedOperatorWindowOpenMode(const QString& mode);

private:
    // Loads every settings group present from the store, in its fixed order; emits nothing.
    void loadQtSettings();
    // Saves 350 ms after the last of a run of calls (a dragged control).
    void scheduleFillerSettingsSave();
    // Both row lists from the catalogue and the assignments; emits nothing.
    void rebuildHotkeyRows();
    // hotkeysChanged when either row list differs from what was last announced.
    void publishHotkeyRows();
    // True when the learner or the alias lookup and prompt took the press.
    bool maybeLearnActionKey(QKeyEvent* event);
    bool maybePromptForActionKey(QKeyEvent* event);
    void advanceActionKeyLearning();
    bool filterKeyPress(QKeyEvent* event);
    void refuseProfileGateClosing(QWindow* window, QEvent* event);

public:
    // ---- end settings lifecycle, hotkeys and action keys

private:
    // The queue row of the entry at `index`, and whether a kept row still
    // shows that entry as the core and the row inputs hold it now.
    FenkQueueRowCache buildQueueRow(int index) const;
    bool queueRowStillCurrent(const FenkQueueRowCache& kept, int index) const;
    double queuedAtOf(int entryId) const;
    QString queueIssueOf(const QString& path, const QString& cdgPath) const;
    bool venueRegularOf(const QString& singerKey) const;

public:

    // Child objects and audio outputs
    QObject* libraryController() const;
    QObject* recordingController() const;
    QObject* adTracking() const;
    QObject* soundboardController() const;
    QObject* mainAudioPipeline() const;
    QObject* fillerAudioPipelineA() const;
    QObject* fillerAudioPipelineB() const;
    QObject* lyricPresentation() const;
    QObject* remoteAccess() const;
    QObject* mainAudioBufferOutput() const;
    QObject* fillerDeckAAudioBufferOutput() const;
    QObject* fillerDeckBAudioBufferOutput() const;

    // Application identity
    QString appVersion() const;
    QString appReleaseDate() const;

    // Status and toast
    QString status() const;
    QString toastMessage() const;
    int toastSerial() const;

    // Current performance and transport
    QString currentSinger() const;
    QString currentTitle() const;
    QString currentArtist() const;
    QString currentPath() const;
    QString currentCdgPath() const;
    QUrl currentMediaUrl() const;
    QIODevice* currentMediaDevice() const;
    QString playbackStatus() const;
    double playbackPositionMilliseconds() const;
    double playbackDurationMilliseconds() const;
    double playbackTempo() const;
    void setPlaybackTempo(double value);
    int playbackKeySemitones() const;
    void setPlaybackKeySemitones(int value);
    bool audiencePerformanceActive() const;
    QString primaryPlaybackButtonTitle() const;
    QString primaryPlaybackConfirmationText() const;
    QString cdgFrameDataUrl() const;
    double presentationPositionMilliseconds() const;
    bool crossfadeEnabled() const;
    void setCrossfadeEnabled(bool value);
    int introFadeSeconds() const;
    void setIntroFadeSeconds(int value);
    int outroFadeSeconds() const;
    void setOutroFadeSeconds(int value);

    // Playback behaviour settings
    int jogSeconds() const;
    void setJogSeconds(int value);
    int karaokeSkipSeconds() const;
    void setKaraokeSkipSeconds(int value);
    bool showRemainingTime() const;
    void setShowRemainingTime(bool value);
    QString startStopProtection() const;
    void setStartStopProtection(const QString& value);
    bool quitProtectionEnabled() const;
    void setQuitProtectionEnabled(bool value);

    // Lyrics
    QVariantList lyricCues() const;
    QString lyricProfile() const;
    QString lyricLoadError() const;
    QString mediaPreparationError() const;
    QVariantList embeddedLyricChoices() const;
    int embeddedLyricChoice() const;
    int lyricsSyncMilliseconds() const;
    void setLyricsSyncMilliseconds(int value);
    int lyricsSyncLimit() const;
    int lyricsSyncStep() const;
    QStringList singerLyricColors() const;
    void setSingerLyricColors(const QStringList& value);
    QStringList currentPerformanceSingers() const;

    // Queued preview
    QString queuedPreviewTitle() const;
    QString queuedPreviewSinger() const;
    QString queuedPreviewCdgPath() const;
    QString queuedPreviewCdgFrameDataUrl() const;

    // Selected-singer preview
    bool selectedSingerHasQueuedSong() const;
    bool selectedSingerReadyForPlayback() const;
    QString selectedSingerPreviewTitle() const;
    QString selectedSingerPreviewSinger() const;
    QString selectedSingerPreviewCdgPath() const;
    double selectedSingerPreviewDurationMilliseconds() const;

    // Tonight bar
    QVariantList tonightBarRows() const;

    // Equalizer
    bool equalizerVisible() const;
    QVariantList equalizerBandFrequencies() const;
    QVariantList equalizerGains() const;
    QVariantList equalizerMeterLevels() const;
    QVariantList fillerDeckAEqualizerMeterLevels() const;
    QVariantList fillerDeckBEqualizerMeterLevels() const;
    QVariantList fillerDeckAEqualizerGains() const;
    QVariantList fillerDeckBEqualizerGains() const;
    bool fillerDeckAEqualizerVisible() const;
    void setFillerDeckAEqualizerVisible(bool value);
    bool fillerDeckBEqualizerVisible() const;
    void setFillerDeckBEqualizerVisible(bool value);
    bool showFillerDeckEqualizer() const;
    void setShowFillerDeckEqualizer(bool value);
    bool equalizerBandsLocked() const;
    void setEqualizerBandsLocked(bool value);
    bool equalizerAppliesToFiller() const;
    void setEqualizerAppliesToFiller(bool value);
    bool mainEqualizerRouteEnabled() const;
    bool fillerEqualizerRouteEnabled() const;
    bool equalizerProfilesPersist() const;
    void setEqualizerProfilesPersist(bool value);
    bool equalizerResetOnProfileChange() const;
    void setEqualizerResetOnProfileChange(bool value);

    // Voice effects and beat
    double echoMix() const;
    void setEchoMix(double value);
    double echoDelayMilliseconds() const;
    void setEchoDelayMilliseconds(double value);
    double echoFeedback() const;
    void setEchoFeedback(double value);
    double reverbMix() const;
    void setReverbMix(double value);
    double reverbRoomSize() const;
    void setReverbRoomSize(double value);
    double chorusMix() const;
    void setChorusMix(double value);
    double chorusRateHz() const;
    void setChorusRateHz(double value);
    double chorusDepthMilliseconds() const;
    void setChorusDepthMilliseconds(double value);
    double effectsTapBpm() const;
    int effectsTapCount() const;
    double effectsBeatBpm() const;
    double effectsBeatConfidence() const;
    double effectsBeatLevel() const;
    QString effectsBeatSource() const;
    int effectsBeatPulse() const;
    bool effectsTapOverrideActive() const;
    int effectPatternTapPulse() const;
    QString armedEffectPattern() const;
    QString activeEffectPattern() const;

    // Audio devices and volumes
    QVariantList audioOutputOptions() const;
    QString audioOutputDeviceId() const;
    QString audioOutputDeviceName() const;
    double appVolume() const;
    void setAppVolume(double value);
    double musicVolume() const;
    void setMusicVolume(double value);
    double masterVolumeAtStartup() const;
    void setMasterVolumeAtStartup(double value);
    double effectiveMusicVolume() const;

    // Audience window and presentation
    bool audienceVisible() const;
    bool audienceFullscreen() const;
    bool audienceMarqueeEnabled() const;
    void setAudienceMarqueeEnabled(bool value);
    QString audienceMarqueeText() const;
    void setAudienceMarqueeText(const QString& value);
    int audienceMarqueeSpeed() const;
    void setAudienceMarqueeSpeed(int value);
    QString audienceMarqueeDirection() const;
    void setAudienceMarqueeDirection(const QString& value);
    int audienceMarqueeSingerCount() const;
    void setAudienceMarqueeSingerCount(int value);
    bool audienceMarqueeAtTop() const;
    void setAudienceMarqueeAtTop(bool value);
    QString audienceMarqueeBackgroundColor() const;
    void setAudienceMarqueeBackgroundColor(const QString& value);
    QString audienceMarqueeTextColor() const;
    void setAudienceMarqueeTextColor(const QString& value);
    QStringList audienceTextFields() const;
    QVariantList audienceTextFieldFontSizes() const;
    QVariantList audienceTextFieldXPositions() const;
    QVariantList audienceTextFieldYPositions() const;
    QStringList audienceTextColors() const;
    QStringList audienceTextBackgroundColors() const;
    QStringList audienceTextBorderColors() const;
    double audienceTextShadowStrength() const;
    void setAudienceTextShadowStrength(double value);
    QString audienceBackgroundColor() const;
    void setAudienceBackgroundColor(const QString& value);
    QVariantMap audienceImageOverlay() const;
    QVariantList audienceOverlayFields() const;
    QString audienceBackgroundImagePath() const;
    QUrl audienceBackgroundImageUrl() const;
    double lyricDisplayScale() const;
    void setLyricDisplayScale(double value);
    QString lyricDisplayColor() const;
    void setLyricDisplayColor(const QString& value);
    QString operatorLyricsLightBackgroundColor() const;
    void setOperatorLyricsLightBackgroundColor(const QString& value);
    QString operatorLyricsLightTextColor() const;
    void setOperatorLyricsLightTextColor(const QString& value);
    QString operatorLyricsDarkBackgroundColor() const;
    void setOperatorLyricsDarkBackgroundColor(const QString& value);
    QString operatorLyricsBackgroundColor() const;
    QString operatorLyricsTextColor() const;
    QString audienceProgressBarColor() const;
    void setAudienceProgressBarColor(const QString& value);
    int audienceProgressBarThickness() const;
    void setAudienceProgressBarThickness(int value);
    QString audienceProgressBarPosition() const;
    void setAudienceProgressBarPosition(const QString& value);
    QStringList audienceScreenNames() const;
    int audienceScreenIndex() const;
    void setAudienceScreenIndex(int value);
    int audienceScreenX() const;
    int audienceScreenY() const;
    QString audienceNowPlayingLine() const;
    QString audienceUpNextLine() const;
    double audiencePlaybackProgress() const;

    // Scheduled ads
    QVariantList upcomingAudienceAdSlots() const;
    QVariantList scheduledAudienceAds() const;
    QString scheduledAudienceAdsJson() const;
    int scheduledAudienceAdIntervalSeconds() const;
    int scheduledAudienceAdDurationSeconds() const;
    bool activeScheduledAudienceAd() const;
    QString activeScheduledAudienceAdTitle() const;
    QString activeScheduledAudienceAdPlacement() const;
    QString activeScheduledAudienceAdMediaType() const;
    QString activeScheduledAudienceAdText() const;
    QString activeScheduledAudienceAdMediaPath() const;
    QUrl activeScheduledAudienceAdMediaUrl() const;

    // Filler decks
    bool fillerDialogVisible() const;
    QStringList fillerTracks() const;
    QString fillerPlaylistName() const;
    QStringList fillerDeckATracks() const;
    QStringList fillerDeckBTracks() const;
    QStringList fillerPlaylistNames() const;
    QUrl fillerPickerFolder() const;
    QString fillerDeckATitle() const;
    QString fillerDeckBTitle() const;
    QString fillerDeckAPath() const;
    QString fillerDeckBPath() const;
    int fillerDeckAIndex() const;
    int fillerDeckBIndex() const;
    QUrl fillerDeckAMediaUrl() const;
    QUrl fillerDeckBMediaUrl() const;
    QIODevice* fillerDeckAMediaDevice() const;
    QIODevice* fillerDeckBMediaDevice() const;
    QString fillerDeckAStatus() const;
    QString fillerDeckBStatus() const;
    double fillerVolume() const;
    void setFillerVolume(double value);
    double fillerCrossfader() const;
    void setFillerCrossfader(double value);
    QString fillerMode() const;
    void setFillerMode(const QString& value);
    bool fillerEnabled() const;
    bool fillerShuffle() const;
    void setFillerShuffle(bool value);
    double fillerDeckAGain() const;
    void setFillerDeckAGain(double value);
    double fillerDeckBGain() const;
    void setFillerDeckBGain(double value);
    double fillerFadeInSeconds() const;
    void setFillerFadeInSeconds(double value);
    double fillerFadeOutSeconds() const;
    void setFillerFadeOutSeconds(double value);
    double fillerAutoTransitionSeconds() const;
    void setFillerAutoTransitionSeconds(double value);
    bool fillerAutoTransitionEnabled() const;
    void setFillerAutoTransitionEnabled(bool value);
    bool fillerDeckAAutoFadeEnabled() const;
    void setFillerDeckAAutoFadeEnabled(bool value);
    bool fillerDeckBAutoFadeEnabled() const;
    void setFillerDeckBAutoFadeEnabled(bool value);
    QString fillerTrackBehavior() const;
    void setFillerTrackBehavior(const QString& value);
    QString fillerCrossfaderCurve() const;
    void setFillerCrossfaderCurve(const QString& value);
    bool fillerAutomaticTransitionInProgress() const;
    double fillerDeckAPositionMilliseconds() const;
    double fillerDeckADurationMilliseconds() const;
    double fillerDeckBPositionMilliseconds() const;
    double fillerDeckBDurationMilliseconds() const;
    QString fillerDeckMode() const;
    void setFillerDeckMode(const QString& value);

    // Soundboard
    QStringList soundboardClips() const;
    QStringList soundboardSets() const;
    int soundboardSetIndex() const;
    bool soundboardDirty() const;
    QString activeSoundboardClip() const;
    QUrl soundboardMediaUrl() const;
    QIODevice* soundboardMediaDevice() const;
    QString soundboardFolder() const;
    bool soundboardDialogVisible() const;

    // Appearance, theme and interface sizes
    QString appearanceMode() const;
    void setAppearanceMode(const QString& value);
    QString animationMode() const;
    void setAnimationMode(const QString& value);
    QString accentColor() const;
    void setAccentColor(const QString& value);
    QString themeBasePreset() const;
    QString themePreset() const;
    void setThemePreset(const QString& value);
    QStringList themePresetOptions() const;
    QString skinPreset() const;
    void setSkinPreset(const QString& value);
    QStringList skinPresetOptions() const;
    QVariantMap customSkinColors() const;
    QVariantMap statusColors() const;
    QString playbackGoColor() const;
    void setPlaybackGoColor(const QString& value);
    QString playbackNoGoColor() const;
    void setPlaybackNoGoColor(const QString& value);
    QString playbackHotColor() const;
    void setPlaybackHotColor(const QString& value);
    QString canvasColor() const;
    QString sunkenSurfaceColor() const;
    QString surfaceColor() const;
    QString raisedColor() const;
    QString selectionColor() const;
    QString borderColor() const;
    QString textPrimaryColor() const;
    QString textSecondaryColor() const;
    QString chromePreset() const;
    void setChromePreset(const QString& value);
    QString chromeTrim() const;
    void setChromeTrim(const QString& value);
    QString chromeTexture() const;
    void setChromeTexture(const QString& value);
    QVariantList chromePresetOptions() const;
    QVariantList chromeTrimOptions() const;
    QVariantList chromeTextureOptions() const;
    QString chromeTrimColor() const;
    double chromeThickness() const;
    void setChromeThickness(double value);
    double chromeShading() const;
    void setChromeShading(double value);
    QVariantMap themeEffects() const;
    QVariantMap themeComponentMetrics() const;
    int applicationFontSize() const;
    void setApplicationFontSize(int value);
    int interfacePanelControlFontSize() const;
    void setInterfacePanelControlFontSize(int value);
    int interfaceCompactControlFontSize() const;
    void setInterfaceCompactControlFontSize(int value);
    int interfaceControlHeight() const;
    void setInterfaceControlHeight(int value);
    double interfaceControlWidthScale() const;
    void setInterfaceControlWidthScale(double value);
    bool showAreaLabels() const;
    void setShowAreaLabels(bool value);
    QString commandLabelMode() const;
    void setCommandLabelMode(const QString& value);
    QString toolbarCommandLabelMode() const;
    void setToolbarCommandLabelMode(const QString& value);
    QString singerCommandLabelMode() const;
    void setSingerCommandLabelMode(const QString& value);
    QString playbackCommandLabelMode() const;
    void setPlaybackCommandLabelMode(const QString& value);
    QString fillerCommandLabelMode() const;
    void setFillerCommandLabelMode(const QString& value);
    QString libraryCommandLabelMode() const;
    void setLibraryCommandLabelMode(const QString& value);

    // DJ profiles and venues
    QString profileName() const;
    void setProfileName(const QString& value);
    bool profilesDialogVisible() const;
    bool showProfileChooserAtStartup() const;
    void setShowProfileChooserAtStartup(bool value);
    bool startupProfileSelectionRequired() const;
    bool profileSecurityLocked() const;
    QString profileSecurityStatus() const;
    QVariantList djProfileRows() const;
    QString selectedDJProfileId() const;
    QVariantList activeDJVenueRows() const;
    QString activeDJVenueName() const;
    int venueNotesMaximumLength() const;

    // Remote song requests
    bool remoteRequestsVisible() const;
    bool remoteQueueVisible() const;
    bool remoteQueueEnabled() const;
    void setRemoteQueueEnabled(bool value);
    int remoteQueuePort() const;
    void setRemoteQueuePort(int value);
    QString remoteQueueStatus() const;
    QStringList remoteQueueRequests() const;
    QVariantList remoteQueueRequestRows() const;
    bool remoteSingerManagementVisible() const;
    QString remoteSingerManagementFocusKey() const;
    QVariantList remoteSingerRows() const;

    // Session history audit and network request log
    bool auditAdminGateVisible() const;
    bool auditAdminVisible() const;
    bool auditAdminUnlocked() const;
    bool auditAdminPasswordSet() const;
    QVariantList auditSessionRows() const;
    QVariantList auditActionRows() const;
    QVariantList auditReportMatchRows() const;
    int selectedAuditSessionIndex() const;
    QString auditSessionSearchText() const;
    QString auditSessionDatePreset() const;
    QString auditSessionProfileFilter() const;
    QString auditSessionFromDate() const;
    QString auditSessionToDate() const;
    int auditSessionMinimumSingers() const;
    int auditSessionMinimumSongs() const;
    QVariantList networkRequestRows() const;
    QString networkRequestLogPath() const;

    // Diagnostics
    bool diagnosticsVisible() const;
    QStringList diagnosticsRows() const;
    QVariantList diagnosticsStatusRows() const;
    QVariantList timingRows() const;
    bool diagnosticsEnabled() const;
    void setDiagnosticsEnabled(bool value);
    bool diagnosticCrashDumpsEnabled() const;
    void setDiagnosticCrashDumpsEnabled(bool value);
    bool diagnosticCapabilitiesAtStartup() const;
    void setDiagnosticCapabilitiesAtStartup(bool value);
    bool debuggingMode() const;
    void setDebuggingMode(bool value);
    QString diagnosticsFolder() const;

    // Storage performance probe
    bool performanceProbeRunning() const;
    QString performanceProbePhase() const;
    QString performanceProbeStatus() const;
    QString performanceProbePayloadLabel() const;
    QString performanceProbeWriteRate() const;
    QString performanceProbeReadRate() const;
    QString performanceProbeTotalDuration() const;
    QString performanceProbeExportPath() const;

    // Common search cache
    int commonSearchCacheWordLimit() const;
    void setCommonSearchCacheWordLimit(int value);
    int commonSearchCacheMinimumWords() const;
    int commonSearchCacheMaximumWords() const;
    QString commonSearchCacheStatus() const;

    // Session and recovery
    QString recoveryStatus() const;
    bool recoveryAvailable() const;
    bool recoveryProtected() const;
    QString sessionDisplayName() const;
    QString sessionCustomName() const;
    int sessionNameMaximumLength() const;
    QString sessionStartText() const;
    QString sessionStartedAtIso() const;
    bool sessionDialogVisible() const;
    bool automaticallyLoadLastSession() const;
    void setAutomaticallyLoadLastSession(bool value);
    bool saveSessionOnQuit() const;
    void setSaveSessionOnQuit(bool value);
    QVariantList recoveryArchiveRows() const;

    // Recording
    bool recordingDialogVisible() const;
    QString recordingDestinationFolder() const;
    void setRecordingDestinationFolder(const QString& value);
    QString recordingDefaultFormat() const;
    void setRecordingDefaultFormat(const QString& value);
    QVariantList recordingFormatOptions() const;
    bool recordingSplitTracks() const;
    void setRecordingSplitTracks(bool value);
    bool recordingIncludeDeviceInputs() const;
    void setRecordingIncludeDeviceInputs(bool value);
    bool recordingIncludeAppSources() const;
    void setRecordingIncludeAppSources(bool value);
    bool recordingAutoStartWithPerformance() const;
    void setRecordingAutoStartWithPerformance(bool value);
    bool recordingOpenFolderAfterStop() const;
    void setRecordingOpenFolderAfterStop(bool value);
    bool recordingArmed() const;
    QString recordingStatus() const;
    QString recordingLastFilePath() const;
    QVariantList recordingTrackRows() const;
    QVariantMap recordingCapabilities() const;

    // Dialogs, screens and shell layout
    QObject* focusedWindow() const;
    bool settingsDialogVisible() const;
    bool aboutDialogVisible() const;
    QVariantMap startupOpenWindows() const;
    QString operatorWindowOpenMode() const;
    void setOperatorWindowOpenMode(const QString& value);
    QStringList dialogScreenNames() const;
    QVariantList dialogScreenRows() const;
    int dialogScreenIndex() const;
    void setDialogScreenIndex(int value);
    int settingsPaneIndex() const;
    void setSettingsPaneIndex(int value);
    int dialogScreenX() const;
    int dialogScreenY() const;
    int dialogScreenWidth() const;
    int dialogScreenHeight() const;
    double mainSingerColumnFraction() const;
    void setMainSingerColumnFraction(double value);
    double mainQueueColumnFraction() const;
    void setMainQueueColumnFraction(double value);
    bool karaokePanelCollapsed() const;
    void setKaraokePanelCollapsed(bool value);
    bool fillerPanelCollapsed() const;
    void setFillerPanelCollapsed(bool value);
    bool utilityPanelCollapsed() const;
    void setUtilityPanelCollapsed(bool value);

    // Rotation and queue behaviour
    bool moveSingerToBottomWhenLive() const;
    void setMoveSingerToBottomWhenLive(bool value);
    QString singerRotationInsertMode() const;
    void setSingerRotationInsertMode(const QString& value);
    bool queueRemovesLoadedSongs() const;
    void setQueueRemovesLoadedSongs(bool value);
    double rotationQueueDurationSeconds() const;
    QString rotationQueueDurationText() const;
    bool safetyMode() const;
    void setSafetyMode(bool value);
    bool autoOpenSongPickerAfterSingerAdd() const;
    void setAutoOpenSongPickerAfterSingerAdd(bool value);
    bool closeSongPickerAfterQueue() const;
    void setCloseSongPickerAfterQueue(bool value);
    bool titleCaseSingerNames() const;
    void setTitleCaseSingerNames(bool value);

    // Media folders, index and preflight
    bool fullMediaRefreshAtStartup() const;
    void setFullMediaRefreshAtStartup(bool value);
    bool skipStartupMediaIndex() const;
    void setSkipStartupMediaIndex(bool value);
    QString mediaFolder() const;
    QVariantList mediaFolderSources() const;
    int activeMediaFolderSourceCount() const;
    bool mediaFolderAvailable() const;
    QString mediaFolderAttentionText() const;
    bool mediaIndexing() const;
    qulonglong mediaIndexProgressProcessed() const;
    qulonglong mediaIndexProgressTotal() const;
    QString mediaIndexProgressText() const;
    bool mediaPreflightInProgress() const;
    QString mediaPreflightSummary() const;
    int mediaPreflightIssueCount() const;
    QVariantList mediaPreflightIssueRows() const;
    bool mediaPreflightIssuesVisible() const;

    // Library and song search
    int songCount() const;
    bool libraryDialogVisible() const;
    QVariantList libraryRows() const;
    int libraryTotal() const;
    int libraryPage() const;
    int libraryPageCount() const;
    int libraryPageSize() const;
    void setLibraryPageSize(int value);
    QStringList libraryPageSizeOptions() const;
    QString libraryRangeText() const;
    QStringList searchResults() const;
    QString songSearchFieldFilter() const;
    QString songSearchWordFilter() const;
    QString songSearchRecentFilter() const;
    QString songSearchVenueFilter() const;
    int operatorSearchDebounceMilliseconds() const;
    int maximumVisibleSongSearchRows() const;

    // Tag file editor
    bool fileEditorVisible() const;
    QString fileEditorFolder() const;
    QVariantList fileEditorRows() const;
    QVariantMap fileEditorTag() const;
    QString fileEditorStatus() const;

    // Singers, queue, history and undo
    QStringList singers() const;
    QStringList queue() const;
    QStringList history() const;
    QVariantList singerRows() const;
    QVariantList queueRows() const;
    QVariantList selectedSingerQueueRows() const;
    QVariantList historyRows() const;
    bool historyDialogVisible() const;
    int selectedSingerIndex() const;
    void setSelectedSingerIndex(int value);
    int undoCount() const;
    int redoCount() const;

    // Hotkeys and function keys
    bool shortcutsDialogVisible() const;
    QVariantList hotkeyRows() const;
    QVariantList functionKeyHotbarRows() const;
    bool actionKeyCalibrationVisible() const;
    QString actionKeyCalibrationSequence() const;
    QString actionKeyCalibrationLabel() const;
    bool actionKeyLearningVisible() const;
    QString actionKeyLearningTarget() const;
    QString actionKeyLearningProgress() const;
    int actionKeyAliasCount() const;
    bool functionKeyHotbarVisible() const;
    void setFunctionKeyHotbarVisible(bool value);
    bool functionKeyHotbarVisibleAtStartup() const;
    void setFunctionKeyHotbarVisibleAtStartup(bool value);

    // Statistics
    bool statisticsDialogVisible() const;
    int statisticsPlayCount() const;
    int statisticsUniqueSingerCount() const;
    int statisticsUniqueSongCount() const;
    int statisticsUniqueArtistCount() const;
    QVariantList statisticsTopSingerRows() const;
    QVariantList statisticsTopSongRows() const;
    QVariantList statisticsTopArtistRows() const;
    QVariantMap statisticsPerformanceCalendar() const;
    QVariantList statisticsSnapshotRows() const;
    bool statisticsPersistenceEnabled() const;
    void setStatisticsPersistenceEnabled(bool value);
    bool statisticsSaveSingers() const;
    void setStatisticsSaveSingers(bool value);
    bool statisticsSaveSongs() const;
    void setStatisticsSaveSongs(bool value);
    bool statisticsSaveArtists() const;
    void setStatisticsSaveArtists(bool value);
    int statisticsSnapshotLimit() const;
    void setStatisticsSnapshotLimit(int value);

    // Invokable methods, grouped by feature.

    // Theme colour functions
    Q_INVOKABLE QString themeTextColor(const QString& preferred);
    Q_INVOKABLE QString surfaceTextColor(const QString& background);
    Q_INVOKABLE QString contrastColor(const QString& preferred, const QString& background, double minimum = 4.55);
    Q_INVOKABLE double contrastRatio(const QString& foreground, const QString& background);
    Q_INVOKABLE QVariantMap themeDefinitionFor(const QString& preset);

    // Companion programs
    Q_INVOKABLE bool launchResonel();
    Q_INVOKABLE bool launchTremmel();

    // Presentation clock and lyrics
    Q_INVOKABLE void updatePresentationTime(double sourceMilliseconds);
    Q_INVOKABLE bool selectEmbeddedLyricChoice(int index);
    Q_INVOKABLE void setSingerLyricColor(int index, const QString& color);
    Q_INVOKABLE void setSingerLyricColorCount(int count);
    Q_INVOKABLE void resetSingerLyricColors();

    // Panels
    Q_INVOKABLE void showLyrics();
    Q_INVOKABLE void showEqualizer();
    Q_INVOKABLE void showRemoteRequests();
    Q_INVOKABLE void toggleKaraokePanelMode();
    Q_INVOKABLE void cycleFillerDeckView();

    // Equalizer, effects and routing
    Q_INVOKABLE void setEqualizerBandGain(int index, double gainDb);
    Q_INVOKABLE void setFillerDeckEqualizerBandGain(bool deckB, int index, double gainDb);
    Q_INVOKABLE void resetFillerDeckEqualizer(bool deckB);
    Q_INVOKABLE void resetEqualizer();
    Q_INVOKABLE void saveCurrentEqualizerAsSingerDefault();
    Q_INVOKABLE void loadSingerDefaultEqualizer();
    Q_INVOKABLE void resetSingerDefaultEqualizer();
    Q_INVOKABLE void tapEffectsTempo();
    Q_INVOKABLE void startEffectsTapOverride();
    Q_INVOKABLE void resetEffectsTapTempo();
    Q_INVOKABLE void armEffectPattern(const QString& effect);
    Q_INVOKABLE void finishArmedEffectPattern();
    Q_INVOKABLE void tapArmedEffectPattern();
    Q_INVOKABLE void clearEffectPattern();
    Q_INVOKABLE void resetEffects();
    Q_INVOKABLE void setMainAudioRouteVolume(double volume);
    Q_INVOKABLE void setFillerAudioRouteVolume(bool deckA, double volume);
    Q_INVOKABLE void setAudioOutputDeviceId(const QString& deviceId);
    Q_INVOKABLE void refreshAudioOutputDevices();

    // Audience window, overlays and ads
    Q_INVOKABLE void addAudienceOverlayField(const QString& type, const QString& path = QString());
    Q_INVOKABLE void updateAudienceOverlayField(const QString& id, const QVariantMap& changes);
    Q_INVOKABLE void removeAudienceOverlayField(const QString& id);
    Q_INVOKABLE void showAudience();
    Q_INVOKABLE void hideAudience();
    Q_INVOKABLE void toggleAudience();
    Q_INVOKABLE void toggleAudienceFullscreen();
    Q_INVOKABLE void setAudienceTextField(int index, const QString& text);
    Q_INVOKABLE void setAudienceTextFieldFontSize(int index, double value);
    Q_INVOKABLE void setAudienceTextFieldPosition(int index, double x, double y, bool persist);
    Q_INVOKABLE void resetAudienceTextFieldPosition(int index);
    Q_INVOKABLE void setAudienceTextFieldColor(int index, const QString& value);
    Q_INVOKABLE void setAudienceTextFieldBackgroundColor(int index, const QString& value);
    Q_INVOKABLE void setAudienceTextFieldBorderColor(int index, const QString& value);
    Q_INVOKABLE void setScheduledAudienceAds(const QVariantList& ads);
    Q_INVOKABLE void setScheduledAudienceAdsJson(const QString& json);
    Q_INVOKABLE void setScheduledAudienceAdIntervalSeconds(int value);
    Q_INVOKABLE void setScheduledAudienceAdDurationSeconds(int value);
    Q_INVOKABLE void setAudienceImageOverlay(const QString& path);
    Q_INVOKABLE void updateAudienceImageOverlay(const QVariantMap& changes, bool persist);
    Q_INVOKABLE void clearAudienceImageOverlay();
    Q_INVOKABLE void setAudienceBackgroundImage(const QString& path);
    Q_INVOKABLE void clearAudienceBackgroundImage();
    Q_INVOKABLE void cycleAudienceDisplay();
    Q_INVOKABLE void resetAudienceSettings();

    // Appearance and theme editor
    Q_INVOKABLE void setCustomSkinColor(const QString& token, const QString& value);
    Q_INVOKABLE void importClassicWinampSkin(const QUrl& url);
    Q_INVOKABLE void buildMonochromaticSkin();
    Q_INVOKABLE void resetCustomSkin();
    Q_INVOKABLE void saveThemeEditorSettings();
    Q_INVOKABLE void setThemeEffectValue(const QString& group, const QString& key, double value);
    Q_INVOKABLE void setThemeComponentMetric(const QString& component, const QString& key, double value);
    Q_INVOKABLE void resetThemeMaterialOverrides();

    // Filler decks
    Q_INVOKABLE void showFillerDialog();
    Q_INVOKABLE void hideFillerDialog();
    Q_INVOKABLE void addFillerTrack(const QString& path);
    Q_INVOKABLE void addFillerPath(const QString& path);
    Q_INVOKABLE void addFillerPathToDeck(const QString& path, bool deckA);
    Q_INVOKABLE void addFillerFolder(const QString& path);
    Q_INVOKABLE void selectFillerPlaylist(const QString& name);
    Q_INVOKABLE void createFillerPlaylist(const QString& name);
    Q_INVOKABLE void renameFillerPlaylist(const QString& name);
    Q_INVOKABLE void deleteFillerPlaylist();
    Q_INVOKABLE void removeFillerTrack(int index);
    Q_INVOKABLE void removeFillerTracks(const QVariantList& indexes);
    Q_INVOKABLE void moveFillerTrack(int index, int direction);
    Q_INVOKABLE void selectFillerTrack(int index);
    Q_INVOKABLE void loadFillerTrackToDeck(int index, bool deckA);
    Q_INVOKABLE void ejectFillerDeck(bool deckA);
    Q_INVOKABLE void previousFillerTrack();
    Q_INVOKABLE void nextFillerTrack();
    Q_INVOKABLE void previousFillerTrackForDeck(bool deckA);
    Q_INVOKABLE void nextFillerTrackForDeck(bool deckA);
    Q_INVOKABLE void loadFillerPlaylistTrackForDeck(int playlistIndex, bool deckA);
    Q_INVOKABLE void toggleFillerAutoplay();
    Q_INVOKABLE void toggleFillerDeckAutoFade(bool deckA);
    Q_INVOKABLE void playPauseFillerDeckA();
    Q_INVOKABLE void playPauseFillerDeckB();
    Q_INVOKABLE void stopFillerDecks();
    Q_INVOKABLE void stopFillerDeck(bool deckA);
    Q_INVOKABLE void updateFillerDeckProgress(bool deckA, double positionMilliseconds, double durationMilliseconds);
    Q_INVOKABLE void finishFillerDeck(bool deckA);
    Q_INVOKABLE void completeFillerFadeOut(bool deckA);
    Q_INVOKABLE void reportFillerError(bool deckA, const QString& message);

    // Soundboard
    Q_INVOKABLE QString soundboardClipPath(int index);
    Q_INVOKABLE bool saveSoundboardSet(const QString& name);
    Q_INVOKABLE void selectSoundboardSet(int index);
    Q_INVOKABLE void createSoundboardSet();
    Q_INVOKABLE void discardSoundboardChanges();
    Q_INVOKABLE void editSoundboardClip(int index, const QString& name, const QString& fileUrl);
    Q_INVOKABLE void deleteSoundboardClip(int index);
    Q_INVOKABLE void moveSoundboardClip(int from, int to);
    Q_INVOKABLE void playSoundboardClip(int index);
    Q_INVOKABLE void stopSoundboard();
    Q_INVOKABLE void finishSoundboardClip();
    Q_INVOKABLE void reportSoundboardError(const QString& message);
    Q_INVOKABLE void showSoundboardDialog();
    Q_INVOKABLE void hideSoundboardDialog();
    Q_INVOKABLE void refreshSoundboardClips();
    Q_INVOKABLE void openSoundboardFolder();
    Q_INVOKABLE void browseSoundboardCatalog();

    // Dialogs, startup windows and shell layout
    Q_INVOKABLE void showSettingsDialog();
    Q_INVOKABLE void hideSettingsDialog();
    Q_INVOKABLE void showAboutDialog();
    Q_INVOKABLE void hideAboutDialog();
    Q_INVOKABLE void openStartupWindows();
    Q_INVOKABLE void bringAllWindowsToFront();
    Q_INVOKABLE void persistShellLayout();
    Q_INVOKABLE void resetShellLayout();
    Q_INVOKABLE void setStartupOpenWindow(const QString& key, bool enabled);
    Q_INVOKABLE bool startupOpenWindowEnabled(const QString& key);

    // Recording
    Q_INVOKABLE void showRecordingDialog();
    Q_INVOKABLE void hideRecordingDialog();
    Q_INVOKABLE void setRecordingDestinationFolderUrl(const QString& url);
    Q_INVOKABLE void resetRecordingDestinationFolder();
    Q_INVOKABLE void openRecordingDestinationFolder();
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void openRecordingPreview();

    // DJ profiles and venues
    Q_INVOKABLE void showProfilesDialog();
    Q_INVOKABLE void hideProfilesDialog();
    Q_INVOKABLE void completeStartupProfileSelection();
    Q_INVOKABLE void createDJProfile(const QString& name, const QString& password);
    Q_INVOKABLE void renameDJProfile(int index, const QString& name, const QString& currentPassword);
    Q_INVOKABLE void saveDJProfile(int index, const QString& name, const QString& password, const QString& currentPassword);
    Q_INVOKABLE bool loadDJProfile(int index, const QString& password);
    Q_INVOKABLE void deleteDJProfile(int index, const QString& password);
    Q_INVOKABLE void exportDJProfile(int index, const QString& path);
    Q_INVOKABLE QVariantMap preflightDJProfileImport(const QString& path);
    Q_INVOKABLE bool importDJProfile(const QString& path, bool createNewProfile = false, const QString& newProfileName = QString());
    Q_INVOKABLE QString suggestedDJProfileImportName(const QString& importedName);
    Q_INVOKABLE QVariantList djVenueRows(int profileIndex);
    Q_INVOKABLE void createDJVenue(int profileIndex, const QString& name, const QString& currentPassword);
    Q_INVOKABLE bool saveDJVenueNotes(int profileIndex, const QString& venueId, const QString& notes);
    Q_INVOKABLE void saveDJVenue(int profileIndex, int venueIndex, const QString& name, const QString& currentPassword);
    Q_INVOKABLE bool loadDJVenue(int profileIndex, int venueIndex, const QString& currentPassword);
    Q_INVOKABLE bool loadActiveDJVenue(int venueIndex);
    Q_INVOKABLE void deleteDJVenue(int profileIndex, int venueIndex, const QString& currentPassword);
    Q_INVOKABLE void setDJVenueShared(int profileIndex, int venueIndex, bool shared, const QString& currentPassword);
    Q_INVOKABLE void setDefaultDJVenue(int profileIndex, int venueIndex, const QString& currentPassword);

    // Remote song requests
    Q_INVOKABLE void showRemoteQueue();
    Q_INVOKABLE void hideRemoteQueue();
    Q_INVOKABLE void startRemoteQueue();
    Q_INVOKABLE void stopRemoteQueue();
    Q_INVOKABLE void clearRemoteQueueRequests();
    Q_INVOKABLE void removeRemoteQueueRequest(int index);
    Q_INVOKABLE void acceptRemoteQueueRequest(int index);
    Q_INVOKABLE void denyRemoteQueueRequest(int index);
    Q_INVOKABLE void retryRemoteQueueRequest(int index);
    Q_INVOKABLE void showRemoteSingerManagement();
    Q_INVOKABLE void showRemoteSingerManagementForSinger(const QString& singerName);
    Q_INVOKABLE void clearRemoteSingerManagementFocus();
    Q_INVOKABLE void hideRemoteSingerManagement();
    Q_INVOKABLE void resetRemoteSingerCode(int index, const QString& code, const QString& confirmCode);
    Q_INVOKABLE void setRemoteSingerVenueRegular(int index, bool regular);
    Q_INVOKABLE void setRemoteSingerTags(int index, const QString& tags);
    Q_INVOKABLE void deleteRemoteSinger(int index);
    Q_INVOKABLE void flushNetworkRequestLog();

    // Session history audit
    Q_INVOKABLE void showAuditAdmin();
    Q_INVOKABLE void hideAuditAdmin();
    Q_INVOKABLE bool unlockAuditAdmin(const QString& password);
    Q_INVOKABLE void lockAuditAdmin();
    Q_INVOKABLE bool setAuditAdminPassword(const QString& password, const QString& confirmPassword);
    Q_INVOKABLE bool clearAuditAdminPassword(const QString& password);
    Q_INVOKABLE void selectAuditSession(int index);
    Q_INVOKABLE void refreshAuditSessions();
    Q_INVOKABLE void setAuditSessionFilters(const QString& searchText, const QString& datePreset, int minimumSingers = 0, int minimumSongs = 0, const QString& profileFilter = QString());
    Q_INVOKABLE void clearAuditSessionFilters();
    Q_INVOKABLE QString auditExportDefaultFolder();
    Q_INVOKABLE QString auditExportDefaultName();
    Q_INVOKABLE void exportSelectedAuditSessionReport(const QString& folderPath, const QString& fileName, const QString& format);

    // Diagnostics and probe
    Q_INVOKABLE void showDiagnostics();
    Q_INVOKABLE void hideDiagnostics();
    Q_INVOKABLE void refreshDiagnostics();
    Q_INVOKABLE void runPerformanceProbe();
    Q_INVOKABLE void resetTimingMetrics();
    Q_INVOKABLE void writeDiagnosticDump();
    Q_INVOKABLE void openDiagnosticsFolder();

    // Session and recovery
    Q_INVOKABLE void saveEventRecovery();
    Q_INVOKABLE void restoreEventRecovery();
    Q_INVOKABLE bool importLegacySession(const QString& path);
    Q_INVOKABLE void discardEventRecovery();
    Q_INVOKABLE bool renameSession(const QString& name);
    Q_INVOKABLE void showSessionDialog();
    Q_INVOKABLE void hideSessionDialog();
    Q_INVOKABLE void refreshRecoveryArchives();
    Q_INVOKABLE void archiveCurrentSessionAndStartFresh();
    Q_INVOKABLE void restoreRecoveryArchive(int index);
    Q_INVOKABLE void openRecoveryArchivesFolder();
    Q_INVOKABLE void startNewEvent();
    Q_INVOKABLE void openSessionVault();

    // Library, search, media folders and tag editor
    Q_INVOKABLE void rebuildCommonSearchCache();
    Q_INVOKABLE void showLibraryDialog();
    Q_INVOKABLE void hideLibraryDialog();
    Q_INVOKABLE void showFileEditor();
    Q_INVOKABLE void hideFileEditor();
    Q_INVOKABLE void loadFileEditorFolder(const QString& folderUrl);
    Q_INVOKABLE void selectFileEditorFile(int rowIndex);
    Q_INVOKABLE QString fileEditorTagPreview(int rowIndex);
    Q_INVOKABLE bool saveFileEditorTag(const QString& title, const QString& artist, const QString& album, const QString& year, const QString& track, const QString& genre, const QString& comment);
    Q_INVOKABLE void copySearchResultText(int resultIndex);
    Q_INVOKABLE void copySearchResultPath(int resultIndex);
    Q_INVOKABLE void revealSearchResult(int resultIndex);
    Q_INVOKABLE void exportLibraryText(const QString& path);
    Q_INVOKABLE void exportLibraryCsv(const QString& path);
    Q_INVOKABLE void exportLibraryPdf(const QString& path, bool twoColumns, bool landscape);
    Q_INVOKABLE void scanMediaFolder(const QString& folderPath);
    Q_INVOKABLE void addMediaFolderSource(const QString& folderPath);
    Q_INVOKABLE void updateMediaFolderSource(int index, const QString& folderPath);
    Q_INVOKABLE void removeMediaFolderSource(int index);
    Q_INVOKABLE void setMediaFolderSourceActive(int index, bool active);
    Q_INVOKABLE void rebuildActiveMediaFolders(bool fullRefresh);
    Q_INVOKABLE void rebuildMediaIndex(const QString& folderPath, bool fullRefresh);
    Q_INVOKABLE void runMediaPreflight();
    Q_INVOKABLE void showMediaPreflightIssues();
    Q_INVOKABLE void hideMediaPreflightIssues();
    Q_INVOKABLE void revealMediaPreflightIssue(int index);
    Q_INVOKABLE void searchLibrary(const QString& query);
    Q_INVOKABLE void cycleSongSearchFieldFilter(const QString& query);
    Q_INVOKABLE void cycleSongSearchWordFilter(const QString& query);
    Q_INVOKABLE void cycleSongSearchRecentFilter(const QString& query);
    Q_INVOKABLE void cycleSongSearchVenueFilter(const QString& query);
    Q_INVOKABLE void searchLibraryPage(const QString& query, bool resetPage);
    Q_INVOKABLE void goToLibraryPage(int page);
    Q_INVOKABLE void queueLibraryResult(int resultIndex, int singerIndex);
    Q_INVOKABLE void queueLibraryResults(const QVariantList& resultIndexes, int singerIndex);
    Q_INVOKABLE void playLibraryResultNow(int resultIndex, int singerIndex);
    Q_INVOKABLE void copyLibraryResultText(int resultIndex);
    Q_INVOKABLE void copyLibraryResultPath(int resultIndex);
    Q_INVOKABLE void revealLibraryResult(int resultIndex);

    // Singers
    Q_INVOKABLE bool addSinger(const QString& name);
    Q_INVOKABLE int restorableSingerQueueCount(const QString& name);
    Q_INVOKABLE void addSingerWithRestore(const QString& name, bool restoreQueuedSongs);
    Q_INVOKABLE void addSongsToSinger(const QVariantList& paths, int singerIndex);
    Q_INVOKABLE void renameSinger(int index, const QString& name);
    Q_INVOKABLE void deleteSinger(int index);
    Q_INVOKABLE void moveSinger(int index, int direction);
    Q_INVOKABLE void moveSingerBefore(int sourceIndex, int targetIndex);
    Q_INVOKABLE void updateSingerState(int index, const QString& state);
    Q_INVOKABLE void clearSingerQueue(int index);

    // Queue
    Q_INVOKABLE void queueSongById(int songId, int singerIndex);
    Q_INVOKABLE void queueSongBefore(int songId, int targetQueueIndex);
    Q_INVOKABLE void queueSearchResult(int resultIndex, int singerIndex);
    Q_INVOKABLE void queueSearchResults(const QVariantList& resultIndexes, int singerIndex);
    Q_INVOKABLE QVariantMap queuedPerformancePartners(int queueId);
    Q_INVOKABLE bool setQueuedPerformancePartners(int queueId, const QVariantList& singerIds);
    Q_INVOKABLE void removeQueueEntry(int index);
    Q_INVOKABLE void removeQueueEntries(const QVariantList& queueIds);
    Q_INVOKABLE void moveQueueEntry(int index, int direction);
    Q_INVOKABLE void moveQueueEntries(const QVariantList& queueIds, int direction);
    Q_INVOKABLE void moveQueueEntryBefore(int sourceIndex, int targetIndex);
    Q_INVOKABLE void moveQueueEntriesBefore(const QVariantList& queueIds, int targetIndex);
    Q_INVOKABLE void moveQueueEntryToTop(int index);
    Q_INVOKABLE void moveQueueEntriesToTop(const QVariantList& queueIds);
    Q_INVOKABLE void moveQueueEntriesToBottom(const QVariantList& queueIds);
    Q_INVOKABLE void moveQueueEntryToSinger(int index, int singerIndex);
    Q_INVOKABLE void revealQueueEntry(int index);
    Q_INVOKABLE void revealQueueEntries(const QVariantList& queueIds);
    Q_INVOKABLE QString queueEntryDurationText(const QString& path);
    Q_INVOKABLE void clearQueue();
    Q_INVOKABLE void confirmDuplicateQueueAction();
    Q_INVOKABLE void cancelDuplicateQueueAction();

    // Transport
    Q_INVOKABLE void activateQueueEntry(int index);
    Q_INVOKABLE void playQueueEntryNow(int index);
    Q_INVOKABLE void playPause();
    Q_INVOKABLE void activatePrimaryPlaybackControl();
    Q_INVOKABLE void confirmPrimaryPlaybackAction();
    Q_INVOKABLE void cancelPrimaryPlaybackAction();
    Q_INVOKABLE void confirmQueueActivation();
    Q_INVOKABLE void cancelQueueActivation();
    Q_INVOKABLE void stopPlayback();
    Q_INVOKABLE void finishCurrentPlayback();
    Q_INVOKABLE void updatePlaybackProgress(double positionMilliseconds, double durationMilliseconds);
    Q_INVOKABLE void seekPlayback(double positionMilliseconds);
    Q_INVOKABLE void requestPlaybackSeek(double positionMilliseconds, bool finalPosition = false);
    Q_INVOKABLE void jogPlayback(double seconds);
    Q_INVOKABLE void resetPlaybackAdjustments();
    Q_INVOKABLE void reportPlaybackError(const QString& message);
    Q_INVOKABLE void nextPerformance();
    Q_INVOKABLE void previousPerformance();

    // Undo and performance history
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void replayHistoryEntry(int historyIndex, int singerIndex);
    Q_INVOKABLE void reAddHistoryEntry(int historyIndex, int singerIndex);
    Q_INVOKABLE void revealHistoryEntry(int historyIndex);
    Q_INVOKABLE void showHistoryDialog();
    Q_INVOKABLE void hideHistoryDialog();

    // History and statistics exports
    Q_INVOKABLE void exportHistoryText(const QString& path);
    Q_INVOKABLE void exportHistoryCsv(const QString& path);
    Q_INVOKABLE void exportHistoryPdf(const QString& path, bool twoColumns, bool landscape);
    Q_INVOKABLE void showStatisticsDialog();
    Q_INVOKABLE void hideStatisticsDialog();
    Q_INVOKABLE void captureStatisticsSnapshotNow();
    Q_INVOKABLE void clearStatisticsSnapshots();
    Q_INVOKABLE void exportStatisticsText(const QString& path);
    Q_INVOKABLE void exportStatisticsCsv(const QString& path);
    Q_INVOKABLE void exportStatisticsPdf(const QString& path, bool twoColumns, bool landscape);

    // Hotkeys and settings
    Q_INVOKABLE void flushControlSettings();
    Q_INVOKABLE void showShortcutsDialog();
    Q_INVOKABLE void hideShortcutsDialog();
    Q_INVOKABLE QString hotkeySequence(const QString& actionId);
    Q_INVOKABLE QStringList shortcutSequences(const QVariant& sequences, bool aliasesOnly = false);
    Q_INVOKABLE void setHotkeySequence(const QString& actionId, const QString& sequence);
    Q_INVOKABLE void resetHotkeySequence(const QString& actionId);
    Q_INVOKABLE void resetAllHotkeys();
    Q_INVOKABLE QStringList functionKeyCalibrationChoices();
    Q_INVOKABLE void assignActionKeyAlias(const QString& functionKey, bool remember);
    Q_INVOKABLE void dismissActionKeyCalibration();
    Q_INVOKABLE void startActionKeyLearning();
    Q_INVOKABLE void cancelActionKeyLearning();
    Q_INVOKABLE void clearActionKeyAliases();
    Q_INVOKABLE void toggleFunctionKeyHotbar();

    // ---- Operator history actions, rotation planning and singer mutations.
    // Every change of singers, singer states, rotation order or queues opens
    // an action, changes the event, then commits it with its label or
    // cancels it. GUI thread only.

    // True when the caller may change the event; false without a core, while
    // another action is open, or when the core's history will not open (the
    // history is then cleared).
    bool beginOperatorHistoryAction();
    // The same, and when it fails the status says "Session Timeline History
    // is unavailable" and the interface is told.
    bool beginOperatorHistoryActionOrReport();
    // Closes the open action and records it when the core recorded an entry
    // or the selection or singer states changed; true when it was recorded.
    bool commitOperatorHistoryAction(const QString& label);
    void cancelOperatorHistoryAction();
    // Called by the commit only; false (the caller clears the history) when
    // the core's counts do not fit the action.
    bool appendOperatorHistoryAction(const OperatorHistoryAction& action);
    OperatorHistoryShellState captureOperatorHistoryShellState() const;
    // Puts a captured shell state back for the singers that still exist;
    // emits nothing, the caller refreshes.
    void restoreOperatorHistoryShellState(const OperatorHistoryShellState& state);
    // Recomputes the untracked core counts; false, counts kept, when the core
    // holds fewer entries than the shell lists claim.
    bool reconcileOperatorHistoryCounts();
    static int trackedCoreActionCount(const QList<OperatorHistoryAction>& actions);
    // Empties both layers; the counts at begin keep their values.
    void clearOperatorHistory();
    // Selects the first singer with that id; an unknown id or one below 1
    // leaves the selection. Emits nothing.
    void restoreSelectedSingerById(int singerId);
    // The guard of singer changes: refuses as the event guard does for an
    // event locked elsewhere and while imported media are checked; abandons a
    // running restore and lets the change go on.
    bool requireEventReadyForSingerMutation();

    // Who sings next: the core's planner over the rotation, the singer states
    // and the queue, leaving out the singer on stage while a song plays or is
    // paused. Reads the core afresh on every call.
    fenk::core::RotationPlan nextRotationPlan() const;
    int nextEligibleSingerId() const;
    // The first Ready singer who can sing now (queued songs or the staged
    // performance), 0 when none.
    int topReadySingerId() const;
    // The rotation index before which a singer just appended after
    // `existingCount` others goes; `existingCount` keeps it last.
    int singerRotationInsertionIndex(int existingCount, bool fair) const;

    // ---- Queueing, queue edits, undo and the performance history. GUI thread.
    // The one road by which library songs reach a singer's queue: checks,
    // one history action, the queued-at times, the status and the light
    // refresh. `confirmed` is set only by the confirmation of a staged play.
    void queueSongIdsForSinger(const QList<int>& songIds, int singerId, bool playNow, bool closeSongPicker,
                               bool confirmed);
    // True when the songs were held back for the operator's duplicate answer;
    // otherwise the caller queues them at once with the same values.
    bool deferDuplicateQueueIfNeeded(const QList<int>& songIds, int singerId, bool playNow, bool closeSongPicker);
    // Queues one song right before a queue entry of the singer, unchecked.
    void queueSongIdBeforeNow(int songId, int singerId, int beforeQueueId);
    // Forgets a held-back request: an answer that comes after the event, the
    // session or the library changed must not queue stale ids for whoever
    // holds them now. Called when a new event starts, a saved session is
    // restored and the library is replaced.
    void clearPendingDuplicateQueueAction();
    // The singer and media of the current performance, to tell it from the next.
    QString currentEntryIdentity() const;
    // The distinct ids above 0 that name queue entries, in queue order.
    QList<int> orderedQueueIds(const QVariantList& ids) const;
    // Singer id to that singer's head before a reorder, first value kept.
    QHash<int, int> previousQueueHeadsForIds(const QList<int>& ids) const;
    // A loaded, not yet started performance follows a reorder of its singer
    // to the entry that heads that singer's queue now.
    void trackReorderedStart(int singerId, int previousHeadId);
    void trackReorderedStarts(const QHash<int, int>& previousHeads);
    // The core's history count; rebuilds the newest rows only when the
    // history or the remote singer records changed.
    int rebuildHistoryProjection();
    // The core id of the selected singer, 0 when none.
    int selectedSingerId() const;
    // The loaded performance when it is the selected singer's, else that
    // singer's first queued song; empty when none.
    QVariantMap selectedSingerPreviewRow() const;

    // ---- Library page and overlay search (operator_state_library.cpp). GUI thread.
    // Reloads the page on show with the filters in force; the status, a
    // timing and changed() follow.
    void loadLibraryPage();
    // "?" is taken as it is; any other code is normalised, and an unknown one
    // changes nothing. A change searches the view on show again.
    void setSongSearchProviderFilter(const QString& code, const QString& query);
    QString songSearchProviderFilter() const;

signals:
    void statusChanged();
    void toastChanged();
    void tonightBarRowsChanged();
    void playbackControlsChanged();
    void audiencePresentationChanged();
    void audienceMarqueeChanged();
    void upcomingAudienceAdSlotsChanged();
    void scheduledAudienceAdsChanged();
    void scheduledAudienceAdChanged();
    void equalizerChanged();
    void effectsChanged();
    void effectsBeatChanged();
    void appearanceChanged();
    void hotkeysChanged();
    void actionKeyCalibrationChanged();
    void actionKeyLearningChanged();
    void actionKeyAliasActivated(const QString& actionId);
    void singerRowsChanged();
    void queueRowsChanged();
    void selectedSingerQueueRowsChanged();
    void historyRowsChanged();
    void singerSelectionChanged();
    void diagnosticsChanged();
    void auditSelectionChanged();
    void networkRequestLogChanged();
    void sessionMetadataChanged();
    void lyricsSyncChanged();
    void cdgFrameChanged();
    void mediaPreparationErrorChanged();
    void lyricTimelineChanged();
    void presentationTimeChanged();
    void cdgFrameSampled();
    void playbackProgressChanged();
    void currentMediaSourceChanged();
    void fillerMediaSourceChanged(bool deckA);
    void fillerProgressChanged();
    void focusedWindowChanged();
    void changed();
    void recoveryStateChanged();
    void shellLayoutChanged();
    void equalizerMetersChanged();
    void primaryPlaybackConfirmationRequested(const QString& actionName);
    void duplicateQueueConfirmationRequested(const QString& message);
    void queueActivationConfirmationRequested(const QString& message);
    void songSearchRequested();
    void seekRequested(double positionMilliseconds);
    void restorePlaybackPositionRequested(double positionMilliseconds);
    void operatorWindowOpenModeChanged();

private:
    // Hands one operation to the seam of its feature; an invalid QVariant
    // when no seam is installed or the seam has no answer.
    QVariant forwardToFeature(FenkOperatorFeature feature, std::string_view operation,
                              const QVariantList& arguments = {}) const;

    // Moves the dialog and audience screen choices off a monitor that went
    // away; `screenCount` is the count after the removal.
    void applyScreenRemoval(int screenCount);

    // ---- Singer mutations: the saved removed queues of the active venue,
    // kept by the profile store behind its seam.
    // The active venue's saved state; empty without an active profile and
    // venue or when the store does not know them.
    QJsonObject activeDJVenueSavedState() const;
    // Writes `removedSingerQueues` into the venue's saved state beside the
    // live event's state, then saves the settings.
    void storeRemovedSingerQueues(const QJsonObject& removedSingerQueues);
    // Moves the singer at `index` as planned inside one history action and
    // keeps the selection on the singer it named.
    void applySingerMove(const FenkSingerMovePlan& plan, int index);

    // Tests read and set the group fields directly.
    friend struct FenkOperatorStateTestAccess;

    fenk_core* m_core = nullptr;
    // Children of the state. The seek debounce holds the last requested
    // position; the double-click window bounds a repeated press of the
    // primary playback control.
    QTimer* m_seekDebounceTimer = nullptr;
    double m_pendingSeekMilliseconds = 0.0;
    QTimer* m_doubleClickWindowTimer = nullptr;
    QTimer* m_meterCoalescingTimer = nullptr;
    std::array<FenkFeatureSeam*, kFenkOperatorFeatureCount> m_seams{};
    // Set once by the shut-down path; worker code reads it. Pool jobs hold
    // their own reference, so none reads the state's memory while it is
    // taken apart.
    const std::shared_ptr<std::atomic<bool>> m_shutdownPrepared = std::make_shared<std::atomic<bool>>(false);
    // Holds the event lock; created by the construction steps, null until then.
    std::unique_ptr<FenkRecoveryWriter> m_recoveryWriter;
    FenkEventGuardState m_eventGuard;
    FenkControlPublicationState m_publication;

    FenkStatusState m_status;
    FenkTransportState m_transport;
    FenkTransportSettingsState m_playbackSettings;
    FenkLyricsState m_lyrics;
    FenkQueuedPreviewState m_queuedPreview;
    FenkEqualizerState m_equalizer;
    FenkEffectsState m_effects;
    FenkAudioDeviceState m_audioDevices;
    FenkAudienceState m_audience;
    FenkScheduledAdState m_scheduledAds;
    FenkFillerState m_filler;
    FenkSoundboardState m_soundboard;
    // The soundboard's live clip (operator_state_soundboard.cpp): its
    // changes are the state's, its texts the state's status.
    void connectSoundboardController();
    FenkSoundboardController m_soundboardController;
    FenkAppearanceState m_appearance;
    FenkProfileState m_profiles;
    FenkRemoteRequestState m_remoteRequests;
    FenkAuditState m_audit;
    FenkDiagnosticsState m_diagnostics;
    FenkCommonCacheState m_commonCache;
    FenkRecoveryState m_recovery;
    FenkShellLayoutState m_shell;
    FenkRotationSettingsState m_rotationSettings;
    FenkMediaFolderState m_mediaFolders;
    FenkLibraryState m_library;
    FenkFileEditorState m_fileEditor;
    FenkEventProjectionState m_event;
    FenkHotkeyState m_hotkeys;
    FenkStatisticsState m_statistics;
    // ---- Operator history actions and singer mutations: the shell history
    // and the singer states and queue entry times kept beside the core.
    FenkOperatorHistoryState m_history;
    FenkSingerShellState m_singerShell;

    // ---- construction: the members and steps of the constructor
    struct JobQueueRelease {
        void operator()(fenk_operation_job_queue* queue) const;
    };
    // Step handlers of the constructor that have a behaviour of their own.
    void applyLyricTimeline();
    void runRecoveryAutosave();
    void applyStartupRecovery();
    void applyRecoveryWriterStatus(bool notify);
    void applyStartupVolume();
    void publishPresentationState();
    // The three deck processors and their reports to the state
    // (operator_state_children.cpp).
    void createDeckAudioProcessors();
    // The folder of every file the operator state keeps; a test run names its own.
    static QString operatorDataRoot();
    static QString recoveryFilePath();
    static QString recoveryBackupFilePath();

    // Children of the state: the karaoke deck's and the two filler decks'
    // audio routes; null only before the constructor creates them.
    FenkQtQuickAudioProcessor* m_mainAudioProcessor = nullptr;
    FenkQtQuickAudioProcessor* m_fillerAudioProcessorA = nullptr;
    FenkQtQuickAudioProcessor* m_fillerAudioProcessorB = nullptr;
    QTimer* m_effectPatternTimer = nullptr;
    QTimer* m_equalizerProfileSaveTimer = nullptr;
    QTimer* m_settingsSaveTimer = nullptr;
    QTimer* m_scheduledAdTimer = nullptr;
    QTimer* m_networkLogFlushTimer = nullptr;
    QTimer* m_performanceProbeTimer = nullptr;
    QTimer* m_portableSettingsPollTimer = nullptr;
    QTimer* m_mediaLocationTimer = nullptr;
    QTimer* m_recoveryAutosaveTimer = nullptr;
    QTcpServer* m_songRequestServer = nullptr;
    QLocalServer* m_localControlServer = nullptr;
    QFileSystemWatcher* m_soundboardFolderWatcher = nullptr;
    // Its paths are the library's media folders, set by the library code.
    QFileSystemWatcher* m_mediaFolderWatcher = nullptr;
    std::unique_ptr<fenk_operation_job_queue, JobQueueRelease> m_jobQueue;
    // True only while the portable settings are applied during construction.
    bool m_portableSettingsLoadGuard = false;
    // Start of the scheduled-ad slot being shown, in ms since the epoch; 0 selects again.
    qint64 m_scheduledAdSlotStartMs = 0;
    // ---- end construction

    // Shut-down and background media work (operator_state_shutdown.cpp).
    // At most two threads, for media preflight.
    QThreadPool m_stateThreadPool;
    // Created by the first runMediaCheck; closed by prepareForShutdown.
    std::unique_ptr<FenkMediaWorkQueue> m_mediaWorkQueue;
    // Jobs of runMediaCheck whose completion has not run yet.
    int m_pendingMediaWorkCount = 0;
    // Queue projection, duet partners and singer rows.
    FenkQueueProjectionState m_queueProjection;

    // ---- Media index: the index bridge and controller, the rebuild
    // hand-over and the drop of media files onto a singer. GUI thread.
    // Creates the index controller and connects its signals to the handlers.
    void createPlaxIndexController();
    void applyPlaxIndexProgress(int percent, quint64 processed, quint64 total, const QString& status);
    void applyPlaxIndexUpdated(const QString& status);
    void applyPlaxIndexUnavailable(const QString& status);
    // The end of a generation import: the library views, status texts and
    // the remote app's job follow the result.
    void applyPlaxIndexImport(const QVariantMap& result);
    // The end of a drop: adds nothing itself, queues what the check accepted.
    void applyDroppedMediaCheck(const QVariantMap& result, int singerId);
    void advanceLibraryRevision();
    // ---- Media folder sources and the indexer start
    // (operator_state_media_folders.cpp). GUI thread only.
    // Starts the indexer over the active sources, or over `folderPath` when
    // none is active; the two flags do not change what is started.
    void startMediaIndex(const QString& folderPath, bool fullRefresh, bool startup);
    // The one place that starts the indexer; refusals set the status only.
    void startMediaIndexForFolders(const QStringList& folders, bool preflightAfterLoad, bool announce);
    // Checks the primary folder on lane 1 and applies the result; at most one
    // check is in flight, a result for a folder changed meanwhile is dropped.
    void refreshMediaLocationState();
    void applyMediaLocationResult(const QString& testedFolder, const QVariantMap& result);
    void loadPublishedPlaxIndexForActiveLibrary();
    // The index root, computed on every call so the environment is read anew.
    QString plaxIndexRootPath() const;
    // The first active folder, else the first source, else empty.
    void choosePrimaryMediaFolder();
    // Save, location check and the folder-change text every edit ends with.
    void finishMediaFolderSourceEdit(bool announceChange);
    // Queue media issues (operator_state_queue_media_issues.cpp). GUI thread.
    // Starts a lane-1 check of the queued files unless one runs.
    void refreshQueueMediaIssues();
    void applyQueueMediaIssues(const QVariantMap& issues);
    // The library facade (operator_state_children.cpp): the interface's
    // "library" object and the one value it keeps, the rebuild progress.
    void setLibraryProgressPercent(int percent);
    // Renotifies the facade's bindings only, for progress reports that
    // would otherwise rebuild every binding of the state.
    void libraryControllerChanged();
    FenkLibraryController* m_libraryController = nullptr;
    // ---- Common search cache (operator_state_common_cache.cpp). GUI thread.
    void createCommonCacheController();
    void applyCommonCacheFinished(const CommonCacheFinishResult& finish, double elapsedMilliseconds);
    FenkCommonCacheController* m_commonCacheController = nullptr;
    FenkMediaIndexState m_mediaIndex;
    FenkPlaxIndexBridge m_plaxIndexBridge;
    FenkPlaxIndexController* m_plaxIndexController = nullptr;
    // ---- Media preflight (operator_state_media_preflight.cpp). GUI thread.
    // Creates the watcher whose finished signal applies the finished run.
    void createMediaPreflightWatcher();
    // Applies a finished run: its rows and summary, or the idle state when
    // the library changed while it ran.
    void acceptMediaPreflightResult(const QVariantMap& result);
    QFutureWatcher<QVariantMap>* m_mediaPreflightWatcher = nullptr;
    // ---- Queueing, queue edits, undo and the performance history.
    // Undo (`redo` false) or redo of the newest action of that list: the
    // core's step for a core action, then the shell state of that side.
    void stepOperatorHistory(bool redo);
    // Opens the folder that holds (or would hold) `path` with the desktop's
    // handler; false when nothing was opened.
    bool openContainingFolder(const QString& path) const;
    // Forgets everything about the loaded performance after it was removed.
    void resetRemovedLoadedPerformance();
    // At most one held-back queueing call; it owns copies of its arguments.
    std::function<void()> m_pendingDuplicateAction;
    FenkQueueActivationState m_queueActivation;
    FenkLibrarySearchController m_librarySearch;
    // ---- Library page and overlay search.
    LibrarySearchFilters currentLibrarySearchFilters() const;
    // After a filter change: the library page when its dialog is visible,
    // else the overlay.
    void searchActiveLibraryView(const QString& query);
    void copyResultText(const QString& text);
    void copyResultPath(const QString& path);
    // Opens the folder of a revealed media file (or the folder itself) and
    // says whether the desktop did.
    void revealResult(const QString& revealPath);
    FenkLibraryPageController m_libraryPageController;
    // Empty for none, "?" for songs without a provider code.
    QString m_songSearchProviderFilter;
    // The core history index of each presented history row, in row order,
    // and what the rows were last built from.
    QList<int> m_historyRowIndexes;
    quint64 m_lastHistoryRevision = 0;
    QJsonObject m_historyRemoteSingerSnapshot;

    // ---- Queue durations (operator_state_queue_durations.cpp). GUI thread only.
    // Measures queued files with a player that is never started; the durations
    // land in the queue projection's cache.
    // Hashes the queue; when it changed, abandons the running probe and starts
    // again from the first path not yet cached.
    void recalculateQueueDuration();
    // Starts the next probe unless one runs.
    void loadNextQueueDuration();
    // Ends the running probe after `delayMilliseconds` unless another probe
    // took its place.
    void scheduleQueueDurationCompletion(qint64 milliseconds, int delayMilliseconds);
    // Ends the running probe and caches `milliseconds` (0 when not above 0).
    void finishQueueDurationLoad(qint64 milliseconds);
    // The probe player's answers.
    void queueDurationProbeStatusChanged(QMediaPlayer::MediaStatus status);
    void queueDurationProbeDurationChanged(qint64 durationMilliseconds);
    void queueDurationProbeErrorOccurred(QMediaPlayer::Error error);
    // Stops the probe's file read, gives the player an empty source and
    // drops the bytes it was served.
    void releaseQueueDurationProbe();
    FenkQueueDurationProbeState m_queueDurationProbe;
    QMediaPlayer* m_queueDurationPlayer = new QMediaPlayer(this);
    // Serves the file bytes of the running probe to the player.
    QBuffer* m_queueDurationBuffer = new QBuffer(this);

    // ---- Media buffers and preload caches (operator_state_media_buffers.cpp,
    // operator_state_preload_caches.cpp). GUI thread only; used by the
    // transport, read-ahead, filler decks and the archive preparations.
public:
    // Hands the current song's media to its player: from the buffer already
    // published, from the queued cache, or by a lane-0 read.
    void activateCurrentMediaBufferForPath(const QString& path);
    void publishActiveMediaBuffer(const QString& path, const QByteArray& bytes);
    void detachActiveMediaBuffer();
    // The current song cannot be prepared: shows `message`, stops the core
    // and clears the lyric and CD+G state.
    void rejectActiveMediaPreparation(const QString& message);
    void activateFillerMediaBufferForDeck(bool deckA, bool rewind);
    // Submits lane-0 work; a refusal only because the lane is full is
    // submitted again on later event-loop turns while `cancelled` is unset,
    // and reaches `completion` only when it lasts about two seconds.
    void runActiveMediaWork(FenkMediaWorkQueue::Work work, FenkMediaWorkQueue::Completion completion,
                            FenkMediaWorkQueue::CancelFlag cancelled);
    void rememberQueuedMediaPreload(const QString& path, const QByteArray& bytes);
    void rememberFillerMediaPreload(const QString& path, const QByteArray& bytes);
    void forgetQueuedMediaPreload(const QString& path);
    void forgetFillerMediaPreload(const QString& path);
    void trimQueuedMediaPreloads();
    void trimFillerMediaPreloads();
    // Admits one read-ahead of the kind and reserves 256 MiB for it.
    bool reserveMediaPreload(bool filler);

private:
    FenkMediaBufferState m_mediaBuffers;

    // ---- Lyric timeline preparation (operator_state_lyric_timeline.cpp).
    // GUI thread only; the work runs on lane 0 with its own copies.
public:
    // Clears the published lyrics and starts the preparation for currentPath.
    void prepareLyricTimeline();
    // Stops the outstanding lyric job and drops its completion.
    void cancelLyricPreparation();

private:
    qint64 m_lyricGeneration = 0;
    FenkMediaWorkQueue::CancelFlag m_lyricPreparationCancel;

    // ---- CD+G presentation (operator_state_cdg_presentation.cpp). GUI
    // thread only; renderers are loaded on lane 0 and then used only by the
    // render thread.
public:
    // Stores the image provider that published frames go to; may be null
    // (not owned).
    void setCdgImageProvider(FenkCdgImageProvider* provider);
    // Requests the frame for a playback position from the render thread;
    // false when nothing was requested (no renderer, the same frame again).
    bool renderCdgFrame(double milliseconds);
    // Starts loading the current CD+G file into a fresh renderer unless it
    // is already shown or loading; an empty path clears the picture.
    void prepareCdgRenderer();
    // The render thread's frame callback.
    void publishCdgFrame(const FenkCdgPlayback::Frame& frame);

private:
    // Drops the renderer and every frame of the current generation and
    // clears the picture; a running load is cancelled.
    void clearCdgPresentation();
    FenkCdgPresentationState m_cdg;
    // Child of the state; its destructor joins the render thread.
    FenkCdgPlayback* m_cdgPlayback = nullptr;
    FenkCdgImageProvider* m_cdgImageProvider = nullptr;

    // ---- Read-ahead and the queued preview (operator_state_read_ahead.cpp,
    // operator_state_queued_preview_picture.cpp). GUI thread only.
public:
    // Picks the previewed performance and starts the read-ahead of the
    // first queue rows.
    void refreshQueuedPreviewAndPreloads();
    void updateQueuedPreview(const QVariantMap& preview);
    // The most filled of seven sample frames of the file as a PNG data URL,
    // or empty. Blocking, any thread: it uses a renderer of its own.
    static QString cdgPreviewFrameDataUrl(const QString& cdgPath);
    // One pass of the queued read-ahead over `paths` in queue order.
    void scheduleQueuedMediaPreloads(const QStringList& paths);
    // One pass of the filler read-ahead over the tracks that follow both decks.
    void scheduleFillerMediaPreloads();
    // Posts one follow-up pass; several calls in one event-loop turn post one.
    void continueMediaPreloads();

private:
    FenkReadAheadState m_readAhead;
    FenkQueuedPreviewJobState m_queuedPreviewJob;

    // ---- Archive and UltraStar playback (operator_state_archive_playback.cpp,
    // operator_state_ultrastar_playback.cpp). GUI thread only; the work runs
    // on lane 0 with its own copies.
public:
    // Starts the lane-0 job that prepares the karaoke ZIP at `path` and
    // publishes its audio and staged CD+G file; reached from the activation.
    void prepareArchivePlayback(const QString& path);
    // Empties mediaPreparationError, announcing it only when it held a text.
    void clearMediaPreparationError();
    // The "currentArchive" value of the event recovery document; empty when
    // the current performance is no known archive.
    QJsonObject currentArchiveRecoveryIdentity() const;
    // Keeps the "currentArchive" of a document being restored, unchecked.
    void restoreArchiveRecoveryIdentity(const QJsonObject& document);
    // Starts the lane-0 job that reads the UltraStar song at `path` and
    // publishes its audio with the song's authored bounds.
    void prepareUltraStarPlayback(const QString& path);
    // Start 0 and no end: what every song but a prepared UltraStar one plays with.
    void resetAuthoredPlaybackBounds();
    // Constant time. The position kept inside the authored bounds.
    double boundedPlaybackPosition(double positionMilliseconds) const;
    // Finishes the performance when a report while "playing" reaches the
    // authored end; true when it did.
    bool finishAtAuthoredPlaybackEnd(double positionMilliseconds);
    // Reads the file: true when a dropped text file is a playable song.
    bool supportsUltraStarImport(const QString& path) const;

private:
    FenkArchivePlaybackState m_archivePlayback;

    // ---- Karaoke transport (operator_state_karaoke_transport.cpp). GUI
    // thread only; it never blocks: media, lyrics and CD+G load on lane 0.
public:
    // Loads the queue entry that still has these ids; with `autoplay` it
    // also starts it.
    void activateQueueEntryNow(int queueId, int singerId, int songId, bool autoplay);
    // Loads the next eligible singer's song after moving the skipped singers
    // to the bottom; false when nobody can sing (skips are still applied).
    bool loadNextEligiblePerformance();
    // Stops and marks the loaded performance finished, moving the singer
    // once; `statusText` becomes the status line.
    void completeCurrentPerformance(const QString& statusText);
    // Re-reads the current entry from the core and reloads its media and
    // lyrics when its paths changed or a reload is pending.
    void refreshCurrentPlaybackProjection();
    // Loads the entry at `index` at once when nothing is loaded, otherwise
    // stages it for the operator's confirmation.
    void requestQueueEntryActivation(int index, bool autoplay);
    // The loaded performance's entry went away with its queue or singer.
    void resetLoadedPerformance();
    // A replayed history entry started playing; finishing it completes the turn.
    void markReplayedPerformanceStarted();

private:
    QString corePlaybackStatus() const;
    QJsonObject operatorTraceDetails() const;
    void resetTransportToPosition(double positionMilliseconds);
    void publishTransport(bool fullRefresh);
    void handFillerOverToKaraoke();
    void moveLiveSingerToBottom(const QString& label);
    void setPerformanceLoaded();
    FenkPerformanceState m_performance;

    // ---- Seek, jog and progress, playback adjustments and the primary
    // playback control (operator_state_seek.cpp,
    // operator_state_playback_adjustments.cpp,
    // operator_state_primary_control.cpp). GUI thread only.
public:
    // Where a karaoke track starts: the skip setting (0..10 s) inside the
    // authored bounds.
    double karaokeStartPositionMilliseconds() const;

private:
    FenkPlaybackControlState m_playbackControl;

    // ---- Portable settings document (operator_state_portable_settings.cpp)
    // and the playback, operator shell, workspace and media folder groups
    // (operator_state_settings_groups.cpp). GUI thread only.
    QString portableSettingsPath() const;
    // Builds the document and writes it now or as a lane-1 job; false when
    // nothing could be written (a background write counts as written).
    bool savePortableSettings(bool synchronous);
    // Checks, reads and applies the file; false, nothing applied, when any check fails.
    bool loadPortableSettings();
    void applyPortableSettingsSections(const FenkPortableSettingsSections& sections, const QJsonObject& root,
                                       const QString& platformKey);
    // The poll timer's tick: reloads the file after a change made outside the program.
    void pollPortableSettings();
    // What the document carries, captured from the state.
    QJsonObject capturedPortableSettingsDocument() const;
    FenkPlaybackSettingsState capturePlaybackSettings() const;
    void applyPlaybackSettings(const FenkPlaybackSettingsState& settings);
    void applyPortablePlaybackSettings(const FenkPlaybackSettingsState& settings);
    FenkOperatorShellSettingsState captureOperatorShellSettings() const;
    void applyOperatorShellSettings(const FenkOperatorShellSettingsState& settings);
    void applyPortableOperatorShellSettings(const FenkOperatorShellSettingsState& settings);
    FenkOperatorWorkspaceSettingsState captureOperatorWorkspaceSettings() const;
    void applyOperatorWorkspaceSettings(const FenkOperatorWorkspaceSettingsState& settings);
    void applyPortableOperatorWorkspaceSettings(const FenkOperatorWorkspaceSettingsState& settings);
    FenkMediaFolderSettingsState captureMediaFolderSettings() const;
    void applyMediaFolderSettings(const FenkMediaFolderSettingsState& settings);
    // The filler music group (operator_state_filler_settings.cpp).
    FenkFillerSettingsState captureFillerSettings() const;
    // Every member but the deck equalizer gains.
    void applyFillerSettings(const FenkFillerSettingsState& settings);
    // Only the members the document carries.
    void applyPortableFillerSettings(const FenkFillerSettingsState& settings);
    // The audience group (operator_state_audience_settings.cpp): plain
    // copies; neither apply saves or announces anything itself, the ads
    // alone signal when they change.
    FenkAudienceSettingsState captureAudienceSettings() const;
    void applyAudienceSettings(const FenkAudienceSettingsState& settings);
    // Leaves the marquee text and the screen index, which the document does not carry.
    void applyPortableAudienceSettings(const FenkAudienceSettingsState& settings);
    // Normalises `ads`; false, and nothing else, when they equal the ads
    // held. Otherwise stores them, with `announce` sets the status, with
    // `save` saves, emits scheduledAudienceAdsChanged(), evaluates the
    // schedule and emits changed(). GUI thread only.
    bool replaceScheduledAudienceAds(const QVariantList& ads, bool save, bool announce);
    // Selects and publishes the ad of this moment; the ad runtime does that work.
    void updateScheduledAudienceAd();
    // Queues deck B with the track after deck A's that deck B may still
    // play, from its start (operator_state_filler.cpp). Emits nothing.
    void prepareFillerDeckBIndex();
    // The song-request server group (operator_state_remote_settings.cpp).
    FenkRemoteSettingsState captureRemoteSettings() const;
    // Also sets the server status text to what the settings configure.
    void applyRemoteSettings(const FenkRemoteSettingsState& settings);
    void applyPortableRemoteSettings(const FenkRemoteSettingsState& settings);
    // The appearance group (operator_state_appearance_settings.cpp): plain
    // copies; the caller rebuilds the skin colours.
    FenkAppearanceSettingsState captureAppearanceSettings() const;
    void applyAppearanceSettings(const FenkAppearanceSettingsState& settings);
    // Every member but the profile name.
    void applyPortableAppearanceSettings(const FenkAppearanceSettingsState& settings);
    // The skin of a theme preset, "default"'s for an unknown id, as the
    // fourteen roles a stored skin keeps (operator_state_appearance.cpp).
    QVariantMap defaultSkinColors(const QString& preset) const;
    // Derives the effective skin from the appearance members and publishes
    // it as the palette, then emits appearanceChanged.
    void rebuildEffectiveSkinColors();
    // The profile selection group (operator_state_profile_settings.cpp);
    // neither emits a signal.
    FenkProfileSelectionSettingsState captureProfileSelectionSettings() const;
    void applyProfileSelectionSettings(const FenkProfileSelectionSettingsState& settings);
    // The start-up load of the stored profiles, the profile security store
    // and, when the store opened, the profile selection; a store that does
    // not open blocks the profiles and asks for the start-up profile choice.
    void loadProfileSettings(QSettings& settings);
    // The save of the same; nothing of it while the profiles are blocked.
    // True when the profile security store was written.
    bool saveProfileSettings(QSettings& settings);
    // The remote access preferences, exposed as `remoteAccess`.
    FenkRemoteAccess* m_remoteAccess = new FenkRemoteAccess(this);
    // The constructor's starting values of these groups, the defaults of every key.
    void applySettingsGroupStartingValues();
    // The preference setters: store, status text, save, then the signals.
    void applyPreferenceChange(bool& field, bool value, const QString& statusWhenOn, const QString& statusWhenOff);
    // The newest document time this program read or wrote; -1 before the first.
    qint64 m_portableSettingsModifiedMs = -1;
    // Shared with the background writes, so a job can tell that a newer save superseded it.
    std::shared_ptr<std::atomic<int>> m_portableSettingsGeneration = std::make_shared<std::atomic<int>>(0);
    // Background writes submitted whose completion has not run.
    int m_portableSettingsWritesPending = 0;
    // The bytes of the newest document this program wrote: reading them
    // back is not an outside change.
    QByteArray m_portableSettingsWrittenBytes;

    // ---- Profile passwords and the profile security store
    // (operator_state_profile_security.cpp). GUI thread only.
public:
    // "profile-security.fenk" in the isolated data root when one is set.
    QString profileSecurityStorePath() const;
    // The start-up load: opens the store, adds the legacy records it lacks
    // (saving it when it gained any or was of the former identity), creates
    // it when none exists yet, and otherwise blocks the profiles with the
    // lock message on the status line. True when profiles may be used.
    bool loadProfileSecurityStore(const QJsonObject& legacyRecords, bool storeInitialized, bool storedProfilesFound);
    // Writes the store in force; false, and nothing written, while blocked.
    bool saveProfileSecurityStore();
    bool profilePasswordProtected(const QString& profileId) const;
    bool profilePasswordMatches(const QJsonObject& profile, const QString& password) const;
    static QJsonObject profilePasswordRecord(const QString& password);

private:
    // Blocks the profiles with `message` on the status line.
    void lockProfileSecurity(const QString& message);

    // ---- Session history gate (operator_state_audit.cpp). GUI thread only.
private:
    // No session is selected afterwards; emits auditSelectionChanged().
    void clearAuditSelection();
};

} // namespace fenk::qtquick
