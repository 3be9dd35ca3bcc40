#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/action_keys.h"
#include "platform/qt-quick/appearance_helpers.h"
#include "platform/qt-quick/hotkeys.h"
#include "platform/qt-quick/settings_store.h"
#include "core/api/fenk_api.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>
#include <QTimer>

namespace fenk::qtquick {

// The settings lifecycle: the one load at start-up and the save after every
// change. Both name every settings group at its fixed place; a group whose
// store functions are not part of the program yet is marked where it joins,
// and the order of the groups present never changes.

void FenkQtQuickOperatorState::loadQtSettings()
{
    QSettings settings;
    // 1-2. The audience group, with the number of screens: they bound the
    // restored screen index.
    const int audienceScreens = qGuiApp ? static_cast<int>(QGuiApplication::screens().size()) : 0;
    applyAudienceSettings(fenkLoadAudienceSettings(settings, captureAudienceSettings(), audienceScreens));
    // 3. The filler group; deck B is queued for the loaded tracks.
    applyFillerSettings(fenkLoadFillerSettings(settings, captureFillerSettings()));
    prepareFillerDeckBIndex();
    // 4. The playback group.
    applyPlaybackSettings(fenkLoadPlaybackSettings(settings, capturePlaybackSettings()));
    // 5. The recording controller reads its own keys.
    forwardToFeature(FenkOperatorFeature::Recording, "loadQtSettings");
    // 6. The core plays at the loaded music volume from the start.
    if (m_core)
        fenk_set_music_volume(m_core, m_audioDevices.musicVolume);
    // 7. The operator shell group, with the number of screens.
    const int screens = qGuiApp ? static_cast<int>(QGuiApplication::screens().size()) : 0;
    applyOperatorShellSettings(fenkLoadOperatorShellSettings(settings, captureOperatorShellSettings(), screens));
    // 8. The workspace group, after the equalizer-applies-to-filler flag is cleared.
    m_equalizer.fillerRouteEnabled = false;
    applyOperatorWorkspaceSettings(fenkLoadOperatorWorkspaceSettings(settings, captureOperatorWorkspaceSettings()));
    // 9. The appearance group, checked against the known ids, then the skin colours.
    applyAppearanceSettings(fenkLoadAppearanceSettings(
        settings, captureAppearanceSettings(), themeDefinitions().keys(), skinPresetOptions(), chromePresetIds(),
        chromeTrimIds(), chromeTextureIds(), defaultSkinColors(QStringLiteral("default"))));
    rebuildEffectiveSkinColors();
    // 10-11. The profile items, the profile security store and, when it
    // opened, the profile selection group.
    loadProfileSettings(settings);
    // 12. The song-request server group; no server starts here.
    applyRemoteSettings(fenkLoadRemoteSettings(settings, captureRemoteSettings()));
    // 13. The media folder group.
    applyMediaFolderSettings(fenkLoadMediaFolderSettings(settings, captureMediaFolderSettings()));
    // 14-16. Singer states, hotkeys and remembered action-key aliases.
    m_singerShell.singerStates = fenkLoadSingerStateSettings(settings);
    m_hotkeys.hotkeys = fenkLoadHotkeySettings(settings, defaultHotkeys());
    m_hotkeys.rememberedActionKeyAliases = fenkLoadActionKeyAliasSettings(settings);
    // 17. A saved event, or its backup, can be restored.
    m_recovery.recoveryAvailable =
        QFileInfo::exists(recoveryFilePath()) || QFileInfo::exists(recoveryBackupFilePath());
    m_recovery.recoveryStatus = m_recovery.recoveryAvailable ? QStringLiteral("Event recovery available")
                                                             : QStringLiteral("Event recovery not saved");
}

bool FenkQtQuickOperatorState::persistQtSettings(bool synchronous)
{
    // This save takes over a pending debounced one.
    if (m_settingsSaveTimer)
        m_settingsSaveTimer->stop();
    QSettings settings;
    fenkSaveAudienceSettings(settings, captureAudienceSettings());
    fenkSaveFillerSettings(settings, captureFillerSettings());
    fenkSavePlaybackSettings(settings, capturePlaybackSettings());
    forwardToFeature(FenkOperatorFeature::Recording, "saveQtSettings");
    fenkSaveOperatorShellSettings(settings, captureOperatorShellSettings());
    fenkSaveOperatorWorkspaceSettings(settings, captureOperatorWorkspaceSettings());
    fenkSaveAppearanceSettings(settings, captureAppearanceSettings());
    // The profile security store, the profile items and the profile selection group.
    const bool profilesStored = saveProfileSettings(settings);
    fenkSaveRemoteSettings(settings, captureRemoteSettings());
    fenkSaveMediaFolderSettings(settings, captureMediaFolderSettings());
    fenkSaveSingerStateSettings(settings, m_singerShell.singerStates);
    fenkSaveHotkeySettings(settings, m_hotkeys.hotkeys);
    fenkSaveActionKeyAliasSettings(settings, m_hotkeys.rememberedActionKeyAliases);
    // The document is not written while it is being applied. Once shutting
    // down the work queue takes no job, so the last save writes it at once:
    // otherwise the next start would apply an older document over the store.
    bool portableWritten = true;
    if (!m_portableSettingsLoadGuard)
        portableWritten = savePortableSettings(synchronous || m_shutdownPrepared->load());
    if (!synchronous)
        return profilesStored;
    settings.sync();
    return portableWritten && profilesStored && settings.status() == QSettings::NoError;
}

bool FenkQtQuickOperatorState::saveQtSettings()
{
    return persistQtSettings(false);
}

void FenkQtQuickOperatorState::scheduleFillerSettingsSave()
{
    if (!m_settingsSaveTimer) {
        saveQtSettings();
        return;
    }
    m_settingsSaveTimer->start();
}

void FenkQtQuickOperatorState::flushControlSettings()
{
    if (m_settingsSaveTimer && m_settingsSaveTimer->isActive()) {
        m_settingsSaveTimer->stop();
        saveQtSettings();
    }
    // Stopped as well, so the profile is not written a second time when the timer would have fired.
    if (m_equalizerProfileSaveTimer && m_equalizerProfileSaveTimer->isActive()) {
        m_equalizerProfileSaveTimer->stop();
        saveActiveEqualizerProfile();
    }
}

QString FenkQtQuickOperatorState::normalizedSingerRotationInsertMode(const QString& mode)
{
    return fenkNormalizedSingerRotationInsertMode(mode);
}

QString FenkQtQuickOperatorState::normalizedOperatorWindowOpenMode(const QString& mode)
{
    return fenkNormalizedOperatorWindowOpenMode(mode);
}

} // namespace fenk::qtquick
