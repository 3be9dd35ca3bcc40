#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/appearance_helpers.h"
#include "platform/qt-quick/lyric_selection_settings.h"
#include "platform/qt-quick/portable_settings_path.h"
#include "core/api/fenk_api.h"

#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QScreen>
#include <QSettings>
#include <QTimer>

namespace fenk::qtquick {

// The portable settings document of the operator state: building and
// writing it, reading and applying it, and the poll for outside changes.

namespace {

// Paths inside the document are kept per platform; this build's key.
const QString kPlatformKey = QStringLiteral("linux");

int screenCount()
{
    return qGuiApp ? static_cast<int>(QGuiApplication::screens().size()) : 0;
}

} // namespace

QString FenkQtQuickOperatorState::portableSettingsPath() const
{
    return fenkPortableSettingsPath();
}

QJsonObject FenkQtQuickOperatorState::capturedPortableSettingsDocument() const
{
    const FenkOperatorWorkspaceSettingsState workspace = captureOperatorWorkspaceSettings();
    FenkPortableSettingsDocumentSections sections;
    sections.media = fenkPortableMediaFolderSettings(captureMediaFolderSettings(), kPlatformKey,
                                                     portableAbsolutePathIsValid);
    const FenkOperatorShellSettingsState shell = captureOperatorShellSettings();
    sections.application = fenkPortableOperatorApplicationSettings(shell);
    sections.interface = fenkPortableOperatorInterfaceSettings(shell);
    const FenkPlaybackSettingsState playback = capturePlaybackSettings();
    sections.appearance = fenkPortableAppearanceSettings(captureAppearanceSettings());
    sections.statistics = fenkPortableOperatorStatisticsSettings(workspace);
    sections.playback = fenkPortablePlaybackSettings(playback);
    sections.audio = fenkPortableAudioSettings(playback);
    sections.search = fenkPortableOperatorSearchSettings(workspace);
    // The recording controller's section joins here.
    sections.diagnostics = fenkPortableOperatorDiagnosticsSettings(workspace);
    sections.remote = fenkPortableRemoteSettings(captureRemoteSettings());
    sections.audience = fenkPortableAudienceSettings(captureAudienceSettings(), kPlatformKey);
    sections.filler = fenkPortableFillerSettings(captureFillerSettings(), kPlatformKey);
    QJsonObject document = fenkPortableSettingsDocument(sections, workspace);
    // A fresh store object: a lyric choice just written and synced by another
    // object of this process is seen.
    QSettings settings;
    document.insert(QStringLiteral("lyricSelections"), fenkCaptureLyricSelections(settings));
    return document;
}

bool FenkQtQuickOperatorState::savePortableSettings(bool synchronous)
{
    const QString path = portableSettingsPath();
    if (path.isEmpty())
        return false;
    const QJsonObject document = capturedPortableSettingsDocument();
    const QByteArray text = QJsonDocument(document).toJson(QJsonDocument::Indented);
    if (text.isEmpty() || text.size() > fenk_settings_max_portable_bytes())
        return false;
    const int generation = ++*m_portableSettingsGeneration;

    if (synchronous) {
        QVariantMap result;
        {
            const std::lock_guard<std::mutex> lock(portableSettingsWriteMutex());
            result = writePortableSettingsFile(path, document);
        }
        if (!result.value(QStringLiteral("ok")).toBool())
            return false;
        m_portableSettingsModifiedMs = result.value(QStringLiteral("modified"), -1).toLongLong();
        m_portableSettingsWrittenBytes = result.value(QStringLiteral("bytes")).toByteArray();
        return true;
    }

    const std::shared_ptr<std::atomic<int>> counter = m_portableSettingsGeneration;
    ++m_portableSettingsWritesPending;
    runMediaCheck(
        [path, document, counter, generation]() -> QVariantMap {
            // Compared under the mutex: a newer save that is already writing
            // or waiting makes this one pointless.
            const std::lock_guard<std::mutex> lock(portableSettingsWriteMutex());
            if (counter->load() != generation)
                return QVariantMap{{QStringLiteral("cancelled"), true}};
            return writePortableSettingsFile(path, document);
        },
        [this, counter, generation](const QVariantMap& result) {
            --m_portableSettingsWritesPending;
            if (counter->load() != generation || !result.value(QStringLiteral("ok")).toBool())
                return;
            m_portableSettingsModifiedMs = result.value(QStringLiteral("modified"), -1).toLongLong();
            m_portableSettingsWrittenBytes = result.value(QStringLiteral("bytes")).toByteArray();
        },
        1, nullptr);
    return true;
}

bool FenkQtQuickOperatorState::loadPortableSettings()
{
    const QString path = portableSettingsPath();
    const std::optional<QByteArray> bytes = readPortableSettingsBytes(path);
    if (!bytes)
        return false;
    const std::optional<QJsonObject> root = parsedPortableSettingsDocument(*bytes);
    if (!root)
        return false;
    applyPortableSettingsSections(fenkPortableSettingsSections(*root), *root, kPlatformKey);
    m_portableSettingsModifiedMs = portableSettingsModifiedMs(path);
    return true;
}

void FenkQtQuickOperatorState::applyPortableSettingsSections(const FenkPortableSettingsSections& sections,
                                                             const QJsonObject& root, const QString& platformKey)
{
    // 1. The lyric choices: the document's own replace the store's; a
    // document without them leaves the store alone.
    {
        QSettings settings;
        fenkApplyLyricSelections(settings, root.value(QStringLiteral("lyricSelections")));
    }
    // 2. Media folders.
    applyMediaFolderSettings(fenkLoadPortableMediaFolderSettings(sections.media, platformKey,
                                                                 captureMediaFolderSettings(),
                                                                 portableAbsolutePathIsValid));
    // 3. Operator shell, from "application" and "interface".
    applyPortableOperatorShellSettings(
        fenkLoadPortableOperatorShellSettings(root, captureOperatorShellSettings(), screenCount()));
    // 4. Workspace.
    applyPortableOperatorWorkspaceSettings(fenkLoadPortableOperatorWorkspaceSettings(
        sections.application, sections.media, sections.search, sections.diagnostics, sections.statistics,
        captureOperatorWorkspaceSettings()));
    // 5. Appearance, checked against the same ids as at start-up, then the skin colours.
    applyPortableAppearanceSettings(fenkLoadPortableAppearanceSettings(
        sections.appearance, captureAppearanceSettings(), themeDefinitions().keys(), skinPresetOptions(),
        chromePresetIds(), chromeTrimIds(), chromeTextureIds(),
        [this](const QString& preset) { return defaultSkinColors(preset); }));
    rebuildEffectiveSkinColors();
    // 6. Playback; the core plays at the document's music volume.
    applyPortablePlaybackSettings(
        fenkLoadPortablePlaybackSettings(sections.playback, sections.audio, capturePlaybackSettings()));
    if (m_core)
        fenk_set_music_volume(m_core, m_audioDevices.musicVolume);
    // 7. The recording controller's section joins here.
    // 8. The song-request server group; the poll decides about the server.
    applyPortableRemoteSettings(fenkLoadPortableRemoteSettings(sections.remote, captureRemoteSettings()));
    // 9. The audience group.
    applyPortableAudienceSettings(fenkLoadPortableAudienceSettings(sections.audience, platformKey,
                                                                   captureAudienceSettings(),
                                                                   portableAbsolutePathIsValid));
    // 10. Filler music; deck B is queued for the document's tracks.
    applyPortableFillerSettings(fenkLoadPortableFillerSettings(sections.filler, platformKey, captureFillerSettings(),
                                                               portableAbsolutePathIsValid));
    prepareFillerDeckBIndex();
}

void FenkQtQuickOperatorState::pollPortableSettings()
{
    if (m_portableSettingsLoadGuard)
        return;
    // A write of this program still under way: what the file holds now is
    // older than the state, and reading it back would undo newer changes.
    if (m_portableSettingsWritesPending > 0)
        return;
    const QString path = portableSettingsPath();
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        savePortableSettings(false);
        return;
    }
    const qint64 modified = portableSettingsModifiedMs(path);
    if (modified < 0 || modified == m_portableSettingsModifiedMs)
        return;
    // The file this program wrote last, seen before its completion recorded
    // the time: nothing changed outside.
    const std::optional<QByteArray> bytes = readPortableSettingsBytes(path);
    if (bytes && !m_portableSettingsWrittenBytes.isEmpty() && *bytes == m_portableSettingsWrittenBytes) {
        m_portableSettingsModifiedMs = modified;
        return;
    }

    const QString previousMediaFolder = m_mediaFolders.mediaFolder;
    const int previousWordLimit = m_commonCache.commonSearchCacheWordLimit;
    const FenkRemoteSettingsState previousRemote = captureRemoteSettings();

    m_portableSettingsLoadGuard = true;
    if (!loadPortableSettings()) {
        m_portableSettingsLoadGuard = false;
        m_status.status = QStringLiteral("Portable settings could not be reloaded");
        emit changed();
        return;
    }
    saveQtSettings();
    m_portableSettingsLoadGuard = false;

    if (qGuiApp && m_appearance.applicationFontSize > 0) {
        QFont font = QGuiApplication::font();
        font.setPixelSize(m_appearance.applicationFontSize);
        QGuiApplication::setFont(font);
    }
    applyEqualizerRouting();
    refreshAudioOutputDevices();
    const FenkRemoteSettingsState remote = captureRemoteSettings();
    if (remote.enabled != previousRemote.enabled || remote.port != previousRemote.port ||
        remote.access != previousRemote.access) {
        if (remote.enabled)
            startRemoteQueue();
        else
            stopRemoteQueue();
    }
    refreshMediaLocationState();
    if (m_mediaFolders.mediaFolder != previousMediaFolder && !m_mediaFolders.mediaFolder.isEmpty()) {
        m_mediaFolders.indexStageText =
            QStringLiteral("Folders changed. Choose Rebuild Library to update the saved cache.");
    } else if (m_commonCache.commonSearchCacheWordLimit != previousWordLimit) {
        QTimer::singleShot(0, this, [this] { rebuildCommonSearchCache(); });
    }
    // A document edited outside the program must not open the song-request
    // server unnoticed.
    const QString exposure = fenkPortableRemoteExposureNotice(previousRemote, remote);
    if (exposure.isEmpty()) {
        m_status.status = QStringLiteral("Portable settings reloaded");
    } else {
        m_status.status = exposure;
        showToast(exposure);
    }
    emit changed();
}

} // namespace fenk::qtquick
