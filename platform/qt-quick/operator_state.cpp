#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/library_controller.h"

#include "platform/qt-quick/hotkeys.h"
#include "platform/qt-quick/operator_state_plans.h"
#include "core/api/fenk_api.h"

#include "platform/qt-quick/startup_windows.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QFont>
#include <QGuiApplication>
#include <QLocalServer>
#include <QMediaDevices>
#include <QScreen>
#include <QTcpServer>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace fenk::qtquick {

FenkQtQuickOperatorState::FenkQtQuickOperatorState(QObject* parent)
    : FenkQtQuickOperatorState(Wiring{}, parent)
{
}

FenkQtQuickOperatorState::FenkQtQuickOperatorState(const Wiring& wiring, QObject* parent)
    : QObject(parent)
    , m_core(wiring.createCore ? wiring.createCore() : fenk_core_create())
    , m_doubleClickWindowTimer(new QTimer(this))
    , m_meterCoalescingTimer(new QTimer(this))
    , m_seams(wiring.seams)
    , m_effectPatternTimer(new QTimer(this))
    , m_settingsSaveTimer(new QTimer(this))
    , m_scheduledAdTimer(new QTimer(this))
    , m_networkLogFlushTimer(new QTimer(this))
    , m_recoveryAutosaveTimer(new QTimer(this))
    , m_songRequestServer(new QTcpServer(this))
    , m_localControlServer(new QLocalServer(this))
{
    // No step aborts construction: a step that fails leaves its part of the
    // state reduced and the rest of the object working.
    connect(this, &FenkQtQuickOperatorState::changed, this, &FenkQtQuickOperatorState::publishPresentationState);

    if (qGuiApp)
        qGuiApp->installEventFilter(this);

    // A seek that is still pending when the media changes belonged to the
    // previous media: it must never move the next one.
    m_seekDebounceTimer = new QTimer(this);
    m_seekDebounceTimer->setSingleShot(true);
    m_seekDebounceTimer->setInterval(40);
    connect(m_seekDebounceTimer, &QTimer::timeout, this, [this] { seekPlayback(m_pendingSeekMilliseconds); });
    connect(this, &FenkQtQuickOperatorState::currentMediaSourceChanged, m_seekDebounceTimer, &QTimer::stop);

    // Frames come back on this thread through the render thread's queued call.
    m_cdgPlayback = new FenkCdgPlayback([this](FenkCdgPlayback::Frame frame) { publishCdgFrame(frame); }, this);

    auto* singerRowsTimer = new QTimer(this);
    singerRowsTimer->setInterval(1000);
    connect(singerRowsTimer, &QTimer::timeout, this,
            [this] { publishSingerRows(); });
    singerRowsTimer->start();
    auto* hardwareTimer = new QTimer(this);
    hardwareTimer->setInterval(10000);
    connect(hardwareTimer, &QTimer::timeout, this,
            [this] { forwardToFeature(FenkOperatorFeature::Diagnostics, "requestHardwareDiagnostics"); });
    hardwareTimer->start();
    m_networkLogFlushTimer->setInterval(30000);
    connect(m_networkLogFlushTimer, &QTimer::timeout, this,
            [this] { forwardToFeature(FenkOperatorFeature::RemoteRequests, "flushNetworkRequestLogToDisk"); });
    m_networkLogFlushTimer->start();
    // The first hardware snapshot is taken once the event loop runs.
    QTimer::singleShot(0, this,
                       [this] { forwardToFeature(FenkOperatorFeature::Diagnostics, "requestHardwareDiagnostics"); });

    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
                [this] { emit focusedWindowChanged(); });
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            if (window)
                window->installEventFilter(this);
        });
        const QWindowList windows = QGuiApplication::allWindows();
        for (QWindow* window : windows)
            window->installEventFilter(this);
        connect(qGuiApp, &QGuiApplication::screenAdded, this, [this] { emit changed(); });
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] {
            applyScreenRemoval(static_cast<int>(QGuiApplication::screens().size()));
        });
    }

    QElapsedTimer constructionStopwatch;
    constructionStopwatch.start();
    forwardToFeature(FenkOperatorFeature::Audience, "applyAudiencePresentationDefaults", {false, false});

    m_filler.fillerVolume = fenk_settings_default_filler_volume();
    m_filler.fillerCrossfader = fenk_settings_default_filler_crossfader();
    m_filler.fillerDeckAGain = fenk_settings_default_filler_deck_gain();
    m_filler.fillerDeckBGain = m_filler.fillerDeckAGain;
    m_filler.fillerAutoTransitionSeconds = fenk_settings_default_filler_auto_transition_seconds();
    m_filler.fillerDeckAAutoFadeEnabled = fenk_settings_default_filler_deck_auto_fade_enabled() != 0;
    m_filler.fillerDeckBAutoFadeEnabled = m_filler.fillerDeckAAutoFadeEnabled;
    m_remoteRequests.remoteQueuePort = fenk_settings_default_remote_port();
    m_diagnostics.diagnosticsEnabled = fenk_settings_default_diagnostics_enabled() == 1;
    m_diagnostics.diagnosticCrashDumpsEnabled = fenk_settings_default_diagnostic_crash_dumps_enabled() == 1;
    m_diagnostics.diagnosticCapabilitiesAtStartup = fenk_settings_default_diagnostic_capabilities_at_startup() == 1;
    m_commonCache.commonSearchCacheWordLimit = fenk_common_cache_default_words();
    m_libraryPageController.setInitialPageSize(fenk_settings_default_library_page_size());
    m_statistics.statisticsSnapshotLimit = fenk_settings_default_statistics_snapshot_limit();
    m_appearance.applicationFontSize = fenk_settings_default_application_font_size();
    m_playbackSettings.jogSeconds = fenk_settings_default_jog_seconds();
    applySettingsGroupStartingValues();

    m_libraryController = new FenkLibraryController(*this, this);
    connectSoundboardController();
    createCommonCacheController();

    // The state's own changes also refresh the tonight bar; the recording
    // controller follows the current song's files.
    connect(this, &FenkQtQuickOperatorState::changed, this, &FenkQtQuickOperatorState::tonightBarRowsChanged);
    connect(this, &FenkQtQuickOperatorState::currentMediaSourceChanged, this, [this] {
        forwardToFeature(FenkOperatorFeature::Recording, "setCurrentKaraokeAssets",
                         {currentMediaUrl().toLocalFile(), currentCdgPath()});
    });

    // Until the settings say otherwise the volume is the core's own, so a
    // desk without stored settings starts at the core's default.
    refreshCoreSummaryProjection();
    m_hotkeys.hotkeys = defaultHotkeys();
    loadQtSettings();
    m_portableSettingsLoadGuard = true;
    const bool portableLoaded = loadPortableSettings();
    applyStartupVolume();
    if (portableLoaded) {
        saveQtSettings();
        m_portableSettingsLoadGuard = false;
    } else {
        // Nothing usable on disk: write the portable document from what was loaded.
        m_portableSettingsLoadGuard = false;
        savePortableSettings(false);
    }

    // The session-history panel starts hidden and locked.
    m_audit.auditAdminGateVisible = false;
    m_audit.auditAdminVisible = false;
    m_audit.auditAdminUnlocked = false;

    m_recoveryWriter = std::make_unique<FenkRecoveryWriter>(recoveryFilePath(), recoveryBackupFilePath(),
                                                            [this](const FenkRecoveryWriter::Result& result) {
        // The writer's thread: copy the result and apply it on the GUI thread,
        // unless shut-down began in between.
        QMetaObject::invokeMethod(this, [this, result] {
            if (m_shutdownPrepared->load())
                return;
            forwardToFeature(FenkOperatorFeature::Recovery, "applyRecoveryWriteResult",
                             {QVariant::fromValue(result.generation), result.ok, result.automatic,
                              result.protectedEvent, result.singers, result.queue, result.elapsedMilliseconds,
                              result.error});
        }, Qt::QueuedConnection);
    });
    connect(this, &FenkQtQuickOperatorState::changed, this, &FenkQtQuickOperatorState::recoveryStateChanged);
    applyRecoveryWriterStatus(false);

    m_profiles.startupProfileSelectionRequired =
        fenk::qtquick::startupProfileSelectionRequired(m_profiles.profileSecurityLocked,
                                                       m_profiles.showProfileChooserAtStartup);
    forwardToFeature(FenkOperatorFeature::Profiles, "rebuildDJProfileRows");

    createDeckAudioProcessors();
    // Outputs that come and go change the option rows, and a returning
    // chosen device is taken up again by the decks.
    auto* mediaDevices = new QMediaDevices(this);
    connect(mediaDevices, &QMediaDevices::audioOutputsChanged, this,
            &FenkQtQuickOperatorState::refreshAudioOutputDevices);
    refreshAudioOutputDevices();

    connect(this, &FenkQtQuickOperatorState::lyricTimelineChanged, this,
            &FenkQtQuickOperatorState::applyLyricTimeline);

    // Meter updates of three decks arrive many times a second; the interface
    // hears of them once per event-loop turn (storeMeterLevels).
    m_meterCoalescingTimer->setSingleShot(true);
    m_meterCoalescingTimer->setInterval(0);
    connect(m_meterCoalescingTimer, &QTimer::timeout, this, [this] { emit equalizerMetersChanged(); });
    m_effectPatternTimer->setInterval(25);
    connect(m_effectPatternTimer, &QTimer::timeout, this,
            [this] { updateEffectPatternPlayback(); });

    // Saves that follow a burst of edits are written once the edits settle.
    m_equalizerProfileSaveTimer = new QTimer(this);
    m_equalizerProfileSaveTimer->setSingleShot(true);
    m_equalizerProfileSaveTimer->setInterval(350);
    connect(m_equalizerProfileSaveTimer, &QTimer::timeout, this,
            [this] { saveActiveEqualizerProfile(); });
    m_settingsSaveTimer->setSingleShot(true);
    m_settingsSaveTimer->setInterval(350);
    connect(m_settingsSaveTimer, &QTimer::timeout, this, [this] { saveQtSettings(); });
    connect(this, &FenkQtQuickOperatorState::scheduledAudienceAdsChanged, this,
            [this] { m_scheduledAdSlotStartMs = 0; });

    m_scheduledAdTimer->setInterval(1000);
    connect(m_scheduledAdTimer, &QTimer::timeout, this,
            [this] { forwardToFeature(FenkOperatorFeature::Audience, "updateScheduledAudienceAd"); });
    m_scheduledAdTimer->start();
    connect(this, &FenkQtQuickOperatorState::playbackControlsChanged, this,
            [this] { forwardToFeature(FenkOperatorFeature::Audience, "updateScheduledAudienceAd"); });

    applyEqualizerRouting();
    applyEffectsRouting();
    rebuildHotkeyRows();
    publishHotkeyRows();
    m_jobQueue.reset(fenk_operation_job_queue_create());
    createPlaxIndexController();
    createMediaPreflightWatcher();

    m_performanceProbeTimer = new QTimer(this);
    m_performanceProbeTimer->setInterval(100);
    connect(m_performanceProbeTimer, &QTimer::timeout, this,
            [this] { forwardToFeature(FenkOperatorFeature::Diagnostics, "pollPerformanceProbe"); });
    if (qGuiApp && m_appearance.applicationFontSize > 0) {
        QFont font = QGuiApplication::font();
        font.setPixelSize(m_appearance.applicationFontSize);
        QGuiApplication::setFont(font);
    }
    m_portableSettingsPollTimer = new QTimer(this);
    // Polling the portable document more often than four times a second buys nothing.
    m_portableSettingsPollTimer->setInterval(std::max(250, fenk_settings_portable_poll_interval_milliseconds()));
    connect(m_portableSettingsPollTimer, &QTimer::timeout, this,
            [this] { pollPortableSettings(); });
    m_portableSettingsPollTimer->start();
    forwardToFeature(FenkOperatorFeature::Audit, "loadStatisticsSnapshots");

    refreshSoundboardClips();
    m_soundboardFolderWatcher = new QFileSystemWatcher(this);
    const QString soundboardFolder =
        forwardToFeature(FenkOperatorFeature::Filler, "soundboardFolderPath").toString();
    if (!soundboardFolder.isEmpty())
        m_soundboardFolderWatcher->addPath(soundboardFolder);
    connect(m_soundboardFolderWatcher, &QFileSystemWatcher::directoryChanged, this,
            [this] { refreshSoundboardClips(); });
    m_mediaFolderWatcher = new QFileSystemWatcher(this);
    connect(m_mediaFolderWatcher, &QFileSystemWatcher::directoryChanged, this,
            [this] { refreshMediaLocationState(); });
    m_mediaLocationTimer = new QTimer(this);
    m_mediaLocationTimer->setInterval(5000);
    connect(m_mediaLocationTimer, &QTimer::timeout, this,
            [this] { refreshMediaLocationState(); });
    m_mediaLocationTimer->start();
    refreshMediaLocationState();

    connect(m_songRequestServer, &QTcpServer::newConnection, this,
            [this] { forwardToFeature(FenkOperatorFeature::RemoteRequests, "handleRemoteConnection"); });
    connect(m_localControlServer, &QLocalServer::newConnection, this,
            [this] { forwardToFeature(FenkOperatorFeature::Diagnostics, "handleLocalControlConnection"); });
    // A second program on the same event must not answer local control.
    if (m_recoveryWriter->ownsLock())
        forwardToFeature(FenkOperatorFeature::Diagnostics, "startLocalControlServer");
    m_recoveryAutosaveTimer->setSingleShot(true);
    m_recoveryAutosaveTimer->setInterval(750);
    connect(m_recoveryAutosaveTimer, &QTimer::timeout, this, &FenkQtQuickOperatorState::runRecoveryAutosave);

    m_doubleClickWindowTimer->setSingleShot(true);
    m_doubleClickWindowTimer->setInterval(plannedDoubleClickWindowMilliseconds(
        qGuiApp ? QGuiApplication::styleHints()->mouseDoubleClickInterval() : 0));
    connect(m_doubleClickWindowTimer, &QTimer::timeout, this, [this] {
        if (!m_transport.doubleClickWindowArmed)
            return;
        m_transport.doubleClickWindowArmed = false;
        m_status.status = QStringLiteral("Playback safety reset");
        emit changed();
    });

    connect(m_queueDurationPlayer, &QMediaPlayer::durationChanged, this,
            &FenkQtQuickOperatorState::queueDurationProbeDurationChanged);
    connect(m_queueDurationPlayer, &QMediaPlayer::mediaStatusChanged, this,
            &FenkQtQuickOperatorState::queueDurationProbeStatusChanged);
    connect(m_queueDurationPlayer, &QMediaPlayer::errorOccurred, this,
            &FenkQtQuickOperatorState::queueDurationProbeErrorOccurred);

    applyStartupRecovery();

    if (m_remoteRequests.remoteQueueEnabled)
        forwardToFeature(FenkOperatorFeature::RemoteRequests, "startRemoteQueue");

    // Replaced by the loading of the saved library cache below.
    m_mediaFolders.indexStageText = QStringLiteral("Library uses the saved cache. Choose Rebuild Library to update it.");
    // Work that may block runs once the first window is up.
    QTimer::singleShot(0, this, [this] { loadPublishedPlaxIndexForActiveLibrary(); });
    QTimer::singleShot(250, this, [this] { openStartupWindows(); });

    applyRecoveryWriterStatus(true);

    recordTiming(QStringLiteral("Startup.QtQuickShell"),
                 static_cast<double>(constructionStopwatch.nsecsElapsed()) / 1000000.0,
                 QStringLiteral("operator state ready"));
}

void FenkQtQuickOperatorState::applyScreenRemoval(int screenCount)
{
    const FenkScreenRemovalPlan plan =
        plannedScreenRemoval(m_shell.dialogScreenIndex, m_audience.audienceScreenIndex, screenCount);
    m_shell.dialogScreenIndex = plan.dialogScreenIndex;
    m_audience.audienceScreenIndex = plan.audienceScreenIndex;
    emit changed();
}

void FenkQtQuickOperatorState::setFeatureSeam(FenkOperatorFeature feature, FenkFeatureSeam* seam)
{
    m_seams[static_cast<std::size_t>(feature)] = seam;
}

QVariant FenkQtQuickOperatorState::forwardToFeature(FenkOperatorFeature feature, std::string_view operation,
                                                    const QVariantList& arguments) const
{
    FenkFeatureSeam* seam = m_seams[static_cast<std::size_t>(feature)];
    return seam ? seam->invoke(operation, arguments) : QVariant();
}

} // namespace fenk::qtquick
