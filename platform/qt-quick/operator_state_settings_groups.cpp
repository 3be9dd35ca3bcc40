#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/playback_setting_plans.h"
#include "platform/qt-quick/settings_store.h"

#include <QSettings>

namespace fenk::qtquick {

// The playback, operator shell, workspace and media folder groups: moving
// them in and out of the state, and the setters of the preferences they
// store.

void FenkQtQuickOperatorState::applySettingsGroupStartingValues()
{
    // The start-up volume stays unset: until a load sets it, it follows the music volume.
    const std::optional<double> startupVolume = m_audioDevices.storedStartupVolume;
    applyPlaybackSettings(FenkPlaybackSettingsState{});
    m_audioDevices.storedStartupVolume = startupVolume;
    applyOperatorShellSettings(FenkOperatorShellSettingsState{});
    applyOperatorWorkspaceSettings(FenkOperatorWorkspaceSettingsState{});
    applyAppearanceSettings(FenkAppearanceSettingsState{});
    applyAudienceSettings(FenkAudienceSettingsState{});
    // No track is loaded before the first load, and the deck equalizer views start shown.
    m_filler.fillerDeckAIndex = -1;
    m_filler.fillerDeckBIndex = -1;
    m_equalizer.fillerDeckAEqualizerVisible = true;
    m_equalizer.fillerDeckBEqualizerVisible = true;
}

FenkPlaybackSettingsState FenkQtQuickOperatorState::capturePlaybackSettings() const
{
    FenkPlaybackSettingsState s;
    s.playbackTempo = m_transport.playbackTempo;
    s.playbackKeySemitones = m_transport.playbackKeySemitones;
    s.appVolume = m_audioDevices.appVolume;
    s.musicVolume = m_audioDevices.musicVolume;
    s.masterVolumeAtStartup = masterVolumeAtStartup();
    s.audioOutputDeviceId = m_audioDevices.audioOutputDeviceId;
    s.jogSeconds = m_playbackSettings.jogSeconds;
    s.karaokeSkipSeconds = m_playbackSettings.karaokeSkipSeconds;
    s.showRemainingTime = m_playbackSettings.showRemainingTime;
    s.startStopProtection = m_playbackSettings.startStopProtection;
    s.playbackGoColor = m_appearance.playbackGoColor;
    s.playbackNoGoColor = m_appearance.playbackNoGoColor;
    s.playbackHotColor = m_appearance.playbackHotColor;
    s.quitProtectionEnabled = m_playbackSettings.quitProtectionEnabled;
    s.showProfileChooserAtStartup = m_profiles.showProfileChooserAtStartup;
    s.moveSingerToBottomWhenLive = m_rotationSettings.moveSingerToBottomWhenLive;
    s.singerRotationInsertMode = m_rotationSettings.singerRotationInsertMode;
    s.queueRemovesLoadedSongs = m_rotationSettings.queueRemovesLoadedSongs;
    s.safetyMode = m_rotationSettings.safetyMode;
    s.autoOpenSongPickerAfterSingerAdd = m_rotationSettings.autoOpenSongPickerAfterSingerAdd;
    s.closeSongPickerAfterQueue = m_rotationSettings.closeSongPickerAfterQueue;
    s.titleCaseSingerNames = m_rotationSettings.titleCaseSingerNames;
    s.crossfadeEnabled = m_transport.crossfadeEnabled;
    s.introFadeSeconds = m_transport.introFadeSeconds;
    s.outroFadeSeconds = m_transport.outroFadeSeconds;
    s.equalizerProfilesPersist = m_equalizer.equalizerProfilesPersist;
    s.equalizerResetOnProfileChange = m_equalizer.equalizerResetOnProfileChange;
    s.equalizerBandsLocked = m_equalizer.equalizerBandsLocked;
    s.equalizerGains = m_equalizer.equalizerGains;
    s.fillerDeckAEqualizerGains = m_equalizer.fillerDeckAEqualizerGains;
    s.fillerDeckBEqualizerGains = m_equalizer.fillerDeckBEqualizerGains;
    return s;
}

void FenkQtQuickOperatorState::applyPlaybackSettings(const FenkPlaybackSettingsState& s)
{
    m_transport.playbackTempo = s.playbackTempo;
    m_equalizer.equalizerBandsLocked = s.equalizerBandsLocked;
    m_equalizer.equalizerGains = s.equalizerGains;
    m_equalizer.fillerDeckAEqualizerGains = s.fillerDeckAEqualizerGains;
    m_equalizer.fillerDeckBEqualizerGains = s.fillerDeckBEqualizerGains;
    applyPortablePlaybackSettings(s);
}

void FenkQtQuickOperatorState::applyPortablePlaybackSettings(const FenkPlaybackSettingsState& s)
{
    m_transport.playbackKeySemitones = s.playbackKeySemitones;
    m_audioDevices.appVolume = s.appVolume;
    m_audioDevices.musicVolume = s.musicVolume;
    m_audioDevices.storedStartupVolume = s.masterVolumeAtStartup;
    m_audioDevices.audioOutputDeviceId = s.audioOutputDeviceId;
    m_playbackSettings.jogSeconds = s.jogSeconds;
    m_playbackSettings.karaokeSkipSeconds = s.karaokeSkipSeconds;
    m_playbackSettings.showRemainingTime = s.showRemainingTime;
    m_playbackSettings.startStopProtection = s.startStopProtection;
    m_appearance.playbackGoColor = s.playbackGoColor;
    m_appearance.playbackNoGoColor = s.playbackNoGoColor;
    m_appearance.playbackHotColor = s.playbackHotColor;
    m_playbackSettings.quitProtectionEnabled = s.quitProtectionEnabled;
    m_profiles.showProfileChooserAtStartup = s.showProfileChooserAtStartup;
    m_rotationSettings.moveSingerToBottomWhenLive = s.moveSingerToBottomWhenLive;
    m_rotationSettings.singerRotationInsertMode = s.singerRotationInsertMode;
    m_rotationSettings.queueRemovesLoadedSongs = s.queueRemovesLoadedSongs;
    m_rotationSettings.safetyMode = s.safetyMode;
    m_rotationSettings.autoOpenSongPickerAfterSingerAdd = s.autoOpenSongPickerAfterSingerAdd;
    m_rotationSettings.closeSongPickerAfterQueue = s.closeSongPickerAfterQueue;
    m_rotationSettings.titleCaseSingerNames = s.titleCaseSingerNames;
    m_transport.crossfadeEnabled = s.crossfadeEnabled;
    m_transport.introFadeSeconds = s.introFadeSeconds;
    m_transport.outroFadeSeconds = s.outroFadeSeconds;
    m_equalizer.equalizerProfilesPersist = s.equalizerProfilesPersist;
    m_equalizer.equalizerResetOnProfileChange = s.equalizerResetOnProfileChange;
}

FenkOperatorShellSettingsState FenkQtQuickOperatorState::captureOperatorShellSettings() const
{
    FenkOperatorShellSettingsState s;
    s.applicationFontSize = m_appearance.applicationFontSize;
    s.interfacePanelControlFontSize = m_appearance.interfacePanelControlFontSize;
    s.interfaceCompactControlFontSize = m_appearance.interfaceCompactControlFontSize;
    s.interfaceControlHeight = m_appearance.interfaceControlHeight;
    s.interfaceControlWidthScale = m_appearance.interfaceControlWidthScale;
    s.operatorWindowOpenMode = m_shell.operatorWindowOpenMode;
    s.dialogScreenIndex = m_shell.dialogScreenIndex;
    s.startupOpenWindows = m_shell.startupOpenWindows;
    s.settingsPaneIndex = m_shell.settingsPaneIndex;
    s.commandLabelMode = m_appearance.commandLabelMode;
    s.toolbarCommandLabelMode = m_appearance.toolbarCommandLabelMode;
    s.singerCommandLabelMode = m_appearance.singerCommandLabelMode;
    s.playbackCommandLabelMode = m_appearance.playbackCommandLabelMode;
    s.fillerCommandLabelMode = m_appearance.fillerCommandLabelMode;
    s.libraryCommandLabelMode = m_appearance.libraryCommandLabelMode;
    return s;
}

void FenkQtQuickOperatorState::applyOperatorShellSettings(const FenkOperatorShellSettingsState& s)
{
    m_shell.settingsPaneIndex = s.settingsPaneIndex;
    applyPortableOperatorShellSettings(s);
}

void FenkQtQuickOperatorState::applyPortableOperatorShellSettings(const FenkOperatorShellSettingsState& s)
{
    m_appearance.applicationFontSize = s.applicationFontSize;
    m_appearance.interfacePanelControlFontSize = s.interfacePanelControlFontSize;
    m_appearance.interfaceCompactControlFontSize = s.interfaceCompactControlFontSize;
    m_appearance.interfaceControlHeight = s.interfaceControlHeight;
    m_appearance.interfaceControlWidthScale = s.interfaceControlWidthScale;
    m_shell.operatorWindowOpenMode = s.operatorWindowOpenMode;
    m_shell.dialogScreenIndex = s.dialogScreenIndex;
    m_shell.startupOpenWindows = s.startupOpenWindows;
    m_appearance.commandLabelMode = s.commandLabelMode;
    m_appearance.toolbarCommandLabelMode = s.toolbarCommandLabelMode;
    m_appearance.singerCommandLabelMode = s.singerCommandLabelMode;
    m_appearance.playbackCommandLabelMode = s.playbackCommandLabelMode;
    m_appearance.fillerCommandLabelMode = s.fillerCommandLabelMode;
    m_appearance.libraryCommandLabelMode = s.libraryCommandLabelMode;
}

FenkOperatorWorkspaceSettingsState FenkQtQuickOperatorState::captureOperatorWorkspaceSettings() const
{
    FenkOperatorWorkspaceSettingsState s;
    s.mainSingerColumnFraction = m_shell.mainSingerColumnFraction;
    s.mainQueueColumnFraction = m_shell.mainQueueColumnFraction;
    s.karaokePanelCollapsed = m_shell.karaokePanelCollapsed;
    s.fillerPanelCollapsed = m_shell.fillerPanelCollapsed;
    s.utilityPanelCollapsed = m_shell.utilityPanelCollapsed;
    s.fullMediaRefreshAtStartup = m_mediaFolders.fullMediaRefreshAtStartup;
    s.skipStartupMediaIndex = m_mediaFolders.skipStartupMediaIndex;
    s.diagnosticsEnabled = m_diagnostics.diagnosticsEnabled;
    s.diagnosticCrashDumpsEnabled = m_diagnostics.diagnosticCrashDumpsEnabled;
    s.diagnosticCapabilitiesAtStartup = m_diagnostics.diagnosticCapabilitiesAtStartup;
    s.debuggingMode = m_diagnostics.debuggingMode;
    s.auditAdminPasswordHash = m_audit.auditAdminPasswordHash;
    s.commonSearchCacheWordLimit = m_commonCache.commonSearchCacheWordLimit;
    s.showAreaLabels = m_appearance.showAreaLabels;
    s.functionKeyHotbarVisibleAtStartup = m_hotkeys.functionKeyHotbarVisibleAtStartup;
    s.automaticallyLoadLastSession = m_recovery.automaticallyLoadLastSession;
    s.saveSessionOnQuit = m_recovery.saveSessionOnQuit;
    s.statisticsPersistenceEnabled = m_statistics.statisticsPersistenceEnabled;
    s.statisticsSaveSingers = m_statistics.statisticsSaveSingers;
    s.statisticsSaveSongs = m_statistics.statisticsSaveSongs;
    s.statisticsSaveArtists = m_statistics.statisticsSaveArtists;
    s.statisticsSnapshotLimit = m_statistics.statisticsSnapshotLimit;
    return s;
}

void FenkQtQuickOperatorState::applyOperatorWorkspaceSettings(const FenkOperatorWorkspaceSettingsState& s)
{
    m_shell.mainSingerColumnFraction = s.mainSingerColumnFraction;
    m_shell.mainQueueColumnFraction = s.mainQueueColumnFraction;
    m_shell.karaokePanelCollapsed = s.karaokePanelCollapsed;
    m_shell.fillerPanelCollapsed = s.fillerPanelCollapsed;
    m_shell.utilityPanelCollapsed = s.utilityPanelCollapsed;
    m_audit.auditAdminPasswordHash = s.auditAdminPasswordHash;
    // A damaged record counts as a password: the view stays locked.
    m_audit.auditAdminPasswordSet = !s.auditAdminPasswordHash.isEmpty();
    m_recovery.automaticallyLoadLastSession = s.automaticallyLoadLastSession;
    m_recovery.saveSessionOnQuit = s.saveSessionOnQuit;
    applyPortableOperatorWorkspaceSettings(s);
}

void FenkQtQuickOperatorState::applyPortableOperatorWorkspaceSettings(const FenkOperatorWorkspaceSettingsState& s)
{
    m_mediaFolders.fullMediaRefreshAtStartup = s.fullMediaRefreshAtStartup;
    m_mediaFolders.skipStartupMediaIndex = s.skipStartupMediaIndex;
    m_diagnostics.diagnosticsEnabled = s.diagnosticsEnabled;
    m_diagnostics.diagnosticCrashDumpsEnabled = s.diagnosticCrashDumpsEnabled;
    m_diagnostics.diagnosticCapabilitiesAtStartup = s.diagnosticCapabilitiesAtStartup;
    m_diagnostics.debuggingMode = s.debuggingMode;
    m_commonCache.commonSearchCacheWordLimit = s.commonSearchCacheWordLimit;
    m_appearance.showAreaLabels = s.showAreaLabels;
    m_hotkeys.functionKeyHotbarVisibleAtStartup = s.functionKeyHotbarVisibleAtStartup;
    m_hotkeys.functionKeyHotbarVisible = s.functionKeyHotbarVisibleAtStartup;
    m_statistics.statisticsPersistenceEnabled = s.statisticsPersistenceEnabled;
    m_statistics.statisticsSaveSingers = s.statisticsSaveSingers;
    m_statistics.statisticsSaveSongs = s.statisticsSaveSongs;
    m_statistics.statisticsSaveArtists = s.statisticsSaveArtists;
    m_statistics.statisticsSnapshotLimit = s.statisticsSnapshotLimit;
}

FenkMediaFolderSettingsState FenkQtQuickOperatorState::captureMediaFolderSettings() const
{
    return FenkMediaFolderSettingsState{m_mediaFolders.mediaFolder, m_mediaFolders.configuredFolders,
                                        m_mediaFolders.activeFolders};
}

void FenkQtQuickOperatorState::applyMediaFolderSettings(const FenkMediaFolderSettingsState& s)
{
    m_mediaFolders.mediaFolder = s.mediaFolder;
    m_mediaFolders.configuredFolders = s.mediaFolders;
    m_mediaFolders.activeFolders = s.activeMediaFolders;
}

void FenkQtQuickOperatorState::persistShellLayout()
{
    QSettings settings;
    fenkSaveOperatorWorkspaceSettings(settings, captureOperatorWorkspaceSettings());
}

// ---- The preference setters

void FenkQtQuickOperatorState::applyPreferenceChange(bool& field, bool value, const QString& statusWhenOn,
                                                     const QString& statusWhenOff)
{
    if (field == value)
        return;
    field = value;
    const QString& text = value ? statusWhenOn : statusWhenOff;
    if (!text.isEmpty())
        m_status.status = text;
    saveQtSettings();
    emit changed();
}

void FenkQtQuickOperatorState::setSettingsPaneIndex(int value)
{
    const int index = fenkNormalizedSettingsPaneIndex(value);
    if (index == m_shell.settingsPaneIndex)
        return;
    m_shell.settingsPaneIndex = index;
    saveQtSettings();
    emit changed();
}

void FenkQtQuickOperatorState::setAutoOpenSongPickerAfterSingerAdd(bool value)
{
    applyPreferenceChange(m_rotationSettings.autoOpenSongPickerAfterSingerAdd, value, {}, {});
}

void FenkQtQuickOperatorState::setCloseSongPickerAfterQueue(bool value)
{
    applyPreferenceChange(m_rotationSettings.closeSongPickerAfterQueue, value, {}, {});
}

void FenkQtQuickOperatorState::setTitleCaseSingerNames(bool value)
{
    applyPreferenceChange(m_rotationSettings.titleCaseSingerNames, value, {}, {});
}

void FenkQtQuickOperatorState::setFullMediaRefreshAtStartup(bool value)
{
    applyPreferenceChange(m_mediaFolders.fullMediaRefreshAtStartup, value, {}, {});
}

void FenkQtQuickOperatorState::setSkipStartupMediaIndex(bool value)
{
    applyPreferenceChange(m_mediaFolders.skipStartupMediaIndex, value, {}, {});
}

void FenkQtQuickOperatorState::setFunctionKeyHotbarVisible(bool value)
{
    // The visibility of this run only: nothing is saved.
    if (m_hotkeys.functionKeyHotbarVisible == value)
        return;
    m_hotkeys.functionKeyHotbarVisible = value;
    emit changed();
}

void FenkQtQuickOperatorState::toggleFunctionKeyHotbar()
{
    setFunctionKeyHotbarVisible(!m_hotkeys.functionKeyHotbarVisible);
}

void FenkQtQuickOperatorState::setFunctionKeyHotbarVisibleAtStartup(bool value)
{
    if (m_hotkeys.functionKeyHotbarVisibleAtStartup == value)
        return;
    m_hotkeys.functionKeyHotbarVisibleAtStartup = value;
    m_hotkeys.functionKeyHotbarVisible = value;
    saveQtSettings();
    emit changed();
}

void FenkQtQuickOperatorState::setAutomaticallyLoadLastSession(bool value)
{
    applyPreferenceChange(m_recovery.automaticallyLoadLastSession, value,
                          QStringLiteral("Last session will load automatically"),
                          QStringLiteral("Automatic session loading disabled"));
}

void FenkQtQuickOperatorState::setSaveSessionOnQuit(bool value)
{
    applyPreferenceChange(m_recovery.saveSessionOnQuit, value, QStringLiteral("Session will save when Fenk closes"),
                          QStringLiteral("Save on quit disabled"));
}

void FenkQtQuickOperatorState::setOperatorWindowOpenMode(const QString& value)
{
    const QString mode = normalizedOperatorWindowOpenMode(value);
    if (mode == m_shell.operatorWindowOpenMode)
        return;
    m_shell.operatorWindowOpenMode = mode;
    m_status.status = mode == QLatin1String("fullscreen") ? QStringLiteral("Fenk will open fullscreen")
                                                          : QStringLiteral("Fenk will open maximized");
    saveQtSettings();
    emit operatorWindowOpenModeChanged();
    emit changed();
}

void FenkQtQuickOperatorState::setQuitProtectionEnabled(bool value)
{
    applyPreferenceChange(m_playbackSettings.quitProtectionEnabled, value, QStringLiteral("Quit protection enabled"),
                          QStringLiteral("Quit protection disabled"));
}

void FenkQtQuickOperatorState::setMoveSingerToBottomWhenLive(bool value)
{
    applyPreferenceChange(m_rotationSettings.moveSingerToBottomWhenLive, value,
                          QStringLiteral("Completed singers move when playback starts"),
                          QStringLiteral("Completed singers move when playback ends"));
}

void FenkQtQuickOperatorState::setSingerRotationInsertMode(const QString& value)
{
    const QString mode = normalizedSingerRotationInsertMode(value);
    if (mode == m_rotationSettings.singerRotationInsertMode)
        return;
    m_rotationSettings.singerRotationInsertMode = mode;
    if (mode == QLatin1String("fair"))
        m_status.status = QStringLiteral("New singers use fair rotation placement");
    else if (mode == QLatin1String("alwaysLast"))
        m_status.status = QStringLiteral("New singers are added last");
    else
        m_status.status = QStringLiteral("New singers are added at 50% rotation");
    saveQtSettings();
    emit changed();
}

void FenkQtQuickOperatorState::setQueueRemovesLoadedSongs(bool value)
{
    applyPreferenceChange(m_rotationSettings.queueRemovesLoadedSongs, value,
                          QStringLiteral("Loaded songs are deleted from the singer queue"),
                          QStringLiteral("Loaded songs are retained in the singer queue"));
}

void FenkQtQuickOperatorState::setSafetyMode(bool value)
{
    applyPreferenceChange(m_rotationSettings.safetyMode, value, QStringLiteral("Safety Mode on"),
                          QStringLiteral("Safety Mode off"));
}

void FenkQtQuickOperatorState::setShowRemainingTime(bool value)
{
    const FenkBoolSettingChangePlan plan =
        plannedShowRemainingTimeChange(m_playbackSettings.showRemainingTime, value);
    if (!plan.changed)
        return;
    m_playbackSettings.showRemainingTime = plan.value;
    if (plan.save)
        saveQtSettings();
    emit changed();
}

void FenkQtQuickOperatorState::setStartStopProtection(const QString& value)
{
    const FenkStartStopProtectionChangePlan plan =
        plannedStartStopProtectionChange(m_playbackSettings.startStopProtection, value);
    if (!plan.changed)
        return;
    m_playbackSettings.startStopProtection = plan.mode;
    if (plan.cancelPendingAction)
        cancelPrimaryPlaybackAction();
    m_status.status = plan.status;
    if (plan.save)
        saveQtSettings();
    emit changed();
}

void FenkQtQuickOperatorState::setJogSeconds(int value)
{
    const FenkIntSettingChangePlan plan = plannedJogSecondsChange(m_playbackSettings.jogSeconds, value);
    if (!plan.changed)
        return;
    m_playbackSettings.jogSeconds = plan.value;
    m_status.status = plan.status;
    if (plan.save)
        scheduleFillerSettingsSave();
    publishControlState();
}

void FenkQtQuickOperatorState::setKaraokeSkipSeconds(int value)
{
    const FenkIntSettingChangePlan plan =
        plannedKaraokeSkipSecondsChange(m_playbackSettings.karaokeSkipSeconds, value);
    if (!plan.changed)
        return;
    m_playbackSettings.karaokeSkipSeconds = plan.value;
    m_status.status = plan.status;
    if (plan.save)
        scheduleFillerSettingsSave();
    publishControlState();
}

} // namespace fenk::qtquick
