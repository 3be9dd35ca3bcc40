#include "platform/qt-quick/media_preparation.h"

#include "core/media/media_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVariantMap>

#include <filesystem>

namespace fenk::qtquick {
namespace {

QString comparableFolder(const QString& folder)
{
    return QDir::cleanPath(folder.trimmed());
}

} // namespace

QString mediaIndexProgressText(bool indexing, quint64 processed, quint64 total, const QString& stageText)
{
    if (!indexing || !stageText.isEmpty())
        return stageText;
    if (total > 0 && total >= processed)
        return QStringLiteral("Loading Plax index: %1 of %2 tracks").arg(processed).arg(total);
    return QStringLiteral("Plax indexer scanning media folders...");
}

int activeMediaFolderSourceCount(const QStringList& activeFolders)
{
    QSet<QString> distinct;
    for (const QString& folder : activeFolders) {
        if (!folder.trimmed().isEmpty())
            distinct.insert(comparableFolder(folder));
    }
    return static_cast<int>(distinct.size());
}

QVariantList mediaFolderSourceRows(const QStringList& folders, const QStringList& activeFolders,
                                   const QString& primaryFolder)
{
    QSet<QString> active;
    for (const QString& folder : activeFolders)
        active.insert(comparableFolder(folder));
    const QString primary = comparableFolder(primaryFolder);
    QVariantList rows;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString path = comparableFolder(folders.at(i));
        const QString name = QFileInfo(path).fileName();
        rows.append(QVariantMap{
            {QStringLiteral("index"), static_cast<int>(i)},
            {QStringLiteral("path"), folders.at(i)},
            {QStringLiteral("name"), name.isEmpty() ? path : name},
            {QStringLiteral("active"), active.contains(path)},
            {QStringLiteral("primary"), !primary.isEmpty() && path == primary},
        });
    }
    return rows;
}

bool supportsUltraStarImport(const QString& path)
{
    if (path.isEmpty())
        return false;
    try {
        return fenk::core::isSupportedMediaPath(std::filesystem::path(QFile::encodeName(path).toStdString()));
    } catch (...) {
        return false;
    }
}

} // namespace fenk::qtquick
