#include "platform/qt-quick/operator_state.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <atomic>
#include <memory>

namespace fenk::qtquick {

// Queue media issues: a lane-1 check of the queued files, remembered per
// (media, CD+G) pair so a row queued again shows its mark at once; and the
// "Media Issues" view over the preflight's issue rows.

void FenkQtQuickOperatorState::refreshQueueMediaIssues()
{
    if (m_queueProjection.queueMediaCheckRunning || m_event.queueRows.isEmpty())
        return;
    m_queueProjection.queueMediaCheckRunning = true;
    const QVariantList rows = m_event.queueRows;
    const std::shared_ptr<const std::atomic<bool>> shuttingDown = m_shutdownPrepared;
    runMediaCheck(
        [rows, shuttingDown] {
            // Worker thread: the copied rows, existence tests and the
            // shut-down flag, which outlives the queue that runs this job.
            QVariantMap issues;
            for (const QVariant& value : rows) {
                if (shuttingDown->load())
                    break;
                const QVariantMap row = value.toMap();
                const QString path = row.value(QStringLiteral("path")).toString();
                const QString cdgPath = row.value(QStringLiteral("cdgPath")).toString();
                QString issue;
                if (path.isEmpty() || !QFileInfo::exists(path))
                    issue = QStringLiteral("Missing media");
                else if (!cdgPath.isEmpty() && !QFileInfo::exists(cdgPath))
                    issue = QStringLiteral("Missing CDG");
                issues.insert(path + QChar(u'\0') + cdgPath, issue);
            }
            return issues;
        },
        [this](const QVariantMap& issues) { applyQueueMediaIssues(issues); }, FenkMediaWorkQueue::General,
        std::make_shared<std::atomic<bool>>(false));
}

void FenkQtQuickOperatorState::applyQueueMediaIssues(const QVariantMap& issues)
{
    m_queueProjection.queueMediaCheckRunning = false;
    // A refused or cancelled job answers "error" and "cancelled", which are
    // no issue keys: every key of a check holds U+0000.
    for (auto it = issues.begin(); it != issues.end(); ++it) {
        if (it.key().contains(QChar(u'\0')))
            m_queueProjection.queueMediaIssues.insert(it.key(), it.value().toString());
    }
    for (QVariant& value : m_event.queueRows) {
        QVariantMap row = value.toMap();
        row.insert(QStringLiteral("issue"), queueIssueOf(row.value(QStringLiteral("path")).toString(),
                                                         row.value(QStringLiteral("cdgPath")).toString()));
        value = row;
    }
    rebuildSelectedSingerQueueRows();
    emit changed();
}

void FenkQtQuickOperatorState::showMediaPreflightIssues()
{
    m_mediaFolders.mediaPreflightIssuesVisible = true;
    emit changed();
}

void FenkQtQuickOperatorState::hideMediaPreflightIssues()
{
    m_mediaFolders.mediaPreflightIssuesVisible = false;
    emit changed();
}

void FenkQtQuickOperatorState::revealMediaPreflightIssue(int index)
{
    const QVariantList& rows = m_mediaFolders.mediaPreflightIssueRows;
    if (index < 0 || index >= rows.size())
        return;
    const QString mediaPath = rows.at(index).toMap().value(QStringLiteral("mediaPath")).toString();
    if (mediaPath.isEmpty())
        return;
    const QFileInfo media(mediaPath);
    // Claiming success when the desktop refused would leave the operator
    // looking for a window that never opened.
    m_status.status = QDesktopServices::openUrl(QUrl::fromLocalFile(media.absolutePath()))
                          ? QStringLiteral("Opened media folder for %1").arg(media.fileName())
                          : QStringLiteral("Could not open media folder for %1").arg(media.fileName());
    emit changed();
}

} // namespace fenk::qtquick
