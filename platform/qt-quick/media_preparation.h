#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace fenk::qtquick {

// Pure; any thread. The index progress line of the library panel.
QString mediaIndexProgressText(bool indexing, quint64 processed, quint64 total, const QString& stageText);

// Pure; any thread. The number of distinct active media folders (the same
// folder written twice counts once).
int activeMediaFolderSourceCount(const QStringList& activeFolders);

// Pure; any thread. One row per configured folder with "index", "path",
// "name" (the folder's own name), "active" and "primary".
QVariantList mediaFolderSourceRows(const QStringList& folders, const QStringList& activeFolders,
                                   const QString& primaryFolder);

// Any thread; reads the file. True when the core would take the file as a
// library item, which for a ".txt" means an importable UltraStar song text.
bool supportsUltraStarImport(const QString& path);

} // namespace fenk::qtquick
