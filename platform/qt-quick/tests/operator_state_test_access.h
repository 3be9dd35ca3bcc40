#pragma once

#include "platform/qt-quick/operator_state.h"

#include "core/api/fenk_api.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>

namespace fenk::qtquick {

// Reaches the group fields that tests set up and read back.
struct FenkOperatorStateTestAccess {
    static FenkStatusState& status(FenkQtQuickOperatorState& s) { return s.m_status; }
    static FenkTransportState& transport(FenkQtQuickOperatorState& s) { return s.m_transport; }
    static FenkTransportSettingsState& playbackSettings(FenkQtQuickOperatorState& s) { return s.m_playbackSettings; }
    static FenkEqualizerState& equalizer(FenkQtQuickOperatorState& s) { return s.m_equalizer; }
    static FenkFillerState& filler(FenkQtQuickOperatorState& s) { return s.m_filler; }
    static FenkAppearanceState& appearance(FenkQtQuickOperatorState& s) { return s.m_appearance; }
    static FenkAudienceState& audience(FenkQtQuickOperatorState& s) { return s.m_audience; }
    static FenkScheduledAdState& scheduledAds(FenkQtQuickOperatorState& s) { return s.m_scheduledAds; }
    static FenkAuditState& audit(FenkQtQuickOperatorState& s) { return s.m_audit; }
    static FenkProfileState& profiles(FenkQtQuickOperatorState& s) { return s.m_profiles; }
    static FenkRemoteRequestState& remoteRequests(FenkQtQuickOperatorState& s) { return s.m_remoteRequests; }
    static FenkShellLayoutState& shell(FenkQtQuickOperatorState& s) { return s.m_shell; }
    static FenkMediaFolderState& mediaFolders(FenkQtQuickOperatorState& s) { return s.m_mediaFolders; }
    // The construction's own work: its zero-delay posts and the first media
    // folder check, whose answer comes back from a work lane a turn or more
    // later on a loaded machine.
    static void settleConstruction(FenkQtQuickOperatorState& s)
    {
        QCoreApplication::processEvents();
        QElapsedTimer waited;
        waited.start();
        while (s.m_mediaFolders.locationCheckInFlight && waited.elapsed() < 20'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
    }
    static FenkAudioDeviceState& audioDevices(FenkQtQuickOperatorState& s) { return s.m_audioDevices; }
    static FenkLibraryState& library(FenkQtQuickOperatorState& s) { return s.m_library; }
    static FenkHotkeyState& hotkeys(FenkQtQuickOperatorState& s) { return s.m_hotkeys; }
    static fenk_core* core(FenkQtQuickOperatorState& s) { return s.m_core; }
    static FenkEventProjectionState& event(FenkQtQuickOperatorState& s) { return s.m_event; }
    static FenkDiagnosticsState& diagnostics(FenkQtQuickOperatorState& s) { return s.m_diagnostics; }
    static QTimer* seekDebounceTimer(FenkQtQuickOperatorState& s) { return s.m_seekDebounceTimer; }
    static double& pendingSeekMilliseconds(FenkQtQuickOperatorState& s) { return s.m_pendingSeekMilliseconds; }
    static QTimer* doubleClickWindowTimer(FenkQtQuickOperatorState& s) { return s.m_doubleClickWindowTimer; }
    static void applyScreenRemoval(FenkQtQuickOperatorState& s, int count) { s.applyScreenRemoval(count); }
    static std::unique_ptr<FenkRecoveryWriter>& recoveryWriter(FenkQtQuickOperatorState& s) { return s.m_recoveryWriter; }
    static FenkEventGuardState& eventGuard(FenkQtQuickOperatorState& s) { return s.m_eventGuard; }
    static FenkOperatorHistoryState& history(FenkQtQuickOperatorState& s) { return s.m_history; }
    static FenkSingerShellState& singerShell(FenkQtQuickOperatorState& s) { return s.m_singerShell; }
    static FenkRotationSettingsState& rotationSettings(FenkQtQuickOperatorState& s) { return s.m_rotationSettings; }
    static std::atomic<bool>& shutdownPrepared(FenkQtQuickOperatorState& s) { return *s.m_shutdownPrepared; }

    // ---- construction
    static FenkRecoveryState& recovery(FenkQtQuickOperatorState& s) { return s.m_recovery; }
    static FenkLyricsState& lyrics(FenkQtQuickOperatorState& s) { return s.m_lyrics; }
    static FenkControlPublicationState& publication(FenkQtQuickOperatorState& s) { return s.m_publication; }
    static QTimer* recoveryAutosaveTimer(FenkQtQuickOperatorState& s) { return s.m_recoveryAutosaveTimer; }
    static QLocalServer* localControlServer(FenkQtQuickOperatorState& s) { return s.m_localControlServer; }
    static bool recoveryAutosaveEnabled(FenkQtQuickOperatorState& s) { return s.m_recovery.autosaveEnabled; }
    // ---- end construction
    // Shut-down and background media work.
    static int pendingMediaWorkCount(const FenkQtQuickOperatorState& s) { return s.m_pendingMediaWorkCount; }
    static bool mediaWorkQueueExists(const FenkQtQuickOperatorState& s) { return s.m_mediaWorkQueue != nullptr; }
    static auto& coreJobQueue(FenkQtQuickOperatorState& s) { return s.m_jobQueue; }
    // Queue projection, duet partners and singer rows.
    static FenkQueueProjectionState& queueProjection(FenkQtQuickOperatorState& s) { return s.m_queueProjection; }
    // The karaoke transport.
    static FenkPerformanceState& performance(FenkQtQuickOperatorState& s) { return s.m_performance; }
    // Makes `path` the core's current song, playing, and the transport's
    // current path and CD+G path, as a loaded performance leaves them, so
    // that the next refresh reloads nothing. The core pairs the CD+G file
    // beside the media itself.
    static void loadCurrentSong(FenkQtQuickOperatorState& s, const QString& path)
    {
        fenk_core* core = s.m_core;
        if (FenkQtQuickOperatorState::textOrEmpty(fenk_current_path(core)) != path) {
            const int song = fenk_add_song(core, path.toUtf8().constData(), "Song", "Artist", "");
            const int entry = song > 0 ? fenk_enqueue(core, song, "Ann") : 0;
            if (entry > 0 && fenk_activate_queued_entry(core, entry) == 1)
                fenk_play(core);
        }
        s.m_transport.currentPath = FenkQtQuickOperatorState::textOrEmpty(fenk_current_path(core));
        s.m_transport.loadedCdgPath = FenkQtQuickOperatorState::textOrEmpty(fenk_current_cdg_path(core));
    }
    // Settings lifecycle, hotkeys and action keys.
    static void scheduleFillerSettingsSave(FenkQtQuickOperatorState& s) { s.scheduleFillerSettingsSave(); }
    static FenkFillerSettingsState captureFillerSettings(const FenkQtQuickOperatorState& s)
    {
        return s.captureFillerSettings();
    }
    static void applyFillerSettings(FenkQtQuickOperatorState& s, const FenkFillerSettingsState& settings)
    {
        s.applyFillerSettings(settings);
    }
    static void prepareFillerDeckBIndex(FenkQtQuickOperatorState& s) { s.prepareFillerDeckBIndex(); }
    static FenkAppearanceSettingsState captureAppearanceSettings(const FenkQtQuickOperatorState& s)
    {
        return s.captureAppearanceSettings();
    }
    static void applyAppearanceSettings(FenkQtQuickOperatorState& s, const FenkAppearanceSettingsState& settings)
    {
        s.applyAppearanceSettings(settings);
    }
    static QVariantMap defaultSkinColors(const FenkQtQuickOperatorState& s, const QString& preset)
    {
        return s.defaultSkinColors(preset);
    }
    static FenkAudienceSettingsState captureAudienceSettings(const FenkQtQuickOperatorState& s)
    {
        return s.captureAudienceSettings();
    }
    static void applyAudienceSettings(FenkQtQuickOperatorState& s, const FenkAudienceSettingsState& settings)
    {
        s.applyAudienceSettings(settings);
    }
    static void applyPortableAudienceSettings(FenkQtQuickOperatorState& s, const FenkAudienceSettingsState& settings)
    {
        s.applyPortableAudienceSettings(settings);
    }
    static bool replaceScheduledAudienceAds(FenkQtQuickOperatorState& s, const QVariantList& ads, bool save, bool announce)
    {
        return s.replaceScheduledAudienceAds(ads, save, announce);
    }
    // Media index: the rebuild hand-over and dropped media files.
    static FenkMediaIndexState& mediaIndex(FenkQtQuickOperatorState& s) { return s.m_mediaIndex; }
    static FenkPlaxIndexController* plaxIndexController(FenkQtQuickOperatorState& s) { return s.m_plaxIndexController; }
    static void invokeRefreshMediaLocationState(FenkQtQuickOperatorState& s) { s.refreshMediaLocationState(); }
    static void applyQueueMediaIssues(FenkQtQuickOperatorState& s, const QVariantMap& issues) { s.applyQueueMediaIssues(issues); }
    static void applyPlaxIndexImport(FenkQtQuickOperatorState& s, const QVariantMap& result) { s.applyPlaxIndexImport(result); }
    // Media preflight.
    static QFutureWatcher<QVariantMap>* mediaPreflightWatcher(FenkQtQuickOperatorState& s) { return s.m_mediaPreflightWatcher; }
    static QThreadPool& mediaPreflightPool(FenkQtQuickOperatorState& s) { return s.m_stateThreadPool; }
    // Queueing, queue edits, undo and the performance history.
    static bool duplicatePending(const FenkQtQuickOperatorState& s) { return bool(s.m_pendingDuplicateAction); }
    static FenkQueueActivationState& queueActivation(FenkQtQuickOperatorState& s) { return s.m_queueActivation; }
    static FenkLibrarySearchController& librarySearch(FenkQtQuickOperatorState& s) { return s.m_librarySearch; }
    // ---- Queue durations.
    static FenkQueueDurationProbeState& queueDurationProbe(FenkQtQuickOperatorState& s) { return s.m_queueDurationProbe; }
    static void recalculateQueueDuration(FenkQtQuickOperatorState& s) { s.recalculateQueueDuration(); }
    static void loadNextQueueDuration(FenkQtQuickOperatorState& s) { s.loadNextQueueDuration(); }
    static void probeDurationChanged(FenkQtQuickOperatorState& s, qint64 ms) { s.queueDurationProbeDurationChanged(ms); }
    static void probeErrorOccurred(FenkQtQuickOperatorState& s, QMediaPlayer::Error e) { s.queueDurationProbeErrorOccurred(e); }
    static QMediaPlayer* queueDurationPlayer(FenkQtQuickOperatorState& s) { return s.m_queueDurationPlayer; }
    static QBuffer* queueDurationBuffer(FenkQtQuickOperatorState& s) { return s.m_queueDurationBuffer; }
    // Lyric timeline preparation.
    static auto lyricGeneration(const FenkQtQuickOperatorState& s) { return s.m_lyricGeneration; }
    // Media buffers and preload caches.
    static FenkMediaBufferState& mediaBuffers(FenkQtQuickOperatorState& s) { return s.m_mediaBuffers; }
    // CD+G presentation.
    static FenkCdgPresentationState& cdg(FenkQtQuickOperatorState& s) { return s.m_cdg; }
    static FenkCdgPlayback* cdgPlayback(FenkQtQuickOperatorState& s) { return s.m_cdgPlayback; }
    // Read-ahead and the queued preview picture.
    static FenkReadAheadState& readAhead(FenkQtQuickOperatorState& s) { return s.m_readAhead; }
    static FenkQueuedPreviewJobState& queuedPreviewJob(FenkQtQuickOperatorState& s) { return s.m_queuedPreviewJob; }
    // Archive and UltraStar playback.
    static FenkArchivePlaybackState& archivePlayback(FenkQtQuickOperatorState& s) { return s.m_archivePlayback; }
    // Seek, jog and progress, playback adjustments and the primary playback control.
    static FenkPlaybackControlState& playbackControl(FenkQtQuickOperatorState& s) { return s.m_playbackControl; }
    // Equalizer, effects, patterns and beat.
    static FenkEffectsState& effects(FenkQtQuickOperatorState& s) { return s.m_effects; }
    static FenkQtQuickAudioProcessor* mainAudioProcessor(FenkQtQuickOperatorState& s) { return s.m_mainAudioProcessor; }
    static FenkQtQuickAudioProcessor* fillerAudioProcessorA(FenkQtQuickOperatorState& s) { return s.m_fillerAudioProcessorA; }
    static FenkQtQuickAudioProcessor* fillerAudioProcessorB(FenkQtQuickOperatorState& s) { return s.m_fillerAudioProcessorB; }
    static QTimer* effectPatternTimer(FenkQtQuickOperatorState& s) { return s.m_effectPatternTimer; }
    static QTimer* equalizerProfileSaveTimer(FenkQtQuickOperatorState& s) { return s.m_equalizerProfileSaveTimer; }
    // ---- Portable settings document and the groups it carries.
    static bool savePortableSettings(FenkQtQuickOperatorState& s, bool synchronous) { return s.savePortableSettings(synchronous); }
    static void pollPortableSettings(FenkQtQuickOperatorState& s) { s.pollPortableSettings(); }
    static bool loadPortableSettings(FenkQtQuickOperatorState& s) { return s.loadPortableSettings(); }
    static qint64 portableModifiedMs(const FenkQtQuickOperatorState& s) { return s.m_portableSettingsModifiedMs; }
    static int portableWritesPending(const FenkQtQuickOperatorState& s) { return s.m_portableSettingsWritesPending; }
    static QJsonObject portableDocument(const FenkQtQuickOperatorState& s) { return s.capturedPortableSettingsDocument(); }
    static FenkCommonCacheState& commonCache(FenkQtQuickOperatorState& s) { return s.m_commonCache; }
    static FenkCommonCacheController* commonCacheController(FenkQtQuickOperatorState& s) { return s.m_commonCacheController; }
    static FenkFileEditorState& fileEditor(FenkQtQuickOperatorState& s) { return s.m_fileEditor; }
    static FenkPlaybackSettingsState capturePlayback(const FenkQtQuickOperatorState& s) { return s.capturePlaybackSettings(); }
    static FenkOperatorShellSettingsState captureShell(const FenkQtQuickOperatorState& s) { return s.captureOperatorShellSettings(); }
    static FenkOperatorWorkspaceSettingsState captureWorkspace(const FenkQtQuickOperatorState& s) { return s.captureOperatorWorkspaceSettings(); }
    static FenkMediaFolderSettingsState captureMediaFolders(const FenkQtQuickOperatorState& s) { return s.captureMediaFolderSettings(); }
};

} // namespace fenk::qtquick
