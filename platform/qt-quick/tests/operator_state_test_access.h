#pragma once

#include "platform/qt-quick/operator_state.h"

namespace fenk::qtquick {

// Reaches the group fields that tests set up and read back.
struct FenkOperatorStateTestAccess {
    static FenkStatusState& status(FenkQtQuickOperatorState& s) { return s.m_status; }
    static FenkTransportState& transport(FenkQtQuickOperatorState& s) { return s.m_transport; }
    static FenkPlaybackSettingsState& playbackSettings(FenkQtQuickOperatorState& s) { return s.m_playbackSettings; }
    static FenkEqualizerState& equalizer(FenkQtQuickOperatorState& s) { return s.m_equalizer; }
    static FenkFillerState& filler(FenkQtQuickOperatorState& s) { return s.m_filler; }
    static FenkAppearanceState& appearance(FenkQtQuickOperatorState& s) { return s.m_appearance; }
    static FenkAudienceState& audience(FenkQtQuickOperatorState& s) { return s.m_audience; }
    static FenkAuditState& audit(FenkQtQuickOperatorState& s) { return s.m_audit; }
    static FenkProfileState& profiles(FenkQtQuickOperatorState& s) { return s.m_profiles; }
    static FenkRemoteRequestState& remoteRequests(FenkQtQuickOperatorState& s) { return s.m_remoteRequests; }
    static FenkShellLayoutState& shell(FenkQtQuickOperatorState& s) { return s.m_shell; }
    static FenkMediaFolderState& mediaFolders(FenkQtQuickOperatorState& s) { return s.m_mediaFolders; }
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
    static std::atomic<bool>& shutdownPrepared(FenkQtQuickOperatorState& s) { return s.m_shutdownPrepared; }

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
    // Settings lifecycle, hotkeys and action keys.
    static void scheduleFillerSettingsSave(FenkQtQuickOperatorState& s) { s.scheduleFillerSettingsSave(); }
    // Media index: the rebuild hand-over and dropped media files.
    static FenkMediaIndexState& mediaIndex(FenkQtQuickOperatorState& s) { return s.m_mediaIndex; }
    static FenkPlaxIndexController* plaxIndexController(FenkQtQuickOperatorState& s) { return s.m_plaxIndexController; }
    static void applyPlaxIndexImport(FenkQtQuickOperatorState& s, const QVariantMap& result) { s.applyPlaxIndexImport(result); }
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
};

} // namespace fenk::qtquick
