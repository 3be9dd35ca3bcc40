#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/media_index_progress.h"
#include "platform/qt-quick/media_preparation.h"
#include "platform/qt-quick/plax_index_controller.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>

namespace fenk::qtquick {

bool FenkQtQuickOperatorState::fullMediaRefreshAtStartup() const
{
    return m_mediaFolders.fullMediaRefreshAtStartup;
}

bool FenkQtQuickOperatorState::skipStartupMediaIndex() const
{
    return m_mediaFolders.skipStartupMediaIndex;
}

QString FenkQtQuickOperatorState::mediaFolder() const
{
    return m_mediaFolders.mediaFolder;
}

bool FenkQtQuickOperatorState::mediaFolderAvailable() const
{
    return m_mediaFolders.mediaFolderAvailable;
}

QString FenkQtQuickOperatorState::mediaFolderAttentionText() const
{
    return m_mediaFolders.mediaFolderAttentionText;
}

bool FenkQtQuickOperatorState::mediaIndexing() const
{
    return m_mediaFolders.mediaIndexing;
}

qulonglong FenkQtQuickOperatorState::mediaIndexProgressProcessed() const
{
    return m_mediaFolders.mediaIndexProgressProcessed;
}

qulonglong FenkQtQuickOperatorState::mediaIndexProgressTotal() const
{
    return m_mediaFolders.mediaIndexProgressTotal;
}

QVariantList FenkQtQuickOperatorState::mediaFolderSources() const
{
    return mediaFolderSourceRows(m_mediaFolders.configuredFolders, m_mediaFolders.activeFolders,
                                 m_mediaFolders.mediaFolder);
}

int FenkQtQuickOperatorState::activeMediaFolderSourceCount() const
{
    return fenk::qtquick::activeMediaFolderSourceCount(m_mediaFolders.activeFolders);
}

QString FenkQtQuickOperatorState::mediaIndexProgressText() const
{
    return fenk::qtquick::mediaIndexProgressText(m_mediaFolders.mediaIndexing, m_mediaFolders.mediaIndexProgressProcessed,
                                                 m_mediaFolders.mediaIndexProgressTotal, m_mediaFolders.indexStageText);
}

namespace {

const QString kFoldersChangedText = QStringLiteral("Folders changed. Choose Rebuild Library to update the saved cache.");
const QString kChooseFolderText = QStringLiteral("Choose an existing media folder");

} // namespace

void FenkQtQuickOperatorState::choosePrimaryMediaFolder()
{
    const FenkMediaFolderState& f = m_mediaFolders;
    m_mediaFolders.mediaFolder = !f.activeFolders.isEmpty()       ? f.activeFolders.first()
                                 : !f.configuredFolders.isEmpty() ? f.configuredFolders.first()
                                                                  : QString();
}

void FenkQtQuickOperatorState::finishMediaFolderSourceEdit(bool announceChange)
{
    saveQtSettings();
    refreshMediaLocationState();
    emit changed();
    if (!announceChange)
        return;
    m_status.status = kFoldersChangedText;
    emit changed();
}

void FenkQtQuickOperatorState::addMediaFolderSource(const QString& folderPath)
{
    const QString folder = normalizedMediaFolderPath(folderPath);
    if (folder.isEmpty()) {
        m_status.status = kChooseFolderText;
        showToast(kChooseFolderText);
        emit changed();
        return;
    }
    if (!m_mediaFolders.configuredFolders.contains(folder))
        m_mediaFolders.configuredFolders.append(folder);
    if (!m_mediaFolders.activeFolders.contains(folder))
        m_mediaFolders.activeFolders.append(folder);
    m_mediaFolders.mediaFolder = m_mediaFolders.activeFolders.first();
    finishMediaFolderSourceEdit(true);
}

void FenkQtQuickOperatorState::updateMediaFolderSource(int index, const QString& folderPath)
{
    FenkMediaFolderState& f = m_mediaFolders;
    if (index < 0 || index >= f.configuredFolders.size() || f.mediaIndexing)
        return;
    const QString folder = normalizedMediaFolderPath(folderPath);
    if (folder.isEmpty()) {
        m_status.status = kChooseFolderText;
        showToast(kChooseFolderText);
        emit changed();
        return;
    }
    const QString old = f.configuredFolders.at(index);
    if (folder == old)
        return;
    if (f.configuredFolders.contains(folder)) {
        m_status.status = QStringLiteral("Media source already exists");
        showToast(m_status.status);
        emit changed();
        return;
    }
    const bool wasActive = f.activeFolders.contains(old);
    f.configuredFolders[index] = folder;
    f.activeFolders.removeAll(old);
    if (wasActive) {
        f.activeFolders.append(folder);
        if (f.mediaFolder == old)
            f.mediaFolder = folder;
    } else if (f.mediaFolder == old) {
        f.mediaFolder = f.activeFolders.value(0);
    }
    finishMediaFolderSourceEdit(true);
}

void FenkQtQuickOperatorState::removeMediaFolderSource(int index)
{
    FenkMediaFolderState& f = m_mediaFolders;
    if (index < 0 || index >= f.configuredFolders.size() || f.mediaIndexing)
        return;
    const QString removed = f.configuredFolders.takeAt(index);
    f.activeFolders.removeAll(removed);
    if (f.mediaFolder == removed)
        choosePrimaryMediaFolder();
    finishMediaFolderSourceEdit(false);
}

void FenkQtQuickOperatorState::setMediaFolderSourceActive(int index, bool active)
{
    FenkMediaFolderState& f = m_mediaFolders;
    if (index < 0 || index >= f.configuredFolders.size() || f.mediaIndexing)
        return;
    const QString folder = f.configuredFolders.at(index);
    if (!active)
        f.activeFolders.removeAll(folder);
    else if (!f.activeFolders.contains(folder))
        f.activeFolders.append(folder);
    choosePrimaryMediaFolder();
    finishMediaFolderSourceEdit(true);
}

void FenkQtQuickOperatorState::rebuildActiveMediaFolders(bool)
{
    // The rebuild ends in a new library whose song ids the held-back ids
    // need not name any more.
    clearPendingDuplicateQueueAction();
    startMediaIndexForFolders(normalizedUniqueMediaFolders(m_mediaFolders.activeFolders), false, true);
}

void FenkQtQuickOperatorState::rebuildMediaIndex(const QString& folderPath, bool fullRefresh)
{
    clearPendingDuplicateQueueAction();
    const QString folder = normalizedMediaFolderPath(folderPath);
    if (!folder.isEmpty()
        && (!m_mediaFolders.configuredFolders.contains(folder) || !m_mediaFolders.activeFolders.contains(folder))) {
        addMediaFolderSource(folder);
        rebuildActiveMediaFolders(fullRefresh);
        return;
    }
    startMediaIndex(folder, fullRefresh, false);
}

void FenkQtQuickOperatorState::scanMediaFolder(const QString& folderPath)
{
    rebuildMediaIndex(folderPath, true);
}

void FenkQtQuickOperatorState::startMediaIndex(const QString& folderPath, bool, bool)
{
    // Every rebuild is a full one: the indexer has no incremental mode.
    const QStringList folders = m_mediaFolders.activeFolders.isEmpty()
                                    ? QStringList{folderPath}
                                    : normalizedUniqueMediaFolders(m_mediaFolders.activeFolders);
    startMediaIndexForFolders(folders, false, true);
}

void FenkQtQuickOperatorState::startMediaIndexForFolders(const QStringList& folders, bool preflightAfterLoad,
                                                         bool announce)
{
    const auto refuse = [this, announce](const QString& text) {
        m_status.status = text;
        if (announce)
            showToast(text);
        emit changed();
    };
    const QString alreadyRunning = QStringLiteral("Media indexing is already running");
    if (m_shutdownPrepared->load() || m_eventGuard.restoreInProgress || m_eventGuard.bulkAddInProgress || !m_core
        || !m_plaxIndexController) {
        refuse(m_mediaFolders.mediaIndexing ? alreadyRunning : QStringLiteral("Plax media indexer is unavailable"));
        return;
    }
    if (m_mediaFolders.mediaIndexing) {
        refuse(alreadyRunning);
        return;
    }
    const QStringList normalized = normalizedUniqueMediaFolders(folders);
    const bool allExist = std::all_of(normalized.begin(), normalized.end(),
                                      [](const QString& folder) { return QFileInfo(folder).isDir(); });
    if (normalized.isEmpty() || !allExist) {
        refuse(QStringLiteral("Choose existing media folders before rebuilding the Plax index"));
        return;
    }

    setLibraryProgressPercent(0);
    m_mediaFolders.mediaIndexing = true;
    m_mediaFolders.mediaIndexProgressProcessed = 0;
    m_mediaFolders.mediaIndexProgressTotal = 0;
    m_mediaFolders.indexStageText = QStringLiteral("Scanning media folders...");
    m_status.status = m_mediaFolders.indexStageText;
    emit changed();

    // The child starts once the interface has shown the accepted state.
    QTimer::singleShot(0, this, [this, normalized, preflightAfterLoad, announce] {
        m_plaxIndexController->start(normalized, plaxIndexRootPath(), 300);
        if (m_plaxIndexController->running()) {
            m_mediaIndex.preflightAfterIndexLoad = preflightAfterLoad;
            m_mediaIndex.toastOnIndexCompletion = announce;
            if (announce)
                showToast(QStringLiteral("Library rebuild started"));
        } else {
            m_mediaFolders.mediaIndexing = false;
            m_mediaIndex.toastOnIndexCompletion = false;
            m_mediaFolders.indexStageText = m_plaxIndexController->status();
            m_status.status = m_mediaFolders.indexStageText;
            if (announce)
                showToast(m_status.status);
        }
        emit changed();
    });
}

QString FenkQtQuickOperatorState::plaxIndexRootPath() const
{
    const QString smokeRoot = qEnvironmentVariable("FENK_UI_SMOKE_DATA_ROOT");
    const QString base = smokeRoot.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                             : QDir(smokeRoot).filePath(QStringLiteral("cache"));
    return QDir(base).filePath(QStringLiteral("plax-fuzzy-index"));
}

void FenkQtQuickOperatorState::loadPublishedPlaxIndexForActiveLibrary()
{
    if (!m_plaxIndexController)
        return;
    if (m_plaxIndexController->loadCurrent(plaxIndexRootPath()))
        return;
    m_mediaFolders.indexStageText = QStringLiteral("No saved library cache. Choose Rebuild Library to create it.");
    libraryControllerChanged();
}

void FenkQtQuickOperatorState::refreshMediaLocationState()
{
    if (m_shutdownPrepared->load() || m_mediaFolders.locationCheckInFlight)
        return;
    m_mediaFolders.locationCheckInFlight = true;
    const QString folder = m_mediaFolders.mediaFolder.trimmed();
    runMediaCheck(
        [folder] {
            // Worker thread: only the copied folder text is touched.
            return QVariantMap{{QStringLiteral("available"), !folder.isEmpty() && QFileInfo(folder).isDir()}};
        },
        [this, folder](const QVariantMap& result) { applyMediaLocationResult(folder, result); },
        FenkMediaWorkQueue::General, std::make_shared<std::atomic<bool>>(false));
}

void FenkQtQuickOperatorState::applyMediaLocationResult(const QString& testedFolder, const QVariantMap& result)
{
    m_mediaFolders.locationCheckInFlight = false;
    if (m_mediaFolders.mediaFolder.trimmed() != testedFolder) {
        refreshMediaLocationState();
        return;
    }
    // A refused job answers without the key: the folder counts as unreachable.
    const bool available = result.value(QStringLiteral("available")).toBool();
    const QString attention = fenk::qtquick::mediaFolderAttentionText(testedFolder, available);
    if (m_mediaFolderWatcher) {
        const QStringList targets = mediaFolderWatchTargets(testedFolder, m_mediaFolders.activeFolders, available);
        const QStringList watched = m_mediaFolderWatcher->directories();
        for (const QString& directory : watched) {
            if (!targets.contains(directory))
                m_mediaFolderWatcher->removePath(directory);
        }
        for (const QString& target : targets) {
            if (!watched.contains(target))
                m_mediaFolderWatcher->addPath(target);
        }
    }
    if (available == m_mediaFolders.mediaFolderAvailable && attention == m_mediaFolders.mediaFolderAttentionText)
        return;
    m_mediaFolders.mediaFolderAvailable = available;
    m_mediaFolders.mediaFolderAttentionText = attention;
    forwardToFeature(FenkOperatorFeature::Diagnostics, "rebuildDiagnosticsRows");
    emit changed();
}

} // namespace fenk::qtquick
