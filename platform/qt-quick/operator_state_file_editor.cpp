#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/mp3_tags.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace fenk::qtquick {

// The MP3 tag editor: one folder's MP3 files, kept apart from the library;
// a save changes the file on disk and nothing the library holds.

bool FenkQtQuickOperatorState::fileEditorVisible() const
{
    return m_fileEditor.fileEditorVisible;
}

QString FenkQtQuickOperatorState::fileEditorFolder() const
{
    return m_fileEditor.fileEditorFolder;
}

QVariantList FenkQtQuickOperatorState::fileEditorRows() const
{
    return m_fileEditor.fileEditorRows;
}

QVariantMap FenkQtQuickOperatorState::fileEditorTag() const
{
    return m_fileEditor.fileEditorTag;
}

QString FenkQtQuickOperatorState::fileEditorStatus() const
{
    return m_fileEditor.fileEditorStatus;
}

void FenkQtQuickOperatorState::showFileEditor()
{
    m_fileEditor.fileEditorVisible = true;
    if (m_fileEditor.fileEditorFolder.isEmpty() && !m_mediaFolders.mediaFolder.isEmpty()) {
        loadFileEditorFolder(m_mediaFolders.mediaFolder);
        return;
    }
    m_status.status = QStringLiteral("MP3 Tag Editor visible");
    emit changed();
}

void FenkQtQuickOperatorState::hideFileEditor()
{
    m_fileEditor.fileEditorVisible = false;
    m_status.status = QStringLiteral("MP3 Tag Editor hidden");
    emit changed();
}

void FenkQtQuickOperatorState::loadFileEditorFolder(const QString& folderUrl)
{
    const QString path = QDir::cleanPath(localPathFromUrlText(folderUrl));
    const QFileInfo folderInfo(path);
    if (path.isEmpty() || folderInfo.isSymLink() || !folderInfo.isDir()) {
        m_fileEditor.fileEditorStatus = QStringLiteral("Choose a readable folder");
        m_status.status = m_fileEditor.fileEditorStatus;
        emit changed();
        return;
    }
    // Without QDir::System no FIFO, socket or device is listed, so the
    // sniffing below never opens one and blocks.
    QFileInfoList entries = QDir(path).entryInfoList(QDir::Files | QDir::Readable, QDir::NoSort);
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    std::sort(entries.begin(), entries.end(), [&collator](const QFileInfo& a, const QFileInfo& b) {
        return collator.compare(a.fileName(), b.fileName()) < 0;
    });

    m_fileEditor.fileEditorRows.clear();
    m_fileEditor.listedPaths.clear();
    m_fileEditor.fileEditorTag.clear();
    m_fileEditor.selectedFile = -1;
    m_fileEditor.fileEditorFolder = folderInfo.absoluteFilePath();
    const QLocale locale;
    for (const QFileInfo& entry : entries) {
        const QString filePath = entry.absoluteFilePath();
        if (!fileEditorMp3Candidate(filePath))
            continue;
        m_fileEditor.listedPaths.append(filePath);
        m_fileEditor.fileEditorRows.append(QVariantMap{
            {QStringLiteral("name"), entry.fileName()},
            {QStringLiteral("path"), filePath},
            {QStringLiteral("size"), locale.formattedDataSize(entry.size())},
            {QStringLiteral("modified"), locale.toString(entry.lastModified(), QLocale::ShortFormat)},
        });
    }
    m_fileEditor.fileEditorStatus = QStringLiteral("%1 MP3 files").arg(m_fileEditor.fileEditorRows.size());
    m_status.status = QStringLiteral("MP3 Tag Editor loaded %1").arg(folderInfo.fileName());
    emit changed();
}

void FenkQtQuickOperatorState::selectFileEditorFile(int rowIndex)
{
    if (rowIndex < 0 || rowIndex >= m_fileEditor.listedPaths.size())
        return;
    m_fileEditor.selectedFile = rowIndex;
    const QString path = m_fileEditor.listedPaths.at(rowIndex);
    m_fileEditor.fileEditorTag = readId3Tag(path).tag;
    m_fileEditor.fileEditorTag.insert(QStringLiteral("index"), rowIndex);
    const QString error = m_fileEditor.fileEditorTag.value(QStringLiteral("error")).toString();
    m_fileEditor.fileEditorStatus =
        error.isEmpty() ? QStringLiteral("Editing %1").arg(QFileInfo(path).fileName()) : error;
    m_status.status = m_fileEditor.fileEditorStatus;
    emit changed();
}

QString FenkQtQuickOperatorState::fileEditorTagPreview(int rowIndex)
{
    if (rowIndex < 0 || rowIndex >= m_fileEditor.listedPaths.size())
        return {};
    const QVariantMap tag = readId3Tag(m_fileEditor.listedPaths.at(rowIndex)).tag;
    const QString error = tag.value(QStringLiteral("error")).toString();
    if (!error.isEmpty())
        return error;
    static const std::pair<const char*, const char*> kFields[] = {
        {"title", "Title"}, {"artist", "Artist"}, {"album", "Album"},     {"year", "Year"},
        {"track", "Track"}, {"genre", "Genre"},   {"comment", "Comment"},
    };
    QStringList lines;
    for (const auto& [key, label] : kFields) {
        const QString value = tag.value(QLatin1String(key)).toString().trimmed();
        if (!value.isEmpty())
            lines.append(QStringLiteral("%1: %2").arg(QLatin1String(label), value));
    }
    return lines.isEmpty() ? QStringLiteral("No ID3 text fields detected") : lines.join(u'\n');
}

bool FenkQtQuickOperatorState::saveFileEditorTag(const QString& title, const QString& artist, const QString& album,
                                                 const QString& year, const QString& track, const QString& genre,
                                                 const QString& comment)
{
    const int row = m_fileEditor.selectedFile;
    if (row < 0 || row >= m_fileEditor.listedPaths.size()) {
        m_fileEditor.fileEditorStatus = QStringLiteral("Select an MP3 before saving");
        m_status.status = m_fileEditor.fileEditorStatus;
        emit changed();
        return false;
    }
    const QString path = m_fileEditor.listedPaths.at(row);
    const QVariantMap fields{
        {QStringLiteral("title"), title}, {QStringLiteral("artist"), artist}, {QStringLiteral("album"), album},
        {QStringLiteral("year"), year},   {QStringLiteral("track"), track},   {QStringLiteral("genre"), genre},
        {QStringLiteral("comment"), comment},
    };
    QString error;
    if (writeId3Tag(path, fields, &error)) {
        selectFileEditorFile(row);
        m_fileEditor.fileEditorStatus = QStringLiteral("Saved %1").arg(QFileInfo(path).fileName());
        m_status.status = m_fileEditor.fileEditorStatus;
        emit changed();
        return true;
    }
    m_fileEditor.fileEditorStatus = error.isEmpty() ? QStringLiteral("Could not save ID3 tag") : error;
    m_status.status = m_fileEditor.fileEditorStatus;
    emit changed();
    return false;
}

} // namespace fenk::qtquick
