#include "platform/qt-quick/media_preparation.h"

#include "core/media/media_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QUrl>
#include <QVariantMap>

#include <filesystem>
#include <utility>

namespace fenk::qtquick {
namespace {

// Keys that may hold the media folder: the current one, then two older ones
// that are read but never written.
const char* const kMediaFolderSettingsKeys[] = {"library/mediaFolder", "Fenk.mediaFolder.v1", "Oskalo.mediaFolder.v1"};

} // namespace

QString normalizedMediaFolderCandidate(QString folder)
{
    folder = folder.trimmed();
    const QUrl url(folder, QUrl::TolerantMode);
    if (url.isValid() && url.isLocalFile())
        folder = url.toLocalFile();
    return folder;
}

QString normalizedMediaFolderPath(QString folder)
{
    const QString candidate = normalizedMediaFolderCandidate(std::move(folder));
    return candidate.isEmpty() ? candidate : QDir::cleanPath(candidate);
}

QStringList normalizedUniqueMediaFolders(const QStringList& folders)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        const QString path = normalizedMediaFolderPath(folder);
        if (path.isEmpty() || seen.contains(path))
            continue;
        seen.insert(path);
        unique.append(path);
    }
    return unique;
}

int activeMediaFolderSourceCount(const QStringList& activeFolders)
{
    return static_cast<int>(normalizedUniqueMediaFolders(activeFolders).size());
}

QStringList mediaFolderWatchTargets(const QString& mediaFolder, const QStringList& activeFolders, bool available)
{
    if (!available)
        return {};
    QStringList targets = normalizedUniqueMediaFolders(activeFolders);
    const QString primary = mediaFolder.trimmed();
    if (targets.isEmpty() && !primary.isEmpty())
        targets.append(primary);
    return targets;
}

QString mediaFolderAttentionText(const QString& mediaFolder, bool available)
{
    if (mediaFolder.trimmed().isEmpty())
        return QStringLiteral("Choose a media folder in Settings > Media");
    if (available)
        return {};
    return QStringLiteral("Media folder unavailable - open Settings > Media");
}

QVariantList mediaFolderSourceRows(const QStringList& folders, const QStringList& activeFolders,
                                   const QString& mediaFolder)
{
    QVariantList rows;
    rows.reserve(folders.size());
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString& source = folders.at(i);
        const QString name = QFileInfo(source).fileName();
        rows.append(QVariantMap{
            {QStringLiteral("index"), static_cast<int>(i)},
            {QStringLiteral("path"), source},
            {QStringLiteral("name"), name.isEmpty() ? source : name},
            {QStringLiteral("active"), activeFolders.contains(source)},
            {QStringLiteral("primary"), source == mediaFolder},
        });
    }
    return rows;
}

void addMediaFolderCandidate(QStringList& candidates, const QString& folder)
{
    const QString candidate = normalizedMediaFolderCandidate(folder);
    if (!candidate.isEmpty() && !candidates.contains(candidate))
        candidates.append(candidate);
}

void addMediaFolderSettingsCandidates(QStringList& candidates, QSettings& settings)
{
    for (const char* key : kMediaFolderSettingsKeys)
        addMediaFolderCandidate(candidates, settings.value(QLatin1String(key)).toString());
}

QStringList recoveryMediaFolderCandidates(const QString& documentFolder, const QString& currentFolder,
                                          QSettings& currentSettings, QSettings& fenkSettings,
                                          QSettings& qtQuickSettings)
{
    QStringList candidates;
    addMediaFolderCandidate(candidates, documentFolder);
    addMediaFolderCandidate(candidates, currentFolder);
    addMediaFolderSettingsCandidates(candidates, currentSettings);
    addMediaFolderSettingsCandidates(candidates, fenkSettings);
    addMediaFolderSettingsCandidates(candidates, qtQuickSettings);
    return candidates;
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
