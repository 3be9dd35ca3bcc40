#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

class QSettings;

namespace fenk::qtquick {

// Media folder sources: what the operator typed, dropped or saved, turned
// into folder paths. Pure (the settings functions read only the store given);
// GUI thread.

// The text trimmed, and a local-file URL turned into its path; nothing else
// is cleaned.
QString normalizedMediaFolderCandidate(QString folder);

// The candidate cleaned (no trailing separator, no "." or ".." steps); empty
// for an empty text. Whether the folder exists is not asked.
QString normalizedMediaFolderPath(QString folder);

// Each folder normalised; empty ones and exact repeats dropped, first-seen
// order kept.
QStringList normalizedUniqueMediaFolders(const QStringList& folders);

// The number of distinct active folders once normalised.
int activeMediaFolderSourceCount(const QStringList& activeFolders);

// The folders the file-system watcher observes: none while the media folder
// is unavailable, else the active folders, else the trimmed primary folder.
QStringList mediaFolderWatchTargets(const QString& mediaFolder, const QStringList& activeFolders, bool available);

// "Choose a media folder in Settings > Media" without a folder, empty while it
// is available, else "Media folder unavailable - open Settings > Media".
QString mediaFolderAttentionText(const QString& mediaFolder, bool available);

// One row per stored source, in stored order: "index", "path" (as stored),
// "name" (its last component, or the whole text when that is empty),
// "active" and "primary" (the stored texts compared exactly).
QVariantList mediaFolderSourceRows(const QStringList& folders, const QStringList& activeFolders,
                                   const QString& mediaFolder);

// Appends the folder's candidate unless it is empty or already listed.
void addMediaFolderCandidate(QStringList& candidates, const QString& folder);

// Adds the candidates of the store's "library/mediaFolder",
// "Fenk.mediaFolder.v1" and "Oskalo.mediaFolder.v1", in this order.
void addMediaFolderSettingsCandidates(QStringList& candidates, QSettings& settings);

// The folders a restored event may have used, each once: the document's
// folder, the current folder, then the folder keys of the three stores in turn.
QStringList recoveryMediaFolderCandidates(const QString& documentFolder, const QString& currentFolder,
                                          QSettings& currentSettings, QSettings& fenkSettings,
                                          QSettings& qtQuickSettings);

// Any thread; reads the file. True when the core would take the file as a
// library item, which for a ".txt" means an importable UltraStar song text.
bool supportsUltraStarImport(const QString& path);

} // namespace fenk::qtquick
